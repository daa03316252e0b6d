// The main window's start-up as the program makes it (the data folder's lock, the long-lived
// objects, the window shown, the databases opened) until the grids hold their rows, with an
// order of many details in the user's data folder. Several rounds, each ended by closing the
// window as the user does, so that every round after the first finds what the last one stored.
//   bench_startup [details=10000] [articles=1] [rounds=7]
// With one article the details grid holds the whole order.
#include "app/datafolderlock.h"
#include "app/mainwindow.h"
#include "app/program.h"
#include "platform/db/connection.h"
#include "platform/vcl/dbgrid.h"
#include "platform/vcl/dialogs.h"
#include "platform/win/paths.h"
#include "settings/settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void CopyDatabase(const QString &name, const QString &folder)
{
    const QString target = QDir(folder).filePath(name);
    QFile::copy(QDir(QStringLiteral(KORTELO_DATABASE_DIR)).filePath(name), target);
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
}

// The shipped order (key 2) with `articles` articles sharing `details` details of their own
// sizes and types.
void FillOrder(const QString &path, int details, int articles)
{
    db::Connection connection(QStringLiteral("startup bench"));
    connection.SetDatabaseName(path);
    connection.Open();
    connection.BeginTrans();
    for (int a = 0; a < articles; ++a)
        connection.Execute(QStringLiteral("insert into TUnits (FKey, FZakaz, FName, FAmount) values (%1, 2, 'A%1', 1)")
                               .arg(100 + a));
    for (int i = 0; i < details; ++i)
        connection.Execute(
            QStringLiteral("insert into TDetails (FUnits, FNum, Fx, Fy, FAmount, Fh, FPovorot, FPokr0, FPokr1, FPokr2, "
                           "FPokr3, FPokr4, FPokrLen0, FPokrLen1, FDSP, FType) values "
                           "(%1, %2, %3, %4, 1, 16, 2, 2, 1, 3, 1, 1, %3, %4, %5, 'T%2')")
                .arg(100 + i % articles)
                .arg(i / articles + 1)
                .arg(300 + i % 1500)
                .arg(200 + i % 700)
                .arg(1 + i % 3));
    connection.CommitTrans();
}

// One start: milliseconds until the grids are filled; the rows of the details grid.
double StartOnce(int &detailRows)
{
    QElapsedTimer t;
    t.start();
    const std::unique_ptr<QLockFile> lock = LockDataFolder();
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
    CopyDatabase(QStringLiteral("faces.mdb"), folder);
    CopyDatabase(QStringLiteral("kortelo_base.mdb"), folder);
    FillOrder(QDir(folder).filePath(QStringLiteral("kortelo_base.mdb")), details, articles);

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
