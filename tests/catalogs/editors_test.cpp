/*
 * Drives the catalogue windows for bands, sheets and detail types with simulated clicks and keys,
 * and checks what they show and what reaches the database. The fixture creates the six windows
 * before each test and deletes them before the data modules are torn down. The tests act through
 * the windows' buttons and grids or through the shared datasets, then compare the dataset, the
 * recorded dialogs and often a direct SQL read. A click that opens a modal window returns only
 * when that window closes, so the steps inside it have to be queued with WhenModal beforehand.
 */
#include "catalogs/editfaces.h"
#include "catalogs/wcadcolors.h"
#include "catalogs/wdettypeedit.h"
#include "catalogs/wdspedit.h"
#include "catalogs/wlinetypesel.h"
#include "catalogs/wselectface.h"
#include "data/cadcolors.h"
#include "data/connectedmodules.h"
#include "platform/vcl/dbgrid.h"
#include "platform/vcl/dblookupcombo.h"
#include "platform/vcl/dbnavigator.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/radiogroup.h"
#include "platform/vcl/spinedit.h"
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

// The test library finds PrintTo through the namespace of the argument's type, so it has to stand
// in Qt's namespace. It makes a failed comparison show the text of a string instead of its single
// characters.
QT_BEGIN_NAMESPACE
[[maybe_unused]] static void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// The catalogue windows on both connected modules; each test's windows are its own.
class Editors : public ConnectedModules {
protected:
    void SetUp() override
    {
        // The modules come first, since the windows created below work on their datasets.
        ConnectedModules::SetUp();
        WCADColors = new TWCADColors;
        WLineTypeSel = new TWLineTypeSel;
        EditFaces = new TEditFaces;
        WSelectFace = new TWSelectFace;
        WDSPEdit = new TWDSPEdit;
        WDetTypeEdit = new TWDetTypeEdit;
    }
    void TearDown() override
    {
        // The fixture owns the windows. They go before the modules whose datasets they show, the
        // reverse of the order in SetUp.
        for (QWidget *window : std::initializer_list<QWidget *>{WCADColors, WLineTypeSel, EditFaces, WSelectFace,
                                                                  WDSPEdit, WDetTypeEdit})
            delete window;
        // The window pointers are shared by name with the program's code, so they are cleared
        // rather than left pointing at deleted windows.
        WCADColors = nullptr;
        WLineTypeSel = nullptr;
        EditFaces = nullptr;
        WSelectFace = nullptr;
        WDSPEdit = nullptr;
        WDetTypeEdit = nullptr;
        ConnectedModules::TearDown();
    }

    // What a person does in the next modal window, run inside its event loop; a window the step
    // leaves open is cancelled, so a failing test cannot hang.
    static void WhenModal(std::function<void(QWidget &)> step)
    {
        // The timer fires as soon as an event loop runs, normally that of the modal window. Queue
        // the step directly before the action that opens the window: if events are processed in
        // between, it runs too early and reports that no modal window was found. Whatever the step
        // captures by reference must live until then.
        QTimer::singleShot(0, [step] {
            QWidget *window = QApplication::activeModalWidget();
            if (!window) {
                ADD_FAILURE() << "no modal window";
                return;
            }
            step(*window);
            // A step that has closed the window itself is left alone. The cast below requires the
            // modal windows used here to be dialogs.
            if (window->isVisible())
                static_cast<QDialog *>(window)->reject();
        });
    }

