// The page-by-page template export of an order, with the shipped template and with templates
// made to cost memory: a small file whose details sheet unpacks to many MiB of empty rows, one
// listing two million sheets, one just within the bounds, and one of 30 parts of 60 MiB. For each: the template's size on disk
// and unpacked, the time, the pages written or the message, and the peak of the process's
// resident memory during the export (reset before each), beside the memory before it.
//   bench_template [details=45]
#include "../support/memory.h"
#include "../support/orderdata.h"
#include "export/excelexport.h"
#include "platform/excel/excel.h"
#include "platform/vcl/dialogs.h"
#include "platform/win/application.h"
#include "platform/win/paths.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <unzip.h>
#include <utility>
#include <vector>
#include <zip.h>

namespace {

// Starts the peak anew from the present size.
void ResetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        std::printf("(cannot reset the memory peak: the peaks are the process's own)\n");
}

// A part of a template: its bytes, or `blanks` bytes of `unit` repeated (written a piece at a time).
struct Part {
    QByteArray name, head;
    QByteArray unit;
    qint64 units = 0;
    QByteArray tail;
};

// The parts of the shipped template, as they are.
std::vector<Part> ShippedParts(const QString &fileName)
{
    std::vector<Part> parts;
    unzFile zip = unzOpen(QFile::encodeName(fileName).constData());
    for (int more = unzGoToFirstFile(zip); zip && more == UNZ_OK; more = unzGoToNextFile(zip)) {
        char name[1024];
        unz_file_info info;
        unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        QByteArray data(qsizetype(info.uncompressed_size), '\0');
        unzOpenCurrentFile(zip);
        unzReadCurrentFile(zip, data.data(), unsigned(data.size()));
        unzCloseCurrentFile(zip);
        parts.push_back({name, data, {}, 0, {}});
    }
    unzClose(zip);
    return parts;
}

