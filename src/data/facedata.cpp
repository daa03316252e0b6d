/*
 * Prepares the data module for faces.mdb, finds the file and writes the sample names once in the
 * interface language. The constructor sets up fields, rules and labels without opening anything.
 * SetupConnection must choose the file before the connection is opened; the connection's
 * AfterConnect handler then checks the tables and updates the names. An exception from that
 * handler is how an unsuitable file is refused.
 */
#include "data/facedata.h"
#include "data/dbfiles.h"
#include "data/databasefile.h"
#include "platform/win/inifile.h"
#include "platform/win/paths.h"
#include "settings/messages.h"
#include "settings/settings.h"
#include <QDir>

using db::FieldType;

TFaceData *FaceData = nullptr;
bool PriceEchoGuard = false;

TFaceData::TFaceData()
{
    OpenmdbDialog.filter = QStringLiteral("Bands and Sheets DB (faces.mdb)|*.mdb");
    OpenmdbDialog.defaultExt = QStringLiteral("mdb");
    QFaces.SetSQL(QStringLiteral("select FKey,FName,FLineType,FCadColor,FHight,FPrice from TFaces"));
    // Fields come first: AttachRules hooks the change handlers of FPrice and FPricem, which must
    // exist by then.
    CreateFields();
    AttachRules();
    FaceConnect.AfterConnect = [this](db::Connection &) { FaceConnectAfterConnect(); };

    // The field labels follow the interface language; both language files carry them.
    languageTexts_ = std::make_unique<TDataModuleTexts>(
        QStringLiteral("TFaceData"),
        std::vector<db::DataSet *>{&TFaces, &TDSP, &TCutting3Names, &TVersion, &QFaces, &ExecSQL});
}