    static QRect CellRect(vcl::DBGrid &grid, int row, const char *field)
    {
        // The rectangle is in coordinates of the grid's viewport, so clicks and pixel checks must
        // use the viewport, not the grid itself.
        return grid.visualRect(grid.model()->index(row, grid.FindColumn(QLatin1String(field))));
    }
    // Opens the cell's editor and presses its ellipsis button.
    static void EllipsisOfCell(vcl::DBGrid &grid, int row, const char *field)
    {
        // The cell is scrolled into view first, because the click that follows goes to its place
        // on the screen and selects it. F2 then opens the editor for that current cell.
        grid.scrollTo(grid.model()->index(row, grid.FindColumn(QLatin1String(field))));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, CellRect(grid, row, field).center());
        QTest::keyClick(&grid, Qt::Key_F2);
        QWidget *editor = grid.indexWidget(grid.currentIndex());
        auto *button = editor ? editor->findChild<QToolButton *>(QStringLiteral("EditButton")) : nullptr;
        if (!button) {
            ADD_FAILURE() << "no ellipsis button in the cell";
            return;
        }
        // If the button opens a modal picker, this call returns only after the picker has closed,
        // so the caller can check the result on its next line.
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // On the round button itself: the rest of a radio button's width does not take clicks.
    static void ClickRadio(QRadioButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }
    static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        QCoreApplication::processEvents();
    }
    // The row of a band in the bands table (kept in name order).
    int BandRow(db::DataSet &bands, int key)
    {
        // Looks the row up by key, because its number depends on how the names sort and on which
        // bands exist. With no match the test is marked as failed and -1 is returned.
        for (int row = 0; row < bands.RecordCount(); ++row)
            if (F(bands, "FKey").ValueAt(row).toInt() == key)
                return row;
        ADD_FAILURE() << "no band " << key;
        return -1;
    }
    void UseBandInADetail(int band)
    {
        // The detail belongs to the unit with key 1 inserted just before it. Its first band field
        // gets the given band and the other four get band 1, so both bands then count as in use.
        Base({QStringLiteral("insert into TUnits (FKey, FZakaz, FName, FAmount) values (1, 2, 'A1', 1)"),
              QStringLiteral("insert into TDetails (FUnits, FNum, Fx, Fy, FAmount, FPokr0, FPokr1, FPokr2, FPokr3, FPokr4, "
                             "FPokrLen0) values (1, 1, 600, 400, 1, %1, 1, 1, 1, 1, 600)")
                  .arg(band)});
    }
};

} // namespace

TEST_F(Editors, BandsEditorShowsTheBandsAndPicksColourAndLineTypeBehindTheEllipsisButtons)
{
    // Band 5 loses its colour and line type so that two of the picks below can start from empty
    // values.
    Faces({QStringLiteral("update TFaces set FCadColor = null, FLineType = null where FKey = 5")});
    TEditFaces &editor = *EditFaces;
    editor.show();
    db::Table &bands = faceData->TFaces;
    ASSERT_TRUE(bands.Active());
    vcl::DBGrid &grid = *editor.DBGrid1;
    QStringList titles;
    for (int i = 0; i < grid.ColumnCount(); ++i)
        titles << grid.ColumnTitleText(i);
    EXPECT_EQ(titles, QStringList({"Name", "Line type (in Details program)", "Line color", "Thickness", "Price 1 r/m"}));
    for (const char *field : {"FLineType", "FCadColor"})
        EXPECT_EQ(grid.Column(grid.FindColumn(field)).buttonStyle, vcl::ColumnButtonStyle::Ellipsis) << field;

    // The cells show each band's own colour and line: "PVC 2mm" is red with a solid line.
    const int red = BandRow(bands, 2);
    const QImage shown = grid.viewport()->grab().toImage();
    EXPECT_EQ(shown.pixelColor(CellRect(grid, red, "FCadColor").center()), QColor(255, 0, 0));
    const QRect lineCell = CellRect(grid, red, "FLineType");
    // The extra 1 gives the top plus half the height. For a cell with top 20 and height 20 the
    // bottom is 39, so center() would give row 29, while this gives 30.
    EXPECT_EQ(shown.pixelColor(lineCell.center().x(), (lineCell.top() + lineCell.bottom() + 1) / 2), QColor(Qt::black));

    struct Pick {
        const char *what;
        int key;
        const char *field;
        std::function<void(QWidget &)> inPicker;
        int start;    // what the picker showed when it appeared
        int expected; // the band's value afterwards
    };
    // Makes a picker step from a point: it clicks there, in the picker window's own coordinates,
    // and then confirms with Button1.
    const auto colour = [](int x, int y) {
        return [x, y](QWidget &window) {
            auto &picker = static_cast<TWCADColors &>(window);
            QTest::mouseClick(&picker, Qt::LeftButton, {}, {x, y});
            QTest::mouseClick(picker.Button1, Qt::LeftButton);
        };
    };
    // The order matters. The second pick loads colour 3 into the picker and cancels, and the
    // third, on a band without a colour, must start from that 3. For line types the position of
    // the radio button is the stored number.
    const std::vector<Pick> picks = {
        {"a colour", 2, "FCadColor", colour(10, 70), 1, 10},
        {"cancelling leaves the band as it was", 3, "FCadColor",
         [](QWidget &window) { QTest::mouseClick(static_cast<TWCADColors &>(window).Button2, Qt::LeftButton); }, 3, 3},
        {"an empty colour starts from the picker's last value", 5, "FCadColor", colour(20, 165), 3, 2},
        {"an empty line type preselects the solid line", 5, "FLineType",
         [](QWidget &window) {
             auto &picker = static_cast<TWLineTypeSel &>(window);
             ClickRadio(picker.RadioGroup1->Button(5));
             QTest::mouseClick(picker.Button1, Qt::LeftButton);
         },
         1, 5},
        {"a line type", 2, "FLineType",
         [](QWidget &window) {
             auto &picker = static_cast<TWLineTypeSel &>(window);
             ClickRadio(picker.RadioGroup1->Button(3));
             QTest::mouseClick(picker.Button1, Qt::LeftButton);
         },
         1, 3},
    };
    for (const Pick &pick : picks) {
        SCOPED_TRACE(pick.what);
        int start = -1;
        // Notes what the picker shows before the step changes it. If the window is neither of the
        // two pickers, start stays at -1 and the comparison below fails.
        WhenModal([&](QWidget &window) {
            if (auto *picker = qobject_cast<TWCADColors *>(&window))
                picker->Edit1->TryValue(start);
            else if (auto *lines = qobject_cast<TWLineTypeSel *>(&window))
                start = lines->RadioGroup1->ItemIndex();
            pick.inPicker(window);
        });
        EllipsisOfCell(grid, BandRow(bands, pick.key), pick.field);
        EXPECT_EQ(start, pick.start);
        // Clicking the cell has also made its band the current record, so the field read next
        // belongs to the band that was picked for.
        EXPECT_EQ(F(bands, "FKey").AsInteger(), pick.key);
        EXPECT_EQ(F(bands, pick.field).AsInteger(), pick.expected);
    }
    EXPECT_TRUE(dialogs->shown.isEmpty());

    QTest::mouseClick(editor.Button1, Qt::LeftButton);
    EXPECT_FALSE(editor.isVisible());
    EXPECT_FALSE(bands.Active());
    // Read by SQL, since the table is closed by now: the choices have reached the file, not just
    // the edit buffer.
    EXPECT_EQ(ReadFaces(QStringLiteral("select FCadColor from TFaces where FKey = 2")).toInt(), 10);
    // Both values are joined into one text; if either were still empty, the whole result would be
    // null and not match.
    EXPECT_EQ(ReadFaces(QStringLiteral("select FCadColor || '/' || FLineType from TFaces where FKey = 5")).toString(), "2/5");
}


