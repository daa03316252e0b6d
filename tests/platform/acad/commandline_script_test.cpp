// The scripted user as the program meets it: through the Utility prompts, in queue order.
#include "commandline_support.h"

#include "platform/acad/errors.h"

#include <gtest/gtest.h>

using namespace acad;

TEST(ScriptedUser, AnswersThePromptsInOrder)
{
    Session s;
    const ax::Object utility = s.doc.Ref().GetObject("Utility");
    const auto getPoint = [&] { return utility.Call("GetPoint", {QVariant(), "Select insertion point:"}); };
    const auto getString = [&] { return utility.Call("GetString", {5, "Press Enter"}); };
    const auto error = [](const std::function<void()> &call) {
        try {
            call();
        } catch (const ax::AutomationError &e) {
            return e.Text();
        }
        return QString();
    };

    s.user->QueuePoint({10, 20, 0});
    s.user->QueueBusy(3); // the program does not poll while a prompt blocks: no effect here
    s.user->QueueEnter();
    s.user->QueueString("two words");
    s.user->QueueEscape();
    s.user->QueueEnter();
    EXPECT_EQ(getPoint().value<ax::DoubleArray>(), (ax::DoubleArray{10, 20, 0}));
    EXPECT_EQ(getString().toString(), "");
    EXPECT_EQ(getString().toString(), "two words");
    EXPECT_EQ(error(getString), err::kCancelled);
    EXPECT_EQ(error(getPoint), err::kCancelled); // Enter gives no point
    EXPECT_EQ(s.user->Remaining(), 0);
    EXPECT_EQ(s.user->Prompts(), (QStringList{"Select insertion point:", "Press Enter", "Press Enter", "Press Enter",
                                              "Select insertion point:"}));
    EXPECT_TRUE(s.app->IsQuiescent());

    // A wrong or short script is the test's fault: it is raised as such, not as a cancel.
    s.user->QueueSelection({"2A0"});
    EXPECT_THROW(getPoint(), std::logic_error);
    EXPECT_THROW(getString(), std::logic_error);
}

TEST(ScriptedUser, StringWithoutBlanksEndsAtTheFirstBlank)
{
    ScriptedInteraction user;
    user.QueueString("two words");
    user.QueueString("two words");
    EXPECT_EQ(user.GetString(false, "Name:"), "two");
    EXPECT_EQ(user.GetString(true, "Name:"), "two words");
}
