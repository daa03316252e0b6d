// The drawing wizard's third step: the panels' solids broken into lines and regions by the
// AutoLISP routine, cap faces removed, and every other piece in the colour and line type of the
// band on its edge.
#include "cad/acadobj.h"
#include "cad/layers.h"
#include "cad/linetypes.h"
#include "cad/lisproutines.h"
#include "cad/xdata.h"
#include "data/facedata.h"
#include "details/detlist.h"
#include "details/pokrdaw.h"

#include <algorithm>
#include <cmath>

namespace {

// A layer that is not in the list, or a missing list, counts as unlocked.
bool LockedIn(const TAbstrAcadObj &acad, const QString &layer)
{
    const TLayer *record = acad.FLayers ? acad.FLayers->FindByName(layer) : nullptr;
    return record && record->Locked;
}

void BoundingBox(const ax::Object &entity, TVector3 &min, TVector3 &max)
{
    QVariant low, high;
    entity.Call(QStringLiteral("GetBoundingBox"), {ax::Out(low), ax::Out(high)});
    min = VarArrayToVector(low);
    max = VarArrayToVector(high);
}

// The bands table filtered to the bands the wizard dialog marked, or back unfiltered.
void FilterVisibleBands(db::Table &faces, bool filtered)
{
    faces.Close();
    if (filtered)
        faces.SetFilter(QStringLiteral("FIsVisible=true"));
    faces.SetFiltered(filtered);
    faces.Open();
}

} // namespace

// Works in two phases. First the line types of the marked bands are loaded, then one undo group
// tags the solids, explodes them, hands each new piece to its panel and styles the pieces. Without
// an open bands connection nothing happens at all.
void tPokrDaw::MarkBands()
{
    if (!FaceData || !FaceData->FaceConnect.Connected())
        return;
    db::Table &faces = FaceData->TFaces;
    try {
        FilterVisibleBands(faces, true);
        for (faces.First(); !faces.Eof(); faces.Next()) {
            const int lineType = faces.FieldByName(QStringLiteral("FLineType")).AsInteger();
            if (lineType > 0)
                FAcadObj->EnsureLineTypeLoaded(lineType);
        }
    } catch (...) {
        // The filter must not outlive a failed load, as the table is shared through FaceData.
        FilterVisibleBands(faces, false);
        throw;
    }
    // The filter comes off before the styling, because SetEntityBandStyle looks bands up by key in
    // this same table and a panel may carry a band that was not marked.
    FilterVisibleBands(faces, false);

    try {
        RunStep([this] {
            PrepareStepLayers(false);
            TagSolidsForBands();
            TAbstrAcadObj &acad = *FAcadObj;
            LoadLispFile(acad, VstposFile, true);
            // Pieces of earlier runs carry indices too: only what this explode adds is ours.
            const int before = ax::ToInt(acad.FModelSpace.Get(QStringLiteral("Count")));
            // The tags have to be written before this command, since the tag read back from each
            // piece below is what leads to its panel.
            acad.SendCommandAndWait(ExplodeForBandsCommand());
            const int count = ax::ToInt(acad.FModelSpace.Get(QStringLiteral("Count")));
            for (int i = before; i < count; ++i) {
                const ax::Object item = acad.FModelSpace.CallObject(QStringLiteral("Item"), {i});
                // An entity whose type cannot be read is treated as a region, so its tag still
                // decides whether it belongs to a panel.
                int type = RegionEntityType;
                try {
                    type = ax::ToInt(item.Get(QStringLiteral("EntityType")));
                } catch (const ax::AutomationError &) {
                }
                if (type != RegionEntityType && type != LineEntityType)
                    continue;
                const QVariant tag = GetXDataValue(item, XDataApp, XdInt16);
                // The tag is an index into FDets: a piece tagged 2 goes to the third collected
                // solid. A missing tag becomes -1 and, like an index out of range, leaves the
                // piece alone.
                const int k = ax::IsNull(tag) ? -1 : ax::ToInt(tag);
                if (k >= 0 && k < FCount)
                    FDets[std::size_t(k)]->FParts.push_back({item, {}, {}});
            }
            // Styling waits until all pieces are handed out, because the edge zones of a panel
            // come from the joint box of its pieces.
            for (const auto &det : FDets)
                det->DrawDetailEdges(acad);
        });
    } catch (...) {
        // SetEntityBandStyle and this method both leave the bands table open for its other users,
        // even when the step fails.
        if (!faces.Active())
            faces.Open();
        throw;
    }
    if (!faces.Active())
        faces.Open();
}

