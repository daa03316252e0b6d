// An import of a drawing of panels without the per-detail dialog and without colours, in solids
// per second, next to what the drawing stand-in itself spends on the operations reading one
// solid needs (copy, box, mid-thickness section, explode, deleting the pieces), in the same run.
// The idle polls the import must make after each waited command are counted, not slept, and
// printed on their own line.
//   bench_import [panels=500] [rounds=3]
// With "distinct", every panel gets a type of its own so that none merge (a shop's drawing), and
// the import runs once at 1,000 and at 10,000 panels (or the sizes given), per panel each:
//   bench_import distinct [sizes...]
// With "host", each size's drawing (distinct panels, or with "cabinet" copies of the host's sample
// cabinet side by side) is saved to a file and imported in rounds, in-process and through the host
// process (tools/acadhost) by turns, each round in a freshly opened drawing; a host round is timed
// from when the host has shaded the whole drawing. Printed per size: the best and the median of
// each per panel and their ratio, the host's and the in-process growth per panel against 100 and
// 1,000 panels, how long after the host's "ready" a program that attaches gets its first answer,
// and the calls per panel the import makes (counted in one more, untimed, in-process round).
// Sizes 100 and 1,000 unless given (a shop's: 100 1000 10000); 3 rounds unless rounds=N:
//   bench_import host [cabinet] [rounds=N] [sizes...]
// $KORTELO_ACADHOST names another host executable than the one built beside it.
#include "acadhost/sample/cabinet.h"
#include "details/detlist.h"
#include "platform/acad/application.h"
#include "platform/acad/commandline.h"
#include "platform/acad/document.h"
#include "platform/acad/drawingfile.h"
#include "platform/acad/entities.h"
#include "platform/acad/fixtures.h"
#include "platform/automation/remote.h"
#include "platform/vcl/dialogs.h"
#include "platform/win/application.h"
#include "platform/win/clock.h"
#include "platform/win/sysutils.h"
#include "settings/settings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

using namespace acad::fixtures;

