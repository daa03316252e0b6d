#pragma once
// The program database module on kortelo_base.mdb: its connection, tables, queries and data
// sources, locating the file, the schema upgrade run at every connect, the details' column
// headings kept in columns.ini, and the numeric display formats that follow the precision setting;
// the rules of its tables, unique article ids and the statistics and check queries.
#include "data/facedata.h"
#include "platform/db/connection.h"
#include "platform/db/datasource.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/vcl/dialogs.h"
#include "settings/layouts.h"
#include <QDomDocument>
#include <QHash>
#include <QStringList>
#include <memory>

class TDataBase {
public:
    // The details and the working record look up bands and materials in the other module's tables.
    explicit TDataBase(TFaceData &faceData);
    ~TDataBase(); // runs DataModuleDestroy unless told not to; a failure to write is shown, not thrown
    TDataBase(const TDataBase &) = delete;
    TDataBase &operator=(const TDataBase &) = delete;

    // Saves the details column headings to columns.ini (throws win::FileError when it cannot).
    void DataModuleDestroy();

    // Locates kortelo_base.mdb (by default in the data folder, copied there from the shipped
    // original at the first start; asking for it when missing) and sets the connection's file.
    void SetupConnection();
    void ADOConnectAfterConnect();
    // Brings an old file's schema up to date; reports a failure once and never throws.
    void UpgradeDatabase();

    // columns.ini: the headings of the data set's visible fields, in the given section.
    void LoadColumnTitles(db::DataSet &dataSet, const QString &section);
    // Writes only headings that differ from the field's default label in the current language.
    void SaveColumnTitles(db::DataSet &dataSet, const QString &section);
    // Takes the labels the fields show now as their defaults (done at creation; the language
    // switch does it again after applying the new language's labels).
    void RememberDefaultLabels(db::DataSet &dataSet);

    // Clears the list and adds every detail type's name in the table's order (by name).
    void GetDetTypeNames(QStringList &list);

    // A new article id, unique within the file: the autonumber of a row put into TUID and taken
    // out again, so TUID is empty afterwards.
    int NewUID();

    // ---- table rules (attached at creation) ----
    // A refusal shows its message and aborts silently (win::SilentAbort); the row keeps its edit.
    void TDetailsBeforeInsert(db::DataSet &dataSet); // posts the article; finds MaxDetailNum
    void TDetailsAfterInsert(db::DataSet &dataSet);  // FNum := MaxDetailNum + 1
    void TDetailsBeforeEdit(db::DataSet &dataSet);   // posts the article
    // Drops a row with fewer than three filled fields without a message; requires length, width
    // and quantity; fills the other empty fields with their defaults.
    void TDetailsBeforePost(db::DataSet &dataSet);
    void TDetailsAfterOpen(db::DataSet &dataSet);
    void TUnitsBeforeInsert(db::DataSet &dataSet); // posts the order; refuses without an order
    void TUnitsAfterInsert(db::DataSet &dataSet);
    void TUnitsBeforePost(db::DataSet &dataSet);
    void TUnitsBeforeDelete(db::DataSet &dataSet); // asks for confirmation
    void TZakazBeforeDelete(db::DataSet &dataSet); // asks for confirmation
    void TDetTypesBeforePost(db::DataSet &dataSet);
    void TDetTypePokrBeforeOpen(db::DataSet &dataSet);
    // Deletion rules of faces.mdb's bands and sheets (the data set is that table): band key 1 and
    // bands that details use stay; materials that details use stay. The faces module's own rules
    // call them too, so no window deletes what details use.
    void TFasesBeforeDelete(db::DataSet &dataSet);
    void TDSPBeforeDelete(db::DataSet &dataSet);
    // Calculated fields of the statistics queries: the sums, and the price per square metre.
    void VUKromkaCalcFields(db::DataSet &dataSet);
    void VZKromkaCalcFields(db::DataSet &dataSet);
    void VUDSPCalcFields(db::DataSet &dataSet);
    void VZDSPCalcFields(db::DataSet &dataSet);

