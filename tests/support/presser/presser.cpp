// A Qt plugin that a test has Qt load into a program of ours it starts, so that the program runs
// as the user starts it, unchanged:
//   QT_PLUGIN_PATH=<build>/tests/qtplugins QT_QPA_GENERIC_PLUGINS=presser:<item>
// Once a window that holds the menu item <item> (its object name, or its text without "&") is
// shown, the item is pressed; when its command has returned, every window is closed, as the
// user would close them, and the program ends its own way. Every modal window that opens
// meanwhile is written on standard output and closed as Escape closes it:
//   dialog <title> | <text of a message box> | <button> | <button> ...
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGenericPlugin>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>

namespace {

QString Plain(QString text) { return text.remove(QLatin1Char('&')); }

void Print(const QString &line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

class Presser : public QObject {
public:
    explicit Presser(const QString &item) : item_(item)
    {
        connect(&look_, &QTimer::timeout, this, &Presser::Look);
        look_.start(50);
    }

private:
    void Look()
    {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            Report(*modal);
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
            return;
        }
        if (pressed_)
            return;
        if (QAction *item = FindItem()) {
            pressed_ = true;
            // On a timer of its own: this one goes on looking while the command shows its windows.
            QTimer::singleShot(0, item, [item] {
                Print(QStringLiteral("pressed ") + Plain(item->text()));
                item->trigger();
                QApplication::closeAllWindows();
            });
        }
    }

    QAction *FindItem() const
    {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (!window->isVisible())
                continue;
            for (QAction *action : window->findChildren<QAction *>())
                if (action->objectName() == item_ || Plain(action->text()) == item_)
                    return action;
        }
        return nullptr;
    }

    static void Report(const QWidget &modal)
    {
        QStringList parts{QStringLiteral("dialog ") + modal.windowTitle()};
        if (const auto *box = qobject_cast<const QMessageBox *>(&modal))
            parts << box->text();
        for (const QAbstractButton *button : modal.findChildren<QAbstractButton *>())
            if (button->isVisible() && !button->text().isEmpty())
                parts << Plain(button->text());
        Print(parts.join(QStringLiteral(" | ")));
    }

    QString item_;
    QTimer look_;
    bool pressed_ = false;
};

} // namespace

class PresserPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "presser.json")
public:
    QObject *create(const QString &, const QString &parameters) override { return new Presser(parameters); }
};

#include "presser.moc"
