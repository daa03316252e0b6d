// "Paint edges" from the program's main window against the stand-in drawing program running as
// a process of its own with the sample kitchen cabinet: the user there picks faces by typing
// their points until Escape, and the program's next import then works as usual.
#include "catalogs/wselectface.h"
#include "data/facedata.h"
#include "hostfixture.h"
#include "platform/automation/automation.h"
#include "support/windowscript.h"
#include "tools/acadhost/host_process.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <algorithm>

namespace {

// The face colours of a solid as qx_check_colors (loaded by the import) finds them: X low,
// Y high, X high, Y low, Z low, Z high.
QStringList FaceColours(const ax::Object &app, int index)
{
    const ax::Object document = app.GetObject("ActiveDocument");
    const ax::Object solid = document.GetObject("ModelSpace").CallObject("Item", {index});
    document.Call("SendCommand", {QStringLiteral("(qx_check_colors \"%1\") ").arg(ax::ToString(solid.Get("Handle")))});
    // A margin that holds on a slow, busy machine; the wait ends as soon as the host is idle.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ax::ToBool(app.CallObject("GetAcadState").Get("IsQuiescent")); }, 120000));
    QVariant types, values;
    solid.Call("GetXData", {QStringLiteral("Qarix2"), ax::Out(types), ax::Out(values)});
    if (ax::IsEmpty(values) || ax::IsNull(values))
        return {};
    const QVariantList data = ax::ToVariantList(values);
    return data.size() < 2 ? QStringList() : data[1].toString().split(u';');
}

class E2eHostPaint : public HostProgramFixture {};

TEST_F(E2eHostPaint, UserPaintsFacesUntilEscapeAndTheImportFollows)
{
    hosttest::HostProcess host({QStringLiteral("--stdin"), hosttest::CopyOfSample(dir.path())},
                               QGuiApplication::platformName());
    ASSERT_TRUE(host.WaitForLine(QStringLiteral("ready "))) << host.Lines().join(u'\n').toStdString();
    StartOnArticle("Base 600");
    Settings.Napr.Dlg = false;

    // "PVC Alder", colour 30.
    testsupport::WindowScript script;
    script.Then<TWSelectFace>("WSelectFace", [](TWSelectFace &form) {
        ASSERT_TRUE(FaceData->QFaces.Locate(QStringLiteral("FKey"), 5));
        QTest::mouseClick(form.Button1, Qt::LeftButton);
    });
    RunCommand(&TForm1::NTorColor);
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->Texts().join('|').toStdString();

    // In plan: the top of the cabinet's top panel and the top edge of its left side, then Escape.
    const QString prompt = QStringLiteral("Select faces");
    ASSERT_TRUE(host.WaitForLines(prompt, 1)) << host.Lines().join(u'\n').toStdString();
    host.Type("300,280,720\n");
    ASSERT_TRUE(host.WaitForLines(prompt, 2)) << host.Lines().join(u'\n').toStdString();
    host.Type("8,280,720\n");
    ASSERT_TRUE(host.WaitForLines(prompt, 3)) << host.Lines().join(u'\n').toStdString();
    host.Type("\x1b");
    ASSERT_TRUE(host.WaitForLine(QStringLiteral("Function cancelled"))) << host.Lines().join(u'\n').toStdString();

    // The drawing program is idle again and the import reads every panel.
    const ax::Object app = ax::GetActiveObject(QStringLiteral("AutoCAD.Application"));
    EXPECT_TRUE(ax::ToBool(app.CallObject("GetAcadState").Get("IsQuiescent")));
    RunCommand(&TForm1::N3Click, TPlace::DataMenu);
    EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->Texts().join('|').toStdString();
    EXPECT_EQ(DataBase->TDetails.RecordCount(), 4);
    const QStringList lines = host.Lines();
    EXPECT_TRUE(std::none_of(lines.cbegin(), lines.cend(), [](const QString &l) { return l.contains("Unknown command"); }))
        << lines.join(u'\n').toStdString();

    // The top panel (4th) and the left side (1st) have the colour on top, the bottom (3rd) not.
    EXPECT_EQ(FaceColours(app, 3).value(5), "30");
    EXPECT_EQ(FaceColours(app, 0).value(5), "30");
    EXPECT_NE(FaceColours(app, 2).value(5), "30");
    Stop();
}

} // namespace
