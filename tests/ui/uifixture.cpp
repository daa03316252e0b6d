#include "uifixture.h"

#include "platform/win/paths.h"
#include "support/databases.h"

#include <QTimer>

void UiTest::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    savedSettings_ = Settings;
    oldDataHome_ = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    Settings.DataPath = win::DataFolder();
    LoadKdIniSettings();

    faceData = std::make_unique<TFaceData>();
    dataBase = std::make_unique<TDataBase>(*faceData);
    FaceData = faceData.get();
    DataBase = dataBase.get();
    faceData->FaceConnect.SetDatabaseName(testsupport::CopyBuiltDatabase(QStringLiteral("faces.mdb"), dir.path()));
    faceData->FaceConnect.Open();
    dataBase->ADOConnect.SetDatabaseName(testsupport::CopyBuiltDatabase(QStringLiteral("kortelo_base.mdb"), dir.path()));
    dataBase->ADOConnect.Open();
    faceData->TFaces.Open();
    faceData->TDSP.Open();
    dataBase->TZakaz.Open();
    dataBase->TUnits.Open();
    dataBase->TDetails.Open();
    dataBase->TmpDSP.Open();
    dataBase->TUnits.Append();
    dataBase->TUnits.FieldByName(QStringLiteral("FName")).SetAsString(QStringLiteral("Kitchen"));
    dataBase->TUnits.Post();
    db::Table &details = dataBase->TDetails;
    details.Append();
    details.FieldByName(QStringLiteral("Fx")).SetAsFloat(600);
    details.FieldByName(QStringLiteral("Fy")).SetAsFloat(400);
    details.FieldByName(QStringLiteral("FAmount")).SetAsInteger(1);
    for (int edge = 0; edge < 5; ++edge)
        details.FieldByName(QStringLiteral("FPokr%1").arg(edge)).SetAsInteger(edge < 4 ? edge + 2 : 1);
    details.Post();
}

void UiTest::TearDown()
{
    DataBase = nullptr;
    FaceData = nullptr;
    dataBase.reset();
    faceData.reset();
    Settings = savedSettings_;
    if (oldDataHome_.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldDataHome_);
}

int UiTest::RunModal(QDialog &dialog, const std::function<void()> &user)
{
    bool ran = false;
    QTimer::singleShot(0, &dialog, [&] {
        ran = true;
        user();
        if (dialog.isVisible()) {
            ADD_FAILURE() << "the dialog stayed open";
            dialog.QDialog::done(QDialog::Rejected);
        }
    });
    const int result = dialog.exec();
    EXPECT_TRUE(ran);
    return result;
}

QVariant UiTest::Value(db::DataSet &dataSet, const QString &field) const
{
    return dataSet.FieldByName(field).Value();
}

void UiTest::Execute(const QString &sql) { dataBase->ADOConnect.Execute(sql); }
