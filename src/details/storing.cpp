// Storing and loading the details list: the current article's rows of the details table.
#include "data/database.h"
#include "data/databasefile.h"
#include "details/detlist.h"
#include "platform/vcl/dialogs.h"
#include "platform/win/sysutils.h"
#include "settings/messages.h"

namespace {

db::Field &F(db::DataSet &dataSet, const QString &name) { return dataSet.FieldByName(name); }

// The list edge held by table edge 0..3: a turned detail (FPovorot other than 2) keeps its list
// edges 3, 2, 0, 1 there. Edge 4 is never moved.
std::array<int, 4> TableEdgeOrder(int povorot)
{
    if (povorot == 2)
        return {0, 1, 2, 3};
    return {3, 2, 0, 1};
}

int ListEdge(int povorot, int tableEdge)
{
    return tableEdge == 4 ? 4 : TableEdgeOrder(povorot)[std::size_t(tableEdge)];
}

QString Column(const char *name, int edge) { return QLatin1String(name) + QString::number(edge); }

} // namespace

void tDan::LoadFromDatabase()
{
    db::Table &details = DataBase->TDetails;
    if (!details.Active()) {
        vcl::ShowMessage(LoadStr(msg::ErrReadData));
        return;
    }
    db::Table &units = DataBase->TUnits;
    FUnitKey = F(units, QStringLiteral("FKey")).AsInteger();
    // The grid showing the details follows once, at the end, not at every row.
    const db::ControlsDisabled quiet(details);
    details.SetIndexFieldNames(QStringLiteral("FUnits;FNum"));
    details.First();
    while (!details.Eof()) {
        auto det = std::make_unique<tDet>();
        det->FNum = F(details, QStringLiteral("FNum")).AsInteger();
        det->FCadNum = F(details, QStringLiteral("FCadNum")).AsInteger();
        det->FAmount = F(details, QStringLiteral("FAmount")).AsInteger();
        det->Fx = F(details, QStringLiteral("Fx")).AsFloat();
        det->Fy = F(details, QStringLiteral("Fy")).AsFloat();
        det->Fh = F(details, QStringLiteral("Fh")).AsInteger();
        det->Ftip = F(details, QStringLiteral("Ftip")).AsInteger();
        det->FPovorot = F(details, QStringLiteral("FPovorot")).AsInteger();
        det->FRotated = F(details, QStringLiteral("FRotated")).AsInteger();
        det->FLayer = F(details, QStringLiteral("FLayer")).AsString();
        det->FGroupName = F(details, QStringLiteral("FGroupName")).AsString();
        det->FType = F(details, QStringLiteral("FType")).AsString();
        det->FDSP = F(details, QStringLiteral("FDSP")).AsInteger();
        det->DSPCutNum = F(details, QStringLiteral("DSPCutNum")).AsInteger();
        for (int edge = 0; edge < 5; ++edge) {
            const std::size_t listEdge = std::size_t(ListEdge(det->FPovorot, edge));
            det->FPokr[listEdge] = F(details, Column("FPokr", edge)).AsInteger();
            det->FPokrLen[listEdge] = F(details, Column("FPokrLen", edge)).AsInteger();
        }
        if (det->FCadNum > FMaxCadNum)
            FMaxCadNum = det->FCadNum;
        FDets.push_back(std::move(det));
        details.Next();
    }
    details.First();
    FUid = F(units, QStringLiteral("UID")).AsInteger();
}

void tDan::SaveToDatabase()
{
    db::Table &details = DataBase->TDetails;
    db::Table &units = DataBase->TUnits;
    if (!details.Active()) {
        vcl::ShowMessage(LoadStr(msg::ErrModifyDetails));
        return;
    }
    // A list cut short by a failure replaces the stored rows only when the user says so.
    const msg::Id question = FImportDatabaseFailed ? msg::AskStoreImportBrokenByDatabase : msg::AskStorePartialImport;
    if (FImportFailed && !vcl::MessageYesNo(FormatMsg(question, {Count()}), vcl::DefaultButton::No))
        return;

    // The old rows go, the new ones and the article id come, all or nothing: a failure on the way
    // leaves the article as it was.
    DataBase->FBulkInsert = true;
    try {
        // The grid showing the details follows once, at the end, not at every row stored.
        const db::ControlsDisabled quiet(details);
        db::Transaction transaction(DataBase->ADOConnect);
        // Every row the file holds for the article goes, also rows that came after this window
        // loaded its own: the list replaces the article's details whole and is never doubled.
        DataBase->ExecSQL.ExecSQL(QStringLiteral("delete from TDetails where FUnits=:FUnits"),
                                  {{QStringLiteral("FUnits"), F(units, QStringLiteral("FKey")).AsInteger()}});
        details.Refresh();
        for (const auto &det : FDets) {
            if (det->FAmount <= 0)
                continue;
            details.Append();
            F(details, QStringLiteral("FNum")).SetAsInteger(det->FNum);
            F(details, QStringLiteral("FCadNum")).SetAsInteger(det->FCadNum);
            F(details, QStringLiteral("FAmount")).SetAsInteger(det->FAmount);
            F(details, QStringLiteral("Fx")).SetAsFloat(det->Fx);
            F(details, QStringLiteral("Fy")).SetAsFloat(det->Fy);
            F(details, QStringLiteral("Fh")).SetAsInteger(det->Fh);
            F(details, QStringLiteral("Ftip")).SetAsInteger(det->Ftip);
            F(details, QStringLiteral("FPovorot")).SetAsInteger(det->FPovorot);
            F(details, QStringLiteral("FRotated")).SetAsInteger(det->FRotated);
            F(details, QStringLiteral("FLayer")).SetAsString(det->FLayer);
            F(details, QStringLiteral("FGroupName")).SetAsString(det->FGroupName);
            F(details, QStringLiteral("FType")).SetAsString(det->FType);
            F(details, QStringLiteral("FDSP")).SetAsInteger(det->FDSP);
            for (int edge = 0; edge < 5; ++edge) {
                const std::size_t listEdge = std::size_t(ListEdge(det->FPovorot, edge));
                F(details, Column("FPokr", edge)).SetAsInteger(det->FPokr[listEdge]);
                F(details, Column("FPokrLen", edge)).SetAsInteger(win::RoundToInt(det->FPokrLen[listEdge]));
            }
            details.Post();
        }
        units.Edit();
        F(units, QStringLiteral("UID")).SetAsInteger(FUid);
        units.Post();
        transaction.Commit();
    } catch (const std::exception &) {
        DataBase->FBulkInsert = false;
        if (details.State() != db::DataSetState::Browse && details.Active())
            details.Cancel();
        if (units.State() != db::DataSetState::Browse && units.Active())
            units.Cancel();
        vcl::ShowMessage(WithReason(LoadStr(msg::ErrModifyDetails), FailureReason(std::current_exception())));
        return;
    }
    DataBase->FBulkInsert = false;
}
