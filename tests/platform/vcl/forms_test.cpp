// The form's lifecycle: FormShow and FormClose run inside the command boundary, and an error in
// FormClose keeps the window open.
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/win/sysutils.h"

#include <QTimer>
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

} // namespace
