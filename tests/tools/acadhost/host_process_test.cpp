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

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <gtest/gtest.h>
#include "support/automationerrors.h"
#include "support/environment.h"
#include "support/locales.h"

#include <algorithm>
#include <clocale>
#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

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

// The drawing program has no language of its own: Qt's texts in its windows, here the buttons of
// its file dialog, follow the desktop of the user who starts it. A Qt plugin of the tests
// (tests/support/presser) presses File > Open in it and writes what the dialog shows.
TEST(HostProcess, QtTextsFollowTheDesktopsLanguage)
{
    const struct {
        const char *locale;
        const char *dialog;
    } cases[] = {
        {"C.UTF-8", "dialog Open drawing | Open | Cancel"},
        {"ru_RU.UTF-8", "dialog Open drawing | Открыть | Отмена"},
    };
    QTemporaryDir temp;
    const testsupport::ScopedEnv plugins("QT_PLUGIN_PATH", KORTELO_QT_PLUGINS);
    const testsupport::ScopedEnv presser("QT_QPA_GENERIC_PLUGINS", "presser:Open...");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale);
        if (!testsupport::ScopedCLocale(LC_ALL, c.locale).Available())
            GTEST_SKIP() << "The system has no " << c.locale << " locale";
        const testsupport::ScopedEnv all("LC_ALL", c.locale), language("LANG", c.locale);
        HostProcess host({hosttest::CopyOfSample(temp.path())});
        ASSERT_TRUE(host.WaitForLine(QStringLiteral("dialog ")));
        EXPECT_TRUE(host.Lines().contains(QString::fromUtf8(c.dialog))) << host.Lines().join('\n').toStdString();
    }
}

