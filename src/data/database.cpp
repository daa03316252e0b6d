/*
 * Builds the order database's data layer and keeps its file up to date. The constructor sets the
 * SQL, master links, fields and rules, and hooks the connection so that connecting checks the
 * tables and then upgrades the schema; SetupConnection has to choose the file before that. Details
 * and statistics take band and material names from the tables of the TFaceData passed in. Column
 * headings pass between the fields and columns.ini, with defaultLabels_ telling which ones the
 * user changed. The functions at the end turn the precision setting into display formats for both
 * modules.
 */
#include "data/database.h"
#include "data/dbfiles.h"
#include "data/databasefile.h"
#include "platform/win/inifile.h"
#include "platform/win/paths.h"
#include "platform/win/sysutils.h"
#include "settings/messages.h"
#include "settings/settings.h"
#include <QDir>
#include <algorithm>

using db::FieldType;

// The constructor does not set this pointer, but the destructor clears it if it still points to
// the object going away. Code that may run without the module has to test it, as
// ApplyPrecisionFormats does.
TDataBase *DataBase = nullptr;

// The order of the steps matters: RememberDefaultLabels walks the fields that CreateFields makes,
// and the language texts come last because they are given the finished data sets. Nothing is
// opened here; the connection gets its file in SetupConnection.
TDataBase::TDataBase(TFaceData &faceData)
{
    OpenmdbDialog.filter = QStringLiteral("Kortelo DB (kortelo_base.mdb)|*.mdb");
    OpenmdbDialog.defaultExt = QStringLiteral("mdb");

    // The two links form a chain: articles belong to the order through FZakaz, and details belong
    // to the article through FUnits. Moving in the orders therefore affects both tables below.
    TUnits.SetMasterLink(TZakaz, QStringLiteral("FZakaz"), QStringLiteral("FKey"));
    TDetails.SetMasterLink(TUnits, QStringLiteral("FUnits"), QStringLiteral("FKey"));

    // Jet's "/" always divides as real numbers; SQLite's divides two integers as integers, so the
    // divisors are written as real numbers (2450 mm of band is 2.45 running metres).
    VUKromka.SetSQL(QStringList{QStringLiteral("select FPokr,sum(FPokrLen)/1000.0 as FPokrLen from VPrepKromka"),
                                QStringLiteral("where FUnits=:punit"), QStringLiteral("group by FPokr"),
                                QStringLiteral("order by FPokr")});
    // The same sum for a whole order, so each length is first multiplied by the number of pieces
    // of its article: 2450 mm in an article ordered 3 times gives 7.35 running metres. The
    // condition on TUnits.FZakaz also drops rows whose article is missing, although the join is an
    // outer one.
    VZKromka.SetSQL(QStringList{
        QStringLiteral("select VPrepKromka.FPokr,sum(VPrepKromka.FPokrLen*TUnits.FAmount)/1000.0 as FPokrLen from VPrepKromka"),
        QStringLiteral("left outer join TUnits on TUnits.FKey=VPrepKromka.FUnits"),
        QStringLiteral("where TUnits.FZakaz=:pzakaz"), QStringLiteral("group by FPokr"), QStringLiteral("order by FPokr")});
    // Sides in millimetres give square millimetres, hence the division by a million: two details
    // of 600 by 400 make 480000 and show as 0.48 square metres.
    VUDSP.SetSQL(QStringList{
        QStringLiteral("select TDetails.FDsp,sum(TDetails.Fx*TDetails.Fy*TDetails.FAmount)/1000000.0 as FDspAmount"),
        QStringLiteral("from TDetails"), QStringLiteral("where TDetails.FUnits=:punit"),
        QStringLiteral("group by TDetails.FDsp"), QStringLiteral("order by TDetails.FDsp")});
    // Multiplies by both quantities, details per article and articles per order. Two details of
    // 600 by 400 in an article ordered 5 times make 2.4 square metres.
    VZDSP.SetSQL(QStringList{
        QStringLiteral("select TDetails.FDsp, sum(TDetails.Fx*TDetails.Fy*TDetails.FAmount*TUnits.FAmount)/1000000.0 as FDspAmount"),
        QStringLiteral("from TDetails"), QStringLiteral("left outer join TUnits on TUnits.FKey=TDetails.FUnits"),
        QStringLiteral("where TUnits.FZakaz=:pzakaz"), QStringLiteral("group by TDetails.FDsp"),
        QStringLiteral("order by TDetails.FDsp")});
    // A count without grouping returns one row even when nothing matches, so a key that is not in
    // use reads as 0 and not as an empty result.
    CheckKromka.SetSQL(QStringLiteral("select count(FPokr) as FAmount from VPrepKromka where FPokr=:p"));
    CheckDSP.SetSQL(QStringLiteral("select count(FKey) as FAmount from TDetails where FDSP=:p"));
    TDetTypePokr.SetSQL(QStringLiteral("select FKey,FName from TDetTypesPokr where FLCID=:pLCID"));

    CreateFields(faceData);
    AttachRules();
    // Must follow CreateFields, since a field made later would have no remembered default. The
    // callback given to the language texts below takes the labels again after a language change.
    RememberDefaultLabels(TDetails);
    ADOConnect.AfterConnect = [this](db::Connection &) { ADOConnectAfterConnect(); };

    // The field labels follow the interface language; both language files carry them.
    languageTexts_ = std::make_unique<TDataModuleTexts>(
        QStringLiteral("TDataBase"),
        std::vector<db::DataSet *>{&TZakaz, &TUnits, &TDetails, &TmpDSP, &TUID, &TDetTypes, &TVersion, &VUKromka,
                                   &VZKromka, &VUDSP, &VZDSP, &CheckKromka, &CheckDSP, &TDetTypePokr, &ExecSQL},
        [this] { RememberDefaultLabels(TDetails); });
}