TEST_F(Editors, BandsEditorKeepsTheBandRulesAndStaysOpenWhenClosingIsRefused)
{
    // Gives the refusal to delete band 3 its reason; band 4 stays unused and can be deleted.
    UseBandInADetail(3);
    TEditFaces &editor = *EditFaces;
    editor.show();
    db::Table &bands = faceData->TFaces;
    const auto bandCount = [&] { return ReadFaces(QStringLiteral("select count(*) from TFaces")).toInt(); };
    struct Step {
        const char *what;
        std::function<void()> action;
        QStringList messages;
        bool open;    // the editor still shown
        int bandsInFile;
    };
    // The steps build on each other and cannot be reordered. The second leaves a new record with
    // thickness -1 open, and the third corrects that same record. The file goes from 5 bands to 6
    // when it is saved, and back to 5 when band 4 is deleted.
    const std::vector<Step> steps = {
        {"an untouched new band is dropped when the editor closes",
         [&] {
             editor.N1->trigger();
             QTest::mouseClick(editor.Button1, Qt::LeftButton);
         },
         {}, false, 5},
        {"a band with a negative thickness keeps the editor open",
         [&] {
             editor.show();
             QTest::mouseClick(editor.DBNavigator1->InsertButton(), Qt::LeftButton);
             F(bands, "FName").SetAsString("Oak 2mm");
             F(bands, "FHight").SetAsFloat(-1);
             QTest::mouseClick(editor.Button1, Qt::LeftButton);
         },
         {LoadStr(msg::ErrBandThicknessNegative)}, true, 5},
        {"corrected, it is saved and the editor closes",
         [&] {
             F(bands, "FHight").SetAsFloat(2);
             QTest::mouseClick(editor.Button1, Qt::LeftButton);
         },
         {}, false, 6},
        {"band key 1 is never deleted",
         [&] {
             editor.show();
             bands.Locate("FKey", 1);
             editor.N2->trigger();
         },
         {LoadStr(msg::ErrFacesBandNotRemovable)}, true, 6},
        {"nor a band details use",
         [&] {
             bands.Locate("FKey", 3);
             QTest::mouseClick(editor.DBNavigator1->DeleteButton(), Qt::LeftButton);
         },
         {LoadStr(msg::ErrBandInUse)}, true, 6},
        {"another band goes without a question",
         [&] {
             bands.Locate("FKey", 4);
             QTest::mouseClick(editor.DBNavigator1->DeleteButton(), Qt::LeftButton);
         },
         {}, true, 5},
    };
    // The number of messages already checked. The recorded list keeps growing, so mid(shown) cuts
    // out those that the current step has added.
    qsizetype shown = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.action();
        EXPECT_EQ(dialogs->Texts().mid(shown), step.messages);
        shown = dialogs->Texts().size();
        EXPECT_EQ(editor.isVisible(), step.open);
        EXPECT_EQ(bands.Active(), step.open); // the editor closes the table behind it
        // Counted in the file, so a record that is still being edited does not count: the refused
        // band leaves the number at 5.
        EXPECT_EQ(bandCount(), step.bandsInFile);
    }
    EXPECT_EQ(ReadFaces(QStringLiteral("select FHight from TFaces where FName = 'Oak 2mm'")).toDouble(), 2.0);
}