// A drawing whose geometry text was cut short, or whose panel stands where nothing can be
// measured, is refused at once, naming the entity and its field; the host then serves an empty
// drawing instead of spinning before "ready" or serving a panel the import would leave out.
TEST(HostProcess, ADamagedDrawingIsRefusedAtOnceNamingTheEntity)
{
    QTemporaryDir temp;
    const QString path = hosttest::CopyOfSample(temp.path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray sample = file.readAll();
    file.close();
    const QJsonObject drawing = QJsonDocument::fromJson(sample).object();
    const QJsonObject solid = drawing.value("modelSpace").toArray().first().toObject();
    const QString brep = solid.value("brep").toString();
    // The sample's first panel stands turned and moved: its placement's first row ends in its shift.
    QStringList lines = brep.split('\n');
    const qsizetype row = lines.indexOf(QRegularExpression("Locations .*")) + 2;
    QStringList words = lines[row].split(' ', Qt::SkipEmptyParts);
    words[3] = "1e300";
    lines[row] = words.join(' ');
    struct Case {
        const char *name;
        QString brep;
        QString message;
    } cases[] = {
        {"cut short", brep.left(brep.size() * 2 / 3), "brep is damaged or cut short"},
        {"far away", lines.join('\n'), "brep: a placement holds 1e+300, which cannot be measured"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject changed = drawing;
        QJsonArray model = changed.value("modelSpace").toArray();
        QJsonObject damaged = solid;
        damaged.insert("brep", c.brep);
        model[0] = damaged;
        changed.insert("modelSpace", model);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(changed).toJson());
        file.close();

        HostProcess host({path});
        EXPECT_TRUE(host.WaitForLine(QStringLiteral("ready "))) << host.Lines().join(u'\n').toStdString();
        EXPECT_TRUE(host.Lines().join(u'\n').contains(
            QStringLiteral("Bad drawing data: entity %1: %2").arg(solid.value("handle").toString(), c.message)))
            << host.Lines().join(u'\n').toStdString();
    }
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

// A program that goes away inside its undo group (it died, was killed or dropped) leaves no group
// open: the host ends it, so a later program's group is a step of its own that U takes back, and
// what the program that went did stays one step that U takes back whole.
TEST(HostProcess, UndoGroupsEndWithTheProgramThatOpenedThem)
{
    QTemporaryDir temp;
    HostProcess host({QStringLiteral("--stdin"), hosttest::CopyOfSample(temp.path())});
    ASSERT_TRUE(host.WaitForLine(QStringLiteral("ready "))) << host.Lines().join(u'\n').toStdString();
    const auto colourOf = [](const ax::Object &document, int index) {
        return ax::ToInt(document.GetObject("ModelSpace").CallObject("Item", {index}).Get("Color"));
    };
    const auto paint = [](const ax::Object &document, int index, int colour) {
        document.GetObject("ModelSpace").CallObject("Item", {index}).Put("Color", colour);
    };
    int before[3] = {};
    {
        const ax::Object gone = ax::ConnectToRunningServer(kProgId).GetObject("ActiveDocument");
        for (int i = 0; i < 3; ++i)
            before[i] = colourOf(gone, i);
        gone.Call("StartUndoMark");
        gone.Call("StartUndoMark");
        paint(gone, 0, 1);
        paint(gone, 1, 1);
    } // its last proxy goes and the connection with it, both groups still open
    ASSERT_TRUE(host.WaitForLine(QStringLiteral("A program went away inside its undo group")))
        << host.Lines().join(u'\n').toStdString();

    const ax::Object document = ax::ConnectToRunningServer(kProgId).GetObject("ActiveDocument");
    document.Call("StartUndoMark");
    paint(document, 2, 3);
    document.Call("EndUndoMark");
    host.Type("_u\n");
    ASSERT_TRUE(host.WaitForLine(QStringLiteral("Undone: GROUP"))) << host.Lines().join(u'\n').toStdString();
    EXPECT_EQ(colourOf(document, 2), before[2]);
    EXPECT_EQ(colourOf(document, 0), 1);
    host.Type("_u\n");
    ASSERT_TRUE(host.WaitForLines(QStringLiteral("Undone: GROUP"), 2)) << host.Lines().join(u'\n').toStdString();
    EXPECT_EQ(colourOf(document, 0), before[0]);
    EXPECT_EQ(colourOf(document, 1), before[1]);
    EXPECT_FALSE(host.Lines().join(u'\n').contains(QStringLiteral("undo group is still open")));
}

namespace {

// Whether the host greets a fresh connection (false: it was refused, closed without a hello);
// a greeted one says its hello in turn.
bool IsGreeted(QLocalSocket &socket)
{
    const QByteArray hello = ax::wire::Frame(ax::wire::Hello());
    QByteArray greeting;
    while (greeting.size() < hello.size() && socket.state() == QLocalSocket::ConnectedState)
        if (socket.waitForReadyRead(10000) || socket.bytesAvailable() > 0)
            greeting += socket.readAll();
        else if (socket.state() == QLocalSocket::ConnectedState)
            return false; // nothing within the guard time
    if (greeting != hello)
        return false;
    socket.write(hello);
    return socket.waitForBytesWritten(10000);
}

int OpenDescriptors(qint64 pid)
{
    return int(QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

// Connects and closes at once, without waiting for anything.
void ConnectAndClose(const QByteArray &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    ::close(fd);
}

} // namespace

// Connections storming in while the host's window thread is busy: only a few wait for it, those
// whose peer has gone are let go, and running out of descriptors refuses callers but never ends
// listening: once the thread is free, a program attaches as before.
TEST(HostProcess, AConnectStormWhileBusyNeverEndsListening)
{
    QTemporaryDir temp;
    HostProcess host({QStringLiteral("--stdin"), hosttest::CopyOfSample(temp.path())});
    ASSERT_TRUE(host.WaitForLine(QStringLiteral("ready "))) << host.Lines().join(u'\n').toStdString();
    host.Type("\x13");
    ASSERT_TRUE(host.WaitForLine(QStringLiteral("held")));
    const QString path = ax::SocketPath(QString::fromLatin1(kProgId));
    const auto connectAll = [&](std::vector<std::unique_ptr<QLocalSocket>> &sockets, int count) {
        int greeted = 0;
        for (int i = 0; i < count; ++i) {
            sockets.push_back(std::make_unique<QLocalSocket>());
            sockets.back()->connectToServer(path);
            if (sockets.back()->waitForConnected(10000))
                greeted += IsGreeted(*sockets.back());
        }
        return greeted;
    };

    // The host may open no descriptor more than it holds now: callers are refused (the spare
    // descriptor takes them), and a storm of a thousand connect-and-close calls passes.
    rlimit limit{};
    ASSERT_EQ(::prlimit(pid_t(host.Pid()), RLIMIT_NOFILE, nullptr, &limit), 0);
    const rlimit low{rlim_t(OpenDescriptors(host.Pid())), limit.rlim_max};
    ASSERT_EQ(::prlimit(pid_t(host.Pid()), RLIMIT_NOFILE, &low, nullptr), 0);
    std::vector<std::unique_ptr<QLocalSocket>> staying;
    const int atTheLimit = connectAll(staying, 6);
    EXPECT_EQ(atTheLimit, 0);
    const QByteArray socketFile = QFile::encodeName(path);
    for (int i = 0; i < 1000; ++i)
        ConnectAndClose(socketFile);
    EXPECT_TRUE(QFileInfo::exists(path));
    ASSERT_EQ(::prlimit(pid_t(host.Pid()), RLIMIT_NOFILE, &limit, nullptr), 0);

    // With descriptors to spare, a few callers wait for the busy thread and the others are
    // refused at once; callers that went make room.
    EXPECT_EQ(connectAll(staying, ax::kMaxWaitingClients + 4), ax::kMaxWaitingClients - atTheLimit);
    staying.clear();
    EXPECT_EQ(connectAll(staying, ax::kMaxWaitingClients), ax::kMaxWaitingClients);
    staying.clear();

    host.Type("\x11");
    ax::SetActiveObjectResolver(ax::ConnectToRunningServer);
    const ax::Object app = ax::GetActiveObject(kProgId);
    EXPECT_TRUE(ax::ToString(app.Get("Caption")).contains(QStringLiteral("cabinet")));
}

// A host at a low descriptor limit takes programs only as far as it keeps descriptors for its own
// work: one program beyond is refused at once, and meanwhile saving, File > Open with its dialog
// and the programs attached all work; once programs go, a new one attaches.
TEST(HostProcess, AtItsDescriptorLimitTheHostKeepsEnoughForItsFilesAndDialogs)
{
    const int reserved = ax::kReservedDescriptors + QThread::idealThreadCount();
    const int limit = std::max(64, reserved + 24);
    QTemporaryDir temp;
    HostProcess host({QStringLiteral("--stdin"), hosttest::CopyOfSample(temp.path())}, QStringLiteral("offscreen"), limit);
    ASSERT_TRUE(host.WaitForLine(QStringLiteral("ready "))) << host.Lines().join(u'\n').toStdString();

    std::vector<ax::Object> programs;
    for (ax::Object app; programs.size() <= size_t(limit) && !(app = ax::ConnectToRunningServer(kProgId)).IsNull();)
        programs.push_back(app);
    ASSERT_FALSE(programs.empty());
    EXPECT_LT(int(programs.size()), limit - reserved);
    EXPECT_GE(limit - OpenDescriptors(host.Pid()), reserved);

    const ax::Object document = programs.front().GetObject("ActiveDocument");
    const QString copy = temp.filePath(QStringLiteral("copy.json"));
    document.Call("SaveAs", {copy});
    EXPECT_TRUE(QFileInfo::exists(copy));
    const QString other = temp.filePath(QStringLiteral("other.json"));
    ASSERT_TRUE(QFile::copy(temp.filePath(QStringLiteral("cabinet.json")), other));
    host.Type("\x0f" + QFile::encodeName(other) + "\n");
    ASSERT_TRUE(host.WaitForLine(QStringLiteral("Opened ") + other)) << host.Lines().join(u'\n').toStdString();
    EXPECT_TRUE(ax::ToString(programs.back().Get("Caption")).contains(QStringLiteral("other.json")));

    programs.clear();
    ax::Object later;
    for (int i = 0; i < 300 && (later = ax::ConnectToRunningServer(kProgId)).IsNull(); ++i)
        QThread::msleep(100);
    ASSERT_FALSE(later.IsNull());
    EXPECT_TRUE(ax::ToString(later.Get("Caption")).contains(QStringLiteral("other.json")));
}

namespace {

// A program that speaks the wire by hand, so that it can leave its answers unread.
class RawProgram {
public:
    explicit RawProgram(const QString &path)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        const timeval wait{30, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        connected = ::connect(fd_, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    }
    ~RawProgram() { ::close(fd_); }

    // Says hello when greeted; true once the server serves it.
    bool Attach()
    {
        QByteArray payload;
        if (!connected || !Message(payload) || payload != ax::wire::Hello())
            return false;
        Send(ax::wire::Frame(ax::wire::Hello()));
        return Message(payload) && payload == ax::wire::Signal(ax::wire::kReady);
    }

    // A call whose answer is an object: its id (0xffffffff when there is none).
    quint32 ObjectOf(quint32 object, ax::CallKind kind, const char *member, const QVariantList &args = {})
    {
        Send(Call(object, kind, member, args));
        QByteArray payload;
        while (Message(payload) && payload.startsWith(char(ax::wire::kAlive))) {
        }
        // Type, call id, ok, then the result's tag and id.
        if (payload.size() < 11 || payload[5] != 1 || payload[6] != 7)
            return ax::wire::kNullObjectId;
        return qFromLittleEndian<quint32>(payload.constData() + 7);
    }

    static QByteArray Call(quint32 object, ax::CallKind kind, const char *member, const QVariantList &args)
    {
        QByteArray payload;
        QDataStream out(&payload, QIODevice::WriteOnly);
        ax::wire::SetUp(out);
        out << quint8(ax::wire::kCall) << quint32(1) << quint32(0) << object << quint8(kind) << QString::fromLatin1(member);
        ax::wire::WriteValues(out, args, [](const ax::Object &) { return ax::wire::kNullObjectId; });
        return ax::wire::Frame(payload);
    }

    void Send(const QByteArray &bytes)
    {
        for (qsizetype sent = 0; sent < bytes.size();) {
            const ssize_t n = ::send(fd_, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += n;
        }
    }

    // Reads until the answer to the call sent last has come whole (true) or the server closed the
    // connection first (false).
    bool Answered()
    {
        QByteArray payload;
        while (Message(payload))
            if (payload.startsWith(char(ax::wire::kReply)))
                return true;
        return false;
    }

    bool connected = false;

private:
    bool Read(char *into, qsizetype size)
    {
        for (qsizetype got = 0; got < size;) {
            const ssize_t n = ::recv(fd_, into + got, size_t(size - got), 0);
            if (n <= 0)
                return false;
            got += n;
        }
        return true;
    }

    bool Message(QByteArray &payload)
    {
        char length[4];
        if (!Read(length, 4))
            return false;
        payload.resize(qFromLittleEndian<quint32>(length));
        return Read(payload.data(), payload.size());
    }

    int fd_ = -1;
};

QVariantList BigXData(const QString &text)
{
    return {QVariant::fromValue(ax::Int16Array{1001, 1000}), QVariantList{QStringLiteral("BIG"), text}};
}

} // namespace

// Answers nobody reads count against the bound of what the host keeps for all connections: the
// programs that have left theirs unread the longest are dropped as others need room, while a
// program that reads is served throughout, large answers too.
TEST(HostProcess, AnswersLeftUnreadAreBoundedTogetherWithWhatWaitsToBeServed)
{
    QTemporaryDir temp;
    HostProcess host({hosttest::CopyOfSample(temp.path())});
    ASSERT_TRUE(host.WaitForLine(QStringLiteral("ready "))) << host.Lines().join(u'\n').toStdString();
    const QString path = ax::SocketPath(QString::fromLatin1(kProgId));
    // Each answer carries its 8 MiB text back: ten of them pass the bound.
    const QString text(4 * 1024 * 1024, u'x');
    std::vector<std::unique_ptr<RawProgram>> silent;
    for (int i = 0; i < 10; ++i) {
        silent.push_back(std::make_unique<RawProgram>(path));
        RawProgram &program = *silent.back();
        ASSERT_TRUE(program.Attach()) << i;
        const quint32 document = program.ObjectOf(ax::wire::kRootId, ax::CallKind::Get, "ActiveDocument");
        const quint32 space = program.ObjectOf(document, ax::CallKind::Get, "ModelSpace");
        const quint32 entity = program.ObjectOf(space, ax::CallKind::Call, "Item", {0});
        ASSERT_NE(entity, ax::wire::kNullObjectId);
        program.Send(RawProgram::Call(entity, ax::CallKind::Call, "SetXData", BigXData(text)));
    }

    // A program that reads is served, its own large answers included.
    const ax::Object app = ax::ConnectToRunningServer(kProgId);
    ASSERT_FALSE(app.IsNull());
    const ax::Object entity = app.GetObject("ActiveDocument").GetObject("ModelSpace").CallObject("Item", {0});
    const QString other(4 * 1024 * 1024, u'y');
    entity.Call("SetXData", BigXData(other));
    QVariant types, values;
    entity.Call("GetXData", {QStringLiteral("BIG"), ax::Out(types), ax::Out(values)});
    EXPECT_EQ(ax::ToVariantList(values).value(1).toString(), other);

    // Of the silent ones, only as many as the bound holds still have their answers; the others
    // were dropped, those that had waited longest first.
    std::vector<bool> answered;
    for (const auto &program : silent)
        answered.push_back(program->Answered());
    const auto kept = std::count(answered.begin(), answered.end(), true);
    EXPECT_GE(kept, 1);
    EXPECT_LE(kept, qsizetype(ax::wire::kMaxBufferedBytes / (2 * text.size())));
    EXPECT_FALSE(answered.front());
}

// Undo keeps what its budget holds: the oldest steps go first, so U takes back the latest steps
// whole and stops where the history now begins.
TEST(HostProcess, UndoKeepsItsLatestStepsWithinItsMemoryBudget)
{
    QTemporaryDir temp;
    HostProcess host({QStringLiteral("--stdin"), hosttest::CopyOfSample(temp.path())});
    ASSERT_TRUE(host.WaitForLine(QStringLiteral("ready "))) << host.Lines().join(u'\n').toStdString();
    const auto xdataOf = [](const ax::Object &entity) {
        QVariant types, values;
        entity.Call("GetXData", {QStringLiteral("BIG"), ax::Out(types), ax::Out(values)});
        return ax::ToVariantList(values).value(1).toString();
    };
    // Each step keeps the 12 MiB text the step before it set: six of them pass the budget.
    const int groups = 7;
    const auto textOf = [](int group) { return QString(6 * 1024 * 1024, QChar(u'a' + group)); };
    {
        const ax::Object document = ax::ConnectToRunningServer(kProgId).GetObject("ActiveDocument");
        const ax::Object entity = document.GetObject("ModelSpace").CallObject("Item", {0});
        for (int group = 0; group < groups; ++group) {
            document.Call("StartUndoMark");
            entity.Call("SetXData", BigXData(textOf(group)));
            document.Call("EndUndoMark");
        }
    }
    host.Type("_undo\n100\n");
    ASSERT_TRUE(host.WaitForLine(QStringLiteral("Everything has been undone"))) << host.Lines().join(u'\n').toStdString();
    const int undone = int(host.Lines().filter(QStringLiteral("Undone: GROUP")).size());
    EXPECT_GE(undone, 2);
    EXPECT_LT(undone, groups);
    const ax::Object entity = ax::ConnectToRunningServer(kProgId).GetObject("ActiveDocument").GetObject("ModelSpace").CallObject("Item", {0});
    EXPECT_EQ(xdataOf(entity), textOf(groups - 1 - undone));
}

// A system variable takes a text as long as real ones get, and refuses a longer one with the
// reason, keeping its value.
TEST(HostProcess, ASystemVariableRefusesATextLongerThanRealOnesGet)
{
    QTemporaryDir temp;
    HostProcess host({hosttest::CopyOfSample(temp.path())});
    ASSERT_TRUE(host.WaitForLine(QStringLiteral("ready "))) << host.Lines().join(u'\n').toStdString();
    const ax::Object document = ax::ConnectToRunningServer(kProgId).GetObject("ActiveDocument");
    const QString longest(acad::Document::kMaxVariableText, u'p');
    EXPECT_EQ(ErrorOf([&] { document.Call("SetVariable", {QStringLiteral("TRUSTEDPATHS"), longest}); }), QString());
    EXPECT_EQ(ErrorOf([&] { document.Call("SetVariable", {QStringLiteral("trustedpaths"), longest + u'p'}); }),
              QStringLiteral("Error setting system variable: the text for TRUSTEDPATHS has 32768 characters, at most 32767"));
    EXPECT_EQ(ax::ToString(document.Call("GetVariable", {QStringLiteral("TRUSTEDPATHS")})), longest);
}

// Connections that never say hello hold no waiting place against a program that says it at once:
// the one that has waited longest makes way, with every place taken by a few silent ones and
// with hundreds of them at a low descriptor limit.
TEST(HostProcess, AProgramThatSaysHelloGetsInAmongSilentConnections)
{
    struct Case {
        const char *what;
        int silent;
        int descriptorLimit;
    };
    const Case cases[] = {
        {"every waiting place taken", ax::kMaxWaitingClients, 0},
        {"300 at a limit of 256 descriptors", 300, 256},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir temp;
        HostProcess host({hosttest::CopyOfSample(temp.path())}, QStringLiteral("offscreen"), c.descriptorLimit);
        ASSERT_TRUE(host.WaitForLine(QStringLiteral("ready "))) << host.Lines().join(u'\n').toStdString();
        const QString path = ax::SocketPath(QString::fromLatin1(kProgId));
        std::vector<std::unique_ptr<RawProgram>> silent;
        for (int i = 0; i < c.silent; ++i)
            silent.push_back(std::make_unique<RawProgram>(path));
        // Well inside the time the silent ones have for their hello.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const ax::Object app = ax::ConnectToRunningServer(kProgId);
            ASSERT_FALSE(app.IsNull()) << attempt;
            EXPECT_TRUE(ax::ToString(app.Get("Caption")).contains(QStringLiteral("cabinet")));
        }
    }
}

// A folder of the sockets that another user holds leaves the host without serving: its window
// and its standard error say so, naming the folder and its owner, and it says no "ready".
TEST(HostProcess, ASocketFolderOfAnotherUserIsToldOnTheWindowAndOnStandardError)
{
    QTemporaryDir temp;
    // Root hands a folder to nobody; anyone else finds the root folder someone else's.
    QString folder = QStringLiteral("/");
    QString owner = QStringLiteral("uid 0)");
    if (geteuid() == 0) {
        folder = temp.filePath(QStringLiteral("sockets"));
        ASSERT_TRUE(QDir().mkdir(folder));
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
        owner = QStringLiteral("uid 65534)");
    }
    HostProcess host({hosttest::CopyOfSample(temp.path())}, QStringLiteral("offscreen"), 0, folder);
    const QString told = folder + QStringLiteral(", the folder of the automation sockets, belongs to another user, ");
    ASSERT_TRUE(host.WaitForLine(told)) << host.Lines().join(u'\n').toStdString();
    const QString line = host.Lines().filter(told).value(0);
    EXPECT_TRUE(line.contains(owner)) << line.toStdString();
    EXPECT_TRUE(line.endsWith(QStringLiteral(": programs cannot attach to this drawing program."))) << line.toStdString();
    QFile errors(host.Folder() + QStringLiteral("/host.err"));
    ASSERT_TRUE(errors.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromLocal8Bit(errors.readAll()).contains(QStringLiteral("acadhost: ") + line));
    EXPECT_TRUE(host.Lines().filter(QStringLiteral("ready ")).isEmpty());
}

namespace {

// The host's resident memory in KiB.
qint64 ResidentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace

// What a large message and its large answer took is given back once they have been served and
// read, also while their program stays attached: programs that each sent one are not held at its
// size.
TEST(HostProcess, ALargeCallServedLeavesNothingHeldBehind)
{
    QTemporaryDir temp;
    HostProcess host({hosttest::CopyOfSample(temp.path())});
    ASSERT_TRUE(host.WaitForLine(QStringLiteral("ready "))) << host.Lines().join(u'\n').toStdString();
    const QString path = ax::SocketPath(QString::fromLatin1(kProgId));
    // A 16 MiB message refused at once for its length, and an 8 MiB one whose answer carries it
    // back (the drawing keeps the last one).
    const QVariantList tooLong = {QStringLiteral("TRUSTEDPATHS"), QString(8 * 1024 * 1024, u'x')};
    const QVariantList echoed = BigXData(QString(4 * 1024 * 1024, u'y'));
    std::vector<std::unique_ptr<RawProgram>> programs;
    const auto attachAndCall = [&] {
        programs.push_back(std::make_unique<RawProgram>(path));
        RawProgram &program = *programs.back();
        if (!program.Attach())
            return false;
        const quint32 document = program.ObjectOf(ax::wire::kRootId, ax::CallKind::Get, "ActiveDocument");
        const quint32 space = program.ObjectOf(document, ax::CallKind::Get, "ModelSpace");
        const quint32 entity = program.ObjectOf(space, ax::CallKind::Call, "Item", {0});
        program.Send(RawProgram::Call(document, ax::CallKind::Call, "SetVariable", tooLong));
        if (!program.Answered())
            return false;
        program.Send(RawProgram::Call(entity, ax::CallKind::Call, "SetXData", echoed));
        return program.Answered();
    };
    ASSERT_TRUE(attachAndCall());
    const qint64 before = ResidentKiB(host.Pid());
    for (int i = 0; i < 24; ++i)
        ASSERT_TRUE(attachAndCall()) << i;
    // Either held would be 192 MiB more at least; what the allocator keeps for reuse stays well
    // below.
    EXPECT_LT(ResidentKiB(host.Pid()) - before, 96 * 1024);
}