TDataBase::~TDataBase()
{
    if (DataBase == this) // the bands and sheets rules ask this module while it exists
        DataBase = nullptr;
    // An exception leaving a destructor would end the program. A file that cannot be written is
    // therefore reported to the user here, and other failures are left to the surrounding guard.
    win::IgnoreFailure<win::AnyFailure>("the module goes whatever its last step met", [this] {
        try {
            if (SaveTitlesAtEnd)
                DataModuleDestroy();
        } catch (const win::FileError &error) {
            vcl::ShowError(error.Message());
        }
    });
}

void TDataBase::DataModuleDestroy()
{
    // The destructor calls this from its body, while the tables and their fields still exist;
    // DataBase may already be null by then, so the work here must go through members.
    SaveColumnTitles(TDetails, QStringLiteral("TDetails"));
}

// Declares the fields of each data set in code, so they exist before any file is open and can take
// labels, formats and rules. Visibility is more than looks: LoadColumnTitles and SaveColumnTitles
// skip hidden fields, so hiding or showing one in TDetails also changes what columns.ini holds.
void TDataBase::CreateFields(TFaceData &faceData)
{
    TZakaz.AddField(QStringLiteral("FKey"), FieldType::AutoInc).SetVisible(false);
    TZakaz.AddField(QStringLiteral("FNum"), FieldType::String, 50).SetDisplayLabel(QStringLiteral("No.")).SetDisplayWidth(6);
    TZakaz.AddField(QStringLiteral("FClient"), FieldType::String, 50)
        .SetDisplayLabel(QStringLiteral("Client"))
        .SetDisplayWidth(20);
    TZakaz.AddField(QStringLiteral("FNote"), FieldType::String, 100).SetDisplayLabel(QStringLiteral("Note")).SetDisplayWidth(20);
    TZakaz.SetIndexFieldNames(QStringLiteral("FNum"));

    TUnits.AddField(QStringLiteral("FKey"), FieldType::AutoInc).SetVisible(false);
    TUnits.AddField(QStringLiteral("FZakaz"), FieldType::Integer).SetVisible(false);
    TUnits.AddField(QStringLiteral("FName"), FieldType::String, 10).SetDisplayLabel(QStringLiteral("Code")).SetDisplayWidth(5);
    TUnits.AddField(QStringLiteral("FAmount"), FieldType::Integer).SetDisplayLabel(QStringLiteral("Q-ty in order"));
    TUnits.AddField(QStringLiteral("UID"), FieldType::Integer).SetVisible(false);
    TUnits.AddField(QStringLiteral("FNote"), FieldType::String, 100).SetDisplayLabel(QStringLiteral("Note")).SetDisplayWidth(20);
    // The linking column leads the order, so the articles of one order stand together and are
    // sorted by code within it. TDetails does the same with FUnits and FNum.
    TUnits.SetIndexFieldNames(QStringLiteral("FZakaz;FName"));

    TDetails.AddField(QStringLiteral("FKey"), FieldType::AutoInc).SetVisible(false);
    TDetails.AddField(QStringLiteral("FUnits"), FieldType::Integer).SetVisible(false);
    TDetails.AddField(QStringLiteral("FNum"), FieldType::Integer).SetDisplayLabel(QStringLiteral("No."));
    TDetails.AddField(QStringLiteral("Fx"), FieldType::Float).SetDisplayLabel(QStringLiteral("Length"));
    TDetails.AddField(QStringLiteral("Fy"), FieldType::Float).SetDisplayLabel(QStringLiteral("Width"));
    TDetails.AddField(QStringLiteral("FAmount"), FieldType::Integer).SetDisplayLabel(QStringLiteral("Q-ty"));
    TDetails.AddField(QStringLiteral("Fh"), FieldType::Integer).SetDisplayLabel(QStringLiteral("Thickness"));
    TDetails.AddField(QStringLiteral("Ftip"), FieldType::Integer).SetVisible(false);
    TDetails.AddField(QStringLiteral("FPovorot"), FieldType::Integer).SetVisible(false);
    TDetails.AddField(QStringLiteral("FRotated"), FieldType::Integer).SetVisible(false);
    TDetails.AddField(QStringLiteral("FLayer"), FieldType::String, 50).SetDisplayLabel(QStringLiteral("Layer")).SetDisplayWidth(20);
    TDetails.AddField(QStringLiteral("FGroupName"), FieldType::String, 100)
        .SetDisplayLabel(QStringLiteral("Group"))
        .SetDisplayWidth(20);
    // Added apart from the loop because its type is SmallInt while FPokr1 to FPokr4 are Integer.
    // The five together are the keys of the band lookups below.
    TDetails.AddField(QStringLiteral("FPokr0"), FieldType::SmallInt).SetVisible(false);
    for (int edge = 1; edge <= 4; ++edge)
        TDetails.AddField(QStringLiteral("FPokr%1").arg(edge), FieldType::Integer).SetVisible(false);
    // Edges count from 0 in the field names and from 1 in the labels, so FPokrLen0 is headed
    // "Length1" and FPokrLen3 "Length4". Index 4 is not a straight edge and gets its own label
    // after the loop.
    for (int edge = 0; edge <= 3; ++edge)
        TDetails.AddField(QStringLiteral("FPokrLen%1").arg(edge), FieldType::Integer)
            .SetDisplayLabel(QStringLiteral("Length%1").arg(edge + 1));
    TDetails.AddField(QStringLiteral("FPokrLen4"), FieldType::Integer).SetDisplayLabel(QStringLiteral("Cammed shape"));
    TDetails.AddField(QStringLiteral("FDSP"), FieldType::Integer).SetVisible(false);
    TDetails.AddField(QStringLiteral("FType"), FieldType::String, 50).SetDisplayLabel(QStringLiteral("Type")).SetDisplayWidth(20);
    TDetails.AddField(QStringLiteral("FCadNum"), FieldType::Integer);

    const QString key = QStringLiteral("FKey");
    // Each lookup takes the key in FPokrN, finds the row of the bands table with that FKey and
    // shows its FName. Edge 0 gives Pokr0Name under the heading "Band1", and edge 4 gives
    // Pokr4Name under "Cammed shape".
    for (int edge = 0; edge <= 4; ++edge)
        TDetails.AddLookupField(QStringLiteral("Pokr%1Name").arg(edge), FieldType::String, QStringLiteral("FPokr%1").arg(edge),
                                faceData.TFaces, key, QStringLiteral("FName"), 50)
            .SetDisplayLabel(edge < 4 ? QStringLiteral("Band%1").arg(edge + 1) : QStringLiteral("Cammed shape"))
            .SetDisplayWidth(10);
    TDetails.AddLookupField(QStringLiteral("DSPName"), FieldType::String, QStringLiteral("FDSP"), faceData.TDSP, key,
                            QStringLiteral("FName"), 50)
        .SetDisplayLabel(QStringLiteral("Material"))
        .SetDisplayWidth(20);
    TDetails.AddLookupField(QStringLiteral("DSPCutNum"), FieldType::Integer, QStringLiteral("FDSP"), faceData.TDSP, key,
                            QStringLiteral("FCuttingNum"))
        .SetVisible(false);
    // Widths are looked up for the four edges, while the colours below also cover index 4. Code
    // looping over Pokr4Width would find no such field.
    for (int edge = 0; edge <= 3; ++edge)
        TDetails.AddLookupField(QStringLiteral("Pokr%1Width").arg(edge), FieldType::Float, QStringLiteral("FPokr%1").arg(edge),
                                faceData.TFaces, key, QStringLiteral("FHight"))
            .SetVisible(false);
    for (int edge = 0; edge <= 4; ++edge)
        TDetails.AddLookupField(QStringLiteral("Pokr%1Col").arg(edge), FieldType::Integer, QStringLiteral("FPokr%1").arg(edge),
                                faceData.TFaces, key, QStringLiteral("FCadColor"))
            .SetVisible(false);
    TDetails.SetIndexFieldNames(QStringLiteral("FUnits;FNum"));

    TmpDSP.AddField(QStringLiteral("Код"), FieldType::AutoInc).SetVisible(false);
    TmpDSP.AddField(QStringLiteral("FDSP"), FieldType::Integer);
    TmpDSP.AddField(QStringLiteral("FPokr1"), FieldType::Integer);
    TmpDSP.AddField(QStringLiteral("FPokr2"), FieldType::Integer);
    TmpDSP.AddLookupField(QStringLiteral("DSPName"), FieldType::String, QStringLiteral("FDSP"), faceData.TDSP, key,
                          QStringLiteral("FName"), 50);
    TmpDSP.AddLookupField(QStringLiteral("Pokr1Name"), FieldType::String, QStringLiteral("FPokr1"), faceData.TFaces, key,
                          QStringLiteral("FName"), 50);
    TmpDSP.AddLookupField(QStringLiteral("Pokr2Name"), FieldType::String, QStringLiteral("FPokr2"), faceData.TFaces, key,
                          QStringLiteral("FName"), 50);

    TUID.AddField(QStringLiteral("FKey"), FieldType::AutoInc);
    TUID.AddField(QStringLiteral("Fnum"), FieldType::Integer);

    TDetTypes.AddField(QStringLiteral("Fkey"), FieldType::AutoInc).SetVisible(false);
    TDetTypes.AddField(QStringLiteral("FName"), FieldType::String, 50).SetDisplayLabel(QStringLiteral("Type")).SetDisplayWidth(30);
    for (int edge = 0; edge <= 4; ++edge)
        TDetTypes.AddField(QStringLiteral("FPokr%1").arg(edge), FieldType::Integer).SetVisible(false);
    TDetTypes.AddField(QStringLiteral("FPlane"), FieldType::Integer).SetVisible(false);
    TDetTypes.AddField(QStringLiteral("FNapr"), FieldType::Integer).SetVisible(false);
    TDetTypes.SetIndexFieldNames(QStringLiteral("FName"));

    TVersion.AddField(QStringLiteral("FVersion"), FieldType::Integer);
    TVersion.AddField(QStringLiteral("FLanguage"), FieldType::Integer);

    // The article and order queries select the same column names, so one function serves both
    // pairs and the same grid can show either.
    CreateStatisticsFields(VUKromka, VUDSP, faceData);
    CreateStatisticsFields(VZKromka, VZDSP, faceData);

    CheckKromka.AddField(QStringLiteral("FAmount"), FieldType::Integer);
    CheckDSP.AddField(QStringLiteral("FAmount"), FieldType::Integer);
    TDetTypePokr.AddField(QStringLiteral("FKey"), FieldType::Integer);
    TDetTypePokr.AddField(QStringLiteral("FName"), FieldType::String, 50);
}

