// The drawing wizard's three steps on the imported sample cabinet, taken back one by one with the
// drawing program's U as a user types it, back to the drawing as it was (its saved files compared).
#include "commandsupport.h"
#include "platform/acad/application.h"
#include "platform/acad/commandline.h"
#include "platform/acad/document.h"
#include "platform/acad/drawingfile.h"
#include "platform/acad/scriptedinteraction.h"
#include "platform/win/clock.h"
#include "platform/win/inifile.h"
#include "drawingprogramfixture.h"
#include "wizardsupport.h"
#include "tools/acadhost/host_process.h"

#include <optional>

namespace {

class WizardUndo : public DrawingProgramFixture {
protected:
    void SetUp() override
    {
        DrawingProgramFixture::SetUp();
        acad::OpenDrawing(*running->app, hosttest::CopyOfSample(dir.path()));
        Install();
        win::IniFile ini(DataFile("kd.ini"));
        ini.WriteBool(QStringLiteral("napr"), QStringLiteral("dlg"), false);
        ini.WriteBool(QStringLiteral("pok"), QStringLiteral("ispokrbycolor"), true);
        ini.UpdateFile();
        Prepare({"insert into TUnits (FKey, FZakaz, FName, FAmount, UID) values (1, 2, 'Base 600', 1, 0)"});
        Start();
    }
    // The drawing saved to a file and read back (see DrawingText).
    QString Saved(const QString &name, const QStringList &without = {}) const
    {
        const QString path = dir.filePath(name + QStringLiteral(".json"));
        acad::SaveDrawing(Doc(), path);
        return DrawingText(path, without);
    }

    void RunWizard(bool move, bool numbers, bool bands) { RunWizardSteps(dialogs, move, numbers, bands); }

    // The user types U; the line the drawing program reports.
    QString TypeU()
    {
        Doc().SendCommand(QStringLiteral("_u "));
        EXPECT_TRUE(line->Errors().isEmpty()) << line->Errors().join('\n').toStdString();
        return line->History().last();
    }

};

} // namespace

TEST_F(WizardUndo, EachStepIsTakenBackWholeOneByOne)
{
    RunCommand(&TForm1::N3Click, TPlace::DataMenu);
    ASSERT_EQ(DataBase->TDetails.RecordCount(), 4);
    const QString imported = Saved(QStringLiteral("imported"));

    // One step per run, as in the walk through: apart, labels, band marks.
    RunWizard(true, false, false);
    const QString apart = Saved(QStringLiteral("apart"));
    RunWizard(false, true, false);
    const QString labelled = Saved(QStringLiteral("labelled"));
    const QStringList linetypes{QStringLiteral("linetypes")};
    const QString labelledButLinetypes = Saved(QStringLiteral("labelled"), linetypes);
    RunWizard(false, false, true);
    EXPECT_NE(Saved(QStringLiteral("marked")), labelled);
    EXPECT_NE(labelled, apart);
    EXPECT_NE(apart, imported);

    // The band marks; then the line types the step loads before it opens its group.
    EXPECT_EQ(TypeU(), QStringLiteral("Undone: GROUP"));
    EXPECT_EQ(Saved(QStringLiteral("undone-1"), linetypes), labelledButLinetypes);
    EXPECT_EQ(TypeU(), QStringLiteral("Undone: changes from a program"));
    EXPECT_EQ(Saved(QStringLiteral("undone-1b")), labelled);
    EXPECT_EQ(TypeU(), QStringLiteral("Undone: GROUP"));
    EXPECT_EQ(Saved(QStringLiteral("undone-2")), apart);
    EXPECT_EQ(TypeU(), QStringLiteral("Undone: GROUP"));
    EXPECT_EQ(Saved(QStringLiteral("undone-3")), imported);

    // All three steps in one run are three steps for U as well (and the line types).
    RunWizard(true, true, true);
    for (const char *step : {"GROUP", "changes from a program", "GROUP", "GROUP"})
        EXPECT_EQ(TypeU(), QStringLiteral("Undone: ") + QLatin1String(step));
    EXPECT_EQ(Saved(QStringLiteral("undone-all")), imported);
    // The import's own changes come next.
    EXPECT_NE(TypeU(), QStringLiteral("Everything has been undone"));
}
