#pragma once
// The main window's world without the main window: both databases on fresh copies, an article
// "Kitchen" with one detail, the settings of a fresh installation and scripted message boxes.
#include "data/database.h"
#include "data/facedata.h"
#include "platform/vcl/dialogs.h"
#include "settings/settings.h"
#include "support/environment.h"

#include <QDialog>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Shows the dialog modally; `user` works in it and must close it.
    static int RunModal(QDialog &dialog, const std::function<void()> &user);
    QVariant Value(db::DataSet &dataSet, const QString &field) const;
    // A statement on the program database's file.
    void Execute(const QString &sql);

    vcl::ScopedDialogs dialogs;
    QTemporaryDir dir;
    std::unique_ptr<TFaceData> faceData;
    std::unique_ptr<TDataBase> dataBase;

private:
    tparam savedSettings_;
    std::optional<testsupport::ScopedEnv> dataHome_;
};
