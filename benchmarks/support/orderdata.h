#pragma once
// The program's settings and data modules as a first start has them, on copies of the shipped
// databases in `folder`, with the shipped order filled with many details (largeorder.h) and made
// current, as the exports find them. The target links kortelo_data and defines
// KORTELO_DATABASE_DIR.
#include "largeorder.h"

#include "data/database.h"
#include "data/facedata.h"
#include "settings/settings.h"

#include <QString>
#include <memory>

namespace bench {

class OrderData {
public:
    OrderData(const QString &folder, int details, int articles)
    {
        qputenv("XDG_DATA_HOME", folder.toUtf8());
        // The defaults a first start has: kd.ini is missing from the fresh data folder.
        Settings = tparam{};
        Settings.DataPath = folder + QLatin1Char('/');
        LoadKdIniSettings();
        FaceData = faceData_.get();
        DataBase = dataBase_.get();
        faceData_->FaceConnect.SetDatabaseName(CopyDatabase(QStringLiteral("faces.mdb"), folder));
        faceData_->FaceConnect.Open();
        dataBase_->ADOConnect.SetDatabaseName(CopyDatabase(QStringLiteral("kortelo_base.mdb"), folder));
        dataBase_->ADOConnect.Open();
        FillOrder(dataBase_->ADOConnect, details, articles);
        faceData_->TFaces.Open();
        faceData_->TDSP.Open();
        dataBase_->TZakaz.Open();
        dataBase_->TUnits.Open();
        dataBase_->TDetails.Open();
        DataBase->TZakaz.Locate(QStringLiteral("FKey"), 2);
    }
    ~OrderData()
    {
        DataBase = nullptr;
        FaceData = nullptr;
    }
    OrderData(const OrderData &) = delete;
    OrderData &operator=(const OrderData &) = delete;

private:
    std::unique_ptr<TFaceData> faceData_ = std::make_unique<TFaceData>();
    std::unique_ptr<TDataBase> dataBase_ = std::make_unique<TDataBase>(*faceData_);
};

} // namespace bench
