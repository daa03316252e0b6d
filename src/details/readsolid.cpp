/*
 * Turns one solid of the drawing into a tDet in the detail list. tDan::ReadSolid leads: it resets
 * the number stored with the solid, measures a flat copy or the solid itself, filters by size,
 * fills bands and material from stored data or face colours, takes edge lengths from a
 * mid-thickness section, lets the dialog change or drop the result, then places the detail and
 * writes its data back. The geometry helpers share one edge numbering, keyed by Ftip, so they must
 * change together. Helper entities go through TTemporaryEntities, which deletes what is left when
 * the reading ends.
 */
#include "details/readsolid.h"

#include "cad/acadobj.h"
#include "cad/lisproutines.h"
#include "cad/xdata.h"
#include "data/database.h"
#include "data/facedata.h"
#include "data/pokrlist.h"
#include "details/importwindows.h"
#include "platform/vcl/dialogs.h"
#include "platform/win/clock.h"
#include "platform/win/sysutils.h"
#include "settings/messages.h"
#include "settings/settings.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace {

// Coordinate `axis` (0 X, 1 Y, 2 Z) of a vector, for reading and writing.
double &At(TVector3 &v, int axis) { return axis == 0 ? v.X : axis == 1 ? v.Y : v.Z; }
double At(const TVector3 &v, int axis) { return axis == 0 ? v.X : axis == 1 ? v.Y : v.Z; }

// The world axes of a panel by its thickness axis: thickness, the axis across edges 0 and 1
// (the width), the axis across edges 2 and 3 (the length).
struct PanelAxes {
    int thickness, width, length;
};

// The edge numbering rests on this table: EdgeColorPositions and MeasureDetail's Fx (length) and
// Fy (width) do not call it but have to agree with it. A value other than 1 or 2 is treated as 3,
// thickness along Z.
PanelAxes AxesOf(int ftip)
{
    switch (ftip) {
    case 1: return {0, 1, 2};
    case 2: return {1, 0, 2};
    default: return {2, 1, 0};
    }
}

} // namespace

// Ftip tells the axis of the thickness: 1 X, 2 Y, 3 Z. The later check wins a tie. Extents 600,
// 16, 300 give Fh 16, Ftip 2, Fx 300 and Fy 600; extents 16, 300, 16 give Ftip 3, Fx 16 and Fy
// 300.
void MeasureDetail(tDet &det, const TVector3 &min, const TVector3 &max)
{
    const int precision = Settings.Unit.Precision;
    const double dx = win::RoundHalfEven(max.X - min.X, precision);
    const double dy = win::RoundHalfEven(max.Y - min.Y, precision);
    const double dz = win::RoundHalfEven(max.Z - min.Z, precision);
    det.Fh = win::RoundToInt(std::min({dx, dy, dz}));
    det.Ftip = 1;
    det.Fx = dz;
    det.Fy = dy;
    if (win::RoundToInt(dy) == det.Fh) {
        det.Ftip = 2;
        det.Fx = dz;
        det.Fy = dx;
    }
    if (win::RoundToInt(dz) == det.Fh) {
        det.Ftip = 3;
        det.Fx = dx;
        det.Fy = dy;
    }
}

std::array<TVector3, 3> SectionPlanePoints(int ftip, const TVector3 &min, const TVector3 &max)
{
    const TVector3 mid = ScaleVector(AddVectors(min, max), 0.5);
    switch (ftip) {
    case 1: return {{{mid.X, min.Y, max.Z}, {mid.X, min.Y, min.Z}, {mid.X, max.Y, max.Z}}};
    case 2: return {{{min.X, mid.Y, max.Z}, {min.X, mid.Y, min.Z}, {max.X, mid.Y, max.Z}}};
    default: return {{{max.X, min.Y, mid.Z}, {min.X, min.Y, mid.Z}, {max.X, max.Y, mid.Z}}};
    }
}

