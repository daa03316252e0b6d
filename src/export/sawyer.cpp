// The Sawyer export.
#include "export/sawyer.h"

#include "data/database.h"
#include "data/databasefile.h"
#include "export/exportframe.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/vcl/dialogs.h"
#include "settings/messages.h"
#include "settings/settings.h"

#include <QFileInfo>
#include <QUuid>
#include <cmath>

namespace {

// The material names of Woody and of the program are compared with the Latin letters a to z
// upper-cased and every other character as it is.
QString UpperLatin(QString text)
{
    for (QChar &c : text)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return text;
}

// Millimetres to metres, rounded to whole millimetres with halves upward.
double WholeMetres(double millimetres)
{
    return std::floor(millimetres + 0.5) / 1000.0;
}

QString NewGuidText()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

QString DesignName()
{
    return DataBase->TZakaz.FieldByName(QStringLiteral("FNum")).AsString() + QLatin1Char('.') +
           DataBase->TUnits.FieldByName(QStringLiteral("FName")).AsString();
}

// The type, else the layer, else "K12.3".
QString DetailName()
{
    const db::Table &details = DataBase->TDetails;
    const QString type = details.FieldByName(QStringLiteral("FType")).AsString();
    if (!type.isEmpty())
        return type;
    const QString layer = details.FieldByName(QStringLiteral("FLayer")).AsString();
    return layer.isEmpty() ? DetailCode() : layer;
}

// The id of the current row that the export ties other rows to. Null (a column a conversion
// left without its numbering) or held by another row too would tie them to nothing, or to that
// row as well: the export stops, and its transaction leaves the file as it was.
int TiedId(db::Table &table, const QString &idField, const QString &rowName)
{
    const db::Field &id = table.FieldByName(idField);
    const QString tableName = table.TableName();
    if (id.IsNull())
        throw db::Error(FormatMsg(msg::ErrSawyerNoId, {tableName, idField, rowName}));
    db::Query rows(table.GetConnection(), QStringLiteral("QIdRows"),
                   QStringLiteral("select count(*) as FCount from %1 where %2 = :id").arg(tableName, idField));
    rows.SetParam(QStringLiteral("id"), id.AsInteger());
    rows.Open();
    if (rows.FieldByName(QStringLiteral("FCount")).AsInteger() != 1)
        throw db::Error(FormatMsg(msg::ErrSawyerIdTwice, {tableName, idField, id.AsInteger()}));
    return id.AsInteger();
}

} // namespace

TSawyerData::TSawyerData()
    : ADOConnection(QStringLiteral("SawyerConnection")),
      TDesign(ADOConnection, QStringLiteral("TDesign"), QStringLiteral("Design")),
      TDetails(ADOConnection, QStringLiteral("TDetails"), QStringLiteral("Details")),
      TClassMat(ADOConnection, QStringLiteral("TClassMat"), QStringLiteral("ClassMat")),
      TMaterials(ADOConnection, QStringLiteral("TMaterials"), QStringLiteral("Materials"))
{
    TDetails.SetMasterLink(TDesign, QStringLiteral("IDGoods"), QStringLiteral("IDGoods"));
    TMaterials.SetMasterLink(TClassMat, QStringLiteral("ClassMaterial"), QStringLiteral("IDClassMat"));
    TDesign.BeforePost = [this](db::DataSet &) { TDesignBeforePost(); };
    TClassMat.BeforePost = [this](db::DataSet &) { TClassMatBeforePost(); };
    TDetails.BeforePost = [this](db::DataSet &) { TDetailsBeforePost(); };
}

void TSawyerData::Connect(const QString &databaseFile)
{
    ADOConnection.SetDatabaseName(databaseFile);
    ADOConnection.Open();
}

void TSawyerData::TDesignBeforePost()
{
    db::Field &guid = TDesign.FieldByName(QStringLiteral("GUID"));
    if (guid.IsNull())
        guid.SetAsString(NewGuidText());
}

void TSawyerData::TClassMatBeforePost()
{
    db::Field &subCategory = TClassMat.FieldByName(QStringLiteral("IDSubCategory"));
    if (subCategory.IsNull())
        subCategory.SetAsInteger(1);
    db::Field &id = TClassMat.FieldByName(QStringLiteral("IDClassMat"));
    if (id.IsNull()) {
        // The first class of an empty table gets 1, not the Null that max() gives.
        db::Query next(ADOConnection, QStringLiteral("QMaxClass"),
                       QStringLiteral("select coalesce(max(IDClassMat), 0) + 1 as FMax from ClassMat"));
        next.Open();
        id.SetAsInteger(next.FieldByName(QStringLiteral("FMax")).AsInteger());
    }
}

void TSawyerData::TDetailsBeforePost()
{
    db::Field &texture = TDetails.FieldByName(QStringLiteral("IsTexture"));
    if (texture.IsNull())
        texture.SetAsBoolean(true);
}