// The key fields are hidden from the user but needed: the deletion rules and ReadFaceList read
// FKey.
void TFaceData::CreateFields()
{
    TFaces.AddField(QStringLiteral("FKey"), FieldType::AutoInc).SetVisible(false);
    TFaces.AddField(QStringLiteral("FName"), FieldType::String, 50).SetDisplayLabel(QStringLiteral("Name"));
    TFaces.AddField(QStringLiteral("FLineType"), FieldType::Integer)
        .SetDisplayLabel(QStringLiteral("Line type (in Details program)"))
        .SetDisplayWidth(30);
    TFaces.AddField(QStringLiteral("FCadColor"), FieldType::Integer).SetDisplayLabel(QStringLiteral("Line color"));
    TFaces.AddField(QStringLiteral("FHight"), FieldType::Float).SetDisplayLabel(QStringLiteral("Thickness"));
    TFaces.AddField(QStringLiteral("FPrice"), FieldType::Float)
        .SetDisplayLabel(QStringLiteral("Price 1 r/m"))
        .SetDisplayFormat(QStringLiteral("0.00"));
    TFaces.AddField(QStringLiteral("FIsVisible"), FieldType::Boolean).SetVisible(false);
    // ReadFaceList depends on this order, as it takes the rows as they come and its list is to be
    // sorted by name.
    TFaces.SetIndexFieldNames(QStringLiteral("FName"));

    TDSP.AddField(QStringLiteral("FKey"), FieldType::AutoInc).SetVisible(false);
    TDSP.AddField(QStringLiteral("FName"), FieldType::String, 50)
        .SetDisplayLabel(QStringLiteral("Name"))
        .SetDisplayWidth(30);
    // The labels run against the field names: FWidth holds the sheet's length and FHeight its
    // width, and the refusals in TDSPBeforePost follow the labels.
    TDSP.AddField(QStringLiteral("FWidth"), FieldType::Integer).SetDisplayLabel(QStringLiteral("Length"));
    TDSP.AddField(QStringLiteral("FHeight"), FieldType::Integer).SetDisplayLabel(QStringLiteral("Width"));
    TDSP.AddField(QStringLiteral("FPrice"), FieldType::Float)
        .SetDisplayLabel(QStringLiteral("Sheet price"))
        .SetDisplayFormat(QStringLiteral("0.00"));
    TDSP.AddField(QStringLiteral("FPricem"), FieldType::Float)
        .SetDisplayLabel(QStringLiteral("Price 1 sq.m"))
        .SetDisplayFormat(QStringLiteral("0.00"));
    TDSP.AddField(QStringLiteral("FCuttingNum"), FieldType::Integer).SetDisplayLabel(QStringLiteral("No in Cutting3"));
    // CutName stores nothing in TDSP: it shows the FName of the TCutting3Names row whose FKey
    // equals FCuttingNum.
    TDSP.AddLookupField(QStringLiteral("CutName"), FieldType::String, QStringLiteral("FCuttingNum"), TCutting3Names,
                        QStringLiteral("FKey"), QStringLiteral("FName"), 50)
        .SetDisplayLabel(QStringLiteral("Name in Cutting3"))
        .SetDisplayWidth(30);
    TDSP.SetIndexFieldNames(QStringLiteral("FName"));

    TCutting3Names.AddField(QStringLiteral("FKey"), FieldType::Integer);
    TCutting3Names.AddField(QStringLiteral("FName"), FieldType::String, 50);
    TCutting3Names.SetReadOnly(true);

    TVersion.AddField(QStringLiteral("FVersion"), FieldType::Integer);
    TVersion.AddField(QStringLiteral("FLanguage"), FieldType::Integer);

    // These fields match the select list set in the constructor, so a column added to one has to
    // be added to the other.
    QFaces.AddField(QStringLiteral("FKey"), FieldType::Integer).SetVisible(false);
    QFaces.AddField(QStringLiteral("FName"), FieldType::String, 50).SetDisplayLabel(QStringLiteral("Name"));
    QFaces.AddField(QStringLiteral("FLineType"), FieldType::Integer)
        .SetDisplayLabel(QStringLiteral("Line type (in Details program)"))
        .SetDisplayWidth(30);
    QFaces.AddField(QStringLiteral("FCadColor"), FieldType::Integer).SetDisplayLabel(QStringLiteral("Line color"));
    QFaces.AddField(QStringLiteral("FHight"), FieldType::Float).SetDisplayLabel(QStringLiteral("Thickness"));
    QFaces.AddField(QStringLiteral("FPrice"), FieldType::Float)
        .SetDisplayLabel(QStringLiteral("Price 1 r/m"))
        .SetDisplayFormat(QStringLiteral("0.00"));
}

// ---- locating faces.mdb ----

void TFaceData::SetupConnection()
{
    // A guard left set by a price change that was cut short would swallow the next price change.
    PriceEchoGuard = false;
    QString path = ReadDbPath(QStringLiteral("faces.mdb"), kFacesDbPathKey);
    // Comes before LocateDbFile, so that at a first start the copy is in place and the user is not
    // asked. The failure text is passed on and shown only if the file is still missing.
    const QString copyFailure = ProvideDefaultDatabase(path, QStringLiteral("faces.mdb"));
    path = LocateDbFile(path, kFacesDbPathKey, OpenmdbDialog, copyFailure);
    FaceConnect.SetDatabaseName(path);
}

QString TFaceData::ReadDbPath(const QString &fileName, const QString &key)
{
    return win::IniFile(win::DataFolder() + QStringLiteral("kd.ini")).ReadString(QStringLiteral("path"), key, DefaultDbPath(fileName));
}