std::array<TVector3, 8> SectionEdgeBoxes(int ftip, const TVector3 &min, const TVector3 &max)
{
    const PanelAxes axes = AxesOf(ftip);
    std::array<TVector3, 8> boxes{};
    for (int edge = 0; edge < 4; ++edge) {
        // Edges 0 and 1 lie at the low and high side of the width axis, 2 and 3 of the length axis.
        const int across = edge < 2 ? axes.width : axes.length;
        const int along = edge < 2 ? axes.length : axes.width;
        const double side = At(edge % 2 == 0 ? min : max, across);
        TVector3 &low = boxes[std::size_t(2 * edge)];
        TVector3 &high = boxes[std::size_t(2 * edge + 1)];
        // The box gets 5 units of room across the side and at both ends, so a line slightly off
        // the measured box still matches. For a width from 0 to 300, edge 1 covers 295 to 305.
        At(low, across) = side - 5;
        At(high, across) = side + 5;
        At(low, along) = At(min, along) - 5;
        At(high, along) = At(max, along) + 5;
        At(low, axes.thickness) = At(min, axes.thickness);
        At(high, axes.thickness) = At(max, axes.thickness);
    }
    return boxes;
}

std::array<std::array<TVector3, 4>, 4> EdgeFaceCorners(int ftip, const TVector3 &min, const TVector3 &max,
                                                       double distance)
{
    const PanelAxes axes = AxesOf(ftip);
    std::array<std::array<TVector3, 4>, 4> faces{};
    for (int edge = 0; edge < 4; ++edge) {
        const int across = edge < 2 ? axes.width : axes.length;
        const int along = edge < 2 ? axes.length : axes.width;
        const double plane = edge % 2 == 0 ? At(min, across) - distance : At(max, across) + distance;
        // Around the side: along the edge, then across the thickness, back, and up again.
        const double a[4] = {At(min, along), At(max, along), At(max, along), At(min, along)};
        // Pairing the corners in this order keeps the face a plain rectangle; swapping the last
        // two would make its sides cross.
        const double t[4] = {At(min, axes.thickness), At(min, axes.thickness), At(max, axes.thickness),
                             At(max, axes.thickness)};
        for (int k = 0; k < 4; ++k) {
            TVector3 &corner = faces[std::size_t(edge)][std::size_t(k)];
            At(corner, across) = plane;
            At(corner, along) = a[k];
            At(corner, axes.thickness) = t[k];
        }
    }
    return faces;
}

QString BandString(const tDet &det, const QString &articleName)
{
    QString text;
    for (int key : det.FPokr)
        text += QString::number(key) + QLatin1Char(';');
    return text + det.FType + QLatin1Char(';') + articleName + QLatin1Char(';');
}

std::array<int, 7> ParseColorList(const QString &colors)
{
    std::array<int, 7> values;
    values.fill(-1);
    // The added semicolon closes the last part. "7;;3" becomes 7, -1, 3 and then -1 four times:
    // the empty part is no integer, and the search for a fourth part fails.
    const QString text = colors + QLatin1Char(';');
    qsizetype start = 0;
    for (std::size_t k = 0; k < values.size(); ++k) {
        const qsizetype end = text.indexOf(QLatin1Char(';'), start);
        if (end < 0)
            break;
        int value = 0;
        if (win::TryStrToInt(text.mid(start, end - start), value))
            values[k] = value;
        start = end + 1;
    }
    return values;
}

// With Ftip 1 the width is Y and the length Z, so edges 0 to 3 read low Y, high Y, low Z and high
// Z. Positions 0 and 2, the two X sides, are the broad faces there and are not used.
std::array<int, 5> EdgeColorPositions(int ftip)
{
    // Colour list positions: 0 low X, 1 high Y, 2 high X, 3 low Y, 4 low Z, 5 high Z, 6 the rest.
    switch (ftip) {
    case 1: return {3, 1, 4, 5, 6};
    case 2: return {0, 2, 4, 5, 6};
    default: return {3, 1, 0, 2, 6};
    }
}

