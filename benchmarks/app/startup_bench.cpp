// The main window's start-up as the program makes it (the data folder's lock, the long-lived
// objects, the window shown, the databases opened) until the grids hold their rows, with an
// order of many details in the user's data folder. Several rounds, each ended by closing the
// window as the user does, so that every round after the first finds what the last one stored:
// first inside this one warm process, then each in a new process (this program started again as
// a runner that makes the same start and reports when the grids are filled), timed from the
// process's start, so loading the libraries and Qt's own start-up count too.
//   bench_startup [details=10000] [articles=1] [rounds=7]
// With one article the details grid holds the whole order.
#include "../support/largeorder.h"
#include "app/datafolderlock.h"
#include "app/mainwindow.h"
#include "app/program.h"
#include "platform/db/connection.h"
#include "platform/vcl/dbgrid.h"
#include "platform/vcl/dialogs.h"
#include "platform/win/paths.h"
#include "settings/settings.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// One start: milliseconds until the grids are filled; the rows of the details grid. A runner
// announces the filled grids at once, before the window closes.
double StartOnce(int &detailRows, bool announce = false)
{
    QElapsedTimer t;
    t.start();
    const auto lock = LockDataFolder();
    TProgram program;
    Form1->show();
    QCoreApplication::processEvents();
    const double ms = t.nsecsElapsed() / 1e6;
    detailRows = Form1->DBGrid3->model()->rowCount();
    if (announce) {
        std::printf("filled %d\n", detailRows);
        std::fflush(stdout);
    }
    Form1->close();
    return ms;
}

const char kRunner[] = "--new-process-runner";

// The runner: one start as the program makes it, then "filled <rows>" on standard output.
int RunOnce(int argc, char **argv)
{
    TApplication app(argc, argv);
    vcl::ScopedDialogs dialogs;
    int rows = 0;
    StartOnce(rows, true);
    if (!dialogs->shown.isEmpty())
        std::fprintf(stderr, "messages: %s\n", dialogs->Texts().join(QStringLiteral(" | ")).toUtf8().constData());
    return 0;
}

// A new process of the runner: milliseconds from its start until it reports the grids filled;
// -1 when it ends without.
double StartNewProcess(int &detailRows)
{
    QProcess runner;
    runner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    runner.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kRunner)});
    QByteArray output;
    double ms = -1;
    while (runner.waitForReadyRead(-1)) {
        output += runner.readAllStandardOutput();
        const qsizetype at = output.indexOf("filled ");
        if (at >= 0 && output.indexOf('\n', at) > at) {
            ms = t.nsecsElapsed() / 1e6;
            detailRows = output.mid(at + 7, output.indexOf('\n', at) - at - 7).trimmed().toInt();
            break;
        }
    }
    runner.waitForFinished(-1);
    return ms;
}

void PrintFigures(const char *what, std::vector<double> ms)
{
    const double first = ms.front();
    std::sort(ms.begin(), ms.end());
    std::printf("%s, %zu rounds: best %.1f ms, median %.1f ms, first %.1f ms (goal: under 1000)\n", what, ms.size(),
                ms.front(), ms[ms.size() / 2], first);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1 && QByteArray(argv[1]) == kRunner)
        return RunOnce(argc, argv);
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    TApplication app(argc, argv);
    const int details = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int articles = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;

    vcl::ScopedDialogs dialogs;
    const QString folder = win::DataFolder();
    bench::CopyDatabase(QStringLiteral("faces.mdb"), folder);
    db::Connection connection(QStringLiteral("startup bench"));
    connection.SetDatabaseName(bench::CopyDatabase(QStringLiteral("kortelo_base.mdb"), folder));
    connection.Open();
    bench::FillOrder(connection, details, articles);
    connection.Close();

    std::vector<double> warm, fresh;
    int rows = 0, freshRows = 0;
    // Interleaved, so that a busy moment of a shared machine falls on both kinds alike.
    for (int r = 0; r < rounds; ++r) {
        warm.push_back(StartOnce(rows));
        Settings = tparam{};
        fresh.push_back(StartNewProcess(freshRows));
    }
    std::printf("order of %d details in %d articles, %d rows in the details grid (%d in a new process)\n", details,
                articles, rows, freshRows);
    PrintFigures("start-up until the grids are filled, warm in this process", warm);
    PrintFigures("start-up until the grids are filled, a new process from its start", fresh);
    if (!dialogs->shown.isEmpty())
        std::printf("messages: %s\n", dialogs->Texts().join(QStringLiteral(" | ")).toUtf8().constData());
    return 0;
}
