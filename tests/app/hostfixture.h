#pragma once
// The program against the stand-in drawing program running as a process of its own.
#include "platform/win/clock.h"
#include "platform/win/inifile.h"
#include "programfixture.h"

#include <string>

// One line per row, so that a failure shows the rows as text.
inline std::string Text(const QStringList &rows) { return rows.join(u'\n').toStdString(); }

class HostProgramFixture : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        // Polling the host's idle state costs no real time.
        win::SetClock(&clock);
    }
    void TearDown() override
    {
        ProgramFixture::TearDown();
        win::SetClock(nullptr);
    }

    // Installs the program with bands from face colours where a panel has no bands of its own,
    // a dialog per detail or none, and an article (key 1) of that name in the sample order,
    // then starts it.
    void StartForImport(bool askPerDetail, const char *article)
    {
        Install();
        win::IniFile ini(DataFile("kd.ini"));
        ini.WriteBool(QStringLiteral("napr"), QStringLiteral("dlg"), askPerDetail);
        ini.WriteBool(QStringLiteral("pok"), QStringLiteral("ispokrbycolor"), true);
        ini.UpdateFile();
        Prepare({QStringLiteral("insert into TUnits (FKey, FZakaz, FName, FAmount, UID) values (1, 2, '%1', 1, 0)")
                     .arg(QLatin1String(article))});
        Start();
    }

    // Installs and starts the program with an article (key 1) of that name in the sample order.
    void StartOnArticle(const char *article)
    {
        Install();
        Prepare({QStringLiteral("insert into TUnits (FKey, FZakaz, FName, FAmount, UID) values (1, 2, '%1', 1, 0)")
                     .arg(QLatin1String(article))});
        Start();
    }

    win::ManualClock clock;
};
