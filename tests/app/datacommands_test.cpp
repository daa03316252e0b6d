/*
 * Runs the main window's commands on orders, articles and details and checks what they leave in
 * the tables, the grids and the list of shown dialogs. A test installs the data, adds rows or
 * settings before Start, fires click handlers mostly through RunCommand, and reads the outcome
 * from the global DataBase and Form1. Dialogs gather in one list over a whole test, so later
 * counts include earlier messages. Where a test calls Stop and Start again, the second reading
 * shows what was really stored.
 */
#include "commandsupport.h"
#include "programfixture.h"

#include "platform/win/sysutils.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>

namespace {

using vcl::DialogKind;

class DataCommands : public ProgramFixture {
protected:
    void SetDelta(int value)
    {
        win::IniFile ini(DataFile("kd.ini"));
        ini.WriteInteger("delta", "value", value);
        ini.UpdateFile();
    }

    static db::Field &Detail(const char *name) { return DataBase->TDetails.FieldByName(QLatin1String(name)); }

    // Reads one field down all rows in the order the table has them at that moment, so an expected
    // list such as {1, 2} checks the sorting along with the values.
    static QList<int> Column(const char *name)
    {
        QList<int> values;
        const db::Field &field = Detail(name);
        for (int row = 0; row < DataBase->TDetails.RecordCount(); ++row)
            values << field.ValueAt(row).toInt();
        return values;
    }

    static QList<int> Row(const QStringList &names)
    {
        QList<int> values;
        for (const QString &name : names)
            values << DataBase->TDetails.FieldByName(name).AsInteger();
        return values;
    }
};

} // namespace

// Follows one order down to its details. Each add command first stores the row still being entered
// one level up or, for a second detail, beside it, so the test itself posts only the last one.
TEST_F(DataCommands, AddOrderArticleAndDetailThroughTheToolButtons)
{
    Install();
    Start();
    RunCommand(&TForm1::ToolButton11Click);
    ASSERT_EQ(DataBase->TZakaz.State(), db::DataSetState::Insert);
    DataBase->TZakaz.FieldByName("FNum").SetAsString("7");

    RunCommand(&TForm1::ToolButton13Click); // the new order is posted first
    EXPECT_EQ(DataBase->TZakaz.State(), db::DataSetState::Browse);
    ASSERT_EQ(DataBase->TUnits.State(), db::DataSetState::Insert);
    DataBase->TUnits.FieldByName("FName").SetAsString("Desk");

    RunCommand(&TForm1::ToolButton4Click, TPlace::DetailsBar);
    ASSERT_EQ(DataBase->TDetails.State(), db::DataSetState::Insert);
    EXPECT_EQ(Detail("FNum").AsInteger(), 1);
    Detail("Fx").SetAsFloat(600);
    Detail("Fy").SetAsFloat(400);
    Detail("FAmount").SetAsInteger(2);
    // The pop-up menu's "Add Detail": the first one is posted with its defaults.
    RunCommand(&TForm1::ToolButton4Click, TPlace::DetailsMenu);
    Detail("Fx").SetAsFloat(300);
    Detail("Fy").SetAsFloat(200);
    Detail("FAmount").SetAsInteger(1);
    DataBase->TDetails.Post();

    EXPECT_EQ(DataBase->TUnits.FieldByName("FZakaz").AsInteger(), DataBase->TZakaz.FieldByName("FKey").AsInteger());
    DataBase->TDetails.Refresh(); // a row inserted goes before the current one until the rows are read again
    EXPECT_EQ(Column("FNum"), (QList<int>{1, 2}));
    EXPECT_EQ(Column("FPokrLen0"), (QList<int>{600, 300}));
    EXPECT_TRUE(dialogs->Texts().isEmpty());
    Stop();
}

