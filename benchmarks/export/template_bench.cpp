// The page-by-page template export of an order, with the shipped template and with templates
// made to cost memory or time: a small file whose details sheet unpacks to many MiB of empty rows,
// one listing two million sheets, one just within the bounds, one of 30 parts of 60 MiB, an
// entity used many times, a tag of many attributes, a million parts, many relationships, one text,
// attribute value or sheet name of 60 MiB, and part names too long or twice. For each: the
// template's size on disk and unpacked, the time, the pages written or the message, and the peak
// of the process's resident memory during the export (reset before each), beside the memory
// before it. A name prefix runs only the templates whose names start with it.
//   bench_template [details=45] [template name prefix]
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
#include <QtEndian>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <malloc.h>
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

// Ends the package's directory as Zip64 does, which minizip does not for more than 65,535 parts:
// the end record's place for their number is too small, and readers look for the Zip64 record.
void EndAsZip64(const QString &fileName, qint64 parts)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(file.size() - 22))
        return;
    const QByteArray end = file.read(22); // no comment
    const auto number = [](qint64 value, int bytes) {
        QByteArray little;
        for (int i = 0; i < bytes; ++i)
            little += char((value >> (8 * i)) & 0xFF);
        return little;
    };
    const auto at = [&](int offset) { return qFromLittleEndian<quint32>(end.constData() + offset); };
    const qint64 directorySize = at(12), directoryOffset = at(16), record = file.size() - 22;
    file.resize(record);
    file.seek(record);
    file.write("PK\x06\x06" + number(44, 8) + number(45, 2) + number(45, 2) + number(0, 8) + number(parts, 8) +
               number(parts, 8) + number(directorySize, 8) + number(directoryOffset, 8));
    file.write("PK\x06\x07" + number(0, 4) + number(record, 8) + number(1, 4));
    file.write("PK\x05\x06" + number(0, 4) + number(0xFFFF, 2) + number(0xFFFF, 2) + number(directorySize, 4) +
               number(directoryOffset, 4) + number(0, 2));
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
    if (parts.size() >= 0xFFFF)
        EndAsZip64(fileName, qint64(parts.size()));
    return unpacked;
}

// The shipped template with `count` copies of `unit` between `open` and `close` before `before` in
// the part `name`.
std::vector<Part> WithRepeated(std::vector<Part> parts, const QByteArray &name, const QByteArray &before,
                               const QByteArray &unit, qint64 count, const QByteArray &open = {},
                               const QByteArray &close = {})
{
    for (Part &part : parts)
        if (part.name == name) {
            const qsizetype end = part.head.indexOf(before);
            part.tail = close + part.head.mid(end);
            part.head = part.head.left(end) + open;
            part.unit = unit;
            part.units = count;
        }
    return parts;
}

const QByteArray DetailsSheet = "xl/worksheets/sheet2.xml";

// The shipped template with a row of one cell of `text` at the end of its details sheet.
std::vector<Part> WithText(const std::vector<Part> &parts, const QByteArray &unit, qint64 count)
{
    return WithRepeated(parts, DetailsSheet, "</sheetData>", unit, count,
                        R"(<row r="1000"><c r="A1000" t="inlineStr"><is><t>)", "</t></is></c></row>");
}

// The shipped template whose details sheet declares an entity of `chars` characters and uses it
// `uses` times in one cell.
std::vector<Part> WithEntity(const std::vector<Part> &parts, int chars, qint64 uses)
{
    std::vector<Part> made = WithText(parts, "&e;", uses);
    for (Part &part : made)
        if (part.name == DetailsSheet) {
            const qsizetype root = part.head.indexOf("<worksheet");
            part.head.insert(root, "<!DOCTYPE worksheet [<!ENTITY e \"" + QByteArray(chars, 'x') + "\">]>");
        }
    return made;
}

// The shipped template with a row of `count` attributes at the end of its details sheet.
std::vector<Part> WithAttributes(std::vector<Part> parts, int count)
{
    QByteArray row = R"(<row r="1000")";
    for (int n = 1; n <= count; ++n)
        row += " a" + QByteArray::number(n) + "=\"\"";
    for (Part &part : parts)
        if (part.name == DetailsSheet)
            part.head.insert(part.head.indexOf("</sheetData>"), row + "/>");
    return parts;
}

