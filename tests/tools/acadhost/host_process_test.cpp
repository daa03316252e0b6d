// The host as a separate process: a program attaches to it, reads the drawing, sends Lisp text,
// waits for the idle state and sees the effect; a host that dies answers with an error.
#include "host_process.h"

#include "platform/acad/application.h"
#include "platform/acad/document.h"
#include "platform/acad/drawingfile.h"
#include "platform/acad/fixtures.h"
#include "platform/automation/automation.h"
#include "platform/automation/remote.h"
#include "platform/automation/remotewire.h"

#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "support/automationerrors.h"

using hosttest::HostProcess;

namespace {

using testsupport::ErrorOf;

const char *const kProgId = "AutoCAD.Application";

// Polls the idle state as the program does, without its sleep; false when it never came.
bool WaitUntilQuiescent(const ax::Object &app)
{
    for (int poll = 0; poll < 2000; ++poll)
        if (ax::ToBool(app.CallObject("GetAcadState").Get("IsQuiescent")))
            return true;
    return false;
}

} // namespace

TEST(HostProcess, ProgramAttachesReadsSendsAndSeesTheEffect)
{
    QTemporaryDir temp;
    HostProcess host({hosttest::CopyOfSample(temp.path())});
    ASSERT_TRUE(host.WaitForLine(QStringLiteral("ready "))) << host.Lines().join(u'\n').toStdString();
    ax::SetActiveObjectResolver(ax::ConnectToRunningServer);

    const ax::Object app = ax::GetActiveObject(kProgId);
    EXPECT_TRUE(ax::ToString(app.Get("Caption")).contains(QStringLiteral("cabinet")));
    const ax::Object document = app.GetObject("ActiveDocument");

    const ax::Object layers = document.GetObject("Layers");
    const char *const names[] = {"0", "Carcass", "Back", "Fronts"};
    ASSERT_EQ(ax::ToInt(layers.Get("Count")), 4);
    for (int i = 0; i < 4; ++i) {
        const ax::Object layer = layers.CallObject("Item", {i});
        EXPECT_EQ(ax::ToString(layer.Get("Name")), QLatin1String(names[i]));
        EXPECT_FALSE(ax::ToBool(layer.Get("Lock")));
        EXPECT_TRUE(ax::ToBool(layer.Get("LayerOn")));
    }

    const ax::Object space = document.GetObject("ModelSpace");
    ASSERT_EQ(ax::ToInt(space.Get("Count")), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(ax::ToInt(space.CallObject("Item", {i}).Get("EntityType")), 3);
    const ax::Object door = space.CallObject("Item", {7});
    QVariant low, high;
    door.Call("GetBoundingBox", {ax::Out(low), ax::Out(high)});
    EXPECT_EQ(ax::ToDoubleArray(low), (ax::DoubleArray{2, -18, 2}));
    EXPECT_EQ(ax::ToDoubleArray(high), (ax::DoubleArray{598, -2, 718}));
    QVariant types, values;
    space.CallObject("Item", {0}).Call("GetXData", {QStringLiteral("Qarix"), ax::Out(types), ax::Out(values)});
    EXPECT_EQ(ax::ToInt16Array(types), (ax::Int16Array{1001, 1000, 1071, 1010, 1013, 1040}));
    EXPECT_EQ(ax::ToVariantList(values).value(1).toString(), QStringLiteral("3;1;1;1;1;Side of drawer unit;Base 600;"));

    // The face colour routine, loaded from a trusted support folder, run through the command line.
    const QString routines = QStringLiteral(KORTELO_SOURCE_PATH "/resources/acad");
    app.GetObject("Preferences").GetObject("Files").Put("SupportPath", routines);
    document.Call("setVariable", {QStringLiteral("TRUSTEDPATHS"), routines});
    const QString handle = ax::ToString(door.Get("Handle"));
    document.Call("SendCommand", {QStringLiteral("(load \"solidan18.fas\") ")});
    document.Call("SendCommand", {QStringLiteral("(qx_check_colors \"%1\") ").arg(handle)});
    ASSERT_TRUE(WaitUntilQuiescent(app));
    door.Call("GetXData", {QStringLiteral("Qarix2"), ax::Out(types), ax::Out(values)});
    EXPECT_EQ(ax::ToVariantList(values).value(1).toString(), QStringLiteral("30;256;30;256;30;30;30;"));
    // The texts showed on the host's command line as they came.
    EXPECT_TRUE(host.WaitForLine(QStringLiteral("Command: (qx_check_colors \"%1\") ").arg(handle)));
}

TEST(HostProcess, SendCommandReturnsAtOnceAndADyingHostGivesAnError)
{
    QTemporaryDir temp;
    HostProcess host({hosttest::CopyOfSample(temp.path())});
    ASSERT_TRUE(host.WaitForLine(QStringLiteral("ready ")));
    ax::SetActiveObjectResolver(ax::ConnectToRunningServer);
    const ax::Object app = ax::GetActiveObject(kProgId);
    const ax::Object document = app.GetObject("ActiveDocument");

    // The selection waits for a person at the host; the sender is not kept waiting with it.
    document.Call("SendCommand", {QStringLiteral("_select ")});
    ASSERT_TRUE(host.WaitForLine(QStringLiteral("Select objects:")));
    EXPECT_FALSE(ax::ToBool(app.CallObject("GetAcadState").Get("IsQuiescent")));

    host.Kill();
    const QString error = ErrorOf([&] { app.CallObject("GetAcadState").Get("IsQuiescent"); });
    EXPECT_TRUE(error == QLatin1String(ax::kCallFailed) || error == QLatin1String(ax::kServerUnavailable)) << error.toStdString();
    EXPECT_EQ(ErrorOf([&] { document.Get("Name"); }), QString::fromLatin1(ax::kServerUnavailable));
    // Nothing answers under the name any more.
    EXPECT_EQ(ErrorOf([] { ax::GetActiveObject(kProgId); }), QString::fromLatin1(ax::kOperationUnavailable));
}

TEST(HostProcess, HostKilledDuringACallGivesAnError)
{
    QTemporaryDir temp;
    HostProcess host({hosttest::CopyOfSample(temp.path())});
    ASSERT_TRUE(host.WaitForLine(QStringLiteral("ready ")));
    ax::SetActiveObjectResolver(ax::ConnectToRunningServer);
    const ax::Object utility = ax::GetActiveObject(kProgId).GetObject("ActiveDocument").GetObject("Utility");

    // The host dies while the call waits for the user to pick the point.
    host.KillOnLine(QStringLiteral("Select insertion point:"));
    EXPECT_EQ(ErrorOf([&] { utility.Call("GetPoint", {QVariant(), QStringLiteral("Select insertion point:")}); }),
              QString::fromLatin1(ax::kCallFailed));
}

TEST(HostProcess, OneHostPerUser)
{
    QTemporaryDir temp;
    HostProcess first({hosttest::CopyOfSample(temp.path())});
    ASSERT_TRUE(first.WaitForLine(QStringLiteral("ready ")));
    // The second one is given a drawing of its own and a platform where a message box would wait
    // for a click that never comes: it must end at once, having opened neither.
    const QString otherDrawing = temp.filePath(QStringLiteral("other.json"));
    ASSERT_TRUE(QFile::copy(temp.filePath(QStringLiteral("cabinet.json")), otherDrawing));
    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KORTELO_AUTOMATION_DIR"), first.Folder() + QStringLiteral("/sockets"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), temp.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("minimal"));
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(KORTELO_ACADHOST_EXE), {otherDrawing});
    ASSERT_TRUE(second.waitForFinished(30000)) << "the second host waits for something";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(second.readAllStandardError().contains("acadhost: Another server already runs as AutoCAD.Application\n"));
    EXPECT_EQ(second.readAllStandardOutput(), QByteArray()) << "no drawing read, no command line";
    // The program attaches to the first one, which still serves its own drawing.
    ax::SetActiveObjectResolver(ax::ConnectToRunningServer);
    const ax::Object app = ax::GetActiveObject(kProgId);
    ASSERT_FALSE(app.IsNull());
    EXPECT_TRUE(ax::ToString(app.GetObject("ActiveDocument").Get("Name")).contains(QStringLiteral("cabinet")));
}