qint64 WriteTemplate(const QString &fileName, const std::vector<Part> &parts)
{
    zipFile zip = zipOpen(QFile::encodeName(fileName).constData(), APPEND_STATUS_CREATE);
    qint64 unpacked = 0;
    for (const Part &part : parts) {
        zipOpenNewFileInZip(zip, part.name.constData(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_BEST_COMPRESSION);
        zipWriteInFileInZip(zip, part.head.constData(), unsigned(part.head.size()));
        const QByteArray piece = part.unit.repeated(part.unit.isEmpty() ? 0 : (1 << 20) / part.unit.size());
        for (qint64 left = part.units; left > 0;) {
            const qint64 units = std::min<qint64>(left, piece.size() / std::max<qsizetype>(part.unit.size(), 1));
            zipWriteInFileInZip(zip, piece.constData(), unsigned(units * part.unit.size()));
            left -= units;
        }
        zipWriteInFileInZip(zip, part.tail.constData(), unsigned(part.tail.size()));
        zipCloseFileInZip(zip);
        unpacked += part.head.size() + part.units * part.unit.size() + part.tail.size();
    }
    zipClose(zip, nullptr);
    return unpacked;
}

// The shipped template with `count` copies of `unit` before `before` in the part `name`.
std::vector<Part> WithRepeated(std::vector<Part> parts, const QByteArray &name, const QByteArray &before,
                               const QByteArray &unit, qint64 count)
{
    for (Part &part : parts)
        if (part.name == name) {
            const qsizetype end = part.head.indexOf(before);
            part.tail = part.head.mid(end);
            part.head = part.head.left(end);
            part.unit = unit;
            part.units = count;
        }
    return parts;
}

// The shipped template with its details sheet ending in `bytes` of empty rows.
std::vector<Part> WithEmptyRows(const std::vector<Part> &parts, qint64 bytes)
{
    return WithRepeated(parts, "xl/worksheets/sheet2.xml", "</sheetData>", "<row/>", bytes / 6);
}

// The shipped template with `count` more parts of `bytes` blanks each.
std::vector<Part> WithFillers(std::vector<Part> parts, int count, qint64 bytes)
{
    for (int n = 1; n <= count; ++n)
        parts.push_back({"xl/media/filler" + QByteArray::number(n) + ".bin", {}, " ", bytes, {}});
    return parts;
}

// The export takes its template beside the program: the benchmark runs as a copy of itself in a
// temporary folder, so that the templates it makes never land beside the build's binary.
const char *const kInTemporaryCopy = "KORTELO_TEMPLATE_BENCH_COPY";

int RunAsTemporaryCopy(const QStringList &arguments)
{
    QTemporaryDir folder;
    const QString copy = folder.filePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    if (!folder.isValid() || !QFile::copy(QCoreApplication::applicationFilePath(), copy)) {
        std::fprintf(stderr, "cannot copy the benchmark into a temporary folder\n");
        return 1;
    }
    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(kInTemporaryCopy), QStringLiteral("1"));
    run.setProcessEnvironment(environment);
    run.start(copy, arguments);
    run.waitForFinished(-1);
    return run.exitStatus() == QProcess::NormalExit ? run.exitCode() : 1;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    win::Application<QApplication> app(argc, argv);
    if (!qEnvironmentVariableIsSet(kInTemporaryCopy))
        return RunAsTemporaryCopy(app.arguments().mid(1));
    const int details = argc > 1 ? std::atoi(argv[1]) : 45;

    QTemporaryDir dir;
    qputenv("HOME", dir.path().toUtf8()); // the workbooks go to its Documents folder
    const bench::OrderData order(dir.path(), details, 3);
    vcl::ScopedDialogs dialogs;
    qint64 workbookBytes = 0;
    int pages = 0;
    const excel::Opener previousOpener = excel::SetOpener([&](const QString &fileName) {
        workbookBytes += QFileInfo(fileName).size();
        ++pages;
        QFile::remove(fileName);
        return excel::Answered(true);
    });

    const std::vector<Part> parts = ShippedParts(QStringLiteral(KORTELO_SHIPPED_TEMPLATE));
    const qint64 MiB = 1024 * 1024;
    const struct {
        const char *name;
        std::vector<Part> parts;
    } templates[] = {
        {"shipped tollek.xlt", parts},
        {"sheet of 6 MiB of empty rows", WithEmptyRows(parts, 6 * MiB)},
        {"sheet of 24 MiB of empty rows", WithEmptyRows(parts, 24 * MiB)},
        {"sheet of 60 MiB of empty rows", WithEmptyRows(parts, 60 * MiB)},
        {"2,000,000 sheets listed",
         WithRepeated(parts, "xl/workbook.xml", "</sheets>", R"(<sheet r:id="rId2"/>)", 2000000)},
        {"2 more parts of 60 MiB", WithFillers(parts, 2, 60 * MiB)},
        {"30 more parts of 60 MiB", WithFillers(parts, 30, 60 * MiB)},
    };
    // The export takes the template beside the program.
    const QString templateFile = win::ProgramFolder() + QStringLiteral("tollek.xltx");
    std::printf("template export of an order of %d details (%d pages)\n", details, (details + 19) / 20);
    std::printf("%-32s %10s %12s %10s %12s %12s %12s  %s\n", "template", "file KiB", "unpacked KiB", "ms",
                "RSS before", "peak KiB", "peak-before", "result");
    for (const auto &t : templates) {
        QFile::remove(templateFile);
        const qint64 unpacked = WriteTemplate(templateFile, t.parts);
        const qint64 fileBytes = QFileInfo(templateFile).size();
        dialogs->shown.clear();
        workbookBytes = 0;
        pages = 0;
        QCoreApplication::processEvents();
        ResetPeak();
        const long before = bench::ResidentKiB("VmRSS:");
        QElapsedTimer timer;
        timer.start();
        ExportTollek();
        const double ms = timer.nsecsElapsed() / 1e6;
        const long peak = bench::ResidentKiB("VmHWM:");
        const QString result = dialogs->Texts().isEmpty()
                                   ? QStringLiteral("%1 pages, %2 KiB written").arg(pages).arg(workbookBytes / 1024)
                                   : dialogs->Texts().join(QStringLiteral(" | "));
        std::printf("%-32s %10lld %12lld %10.1f %12ld %12ld %12ld  %s\n", t.name, static_cast<long long>(fileBytes / 1024),
                    static_cast<long long>(unpacked / 1024), ms, before, peak, peak - before,
                    result.toUtf8().constData());
    }
    QFile::remove(templateFile);
    excel::SetOpener(previousOpener);
    return 0;
}
