/*
 * Builds and tears down the database world that the window tests run in, and drives modal dialogs
 * from a callback. The settings are copied before they are changed and put back after the data
 * modules are gone.
 */
#include "uifixture.h"

#include "platform/win/paths.h"
#include "support/datamodules.h"

#include <QTimer>

void UiTest::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    savedSettings_ = Settings;
    dataHome_.emplace("XDG_DATA_HOME", dir.path().toUtf8());
    // Computed after XDG_DATA_HOME points into the temporary directory, so that the settings are
    // loaded with a path from there.
    Settings.DataPath = win::DataFolder();
    LoadKdIniSettings();

    testsupport::MakeDataModules(faceData, dataBase);
    testsupport::ConnectToFreshCopies(*faceData, *dataBase, dir.path());
    testsupport::OpenOrderTables(*faceData, *dataBase);
    dataBase->TmpDSP.Open();
    testsupport::AddArticle(*dataBase, QStringLiteral("Kitchen"));
    db::Table &details = dataBase->TDetails;
    details.Append();
    details.FieldByName(QStringLiteral("Fx")).SetAsFloat(600);
    details.FieldByName(QStringLiteral("Fy")).SetAsFloat(400);
    details.FieldByName(QStringLiteral("FAmount")).SetAsInteger(1);
    // Edges 0 to 3 get bands 2, 3, 4 and 5; edge 4 gets 1.
    for (int edge = 0; edge < 5; ++edge)
        details.FieldByName(QStringLiteral("FPokr%1").arg(edge)).SetAsInteger(edge < 4 ? edge + 2 : 1);
    details.Post();
}

void UiTest::TearDown()
{
    testsupport::DropDataModules(faceData, dataBase);
    Settings = savedSettings_;
    dataHome_.reset();
}

int UiTest::RunModal(QDialog &dialog, const std::function<void()> &user)
{
    bool ran = false;
    // The zero timer fires once exec() runs its event loop, so the callback finds the dialog
    // already shown.
    QTimer::singleShot(0, &dialog, [&] {
        ran = true;
        user();
        if (dialog.isVisible()) {
            ADD_FAILURE() << "the dialog stayed open";
            // The qualified call bypasses an overridden done(), which could otherwise keep exec()
            // from returning.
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