// Only a solid with a list number on an unlocked layer gets its index as tag. Other solids are
// written to only when they still carry a tag of 0 or more, which is replaced by -1.
void tPokrDaw::TagSolidsForBands()
{
    TAbstrAcadObj &acad = *FAcadObj;
    for (int i = 0; i < FCount; ++i) {
        tPokrDet &det = *FDets[std::size_t(i)];
        const bool locked = LockedNow(det.FLayer);
        if (!locked && det.FNum > 0) {
            SetXDataValue(det.FSolid, XDataApp, XdInt16, QVariant::fromValue(qint16(i)));
            continue;
        }
        // A tag of an earlier run would have the routine break this solid up too.
        const QVariant tag = GetXDataValue(det.FSolid, XDataApp, XdInt16);
        if (ax::IsNull(tag) || ax::ToInt(tag) < 0)
            continue;
        const TLayer *record = locked ? acad.FLayers->FindByName(det.FLayer) : nullptr;
        const ax::Object layer =
            record ? acad.FDoc.GetObject(QStringLiteral("Layers")).CallObject(QStringLiteral("Item"), {record->Index})
                   : ax::Object();
        // Extended data cannot be written on a locked layer, so the lock is lifted for this one
        // write and put back. For an unlocked layer the object stays empty and both lock changes
        // are skipped.
        if (layer)
            layer.Put(QStringLiteral("Lock"), false);
        SetXDataValue(det.FSolid, XDataApp, XdInt16, QVariant::fromValue(qint16(-1)));
        if (layer)
            layer.Put(QStringLiteral("Lock"), true);
    }
}

// Two passes: the first measures every piece in the panel's own axes and joins the boxes, the
// second compares each piece with the edge zones built from that joint box. Deleting caps during
// the first pass would change the joint box.
void tPokrDet::DrawDetailEdges(TAbstrAcadObj &acad)
{
    if (FParts.empty())
        return;
    TVector3 unionMin, unionMax;
    for (std::size_t i = 0; i < FParts.size(); ++i) {
        TPokrFace &part = FParts[i];
        // The temporary copy is laid flat only to be measured, then deleted. If no copy can be
        // made, the piece is measured where it lies.
        const ax::Object copy = CopyEntityFlatAt(part.Entity, FAxisA, FAxisB, FBoxMin);
        if (copy.IsNull()) {
            BoundingBox(part.Entity, part.FlatMin, part.FlatMax);
        } else {
            BoundingBox(copy, part.FlatMin, part.FlatMax);
            copy.Call(QStringLiteral("Delete"));
        }
        // The first piece sets the joint box; starting from zero vectors would stretch it to the
        // origin.
        if (i == 0) {
            unionMin = part.FlatMin;
            unionMax = part.FlatMax;
            continue;
        }
        unionMin = {std::min(unionMin.X, part.FlatMin.X), std::min(unionMin.Y, part.FlatMin.Y),
                    std::min(unionMin.Z, part.FlatMin.Z)};
        unionMax = {std::max(unionMax.X, part.FlatMax.X), std::max(unionMax.Y, part.FlatMax.Y),
                    std::max(unionMax.Z, part.FlatMax.Z)};
    }
    const std::array<TVector3, 8> zones = BuildEdgeGeometry(unionMin, unionMax);

    for (const TPokrFace &part : FParts) {
        // The check uses the piece's own layer and comes first, because a piece on a locked layer
        // can be neither deleted nor restyled.
        if (LockedIn(acad, ax::ToString(part.Entity.Get(QStringLiteral("Layer")))))
            continue;
        // A line has no normal.
        if (ax::ToInt(part.Entity.Get(QStringLiteral("EntityType"))) != LineEntityType) {
            const TVector3 normal = VarArrayToVector(part.Entity.Get(QStringLiteral("Normal")));
            // For unit vectors a cap gives about 1 or -1 and an edge face about 0. The absolute
            // value catches both caps, and 0.9 allows a tilt of roughly 25 degrees.
            if (std::fabs(DotProduct(FAxisA, normal)) >= 0.9) {
                part.Entity.Call(QStringLiteral("Delete"));
                continue;
            }
        }
        // The zones are four low/high corner pairs, so edge 2 uses entries 4 and 5. A piece must
        // lie wholly inside a zone and the first match wins; a piece that fits none keeps 4 and
        // takes the fifth band key.
        int edge = 4;
        for (int k = 0; k < 4; ++k) {
            const TVector3 &low = zones[std::size_t(2 * k)];
            const TVector3 &high = zones[std::size_t(2 * k + 1)];
            if (PointInBox(low, high, part.FlatMin) && PointInBox(low, high, part.FlatMax)) {
                edge = k;
                break;
            }
        }
        SetEntityBandStyle(part.Entity, FPokr[std::size_t(edge)]);
    }
}

// Locate makes the found band the table's current row, from which the fields below are read. A
// line type of 0 or less leaves the entity's line type as it is, yet the colour is still set.
void tPokrDet::SetEntityBandStyle(const ax::Object &entity, int bandKey)
{
    if (!FaceData)
        return;
    db::Table &faces = FaceData->TFaces;
    if (!faces.Active() || !faces.Locate(QStringLiteral("FKey"), bandKey))
        return;
    const int lineType = faces.FieldByName(QStringLiteral("FLineType")).AsInteger();
    if (lineType > 0) {
        try {
            entity.Put(QStringLiteral("LineType"), GetLineTypeName(lineType));
        } catch (const ax::AutomationError &) {
            // The second try uses the local name, for an AutoCAD that does not accept the first
            // one.
            try {
                entity.Put(QStringLiteral("LineType"), GetLineTypeLocalName(lineType));
            } catch (const ax::AutomationError &) {
                // Neither name is loaded: the piece keeps its line type.
            }
        }
    }
    entity.Put(QStringLiteral("Color"), faces.FieldByName(QStringLiteral("FCadColor")).AsInteger());
    entity.Call(QStringLiteral("Update"));
}