// The names of the plain fields must equal the aliases in the select texts set by the constructor:
// FPokr and FPokrLen for bands, FDsp and FDspAmount for materials. Lookup and calculated fields
// have no column in the select; the former read the other module's tables and the latter are
// filled by the calculation rules.
void TDataBase::CreateStatisticsFields(db::Query &bands, db::Query &materials, TFaceData &faceData)
{
    const QString key = QStringLiteral("FKey");
    const QString money = QStringLiteral("0.00");
    bands.AddField(QStringLiteral("FPokr"), FieldType::Integer).SetVisible(false);
    bands.AddLookupField(QStringLiteral("FPokrName"), FieldType::String, QStringLiteral("FPokr"), faceData.TFaces, key,
                         QStringLiteral("FName"), 50)
        .SetDisplayLabel(QStringLiteral("Band"))
        .SetDisplayWidth(30);
    // The format limits what is shown and not what is stored: 2.45 running metres appear with one
    // decimal, but the field keeps the full value.
    bands.AddField(QStringLiteral("FPokrLen"), FieldType::Float)
        .SetDisplayLabel(QStringLiteral("r/m"))
        .SetDisplayFormat(QStringLiteral("0.0"));
    bands.AddLookupField(QStringLiteral("FPokrPrice"), FieldType::Float, QStringLiteral("FPokr"), faceData.TFaces, key,
                         QStringLiteral("FPrice"))
        .SetDisplayLabel(QStringLiteral("Price 1 r/m"))
        .SetDisplayFormat(money);
    bands.AddCalcField(QStringLiteral("FSumma"), FieldType::Float).SetDisplayLabel(QStringLiteral("Sum")).SetDisplayFormat(money);

    materials.AddField(QStringLiteral("FDsp"), FieldType::Integer).SetVisible(false);
    materials.AddLookupField(QStringLiteral("DspName"), FieldType::String, QStringLiteral("FDsp"), faceData.TDSP, key,
                             QStringLiteral("FName"), 50)
        .SetDisplayLabel(QStringLiteral("Material"))
        .SetDisplayWidth(30);
    materials.AddField(QStringLiteral("FDspAmount"), FieldType::Float)
        .SetDisplayLabel(QStringLiteral("sq.m"))
        .SetDisplayFormat(money);
    materials.AddCalcField(QStringLiteral("FPrice"), FieldType::Float)
        .SetDisplayLabel(QStringLiteral("Price 1 sq.m"))
        .SetDisplayFormat(money);
    materials.AddCalcField(QStringLiteral("FSumma"), FieldType::Float)
        .SetDisplayLabel(QStringLiteral("Sum"))
        .SetDisplayFormat(money);
    // Values of the sheet itself, present in the data set but kept out of the grid. The sheet
    // table's FPrice comes in as FPriceL because the name FPrice is already taken by the
    // calculated price per square metre.
    const struct {
        const char *name;
        const char *column;
        FieldType type;
    } hidden[] = {{"DspWidth", "FWidth", FieldType::Integer},
                  {"DspHeight", "FHeight", FieldType::Integer},
                  {"CuttingNum", "FCuttingNum", FieldType::Integer},
                  {"FPriceL", "FPrice", FieldType::Float}};
    for (const auto &lookup : hidden)
        materials.AddLookupField(QString::fromLatin1(lookup.name), lookup.type, QStringLiteral("FDsp"), faceData.TDSP, key,
                                 QString::fromLatin1(lookup.column))
            .SetVisible(false);
}

