#pragma once
// Both data modules on fresh database copies holding one order of two articles, the settings
// record restored after each test, and every file dialog scripted.
#include "data/database.h"
#include "platform/vcl/dialogs.h"
#include "platform/win/ansi.h"
#include "platform/win/sysutils.h"
#include "settings/settings.h"
#include "support/datamodules.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class ExportFixture : public ::testing::Test {
protected:
    // Order 2024-17 of "Client 1": article K12 (quantity 3) with detail 3 (600 x 400, 2 pieces,
    // Oak 16, "ABS 2" on the bottom and top edges and "ABS 0.4" on the left, type Door) and
    // detail 5 (500.25 x 300, 1 piece, White 18, no bands, no type); article L7 (quantity 2) with
    // detail 1 (700 x 350, 4 pieces, Oak 16, "ABS 1" on the top edge, type Shelf).
    void SetUp() override
    {
        saved_ = Settings;
        Settings = tparam{};
        // The program database module writes columns.ini into the data folder when it goes.
        Settings.DataPath = dir.path() + QLatin1Char('/');
        Settings.Unit.Precision = 2;
        testsupport::MakeDataModules(faceData_, dataBase_);
        testsupport::ConnectToFreshCopies(*faceData_, *dataBase_, dir.path());
        Run(FaceData->FaceConnect, {"update TDSP set FName='Oak 16' where FKey=1",
                                    "update TDSP set FName='White 18', FCuttingNum=7 where FKey=3",
                                    "update TFaces set FName='ABS 2' where FKey=2",
                                    "update TFaces set FName='ABS 0.4' where FKey=3",
                                    "update TFaces set FName='ABS 1' where FKey=4"});
        Run(DataBase->ADOConnect,
            {"update TZakaz set FNum='2024-17', FClient='Client 1' where FKey=2",
             "insert into TUnits (FKey, FZakaz, FName, FAmount) values (10, 2, 'K12', 3)",
             "insert into TUnits (FKey, FZakaz, FName, FAmount) values (11, 2, 'L7', 2)",
             Detail(10, 3, 600, 400, 2, 1, {2, 2, 3, 1}, "Door"), Detail(10, 5, 500.25, 300, 1, 3, {1, 1, 1, 1}, ""),
             Detail(11, 1, 700, 350, 4, 1, {1, 4, 1, 1}, "Shelf")});
        testsupport::OpenOrderTables(*faceData_, *dataBase_);
    }
    void TearDown() override
    {
        testsupport::DropDataModules(faceData_, dataBase_);
        Settings = saved_;
    }

    static QString Detail(int unit, int number, double x, double y, int amount, int dsp, std::array<int, 4> bands,
                          const char *type)
    {
        return QStringLiteral("insert into TDetails (FUnits, FNum, Fx, Fy, FAmount, Fh, FPovorot, FPokr0, FPokr1, "
                              "FPokr2, FPokr3, FPokr4, FDSP, FType) values (%1, %2, %3, %4, %5, 16, 2, %6, %7, %8, %9, "
                              "1, %10, '%11')")
            .arg(unit)
            .arg(number)
            .arg(x)
            .arg(y)
            .arg(amount)
            .arg(bands[0])
            .arg(bands[1])
            .arg(bands[2])
            .arg(bands[3])
            .arg(dsp)
            .arg(QLatin1String(type));
    }
    static void Run(db::Connection &connection, const QStringList &statements)
    {
        for (const QString &sql : statements)
            connection.Execute(sql);
    }

    void SelectArticle(const char *name)
    {
        ASSERT_TRUE(DataBase->TUnits.Locate(QStringLiteral("FName"), QString::fromLatin1(name)));
    }
    QString Path(const char *name) const { return dir.path() + QLatin1Char('/') + QLatin1String(name); }
    // The file's text read back from windows-1251; CR LF kept.
    static QString Read(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("<missing>");
        return win::FromAnsi(file.readAll());
    }
    static QByteArray Bytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Lines joined with CR LF, each line ended.
    static QString Lines(const QStringList &lines) { return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"); }

    QTemporaryDir dir;
    vcl::ScopedDialogs dialogs;
    vcl::FileDialogOptions saveDialog;

private:
    tparam saved_;
    std::unique_ptr<TFaceData> faceData_;
    std::unique_ptr<TDataBase> dataBase_;
};
