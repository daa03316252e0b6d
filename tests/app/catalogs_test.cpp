/*
 * Checks the catalogue editors opened from the main window: bands, sheet materials and detail
 * types. WithEditor plays the user's part inside the modal editor, and the tests then look at the
 * messages shown, at the tables and at what the details display. The delete tests install their
 * own BeforeDelete counter first, to see whether the editor replaces that rule while open and puts
 * it back on closing.
 */
#include "programfixture.h"

#include "catalogs/editfaces.h"
#include "catalogs/wdettypeedit.h"
#include "catalogs/wdspedit.h"
#include "platform/vcl/guard.h"

#include <QAction>
#include <QPushButton>
#include <QTimer>

namespace {

using vcl::DialogKind;

class CatalogCommands : public ProgramFixture {
protected:
    // Runs what the user does in the editor that the command opens, then presses its Ok.
    static void WithEditor(TForm1::Handler command, QDialog &editor, QPushButton *ok, const std::function<void()> &steps)
    {
        bool ran = false;
        // The steps must be queued before the command, which blocks while the editor is open.
        // Guarded keeps a failing step from skipping the click on Ok, without which the editor
        // would stay open and the test would hang.
        QTimer::singleShot(0, [&] {
            ran = true;
            vcl::Guarded(steps);
            ok->click();
        });
        RunCommand(command);
        EXPECT_TRUE(ran);
        EXPECT_FALSE(editor.isVisible());
    }

    // Deletes the row with that key, as the editor's delete command does.
    static void DeleteRow(db::Table &table, int key)
    {
        ASSERT_TRUE(table.Locate("FKey", key));
        // A refused delete ends here as a message, so the caller's next steps still run.
        vcl::Guarded([&] { table.Delete(); });
    }

    static QString DetailText(const char *field) { return DataBase->TDetails.FieldByName(field).AsString(); }
};

} // namespace

TEST_F(CatalogCommands, BandsEditorRefusesBandsInUseWhileOpenAndTheDetailsShowRenamedBands)
{
    Install();
    AddArticle({{1, 600, 400}}); // bands 2, 3, 4, 5 and 1 on its edges
    Start();
    db::Table &faces = FaceData->TFaces;
    int ownRuleCalls = 0;
    faces.BeforeDelete = [&ownRuleCalls](db::DataSet &) { ++ownRuleCalls; };

    WithEditor(&TForm1::N24Click, *EditFaces, EditFaces->Button1, [&] {
        // Band 2 lies on an edge of the article's detail, so this delete has to be refused.
        DeleteRow(faces, 2);
        faces.Locate("FKey", 3);
        faces.Edit();
        faces.FieldByName("FName").SetAsString("Oak edge");
        faces.Post();
    });
    EXPECT_EQ(dialogs->Texts(), QStringList{"This band cannot be removed as there are details trimmed with this band!"});
    // Zero calls show that the editor's rule stands in place of the table's own instead of running
    // beside it.
    EXPECT_EQ(ownRuleCalls, 0);
    EXPECT_TRUE(faces.Active());
    EXPECT_TRUE(faces.Locate("FKey", 2));
    // Edges count from 0: with bands 2, 3, 4, 5 and 1 on them, Pokr1Name belongs to band 3, the
    // one renamed.
    EXPECT_EQ(DetailText("Pokr1Name"), "Oak edge");

    // Closed, the editor's rule is gone and the table's own is back.
    DeleteRow(faces, 2);
    EXPECT_EQ(ownRuleCalls, 1);
    Stop();
}

TEST_F(CatalogCommands, SheetsEditorRefusesMaterialsInUseWhileOpenAndTheDetailsShowRenamedOnes)
{
    Install();
    AddArticle({{1, 600, 400}}); // material 1
    Start();
    db::Table &sheets = FaceData->TDSP;
    int ownRuleCalls = 0;
    sheets.BeforeDelete = [&ownRuleCalls](db::DataSet &) { ++ownRuleCalls; };

    WithEditor(&TForm1::N27Click, *WDSPEdit, WDSPEdit->Button1, [&] {
        DeleteRow(sheets, 1);
        // Material 1 is found again after the refused delete, which also proves useful for the
        // rename: the detail uses this very row.
        sheets.Locate("FKey", 1);
        sheets.Edit();
        sheets.FieldByName("FName").SetAsString("Walnut");
        sheets.Post();
    });
    EXPECT_EQ(dialogs->Texts(),
              QStringList{"This material cannot be removed as there are details in articles made of this material!"});
    EXPECT_TRUE(sheets.Active());
    EXPECT_EQ(DetailText("DSPName"), "Walnut");
    EXPECT_EQ(DataBase->TmpDSP.FieldByName("DSPName").AsString(), "Walnut");
    // No detail here uses material 3, and the editor is closed, so the delete meets just the
    // counter.
    DeleteRow(sheets, 3);
    EXPECT_EQ(ownRuleCalls, 1);
    Stop();
}

TEST_F(CatalogCommands, EditorsNeedTheBandsAndSheetsDatabase)
{
    Install();
    Start();
    // With the connection closed the commands must stop at the message. No steps are queued, since
    // no editor should open to wait for them.
    FaceData->FaceConnect.Close();
    for (TForm1::Handler command : {&TForm1::N24Click, &TForm1::N27Click}) {
        dialogs->shown.clear();
        RunCommand(command);
        EXPECT_EQ(dialogs->Texts(), QStringList{"Failure to connect to the faces database faces.mdb"});
        EXPECT_FALSE(EditFaces->isVisible());
        EXPECT_FALSE(WDSPEdit->isVisible());
    }
    Stop();
}

TEST_F(CatalogCommands, DetailTypesEditorRefillsTheTypeChoicesOfTheDetailsGrid)
{
    Install();
    Start();
    WithEditor(&TForm1::N40Click, *WDetTypeEdit, WDetTypeEdit->Button1, [] {
        db::Table &types = DataBase->TDetTypes;
        types.Append();
        types.FieldByName("FName").SetAsString("Plinth");
        types.Post();
    });
    const vcl::DBGrid &grid = *Form1->DBGrid3;
    // The grid holds the type names as a pick list, so a type added in the editor appears there
    // only after a refill.
    EXPECT_TRUE(grid.Column(grid.FindColumn("FType")).pickList.contains("Plinth"));
    EXPECT_TRUE(dialogs->Texts().isEmpty());
    Stop();
}
