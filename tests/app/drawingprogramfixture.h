#pragma once
// The program beside the stand-in drawing program in this process: its command line, a scripted
// user, a support folder for the AutoLISP files, and a clock the tests move by hand.
#include "platform/acad/application.h"
#include "platform/acad/commandline.h"
#include "platform/acad/document.h"
#include "platform/acad/scriptedinteraction.h"
#include "platform/win/clock.h"
#include "programfixture.h"

#include <QDir>
#include <optional>

class DrawingProgramFixture : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        win::SetClock(&clock);
        running.emplace();
        line = acad::InstallCommandLine(*running->app);
        user = acad::InstallScriptedUser(*running->app);
        const QString support = dir.path() + QStringLiteral("/support");
        QDir().mkpath(support);
        (*running)->SetSupportPath(support);
    }
    void TearDown() override
    {
        ProgramFixture::TearDown();
        win::SetClock(nullptr);
    }

    acad::Document &Doc() const { return *(*running)->ActiveDocument(); }

    win::ManualClock clock;
    std::optional<acad::RunningApplication> running;
    std::shared_ptr<acad::CommandLine> line;
    std::shared_ptr<acad::ScriptedInteraction> user;
};