void TSawyerData::OpenProgramClass()
{
    TClassMat.Open();
    const QString className = LoadStr(msg::ProductName);
    if (!TClassMat.Locate(QStringLiteral("NameClass"), className, db::LocateCaseInsensitive)) {
        TClassMat.Append();
        TClassMat.FieldByName(QStringLiteral("NameClass")).SetAsString(className);
        TClassMat.Post();
    }
    TiedId(TClassMat, QStringLiteral("IDClassMat"), className);
    TMaterials.Open();
}

int TSawyerData::GetMaterialId(int materialKey, const QString &name)
{
    const auto cached = FMaterialIds.constFind(materialKey);
    if (cached != FMaterialIds.cend())
        return *cached;
    const QString wanted = UpperLatin(name);
    bool found = false;
    for (TMaterials.First(); !TMaterials.Eof(); TMaterials.Next()) {
        if (UpperLatin(TMaterials.FieldByName(QStringLiteral("Name")).AsString()) == wanted) {
            found = true;
            break;
        }
    }
    if (!found) {
        TMaterials.Append();
        TMaterials.FieldByName(QStringLiteral("Name")).SetAsString(name);
        TMaterials.Post();
    }
    const int id = TiedId(TMaterials, QStringLiteral("IDmaterial"), TMaterials.FieldByName(QStringLiteral("Name")).AsString());
    FMaterialIds.insert(materialKey, id);
    return id;
}

void ExportSawyerDetails(TSawyerData &data, bool wholeOrder)
{
    if (!data.TDesign.Active())
        data.TDesign.Open();
    if (!data.TDetails.Active())
        data.TDetails.Open();
    // All of an article or nothing: a failure leaves the design with its old rows.
    db::Transaction transaction(data.ADOConnection);
    const QString name = DesignName();
    const bool found = data.TDesign.Locate(QStringLiteral("Name"), name, db::LocateCaseInsensitive);
    if (!found) {
        data.TDesign.Append();
        data.TDesign.FieldByName(QStringLiteral("Name")).SetAsString(name);
        data.TDesign.FieldByName(QStringLiteral("Cipher")).SetAsString(
            DataBase->TUnits.FieldByName(QStringLiteral("FName")).AsString());
        data.TDesign.FieldByName(QStringLiteral("Author")).SetAsString(QStringLiteral("brindel"));
        data.TDesign.Post();
    }
    TiedId(data.TDesign, QStringLiteral("IDGoods"), name); // before the rows it holds are deleted
    if (found) {
        while (!data.TDetails.IsEmpty())
            data.TDetails.Delete();
    }
    const db::Table &details = DataBase->TDetails;
    ForEachExportDetailFromLast([&] {
        double length = 0, width = 0;
        ExportCutSize(length, width);
        const int materialId = data.GetMaterialId(details.FieldByName(QStringLiteral("FDSP")).AsInteger(),
                                                  details.FieldByName(QStringLiteral("DSPName")).AsString());
        db::Table &row = data.TDetails;
        row.Append();
        row.FieldByName(QStringLiteral("Name")).SetAsString(DetailName());
        row.FieldByName(QStringLiteral("Sx")).SetAsFloat(WholeMetres(length));
        row.FieldByName(QStringLiteral("Dx")).SetAsFloat(WholeMetres(length));
        row.FieldByName(QStringLiteral("Sy")).SetAsFloat(WholeMetres(width));
        row.FieldByName(QStringLiteral("Dy")).SetAsFloat(WholeMetres(width));
        row.FieldByName(QStringLiteral("Dz")).SetAsFloat(details.FieldByName(QStringLiteral("Fh")).AsFloat() / 1000.0);
        row.FieldByName(QStringLiteral("Qdet")).SetAsInteger(ExportQuantity(wholeOrder));
        row.FieldByName(QStringLiteral("Cipher")).SetAsString(DetailCode());
        row.FieldByName(QStringLiteral("IDmat")).SetAsInteger(materialId);
        row.Post();
    });
    transaction.Commit();
}

void ExportSawyer(bool wholeOrder)
{
    // The workgroup file of the original database engine has no meaning here: only the
    // database file is needed.
    const QString databaseFile = Settings.Sawyer.Mdb;
    if (!QFileInfo(databaseFile).isFile()) {
        vcl::ShowMessage(FormatMsg(msg::ErrSawyerMissingDb, {databaseFile}));
        return;
    }
    TSawyerData data;
    try {
        data.Connect(databaseFile);
    } catch (const std::exception &) {
        vcl::ShowMessage(WithReason(FormatMsg(msg::ErrSawyerConnect, {databaseFile}), FailureReason(std::current_exception())));
        return;
    }
    try {
        // All of the export or nothing: a failure leaves the Woody file as it was.
        db::Transaction transaction(data.ADOConnection);
        data.OpenProgramClass();
        ForEachExportArticle(wholeOrder, [&] { ExportSawyerDetails(data, wholeOrder); });
        transaction.Commit();
        data.ADOConnection.Close();
    } catch (const std::exception &) {
        vcl::ShowMessage(WithReason(LoadStr(msg::ErrSawyerExport),
                                    databaseFile + QStringLiteral(": ") + FailureReason(std::current_exception())));
    }
}
