// The details list of an article as one AutoCAD table.
#include "details/actable.h"

#include "cad/acadobj.h"
#include "cad/lisproutines.h"
#include "cad/vectors.h"
#include "cad/xdata.h"
#include "details/detlist.h"
#include "platform/vcl/dialogs.h"
#include "platform/win/sysutils.h"
#include "settings/messages.h"

namespace {

// Tables came with AutoCAD 2006 (version 16).
constexpr int FirstTableVersion = 16;
constexpr double InitialColumnWidth = 300;
constexpr int PaperSpace = 0;

// Reads the first two characters of the version text as a number, so a text starting with "16.2"
// gives 16. A text that gives no number, or a failing call, counts as the first version with
// tables, so an unreadable version does not block the command.
int MajorVersion(TAbstrAcadObj &acad)
{
    try {
        bool ok = false;
        const int version = acad.GetAcadVersion().left(2).toInt(&ok);
        return ok ? version : FirstTableVersion;
    } catch (const std::exception &) {
        return FirstTableVersion;
    }
}

bool Flag(const ax::Object &object, const char *member) { return ax::ToBool(object.Get(QLatin1String(member))); }

// The three questions about the current layer; false (after the layer states went back) when
// the user declined. Then the layer is made usable.
bool PrepareCurrentLayer(TAbstrAcadObj &acad)
{
    const ax::Object layer = acad.FDoc.GetObject(QStringLiteral("ActiveLayer"));
    const bool locked = Flag(layer, "Lock");
    const bool frozen = Flag(layer, "Freeze");
    const bool off = !Flag(layer, "LayerOn");
    // A question appears just for a state the layer is in, and the first No ends the chain. All
    // answers are in before the first Put below, so a No never leaves the layer half changed.
    if ((locked && !vcl::MessageYesNo(LoadStr(msg::AskTableLayerLocked))) ||
        (frozen && !vcl::MessageYesNo(LoadStr(msg::AskTableLayerFrozen))) ||
        (off && !vcl::MessageYesNo(LoadStr(msg::AskTableLayerOff)))) {
        acad.RestoreLayerStates();
        return false;
    }
    if (locked)
        layer.Put(QStringLiteral("Lock"), false);
    if (frozen)
        layer.Put(QStringLiteral("Freeze"), false);
    if (off)
        layer.Put(QStringLiteral("LayerOn"), true);
    return true;
}

// Turns the table, drawn flat in the world XY plane, to face the viewer with its insertion
// point at p.
void PlaceFacingViewer(TAbstrAcadObj &acad, const ax::Object &table, const TVector3 &p)
{
    const TVector3 a = TranslatePoint(acad, MakeVector(1, 0, 0));
    const TVector3 b = TranslatePoint(acad, MakeVector(0, 1, 0));
    // The translated origin is subtracted from both translated unit points so that pure directions
    // remain: with o at (5, 0, 0) and a at (6, 0, 0), x is (1, 0, 0).
    const TVector3 o = TranslatePoint(acad, MakeVector(0, 0, 0));
    const TVector3 x = NormalizeVector(AddVectors(a, ScaleVector(o, -1)));
    const TVector3 y = NormalizeVector(AddVectors(b, ScaleVector(o, -1)));
    const TVector3 z = CrossProduct(x, y);
    ax::Matrix m;
    // The fourth column carries p and the rotation part leaves the origin where it is, so a table
    // inserted at 0,0,0 ends with its insertion point at p. Inserted anywhere else, it would land
    // beside p.
    m.m[0] = {x.X, x.Y, x.Z, p.X};
    m.m[1] = {y.X, y.Y, y.Z, p.Y};
    m.m[2] = {z.X, z.Y, z.Z, p.Z};
    m.m[3] = {0, 0, 0, 1};
    table.Call(QStringLiteral("TransformBy"), {ax::FromMatrix(m)});
}

} // namespace

std::vector<TAcColumn> UsedTableColumns()
{
    // Leaving records out renumbers the rest: with the value codes 3, 0, 5, table column 1 shows
    // code 5. Table columns are therefore indexed by this result, not by the settings' records.
    std::vector<TAcColumn> used;
    for (const TAcColumn &column : Settings.AcTable.Columns)
        if (column.Value > 0)
            used.push_back(column);
    return used;
}

void FormatAcadTable(const ax::Object &table, const tparam::TAcTable &heights, const std::vector<TAcColumn> &columns,
                     int count)
{
    const int columnCount = ax::ToInt(table.Get(QStringLiteral("Columns")));
    const int rowCount = ax::ToInt(table.Get(QStringLiteral("Rows")));
    const int curRow = heights.CurRow;
    // columnCount bounds the table and count bounds the vector, which is indexed unchecked; count
    // must not exceed columns.size().
    for (int j = 0; j < columnCount && j < count; ++j) {
        const TAcColumn &column = columns[std::size_t(j)];
        table.Call(QStringLiteral("SetColumnWidth"), {j, column.Width});
        if (curRow - 1 < rowCount) {
            if (!Flag(table, "TitleSuppressed"))
                table.Call(QStringLiteral("SetRowHeight"), {0, heights.TitleHight});
            if (!Flag(table, "HeaderSuppressed")) {
                // The header is the row just above the data. With title and header shown CurRow is
                // 2 and the header is row 1; without a title CurRow is 1 and the header is row 0.
                table.Call(QStringLiteral("SetText"), {curRow - 1, j, MTextEscape(column.Caption)});
                table.Call(QStringLiteral("SetRowHeight"), {curRow - 1, heights.CaptionHeight});
                // The settings count alignments from 0 while AutoCAD's cell alignments start at 1,
                // top left.
                table.Call(QStringLiteral("SetCellAlignment"), {curRow - 1, j, column.Allign + 1});
            }
        }
        for (int r = curRow; r < rowCount; ++r)
            table.Call(QStringLiteral("SetCellAlignment"), {r, j, column.Allign + 1});
    }
}

