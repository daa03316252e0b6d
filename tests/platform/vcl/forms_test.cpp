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
#include <optional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Counts the calls of the two lifecycle methods and hands each on to a hook that a test case can
// set, so that a case can throw from inside them or act on the form.
class Form : public vcl::TForm {
public:
    std::function<void()> onShow = [] {};
    std::function<void(Form &)> onClose = [](Form &) {};
    int shows = 0;
    int closes = 0;

protected:
    void FormShow() override
    {
        // Counted before the hook runs, so that a call whose hook throws still counts; FormClose
        // does the same, and the refused closes below rely on it.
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
        // Compared only where the first reject closes the window; a refused close ends in a
        // second, plain reject, and the result is then Rejected.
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
        // Takes the place of real boxes for this case: an error caught at the boundary ends up in
        // its Texts instead of in a modal box that nobody would close.
        vcl::ScopedDialogs dialogs;
        Form form;
        form.onShow = c.onShow;
        form.onClose = c.onClose;
        bool shown = false;
        bool closedAtOnce = false;
        // Runs inside exec, once the form is up. The form is the timer's context, so the callback
        // cannot run after the form is gone.
        QTimer::singleShot(0, &form, [&] {
            shown = form.isVisible();
            form.reject();
            closedAtOnce = !form.isVisible();
            // Without this second reject exec would never return, because the hook would refuse
            // each close. It also explains the count below: one FormClose for a window that closes
            // at once, two for one that refused first.
            if (!closedAtOnce) {
                form.onClose = [](Form &) {}; // the user then closes it for good
                form.reject();
            }
        });
        const int result = form.exec();
        EXPECT_TRUE(shown);
        EXPECT_EQ(closedAtOnce, c.closes);
        // In the last case FormClose sets 7 during a reject, and 7 must come out of exec, so the
        // rejection may not overwrite a result set there.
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
    // A button is taken to be as wide as the font is high: a title 200 wide in a font 15 high
    // needs 230.
    return metrics.horizontalAdvance(title) + 2 * metrics.height();
}

// Each window's contents ask for less width than its title, and each case sizes the window in
// another way, so the title's room has to hold against layouts and fixed sizes alike.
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
             // With this constraint the layout itself holds the window at its size hint, so a
             // width merely set once from outside would not last.
             layout->setSizeConstraint(QLayout::SetFixedSize);
             return form;
         }},
        {"a size fixed from the contents", [] {
             auto *form = new vcl::TForm;
             auto *grid = new QGridLayout(form);
             grid->addWidget(new QLabel(QStringLiteral("Band:"), form), 0, 0);
             // Sets the least and the greatest size to the same value, and does so before the
             // window has a title; the title must still be able to widen it.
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
             // A QMessageBox is no TForm, so it has to be given the title's room explicitly.
             vcl::KeepTitleWhole(*box);
             return box;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> window(c.make());
        window->setWindowTitle(title);
        window->show();
        // Lets the posted layout and resize events run before anything is measured.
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
    // The width asked for is itself cut to the screen's, so a title of any length cannot push the
    // form past it.
    EXPECT_EQ(vcl::TitleBarWidth(form), vcl::ScreenWidth(form));
    EXPECT_LE(form.width(), vcl::ScreenWidth(form));
}

// Two screens side by side, the left one with a panel along its bottom; title bars 30 high.
TEST(Forms, APlaceOffEveryScreenComesOntoTheNearestAtMostAsLargeAsIt)
{
    // The left screen covers x 0 to 1919 and y 0 to 1039, the right one x 1920 to 3199 and y 0 to
    // 1023.
    const QList<QRect> screens{{0, 0, 1920, 1040}, {1920, 0, 1280, 1024}};
    // A place as saved, which may reach past int: its corner and size.
    struct Case {
        const char *name;
        QPoint corner;
        QSize size;
        // Empty when the place is good as it stands and the window should be left there; otherwise
        // the whole new rectangle.
        std::optional<QRect> placed;
    };
    // The title bar decides. At x 3100 it has 3200 - 3100 = 100 pixels on the screen and stays; at
    // 3101 it has 99, and the window moves to 3200 - 800 = 2400. Ten of its 30 rows above the
    // screen are accepted, twenty are not. Size is cut only for a window that moves: 2500 by 1500
    // at the origin is kept, while the billion pixels of height become 1024.
    const Case cases[] = {
        {"on the left screen", {100, 100}, {800, 600}, std::nullopt},
        {"on the right screen", {2000, 50}, {800, 600}, std::nullopt},
        {"across both", {1800, 100}, {800, 600}, std::nullopt},
        {"larger than its screen, its title bar on it", {0, 0}, {2500, 1500}, std::nullopt},
        {"a third of the title bar above the screen", {100, -10}, {800, 600}, std::nullopt},
        {"the title bar's last 100 pixels on the screen", {3100, 100}, {800, 600}, std::nullopt},
        {"far to the left", {-5000, 100}, {800, 600}, QRect(0, 100, 800, 600)},
        {"far to the right, a billion pixels high", {5000, 0}, {697, 1000000000}, QRect(2503, 0, 697, 1024)},
        {"at the end of the numbers", {2147483000, 2147483000}, {600, 400}, QRect(2600, 624, 600, 400)},
        {"two thirds of the title bar above the screen", {100, -20}, {800, 600}, QRect(100, 0, 800, 600)},
        {"below the left screen's panel", {100, 1040}, {800, 600}, QRect(100, 440, 800, 600)},
        {"99 pixels of the title bar on the screen", {3101, 100}, {800, 600}, QRect(2400, 100, 800, 600)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vcl::PlaceOnScreens(c.corner, c.size, 30, screens), c.placed);
    }
    // With no screens there is nowhere to move to, so even a place far to the left is left alone.
    EXPECT_EQ(vcl::PlaceOnScreens({-5000, 0}, {800, 600}, 30, {}), std::nullopt);
}

} // namespace