TEST_F(Editors, BandPickerListsTheQueryKeepsItsStateAndEditsUnderTheBandRules)
{
    UseBandInADetail(3);
    TWSelectFace &picker = *WSelectFace;
    EXPECT_EQ(picker.FieldList, "FKey,FName,FLineType,FCadColor,FHight,FPrice");
    db::Query &query = faceData->QFaces;
    db::Table &bands = faceData->TFaces;
    vcl::DBGrid &grid = *picker.DBGrid1;

    // Shown on a closed query: opened for the picker, closed again after it.
    picker.show();
    EXPECT_TRUE(query.Active());
    EXPECT_EQ(grid.model()->rowCount(), 5);
    QTest::mouseClick(picker.Button2, Qt::LeftButton);
    EXPECT_FALSE(query.Active());

    // A caller's open query stays open, on the row chosen.
    query.SetSQL("select " + picker.FieldList + " from TFaces where FCadColor=1");
    // Both datasets are opened as a caller would have them before the picker appears; the checks
    // further down expect to find them open again.
    query.Open();
    bands.Open();
    picker.show();
    // An assertion, because the pixel check below needs row 0. The query is limited to colour 1,
    // and only one band has it so far.
    ASSERT_EQ(grid.model()->rowCount(), 1);
    const QImage cells = grid.viewport()->grab().toImage();
    EXPECT_EQ(cells.pixelColor(grid.visualRect(grid.model()->index(0, grid.FindColumn("FCadColor"))).center()),
              QColor(255, 0, 0)); // the picker draws the query's own colour

    // "Edit bands": a band added in the editor is in the picker's list afterwards.
    WhenModal([&](QWidget &window) {
        auto &editor = static_cast<TEditFaces &>(window);
        QTest::mouseClick(editor.DBNavigator1->InsertButton(), Qt::LeftButton);
        F(bands, "FName").SetAsString("Red PVC");
        // Colour 1 makes the new band match the query's condition; with another colour it would be
        // saved but missing from the picker's list.
        F(bands, "FCadColor").SetAsInteger(1);
        QTest::mouseClick(editor.Button1, Qt::LeftButton);
    });
    // Opens the bands editor and returns once the queued step has closed it, so the checks below
    // see the refreshed list.
    QTest::mouseClick(picker.Button3, Qt::LeftButton);
    EXPECT_EQ(grid.model()->rowCount(), 2);
    EXPECT_TRUE(query.Locate("FName", "Red PVC"));
    // The bands editor closes its table when used on its own, as the tests above show. Opened from
    // the picker it must leave the table as it found it.
    EXPECT_TRUE(bands.Active()); // as the callers had it, so their band lists are not empty
    EXPECT_EQ(bands.RecordCount(), 6);

    // The picker's own grid keeps the bands table's rules.
    query.Close();
    // Without the condition on the colour the query lists all six bands, among them the ones that
    // the steps below must not be able to delete.
    query.SetSQL("select " + picker.FieldList + " from TFaces");
    query.Open();
    struct Step {
        const char *what;
        std::function<void()> action;
        QStringList messages;
    };
    // The first two steps share one edit of band 2: the name is cleared and refused, then put back
    // while the thickness is made negative. The refusals leave the record in edit until the third
    // step cancels it.
    const std::vector<Step> steps = {
        {"no band without a name",
         [&] {
             query.Locate("FKey", 2);
             query.Edit();
             F(query, "FName").Clear();
             QTest::mouseClick(picker.Button1, Qt::LeftButton);
         },
         {LoadStr(msg::ErrEnterBandName)}},
        {"no negative thickness",
         [&] {
             F(query, "FName").SetAsString("PVC 2mm");
             F(query, "FHight").SetAsFloat(-0.5);
             QTest::mouseClick(picker.Button1, Qt::LeftButton);
         },
         {LoadStr(msg::ErrBandThicknessNegative)}},
        {"band key 1 stays",
         [&] {
             // Drops the pending edit of band 2, so nothing from the first two steps reaches the
             // file; the name is checked after the loop.
             query.Cancel();
             query.Locate("FKey", 1);
             grid.setFocus();
             QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
         },
         {LoadStr(msg::ErrFacesBandNotRemovable)}},
        {"a band details use stays",
         [&] {
             query.Locate("FKey", 3);
             QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
         },
         {LoadStr(msg::ErrBandInUse)}},
    };
    qsizetype shown = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.action();
        EXPECT_EQ(dialogs->Texts().mid(shown), step.messages);
        shown = dialogs->Texts().size();
        // Every step is refused, so the picker must stay open after each one.
        EXPECT_TRUE(picker.isVisible());
    }
    EXPECT_EQ(ReadFaces("select count(*) from TFaces").toInt(), 6);
    EXPECT_EQ(ReadFaces("select FName from TFaces where FKey = 2").toString(), "PVC 2mm");

    // An edit that keeps the rules is written into the bands table when the picker closes.
    query.Locate("FKey", 2);
    query.Edit();
    F(query, "FPrice").SetAsFloat(27.5);
    QTest::mouseClick(picker.Button1, Qt::LeftButton);
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(ReadFaces("select FPrice from TFaces where FKey = 2").toDouble(), 27.5);
    // The query stays open and on the chosen row; that is how the caller learns which band was
    // picked.
    EXPECT_TRUE(query.Active());
    EXPECT_EQ(F(query, "FKey").AsInteger(), 2);
}

