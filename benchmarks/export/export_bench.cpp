// The exports of an order of many details, each format once with grids bound to the articles
// and the details as in the main window, and once with no view on the tables: the time of each
// and the ratio between them (goal: text within 3, spreadsheets within 2), with the program's
// default settings, and the size of each output file, so that an empty output shows.
// The first round of each (grids bound) is shown too: it pays what the process does once for
// that export (its time, how far the process's peak memory rose above where the round began, and
// how much of it the process still holds after the round). A format name prefix after the rounds
// runs only the formats it names, so that the first round of one is the process's first export.
// Each export runs in several rounds, grids bound and no view by turns; the best of each is shown.
//   bench_export [details=10000] [articles=10] [rounds=3]
#include "../support/memory.h"
#include "../support/orderdata.h"
#include "data/database.h"
#include "data/facedata.h"
#include "export/astra.h"
#include "export/bazissoft.h"
#include "export/cutting3.h"
#include "export/dplace.h"
#include "export/excelexport.h"
#include "export/marvold.h"
#include "export/optimizationpro.h"
#include "platform/db/connection.h"
#include "platform/excel/excel.h"
#include "platform/vcl/dbgrid.h"
#include "platform/vcl/dialogs.h"
#include "platform/win/application.h"
#include "settings/settings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// The bytes of all files in the folder (an export may write one file per material).
qint64 FolderBytes(const QString &folder)
{
    qint64 bytes = 0;
    for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files))
        bytes += file.size();
    return bytes;
}

// The process's peak resident memory, started again from what it holds now (Linux resets the
// peak on writing 5 to clear_refs), and read back.
struct PeakMemory {
    // True when the peak was started again; the round's growth is then its peak less this start.
    bool Restart()
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        const bool reset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
        clear.close();
        start = bench::ResidentKiB("VmRSS:");
        return reset && start >= 0;
    }
    double GrowthMiB() const { return (bench::ResidentKiB("VmHWM:") - start) / 1024.0; }
    double KeptMiB() const { return (bench::ResidentKiB("VmRSS:") - start) / 1024.0; }
    long start = -1;
};

struct Format {
    const char *name;
    const char *file; // empty for the spreadsheets
    std::function<void(vcl::FileDialogOptions &, db::Query &)> run;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    win::Application<QApplication> app(argc, argv);
    const int details = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int articles = argc > 2 ? std::atoi(argv[2]) : 10;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    const QString only = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();

    QTemporaryDir dir;
    const bench::OrderData order(dir.path(), details, articles);
    vcl::ScopedDialogs dialogs;
    qint64 workbookBytes = -1;
    const excel::Opener previousOpener = excel::SetOpener([&workbookBytes](const QString &fileName) {
        workbookBytes = QFileInfo(fileName).size();
        QFile::remove(fileName);
        return excel::Answered(true);
    });

    // The main window's two lower grids.
    QWidget window;
    vcl::DBGrid articleGrid(&window), detailGrid(&window);
    articleGrid.setGeometry(0, 0, 800, 200);
    detailGrid.setGeometry(0, 200, 800, 600);
    window.resize(800, 800);
    window.show();

    db::Query &materials = DataBase->VZDSP;

    const Format formats[] = {
        {"Cutting3 (tc3)", "a.tc3", [](auto &d, auto &m) { ExportCutting3(d, m, true); }},
        {"Marvold (txt)", "b.txt", [](auto &d, auto &) { ExportMarvold(d, true); }},
        {"BazisSoft (obl)", "c.obl", [](auto &d, auto &m) { ExportBazisSoft(d, m, true); }},
        {"2D-Place text (txt)", "d.txt", [](auto &d, auto &) { Export2DPlaceText(d, true); }},
        {"Optimization Pro (dbt)", "e.dbt", [](auto &d, auto &) { ExportCuttingOptimizationPro(d, true); }},
        {"Astra (xml)", "f.xml", [](auto &d, auto &) { ExportAstra(d, true); }},
        {"Astra (txt)", "g.txt", [](auto &d, auto &) { ExportAstra(d, true); }},
        {"Excel plain (xlsx)", "", [](auto &, auto &) { ExportExcel(true); }},
        {"Excel detailed (xlsx)", "", [](auto &, auto &) { ExportExcelDetailed(true); }},
    };
    std::printf("order of %d details in %d articles; the first round (grids bound) and the best of %d rounds of each "
                "way; peak: how far the process's peak memory rose above its size at the round's start (MiB), in "
                "the first round and at most in the later ones; kept: what the process still holds of it after the "
                "first round\n",
                details, articles, rounds);
    std::printf("%-24s %9s %10s %10s %10s %10s %8s %10s %12s %12s\n", "format", "first ms", "first peak", "first kept",
                "grids ms", "no view ms", "ratio", "later peak", "grids bytes", "no view bytes");
    bool peaksMeasured = true;
    for (const Format &f : formats) {
        if (!QString::fromLatin1(f.name).startsWith(only, Qt::CaseInsensitive))
            continue;
        double ms[2] = {1e300, 1e300};
        double firstMs = 0, firstMiB = 0, keptMiB = 0, laterMiB = 0;
        qint64 bytes[2] = {-1, -1};
        for (int run = 0; run < 2 * rounds; ++run) {
            const int bound = run % 2 == 0 ? 1 : 0;
            articleGrid.SetDataSource(bound ? &DataBase->SUnits : nullptr);
            detailGrid.SetDataSource(bound ? &DataBase->SDetails : nullptr);
            QCoreApplication::processEvents();
            // The material query of the order, opened as the export commands open it.
            materials.Close();
            materials.SetParam(QStringLiteral("pzakaz"), 2);
            materials.Open();
            vcl::FileDialogOptions dialog;
            // Each run writes into a folder of its own, emptied first.
            const QString folder = dir.filePath(QStringLiteral("output"));
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
            if (*f.file)
                dialogs->AnswerFile(QDir(folder).filePath(QLatin1String(f.file)));
            workbookBytes = -1;
            PeakMemory peak;
            peaksMeasured = peak.Restart() && peaksMeasured;
            QElapsedTimer t;
            t.start();
            f.run(dialog, materials);
            QCoreApplication::processEvents();
            const double elapsed = t.nsecsElapsed() / 1e6;
            ms[bound] = std::min(ms[bound], elapsed);
            if (run == 0) {
                firstMs = elapsed;
                firstMiB = peak.GrowthMiB();
                keptMiB = peak.KeptMiB();
            } else {
                laterMiB = std::max(laterMiB, peak.GrowthMiB());
            }
            bytes[bound] = *f.file ? FolderBytes(folder) : workbookBytes;
        }
        std::printf("%-24s %9.1f %10.1f %10.1f %10.1f %10.1f %8.2f %10.1f %12lld %12lld\n", f.name, firstMs, firstMiB,
                    keptMiB, ms[1], ms[0], ms[1] / ms[0], laterMiB, static_cast<long long>(bytes[1]),
                    static_cast<long long>(bytes[0]));
        std::fflush(stdout);
    }
    if (!peaksMeasured)
        std::printf("the peak memory could not be started again: the MiB columns hold the growth of the process's "
                    "lifetime peak\n");
    if (!dialogs->Texts(vcl::DialogKind::Error).isEmpty())
        std::printf("messages: %s\n", dialogs->Texts().join(QStringLiteral(" | ")).toUtf8().constData());
    excel::SetOpener(previousOpener);
    return 0;
}