// Expects the values set by MeasureDetail. Hight[1] to Hight[19] are thicknesses to leave out,
// Hight[0] and Hight[20] the limits. A thickness equal to a limit passes unless it is also in the
// list, and a volume equal to the minimum is enough.
bool tDan::AcceptDetail(const tDet &det) const
{
    for (int i = 1; i <= 19; ++i)
        if (det.Fh == Settings.Hight[std::size_t(i)])
            return false;
    if (det.Fh > Settings.Hight[20] || det.Fh < Settings.Hight[0])
        return false;
    return det.Fx * det.Fy * det.Fh >= Settings.Volume.Min;
}


// ---- reading one solid ----

TTemporaryEntities::~TTemporaryEntities()
{
    for (const ax::Object &entity : entities_)
        win::IgnoreFailure<win::AnyFailure>("an entity the drawing will not delete stays; the command goes on",
                                            [&entity] { entity.Call(QStringLiteral("Delete")); });
}

ax::Object TTemporaryEntities::Add(const ax::Object &entity)
{
    if (!entity.IsNull())
        entities_.push_back(entity);
    return entity;
}

void TTemporaryEntities::Delete(const ax::Object &entity)
{
    // Taken off the list before the call, so the destructor does not try again if the deletion
    // throws. An entity that was not listed is deleted all the same.
    entities_.erase(std::remove(entities_.begin(), entities_.end(), entity), entities_.end());
    entity.Call(QStringLiteral("Delete"));
}

namespace {

// The band picker's column list, which the faces query is given.
const QString BandPickerFieldList = QStringLiteral("FKey,FName,FLineType,FCadColor,FHight,FPrice");

} // namespace

