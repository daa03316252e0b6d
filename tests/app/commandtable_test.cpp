// The main window's commands come from one table: every menu item and tool button the user sees
// runs a handler, and a command whose handler is not there yet shows nothing.
#include "programfixture.h"

#include <QMenuBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QToolBar>

namespace {

// Whether the table gives the component a handler.
bool Handled(const QString &name)
{
    for (const TCommand &command : MainWindowCommands())
        for (const TCommandScope *scope : {&command.order, &command.article})
            for (const TCommandComponent &c : scope->components)
                if (name == QLatin1String(c.name))
                    return scope->handler != nullptr;
    return false;
}

// The items the user can see in a menu and its sub-menus.
void CollectVisibleItems(const QMenu *menu, QList<QAction *> &items)
{
    for (QAction *item : menu->actions()) {
        if (!item->isVisible() || item->isSeparator())
            continue;
        if (item->menu())
            CollectVisibleItems(item->menu(), items);
        else
            items << item;
    }
}

class CommandTable : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        Install();
        Start();
    }
};

TEST_F(CommandTable, EveryVisibleMenuItemAndToolButtonRunsACommand)
{
    QList<QAction *> items;
    for (QAction *menu : Form1->MainMenu1->actions())
        CollectVisibleItems(menu->menu(), items);
    for (const QMenu *popup : {Form1->PopupMenu1, Form1->CadMenu, Form1->ZakazExportMenu, Form1->UnitExportMenu})
        CollectVisibleItems(popup, items);
    QStringList unhandled;
    for (const QAction *item : items)
        if (!Handled(item->objectName()))
            unhandled << item->objectName();
    int buttons = 0;
    for (const QToolBar *bar : {Form1->ToolBar1, Form1->ToolBar2, Form1->ToolBar3}) {
        for (QAction *holder : bar->actions()) {
            const auto *button = qobject_cast<const QToolButton *>(bar->widgetForAction(holder));
            if (!button || !holder->isVisible())
                continue;
            ++buttons;
            // A button that only opens its menu runs nothing itself.
            const bool menuOnly = button->menu() && button->popupMode() == QToolButton::InstantPopup;
            if (!menuOnly && !Handled(button->objectName()))
                unhandled << button->objectName();
        }
    }
    EXPECT_EQ(unhandled, QStringList());
    // At least what the window shows today; more as commands arrive.
    EXPECT_GE(items.size(), 53);
    EXPECT_GE(buttons, 19);
}

TEST_F(CommandTable, EveryComponentIsMadeOnceAndShownOnlyWithItsHandler)
{
    QStringList names;
    for (const TCommand &command : MainWindowCommands()) {
        for (const TCommandScope *scope : {&command.order, &command.article}) {
            for (const TCommandComponent &c : scope->components) {
                const QString name = QLatin1String(c.name);
                SCOPED_TRACE(c.name);
                EXPECT_FALSE(names.contains(name));
                names << name;
                const QList<QObject *> found = Form1->findChildren<QObject *>(name);
                ASSERT_EQ(found.size(), 1);
                const bool shown = scope->handler && c.place != TPlace::HiddenItem;
                const QString text = QString::fromUtf8(c.text ? c.text : command.caption);
                if (const auto *item = qobject_cast<QAction *>(found[0])) {
                    EXPECT_EQ(item->isVisible(), shown);
                    EXPECT_EQ(item->text(), text);
                } else {
                    const auto *button = qobject_cast<QToolButton *>(found[0]);
                    ASSERT_NE(button, nullptr);
                    EXPECT_EQ(button->isVisibleTo(Form1), shown);
                    EXPECT_EQ(button->toolTip(), text);
                }
            }
        }
    }
}

// A hidden item runs by its shortcut, which is the window's (the item's own would not fire).
TEST_F(CommandTable, HiddenItemsRunByTheirShortcuts)
{
    const struct {
        const char *name;
        QKeySequence keys;
    } cases[] = {{"gg1", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Z)},
                 {"tt1", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I)},
                 {"TollekExport1", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_X)}};
    for (const auto &c : cases) {
        auto *shortcut = Form1->findChild<QShortcut *>(QLatin1String(c.name) + QStringLiteral("Shortcut"));
        ASSERT_NE(shortcut, nullptr) << c.name;
        EXPECT_EQ(shortcut->key(), c.keys) << c.name;
        QSignalSpy triggered(Form1->findChild<QAction *>(QLatin1String(c.name)), &QAction::triggered);
        emit shortcut->activated(); // the order has no articles: the export does nothing
        EXPECT_EQ(triggered.count(), 1) << c.name;
    }
    EXPECT_TRUE(dialogs->shown.isEmpty());
    EXPECT_EQ(Form1->findChild<QAction *>(QStringLiteral("N5"))->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F4));
}

} // namespace
