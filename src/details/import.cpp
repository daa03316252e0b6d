/*
 * Imports the solids of the open drawing's model space into an article, in a chosen order and one
 * at a time. ImportFromDrawing prepares the article id, the optional dialog and the Lisp file,
 * gathers and sorts the solids, then walks the list by the step that goes through ReadSolid. Both
 * sorting methods turn solids into records and leave the ranking to SortDetailsForSort. Failures
 * end up in two flags that tell database trouble from AutoCAD trouble, and a guard restores the
 * layers on the way out.
 */
#include "details/import.h"

#include "cad/acadobj.h"
#include "cad/lisproutines.h"
#include "cad/xdata.h"
#include "data/database.h"
#include "data/facedata.h"
#include "data/pokrlist.h"
#include "details/detlist.h"
#include "details/importwindows.h"
#include "platform/db/error.h"
#include "platform/vcl/dialogs.h"
#include "platform/win/sysutils.h"
#include "settings/messages.h"
#include "settings/settings.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace {

int CompareNames(const QString &a, const QString &b)
{
    return QString::localeAwareCompare(a.toCaseFolded(), b.toCaseFolded());
}

// The distinct names, ascending; names differing only in case count once.
QStringList DistinctNames(const std::vector<TDetailForSort> &details, QString TDetailForSort::*name)
{
    QStringList names;
    for (const TDetailForSort &d : details) {
        const QString &value = d.*name;
        // The first spelling met is the one kept: "Door" followed by "DOOR" leaves "Door".
        if (std::none_of(names.cbegin(), names.cend(), [&](const QString &n) { return CompareNames(n, value) == 0; }))
            names << value;
    }
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return CompareNames(a, b) < 0; });
    return names;
}

// Compares as DistinctNames does, so a name taken from the same details is found whatever its
// case.
int PositionOf(const QStringList &names, const QString &name)
{
    for (int i = 0; i < names.size(); ++i)
        if (CompareNames(names[i], name) == 0)
            return i;
    return -1;
}

} // namespace

void SortDetailsForSort(std::vector<TDetailForSort> &details, bool byGroup, bool byLayer)
{
    // One rank per detail, higher ranks first. With neither option all ranks stay 0 and volume
    // alone decides.
    std::vector<long long> keys(details.size(), 0);
    if (byGroup || byLayer) {
        const QStringList groups = byGroup ? DistinctNames(details, &TDetailForSort::Group) : QStringList();
        const QStringList layers = byLayer ? DistinctNames(details, &TDetailForSort::Layer) : QStringList();
        const long long layerBase = byLayer ? layers.size() + 2 : 0;
        const long long layerWeight = byLayer ? 1 : 0;
        // The weight exceeds any layer part, so layers order details within a group but cannot
        // lift one into another group. With groups A, B and layers L1, L2, layerBase is 4 and the
        // weight 5: A/L1 gets 3 * 5 + 2 + 4 = 21, A/L2 20, B/L1 16, B/L2 15, and ungrouped details
        // 6 and 5.
        const long long groupWeight = byGroup ? layerBase + 1 : 0;
        for (std::size_t i = 0; i < details.size(); ++i) {
            long long k = 0;
            if (byLayer)
                k = (layers.size() - PositionOf(layers, details[i].Layer)) * layerWeight;
            if (byGroup) {
                if (!details[i].Group.isEmpty())
                    k = (groups.size() - PositionOf(groups, details[i].Group) + 1) * groupWeight + k + layerBase;
                else
                    k = k + layerBase;
            }
            keys[i] = k;
        }
    }
    // Selection sort: the highest key, then the largest volume, comes to each position in turn.
    for (std::size_t p = 0; p < details.size(); ++p) {
        std::size_t best = p;
        long long refKey = 0;
        double refVolume = 0;
        for (std::size_t i = p; i < details.size(); ++i) {
            // A detail without a volume is passed over whatever its rank, so it sinks behind those
            // that can be chosen: unread, 5, 9 becomes 9, 5, unread.
            if (!details[i].Volume)
                continue;
            const double volume = *details[i].Volume;
            // Strict comparison: on equal rank and volume the one standing first at that moment is
            // taken. When nothing beats the zero start, best stays at p and the swap changes
            // nothing.
            if (keys[i] > refKey || (keys[i] == refKey && volume > refVolume)) {
                best = i;
                refKey = keys[i];
                refVolume = volume;
            }
        }
        std::swap(details[p], details[best]);
        // The ranks move with their details; otherwise the next pass would compare ranks belonging
        // to others.
        std::swap(keys[p], keys[best]);
    }
}

