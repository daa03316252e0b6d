// The Cutting3 export.
#include "export/cutting3.h"

#include "data/database.h"
#include "export/exportframe.h"
#include "platform/win/sysutils.h"
#include "settings/settings.h"

// Builds a space-separated text of two sections: [Material], one line per row of the query with a
// computed sheet count, and [Detail], one line per detail. A section is left out, heading
// included, when its source table is empty. ExportCutting3Details works on the current TDetails
// record and runs once per article under the second heading. Sizes pass through Cutting3Size,
// while the sheet count is worked out in whole numbers.
int Cutting3SheetCount(double area, int sheetWidth, int sheetHeight, int k)
{
    const int a = win::RoundToInt(area);
    // Twice the sheet's area in whole square metres, the fraction dropped: 2750 by 1830 gives
    // 10065000 / 1000000 = 10.
    const int s = sheetWidth * sheetHeight * 2 / 1000000;
    // A material without sheet sizes (or a sheet under half a square metre) gives no divisor:
    // one sheet is the least a cut needs.
    if (s == 0)
        return 1;
    // As s is doubled, this is one and a half times the area over the sheet's area, cut to a whole
    // number, plus one. Area 20, k 2 and s 10 give 120 / 10 + 1 = 13.
    return a * k * 3 / s + 1;
}

QString Cutting3Size(double value)
{
    QString text = win::FloatToStrF(win::RoundHalfEven(value, 2), 2);
    // The decimal point stops the loop, so "100.00" shrinks to "100." and keeps the zeros before
    // the point.
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // A tiny negative value that was rounded to "-0.00" arrives here as "-0".
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

void ExportCutting3Details(TExportTextFile &file, bool wholeOrder)
{
    ForEachExportDetail([&] {
        double length = 0, width = 0;
        ExportCutSize(length, width);
        QString label;
        MakeDetailLabel(label);
        // The label is filled in last: a "%5" in its text would otherwise be taken for a
        // placeholder by the next arg call.
        file.WriteLine(QStringLiteral("%1 %2 %3 %4 %5 %6")
                           .arg(Cutting3Size(length), Cutting3Size(width))
                           .arg(DataBase->TDetails.FieldByName(QStringLiteral("DSPCutNum")).AsInteger())
                           .arg(ExportQuantity(wholeOrder))
                           .arg(Settings.Tc3.Povorot)
                           .arg(label));
    });
}

void ExportCutting3(vcl::FileDialogOptions &dialog, db::DataSet &materials, bool wholeOrder)
{
    const QString fileName = ChooseExportFile(dialog, 2, QStringLiteral("tc3"), Settings.Tc3.Path, true);
    if (fileName.isEmpty())
        return;
    TExportTextFile file(fileName);
    if (!materials.IsEmpty()) {
        file.WriteLine(QStringLiteral("[Material]"));
        // Read once, from the article current before ForEachExportArticle runs.
        const int k = wholeOrder ? 1 : DataBase->TUnits.FieldByName(QStringLiteral("FAmount")).AsInteger();
        for (materials.First(); !materials.Eof(); materials.Next()) {
            const int sheetWidth = materials.FieldByName(QStringLiteral("DspWidth")).AsInteger();
            const int sheetHeight = materials.FieldByName(QStringLiteral("DspHeight")).AsInteger();
            const int count =
                Cutting3SheetCount(materials.FieldByName(QStringLiteral("FDspAmount")).AsFloat(), sheetWidth, sheetHeight, k);
            // The material name comes last for the same reason as the label in the detail lines.
            file.WriteLine(QStringLiteral("%1 %2 %3 %4 0 0 0 0 0 %5")
                               .arg(sheetWidth)
                               .arg(sheetHeight)
                               .arg(materials.FieldByName(QStringLiteral("CuttingNum")).AsInteger())
                               .arg(count)
                               .arg(ExportText(materials, QStringLiteral("DspName"))));
        }
    }
    if (!DataBase->TUnits.IsEmpty()) {
        file.WriteLine(QStringLiteral("[Detail]"));
        ForEachExportArticle(wholeOrder, [&] { ExportCutting3Details(file, wholeOrder); });
    }
    file.Close();
    ReportReplacedCharacters(file.ReplacedCharacters());
}