// ---- locating kortelo_base.mdb ----

void TDataBase::SetupConnection()
{
    const QString fileName = QStringLiteral("kortelo_base.mdb");
    // The path stored in the settings wins, and the default location is the fallback when there is
    // none.
    QString path = ReadKdIniPath(kMainDbPathKey, DefaultDbPath(fileName));
    const QString copyFailure = ProvideDefaultDatabase(path, fileName);
    // Tests for the file itself and not for a copy failure, so the user is asked only when there
    // is nothing to open. A reason for a failed copy is added to the message.
    if (!win::FileExists(path)) {
        vcl::ShowMessage(WithReason(FormatMsg(msg::AskBaseDbPath, {path}), copyFailure));
        OpenmdbDialog.initialDir = win::ExtractFilePath(path);
        const QString chosen = vcl::OpenFileDialog(OpenmdbDialog);
        // Cancelling gives an empty name. Both paths are cleaned before comparing, so
        // "data/./base.mdb" and "data/base.mdb" count as the same file, and choosing the path
        // already found missing changes nothing.
        if (!chosen.isEmpty() && QDir::cleanPath(chosen) != QDir::cleanPath(path) && win::FileExists(chosen)) {
            WriteKdIniPath(kMainDbPathKey, chosen); // a failure here keeps the old path
            path = chosen;
        }
    }
    // Set even when no file was found or chosen; the path then still names the missing file, and
    // it is left to the connect to deal with that.
    ADOConnect.SetDatabaseName(path);
}