// ---- the import run ----

namespace {

// Gives the layers their recorded states back when the run ends, however it ends. A failure
// there is reported like any AutoCAD failure of the run, but only when the run has not already
// said so: an AutoCAD that went away fails here as well.
class LayerStatesGuard {
public:
    LayerStatesGuard(TAbstrAcadObj &acad, bool &failed) : acad_(acad), failed_(failed) {}
    ~LayerStatesGuard()
    {
        // A destructor is noexcept by default, so a failure escaping from here would end the
        // program.
        try {
            acad_.RestoreLayerStates();
        } catch (const std::exception &) {
            if (!failed_)
                vcl::ShowMessage(LoadStr(msg::ErrAcadAccess));
            failed_ = true;
        }
    }
    LayerStatesGuard(const LayerStatesGuard &) = delete;
    LayerStatesGuard &operator=(const LayerStatesGuard &) = delete;

private:
    TAbstrAcadObj &acad_;
    // Refers to the run's own flag, so the guard sees failures recorded after it was made and can
    // add its own.
    bool &failed_;
};

// A failure of a database during the run, with the file it came from: what the user is told
// is the database's, not AutoCAD's.
class TImportDatabaseFailure : public std::runtime_error {
public:
    // The message is put together here, while the connection that failed is still known.
    TImportDatabaseFailure(const db::Connection &connection, const db::Error &error)
        : std::runtime_error(error.what()), Text(FormatMsg(msg::ErrImportDatabase, {connection.DatabaseName(), error.Message()}))
    {
    }
    QString Text;
};

// Translates database errors alone; whatever else the step throws passes through unchanged.
void InDatabase(const db::Connection &connection, const std::function<void()> &step)
{
    try {
        step();
    } catch (const db::Error &error) {
        throw TImportDatabaseFailure(connection, error);
    }
}

} // namespace

