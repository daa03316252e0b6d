// The BazisSoft and 2D-Place text exports.
#include "export/bazissoft.h"

#include "data/database.h"
#include "export/exportframe.h"
#include "platform/win/paths.h"
#include "platform/win/sysutils.h"
#include "settings/settings.h"

#include <QSet>

// Writes tab-separated cutting lists: one .obl file per sheet material, or a single text file for
// all details. The .obl export loops over the material rows and walks the articles and details
// again for each one, with ExportBazisSoftDetails keeping only those whose FDSP matches. The
// 2D-Place export walks them once, without that filter. The detail functions take no record: they
// work on the current one in DataBase->TDetails, inside the callbacks of ForEachExportArticle and
// ForEachExportDetail.
QString BazisSoftMaterialFile(const QString &chosen, const QString &materialName)
{
    // A separator in the name would put the file into another folder.
    if (materialName.contains(QLatin1Char('/')) || materialName.contains(QLatin1Char('\\')))
        throw win::FileError(QStringLiteral("Cannot create file \"%1\": the material name holds a path separator")
                                 .arg(materialName));
    QString stem = win::ExtractFileName(chosen);
    // Removes ".obl" in any letter case, so "Kitchen.OBL" with the material "Oak" becomes
    // "Kitchen_Oak.obl".
    stem.remove(QStringLiteral(".obl"), Qt::CaseInsensitive);
    return win::ExtractFilePath(chosen) + stem + QLatin1Char('_') + materialName + QStringLiteral(".obl");
}

void ExportBazisSoftDetails(TExportTextFile &file, int dsp, bool wholeOrder)
{
    ForEachExportDetail([&] {
        // Ends the callback for this detail only; the walk goes on with the next one.
        if (DataBase->TDetails.FieldByName(QStringLiteral("FDSP")).AsInteger() != dsp)
            return;
        double length = 0, width = 0;
        ExportCutSize(length, width);
        QString label;
        MakeDetailLabel(label);
        // The empty last item makes the line end with a tab after the quantity.
        file.WriteLine(QStringList{label, WholeMillimetres(length), WholeMillimetres(width),
                                   QString::number(ExportQuantity(wholeOrder)), QString()}
                           .join(QLatin1Char('\t')));
    });
}

void ExportBazisSoft(vcl::FileDialogOptions &dialog, db::DataSet &materials, bool wholeOrder)
{
    const QString chosen = ChooseExportFile(dialog, 6, QStringLiteral("obl"), Settings.Bazis.Path, false);
    if (chosen.isEmpty() || materials.IsEmpty())
        return;
    // A single material goes into the chosen file itself, so its name plays no part in the file
    // name and may hold a separator.
    const bool single = materials.RecordCount() == 1;
    QSet<QString> written; // file names in lower case: two materials never share a file
    int replaced = 0;
    for (materials.First(); !materials.Eof(); materials.Next()) {
        const QString name = ExportText(materials, QStringLiteral("DspName"));
        const int dsp = materials.FieldByName(QStringLiteral("FDsp")).AsInteger();
        QString fileName = single ? chosen : BazisSoftMaterialFile(chosen, name);
        // The suffix grows on each pass, so the loop ends: a second "Oak" with FDsp 7 tries
        // "Oak_7", then "Oak_7_7".
        for (QString suffix = name; written.contains(fileName.toLower());) {
            suffix += QLatin1Char('_') + QString::number(dsp);
            fileName = BazisSoftMaterialFile(chosen, suffix);
        }
        written.insert(fileName.toLower());
        TExportTextFile file(fileName);
        file.WriteLine(QStringLiteral("Материал\t") + name + QLatin1Char('\t'));
        ForEachExportArticle(wholeOrder, [&] { ExportBazisSoftDetails(file, dsp, wholeOrder); });
        file.Close();
        // Summed over the files so that the user gets one report after the last of them.
        replaced += file.ReplacedCharacters();
    }
    ReportReplacedCharacters(replaced);
}

void Export2DPlaceTextDetails(TExportTextFile &file, bool wholeOrder)
{
    ForEachExportDetail([&] {
        double length = 0, width = 0;
        ExportCutSize(length, width);
        QString label;
        MakeDetailLabel(label);
        QStringList fields{label, WholeMillimetres(length), WholeMillimetres(width),
                           QString::number(ExportQuantity(wholeOrder)), QString::number(Settings.Dpl.Povorot)};
        for (int edge = 0; edge < 4; ++edge)
            fields << (HasBand(edge) ? QStringLiteral("1") : QStringLiteral("0"));
        file.WriteLine(fields.join(QLatin1Char('\t')));
    });
}

void Export2DPlaceText(vcl::FileDialogOptions &dialog, bool wholeOrder)
{
    const QString fileName = ChooseExportFile(dialog, 1, QStringLiteral("txt"), Settings.Dpl.Path, false);
    if (fileName.isEmpty())
        return;
    TExportTextFile file(fileName);
    ForEachExportArticle(wholeOrder, [&] { Export2DPlaceTextDetails(file, wholeOrder); });
    file.Close();
    ReportReplacedCharacters(file.ReplacedCharacters());
}
