// The main window's start-up as the program makes it (the data folder's lock, the long-lived
// objects, the window shown, the databases opened) until the grids hold their rows, with an
// order of many details in the user's data folder. Several rounds, each ended by closing the
// window as the user does, so that every round after the first finds what the last one stored.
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
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// One start: milliseconds until the grids are filled; the rows of the details grid.
double StartOnce(int &detailRows)
{
    QElapsedTimer t;
    t.start();
    const auto lock = LockDataFolder();
    TProgram program;
    Form1->show();
    QCoreApplication::processEvents();
    const double ms = t.nsecsElapsed() / 1e6;
    detailRows = Form1->DBGrid3->model()->rowCount();
    Form1->close();
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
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

    std::vector<double> ms;
    int rows = 0;
    for (int r = 0; r < rounds; ++r) {
        ms.push_back(StartOnce(rows));
        Settings = tparam{};
    }
    const double first = ms.front();
    std::sort(ms.begin(), ms.end());
    std::printf("order of %d details in %d articles, %d rows in the details grid\n", details, articles, rows);
    std::printf("start-up until the grids are filled, %d rounds: best %.1f ms, median %.1f ms, first %.1f ms "
                "(goal: under 1000)\n",
                rounds, ms.front(), ms[ms.size() / 2], first);
    if (!dialogs->shown.isEmpty())
        std::printf("messages: %s\n", dialogs->Texts().join(QStringLiteral(" | ")).toUtf8().constData());
    return 0;
}
