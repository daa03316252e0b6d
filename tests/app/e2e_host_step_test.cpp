// "Import from AutoCAD" on a designer's own model: a STEP file opened in the stand-in drawing
// program running as a process of its own, read into the details list with the bands taken
// from the model's face colours.
#include "platform/acad/stepmodel.h"
#include "platform/vcl/dbgrid.h"
#include "platform/win/clock.h"
#include "programfixture.h"
#include "tools/acadhost/host_process.h"

namespace {

std::string Text(const QStringList &rows) { return rows.join(u'\n').toStdString(); }

// Number, length, width, quantity, thickness, the band names of edges 0..4 and the layer.
QStringList GridRows()
{
    vcl::DBGrid *grid = Form1->DBGrid3;
    const char *fields[] = {"FNum",      "Fx",        "Fy",        "FAmount",   "Fh",        "Pokr0Name",
                            "Pokr1Name", "Pokr2Name", "Pokr3Name", "Pokr4Name", "FLayer"};
    QStringList rows;
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        QStringList cells;
        for (const char *field : fields) {
            const int column = grid->FindColumn(QLatin1String(field));
            cells << (column < 0 ? QStringLiteral("?") : grid->model()->index(row, column).data().toString());
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

class E2eHostStep : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        win::SetClock(&clock);
    }
    void TearDown() override
    {
        ProgramFixture::TearDown();
        win::SetClock(nullptr);
    }

    win::ManualClock clock;
};

TEST_F(E2eHostStep, OwnModelImportedWithTheBandOfItsColouredFace)
{
    hosttest::HostProcess host({acadtest::WriteStepModel(dir.path())});
    ASSERT_TRUE(host.WaitForLine(QStringLiteral("ready "))) << host.Lines().join(u'\n').toStdString();
    Install();
    win::IniFile ini(DataFile("kd.ini"));
    ini.WriteBool(QStringLiteral("napr"), QStringLiteral("dlg"), false);
    ini.WriteBool(QStringLiteral("pok"), QStringLiteral("ispokrbycolor"), true);
    ini.UpdateFile();
    Prepare({"insert into TUnits (FKey, FZakaz, FName, FAmount, UID) values (1, 2, 'Wall 1000', 1, 0)"});
    Start();

    Form1->N3->trigger();
    EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->Texts().join('|').toStdString();
    // Inches in millimetres; the door (first, the largest) has its blue on three edges and the
    // red end face's band on edge 3 (high X); the shelf turned by its placement measures as it
    // lies; the lid came in as a closed shell.
    EXPECT_EQ(Text(GridRows()), Text({"1|610|406|1|19|PVC 1mm|PVC 1mm|PVC 1mm|PVC 2mm|No band|Door",
                                      "2|610|305|1|19|No band|No band|No band|No band|No band|Shelf",
                                      "3|305|610|1|19|No band|No band|No band|No band|No band|Shelf",
                                      "4|762|610|1|6|No band|No band|No band|No band|No band|Backs",
                                      "5|254|203|1|13|No band|No band|No band|No band|No band|Lid_1_"}));
    Stop();
}

} // namespace
