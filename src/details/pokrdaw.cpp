// The drawing wizard's run: the number map, collecting the solids, the extents, the layers and
// undo groups shared by the steps, and the first step, moving the panels apart.
#include "details/pokrdaw.h"

#include "cad/acadobj.h"
#include "cad/layers.h"
#include "cad/lisproutines.h"
#include "cad/xdata.h"
#include "data/database.h"
#include "details/detlist.h"
#include "details/wtodrawing.h"
#include "platform/vcl/dialogs.h"
#include "platform/win/sysutils.h"
#include "settings/messages.h"
#include "settings/settings.h"

#include <QCheckBox>
#include <QLineEdit>
#include <chrono>
#include <algorithm>
#include <cmath>

namespace {

TVector3 Minus(const TVector3 &a, const TVector3 &b) { return AddVectors(a, ScaleVector(b, -1)); }

double Length(const TVector3 &v) { return std::sqrt(DotProduct(v, v)); }

bool IsZero(const TVector3 &v) { return v.X == 0 && v.Y == 0 && v.Z == 0; }

// Runs a clean-up step; its failure counts only when nothing failed before it.
void CleanUp(const std::function<void()> &step, std::exception_ptr &failure)
{
    // Catching here lets the next clean-up step run even when this one fails, and keeps the
    // earliest failure as the one reported.
    try {
        step();
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
}

} // namespace

void TSectionRandom::Seed()
{
    generator_.seed(std::mt19937::result_type(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
}

int TSectionRandom::Next() { return std::uniform_int_distribution<int>(0, 3)(generator_); }

void tPokrDet::SetBandsFromString(const QString &text)
{
    int keys[5] = {1, 1, 1, 1, 1};
    QString rest;
    SplitBandString(text, keys, rest);
    std::copy(std::begin(keys), std::end(keys), FPokr.begin());
}

// ---- the run --------------------------------------------------------------------------------

tPokrDaw::tPokrDaw() : FRandom(std::make_unique<TSectionRandom>())
{
    FTextHeight = Settings.Font.Hight;
    FCount = 0;
    db::Table &units = DataBase->TUnits;
    FUid = units.FieldByName(QStringLiteral("UID")).AsInteger();
    FName = units.FieldByName(QStringLiteral("FName")).AsString();
    LoadNumberMapper();
}

tPokrDaw::~tPokrDaw() = default;

// Walks the whole details table, so bound controls are held still meanwhile and the row is put
// back at the end. A row number of 0 or less means there is no row to return to.
void tPokrDaw::LoadNumberMapper()
{
    db::Table &details = DataBase->TDetails;
    FMapper = TCad2NumMapper(details.RecordCount());
    const int current = details.RecNo();
    const db::ControlsDisabled quiet(details);
    for (details.First(); !details.Eof(); details.Next())
        FMapper.Add(details.FieldByName(QStringLiteral("FCadNum")).AsInteger(),
                    details.FieldByName(QStringLiteral("FNum")).AsInteger());
    // The user's current row stays the current row.
    if (current > 0)
        details.SetRecNo(current);
}

void tPokrDaw::Execute()
{
    CollectSolids();
    // CollectSolids leaves this pointer empty when the drawing check gives no drawing, and the run
    // then ends before the dialog is shown.
    if (!FAcadObj)
        return;
    TWToDrawing &dialog = vcl::MadeOnFirstUse(WToDrawing);
    dialog.FPokrDaw = this;
    const int result = dialog.exec();
    // The form outlives this run, so it must not keep a pointer to it.
    dialog.FPokrDaw = nullptr;
    if (result != QDialog::Accepted)
        return;
    win::TryStrToInt(dialog.Edit1->text(), FDistance);
    // Moving goes first: it updates the stored boxes and shifts the solids, so the later steps
    // work at the panels' new places.
    if (dialog.CheckBox1->isChecked())
        MoveDetailsApart();
    if (dialog.CheckBox2->isChecked())
        MarkNumbers();
    if (dialog.CheckBox3->isChecked())
        MarkBands();
    FAcadObj->BringAcadToFront();
}

void tPokrDaw::CollectSolids()
{
    FCount = 0;
    FDets.clear();
    FSideTotals = {};
    FAcadObj = CheckDrawingArticle(FUid);
    if (!FAcadObj)
        return;
    try {
        FAcadObj->SetWorldUcs();
        LoadLispFile(*FAcadObj, SolidanFile, true);
        const ax::Object &space = FAcadObj->FModelSpace;
        const int count = ax::ToInt(space.Get(QStringLiteral("Count")));
        // The scan by index is finished before AddDetail starts writing to the entities.
        std::vector<ax::Object> solids;
        for (int i = 0; i < count; ++i) {
            win::IgnoreFailure<ax::AutomationError>("an entity that cannot be read is no detail of the run", [&] {
                const ax::Object entity = space.CallObject(QStringLiteral("Item"), {i});
                if (ax::ToInt(entity.Get(QStringLiteral("EntityType"))) == SolidEntityType)
                    solids.push_back(entity);
            });
        }
        for (const ax::Object &solid : solids)
            AddDetail(solid);
    } catch (const win::SilentAbort &) {
        // A silent abort goes on to the caller without the message below.
        throw;
    } catch (const std::exception &) {
        vcl::ShowMessage(LoadStr(msg::ErrAcadAccess));
    }
}

// Reads all that the later steps need from one solid and appends it. The position in FDets matters
// afterwards, because the band marks use it as the solid's tag.
void tPokrDaw::AddDetail(const ax::Object &solid)
{
    auto det = std::make_unique<tPokrDet>();
    det->FSolid = solid;
    QVariant low, high;
    solid.Call(QStringLiteral("GetBoundingBox"), {ax::Out(low), ax::Out(high)});
    det->FBoxMin = VarArrayToVector(low);
    det->FBoxMax = VarArrayToVector(high);
    GetDetailXDataVectors(solid, det->FAxisA, det->FAxisB);

    static const TVector3 worldAxes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    det->FThinAxis = 3;
    for (const TVector3 &axis : worldAxes) {
        if (!VectorsEqual(det->FAxisA, axis))
            continue;
        const TVector3 s = Minus(det->FBoxMax, det->FBoxMin);
        // The thickness is the strictly smallest side of the world box: 600 x 16 x 400 gives 1 for
        // Y. On a tie for the smallest, as in 16 x 16 x 600, neither test holds and the answer is
        // 0.
        det->FThinAxis = s.Y < s.X && s.Y < s.Z ? 1 : s.Z < s.X && s.Z < s.Y ? 2 : 0;
        break;
    }

    const QVariant bands = GetXDataValue(solid, XDataApp, XdString);
    if (!ax::IsNull(bands))
        det->SetBandsFromString(ax::ToString(bands));

    det->FLayer = ax::ToString(solid.Get(QStringLiteral("Layer")));
    const QVariant number = GetXDataValue(solid, XDataApp, XdInt32);
    if (!ax::IsNull(number)) {
        det->FCadNum = ax::ToInt(number);
        // FNum is the list number for the drawing number; TagSolidsForBands later demands that it
        // be above 0.
        det->FNum = FMapper.Lookup(det->FCadNum);
    } else if (!LockedNow(det->FLayer)) {
        // Without a number the band marks leave the solid alone.
        SetXDataValue(solid, XDataApp, XdInt16, QVariant::fromValue(qint16(-1)));
    }

    AddBoxToExtents(det->FBoxMin, det->FBoxMax);
    FDets.push_back(std::move(det));
    ++FCount;
}

// The extents only ever grow. After a move they cover both the old and the new place of a panel.
void tPokrDaw::AddBoxToExtents(const TVector3 &min, const TVector3 &max)
{
    const auto widen = [](TVector3 &low, TVector3 &high, const TVector3 &p) {
        low = {std::min(low.X, p.X), std::min(low.Y, p.Y), std::min(low.Z, p.Z)};
        high = {std::max(high.X, p.X), std::max(high.Y, p.Y), std::max(high.Z, p.Z)};
    };
    // The flag is needed because zero vectors are a valid box and would otherwise pull the extents
    // to the origin.
    if (!FHasWorldBox) {
        FWorldMin = min;
        FWorldMax = max;
        FHasWorldBox = true;
    } else {
        widen(FWorldMin, FWorldMax, min);
        widen(FWorldMin, FWorldMax, max);
    }
    for (int corner = 0; corner < 8; ++corner) {
        // Each bit of the counter picks min or max for one axis: corner 5 is binary 101 and gives
        // max X, min Y, max Z. All eight corners are translated, since under a turned view two
        // opposite corners no longer bound the box.
        const TVector3 p{corner & 1 ? max.X : min.X, corner & 2 ? max.Y : min.Y, corner & 4 ? max.Z : min.Z};
        const TVector3 view = TranslatePoint(*FAcadObj, p);
        if (!FHasViewBox) {
            FViewMin = view;
            FViewMax = view;
            FHasViewBox = true;
        } else {
            widen(FViewMin, FViewMax, view);
        }
    }
    FViewMinFlat = {FViewMin.X, FViewMin.Y, 0};
    FViewMaxFlat = {FViewMax.X, FViewMax.Y, 0};
}

// ---- layers and undo groups of the steps ----------------------------------------------------

bool tPokrDaw::LockedNow(const QString &layer) const
{
    const TLayer *record = FAcadObj->FLayers ? FAcadObj->FLayers->FindByName(layer) : nullptr;
    return record && record->Locked;
}

// With a snapshot from an earlier step, its states are applied again and the user is not asked a
// second time. Otherwise the unlock offer comes first, so the snapshot holds the locks as they
// stand after the answer.
void tPokrDaw::PrepareStepLayers(bool record)
{
    TAbstrAcadObj &acad = *FAcadObj;
    if (FLayerStates) {
        acad.FLayers->Assign(*FLayerStates);
        acad.RestoreLayerLocks();
        return;
    }
    acad.AskUnlockLayers();
    if (!record)
        return;
    const int layers = ax::ToInt(acad.FDoc.GetObject(QStringLiteral("Layers")).Get(QStringLiteral("Count")));
    FLayerStates = std::make_unique<TLayers>(layers);
    FLayerStates->Assign(*acad.FLayers);
}

// The work's exception is held back until both clean-ups have run, then thrown again. The layers
// are restored before the group is closed, which keeps that change inside the same AutoCAD undo.
void tPokrDaw::RunStep(const std::function<void()> &work)
{
    TAbstrAcadObj &acad = *FAcadObj;
    acad.FDoc.Call(QStringLiteral("StartUndoMark"));
    std::exception_ptr failure;
    try {
        work();
    } catch (...) {
        failure = std::current_exception();
    }
    CleanUp([&acad] { acad.RestoreLayerStates(); }, failure);
    CleanUp([&acad] { acad.FDoc.Call(QStringLiteral("EndUndoMark")); }, failure);
    if (failure)
        std::rethrow_exception(failure);
}

// ---- step 1: moving apart -------------------------------------------------------------------

void tPokrDaw::MoveDetailsApart()
{
    RunStep([this] {
        PrepareStepLayers(true);
        if (FDets.empty())
            return;
        // Offsets can be left from an earlier call, as MoveDetail does not clear those of solids
        // on locked layers.
        for (const auto &det : FDets)
            det->FOffset = {};
        const TVector3 centre = ScaleVector(AddVectors(FWorldMin, FWorldMax), 0.5);
        static const TVector3 directions[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
        // Each direction starts again from the centre, and the offsets add up: a panel right of
        // and above the centre is pushed along both axes. One that straddles the centre on an axis
        // is not pushed along it.
        for (const TVector3 &direction : directions)
            PlaceApart(centre, direction);
        MoveDetail();
    });
}

// Sweeps a plane outwards, and each stop pushes every panel still wholly beyond it by FDistance.
// With near sides at 10 and 30 from the centre and a distance of 100, the stops at 0 and 10 push
// both and the stop at 30 only the second, giving 200 and 300. The boxes stay unmoved during the
// sweep, so pushes do not affect the stops.
void tPokrDaw::PlaceApart(TVector3 plane, const TVector3 &direction)
{
    for (;;) {
        // The diagonal of the extents is the fallback step: when no panel has a side further out,
        // it carries the plane past them all and the next round ends the loop.
        double best = Length(Minus(FWorldMax, FWorldMin));
        int pushed = 0;
        for (const auto &det : FDets) {
            const double a = DotProduct(Minus(det->FBoxMin, plane), direction);
            const double b = DotProduct(Minus(det->FBoxMax, plane), direction);
            if (a < 0 || b < 0)
                continue; // not wholly beyond the plane
            det->FOffset = AddVectors(det->FOffset, ScaleVector(direction, FDistance));
            ++pushed;
            const double nearest = a < b ? a : b;
            // A panel that touches the plane is pushed but gives no step, as a distance of 0 would
            // keep the plane in place.
            if (nearest < best && nearest != 0)
                best = nearest;
        }
        // A step of 0 (all boxes one point) would push the same details for ever.
        if (pushed == 0 || best == 0)
            return;
        plane = AddVectors(plane, ScaleVector(direction, best));
    }
}

void tPokrDaw::MoveDetail()
{
    for (const auto &det : FDets) {
        if (IsZero(det->FOffset))
            continue;
        // The snapshot taken in PrepareStepLayers tells which layers are locked; a solid on one
        // cannot be moved, so its box stays unchanged too.
        const TLayer *layer = FLayerStates ? FLayerStates->FindByName(det->FLayer) : nullptr;
        if (layer && layer->Locked)
            continue;
        // Move takes a start and an end point, so starting at the origin makes the offset itself
        // the displacement.
        det->FSolid.Call(QStringLiteral("Move"), {VectorToVarArray({}), VectorToVarArray(det->FOffset)});
        det->FBoxMin = AddVectors(det->FBoxMin, det->FOffset);
        det->FBoxMax = AddVectors(det->FBoxMax, det->FOffset);
        // Cleared once applied, so that another call does not move the solid again.
        det->FOffset = {};
        AddBoxToExtents(det->FBoxMin, det->FBoxMax);
    }
}