// ---- the schema upgrade ----

void TDataBase::ADOConnectAfterConnect()
{
    // Done before the upgrade, whose statements change several of these tables. TVersion is not in
    // the list: if it cannot be opened, UpgradeDatabase reports an old version, unless the failure
    // is one of the file itself.
    CheckProgramTables(ADOConnect, {QStringLiteral("TZakaz"), QStringLiteral("TUnits"), QStringLiteral("TDetails"),
                                    QStringLiteral("TmpDSP"), QStringLiteral("TUID"), QStringLiteral("TDetTypes")});
    UpgradeDatabase();
}

int TDataBase::RunStatement(const QString &sql, const QVariantMap &params)
{
    // Returns the number of rows changed. RaiseLevel depends on it, while the updates of names and
    // texts ignore it.
    return ExecSQL.ExecSQL(sql, params);
}

// Throwing here leaves the enclosing step without its Commit, so the schema changes made in that
// step are rolled back as well.
void TDataBase::RaiseLevel(const QString &sql)
{
    // Without its one row TVersion cannot keep a level, and the step would run at every connect.
    if (RunStatement(sql) == 0)
        throw db::Error(QStringLiteral("TVersion has no row"));
}

bool TDataBase::HasColumn(const QString &table, const QString &column)
{
    // SQLite treats column names without regard to case, so a column "fnote" must count as FNote;
    // adding it again would fail as a duplicate.
    return ADOConnect.GetFieldNames(table).contains(column, Qt::CaseInsensitive);
}