// Checks the version, the article and the layers first, then asks for the point, adds the table,
// settles its title and header rows, formats it and fills the cells. A refusal at one of the
// checks returns before anything is drawn.
void tDan::PutListToTable()
{
    const std::vector<TAcColumn> used = UsedTableColumns();
    TAbstrAcadObj acad;
    if (MajorVersion(acad) < FirstTableVersion) {
        vcl::ShowMessage(LoadStr(msg::ErrAcadTableVersion));
        return;
    }
    try {
        if (!ConfirmDrawingArticle(acad, FUid, msg::AskWrongDrawingPutTable))
            return;
        acad.AskUnlockLayers();
        // When the user declines, PrepareCurrentLayer has already restored the layer states, so a
        // plain return is enough here.
        if (!PrepareCurrentLayer(acad))
            return;
        // A text style height of 0 means that the style has no fixed height; it then gets the
        // height of the settings. A style with a fixed height keeps its own.
        const ax::Object style = acad.FDoc.GetObject(QStringLiteral("ActiveTextStyle"));
        if (ax::ToDouble(style.Get(QStringLiteral("Height"))) == 0)
            style.Put(QStringLiteral("Height"), double(Settings.Font.Hight));
        CheckTextStyleFont(acad);
        // The point is picked in the drawing, so AutoCAD needs the focus before GetPoint waits for
        // it.
        acad.BringAcadToFront();
        const TVector3 p = VarArrayToVector(acad.FDoc.GetObject(QStringLiteral("Utility"))
                                                .Call(QStringLiteral("GetPoint"),
                                                      {QVariant(), LoadStr(msg::PromptInsertionPoint)}));

        const ax::Object space = ax::ToInt(acad.FDoc.Get(QStringLiteral("ActiveSpace"))) == PaperSpace
                                     ? acad.FDoc.GetObject(QStringLiteral("PaperSpace"))
                                     : acad.FModelSpace;
        // The two extra rows are the title and the header, and each is deleted below when its
        // height setting is under 1. Five details make 7 rows, of which 5 remain with both
        // switched off.
        const ax::Object table =
            space.CallObject(QStringLiteral("AddTable"), {VectorToVarArray(MakeVector(0, 0, 0)), Count() + 2,
                                                          int(used.size()), Settings.AcTable.RowHight,
                                                          InitialColumnWidth});
        PlaceFacingViewer(acad, table, p);

        // A reference into the settings, because FormatAcadTable reads CurRow from the record it
        // is given. It counts the rows kept above the data, so it ends as 0, 1 or 2.
        int &curRow = Settings.AcTable.CurRow;
        curRow = 0;
        if (Settings.AcTable.TitleHight < 1) {
            table.Put(QStringLiteral("TitleSuppressed"), true);
            // curRow stays 0 after this deletion: the header has moved up to row 0, where the next
            // block deletes or counts it.
            table.Call(QStringLiteral("DeleteRows"), {curRow, 1});
        } else {
            // curRow is still 0 and serves as both the row and the column of the title cell.
            table.Call(QStringLiteral("SetText"), {curRow, curRow, MTextEscape(FName)});
            table.Put(QStringLiteral("TitleSuppressed"), false);
            ++curRow;
        }
        if (Settings.AcTable.CaptionHeight < 1) {
            table.Put(QStringLiteral("HeaderSuppressed"), true);
            table.Call(QStringLiteral("DeleteRows"), {curRow, 1});
        } else {
            table.Put(QStringLiteral("HeaderSuppressed"), false);
            ++curRow;
        }
        FormatAcadTable(table, Settings.AcTable, used, int(used.size()));

        QString text;
        for (int i = 0; i < Count(); ++i)
            for (int j = 0; j < int(used.size()); ++j) {
                GetColumnText(i, used[std::size_t(j)].Value, text);
                // Detail i goes to row curRow + i, so with title and header shown detail 0 is
                // written to row 2.
                table.Call(QStringLiteral("SetText"), {curRow + i, j, MTextEscape(text)});
            }
        // The states go back after the last cell is written, since the table lies on the current
        // layer, which may have been unlocked just for this.
        acad.RestoreLayerStates();
    } catch (const win::SilentAbort &) {
        throw;
    } catch (const std::exception &failure) {
        // Escape at the insertion point, like any failure, leaves the layers as they were found.
        bool restored = true;
        try {
            acad.RestoreLayerStates();
        } catch (const std::exception &) {
            restored = false;
        }
        // A cancelled pick is the user's own choice and stays silent, unless putting the layers
        // back failed as well.
        if (!IsUserCancel(failure) || !restored)
            vcl::ShowMessage(LoadStr(msg::ErrAcadAccess));
    }
}