TEST_F(Editors, SheetsEditorOffersTheCutting3NamesAndPostsWhenClosed)
{
    QWidget mainWindow;
    // A known position and size, so that the place of the centred editor can be worked out.
    mainWindow.setGeometry(100, 80, 1000, 700);
    vcl::SetMainForm(&mainWindow);
    // Opened by the test, and so still open after the editor closes. The table of Cutting3 names,
    // in contrast, is open only while the editor is shown.
    faceData->TDSP.Open();
    TWDSPEdit &editor = *WDSPEdit;
    editor.show();
    EXPECT_TRUE(faceData->TCutting3Names.Active());
    const QRect frame = editor.frameGeometry();
    // Centred over the main window: with a main frame 1000 wide and an editor 600 wide, the left
    // edge is at 100 + (1000 - 600) / 2 = 300.
    EXPECT_EQ(frame.left(), 100 + (mainWindow.frameGeometry().width() - frame.width()) / 2);

    vcl::DBGrid &grid = *editor.DBGrid1;
    QStringList titles;
    for (int i = 0; i < grid.ColumnCount(); ++i)
        titles << grid.ColumnTitleText(i);
    EXPECT_EQ(titles, QStringList({"Name", "Length", "Width", "Sheet price", "Price 1 sq.m", "No in Cutting3",
                                   "Name in Cutting3"}));
    // The Cutting3 name is chosen from a drop-down and sets the number.
    const QModelIndex cut = grid.model()->index(0, grid.FindColumn("CutName"));
    // F2 opens an editor for the current cell only, so the cell is made current first.
    grid.setCurrentIndex(cut);
    QTest::keyClick(&grid, Qt::Key_F2);
    auto *names = qobject_cast<QComboBox *>(grid.indexWidget(cut));
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->count(), 5);
    // Entry 2 is the third name; choosing it has to store 3 in FCuttingNum, which is checked after
    // the editor has closed.
    names->setCurrentIndex(2);
    // Kept now, because the drop-down belongs to the cell's editor and should not be used once the
    // window has closed.
    const QString chosen = names->currentText();
    QTest::mouseClick(editor.Button1, Qt::LeftButton);
    EXPECT_FALSE(editor.isVisible());
    EXPECT_FALSE(faceData->TCutting3Names.Active());
    EXPECT_TRUE(faceData->TDSP.Active());
    EXPECT_EQ(F(faceData->TDSP, "FCuttingNum").AsInteger(), 3);
    EXPECT_EQ(F(faceData->TDSP, "CutName").AsString(), chosen);

    // A sheet without a name keeps the editor open.
    editor.show();
    QTest::mouseClick(editor.DBNavigator1->InsertButton(), Qt::LeftButton);
    // Only the width is filled in, so the record has data but no name and cannot simply be dropped
    // as untouched.
    F(faceData->TDSP, "FWidth").SetAsInteger(2800);
    QTest::mouseClick(editor.Button1, Qt::LeftButton);
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(dialogs->Texts(), QStringList({LoadStr(msg::ErrEnterMaterialName)}));
    // The refused sheet is still an unsaved new record, so the entry can be completed and nothing
    // typed is lost.
    EXPECT_EQ(faceData->TDSP.State(), db::DataSetState::Insert);
    // The main window is a local variable; the pointer to it has to be cleared before it goes out
    // of scope.
    vcl::SetMainForm(nullptr);
}