bool TDataBase::AddMissingColumn(const QString &table, const QString &column, const QString &type)
{
    if (HasColumn(table, column))
        return false;
    // Table, column and type are put into the text because SQL cannot take them as bound
    // parameters. They have to be fixed names from the code, as they are in the calls from
    // UpgradeSteps.
    RunStatement(QStringLiteral("alter table %1 add %2 %3").arg(table, column, type));
    // Asks the database again, so a level is not raised on the strength of a statement that left
    // no column behind.
    if (!HasColumn(table, column))
        throw db::Error(QStringLiteral("%1 has no column %2").arg(table, column));
    return true;
}

namespace {

// One step of the upgrade inside the upgrade's transaction: a step that fails is undone alone,
// and the steps before it are kept.
class UpgradeStep {
public:
    explicit UpgradeStep(db::Connection &connection) : connection_(connection)
    {
        // Every step uses the same savepoint name. That works because the steps do not nest: each
        // object goes out of scope, released or rolled back, before the next is made.
        connection_.Execute(QStringLiteral("savepoint UpgradeStep"));
    }
    ~UpgradeStep()
    {
        if (released_)
            return;
        try {
            // Rolling back to a savepoint undoes the changes but keeps the savepoint on the stack,
            // so it must be released as well. The catch is needed because this usually runs while
            // another exception is on its way out, and a second one would end the program.
            connection_.Execute(QStringLiteral("rollback to UpgradeStep"));
            connection_.Execute(QStringLiteral("release UpgradeStep"));
        } catch (...) {
            // The database gave the whole transaction up already.
        }
    }
    UpgradeStep(const UpgradeStep &) = delete;
    UpgradeStep &operator=(const UpgradeStep &) = delete;
    void Commit()
    {
        connection_.Execute(QStringLiteral("release UpgradeStep"));
        // Set after the statement has succeeded. If the release throws, the flag is still false
        // and the destructor tries to roll the step back.
        released_ = true;
    }

private:
    db::Connection &connection_;
    bool released_ = false;
};

} // namespace

// Each step adds only the columns that are missing and raises its level together with its
// changes, so a level is never raised over a column that is not there: a step that fails changes
// nothing, is reported once, and runs again at the next connect. A file that cannot be read or
// written is no old version: the whole upgrade is undone, so the file stays as it was, and the
// connect fails with the database's reason.
void TDataBase::UpgradeDatabase()
{
    // The failures that mean an old file are collected in this flag, so the user sees one message
    // however the upgrade went wrong.
    bool oldVersion = false;
    try {
        db::Transaction upgrade(ADOConnect);
        // The inner block catches a failed step while the transaction is still alive, and control
        // goes on to Commit. If the third step fails, the first two are saved; the steps after it
        // do not run in this connect, because the exception has left UpgradeSteps.
        try {
            UpgradeSteps();
        } catch (const db::Error &error) {
            // Rethrowing skips Commit, which is what keeps a half-readable file unchanged.
            if (error.IsFileFailure())
                throw;
            oldVersion = true;
        } catch (...) {
            oldVersion = true;
        }
        upgrade.Commit();
    } catch (const db::Error &error) {
        // This outer block also sees failures of starting the transaction and of Commit, and sorts
        // them by the same rule.
        if (error.IsFileFailure())
            throw;
        oldVersion = true;
    } catch (...) {
        oldVersion = true;
    }
    if (oldVersion)
        vcl::ShowMessage(LoadStr(msg::WarnOldDbVersion));
    TVersion.Close();
}

