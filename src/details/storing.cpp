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

// FPokr0..FPokr4 and the like, by table edge.
std::array<db::Field *, 5> EdgeFields(db::Table &details, const char *name)
{
    std::array<db::Field *, 5> fields{};
    for (int edge = 0; edge < 5; ++edge)
        fields[std::size_t(edge)] = &F(details, QLatin1String(name) + QString::number(edge));
    return fields;
}

// The details table's fields the list moves, found once per store or load, not at every row.
struct DetailFields {
    db::Table &details;
    db::Field &FNum = F(details, QStringLiteral("FNum"));
    db::Field &FCadNum = F(details, QStringLiteral("FCadNum"));
    db::Field &FAmount = F(details, QStringLiteral("FAmount"));
    db::Field &Fx = F(details, QStringLiteral("Fx"));
    db::Field &Fy = F(details, QStringLiteral("Fy"));
    db::Field &Fh = F(details, QStringLiteral("Fh"));
    db::Field &Ftip = F(details, QStringLiteral("Ftip"));
    db::Field &FPovorot = F(details, QStringLiteral("FPovorot"));
    db::Field &FRotated = F(details, QStringLiteral("FRotated"));
    db::Field &FLayer = F(details, QStringLiteral("FLayer"));
    db::Field &FGroupName = F(details, QStringLiteral("FGroupName"));
    db::Field &FType = F(details, QStringLiteral("FType"));
    db::Field &FDSP = F(details, QStringLiteral("FDSP"));
    db::Field &DSPCutNum = F(details, QStringLiteral("DSPCutNum"));
    std::array<db::Field *, 5> FPokr = EdgeFields(details, "FPokr");
    std::array<db::Field *, 5> FPokrLen = EdgeFields(details, "FPokrLen");
};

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
    const DetailFields field{details};
    details.First();
    while (!details.Eof()) {
        auto det = std::make_unique<tDet>();
        det->FNum = field.FNum.AsInteger();
        det->FCadNum = field.FCadNum.AsInteger();
        det->FAmount = field.FAmount.AsInteger();
        det->Fx = field.Fx.AsFloat();
        det->Fy = field.Fy.AsFloat();
        det->Fh = field.Fh.AsInteger();
        det->Ftip = field.Ftip.AsInteger();
        det->FPovorot = field.FPovorot.AsInteger();
        det->FRotated = field.FRotated.AsInteger();
        det->FLayer = field.FLayer.AsString();
        det->FGroupName = field.FGroupName.AsString();
        det->FType = field.FType.AsString();
        det->FDSP = field.FDSP.AsInteger();
        det->DSPCutNum = field.DSPCutNum.AsInteger();
        for (int edge = 0; edge < 5; ++edge) {
            const std::size_t listEdge = std::size_t(ListEdge(det->FPovorot, edge));
            det->FPokr[listEdge] = field.FPokr[std::size_t(edge)]->AsInteger();
            det->FPokrLen[listEdge] = field.FPokrLen[std::size_t(edge)]->AsInteger();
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
        const DetailFields field{details};
        for (const auto &det : FDets) {
            if (det->FAmount <= 0)
                continue;
            details.Append();
            field.FNum.SetAsInteger(det->FNum);
            field.FCadNum.SetAsInteger(det->FCadNum);
            field.FAmount.SetAsInteger(det->FAmount);
            field.Fx.SetAsFloat(det->Fx);
            field.Fy.SetAsFloat(det->Fy);
            field.Fh.SetAsInteger(det->Fh);
            field.Ftip.SetAsInteger(det->Ftip);
            field.FPovorot.SetAsInteger(det->FPovorot);
            field.FRotated.SetAsInteger(det->FRotated);
            field.FLayer.SetAsString(det->FLayer);
            field.FGroupName.SetAsString(det->FGroupName);
            field.FType.SetAsString(det->FType);
            field.FDSP.SetAsInteger(det->FDSP);
            for (int edge = 0; edge < 5; ++edge) {
                const std::size_t listEdge = std::size_t(ListEdge(det->FPovorot, edge));
                field.FPokr[std::size_t(edge)]->SetAsInteger(det->FPokr[listEdge]);
                field.FPokrLen[std::size_t(edge)]->SetAsInteger(win::RoundToInt(det->FPokrLen[listEdge]));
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