// A drawing whose geometry text was cut short is refused at once, naming the entity and its
// field; the host then serves an empty drawing instead of spinning before "ready".
TEST(HostProcess, ADrawingCutShortIsRefusedAtOnceNamingTheEntity)
{
    QTemporaryDir temp;
    const QString path = hosttest::CopyOfSample(temp.path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject drawing = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonArray model = drawing.value("modelSpace").toArray();
    QJsonObject solid = model.first().toObject();
    const QString brep = solid.value("brep").toString();
    solid.insert("brep", brep.left(brep.size() * 2 / 3));
    model[0] = solid;
    drawing.insert("modelSpace", model);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(drawing).toJson());
    file.close();

    HostProcess host({path});
    EXPECT_TRUE(host.WaitForLine(QStringLiteral("ready "))) << host.Lines().join(u'\n').toStdString();
    EXPECT_TRUE(host.Lines().join(u'\n').contains(QStringLiteral("Bad drawing data: entity %1: brep is damaged or cut short")
                                                      .arg(solid.value("handle").toString())))
        << host.Lines().join(u'\n').toStdString();
}

// A large drawing is shaded on the host's workers: a program that attaches at "ready" gets its
// answers meanwhile. The host prints "shaded" once every solid has its mesh, and it writes the
// program's command to the same output as it serves the call, so the order of the two lines
// shows that the call was served before the shading ended.
TEST(HostProcess, ProgramIsAnsweredWhileALargeDrawingIsShaded)
{
    constexpr int kPanels = 600;
    QTemporaryDir temp;
    const QString drawing = temp.path() + QStringLiteral("/panels.json");
    {
        const auto app = acad::Application::Create();
        acad::Block &model = app->ActiveDocument()->ModelSpace();
        const int allCorners = acad::fixtures::kLowXLowY | acad::fixtures::kHighXLowY | acad::fixtures::kHighXHighY
                               | acad::fixtures::kLowXHighY;
        const acad::Shape panel = acad::fixtures::RoundedPanel(600, 400, 16, 150, allCorners);
        for (int i = 0; i < kPanels; ++i)
            model.AddSolid(panel.Moved({double(i % 30) * 700, double(i / 30) * 500, 0}));
        acad::SaveDrawing(*app->ActiveDocument(), drawing);
    }
    HostProcess host({drawing});
    ASSERT_TRUE(host.WaitForLine(QStringLiteral("ready "), 120000)) << host.Lines().join(u'\n').toStdString();
    ax::SetActiveObjectResolver(ax::ConnectToRunningServer);
    const ax::Object document = ax::GetActiveObject(kProgId).GetObject("ActiveDocument");
    EXPECT_EQ(ax::ToInt(document.GetObject("ModelSpace").Get("Count")), kPanels);
    document.Call("SendCommand", {QStringLiteral("(setq served t) ")});

    // Meshing 600 panels takes two minutes on a busy machine under the sanitizers; the test
    // runner's own limit bounds the whole test.
    const QString shaded = QStringLiteral("shaded %1 solids").arg(kPanels);
    ASSERT_TRUE(host.WaitForLine(shaded, 280000)) << host.Lines().join(u'\n').toStdString();
    const QStringList lines = host.Lines();
    const qsizetype served = lines.indexOf(QStringLiteral("Command: (setq served t) "));
    ASSERT_GE(served, 0) << lines.join(u'\n').toStdString();
    EXPECT_LT(served, lines.indexOf(shaded)) << lines.join(u'\n').toStdString();
}