    db::Connection ADOConnect{QStringLiteral("ADOConnect")};
    vcl::FileDialogOptions OpenmdbDialog;

    db::Table TZakaz{ADOConnect, QStringLiteral("TZakaz")};
    db::Table TUnits{ADOConnect, QStringLiteral("TUnits")};
    db::Table TDetails{ADOConnect, QStringLiteral("TDetails")};
    db::Table TmpDSP{ADOConnect, QStringLiteral("TmpDSP")};
    db::Table TUID{ADOConnect, QStringLiteral("TUID")};
    db::Table TDetTypes{ADOConnect, QStringLiteral("TDetTypes")};
    db::Table TVersion{ADOConnect, QStringLiteral("TVersion")};

    db::Query VUKromka{ADOConnect, QStringLiteral("VUKromka")};
    db::Query VZKromka{ADOConnect, QStringLiteral("VZKromka")};
    db::Query VUDSP{ADOConnect, QStringLiteral("VUDSP")};
    db::Query VZDSP{ADOConnect, QStringLiteral("VZDSP")};
    db::Query CheckKromka{ADOConnect, QStringLiteral("CheckKromka")};
    db::Query CheckDSP{ADOConnect, QStringLiteral("CheckDSP")};
    db::Query TDetTypePokr{ADOConnect, QStringLiteral("TDetTypePokr")};
    db::Query ExecSQL{ADOConnect, QStringLiteral("ExecSQL")};

    db::DataSource SZakaz{&TZakaz};
    db::DataSource SUnits{&TUnits};
    db::DataSource SDetails{&TDetails};
    db::DataSource STempDSP{&TmpDSP};
    db::DataSource SDetTypes{&TDetTypes};
    db::DataSource SDetTypePokr{&TDetTypePokr};
    db::DataSource SKromka; // the statistics window attaches a band query
    db::DataSource SDsp;    // and a material query

    QDomDocument XMLDoc;

    // While true the details rules of insert, after-insert and post do nothing.
    bool FBulkInsert = false;
    // Cleared by a start that failed, which used no headings: columns.ini keeps what it held.
    bool SaveTitlesAtEnd = true;
    // The highest FNum of the current article's details, found by the details before-insert rule.
    int MaxDetailNum = 0;

private:
    void CreateFields(TFaceData &faceData);
    void AttachRules();
    int OpenCount(db::Query &check, int key);
    void CreateStatisticsFields(db::Query &bands, db::Query &materials, TFaceData &faceData);
    int RunStatement(const QString &sql, const QVariantMap &params = {});
    void UpgradeSteps();
    void RaiseLevel(const QString &sql);
    bool HasColumn(const QString &table, const QString &column);
    // Adds the column of that type unless the table has it; true when it was added.
    bool AddMissingColumn(const QString &table, const QString &column, const QString &type);

    QHash<const db::Field *, QString> defaultLabels_;
    std::unique_ptr<TDataModuleTexts> languageTexts_; // last: gone before the data sets
};

extern TDataBase *DataBase;

// The main window's bands editor: while it is open, the bands table's deletion rule is this
// module's; removing it gives the bands table back its own rule. The same for the sheets editor.
void InstallBandsDeletionRule(TDataBase &dataBase, TFaceData &faceData);
void RemoveBandsDeletionRule(TFaceData &faceData);
void InstallSheetsDeletionRule(TDataBase &dataBase, TFaceData &faceData);
void RemoveSheetsDeletionRule(TFaceData &faceData);

// Sets the display format of band thicknesses and detail lengths and widths from the precision
// setting, and refreshes the open tables that show them.
void ApplyPrecisionFormats();
// "0", or "0." followed by one "0" per decimal of the precision setting ("0.00").
QString GetPrecisionFormatZeros();
// "0", or "0." followed by one "#" per decimal ("0.##": trailing zeros dropped).
QString GetPrecisionFormatHashes();
// b when b < a, otherwise a.
double MinDouble(double a, double b);
