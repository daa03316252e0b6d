/*
 * Puts a group name or a set of edge bands on the solids of AutoCAD's current selection, asking
 * for a selection when there is none. A banding run happens wholly inside the TGroupPokr
 * constructor: solids are collected, their stored keys read and merged, marking faces drawn, the
 * dialog shown and the chosen keys written back. The reading must come before the writing, since
 * the type read with the old keys goes back into the new string. Once the run has found solids,
 * EndRun clears the selection and the faces, and then gives the layers their states back.
 */
#include "details/grouppokr.h"

#include "cad/acadobj.h"
#include "cad/lisproutines.h"
#include "cad/xdata.h"
#include "data/facedata.h"
#include "data/pokrlist.h"
#include "details/detlist.h"
#include "details/readsolid.h"
#include "details/wgroupname.h"
#include "details/wsetgrouppokr.h"
#include "platform/vcl/dialogs.h"
#include "platform/win/sysutils.h"
#include "settings/messages.h"

#include <QComboBox>
#include <QLineEdit>
#include <algorithm>

namespace {

// The AutoCAD command that lets the user select when nothing is selected yet.
const QString SelectCommand = QStringLiteral("_select ");
const QString ResumeCommand = QStringLiteral("_resume ");

ax::Object PickfirstSet(const TAbstrAcadObj &acad)
{
    return acad.FDoc.GetObject(QStringLiteral("PickfirstSelectionSet"));
}

// A command that used the selection lets go of it, so the next command asks again.
void ClearPickfirst(const TAbstrAcadObj &acad)
{
    win::IgnoreFailure("a selection left over only makes the next command use it",
                       [&] { PickfirstSet(acad).Call(QStringLiteral("Clear")); });
}

int SetCount(const ax::Object &set)
{
    return ax::ToInt(set.Get(QStringLiteral("Count")));
}

// Throws when the entity cannot tell its type. Both callers ask inside IgnoreFailure, so such an
// item is passed over.
bool IsSolid(const ax::Object &entity)
{
    return ax::ToInt(entity.Get(QStringLiteral("EntityType"))) == SolidEntityType;
}

// The thickness axis of a box as the edge numbering has it (1 X, 2 Y, 3 Z): Y when its extent
// is strictly the smallest, else Z when that one is, else X.
int ThicknessTip(const TVector3 &min, const TVector3 &max)
{
    const double dx = max.X - min.X;
    const double dy = max.Y - min.Y;
    const double dz = max.Z - min.Z;
    // A box of 600 x 18 x 400 gives 2. Both comparisons are strict, so a cube falls through to 1.
    if (dy < dx && dy < dz)
        return 2;
    if (dz < dx && dz < dy)
        return 3;
    return 1;
}

double Extent(const TVector3 &min, const TVector3 &max, int tip)
{
    return tip == 1 ? max.X - min.X : tip == 2 ? max.Y - min.Y : max.Z - min.Z;
}

} // namespace

// ---- one selected solid ----

TGroupPokrDet::TGroupPokrDet(ax::Object solid) : FSolid(std::move(solid)) {}

// Without a band string the keys stay at 1 and the type stays empty. The array starts from the
// current keys, so a key the split does not set keeps its value.
void TGroupPokrDet::ReadXData()
{
    GetDetailXDataVectors(FSolid, FFirstAxis, FSecondAxis);
    const QVariant bands = GetXDataValue(FSolid, XDataApp, XdString);
    if (!ax::IsNull(bands)) {
        int keys[5];
        std::copy(FPokr.begin(), FPokr.end(), keys);
        SplitBandString(ax::ToString(bands), keys, FText);
        std::copy(std::begin(keys), std::end(keys), FPokr.begin());
    }
}

void TGroupPokrDet::DrawFaces(TAbstrAcadObj &acad)
{
    const TLayer *layer = acad.FLayers->FindByName(ax::ToString(FSolid.Get(QStringLiteral("Layer"))));
    // A layer missing from the list counts as unlocked. On a locked one the flag set here also
    // makes DeleteFaces and WriteXData leave this detail alone.
    if (layer && layer->Locked) {
        FLocked = true;
        return;
    }
    FCopy = CopyEntityFlat(FSolid, FFirstAxis, FSecondAxis);
    // Without a copy the solid itself is measured.
    const ax::Object &measured = FCopy ? FCopy : FSolid;
    QVariant low, high;
    measured.Call(QStringLiteral("GetBoundingBox"), {ax::Out(low), ax::Out(high)});
    BoxMin = VarArrayToVector(low);
    BoxMax = VarArrayToVector(high);

    const int tip = ThicknessTip(BoxMin, BoxMax);
    // The distance grows with the thickness: a board 18 thick gets its faces 90 units outside its
    // box.
    const auto corners = EdgeFaceCorners(tip, BoxMin, BoxMax, 5 * Extent(BoxMin, BoxMax, tip));
    // The fifth edge has a key but no face, so the loop stops at four.
    for (std::size_t edge = 0; edge < 4; ++edge) {
        const auto &c = corners[edge];
        FFaces[edge] = acad.FModelSpace.CallObject(
            QStringLiteral("Add3DFace"),
            {VectorToVarArray(c[0]), VectorToVarArray(c[1]), VectorToVarArray(c[2]), VectorToVarArray(c[3])});
    }
    for (std::size_t edge = 0; edge < 4; ++edge) {
        FFaces[edge].Put(QStringLiteral("Color"), EdgeFaceColors[edge]);
        FFaces[edge].Call(QStringLiteral("Update"));
    }
}

