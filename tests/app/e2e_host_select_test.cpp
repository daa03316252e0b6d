// The user's selection in the stand-in drawing program, running as a process of its own with the
// sample kitchen cabinet: what is chosen at the "_select" prompt of "Group banding" is used by
// that command only, so "Set group for selected details" asks again and writes only into what
// the user chooses then.
#include "details/wgroupname.h"
#include "details/wsetgrouppokr.h"
#include "hostfixture.h"
#include "platform/automation/automation.h"
#include "support/windowscript.h"
#include "tools/acadhost/host_process.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The group name a solid of model space carries, empty when none.
QString GroupOf(const ax::Object &space, int index)
{
    QVariant types, values;
    space.CallObject("Item", {index}).Call("GetXData", {QStringLiteral("Qarix_group"), ax::Out(types), ax::Out(values)});
    if (ax::IsEmpty(values) || ax::IsNull(values))
        return {};
    const QVariantList data = ax::ToVariantList(values);
    return data.size() < 2 ? QString() : data[1].toString();
}

class E2eHostSelect : public HostProgramFixture {};

TEST_F(E2eHostSelect, ACommandThatUsedTheSelectionLetsGoOfIt)
{
    hosttest::HostProcess host({QStringLiteral("--stdin"), hosttest::CopyOfSample(dir.path())},
                               QGuiApplication::platformName());
    ASSERT_TRUE(host.WaitForLine(QStringLiteral("ready "))) << host.Lines().join(u'\n').toStdString();
    StartOnArticle("Base 600");

    // While the program waits for the drawing program, the user answers each "Select objects:"
    // by typing a point in plan (the n-th answer for the n-th prompt) and Enter.
    const QString prompt = QStringLiteral("Select objects:");
    const QList<QByteArray> answers{"300,280,720\n\n", "8,280,720\n\n"};
    int answered = 0;
    clock.onSleep = [&](int) {
        if (answered < answers.size() && host.WaitForLines(prompt, answered + 1, 20))
            host.Type(answers[answered++]);
    };

    // Group banding on the top panel, chosen at the prompt.
    testsupport::WindowScript script;
    script.Then<TWSetGroupPokr>("WSetGroupPokr", [](TWSetGroupPokr &form) { QTest::mouseClick(form.Button1, Qt::LeftButton); });
    RunCommand(&TForm1::ToolButton26Click);
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_EQ(answered, 1);

    // Set group asks again; the user chooses the left side.
    script.Then<TWGroupName>("WGroupName", [](TWGroupName &form) {
        form.groupEdit->setText(QStringLiteral("Left"));
        QTest::mouseClick(form.Button1, Qt::LeftButton);
    });
    RunCommand(&TForm1::ToolButton35Click);
    clock.onSleep = nullptr;
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_EQ(answered, 2) << host.Lines().join(u'\n').toStdString();
    EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->Texts().join('|').toStdString();

    const ax::Object space = ax::GetActiveObject(QStringLiteral("AutoCAD.Application")).GetObject("ActiveDocument").GetObject("ModelSpace");
    EXPECT_EQ(GroupOf(space, 0), QStringLiteral("Left"));
    EXPECT_EQ(GroupOf(space, 3), QString());
    // Nothing stays selected.
    const ax::Object document = ax::GetActiveObject(QStringLiteral("AutoCAD.Application")).GetObject("ActiveDocument");
    EXPECT_EQ(ax::ToInt(document.GetObject("PickfirstSelectionSet").Get("Count")), 0);
    Stop();
}

} // namespace