// Returns false only when the dialog ended with Interrupt; a rejected, dropped or failed solid
// returns true, so the walk goes on. step is written only when there is a dialog and the solid got
// through without an exception; otherwise it keeps the caller's value.
bool tDan::ReadSolid(const ax::Object &solid, TAbstrAcadObj &acad, int &step)
{
    // The layer's recorded state decides whether the solid is read at all; every solid that
    // comes here first loses its old drawing number.
    const QString layerName = ax::ToString(solid.Get(QStringLiteral("Layer")));
    const TLayer *layer = acad.FLayers->FindByName(layerName);
    const bool locked = layer && layer->Locked;
    // AutoCAD refuses changes to entities on a locked layer, so the lock is lifted just for the
    // number reset and put back afterwards.
    if (locked)
        acad.FDoc.GetObject(QStringLiteral("Layers"))
            .CallObject(QStringLiteral("Item"), {layer->Index})
            .Put(QStringLiteral("Lock"), false);
    // The solid's "Qarix" data is read once: its number is reset in it, and the axes, material
    // and bands below come from it as it then stands, which saves AutoCAD four more readings.
    TXDataList qarix = ReadXDataList(solid, XDataApp);
    win::IgnoreFailure("a solid whose old number cannot be reset is read all the same", [&solid, &qarix] {
        const TXDataList reset = WithXDataValue(qarix, XDataApp, XdInt32, QVariant(qint32(-1)));
        WriteXDataList(solid, reset);
        qarix = reset;
    });
    if (locked)
        acad.FDoc.GetObject(QStringLiteral("Layers"))
            .CallObject(QStringLiteral("Item"), {layer->Index})
            .Put(QStringLiteral("Lock"), true);
    if (layer && (layer->Locked || layer->Frozen || !layer->IsOn))
        return true;

    bool interrupt = false;
    try {
        // Declared inside the try, so its destructor has run before the handler below shows its
        // message.
        TTemporaryEntities temporary;
        auto det = std::make_unique<tDet>();
        TVector3 axisA, axisB;
        DetailXDataVectors(qarix, axisA, axisB);
        const ax::Object copy = temporary.Add(CopyEntityFlat(solid, axisA, axisB));
        const ax::Object measured = copy.IsNull() ? solid : copy;
        // 1 means the sizes come from the flat copy, 2 that there was no copy and the solid was
        // measured as it lies.
        det->FRotated = copy.IsNull() ? 2 : 1;

        QVariant low, high;
        measured.Call(QStringLiteral("GetBoundingBox"), {ax::Out(low), ax::Out(high)});
        const TVector3 min = VarArrayToVector(low);
        const TVector3 max = VarArrayToVector(high);
        MeasureDetail(*det, min, max);
        det->FLayer = layerName;
        if (!AcceptDetail(*det))
            return true;

        const QVariant material = XDataValue(qarix, XdReal);
        if (!ax::IsNull(material))
            det->FDSP = win::RoundToInt(ax::ToDouble(material));
        const QVariant group = GetXDataValue(solid, XDataGroupApp, XdString);
        if (!ax::IsNull(group))
            det->FGroupName = ax::ToString(group);
        const QVariant bands = XDataValue(qarix, XdString);
        if (!ax::IsNull(bands))
            det->SetBandsFromString(ax::ToString(bands), &FName);

        // Face colours override the stored bands when Priority is 1; otherwise they are a fallback
        // for a solid without stored bands.
        if (Settings.Pok.Ispokrbycolor && (Settings.Pkr.Priority == 1 || ax::IsNull(bands))) {
            // Colours of an earlier run must not stand in for a routine that fails or is missing.
            measured.Call(QStringLiteral("SetXData"), {QVariant::fromValue(ax::Int16Array{qint16(XdAppName)}),
                                                       QVariant(QVariantList{XDataColorsApp})});
            acad.SendCommandAndWait(CheckColorsCommand(ax::ToString(measured.Get(QStringLiteral("Handle")))));
            const QVariant colors = GetXDataValue(measured, XDataColorsApp, XdString);
            if (!ax::IsNull(colors))
                SetBandsFromColors(*det, ax::ToString(colors));
        }

        // Edge lengths on the section through the middle of the thickness.
        const auto plane = SectionPlanePoints(det->Ftip, min, max);
        const ax::Object section = temporary.Add(measured.CallObject(
            QStringLiteral("SectionSolid"),
            {VectorToVarArray(plane[0]), VectorToVarArray(plane[1]), VectorToVarArray(plane[2])}));
        // Has to be read first: SumSectionEdges explodes the section and deletes it.
        const double perimeter = ax::ToDouble(section.Get(QStringLiteral("Perimeter")));
        det->FPokrLen[4] = perimeter;
        SumSectionEdges(section, *det, SectionEdgeBoxes(det->Ftip, min, max), temporary);
        // What no edge box claimed. A 600 by 300 panel with one corner rounded at radius 100 has a
        // perimeter of about 1757.1 and straight sides of 600, 500, 300 and 200, which leaves
        // 157.1, the arc. A remainder below 5, even a negative one, becomes 0.
        det->FPokrLen[4] = perimeter - det->FPokrLen[0] - det->FPokrLen[1] - det->FPokrLen[2] - det->FPokrLen[3];
        if (det->FPokrLen[4] < 5.0)
            det->FPokrLen[4] = 0;

        bool dropped = false;
        if (FDialog) {
            // An interrupt does not cut this solid short: unless it is dropped, it is still placed
            // and written back before false is returned.
            interrupt = AskDetail(*det, solid, measured, min, max, acad, temporary) == TDetailDialog::Interrupt;
            // With a negative step the previous placement is undone and this solid is not placed
            // either.
            if (FDialog->Step() < 0) {
                UndoLastPlacement();
                dropped = true;
            } else if (FDialog->SkipDetail()) {
                dropped = true;
            } else {
                TakeDialogChoices(*det);
            }
        }
        if (!dropped) {
            // det is handed over here, so WriteBack works from the entry that PlaceDetail returns,
            // including its FCadNum.
            const tDet *entry = PlaceDetail(std::move(det), QVariant::fromValue(solid));
            WriteBack(solid, *entry, axisA, axisB);
        }
        if (FDialog)
            step = FDialog->Step();
    } catch (const ax::ConnectionLost &) {
        throw; // AutoCAD is gone, not this detail's data: the walk ends
    } catch (const std::exception &) {
        vcl::ShowMessage(FormatMsg(msg::ErrReadDetailSize, {Count() + 1}));
        return true;
    }
    return !interrupt;
}