TEST_F(DataCommands, WhatIsTypedAfterPlusGoesIntoTheNewRow)
{
    Install();
    Start();
    Form1->activateWindow();
    // QApplication::focusWidget gives null while none of the program's windows is active, so the
    // focus check below needs this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
    struct Case {
        QToolButton *plus;
        vcl::DBGrid *grid;
        db::Table *table;
        const char *typed;
        const char *field;
    };
    // The order of the cases matters: the article goes under the order entered just before it, and
    // the detail under that article.
    const Case cases[] = {
        {qobject_cast<QToolButton *>(CommandComponent(&TForm1::ToolButton11Click, TPlace::OrdersBar)), Form1->DBGrid1, &DataBase->TZakaz, "A-7", "FNum"},
        {qobject_cast<QToolButton *>(CommandComponent(&TForm1::ToolButton13Click, TPlace::ArticlesBar)), Form1->DBGrid2, &DataBase->TUnits, "Base 600", "FName"},
        // The number is the grid's own; the length is the first cell the user fills.
        {qobject_cast<QToolButton *>(CommandComponent(&TForm1::ToolButton4Click, TPlace::DetailsBar)), Form1->DBGrid3, &DataBase->TDetails, "600", "Fx"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        QTest::mouseClick(c.plus, Qt::LeftButton);
        ASSERT_EQ(c.table->State(), db::DataSetState::Insert);
        QWidget *focus = QApplication::focusWidget();
        ASSERT_TRUE(focus && (focus == c.grid || c.grid->isAncestorOf(focus)));
        TypeAndEnter(QLatin1String(c.typed));
        EXPECT_EQ(c.table->FieldByName(QLatin1String(c.field)).AsString(), QLatin1String(c.typed));
        EXPECT_EQ(c.grid->SelectedField(), &c.table->FieldByName(QLatin1String(c.field)));
        EXPECT_EQ(c.table->State(), db::DataSetState::Insert) << "still the new row";
    }
    // Each "+" posted the row before it: no rule found a field missing.
    EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->Texts().join('|').toStdString();
    EXPECT_EQ(DataBase->TZakaz.State(), db::DataSetState::Browse);
    EXPECT_EQ(DataBase->TZakaz.FieldByName("FNum").AsString(), "A-7");
    EXPECT_EQ(DataBase->TUnits.State(), db::DataSetState::Browse);
    EXPECT_EQ(DataBase->TUnits.FieldByName("FName").AsString(), "Base 600");
}

TEST_F(DataCommands, DeletingAsksForOrdersAndArticlesOnlyAndNoKeepsTheRow)
{
    Install();
    AddArticle({{1, 600, 400}, {2, 500, 300}});
    Start();

    dialogs->Answer(false);
    RunCommand(&TForm1::ToolButton12Click);
    dialogs->Answer(false);
    RunCommand(&TForm1::ToolButton14Click);
    EXPECT_EQ(dialogs->Texts(DialogKind::Question), (QStringList{"Confirm delete order 1", "Confirm delete article Cabinet"}));
    EXPECT_EQ(DataBase->TZakaz.RecordCount(), 1);
    EXPECT_EQ(DataBase->TUnits.RecordCount(), 1);

    RunCommand(&TForm1::ToolButton10Click, TPlace::DetailsBar);
    RunCommand(&TForm1::ToolButton10Click, TPlace::DetailsMenu);
    EXPECT_EQ(DataBase->TDetails.RecordCount(), 0);
    EXPECT_EQ(dialogs->Texts().size(), 2);

    // On an empty table there is nothing to delete and nothing to ask.
    RunCommand(&TForm1::ToolButton10Click, TPlace::DetailsBar);
    // One answer serves both clicks: the first asks and deletes the only article, the second finds
    // no article and asks nothing, which makes 2 + 1 = 3 dialogs.
    dialogs->Answer(true);
    RunCommand(&TForm1::ToolButton14Click);
    RunCommand(&TForm1::ToolButton14Click);
    EXPECT_EQ(DataBase->TUnits.RecordCount(), 0);
    EXPECT_EQ(dialogs->Texts().size(), 3);
    Stop();
}

TEST_F(DataCommands, GrowAndShrinkBySettingStepAndNeverToNothing)
{
    Install();
    SetDelta(10);
    AddArticle({{1, 600, 400}, {2, 15, 300}});
    Start();

    RunCommand(&TForm1::ToolButton7Click, TPlace::DetailsBar);
    EXPECT_EQ(Row({"Fx", "Fy"}), (QList<int>{610, 410}));
    // Two shrinks by the step of 10 take 610 x 410 down to 590 x 390; the button and the menu
    // entry each count once.
    RunCommand(&TForm1::ToolButton9Click, TPlace::DetailsBar);
    RunCommand(&TForm1::ToolButton9Click, TPlace::DetailsMenu);
    EXPECT_EQ(Row({"Fx", "Fy"}), (QList<int>{590, 390}));
    EXPECT_EQ(DataBase->TDetails.State(), db::DataSetState::Browse);

    DataBase->TDetails.Next();
    RunCommand(&TForm1::ToolButton9Click, TPlace::DetailsBar); // 15 - 10 stays above zero
    EXPECT_EQ(Row({"Fx", "Fy"}), (QList<int>{5, 290}));
    // Another step would make Fx 5 - 10 = -5, so the command refuses the whole change: Fy stays at
    // 290 too, although 280 would still be above zero.
    RunCommand(&TForm1::ToolButton9Click, TPlace::DetailsBar);
    EXPECT_EQ(Row({"Fx", "Fy"}), (QList<int>{5, 290}));
    EXPECT_EQ(dialogs->Texts(DialogKind::Error), QStringList{"Length and width of the detail must stay greater than zero!"});
    EXPECT_EQ(DataBase->TDetails.State(), db::DataSetState::Browse);
    Stop();

    // The changes are in the file.
    Start();
    EXPECT_EQ(Column("Fx"), (QList<int>{590, 5}));
    Stop();
}

// A rotation swaps Fx and Fy, moves edges 0 to 3 with their lengths, and flips FPovorot between 1
// and 2; edge 4 keeps its place. The two edge mappings differ because they must undo each other:
// edges 2, 3, 4, 5 become 5, 4, 2, 3, and the other mapping restores them, while the first one
// used again would give 3, 2, 5, 4.
TEST_F(DataCommands, RotateSwapsSizesAndMovesTheEdgesTwiceBackToTheStart)
{
    const QStringList fields{"Fx",        "Fy",        "FPokr0",    "FPokr1",    "FPokr2",    "FPokr3",   "FPokr4",
                             "FPokrLen0", "FPokrLen1", "FPokrLen2", "FPokrLen3", "FPokrLen4", "FPovorot"};
    const struct {
        int turned;
        QList<int> once;
    } cases[] = {
        // Stored as measured: new edge 0 takes old edge 3, 1 takes 2, 2 takes 0, 3 takes 1.
        {2, {400, 600, 5, 4, 2, 3, 9, 14, 13, 11, 12, 15, 1}},
        // Turned: new edge 0 takes old edge 2, 1 takes 3, 2 takes 1, 3 takes 0.
        {1, {400, 600, 4, 5, 3, 2, 9, 13, 14, 12, 11, 15, 2}},
    };
    for (const auto &c : cases) {
        Install();
        AddArticle({{1, 600, 400}});
        Prepare({QStringLiteral("update TDetails set FPokr0=2, FPokr1=3, FPokr2=4, FPokr3=5, FPokr4=9, FPokrLen0=11, "
                                "FPokrLen1=12, FPokrLen2=13, FPokrLen3=14, FPokrLen4=15, FPovorot=%1")
                     .arg(c.turned)});
        Start();
        const QList<int> start = Row(fields);
        RunCommand(&TForm1::ToolButton6Click, TPlace::DetailsBar);
        EXPECT_EQ(Row(fields), c.once) << c.turned;
        RunCommand(&TForm1::ToolButton6Click, TPlace::DetailsMenu);
        EXPECT_EQ(Row(fields), start) << c.turned;
        EXPECT_EQ(DataBase->TDetails.State(), db::DataSetState::Browse);
        Stop();
    }
}

TEST_F(DataCommands, RenumberGivesEveryRowItsPositionInTheShownOrder)
{
    Install();
    AddArticle({{1, 600, 300}, {2, 500, 100}, {7, 400, 200}});
    Start();
    RunCommand(&TForm1::ToolButton28Click);
    EXPECT_EQ(Column("FNum"), (QList<int>{1, 2, 3}));

    Form1->DBGrid3->OnTitleClick(Form1->DBGrid3->FindColumn("Fy"), Qt::NoModifier);
    RunCommand(&TForm1::ToolButton28Click);
    // Sorted by Fy, the numbers stood at 2, 3, 1 before this command, so the list proves that the
    // rows were renumbered in the shown order.
    EXPECT_EQ(Column("FNum"), (QList<int>{1, 2, 3}));
    EXPECT_EQ(Column("Fy"), (QList<int>{100, 200, 300}));
    EXPECT_TRUE(dialogs->Texts().isEmpty());
    Stop();

    // Numbered by width, read back in number order.
    Start();
    EXPECT_EQ(Column("Fy"), (QList<int>{100, 200, 300}));
    Stop();
}

// A plain click replaces the sort fields after the leading FUnits, and a click with Shift appends
// one unless it is already there. A column that shows a name sorts by the field holding its key:
// Pokr0Name gives FPokr0.
TEST_F(DataCommands, TitleClicksSortByTheFieldOrItsKeyAndShiftAddsAFieldOnce)
{
    Install();
    AddArticle({{1, 600, 300}, {2, 500, 100}, {3, 400, 200}});
    Prepare({"update TDetails set FPokr0 = 4 - FNum"}); // keys 3, 2, 1: names sort otherwise
    Start();
    vcl::DBGrid &grid = *Form1->DBGrid3;
    db::Table &details = DataBase->TDetails;
    // The clicks build on each other: the Shift clicks expect the FPokr0 left by the plain click
    // before them.
    const struct {
        const char *field;
        Qt::KeyboardModifiers modifiers;
        const char *sort;
    } clicks[] = {
        {"Fy", Qt::NoModifier, "FUnits;Fy"},
        {"Pokr0Name", Qt::NoModifier, "FUnits;FPokr0"},
        {"Fx", Qt::ShiftModifier, "FUnits;FPokr0;Fx"},
        {"Fx", Qt::ShiftModifier, "FUnits;FPokr0;Fx"},
        {"Pokr0Name", Qt::ShiftModifier, "FUnits;FPokr0;Fx"},
        {"FNum", Qt::NoModifier, "FUnits;FNum"},
    };
    for (const auto &click : clicks) {
        grid.OnTitleClick(grid.FindColumn(click.field), click.modifiers);
        EXPECT_EQ(details.IndexFieldNames(), click.sort) << click.field;
    }

    // Sorted by the first band's key, renumbered in that order.
    grid.OnTitleClick(grid.FindColumn("Pokr0Name"), Qt::NoModifier);
    EXPECT_EQ(Column("FPokr0"), (QList<int>{1, 2, 3}));
    RunCommand(&TForm1::ToolButton28Click);
    EXPECT_EQ(Column("FNum"), (QList<int>{1, 2, 3}));
    // Key 1 belongs to the detail that was number 3 (400 x 200), key 2 to number 2 and key 3 to
    // number 1, hence the widths 200, 100, 300.
    EXPECT_EQ(Column("Fy"), (QList<int>{200, 100, 300}));
    EXPECT_TRUE(dialogs->Texts().isEmpty());
    Stop();
}

// The old numbers 4, 5, 6 differ from the positions 1, 2, 3, so the result tells which rows were
// reached: the first is stored as 1, the second is refused and goes back to 5, the third is not
// changed.
TEST_F(DataCommands, RenumberStoppedByARefusalKeepsWhatWasDoneAndShowsTheDetailsAgain)
{
    Install();
    AddArticle({{4, 600, 300}, {5, 500, 100}, {6, 400, 200}});
    Start();
    int posts = 0;
    // The hook refers to posts, a local of this test, so posts must outlive the last post the
    // program can make; Stop comes before its end.
    DataBase->TDetails.BeforePost = [&posts](db::DataSet &) {
        if (++posts == 2) {
            vcl::ShowMessage("Refused");
            win::Abort();
        }
    };
    RunCommand(&TForm1::ToolButton28Click);
    EXPECT_EQ(dialogs->Texts(), QStringList{"Refused"});
    // The refusal leaves the command early, and the controls must be enabled again on that way out
    // too, or the grid would stop following the table.
    EXPECT_FALSE(DataBase->TDetails.ControlsDisabled());
    DataBase->TDetails.Cancel();
    EXPECT_EQ(Column("FNum"), (QList<int>{1, 5, 6}));
    Stop();
}
