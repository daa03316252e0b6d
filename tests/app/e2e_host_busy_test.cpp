// "Import from AutoCAD" while the drawing program, running as a process of its own, is busy on
// its window thread (as while it opens a large model): the program waits for it with a notice
// the user can cancel, instead of reporting it missing; a drawing program that is gone is still
// reported at once.
#include "commandsupport.h"
#include "hostfixture.h"
#include "tools/acadhost/host_process.h"

#include <QGuiApplication>

namespace {

class E2eHostBusy : public HostProgramFixture {};

TEST_F(E2eHostBusy, TheImportWaitsForABusyDrawingProgramUntilItAnswersOrTheUserCancels)
{
    const QString busy = QStringLiteral("The drawing program is busy and has not answered yet.\nWaiting for it…");
    const QString missing = QStringLiteral("Cannot find AutoCAD that has been already started!!!");
    hosttest::HostProcess host({QStringLiteral("--stdin"), hosttest::CopyOfSample(dir.path())},
                               QGuiApplication::platformName());
    ASSERT_TRUE(host.WaitForLine(QStringLiteral("ready "))) << host.Lines().join(u'\n').toStdString();
    StartForImport(false, "Base 600");
    host.Type("\x13");
    ASSERT_TRUE(host.WaitForLine(QStringLiteral("held"))) << host.Lines().join(u'\n').toStdString();

    struct Case {
        const char *what;
        bool cancel;      // the user presses Cancel on the notice
        bool kill;        // the drawing program is killed before the import
        QStringList notices;
        QStringList messages;
        int details;      // rows the import stored
    };
    const Case cases[] = {
        {"busy, the user cancels", true, false, {busy}, {}, 0},
        // The drawing program becomes free while the notice shows; the import goes on.
        {"busy, then free", false, false, {busy}, {}, 4},
        {"gone", false, true, {}, {missing}, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.kill)
            host.Kill();
        dialogs->shown.clear();
        dialogs->waited.clear();
        if (!c.kill)
            dialogs->AnswerWait(c.cancel, c.cancel ? std::function<void()>() : [&host] { host.Type("\x11"); });
        RunCommand(&TForm1::N3Click, TPlace::DataMenu);
        EXPECT_EQ(dialogs->waited, c.notices);
        EXPECT_EQ(dialogs->Texts(), c.messages);
        EXPECT_TRUE(Form1->isVisible());
        EXPECT_EQ(DataBase->TDetails.RecordCount(), c.details);
    }
    Stop();
}

} // namespace