void TDataBase::UpgradeSteps()
{
    // A file failure leaves UpgradeDatabase before its closing line, so the table may still be
    // open from an earlier connect. Closing first makes sure the levels are read from the present
    // file.
    TVersion.Close();
    TVersion.Open();
    // Two separate levels, both read once before any step. A file at FVersion 1 and FLanguage 1
    // skips the first two blocks, runs the last two and ends at 1 and 3. A new step needs a higher
    // number and belongs after the existing ones, as each writes its own fixed level.
    const int version = TVersion.FieldByName(QStringLiteral("FVersion")).AsInteger();
    const int language = TVersion.FieldByName(QStringLiteral("FLanguage")).AsInteger();

    if (version < 1) {
        UpgradeStep step(ADOConnect);
        AddMissingColumn(QStringLiteral("TDetails"), QStringLiteral("FGroupName"), QStringLiteral("varchar(100)"));
        RaiseLevel(QStringLiteral("update TVersion set FVersion=1"));
        step.Commit();
    }

    if (language < 1) {
        UpgradeStep step(ADOConnect);
        // The numbers are FKey values of rows in TDetTypes; 9 is not among them, so that row keeps
        // its name. A key the file lacks changes no row and is not an error. The texts are in the
        // language of this one run: once FLanguage is 1 the names are not rewritten, and the
        // user's own changes stay.
        const QList<std::pair<int, msg::Id>> types = {
            {1, msg::DefTypeForeside},      {2, msg::DefTypeMdfForeside},    {3, msg::DefTypeTop},
            {4, msg::DefTypeDrawerUnitSide}, {5, msg::DefTypeShelfUnitSide}, {6, msg::DefTypeShelf},
            {7, msg::DefTypePartitionWall}, {8, msg::DefTypeBottom},        {10, msg::DefTypePedestal},
            {11, msg::DefTypeBoxSide},      {12, msg::DefTypeBoxFront},     {13, msg::DefTypeBoxBack},
            {14, msg::DefTypeBackSide}};
        for (const auto &[key, name] : types)
            RunStatement(QStringLiteral("update TDetTypes set FName=:FName where FKey=:FKey"),
                         {{QStringLiteral("FName"), LoadStr(name)}, {QStringLiteral("FKey"), key}});
        RunStatement(QStringLiteral("update TZakaz set FClient=:FClient where FKey=:FKey"),
                     {{QStringLiteral("FClient"), LoadStr(msg::DefClientSample)}, {QStringLiteral("FKey"), 2}});
        RaiseLevel(QStringLiteral("update TVersion set FLanguage=1"));
        step.Commit();
    }

    if (language < 2) {
        UpgradeStep step(ADOConnect);
        // A file that already has one or both columns passes through and just gets its level
        // raised.
        AddMissingColumn(QStringLiteral("TZakaz"), QStringLiteral("FNote"), QStringLiteral("varchar(100)"));
        AddMissingColumn(QStringLiteral("TUnits"), QStringLiteral("FNote"), QStringLiteral("varchar(100)"));
        RaiseLevel(QStringLiteral("update TVersion set FLanguage=2"));
        step.Commit();
    }

    if (language < 3) {
        UpgradeStep step(ADOConnect);
        // Drawing numbers start as the list numbers, but only in a column made here: numbers
        // already in an existing column are kept.
        if (AddMissingColumn(QStringLiteral("TDetails"), QStringLiteral("FCadNum"), QStringLiteral("integer default 0")))
            RunStatement(QStringLiteral("update TDetails set FCadNum = FNum"));
        // Creating the column, filling it and raising the level stand or fall together. Were the
        // column kept after a failed fill, the next connect would find it present and skip the
        // fill for good.
        RaiseLevel(QStringLiteral("update TVersion set FLanguage=3"));
        step.Commit();
    }
}

// ---- columns.ini ----

void TDataBase::RememberDefaultLabels(db::DataSet &dataSet)
{
    // Keyed by the field object, so equal field names in different tables do not mix. Inserting a
    // key again replaces its value, which lets a language change call this a second time.
    for (const db::Field *field : dataSet.Fields())
        defaultLabels_.insert(field, field->DisplayLabel());
}