// A host whose window thread is busy (opening a large model, say) greets a program at once;
// the program sees it there all along, waits, and is served as soon as the thread is free.
TEST(HostProcess, AHostBusyOnItsWindowThreadGreetsAtOnceAndServesOnceFree)
{
    QTemporaryDir temp;
    HostProcess host({QStringLiteral("--stdin"), hosttest::CopyOfSample(temp.path())});
    ASSERT_TRUE(host.WaitForLine(QStringLiteral("ready "))) << host.Lines().join(u'\n').toStdString();
    host.Type("\x13");
    ASSERT_TRUE(host.WaitForLine(QStringLiteral("held"))) << host.Lines().join(u'\n').toStdString();

    QLocalSocket raw;
    raw.connectToServer(ax::SocketPath(QString::fromLatin1(kProgId)));
    ASSERT_TRUE(raw.waitForConnected(30000));
    const QByteArray hello = ax::wire::Frame(ax::wire::Hello());
    QByteArray greeting;
    while (greeting.size() < hello.size() && raw.waitForReadyRead(30000))
        greeting += raw.readAll();
    EXPECT_EQ(greeting, hello);

    int waits = 0;
    const ax::ScopedBusyServerWait busy([&](const std::function<bool()> &settled) {
        ++waits;
        host.Type("\x11");
        while (!settled()) {
        }
        return true;
    });
    ax::SetActiveObjectResolver(ax::ConnectToRunningServer);
    const ax::Object app = ax::GetActiveObject(kProgId);
    EXPECT_EQ(waits, 1);
    EXPECT_TRUE(ax::ToString(app.Get("Caption")).contains(QStringLiteral("cabinet")));
}