// The shipped template with more parts of these names, each holding one blank.
std::vector<Part> WithNamedParts(std::vector<Part> parts, const std::vector<QByteArray> &names)
{
    for (const QByteArray &name : names)
        parts.push_back({name, " ", {}, 0, {}});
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
    const QByteArray only = argc > 2 ? QByteArray(argv[2]) : QByteArray();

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
        std::function<std::vector<Part>()> make; // made only when it runs
    } templates[] = {
        {"shipped tollek.xlt", [&] { return parts; }},
        {"sheet of 6 MiB of empty rows", [&] { return WithEmptyRows(parts, 6 * MiB); }},
        {"sheet of 24 MiB of empty rows", [&] { return WithEmptyRows(parts, 24 * MiB); }},
        {"sheet of 60 MiB of empty rows", [&] { return WithEmptyRows(parts, 60 * MiB); }},
        {"2,000,000 sheets listed",
         [&] { return WithRepeated(parts, "xl/workbook.xml", "</sheets>", R"(<sheet r:id="rId2"/>)", 2000000); }},
        {"2 more parts of 60 MiB", [&] { return WithFillers(parts, 2, 60 * MiB); }},
        {"30 more parts of 60 MiB", [&] { return WithFillers(parts, 30, 60 * MiB); }},
        {"entity of 4000 x used 100,000 times", [&] { return WithEntity(parts, 4000, 100000); }},
        {"100,000 attributes in one tag", [&] { return WithAttributes(parts, 100000); }},
        {"1,000,000 more empty parts", [&] { return WithFillers(parts, 1000000, 0); }},
        {"400,000 relationships",
         [&] {
             return WithRepeated(parts, "xl/_rels/workbook.xml.rels", "</Relationships>",
                                 R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/)"
                                 R"(2006/relationships/worksheet" Target="worksheets/sheet2.xml"/>)",
                                 400000);
         }},
        {"text of 60 MiB", [&] { return WithText(parts, "x", 60 * MiB); }},
        {"attribute value of 60 MiB",
         [&] {
             return WithRepeated(parts, DetailsSheet, "</sheetData>", "1", 60 * MiB, R"(<row r="1000" spans=")",
                                 R"("/>)");
         }},
        {"sheet name of 60 MiB",
         [&] { return WithRepeated(parts, "xl/workbook.xml", R"(" sheetId="1")", "x", 60 * MiB); }},
        {"part name of 1100 bytes", [&] { return WithNamedParts(parts, {"xl/media/" + QByteArray(1100, 'n')}); }},
        {"names alike in 1024 bytes",
         [&] {
             const QByteArray alike = "xl/media/" + QByteArray(1100, 'n');
             return WithNamedParts(parts, {alike + "1", alike + "2"});
         }},
        {"one part twice", [&] { return WithNamedParts(parts, {"xl/media/image1.png", "xl/media/image1.png"}); }},
    };
    // The export takes the template beside the program.
    const QString templateFile = win::ProgramFolder() + QStringLiteral("tollek.xltx");
    std::printf("template export of an order of %d details (%d pages)\n", details, (details + 19) / 20);
    std::printf("%-36s %10s %12s %10s %12s %12s %12s  %s\n", "template", "file KiB", "unpacked KiB", "ms",
                "RSS before", "peak KiB", "peak-before", "result");
    for (const auto &t : templates) {
        if (!QByteArray(t.name).startsWith(only))
            continue;
        QFile::remove(templateFile);
        const qint64 unpacked = WriteTemplate(templateFile, t.make());
        malloc_trim(0); // what making it took goes back to the system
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
        std::printf("%-36s %10lld %12lld %10.1f %12ld %12ld %12ld  %s\n", t.name, static_cast<long long>(fileBytes / 1024),
                    static_cast<long long>(unpacked / 1024), ms, before, peak, peak - before,
                    result.toUtf8().constData());
    }
    QFile::remove(templateFile);
    excel::SetOpener(previousOpener);
    return 0;
}