void TDataBase::LoadColumnTitles(db::DataSet &dataSet, const QString &section)
{
    // Matched without regard to case, as the file that SaveColumnTitles writes into.
    const QString fileName = win::MatchFileCase(Settings.DataPath + QStringLiteral("columns.ini"));
    // No file is the normal state until headings are saved, and the fields then keep the labels
    // they have.
    if (!win::FileExists(fileName))
        return;
    const win::IniFile ini(fileName);
    // The present label is passed as the fallback, so a heading that is not in the file leaves the
    // field as it was.
    for (db::Field *field : dataSet.Fields())
        if (field->Visible())
            field->SetDisplayLabel(ini.ReadString(section, field->FieldName(), field->DisplayLabel()));
}

void TDataBase::SaveColumnTitles(db::DataSet &dataSet, const QString &section)
{
    win::IniFile ini(Settings.DataPath + QStringLiteral("columns.ini"));
    // Only fields passed to RememberDefaultLabels have a known default; for others the field name
    // stands in for it. Deleting the key matters when the user restores a default heading: for
    // "Length" changed to "L" and back, the old "L" entry would otherwise return at the next load.
    for (const db::Field *field : dataSet.Fields()) {
        if (!field->Visible())
            continue;
        // A heading the user did not change stays out of the file, so the next language's own
        // label shows after a language change.
        if (field->DisplayLabel() == defaultLabels_.value(field, field->FieldName()))
            ini.DeleteKey(section, field->FieldName());
        else
            ini.WriteString(section, field->FieldName(), field->DisplayLabel());
    }
    UpdateIniFile(ini);
}

// ---- detail types ----

void TDataBase::GetDetTypeNames(QStringList &list)
{
    // The caller's list is emptied first, so names do not pile up over repeated calls. The table
    // is left open or closed as it was found.
    list.clear();
    const bool wasOpen = TDetTypes.Active();
    if (!wasOpen)
        TDetTypes.Open();
    const db::Field &name = TDetTypes.FieldByName(QStringLiteral("FName"));
    // Read row by row without moving the table's current row (an editor may show it).
    for (int row = 0; row < TDetTypes.RecordCount(); ++row) {
        // Rows without a name are left out, but an empty text that is not null is added like any
        // other name.
        const QVariant value = name.ValueAt(row);
        if (!value.isNull())
            list << value.toString();
    }
    if (!wasOpen)
        TDetTypes.Close();
}

// ---- display formats ----

QString GetPrecisionFormatZeros()
{
    // A negative setting counts as 0 and gives whole numbers, so the repeat count below cannot go
    // below zero.
    const int precision = std::max(Settings.Unit.Precision, 0);
    return precision == 0 ? QStringLiteral("0") : QStringLiteral("0.") + QString(precision, QLatin1Char('0'));
}

QString GetPrecisionFormatHashes()
{
    const int precision = std::max(Settings.Unit.Precision, 0);
    // "#" shows a decimal only where there is one: with a precision of 2, 2.5 appears as 2.5 here
    // and as 2.50 with the zeros format.
    return precision == 0 ? QStringLiteral("0") : QStringLiteral("0.") + QString(precision, QLatin1Char('#'));
}

// Can be called whichever modules exist, as each is tested on its own. Formats are set on closed
// tables too and then apply when these are opened; Refresh is kept for open ones.
void ApplyPrecisionFormats()
{
    const QString format = GetPrecisionFormatZeros();
    if (FaceData) {
        FaceData->TFaces.FieldByName(QStringLiteral("FHight")).SetDisplayFormat(format);
        if (FaceData->TFaces.Active())
            FaceData->TFaces.Refresh();
        // The query behind the band picker gets the format without a refresh, unlike the two
        // tables.
        FaceData->QFaces.FieldByName(QStringLiteral("FHight")).SetDisplayFormat(format);
    }
    if (DataBase) {
        DataBase->TDetails.FieldByName(QStringLiteral("Fx")).SetDisplayFormat(format);
        DataBase->TDetails.FieldByName(QStringLiteral("Fy")).SetDisplayFormat(format);
        if (DataBase->TDetails.Active())
            DataBase->TDetails.Refresh();
    }
}

double MinDouble(double a, double b)
{
    // Equal values give a. A comparison with NaN is false, so the order of the arguments matters:
    // MinDouble(2.5, NaN) is 2.5, but MinDouble(NaN, 2.5) is NaN.
    return b < a ? b : a;
}