namespace {

void AddPanels(acad::Block &model, int count, bool distinct = false)
{
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    for (int i = 0; i < count; ++i) {
        acad::XDataList xdata;
        if (distinct)
            xdata << acad::XDatum{1000, QStringLiteral("1;1;1;1;1;T%1;").arg(i)};
        if (i % 5 == 4) // its own axes: the import measures an aligned copy
            xdata << acad::XDatum{1010, QVariant::fromValue(ax::DoubleArray{c, s, 0})}
                  << acad::XDatum{1013, QVariant::fromValue(ax::DoubleArray{-s, c, 0})};
        acad::Shape shape;
        switch (i % 5) {
        case 0: shape = Box(600, 400, 16); break;
        case 1: shape = RoundedPanel(600, 400, 16, 20, kLowXLowY); break;
        case 2: shape = LPanel(720, 560, 18, 200, 150); break;
        case 3: shape = ChamferedPanel(500, 300, 16, 30, kHighXHighY); break;
        default: shape = TurnedAboutZ(Box(600, 400, 16), 30); break;
        }
        auto solid = model.AddSolid(shape.Moved({double(i % 20) * 800, double(i / 20) * 800, 0}));
        if (!xdata.isEmpty()) {
            xdata.prepend(acad::XDatum{1001, QStringLiteral("Qarix")});
            solid->SetXData(xdata);
        }
    }
}

// The stand-in's own work for one solid, through the automation layer as the import reaches it.
void Operations(const QList<ax::Object> &solids)
{
    for (const ax::Object &solid : solids) {
        const ax::Object copy = solid.CallObject("Copy");
        QVariant lo, hi;
        copy.Call("GetBoundingBox", {ax::Out(lo), ax::Out(hi)});
        const ax::Point3 a = ax::ToPoint(lo), b = ax::ToPoint(hi);
        const double mid = (a[2] + b[2]) / 2;
        const ax::Object section = copy.CallObject(
            "SectionSolid", {ax::FromPoint(b[0], a[1], mid), ax::FromPoint(a[0], a[1], mid), ax::FromPoint(b[0], b[1], mid)});
        for (const QVariant &v : section.Call("Explode").toList())
            ax::ToObject(v).Call("Delete");
        section.Call("Delete");
        copy.Call("Delete");
    }
}

// One import of `count` panels of their own type each in a fresh drawing: microseconds per
// panel, and the entries the list ends with.
double DistinctImport(int count, const QString &supportPath, int &entries)
{
    acad::RunningApplication running;
    running->SetCallLogging(false);
    acad::InstallCommandLine(*running.app);
    running->SetSupportPath(supportPath);
    AddPanels(running->ActiveDocument()->ModelSpace(), count, true);
    tDan list;
    list.FUid = 1;
    QElapsedTimer t;
    t.start();
    list.ImportFromDrawing();
    const double perPanel = t.nsecsElapsed() / 1e3 / count;
    entries = list.Count();
    return perPanel;
}

// The host process with a drawing; it inherits this process's socket folder, data folder and
// offscreen platform. Its output goes to a file, which nothing has to keep reading.
class Host {
public:
    Host(const QString &drawing, const QString &folder) : output_(folder + QStringLiteral("/host.out"))
    {
        QFile::remove(output_);
        process_.setStandardOutputFile(output_);
        process_.setStandardErrorFile(folder + QStringLiteral("/host.err"));
        process_.start(qEnvironmentVariable("KORTELO_ACADHOST", QStringLiteral(KORTELO_ACADHOST_EXE)), {drawing});
    }
    ~Host()
    {
        process_.kill();
        process_.waitForFinished();
    }
    // Waits until the host printed "ready"; false when it ended first.
    bool WaitUntilReady() { return process_.waitForStarted() && WaitFor("ready ", 1); }
    // Waits until the host printed "shaded <n> solids" (a drawing too small to be meshed on the
    // host's workers is shaded at once and prints none); false when it ended first.
    bool WaitUntilShaded() { return WaitFor("shaded ", 20); }
    bool Running() { return !process_.waitForFinished(0) && process_.state() == QProcess::Running; }

private:
    bool WaitFor(const QByteArray &text, int pollMs)
    {
        QFile file(output_);
        for (;;) {
            if (file.isOpen() || file.open(QIODevice::ReadOnly)) {
                file.seek(0);
                if (file.readAll().contains(text))
                    return true;
            }
            if (process_.waitForFinished(pollMs))
                return false;
        }
    }

public:
private:
    QString output_;
    QProcess process_;
};

// Milliseconds from now until a program that attaches gets an answer to its first call; an
// attach the host does not take in time is counted and tried again.
double FirstAnswerMs(Host &host, int &refused)
{
    QElapsedTimer t;
    t.start();
    while (host.Running()) {
        const ax::Object app = ax::ConnectToRunningServer(QStringLiteral("AutoCAD.Application"));
        try {
            if (!app.IsNull() && !app.Get(QStringLiteral("Caption")).toString().isEmpty())
                return t.nsecsElapsed() / 1e6;
        } catch (const ax::AutomationError &) {
        }
        ++refused;
    }
    return -1;
}

// A drawing of `count` panels for the host rounds, saved to `path`: distinct panels, or copies
// of the sample cabinet's solids (its thin back panel too, which the import leaves out) in rows.
void SaveHostDrawing(int count, bool cabinet, const QString &path)
{
    acad::RunningApplication running;
    running->SetCallLogging(false);
    if (!cabinet) {
        AddPanels(running->ActiveDocument()->ModelSpace(), count, true);
        acad::SaveDrawing(*running->ActiveDocument(), path);
        return;
    }
    const auto document = acadhost::sample::BuildCabinet(*running.app);
    acad::Block &model = document->ModelSpace();
    const QList<std::shared_ptr<acad::Entity>> originals = model.Entities();
    for (int i = int(originals.size()), copy = 1; i < count; ++copy)
        for (const auto &original : originals) {
            if (i++ == count)
                break;
            original->Copy()->Move({0, 0, 0}, {double(copy % 50) * 1000, double(copy / 50) * 1000, 0});
        }
    acad::SaveDrawing(*document, path);
}

// One in-process import of the drawing file, opened afresh: microseconds per panel. With
// `calls`, the calls the import made to the drawing program are counted (an untimed round: the
// count costs time of its own).
double InProcessRound(const QString &drawing, int count, const QString &supportPath, int &entries,
                      int *calls = nullptr)
{
    acad::RunningApplication running;
    running->SetCallLogging(calls != nullptr);
    acad::InstallCommandLine(*running.app);
    running->SetSupportPath(supportPath);
    acad::OpenDrawing(*running.app, drawing);
    tDan list;
    list.FUid = 1;
    QElapsedTimer t;
    t.start();
    list.ImportFromDrawing();
    entries = list.Count();
    if (calls)
        *calls = int(running->CallLog().size());
    return t.nsecsElapsed() / 1e3 / count;
}

// One import through a host that opened the drawing file, timed once the host has shaded it:
// microseconds per panel, -1 when the host failed. The first answer after "ready" is measured too.
double HostRound(const QString &drawing, int count, const QString &folder, double &firstAnswerMs, int &refused,
                 int &entries)
{
    Host host(drawing, folder);
    if (!host.WaitUntilReady())
        return -1;
    firstAnswerMs = FirstAnswerMs(host, refused);
    if (count > 32 && !host.WaitUntilShaded()) // the host meshes more than 32 solids on its workers
        return -1;
    tDan list;
    list.FUid = 1;
    QElapsedTimer t;
    t.start();
    try {
        list.ImportFromDrawing();
    } catch (const win::SilentAbort &) {
        return -1; // its message is printed at the end
    }
    entries = list.Count();
    return t.nsecsElapsed() / 1e3 / count;
}

double Best(std::vector<double> values)
{
    return values.empty() ? -1 : *std::min_element(values.begin(), values.end());
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

QList<int> Sizes(int argc, char **argv, const QList<int> &otherwise)
{
    QList<int> sizes;
    for (int a = 2; a < argc; ++a)
        if (std::isdigit(static_cast<unsigned char>(argv[a][0])))
            sizes << std::atoi(argv[a]);
    return sizes.isEmpty() ? otherwise : sizes;
}

// The host rounds of every size, printed as each size ends.
void CompareWithHost(int argc, char **argv, const QString &folder)
{
    bool cabinet = false;
    int rounds = 3;
    for (int a = 2; a < argc; ++a) {
        if (QByteArray(argv[a]) == "cabinet")
            cabinet = true;
        else if (QByteArray(argv[a]).startsWith("rounds="))
            rounds = std::max(1, std::atoi(argv[a] + 7));
    }
    std::printf("%s, %d rounds of each kind per size, in turns, each in a freshly opened drawing; microseconds per "
                "panel, best (median)\n",
                cabinet ? "copies of the sample cabinet's solids" : "distinct panels", rounds);
    std::map<int, double> hostMedian, inProcessMedian; // per size, for the growth
    const QString drawing = folder + QStringLiteral("/panels.json");
    for (int size : Sizes(argc, argv, {100, 1000})) {
        SaveHostDrawing(size, cabinet, drawing);
        std::vector<double> inProcess, host;
        double firstAnswerMs = -1;
        int refused = 0, entries = 0, hostEntries = 0;
        for (int r = 0; r < rounds; ++r) {
            for (int turn = 0; turn < 2; ++turn) {
                if ((r + turn) % 2 == 0) {
                    inProcess.push_back(InProcessRound(drawing, size, folder, entries));
                } else {
                    double answerMs = -1;
                    int refusedNow = 0;
                    const double perPanel = HostRound(drawing, size, folder, answerMs, refusedNow, hostEntries);
                    if (perPanel > 0)
                        host.push_back(perPanel);
                    firstAnswerMs = std::max(firstAnswerMs, answerMs); // the slowest of the rounds
                    refused += refusedNow;
                }
            }
        }
        int calls = 0;
        InProcessRound(drawing, size, folder, entries, &calls);
        hostMedian[size] = Median(host);
        inProcessMedian[size] = Median(inProcess);
        std::printf("panels: %6d, entries: %6d in-process, %6d through the host; in-process %8.1f (%8.1f), through "
                    "the host %8.1f (%8.1f) of %zu rounds; host / in-process best %5.2f, median %5.2f (target within 2 "
                    "at 10,000); slowest first answer %7.0f ms after \"ready\" (target within 1,000), %d attaches "
                    "refused in all rounds; %.1f calls to the drawing program per panel\n",
                    size, entries, hostEntries, Best(inProcess), Median(inProcess), Best(host), Median(host),
                    host.size(), Best(host) / Best(inProcess), Median(host) / Median(inProcess), firstAnswerMs, refused,
                    double(calls) / size);
        for (int base : {100, 1000})
            if (base < size && hostMedian.count(base))
                std::printf("  median per panel at %d / at %d: through the host %.2f, in-process %.2f (target within "
                            "1.3 at 10,000 / 100)\n",
                            size, base, hostMedian[size] / hostMedian[base], inProcessMedian[size] / inProcessMedian[base]);
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    win::Application<QApplication> app(argc, argv);
    const bool distinct = argc > 1 && QByteArray(argv[1]) == "distinct";
    const bool throughHost = argc > 1 && QByteArray(argv[1]) == "host";
    const int count = argc > 1 && !distinct && !throughHost ? std::atoi(argv[1]) : 500;
    const int rounds = argc > 2 && !distinct && !throughHost ? std::atoi(argv[2]) : 3;

    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    Settings.DataPath = dir.path() + "/";
    LoadKdIniSettings();
    Settings.Napr.Dlg = false;
    Settings.Pok.Ispokrbycolor = false;
    vcl::ScriptedDialogs messages;
    vcl::SetDialogs(&messages);
    win::ManualClock clock;
    win::SetClock(&clock);

    if (throughHost) {
        // The host serves in this folder only, so no host the user runs is reached.
        qputenv("KORTELO_AUTOMATION_DIR", (dir.path() + QStringLiteral("/sockets")).toUtf8());
        CompareWithHost(argc, argv, dir.path());
        if (!messages.shown.isEmpty())
            std::printf("messages: %s\n", messages.Texts().join(" | ").toUtf8().constData());
        vcl::SetDialogs(nullptr);
        win::SetClock(nullptr);
        return 0;
    }

    if (distinct) {
        double first = 0;
        for (int size : Sizes(argc, argv, {1000, 10000})) {
            int entries = 0;
            const double perPanel = DistinctImport(size, dir.path(), entries);
            if (first == 0)
                first = perPanel;
            std::printf("distinct panels: %6d, entries: %6d, import %8.1f us per panel, %.2f of the first size\n",
                        size, entries, perPanel, perPanel / first);
            std::fflush(stdout); // a long run shows each size as it ends
        }
        if (!messages.shown.isEmpty())
            std::printf("messages: %s\n", messages.Texts().join(" | ").toUtf8().constData());
        vcl::SetDialogs(nullptr);
        win::SetClock(nullptr);
        return 0;
    }

    acad::RunningApplication running;
    running->SetCallLogging(false);
    acad::InstallCommandLine(*running.app);
    running->SetSupportPath(dir.path());
    acad::Block &model = running->ActiveDocument()->ModelSpace();
    AddPanels(model, count);
    QList<ax::Object> solids;
    for (const auto &entity : model.Entities())
        solids.append(entity->Ref());

    double bestImport = 1e300, bestOperations = 1e300;
    int entries = 0, polls = 0;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        Operations(solids);
        bestOperations = std::min(bestOperations, t.nsecsElapsed() / 1e3 / count);

        tDan list;
        list.FUid = 1; // an article that has its id: the import needs no database
        const int sleepsBefore = clock.sleeps;
        t.restart();
        list.ImportFromDrawing();
        bestImport = std::min(bestImport, t.nsecsElapsed() / 1e3 / count);
        polls = clock.sleeps - sleepsBefore;
        entries = list.Count();
    }
    if (!messages.shown.isEmpty())
        std::printf("messages: %s\n", messages.Texts().join(" | ").toUtf8().constData());
    std::printf("panels: %d, rounds: %d (best round shown), entries: %d\n", count, rounds, entries);
    std::printf("stand-in operations: %8.1f us per solid (copy, box, section, explode, delete)\n", bestOperations);
    std::printf("import:              %8.1f us per solid, %.0f solids per second\n", bestImport, 1e6 / bestImport);
    std::printf("import / operations: %8.2f (goal: within 2)\n", bestImport / bestOperations);
    std::printf("mandated idle polls: %d per import, %d ms of waiting not included above\n", polls,
                polls * 200);
    vcl::SetDialogs(nullptr);
    win::SetClock(nullptr);
    return 0;
}
