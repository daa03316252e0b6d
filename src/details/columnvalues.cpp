// Column value codes, the details list template and the detail cut size.
#include "details/columnvalues.h"

#include "cad/lisproutines.h"
#include "data/database.h"
#include "data/facedata.h"
#include "details/detlist.h"
#include "platform/win/sysutils.h"
#include "platform/win/userformat.h"
#include "settings/messages.h"
#include "settings/settings.h"

#include <QRegularExpression>
#include <cmath>

namespace {

QString Label(const char *field)
{
    return DataBase->TDetails.FieldByName(QLatin1String(field)).DisplayLabel();
}

// The list edge that table edge `edge` shows; -1 when there is none.
int ListEdgeOfTableEdge(int povorot, int edge)
{
    if (povorot == 2)
        return edge >= 0 && edge <= 4 ? edge : -1;
    // For a povorot other than 2 the edges change places: table edge 0 shows list edge 3, 1 shows
    // 2, 2 shows 0 and 3 shows 1. Edge 4 has no place in this mapping and gives -1.
    static constexpr int turned[4] = {3, 2, 0, 1};
    return edge >= 0 && edge <= 3 ? turned[edge] : -1;
}

// A name column of one of the article's statistics queries at the row of the key; the query is
// left closed.
QString StatisticsName(db::Query &query, int unitKey, const QString &keyField, int key, const QString &nameField)
{
    query.Close();
    query.SetParam(QStringLiteral("punit"), unitKey);
    query.Open();
    // Stays empty when no row has the key; GetColumnText then writes a space.
    QString name;
    if (query.Locate(keyField, key))
        name = query.FieldByName(nameField).AsString();
    query.Close();
    return name;
}

// The thickness of a band of the bands table; 0 when it has no row.
double BandThickness(int key)
{
    db::Query query(FaceData->FaceConnect, QStringLiteral("BandThickness"),
                    QStringLiteral("select FHight from TFaces where FKey=:pkey"));
    query.SetParam(QStringLiteral("pkey"), key);
    query.Open();
    const double thickness = query.IsEmpty() ? 0 : query.FieldByName(QStringLiteral("FHight")).AsFloat();
    query.Close();
    return thickness;
}

void DetailCutSize(const tDet &det, double &cutLength, double &cutWidth)
{
    double thickness[4];
    // Going through GetBand puts the thicknesses in table edge order, which CutSize expects. Each
    // edge costs one query of the bands table.
    for (int edge = 0; edge < 4; ++edge)
        thickness[edge] = BandThickness(det.GetBand(edge));
    CutSize(det.Fx, det.Fy, thickness, cutLength, cutWidth);
}

} // namespace

int tDet::GetBand(int edge) const
{
    const int listEdge = ListEdgeOfTableEdge(FPovorot, edge);
    return listEdge < 0 ? -1 : FPokr[std::size_t(listEdge)];
}

int tDet::GetBandValue(int edge) const
{
    const int listEdge = ListEdgeOfTableEdge(FPovorot, edge);
    if (listEdge < 0)
        return 0;
    return win::RoundToInt(FPokrLen[std::size_t(listEdge)]);
}

void GetTableValueNames(QStringList &strings)
{
    strings.clear();
    // The position in the list is the code GetColumnText switches on: this statement gives 0..12,
    // the lengths 13..17, the sums 18 and 19, the band names 20..24 and the last statement 25..29.
    // An entry inserted in between shifts every code after it, and with it the meaning of the
    // codes held in the column settings.
    strings << LoadStr(msg::ValNotDisplay) << LoadStr(msg::ValEmpty) << LoadStr(msg::ValArticle) << Label("FNum")
            << LoadStr(msg::ValNote) << Label("Fx") << Label("Fy") << Label("FAmount") << Label("Fh")
            << Label("DSPName") << Label("FLayer") << Label("FGroupName") << Label("FType");
    for (int edge = 0; edge <= 4; ++edge)
        strings << Label(QStringLiteral("FPokrLen%1").arg(edge).toLatin1().constData());
    strings << LoadStr(msg::ValEdgesLength) << LoadStr(msg::ValSumEdgesLength);
    for (int edge = 0; edge <= 4; ++edge)
        strings << Label(QStringLiteral("Pokr%1Name").arg(edge).toLatin1().constData());
    strings << LoadStr(msg::ValArea) << LoadStr(msg::ValSumArea) << LoadStr(msg::ValLineNo)
            << FormatMsg(msg::ValBandSize, {Label("Fx")}) << FormatMsg(msg::ValBandSize, {Label("Fy")});
}

