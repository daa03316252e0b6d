// The Marvold cutting export.
#include "export/marvold.h"

#include "data/database.h"
#include "export/exportframe.h"
#include "settings/messages.h"
#include "settings/settings.h"

namespace {

// Serves to pad the two order lines to the width of the detail rows.
QString Tabs(int count)
{
    return QString(count, QLatin1Char('\t'));
}

// Reads the details row the cursor is on, so the answer changes as the walk moves; edge must be 0
// to 3. Key 1 means no band.
int BandKey(int edge)
{
    return DataBase->TDetails.FieldByName(QStringLiteral("FPokr%1").arg(edge)).AsInteger();
}

QString BandName(int edge)
{
    return ExportText(DataBase->TDetails, QStringLiteral("Pokr%1Name").arg(edge));
}

// Kind one from the first banded edge, kind two from the first banded edge with another band.
void LearnKinds(TMrvKromka &kinds)
{
    // The -1 test stops the search at the first find and skips it for later details of the
    // material, so a learnt kind stays. Keys 1, 5, 5, 7 give kind one 5 from edge 1 and kind two 7
    // from edge 3.
    for (int edge = 0; edge < 4 && kinds.FPokr1 == -1; ++edge)
        if (BandKey(edge) != 1) {
            kinds.FPokr1 = BandKey(edge);
            kinds.FPokr1Name = BandName(edge);
        }
    // Also runs when kind one came from an earlier detail: after a detail with band 5 alone, a
    // later one with band 7 still fills kind two.
    for (int edge = 0; edge < 4 && kinds.FPokr2 == -1; ++edge)
        if (BandKey(edge) != 1 && BandKey(edge) != kinds.FPokr1) {
            kinds.FPokr2 = BandKey(edge);
            kinds.FPokr2Name = BandName(edge);
        }
}

// Covers two neighbouring edges: 0 and 1 for the length, 2 and 3 for the width. With kinds 5 and
// 7, keys 5 and 7 give "/\"; an edge without a band, or with a third band of the material, adds
// nothing.
QString Marks(const TMrvKromka &kinds, int firstEdge)
{
    QString marks;
    for (int edge = firstEdge; edge < firstEdge + 2; ++edge) {
        if (BandKey(edge) == kinds.FPokr1)
            marks += QLatin1Char('/');
        else if (BandKey(edge) == kinds.FPokr2)
            marks += QLatin1Char('\\');
    }
    return marks;
}

} // namespace

TMrvDsp::TMrvDsp()
{
    db::Query &query = DataBase->VZDSP;
    // The query object belongs to the shared data module, so it is closed before it gets the key
    // of the current order and is run afresh.
    query.Close();
    query.SetParam(QStringLiteral("pzakaz"), DataBase->TZakaz.FieldByName(QStringLiteral("FKey")).AsInteger());
    query.Open();
    for (query.First(); !query.Eof(); query.Next()) {
        TMrvKromka record;
        record.FDsp = query.FieldByName(QStringLiteral("FDsp")).AsInteger();
        FItems.push_back(record);
    }
    query.Close();
    // IndexOf walks by FCount, not by the vector's size, so whoever adds a record must raise both.
    FCount = int(FItems.size());
}

int TMrvDsp::IndexOf(int dsp) const
{
    for (int i = FCount - 1; i >= 0; --i)
        if (FItems[std::size_t(i)].FDsp == dsp)
            return i;
    return -1;
}

void ExportMarvoldDetails(TExportTextFile &file, bool wholeOrder, TMrvDsp &materials)
{
    ForEachExportDetail([&] {
        const int dsp = DataBase->TDetails.FieldByName(QStringLiteral("FDSP")).AsInteger();
        int index = materials.IndexOf(dsp);
        if (index < 0) { // a row stored after the map was made: it gets a record of its own
            TMrvKromka record;
            record.FDsp = dsp;
            materials.FItems.push_back(record);
            index = materials.FCount++;
        }
        // Taken only after the possible push_back, which may move the vector's records and leave
        // an earlier reference dangling.
        TMrvKromka &kinds = materials.FItems[std::size_t(index)];
        // Must come before the fields are built, since marks and names read the kinds. A row
        // written before kind two is learnt has an empty last field.
        LearnKinds(kinds);
        double length = 0, width = 0;
        ExportCutSize(length, width);
        const QStringList fields{DetailCode(),
                                 WholeMillimetres(length),
                                 Marks(kinds, 0),
                                 WholeMillimetres(width),
                                 Marks(kinds, 2),
                                 QStringLiteral("*"),
                                 QString::number(ExportQuantity(wholeOrder)),
                                 ExportText(DataBase->TDetails, QStringLiteral("DSPName")),
                                 QString(),
                                 kinds.FPokr1Name,
                                 kinds.FPokr2Name};
        file.WriteLine(fields.join(QLatin1Char('\t')));
    });
}

void ExportMarvold(vcl::FileDialogOptions &dialog, bool wholeOrder)
{
    const QString fileName = ChooseExportFile(dialog, 1, QStringLiteral("txt"), Settings.Mrv.Path, false);
    if (fileName.isEmpty())
        return;
    TExportTextFile file(fileName);
    const db::Table &order = DataBase->TZakaz;
    // One TAB here and nine from Tabs make ten separators, hence eleven fields as in a detail row.
    file.WriteLine(LoadStr(msg::MarvoldOrderName) + QLatin1Char('\t') +
                   ExportText(order, QStringLiteral("FClient")) + Tabs(9));
    file.WriteLine(QStringLiteral("Номер заказа:") + QLatin1Char('\t') + ExportText(order, QStringLiteral("FNum")) +
                   Tabs(9));
    // Shared by all articles of the walk, so a material keeps its kinds from one article to the
    // next.
    TMrvDsp materials;
    ForEachExportArticle(wholeOrder, [&] { ExportMarvoldDetails(file, wholeOrder, materials); });
    file.Close();
    ReportReplacedCharacters(file.ReplacedCharacters());
}