// Returns the old path when the user cancels, picks the same file or names one that does not
// exist. The result can therefore be a path without a file, and kd.ini is then left as it was.
QString TFaceData::LocateDbFile(const QString &path, const QString &key, vcl::FileDialogOptions &dialog,
                                const QString &copyFailure)
{
    if (win::FileExists(path))
        return path;
    vcl::ShowMessage(WithReason(FormatMsg(msg::AskFacesDbPath, {path}), copyFailure));
    dialog.initialDir = win::ExtractFilePath(path);
    const QString chosen = vcl::OpenFileDialog(dialog);
    if (chosen.isEmpty() || QDir::cleanPath(chosen) == QDir::cleanPath(path) || !win::FileExists(chosen))
        return path;
    // DataFolder makes the folder when it is missing.
    win::IniFile ini(win::DataFolder() + QStringLiteral("kd.ini"));
    ini.WriteString(QStringLiteral("path"), key, chosen);
    UpdateIniFile(ini);
    return chosen;
}

// ---- default names ----

void TFaceData::FaceConnectAfterConnect()
{
    // Throws before any name is written, so another program's database is not changed. TVersion is
    // not among the required tables, so its absence does not fail this check.
    CheckProgramTables(FaceConnect, {QStringLiteral("TFaces"), QStringLiteral("TDSP"), QStringLiteral("TCutting3Names")});
    UpdateDefaultNames();
}

// The result is the number of rows affected; UpdateDefaultNames uses it to notice an update that
// found no row.
int TFaceData::RunStatement(const QString &sql, const QVariantMap &params)
{
    return ExecSQL.ExecSQL(sql, params);
}

// FLanguage marks the work as done: below 1 the names are still to be written, and 1 keeps later
// connects from overwriting names the user has changed. Only a file failure is passed on to the
// connect; any other error ends in a warning and the connect goes on.
void TFaceData::UpdateDefaultNames()
{
    try {
        // Closed first, so that the level is read afresh from the file just connected.
        TVersion.Close();
        TVersion.Open();
        const int language = TVersion.FieldByName(QStringLiteral("FLanguage")).AsInteger();
        if (language < 1) {
            // The names and the level go in together: a failure leaves both, and the next connect
            // tries again.
            db::Transaction transaction(FaceConnect);
            // The place in the list gives the key: alder goes to FKey 1, cherry to 2, beech to 3.
            // Reordering the list would rename the wrong rows. A key no longer in the table is
            // passed over, since the row count is ignored here.
            const QList<msg::Id> materials = {msg::DefMaterialAlder, msg::DefMaterialCherry, msg::DefMaterialBeech};
            for (int i = 0; i < materials.size(); ++i)
                RunStatement(QStringLiteral("update TDSP set FName=:FName where FKey=:FKey"),
                             {{QStringLiteral("FName"), LoadStr(materials[i])}, {QStringLiteral("FKey"), i + 1}});
            // The same mapping for bands, which puts DefBandNone on key 1, the band that cannot be
            // deleted.
            const QList<msg::Id> bands = {msg::DefBandNone, msg::DefBandPvc2mm, msg::DefBandPvc, msg::DefBandPvc1mm,
                                          msg::DefBandPvcAlder};
            for (int i = 0; i < bands.size(); ++i)
                RunStatement(QStringLiteral("update TFaces set FName=:FName where FKey=:FKey"),
                             {{QStringLiteral("FName"), LoadStr(bands[i])}, {QStringLiteral("FKey"), i + 1}});
            // Without its one row TVersion cannot keep the level, and the names would be written
            // again at every connect.
            if (RunStatement(QStringLiteral("update TVersion set FLanguage=1")) == 0)
                throw db::Error(QStringLiteral("TVersion has no row"));
            transaction.Commit();
        }
    } catch (const db::Error &error) {
        // A file that cannot be read or written is no old version: the connect fails with why.
        if (error.IsFileFailure())
            throw;
        vcl::ShowMessage(LoadStr(msg::WarnOldDbVersion));
    } catch (...) {
        vcl::ShowMessage(LoadStr(msg::WarnOldDbVersion));
    }
    // Reached after success and after a warning alike; the table is needed only for the check
    // above.
    TVersion.Close();
}