QString FormatSize(double value)
{
    const int precision = std::max(0, Settings.Unit.Precision);
    QString text = win::FloatToStrF(win::RoundHalfEven(value, precision), precision);
    // Zeros are trimmed just behind a decimal point, otherwise 100 would become 1. With precision
    // 2, 12.50 becomes 12.5 and 12.00 becomes 12.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // A small negative value such as -0.004 can round to zero and keep its sign.
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

QString FormatGeneral(double value)
{
    QString text = QString::number(value, 'g', 15);
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

void CutSize(double length, double width, const double (&bandThickness)[4], double &cutLength, double &cutWidth)
{
    cutLength = length;
    cutWidth = width;
    // Edges 2 and 3 (left and right) shorten the length, edges 0 and 1 (bottom and top) the width.
    // A 600 by 400 panel with 2 mm on edges 0 and 2 is cut 598 by 398. Without the setting the
    // sizes are just rounded.
    if (Settings.Export.Correctface) {
        cutLength = length - bandThickness[2] - bandThickness[3];
        cutWidth = width - bandThickness[0] - bandThickness[1];
    }
    cutLength = win::RoundHalfEven(cutLength, Settings.Unit.Precision);
    cutWidth = win::RoundHalfEven(cutWidth, Settings.Unit.Precision);
}

int GetDetailCutSize(double &length, double &width)
{
    db::Table &details = DataBase->TDetails;
    // The thicknesses come from the current row's own fields, whereas DetailCutSize looks them up
    // by band key; both leave the arithmetic to CutSize.
    double thickness[4];
    for (int edge = 0; edge < 4; ++edge)
        thickness[edge] = details.FieldByName(QStringLiteral("Pokr%1Width").arg(edge)).AsFloat();
    CutSize(details.FieldByName(QStringLiteral("Fx")).AsFloat(), details.FieldByName(QStringLiteral("Fy")).AsFloat(),
            thickness, length, width);
    return 0;
}

void tDan::GetColumnText(int index, int code, QString &text) const
{
    text.clear();
    const tDet &det = Det(index);
    // Adds all five lengths, edge 4 included. The order does not matter to a sum, so the edges
    // need no mapping by povorot.
    const auto bandSum = [&det] {
        double sum = 0;
        for (double length : det.FPokrLen)
            sum += length;
        return sum;
    };
    // The user's decimal separator goes in last, because FormatSize looks for a point when it
    // trims zeros.
    const auto sizeText = [](double value) { return win::WithUserDecimalSeparator(FormatSize(value)); };
    const auto generalText = [](double value) { return win::WithUserDecimalSeparator(FormatGeneral(value)); };
    double length = 0, width = 0;
    switch (code) {
    case 2: text = FName; break;
    case 3: text = QString::number(det.FNum); break;
    case 4: text = FName + QLatin1Char('.') + QString::number(det.FNum); break;
    case 5: text = sizeText(det.Fx); break;
    case 6: text = sizeText(det.Fy); break;
    case 7: text = QString::number(det.FAmount); break;
    case 8: text = QString::number(det.Fh); break;
    case 9:
        text = StatisticsName(DataBase->VUDSP, FUnitKey, QStringLiteral("FDsp"), det.FDSP, QStringLiteral("DspName"));
        break;
    case 10: text = det.FLayer; break;
    case 11: text = det.FGroupName; break;
    case 12: text = det.FType; break;
    // These four lengths are rounded to whole numbers, while 17 and the sums of 18 and 19 use the
    // stored values: two bands of 100.4 show as 100 each but add up to 200.8.
    case 13: case 14: case 15: case 16: text = generalText(det.GetBandValue(code - 13)); break;
    case 17: text = generalText(det.FPokrLen[4]); break;
    case 18: text = generalText(bandSum()); break;
    case 19: text = generalText(bandSum() * det.FAmount); break;
    case 20: case 21: case 22: case 23: case 24: {
        // Band 4 is read directly, since GetBand would give -1 for it whenever povorot is not 2.
        const int band = code == 24 ? det.FPokr[4] : det.GetBand(code - 20);
        text = StatisticsName(DataBase->VUKromka, FUnitKey, QStringLiteral("FPokr"), band, QStringLiteral("FPokrName"));
        break;
    }
    case 25: text = generalText(det.Fx * det.Fy / 1000); break;
    case 26: text = generalText(det.Fx * det.Fy * det.FAmount / 1000); break;
    case 27: text = QString::number(index + 1); break;
    case 28: DetailCutSize(det, length, width); text = sizeText(length); break;
    case 29: DetailCutSize(det, length, width); text = sizeText(width); break;
    // Codes 0 and 1 end here like unknown ones, and the empty text becomes a space below.
    default: break;
    }
    if (text.isEmpty())
        text = QStringLiteral(" ");
}

void tDan::FillListTemplate(const QString &listTemplate, int index, QString &line, bool forMText) const
{
    line = listTemplate;
    if (line.isEmpty())
        return;
    QString text;
    // Starts at 2, so %0% and %1% stay in the line as typed. Each code's text is fetched whether
    // or not the template uses it, including those that need a query.
    for (int code = 2; code < ColumnValueCount; ++code) {
        GetColumnText(index, code, text);
        // Just the inserted value is escaped, so formatting codes written in the template itself
        // keep working.
        if (forMText)
            text = MTextEscape(text);
        // The percent sign on both sides keeps %2% from matching inside %25%. The template "%3% x
        // %7%" gives "12 x 4" for detail number 12 with an amount of 4.
        line.replace(QLatin1Char('%') + QString::number(code) + QLatin1Char('%'), text, Qt::CaseInsensitive);
    }
}