TEST_F(Editors, DetailTypesEditorEditsBandRulesPlaneAndGrain)
{
    TWDetTypeEdit &editor = *WDetTypeEdit;
    db::Table &types = dataBase->TDetTypes;
    types.Open();
    types.Last(); // reopening shows the table afresh
    editor.show();
    EXPECT_TRUE(types.Active());
    // The table was left on its last record above, so standing on the first shows that it has been
    // opened anew.
    EXPECT_EQ(types.RecNo(), 1);
    EXPECT_TRUE(dataBase->TDetTypePokr.Active());
    EXPECT_EQ(editor.DBGrid1->ColumnCount(), 1);
    EXPECT_EQ(editor.DBGrid1->ColumnTitleText(0), "Type");
    EXPECT_GE(editor.DBGrid1->columnWidth(0), 205);

    // The current type's rules, as the controls show them.
    const auto shown = [&] {
        QStringList texts;
        // The boxes are listed in the order of the fields FPokr0 to FPokr4, which is not the order
        // of their numbers: box 3 shows FPokr1 and box 2 shows FPokr2.
        for (vcl::DBLookupComboBox *edge : {editor.DBLookupComboBox1, editor.DBLookupComboBox3, editor.DBLookupComboBox2,
                                            editor.DBLookupComboBox4, editor.DBLookupComboBox5})
            texts << edge->currentText();
        texts << QString::number(editor.DBRadioGroup1->ItemIndex()) << QString::number(editor.DBRadioGroup2->ItemIndex());
        return texts;
    };
    // The raw codes in the same order as the texts from shown(): five bands, then plane and grain.
    // The comparison below goes by position.
    const auto stored = [&] {
        QStringList texts;
        for (const char *name : {"FPokr0", "FPokr1", "FPokr2", "FPokr3", "FPokr4", "FPlane", "FNapr"})
            texts << F(types, name).AsString();
        return texts;
    };
    const QStringList names = {"Main band", "Secondary band", "No band"};
    // Turns a stored band rule into the text of its box: 0 and 1 are positions in the list of
    // names, and -1 stands for no band.
    const auto nameOf = [&](const QString &rule) { return names[rule == "-1" ? 2 : rule.toInt()]; };
    const QStringList rules = stored();
    EXPECT_EQ(editor.DBLookupComboBox1->count(), 3);
    QStringList expected;
    for (int edge = 0; edge < 5; ++edge)
        expected << nameOf(rules[edge]);
    // The stored codes in the order of the radio buttons, so a code's position is the button that
    // shows it: plane 3 is button 0, and grain -1 is button 3.
    const QStringList planes = {"3", "2", "1", "-1"};
    const QStringList grains = {"0", "1", "2", "-1"};
    expected << QString::number(planes.indexOf(rules[5])) << QString::number(grains.indexOf(rules[6]));
    EXPECT_EQ(shown(), expected);

    // Choosing puts the type into edit and writes the codes.
    editor.DBLookupComboBox4->SelectKey(1); // edge 3: the secondary band
    ClickRadio(editor.DBRadioGroup1->Button(0)); // XY plane
    ClickRadio(editor.DBRadioGroup2->Button(3)); // grain differentially
    EXPECT_EQ(types.State(), db::DataSetState::Edit);
    // The name identifies the row in the SQL read below and has to be fetched before the editor
    // closes the table.
    const QString name = F(types, "FName").AsString();
    QTest::mouseClick(editor.Button1, Qt::LeftButton);
    EXPECT_FALSE(editor.isVisible());
    EXPECT_FALSE(types.Active());
    EXPECT_FALSE(dataBase->TDetTypePokr.Active());
    // Edge 3 was set to 1, the first plane button stores 3 and the last grain button stores -1,
    // which gives "1/3/-1".
    EXPECT_EQ(ReadBase(QStringLiteral("select FPokr3 || '/' || FPlane || '/' || FNapr from TDetTypes where FName = '%1'")
                           .arg(name))
                  .toString(),
              "1/3/-1");

    // Deleting asks first; No keeps the type.
    dialogs->Answer(false);
    editor.show();
    QTest::mouseClick(editor.DBNavigator1->DeleteButton(), Qt::LeftButton);
    EXPECT_EQ(dialogs->Texts(), QStringList({"Delete record?"}));
    // No is the default button, so pressing Enter without reading the question does not delete the
    // type.
    EXPECT_EQ(dialogs->shown[0].defaultButton, vcl::DefaultButton::No);
    // The file and the open table still agree on the number of types after the refusal.
    EXPECT_EQ(ReadBase(QStringLiteral("select count(*) from TDetTypes")).toInt(), types.RecordCount());
    QTest::mouseClick(editor.Button1, Qt::LeftButton);
}

