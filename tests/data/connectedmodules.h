#pragma once
// Both data modules on fresh copies of the shipped files, connected, with scripted dialogs.
#include "data/database.h"
#include "data/facedata.h"
#include "platform/vcl/dialogs.h"
#include "platform/win/paths.h"
#include "settings/messages.h"
#include "settings/settings.h"
#include "support/databases.h"
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class ConnectedModules : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        oldDataHome_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dir.path().toUtf8());
        Settings.DataPath = win::DataFolder();
        faceData = std::make_unique<TFaceData>();
        dataBase = std::make_unique<TDataBase>(*faceData);
        FaceData = faceData.get();
        DataBase = dataBase.get();
        faceData->FaceConnect.SetDatabaseName(testsupport::CopyBuiltDatabase(QStringLiteral("faces.mdb"), dir.path()));
        faceData->FaceConnect.Open();
        dataBase->ADOConnect.SetDatabaseName(testsupport::CopyBuiltDatabase(QStringLiteral("kortelo_base.mdb"), dir.path()));
        dataBase->ADOConnect.Open();
        ASSERT_TRUE(dialogs->shown.isEmpty());
    }

    void TearDown() override
    {
        dataBase.reset();
        faceData.reset();
        DataBase = nullptr;
        FaceData = nullptr;
        InstallBuiltInMessages();
        if (oldDataHome_.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", oldDataHome_);
    }

    // Runs statements on the program database (base) or faces.mdb before the tables are opened.
    void Base(const QStringList &statements)
    {
        for (const QString &sql : statements)
            dataBase->ADOConnect.Execute(sql);
    }
    void Faces(const QStringList &statements)
    {
        for (const QString &sql : statements)
            faceData->FaceConnect.Execute(sql);
    }
    static QVariant Read(db::Connection &connection, const QString &sql)
    {
        QSqlQuery query(connection.Database());
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
        return query.next() ? query.value(0) : QVariant();
    }
    QVariant ReadBase(const QString &sql) { return Read(dataBase->ADOConnect, sql); }
    QVariant ReadFaces(const QString &sql) { return Read(faceData->FaceConnect, sql); }

    void OpenOrders()
    {
        faceData->TFaces.Open();
        faceData->TDSP.Open();
        dataBase->TZakaz.Open();
        dataBase->TUnits.Open();
        dataBase->TDetails.Open();
    }

    static db::Field &F(db::DataSet &dataSet, const char *name) { return dataSet.FieldByName(QString::fromLatin1(name)); }

    vcl::ScopedDialogs dialogs; // outlives the modules
    QTemporaryDir dir;
    std::unique_ptr<TFaceData> faceData;
    std::unique_ptr<TDataBase> dataBase;

private:
    QByteArray oldDataHome_;
};
