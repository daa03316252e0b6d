/*
 * Gives tests a fixture whose two data modules are already connected to private copies of the
 * databases in a temporary folder. Setup redirects the data home, creates the modules and connects
 * them, and the statement helpers then run SQL on those open connections.
 */
#pragma once
// Both data modules on fresh copies of the shipped files, connected, with scripted dialogs.
#include "data/database.h"
#include "data/facedata.h"
#include "platform/vcl/dialogs.h"
#include "platform/win/paths.h"
#include "settings/messages.h"
#include "settings/settings.h"
#include "support/datamodules.h"
#include "support/environment.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

class ConnectedModules : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Set before win::DataFolder() is called, so that the path stored in Settings can follow
        // the temporary folder.
        dataHome_.emplace("XDG_DATA_HOME", dir.path().toUtf8());
        Settings.DataPath = win::DataFolder();
        testsupport::MakeDataModules(faceData, dataBase);
        testsupport::ConnectToFreshCopies(*faceData, *dataBase, dir.path());
        // Connecting has to be silent, so that a test later finds only its own dialogs in the
        // list.
        ASSERT_TRUE(dialogs->shown.isEmpty());
    }

    void TearDown() override
    {
        // The modules go first, while the messages and the redirected environment they were used
        // with are still in place.
        testsupport::DropDataModules(faceData, dataBase);
        InstallBuiltInMessages();
        dataHome_.reset();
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
    QVariant ReadBase(const QString &sql) { return testsupport::QueryValue(dataBase->ADOConnect, sql); }
    QVariant ReadFaces(const QString &sql) { return testsupport::QueryValue(faceData->FaceConnect, sql); }

    void OpenOrders() { testsupport::OpenOrderTables(*faceData, *dataBase); }

    static db::Field &F(db::DataSet &dataSet, const char *name) { return dataSet.FieldByName(QString::fromLatin1(name)); }

    vcl::ScopedDialogs dialogs; // outlives the modules
    QTemporaryDir dir;
    std::unique_ptr<TFaceData> faceData;
    std::unique_ptr<TDataBase> dataBase;

private:
    std::optional<testsupport::ScopedEnv> dataHome_;
};
