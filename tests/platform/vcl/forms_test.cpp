// The form's lifecycle: FormShow and FormClose run inside the command boundary, and an error in
// FormClose keeps the window open. Windows are wide enough for their titles.
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/win/sysutils.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

class Form : public vcl::TForm {
public:
    std::function<void()> onShow = [] {};
    std::function<void(Form &)> onClose = [](Form &) {};
    int shows = 0;
    int closes = 0;

protected:
    void FormShow() override
    {
        ++shows;
        onShow();
    }
    void FormClose() override
    {
        ++closes;
        onClose(*this);
    }
};

TEST(Forms, ShowAndCloseRunInsideTheBoundary)
{
    const struct {
        const char *name;
        std::function<void()> onShow;
        std::function<void(Form &)> onClose;
        QStringList messages;
        bool closes; // the first reject closes the window
        int result;
    } cases[] = {
        {"quiet", [] {}, [](Form &) {}, {}, true, QDialog::Rejected},
        {"a failing show still shows the window", [] { throw std::runtime_error("cannot open the table"); },
         [](Form &) {}, {"cannot open the table"}, true, QDialog::Rejected},
        {"a refused close keeps it open", [] {}, [](Form &) { throw std::runtime_error("the row is refused"); },
         {"the row is refused"}, false, QDialog::Rejected},
        {"a silent abort keeps it open without a word", [] {}, [](Form &) { throw win::SilentAbort(); }, {}, false,
         QDialog::Rejected},
        {"the close sets the result", [] {}, [](Form &form) { form.setResult(7); }, {}, true, 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        vcl::ScopedDialogs dialogs;
        Form form;
        form.onShow = c.onShow;
        form.onClose = c.onClose;
        bool shown = false;
        bool closedAtOnce = false;
        QTimer::singleShot(0, &form, [&] {
            shown = form.isVisible();
            form.reject();
            closedAtOnce = !form.isVisible();
            if (!closedAtOnce) {
                form.onClose = [](Form &) {}; // the user then closes it for good
                form.reject();
            }
        });
        const int result = form.exec();
        EXPECT_TRUE(shown);
        EXPECT_EQ(closedAtOnce, c.closes);
        EXPECT_EQ(result, c.closes ? c.result : QDialog::Rejected);
        EXPECT_EQ(form.shows, 1);
        EXPECT_EQ(form.closes, c.closes ? 1 : 2);
        EXPECT_EQ(dialogs->Texts(), c.messages);
    }
}

// The title's text in the title bar's font, drawn bold, with at least room for a close button on
// either side of it.
int TitleNeeds(const QString &title)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(title) + 2 * metrics.height();
}

TEST(Forms, WindowsAreWideEnoughForTheirTitles)
{
    const QString title = QStringLiteral("Мастер чертежа деталей и кромок");
    const QString longer = title + QStringLiteral(" — и ещё длиннее, после смены языка");
    const struct {
        const char *name;
        std::function<QDialog *()> make;
    } cases[] = {
        {"a layout that fixes the size to the contents", [] {
             auto *form = new vcl::TForm;
             auto *layout = new QVBoxLayout(form);
             layout->addWidget(new QPushButton(QStringLiteral("Ok"), form));
             layout->setSizeConstraint(QLayout::SetFixedSize);
             return form;
         }},
        {"a size fixed from the contents", [] {
             auto *form = new vcl::TForm;
             auto *grid = new QGridLayout(form);
             grid->addWidget(new QLabel(QStringLiteral("Band:"), form), 0, 0);
             form->setFixedSize(form->sizeHint());
             return form;
         }},
        {"a fixed size and no layout", [] {
             auto *form = new vcl::TForm;
             form->setFixedSize(120, 80);
             return form;
         }},
        {"a resizable window", [] {
             auto *form = new vcl::TForm;
             auto *layout = new QVBoxLayout(form);
             layout->addWidget(new QLabel(QStringLiteral("Name"), form));
             return form;
         }},
        {"a message box", [] {
             auto *box = new QMessageBox(QMessageBox::Question, QString(), QStringLiteral("Save?"), QMessageBox::Yes);
             vcl::KeepTitleWhole(*box);
             return box;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> window(c.make());
        window->setWindowTitle(title);
        window->show();
        QCoreApplication::processEvents();
        EXPECT_GE(window->width(), TitleNeeds(title));
        EXPECT_GE(window->width(), vcl::TitleBarWidth(*window));
        // A language switch while it shows.
        window->setWindowTitle(longer);
        QCoreApplication::processEvents();
        EXPECT_GE(window->width(), TitleNeeds(longer));
        // What it holds keeps its own room: the title's room is only a least width.
        for (const QWidget *child : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (child->isVisible())
                EXPECT_GE(child->height(), child->minimumSizeHint().height()) << child->metaObject()->className();
    }
}

TEST(Forms, ATitleNeverMakesAWindowWiderThanItsScreen)
{
    vcl::TForm form;
    form.setWindowTitle(QString(2000, QLatin1Char('W')));
    form.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(vcl::TitleBarWidth(form), vcl::ScreenWidth(form));
    EXPECT_LE(form.width(), vcl::ScreenWidth(form));
}

} // namespace