void tDan::ImportFromDrawing()
{
    TAbstrAcadObj acad; // reports a missing AutoCAD and aborts silently
    FImportFailed = false;
    FImportDatabaseFailed = false;
    // Declared after acad, so it is destroyed while the connection still exists, and before the
    // layers are asked about, so a failure of that question is covered too.
    LayerStatesGuard restore(acad, FImportFailed);
    acad.AskUnlockLayers();
    try {
        // The article id, drawn only for an article that has none yet.
        if (FUid < 0)
            InDatabase(DataBase->ADOConnect, [this] { FUid = DataBase->NewUID(); });
        SetDrawingArticleId(FUid, acad.FDoc);

        if (Settings.Napr.Dlg) {
            // With the setting off, the run has neither dialog nor band list. The list must be
            // read before the boxes are filled from it.
            FDialog = ImportWindows().CreateDetailDialog();
            BandList = std::make_unique<TPokrList>();
            InDatabase(FaceData->FaceConnect, [this] { FaceData->ReadFaceList(*BandList); });
            FDialog->FillBandCombos(*BandList);
            acad.SetWorldUcs();
            acad.BringAcadToFront();
        }

        acad.CopyToSupportPath(SolidanFile, 2, true);
        acad.SendCommandAndWait(LispLoadExpression(SolidanFile));

        // The solids are gathered before any is read, so sorting and stepping back work on a fixed
        // list rather than on positions in the model space.
        std::vector<ax::Object> solids;
        const int count = ax::ToInt(acad.FModelSpace.Get(QStringLiteral("Count")));
        for (int i = 0; i < count; ++i) {
            const ax::Object entity = acad.FModelSpace.CallObject(QStringLiteral("Item"), {i});
            int type = 0;
            try {
                type = ax::ToInt(entity.Get(QStringLiteral("EntityType")));
            } catch (const std::exception &) {
                continue; // an entity that cannot say what it is is no solid of ours
            }
            if (type == SolidEntityType)
                solids.push_back(entity);
        }
        SortSolids(solids);

        BeginPlacements();
        int index = 0;
        int step = 1;
        bool goOn = true;
        // A step of 1 moves on and -1 goes back one solid. Going back from the first gives index
        // -1, which ends the loop, as does passing the last. A drawing without solids does not
        // enter it.
        while (goOn && index >= 0 && index < int(solids.size())) {
            goOn = ReadSolid(solids[std::size_t(index)], acad, step);
            index += step;
        }
    } catch (const win::SilentAbort &) {
        // The flag is set before the rethrow, so the guard adds no message to a silent abort.
        FImportFailed = true;
        EndRun();
        throw;
    } catch (const TImportDatabaseFailure &failure) {
        // This handler must stand before the one for std::exception, which would also catch this
        // type and blame AutoCAD.
        FImportFailed = true;
        FImportDatabaseFailed = true;
        vcl::ShowMessage(failure.Text);
    } catch (const std::exception &) {
        FImportFailed = true;
        vcl::ShowMessage(LoadStr(msg::ErrAcadAccess));
    }
    EndRun();
}

void tDan::EndRun()
{
    // The dialog was filled from BandList and may still refer to it, so it goes first.
    FDialog.reset();
    BandList.reset();
}

void tDan::SortSolids(std::vector<ax::Object> &solids)
{
    const bool byGroup = Settings.Cad.SortDetailsByGroup;
    const bool byLayer = Settings.Cad.SortDetailsByLayer;
    if (!byGroup && !byLayer) {
        SortSolidsByVolume(solids);
        return;
    }
    std::vector<TDetailForSort> details;
    details.reserve(solids.size());
    for (const ax::Object &solid : solids) {
        TDetailForSort d;
        d.Solid = QVariant::fromValue(solid);
        d.Volume = ax::ToDouble(solid.Get(QStringLiteral("Volume")));
        d.Layer = ax::ToString(solid.Get(QStringLiteral("Layer")));
        // A solid without a group name keeps an empty Group, which ranks behind every named group.
        const QVariant group = GetXDataValue(solid, XDataGroupApp, XdString);
        if (!ax::IsNull(group))
            d.Group = ax::ToString(group);
        details.push_back(std::move(d));
    }
    SortDetailsForSort(details, byGroup, byLayer);
    // There is one record per solid, so the sorted records fill the list exactly.
    for (std::size_t i = 0; i < solids.size(); ++i)
        solids[i] = details[i].Solid.value<ax::Object>();
}

void tDan::SortSolidsByVolume(std::vector<ax::Object> &solids)
{
    // Each volume is asked once; one that cannot be read is never chosen ahead of another.
    std::vector<TDetailForSort> details;
    details.reserve(solids.size());
    for (const ax::Object &solid : solids) {
        TDetailForSort d;
        d.Solid = QVariant::fromValue(solid);
        // A failure leaves Volume without a value, which is what the sort checks before comparing.
        win::IgnoreFailure("a volume that cannot be read is never chosen ahead of another",
                           [&] { d.Volume = ax::ToDouble(solid.Get(QStringLiteral("Volume"))); });
        details.push_back(std::move(d));
    }
    SortDetailsForSort(details, false, false);
    for (std::size_t i = 0; i < solids.size(); ++i)
        solids[i] = details[i].Solid.value<ax::Object>();
}
