#pragma once
// The settings record as a fresh installation has it (no kd.ini), restored after each test.
#include "settings/settings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

class DefaultSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = Settings;
        Settings.DataPath = dir_.path() + "/";
        LoadKdIniSettings();
    }
    void TearDown() override { Settings = saved_; }

    QTemporaryDir dir_;

private:
    tparam saved_;
};
