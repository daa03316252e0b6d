// The CuttingOptimizationPro export.
#include "export/optimizationpro.h"

#include "data/database.h"
#include "export/exportframe.h"
#include "platform/win/sysutils.h"
#include "settings/settings.h"

namespace {

// Three decimals and "." whatever the locale.
QString Decimal3(double value)
{
    return win::FloatToStrF(value, 3);
}

} // namespace

void ExportCuttingOptimizationProDetails(TExportTextFile &file, bool wholeOrder)
{
    // Both edge loops use this order, so the first name and the first thickness belong to edge 1,
    // the next to edge 3, and so on.
    static constexpr int edges[4] = {1, 3, 0, 2}; // top, right, bottom, left
    const db::Table &details = DataBase->TDetails;
    ForEachExportDetail([&] {
        double length = 0, width = 0;
        ExportCutSize(length, width);
        // The material name is filled in last: a "%1" inside it would otherwise be taken for a
        // place marker by a later arg call.
        file.WriteLine(QStringLiteral("%1 %2 %3 %4")
                           .arg(Decimal3(length), Decimal3(width))
                           .arg(ExportQuantity(wholeOrder))
                           .arg(ExportText(details, QStringLiteral("DSPName"))));
        file.WriteLine(QStringLiteral("0"));
        file.WriteLine(DetailCode());
        // An edge without a band still gets its line, empty here and "0" below, which keeps every
        // detail at eleven lines.
        for (int edge : edges)
            file.WriteLine(HasBand(edge) ? ExportText(details, QStringLiteral("Pokr%1Name").arg(edge)) : QString());
        for (int edge : edges)
            file.WriteLine(HasBand(edge)
                               ? Decimal3(details.FieldByName(QStringLiteral("Pokr%1Width").arg(edge)).AsFloat())
                               : QStringLiteral("0"));
    });
}

void ExportCuttingOptimizationPro(vcl::FileDialogOptions &dialog, bool wholeOrder)
{
    const QString fileName =
        ChooseExportFile(dialog, 7, QStringLiteral("dbt"), Settings.OptimizationPro.Path, false);
    if (fileName.isEmpty())
        return;
    TExportTextFile file(fileName);
    file.WriteLine(QStringLiteral("3"));
    file.WriteLine(QStringLiteral("1"));
    int rows = 0;
    // A first walk just for the sum, because the count stands ahead of the details. It counts
    // rows, not pieces: articles with 4 and 6 rows give 10, whatever their quantities.
    ForEachExportArticle(wholeOrder, [&] { rows += DataBase->TDetails.RecordCount(); });
    file.WriteLine(QString::number(rows));
    // The second walk must cover the same articles as the first, or the count in the head would
    // not match.
    ForEachExportArticle(wholeOrder, [&] { ExportCuttingOptimizationProDetails(file, wholeOrder); });
    file.WriteLine(ExportText(DataBase->TZakaz, QStringLiteral("FClient")));
    for (int i = 0; i < 3; ++i)
        file.WriteLine(QStringLiteral("[null]"));
    file.Close();
    ReportReplacedCharacters(file.ReplacedCharacters());
}
