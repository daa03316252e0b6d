#pragma once
// The program's own two data modules (its tables, fields, lookups and rules) on fresh copies of
// the shipped databases, with the settings a first start has in a fresh data folder. The target
// links kortelo_data and defines KORTELO_DATABASE_DIR.
#include "../support/largeorder.h"
#include "data/database.h"
#include "data/facedata.h"
#include "settings/settings.h"

#include <QByteArray>
#include <memory>

namespace bench {

// The defaults a first start has: kd.ini is missing from the fresh data folder.
inline void FirstStartSettings(const QString &folder)
{
    qputenv("XDG_DATA_HOME", folder.toUtf8());
    Settings = tparam{};
    Settings.DataPath = folder + QLatin1Char('/');
    LoadKdIniSettings();
}

// Both modules connected (the schema upgrade runs at the connect, as in the program) and made
// the program's current ones; nothing is opened but the connections.
class ProgramData {
public:
    explicit ProgramData(const QString &folder)
        : faces_(std::make_unique<TFaceData>()), base_(std::make_unique<TDataBase>(*faces_))
    {
        FaceData = faces_.get();
        DataBase = base_.get();
        faces_->FaceConnect.SetDatabaseName(CopyDatabase(QStringLiteral("faces.mdb"), folder));
        faces_->FaceConnect.Open();
        base_->ADOConnect.SetDatabaseName(CopyDatabase(QStringLiteral("kortelo_base.mdb"), folder));
        base_->ADOConnect.Open();
    }
    ~ProgramData()
    {
        DataBase = nullptr;
        FaceData = nullptr;
    }
    ProgramData(const ProgramData &) = delete;
    ProgramData &operator=(const ProgramData &) = delete;

    TFaceData &Faces() { return *faces_; }
    TDataBase &Base() { return *base_; }

private:
    std::unique_ptr<TFaceData> faces_;
    std::unique_ptr<TDataBase> base_;
};

} // namespace bench
