#pragma once
// The program's two data modules for tests, on fresh copies of the built database files. Header
// only: it needs the data library, which only the tests of the layers above the platform link.
#include "data/database.h"
#include "data/facedata.h"
#include "platform/db/connection.h"
#include "support/databases.h"
#include <QSqlQuery>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace testsupport {

// Makes both modules and installs them as the program's own (FaceData, DataBase).
inline void MakeDataModules(std::unique_ptr<TFaceData> &faceData, std::unique_ptr<TDataBase> &dataBase)
{
    faceData = std::make_unique<TFaceData>();
    dataBase = std::make_unique<TDataBase>(*faceData);
    FaceData = faceData.get();
    DataBase = dataBase.get();
}

// Destroys both modules, the program database's first, and uninstalls them.
inline void DropDataModules(std::unique_ptr<TFaceData> &faceData, std::unique_ptr<TDataBase> &dataBase)
{
    dataBase.reset();
    faceData.reset();
    DataBase = nullptr;
    FaceData = nullptr;
}

// Connects both modules to fresh copies of faces.mdb and kortelo_base.mdb in the folder.
inline void ConnectToFreshCopies(TFaceData &faceData, TDataBase &dataBase, const QString &folder)
{
    faceData.FaceConnect.SetDatabaseName(CopyBuiltDatabase(QStringLiteral("faces.mdb"), folder));
    faceData.FaceConnect.Open();
    dataBase.ADOConnect.SetDatabaseName(CopyBuiltDatabase(QStringLiteral("kortelo_base.mdb"), folder));
    dataBase.ADOConnect.Open();
}

// Opens the bands, the sheets, the orders, the articles and the details.
inline void OpenOrderTables(TFaceData &faceData, TDataBase &dataBase)
{
    faceData.TFaces.Open();
    faceData.TDSP.Open();
    dataBase.TZakaz.Open();
    dataBase.TUnits.Open();
    dataBase.TDetails.Open();
}

// Adds an article of that name to the current order.
inline void AddArticle(TDataBase &dataBase, const QString &name)
{
    dataBase.TUnits.Append();
    dataBase.TUnits.FieldByName(QStringLiteral("FName")).SetAsString(name);
    dataBase.TUnits.Post();
}

// The first value of the first row a select gives; Null when it gives none. A failing select
// fails the test.
inline QVariant QueryValue(db::Connection &connection, const QString &sql)
{
    QSqlQuery query(connection.Database());
    EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
    return query.next() ? query.value(0) : QVariant();
}

} // namespace testsupport