// One picture of each window, with the sample data, into the build folder for a person to look at.
TEST_F(Editors, ScreenshotsOfEveryWindow)
{
    // Without the environment variable the pictures go next to the test program.
    const QString build = qEnvironmentVariable("KORTELO_BUILD_DIR", QCoreApplication::applicationDirPath());
    QDir folder(build);
    ASSERT_TRUE(folder.mkpath(QStringLiteral("screenshots")));
    folder.cd(QStringLiteral("screenshots"));
    UseBandInADetail(3);
    Faces({QStringLiteral("update TFaces set FCadColor = 0, FLineType = 5 where FKey = 5")}); // "By Layer", zigzag
    faceData->TDSP.Open();
    // Gives the line type window a selected entry for its picture, since no band has opened it
    // here.
    WLineTypeSel->RadioGroup1->SetItemIndex(2);
    // The query is left closed, because the picker opens it itself when it is shown.
    faceData->QFaces.SetSQL("select " + WSelectFace->FieldList + " from TFaces");
    const std::vector<QWidget *> windows = {EditFaces, WCADColors, WLineTypeSel, WDSPEdit, WDetTypeEdit, WSelectFace};
    for (QWidget *window : windows) {
        SCOPED_TRACE(window->objectName().toStdString());
        // show() returns at once, unlike a modal call, so the picture can be taken without a
        // queued step.
        window->show();
        // The test screen is narrower than a desktop's: the picture shows every column anyway.
        if (auto *grid = window->findChild<vcl::DBGrid *>(); grid && window != WDetTypeEdit)
            window->setFixedWidth(window->width() + grid->FittingWidth() - grid->width());
        // Lets the new width and the painting take effect before the window is grabbed.
        QCoreApplication::processEvents();
        const QString path = folder.filePath(window->objectName() + QStringLiteral(".png"));
        // The window's object name is also the file name, so windows need different names or one
        // picture would replace another.
        EXPECT_TRUE(window->grab().save(path));
        static_cast<QDialog *>(window)->reject();
        EXPECT_FALSE(window->isVisible());
    }
    // Showing the windows and cancelling them must not bring up any message.
    EXPECT_TRUE(dialogs->shown.isEmpty());
}