// Adds the straight lines to FPokrLen[0] to [3] without resetting them, and uses up the section,
// which is exploded and deleted. Exploding can give regions again; these go through the same steps
// one level down.
void tDan::SumSectionEdges(const ax::Object &section, tDet &det, const std::array<TVector3, 8> &boxes,
                           TTemporaryEntities &temporary)
{
    const QVariantList pieces = ax::ToVariantList(section.Call(QStringLiteral("Explode")));
    std::vector<ax::Object> objects;
    for (const QVariant &piece : pieces)
        objects.push_back(temporary.Add(ax::ToObject(piece)));
    temporary.Delete(section);
    for (const ax::Object &piece : objects) {
        const int type = ax::ToInt(piece.Get(QStringLiteral("EntityType")));
        if (type == LineEntityType) {
            // The end points are asked once for all four boxes, the length only when a box holds the line.
            const TLineEnds ends = ReadLineEnds(piece);
            std::optional<double> length;
            for (std::size_t edge = 0; edge < 4; ++edge) {
                if (!LineInBox(boxes[2 * edge], boxes[2 * edge + 1], ends))
                    continue;
                if (!length)
                    length = ax::ToDouble(piece.Get(QStringLiteral("Length")));
                // The loop goes on after a match, so a line that two boxes hold counts for both
                // edges.
                det.FPokrLen[edge] += *length;
            }
            temporary.Delete(piece);
        } else if (type == RegionEntityType) {
            SumSectionEdges(piece, det, boxes, temporary);
        } else {
            temporary.Delete(piece); // arcs and other curves count towards the cammed edge
        }
    }
}

// Returns the dialog's result after putting the solid's colour back and removing the marker faces.
// If the dialog throws, the faces stay listed in temporary and are left to its destructor.
int tDan::AskDetail(tDet &det, const ax::Object &solid, const ax::Object &measured, const TVector3 &min,
                    const TVector3 &max, TAbstrAcadObj &acad, TTemporaryEntities &temporary)
{
    FDialog->SetCurrentDetail(&det);
    std::vector<ax::Object> faces;
    const auto corners = EdgeFaceCorners(det.Ftip, min, max, 5.0 * det.Fh);
    for (std::size_t edge = 0; edge < 4; ++edge) {
        const auto &c = corners[edge];
        const ax::Object face = temporary.Add(acad.FModelSpace.CallObject(
            QStringLiteral("Add3DFace"),
            {VectorToVarArray(c[0]), VectorToVarArray(c[1]), VectorToVarArray(c[2]), VectorToVarArray(c[3])}));
        face.Put(QStringLiteral("Color"), EdgeFaceColors[edge]);
        face.Call(QStringLiteral("Update"));
        faces.push_back(face);
    }

    const bool highlight = Settings.Select.Iscolor;
    QVariant oldColor;
    if (highlight) {
        oldColor = solid.Get(QStringLiteral("Color"));
        // Without a flat copy both are the same solid. With one, only the solid's colour is
        // restored below, as the copy is deleted anyway.
        for (const ax::Object &entity : {solid, measured}) {
            entity.Put(QStringLiteral("Color"), Settings.Cad.Selcolor);
            entity.Call(QStringLiteral("Update"));
        }
    }
    int result = 0;
    try {
        result = FDialog->ShowModal();
    } catch (...) {
        // The user's own colour comes back whatever happened in the dialog.
        if (highlight) {
            solid.Put(QStringLiteral("Color"), oldColor);
            solid.Call(QStringLiteral("Update"));
        }
        throw;
    }
    // Only the overall sizes change places; band keys and lengths stay with their edge numbers.
    if (result == TDetailDialog::GrainAlongWidth) {
        det.FPovorot = 1;
        std::swap(det.Fx, det.Fy);
    }
    if (highlight) {
        solid.Put(QStringLiteral("Color"), oldColor);
        solid.Call(QStringLiteral("Update"));
    }
    for (const ax::Object &face : faces)
        temporary.Delete(face);
    return result;
}