void TGroupPokrDet::DeleteFaces()
{
    if (FLocked)
        return;
    win::IgnoreFailure("what is left stays in the drawing; the other details are still cleaned up", [this] {
        for (ax::Object &face : FFaces)
            if (face) {
                // The reference is dropped right after the deletion, so a second call deletes
                // nothing twice. The check before it covers a drawing that stopped halfway.
                face.Call(QStringLiteral("Delete"));
                face = {};
            }
        if (FCopy) {
            FCopy.Call(QStringLiteral("Delete"));
            FCopy = {};
        }
    });
}

bool TGroupPokrDet::WriteXData(const TEdgeKeys &keys)
{
    // A locked detail counts as written, so it does not add to the failures the user is told
    // about.
    if (FLocked)
        return true;
    QString text;
    for (int key : keys)
        text += QString::number(key) + QLatin1Char(';');
    // Keys 3, 1, 1, 3, 1 with type "Door" give "3;1;1;3;1;Door;". FText comes from ReadXData;
    // without that call the type in the drawing would be replaced by an empty one.
    text += FText + QLatin1Char(';');
    try {
        SetXDataValue(FSolid, XDataApp, XdString, text);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// ---- the run ----

void MergeBands(TGroupPokr &run, const TEdgeKeys &keys)
{
    // Keys 3, 3, 7 on one edge go from NoKeySeen to 3, stay 3, then become 1. From there the edge
    // stays at 1, whatever the later details hold.
    for (std::size_t edge = 0; edge < 5; ++edge) {
        int &common = run.FCommon[edge];
        if (common == NoKeySeen)
            common = keys[edge];
        else if (common != keys[edge])
            common = 1;
    }
}

TGroupPokr::TGroupPokr()
{
    FCount = 0;
    // The header's zeros would pass for a key already seen, and the first detail with another key
    // would turn the edge to 1.
    FCommon.fill(NoKeySeen);
    FAcadObj = std::make_unique<TAbstrAcadObj>(); // reports a missing AutoCAD and aborts silently
    Run();
}

TGroupPokr::~TGroupPokr()
{
    // The details hold AutoCAD objects, so they go before the connection. Left to the member
    // order, the connection would go first.
    FDets.clear();
    FAcadObj.reset();
}

void TGroupPokr::Run()
{
    TAbstrAcadObj &acad = *FAcadObj;
    bool layersAsked = false;
    try {
        CollectSolids();
        if (FCount == 0) {
            vcl::ShowMessage(LoadStr(msg::ErrSelectionEmpty));
            // Leaves without EndRun: no layer has been asked about and nothing drawn, so there is
            // nothing to restore.
            return;
        }
        acad.AskUnlockLayers();
        // Set after the question has returned; EndRun restores the layer states on the strength of
        // this flag.
        layersAsked = true;
        acad.SetWorldUcs();
        LoadLispFile(acad, SolidanFile, true);
        for (const auto &det : FDets) {
            det->ReadXData();
            MergeBands(*this, det->FPokr);
        }
        BandList = std::make_unique<TPokrList>();
        ChooseAndWrite();
    } catch (const win::SilentAbort &) {
        // Cleans up before passing the abort on to whoever created the run. Other failures end in
        // a message, and the constructor then returns normally.
        EndRun(layersAsked);
        throw;
    } catch (const std::exception &) {
        vcl::ShowMessage(LoadStr(msg::ErrAcadAccess));
    }
    EndRun(layersAsked);
}

void TGroupPokr::CollectSolids()
{
    TAbstrAcadObj &acad = *FAcadObj;
    ax::Object set = PickfirstSet(acad);
    int count = SetCount(set);
    if (count == 0) {
        acad.SendCommandAndWait(SelectCommand);
        acad.BringAcadToFront();
        // Fetched again, because the first set was read before the user selected anything.
        set = PickfirstSet(acad);
        count = SetCount(set);
    }
    FDets.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        win::IgnoreFailure("an item that cannot be read is left out", [&] {
            const ax::Object item = set.CallObject(QStringLiteral("Item"), {i});
            if (IsSolid(item))
                FDets.push_back(std::make_unique<TGroupPokrDet>(item));
        });
    }
    // Counts the solids kept, not the items selected: seven solids and three lines give 7.
    FCount = int(FDets.size());
}

void TGroupPokr::ChooseAndWrite()
{
    // Drawing comes first because it finds out which details are locked, and because the user
    // needs the faces while choosing in the dialog.
    for (const auto &det : FDets)
        det->DrawFaces(*FAcadObj);
    if (std::all_of(FDets.cbegin(), FDets.cend(), [](const auto &det) { return det->FLocked; })) {
        vcl::ShowMessage(LoadStr(msg::ErrAllSelectedLocked));
        return;
    }

    FaceData->ReadFaceList(*BandList);
    // The dialog is kept between runs, so its boxes are filled and positioned afresh each time.
    TWSetGroupPokr &dialog = vcl::MadeOnFirstUse(WSetGroupPokr);
    dialog.FillBandCombos(*BandList);
    dialog.CBLen->setCurrentIndex(BandList->IndexOfId(1));
    for (std::size_t edge = 0; edge < 5; ++edge) {
        QComboBox *box = dialog.CBLenEdge[edge];
        const int index = BandList->IndexOfId(FCommon[edge]);
        // A position beyond the end of the box falls back to its first entry.
        box->setCurrentIndex(index < box->count() ? index : 0);
    }
    // Cancelling writes nothing; Run still removes the faces through EndRun.
    if (dialog.exec() != QDialog::Accepted)
        return;
    for (std::size_t edge = 0; edge < 5; ++edge) {
        const int index = dialog.CBLenEdge[edge]->currentIndex();
        // Only an empty band list leaves a box without a band: the edge gets "No band".
        FChosen[edge] = index >= 0 && index < BandList->FCount() ? BandList->FItems(index).FKey : 1;
    }
    WriteChosenBands();
}

void TGroupPokr::WriteChosenBands()
{
    // One refusal does not stop the others; the user gets a single message with the number of
    // failures.
    int failed = 0;
    for (const auto &det : FDets)
        if (!det->WriteXData(FChosen))
            ++failed;
    if (failed > 0)
        vcl::ShowMessage(FormatMsg(msg::ErrBandsNotWritten, {failed}));
}

void TGroupPokr::EndRun(bool layersAsked)
{
    ClearPickfirst(*FAcadObj);
    for (const auto &det : FDets)
        det->DeleteFaces();
    // BandList is not a member of the run, so it has to be released here.
    BandList.reset();
    if (!layersAsked)
        return;
    try {
        // Comes after the deletions, since AutoCAD does not delete entities on a layer that is
        // locked again. A failure becomes a message here, so it cannot replace an abort that Run
        // is about to rethrow.
        FAcadObj->RestoreLayerStates();
    } catch (const std::exception &) {
        vcl::ShowMessage(LoadStr(msg::ErrAcadAccess));
    }
}

// ---- set group ----

void SetGroupForSelectedSolids()
{
    // The name is asked before AutoCAD is contacted, so cancelling touches nothing there. An empty
    // name is written as it stands, and the import's sorting then treats the solid as ungrouped.
    QString name;
    {
        TWGroupName dialog;
        if (dialog.exec() != QDialog::Accepted)
            return;
        name = dialog.groupEdit->text();
    }
    TAbstrAcadObj acad; // reports a missing AutoCAD and aborts silently
    try {
        ax::Object set = PickfirstSet(acad);
        int count = SetCount(set);
        bool prompted = false;
        if (count == 0) {
            acad.BringAcadToFront();
            acad.SendCommandAndWait(SelectCommand);
            set = PickfirstSet(acad);
            count = SetCount(set);
            prompted = true;
        }
        if (count == 0) {
            vcl::ShowMessage(LoadStr(msg::ErrSelectionEmpty));
            return;
        }
        for (int i = 0; i < count; ++i) {
            win::IgnoreFailure("one item that refuses the name does not stop the others", [&] {
                const ax::Object item = set.CallObject(QStringLiteral("Item"), {i});
                if (IsSolid(item))
                    SetXDataValue(item, XDataGroupApp, XdString, name);
            });
        }
        ClearPickfirst(acad);
        // Sent when this command had to ask for the selection itself; with a selection made
        // beforehand there is nothing to resume.
        if (prompted)
            acad.SendCommand(ResumeCommand);
    } catch (const std::exception &) {
        vcl::ShowMessage(LoadStr(msg::ErrAcadAccess));
    }
}
