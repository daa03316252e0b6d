// "Import from AutoCAD" on a designer's own model: a STEP file opened in the stand-in drawing
// program running as a process of its own, read into the details list with the bands taken
// from the model's face colours.
#include "commandsupport.h"
#include "hostfixture.h"
#include "platform/acad/stepmodel.h"
#include "platform/vcl/dbgrid.h"
#include "support/gridcheck.h"
#include "support/windowscript.h"
#include "tools/acadhost/host_process.h"

namespace {

// Number, length, width, quantity, thickness, the band names of edges 0..4 and the layer.
QStringList GridRows()
{
    return testsupport::RowTexts(*Form1->DBGrid3,
                                 {"FNum", "Fx", "Fy", "FAmount", "Fh", "Pokr0Name", "Pokr1Name", "Pokr2Name",
                                  "Pokr3Name", "Pokr4Name", "FLayer"},
                                 u'|');
}

class E2eHostStep : public HostProgramFixture {};

TEST_F(E2eHostStep, OwnModelImportedWithTheBandOfItsColouredFace)
{
    hosttest::HostProcess host({acadtest::WriteStepModel(dir.path())});
    ASSERT_TRUE(host.WaitForLine(QStringLiteral("ready "))) << host.Lines().join(u'\n').toStdString();
    StartForImport(false, "Wall 1000");

    RunCommand(&TForm1::N3Click);
    EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->Texts().join('|').toStdString();
    // Inches in millimetres; the door (first, the largest) has the red end face's band on edge 3
    // (high X), its blue being the whole solid's; the shelf turned by its placement measures as
    // it lies; the lid came in as a closed shell; each on its assembly's layer.
    EXPECT_EQ(Text(GridRows()), Text({"1|610|406|1|19|No band|No band|No band|PVC 2mm|No band|Cabinet",
                                      "2|610|305|1|19|No band|No band|No band|No band|No band|Shelves",
                                      "3|305|610|1|19|No band|No band|No band|No band|No band|Shelves",
                                      "4|762|610|1|6|No band|No band|No band|No band|No band|Backs",
                                      "5|254|203|1|13|No band|No band|No band|No band|No band|Cabinet"}));
    Stop();
}

// A model as FreeCAD writes it: every face repeats its part's grey, which no band has, and the
// door has a blue face of its own.
TEST_F(E2eHostStep, FacesRepeatingTheirPartsColourAreNotBandedAndTwinsMergeOnTheirAssemblysLayer)
{
    hosttest::HostProcess host({acadtest::WriteFurnitureModel(dir.path())});
    ASSERT_TRUE(host.WaitForLine(QStringLiteral("ready "))) << host.Lines().join(u'\n').toStdString();
    StartForImport(false, "Wall 1000");

    // No window may open: neither the form for a colour no band has nor the band picker.
    testsupport::WindowScript script;
    RunCommand(&TForm1::N3Click);
    EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->Texts().join('|').toStdString();
    // The door's blue face is its high X edge (1); the twin sides are one row of two.
    EXPECT_EQ(Text(GridRows()), Text({"1|720|600|1|16|No band|PVC 1mm|No band|No band|No band|Fronts",
                                      "2|720|500|2|16|No band|No band|No band|No band|No band|Carcass",
                                      "3|100|600|1|16|No band|No band|No band|No band|No band|0"}));
    Stop();
}

} // namespace