// Replaces the bands and the measured lengths by what the dialog shows. The exception ends in
// ReadSolid's handler before the detail is placed, so a half-filled one does not reach the list.
void tDan::TakeDialogChoices(tDet &det) const
{
    det.FDSP = DataBase->TmpDSP.FieldByName(QStringLiteral("FDSP")).AsInteger();
    for (int edge = 0; edge < 5; ++edge) {
        det.FPokr[std::size_t(edge)] = BandList->FItems(FDialog->EdgeBandPosition(edge)).FKey;
        int length = 0;
        // The dialog lets only whole numbers through; anything else is a failure of this solid.
        if (!win::TryStrToInt(FDialog->EdgeLengthText(edge), length))
            throw std::runtime_error("Band length is not an integer");
        det.FPokrLen[std::size_t(edge)] = length;
    }
    det.FType = FDialog->TypeText();
}

// types and values go pairwise and must stay equally long, with the application name first.
// SetXData replaces all data of that application, so the axes are written again with the rest. A
// later ReadSolid finds bands and material by their type code.
void tDan::WriteBack(const ax::Object &solid, const tDet &entry, const TVector3 &axisA, const TVector3 &axisB) const
{
    const ax::Int16Array types{qint16(XdAppName), qint16(XdString), qint16(XdInt32),
                               qint16(XdPoint), qint16(XdDirection), qint16(XdReal)};
    const QVariantList values{XDataApp,
                              BandString(entry, FName),
                              QVariant(qint32(entry.FCadNum)),
                              VectorToVarArray(axisA),
                              VectorToVarArray(NormalizeVector(axisB)),
                              QVariant(double(entry.FDSP))};
    solid.Call(QStringLiteral("SetXData"), {QVariant::fromValue(types), QVariant(values)});
    solid.Call(QStringLiteral("Update"));
}

// Works in two steps, first colours, then keys. With Ftip 3 edges 0 to 4 take parts 4, 2, 1, 3 and
// 7 of the list. If a step throws, all five old keys come back, so colours and keys do not stay
// mixed.
void tDan::SetBandsFromColors(tDet &det, const QString &colors)
{
    const std::array<qint32, 5> kept = det.FPokr;
    try {
        const std::array<int, 7> values = ParseColorList(colors);
        const std::array<int, 5> positions = EdgeColorPositions(det.Ftip);
        for (std::size_t edge = 0; edge < 5; ++edge)
            det.FPokr[edge] = values[std::size_t(positions[edge])];
        for (std::size_t edge = 0; edge < 5; ++edge)
            det.FPokr[edge] = BandKeyByCadColor(det.FPokr[edge]);
    } catch (const std::exception &) {
        det.FPokr = kept;
    }
}

// Finds the band key for an AutoCAD colour index. -1, which ParseColorList gives for a missing
// part, and values above 255 map to key 1 without a query.
int tDan::BandKeyByCadColor(int colour)
{
    if (colour == -1 || colour > 255)
        return 1;
    if (FColorBands) {
        const auto cached = FColorBands->constFind(colour);
        if (cached != FColorBands->constEnd())
            return *cached;
    }
    db::Query &faces = FaceData->QFaces;
    faces.Close();
    faces.SetSQL(QStringLiteral("select ") + BandPickerFieldList + QStringLiteral(" from TFaces where FCadColor=")
                 + QString::number(colour));
    faces.Open();
    int key = 0;
    if (faces.RecordCount() == 1) {
        key = faces.FieldByName(QStringLiteral("FKey")).AsInteger();
    } else {
        win::CurrentClock().Sleep(100);
        if (faces.IsEmpty()) {
            ImportWindows().ShowNoBand(colour);
            faces.Close();
            faces.SetSQL(QStringLiteral("select ") + BandPickerFieldList + QStringLiteral(" from TFaces"));
            faces.Open();
        }
        // No band or several have the colour: the user picks one.
        ImportWindows().SelectBand();
        // The choice is read from the current record of QFaces, so the query has to stay open
        // until here.
        key = faces.FieldByName(QStringLiteral("FKey")).AsInteger();
    }
    if (FColorBands)
        FColorBands->insert(colour, key);
    faces.Close();
    return key;
}
