/*
 * Tests of the data-aware controls, run against real SQLite files in a temporary directory. The
 * fixture builds two files, opens a table on each and shows a window with a grid; the tests then
 * drive the controls with simulated keys and clicks. Results are read back at three levels: what a
 * widget shows, what state and row the data set is in, and what a separate query finds in the
 * file. Messages are collected by the fixture's dialogs object, so a test can compare them as
 * text. Keys go to the focused widget, so the window must be active before a test sends any.
 */
#include "platform/db/connection.h"
#include "platform/db/datasource.h"
#include "platform/db/table.h"
#include "platform/vcl/dbgrid.h"
#include "platform/vcl/dbedit.h"
#include "platform/vcl/dblookupcombo.h"
#include "platform/vcl/dbnavigator.h"
#include "platform/vcl/radiogroup.h"
#include "platform/vcl/dialogs.h"
#include "platform/win/sysutils.h"
#include "support/gridcheck.h"
#include "support/locales.h"
#include <QBuffer>
#include <QComboBox>
#include <QHeaderView>
#include <QPainter>
#include <QRadioButton>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <functional>

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// QString, which is a named one when Qt is built with a namespace. With it a failed comparison
// prints the text in quotes.
QT_BEGIN_NAMESPACE
[[maybe_unused]] static void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Runs the statements in order on a connection of its own. The return type must be void because
// the ASSERT macros return without a value when they fail.
void MakeFile(const QString &path, const QStringList &statements)
{
    {
        // The inner block ends the life of the database handle and the query before the connection
        // is removed; Qt warns about a connection still in use otherwise.
        QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("grid_test_maker"));
        file.setDatabaseName(path);
        ASSERT_TRUE(file.open());
        QSqlQuery query(file);
        for (const QString &statement : statements)
            ASSERT_TRUE(query.exec(statement)) << statement.toStdString();
    }
    // Frees the name for the next call, since both files of the fixture are made under the same
    // connection name.
    QSqlDatabase::removeDatabase(QStringLiteral("grid_test_maker"));
}

// A window with a grid on a small table of items; the colour of an item is a key into a table
// of another file.
class GridTest : public ::testing::Test {
protected:
    // The order matters: the files exist before the connections open them, and the tables are open
    // before the grid is attached to their source.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // No keys are given, so the rows get 1, 2 and 3 in the order written. Ash is therefore
        // grid row 0 and RecNo 1, Cherry grid row 2 and RecNo 3.
        MakeFile(dir.filePath(QStringLiteral("items.db")),
                 {"create table Items (FKey integer primary key autoincrement, FName varchar(20), FQty integer, "
                  "FColor integer)",
                  "insert into Items (FName, FQty, FColor) values ('Ash', 1, 1), ('Beech', 2, 2), ('Cherry', 3, 1)"});
        MakeFile(dir.filePath(QStringLiteral("colors.db")),
                 {"create table Colors (FKey integer primary key, FName varchar(20))",
                  "insert into Colors values (1, 'Red'), (2, 'Green'), (3, 'Blue')"});
        itemsFile.SetDatabaseName(dir.filePath(QStringLiteral("items.db")));
        colorsFile.SetDatabaseName(dir.filePath(QStringLiteral("colors.db")));
        itemsFile.Open();
        colorsFile.Open();
        // Refuses a row without a name in two parts: the text is shown here, and the Abort that
        // stops the post adds no message of its own. A refused post thus leaves exactly one
        // message.
        items.BeforePost = [](db::DataSet &dataSet) {
            if (dataSet.FieldByName(QStringLiteral("FName")).IsNull()) {
                vcl::ShowMessage(QStringLiteral("Enter name!"));
                win::Abort();
            }
        };
        items.Open();
        // A hidden field gets no grid column, which leaves FName, FQty and FColor.
        items.FieldByName(QStringLiteral("FKey")).SetVisible(false);
        colors.Open();

        auto *layout = new QVBoxLayout(&window);
        grid = new vcl::DBGrid(&window);
        grid->SetDataSource(&itemsSource);
        layout->addWidget(grid);
        other = new QLineEdit(&window);
        layout->addWidget(other);
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        // Without an active window QApplication::focusWidget() may be null, and the key helpers
        // below send to whatever it returns.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        grid->setFocus();
    }

    // Rows count from 0 here, while RecNo counts from 1.
    QModelIndex Cell(int row, const QString &field) const
    {
        return grid->model()->index(row, grid->FindColumn(field));
    }
    void Click(int row, const QString &field)
    {
        // The click position comes from the cell's visual rectangle, which lies outside the
        // viewport for a cell scrolled out of sight, so the cell is brought into view first.
        grid->scrollTo(Cell(row, field));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(Cell(row, field)).center());
    }
    // Keys go where a person's keys would go: to the focused widget (the grid or its cell editor);
    // what a key posts for later (Return in a cell editor) runs before the next step.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        QCoreApplication::processEvents();
    }
    void Type(const QString &text)
    {
        // The focus widget is asked for again at each character, because the first one may open a
        // cell editor that takes the focus. Characters pass through toLatin1, so the text must be
        // Latin-1.
        for (const QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    // Reads the file through a query rather than the data set, so edits not yet posted do not
    // show. Ordering by key gives the order in which the rows were inserted.
    QStringList FileNames()
    {
        QStringList names;
        QSqlQuery query(itemsFile.Database());
        query.exec(QStringLiteral("select FName from Items order by FKey"));
        while (query.next())
            names << query.value(0).toString();
        return names;
    }
    // The name in the current row as the data set holds it, including a change not yet posted; a
    // null name gives an empty string.
    QString Name() const { return items.FieldByName(QStringLiteral("FName")).AsString(); }
    // Null when the current cell has no open editor, and also when its editor is not a line edit,
    // as with the combo box of a pick list.
    QLineEdit *Editor() const { return qobject_cast<QLineEdit *>(grid->indexWidget(grid->currentIndex())); }

    // Members are destroyed in reverse order of declaration: the window with its grid goes first,
    // then the sources, the tables and the connections, and the directory only after the files are
    // closed. Keep that order when adding members.
    vcl::ScopedDialogs dialogs;
    QTemporaryDir dir;
    db::Connection itemsFile{QStringLiteral("GridItems")};
    db::Connection colorsFile{QStringLiteral("GridColors")};
    db::Table items{itemsFile, QStringLiteral("Items")};
    db::Table colors{colorsFile, QStringLiteral("Colors")};
    db::DataSource itemsSource{&items};
    db::DataSource colorsSource{&colors};
    QWidget window;
    // Both widgets are children of the window, which deletes them.
    vcl::DBGrid *grid = nullptr;
    QLineEdit *other = nullptr;
};

} // namespace

// The steps form one story: each starts from the state, row and file the one before it left, so a
// step cannot be moved or removed alone.
TEST_F(GridTest, EditingFollowsTheDataSetCursor)
{
    using State = db::DataSetState;
    struct Step {
        const char *what;
        std::function<void()> action;
        State state;
        // Counted from 1, and checked after the action has run.
        int recNo;
        QString name; // of the current row
        QStringList file;
        QStringList messages; // shown by this step
    };
    const QStringList stored = {"Ash", "Beech", "Cherry"};
    // Text in an open editor is not yet in the field: after the first step the editor holds
    // "Ashen" while the name is still "Ash", and only moving down writes and posts it. An inserted
    // row takes a place in the grid: with the new row at index 1, Cherry is at index 3, so the
    // click on row 3 drops the new row and ends on Cherry at RecNo 3.
    const std::vector<Step> steps = {
        {"typing into a cell opens its editor and puts the row in edit",
         [&] { Key(Qt::Key_F2); Key(Qt::Key_End); Type("en"); }, State::Edit, 1, "Ash", stored, {}},
        {"moving down writes the text and posts the row",
         [&] { Key(Qt::Key_Down); }, State::Browse, 2, "Beech", {"Ashen", "Beech", "Cherry"}, {}},
        {"a refused post keeps the row in edit and the cursor where it was",
         [&] {
             // Empties the name and then clicks another row. Leaving the row tries to post it,
             // BeforePost refuses, and the cursor stays on RecNo 2 although row 0 was clicked.
             Key(Qt::Key_F2);
             Key(Qt::Key_A, Qt::ControlModifier);
             Key(Qt::Key_Backspace);
             Click(0, "FName");
         },
         State::Edit, 2, "", {"Ashen", "Beech", "Cherry"}, {"Enter name!"}},
        {"Escape cancels the row", [&] { Key(Qt::Key_Escape); }, State::Browse, 2, "Beech",
         {"Ashen", "Beech", "Cherry"}, {}},
        {"Escape in a cell with typed text drops only the text",
         [&] { Key(Qt::Key_F2); Type("x"); Key(Qt::Key_Escape); }, State::Edit, 2, "Beech",
         {"Ashen", "Beech", "Cherry"}, {}},
        {"a second Escape cancels the row", [&] { Key(Qt::Key_Escape); }, State::Browse, 2, "Beech",
         {"Ashen", "Beech", "Cherry"}, {}},
        {"Insert begins a new row", [&] { Key(Qt::Key_Insert); }, State::Insert, 2, "",
         {"Ashen", "Beech", "Cherry"}, {}},
        {"leaving an untouched new row drops it, and the click lands on the row clicked",
         [&] { Click(3, "FName"); }, State::Browse, 3, "Cherry", {"Ashen", "Beech", "Cherry"}, {}},
        {"below the last row a new one begins", [&] { Key(Qt::Key_Down); }, State::Insert, 4, "",
         {"Ashen", "Beech", "Cherry"}, {}},
        {"but not a second one while it is untouched", [&] { Key(Qt::Key_Down); }, State::Insert, 4, "",
         {"Ashen", "Beech", "Cherry"}, {}},
        {"leaving the grid drops an untouched new row", [&] { other->setFocus(); }, State::Browse, 3, "Cherry",
         {"Ashen", "Beech", "Cherry"}, {}},
        {"a typed new row is posted when left",
         [&] {
             // The step before moved the focus to the line edit and left the cursor on Cherry, the
             // last row. Down therefore begins row 4, and Up posts it and returns to row 3.
             grid->setFocus();
             Key(Qt::Key_Down);
             Type("Date");
             Key(Qt::Key_Up);
         },
         State::Browse, 3, "Cherry", {"Ashen", "Beech", "Cherry", "Date"}, {}},
        {"text the field refuses keeps the editor open with it",
         [&] { Click(1, "FQty"); Type("abc"); Key(Qt::Key_Return); }, State::Edit, 2, "Beech",
         {"Ashen", "Beech", "Cherry", "Date"}, {"'abc' is not a valid integer value for field 'FQty'"}},
    };
    // The number of messages shown up to the end of the previous step. After "Enter name!" it is
    // 1, so later steps compare only what comes after that first text.
    qsizetype shown = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.action();
        EXPECT_EQ(items.State(), step.state);
        EXPECT_EQ(items.RecNo(), step.recNo);
        // The grid and the data set must agree on the row after each step, refused moves and new
        // rows included.
        EXPECT_EQ(grid->currentIndex().row(), items.RecNo() - 1);
        EXPECT_EQ(Name(), step.name);
        EXPECT_EQ(FileNames(), step.file);
        EXPECT_EQ(dialogs->Texts().mid(shown), step.messages);
        shown = dialogs->Texts().size();
    }
    // A fatal check, because the editor is used directly below.
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->text(), "abc");

    // A post from elsewhere (a window's Ok) takes the cell's text first, and fails with it.
    EXPECT_THROW(items.Post(), db::Error);
    EXPECT_EQ(items.State(), db::DataSetState::Edit);
    // The editor is still open, so replacing its text is enough: the post fetches the 7 from it
    // without a Return key.
    Editor()->setText("7");
    items.Post();
    EXPECT_EQ(items.FieldByName("FQty").AsInteger(), 7);
    EXPECT_EQ(items.State(), db::DataSetState::Browse);
}

TEST_F(GridTest, ErrorsOfAnActionAreShownOnceAndASilentAbortNotAtAll)
{
    struct Case {
        const char *what;
        std::function<void()> rule;
        QStringList messages;
    };
    const std::vector<Case> cases = {
        {"silent abort", [] { win::Abort(); }, {}},
        {"data error", [] { throw db::Error(QStringLiteral("Cannot delete this row")); }, {"Cannot delete this row"}},
        {"other error", [] { throw std::runtime_error("Out of room"); }, {"Out of room"}},
    };
    // Turns off only the question before deleting and keeps the other options, so the messages
    // seen come from the rules alone.
    grid->SetOptions(grid->Options() & ~vcl::GridOptions(vcl::GridOption::ConfirmDelete));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case with an empty list; otherwise the texts of earlier cases would be
        // compared too.
        dialogs->shown.clear();
        items.BeforeDelete = [&c](db::DataSet &) { c.rule(); };
        Click(1, "FName");
        Key(Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(dialogs->Texts(), c.messages);
        // Whatever stopped the delete, the row is still there and still current.
        EXPECT_EQ(items.RecordCount(), 3);
        EXPECT_EQ(items.RecNo(), 2);
    }
    // With the rule gone the same keys delete the row the refused attempts left current, which is
    // Beech.
    items.BeforeDelete = nullptr;
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(FileNames(), QStringList({"Ash", "Cherry"}));
}

TEST_F(GridTest, DeleteAsksWhenToldTo)
{
    // The answers are given in advance and used in order: the first delete is refused and keeps
    // three rows, the second is confirmed and removes Cherry.
    dialogs->Answer(false);
    dialogs->Answer(true);
    Click(2, "FName");
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(items.RecordCount(), 3);
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(FileNames(), QStringList({"Ash", "Beech"}));
    EXPECT_EQ(dialogs->Texts(), QStringList({"Delete record?", "Delete record?"}));
    // With No as the default, a Return pressed by habit does not delete the row.
    EXPECT_EQ(dialogs->shown[0].defaultButton, vcl::DefaultButton::No);
}

TEST_F(GridTest, TitleClicksCarryShiftAndDoNotMoveTheCursor)
{
    std::vector<std::pair<int, bool>> clicks;
    grid->OnTitleClick = [&](int column, Qt::KeyboardModifiers modifiers) {
        clicks.emplace_back(column, modifiers.testFlag(Qt::ShiftModifier));
    };
    Click(2, "FName");
    QHeaderView *header = grid->horizontalHeader();
    // The middle of a column's title in coordinates of the header's viewport, which is the widget
    // the clicks are sent to.
    const auto title = [&](const char *field) {
        const int column = grid->FindColumn(field);
        return QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    };
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title("FQty"));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::ShiftModifier, title("FName"));
    EXPECT_EQ(clicks, (std::vector<std::pair<int, bool>>{{grid->FindColumn("FQty"), false},
                                                          {grid->FindColumn("FName"), true}}));
    // The cell click above put the cursor on row 2, RecNo 3, and the two title clicks left it
    // there.
    EXPECT_EQ(items.RecNo(), 3);
}

TEST_F(GridTest, ColumnsComeFromTheFieldsAndTheEllipsisButtonCallsTheHandler)
{
    items.FieldByName("FName").SetDisplayLabel("Name");
    EXPECT_EQ(grid->ColumnCount(), 3); // the key is hidden by its field
    EXPECT_EQ(grid->FindColumn("FKey"), -1);
    EXPECT_EQ(grid->ColumnTitleText(grid->FindColumn("FName")), "Name");
    // Hiding a field of an attached grid removes its column at once. Column numbers shift with it,
    // so they are looked up by field name each time.
    items.FieldByName("FQty").SetVisible(false);
    EXPECT_EQ(grid->FindColumn("FQty"), -1);

    // This is a local copy; changes to it reach the grid only through SetColumn.
    vcl::GridColumn color = grid->Column(grid->FindColumn("FColor"));
    color.buttonStyle = vcl::ColumnButtonStyle::Ellipsis;
    grid->SetColumn(grid->FindColumn("FColor"), color);
    QString seen;
    grid->OnEditButtonClick = [&] {
        seen = grid->SelectedField()->FieldName();
        items.Edit();
        items.FieldByName("FColor").SetAsInteger(3);
    };
    Click(1, "FColor");
    Key(Qt::Key_F2);
    ASSERT_NE(Editor(), nullptr);
    Editor()->setText("2"); // typed before the button: written first, then the handler's value
    // The button is a child of the cell editor, so it can be found only while the editor is open.
    auto *button = Editor()->findChild<QToolButton *>("EditButton");
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(seen, "FColor");
    // The value is 3 and not 2 because the typed text is written before the handler runs. In the
    // opposite order the handler's value would be lost.
    EXPECT_EQ(items.FieldByName("FColor").AsInteger(), 3);
    EXPECT_EQ(items.State(), db::DataSetState::Edit);

    // A pick list offers its texts in a drop-down of its rows; typed text is taken as well.
    vcl::GridColumn name = grid->Column(grid->FindColumn("FName"));
    name.pickList = QStringList{"Oak", "Pine"};
    name.dropDownRows = 8;
    grid->SetColumn(grid->FindColumn("FName"), name);
    Click(2, "FName");
    Key(Qt::Key_F2);
    // Editor() would return null here, since a pick list is edited in a combo box.
    auto *pick = qobject_cast<QComboBox *>(grid->indexWidget(grid->currentIndex()));
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->count(), 2);
    EXPECT_EQ(pick->maxVisibleItems(), 8);
    // The cell's own text is shown although the list does not contain it, and the count of 2 shows
    // that it was not added.
    EXPECT_EQ(pick->currentText(), "Cherry");
    pick->setCurrentIndex(1);
    Key(Qt::Key_Return);
    EXPECT_EQ(Name(), "Pine");
}

TEST_F(GridTest, TheDrawingHookSeesEachRowsOwnValueAfterTheGridDrewTheCell)
{
    std::map<int, int> drawn; // row -> colour value seen
    // The field object is shared by the rows, so the hook asks for the value at the drawn row.
    // Reading the current value would give 1 for all three rows, as the cursor stays on Ash.
    grid->OnDrawDataCell = [&](const vcl::DrawCellArgs &cell) {
        if (cell.field.FieldName() == "FColor") {
            drawn[cell.row] = cell.field.ValueAt(cell.row).toInt();
            cell.canvas.fillRect(cell.rect, Qt::magenta);
        }
    };
    // Grabbing renders the grid right away, so the hook has run by the next line.
    const QImage image = grid->grab().toImage();
    EXPECT_EQ(drawn, (std::map<int, int>{{0, 1}, {1, 2}, {2, 1}}));
    // visualRect is relative to the viewport, while the image covers the whole grid with its
    // header, hence the shift by the viewport's position.
    const QRect cell = grid->visualRect(Cell(1, "FColor")).translated(grid->viewport()->pos());
    // Magenta in the middle of the cell means the hook painted last; had the grid drawn
    // afterwards, it would have covered the fill.
    EXPECT_EQ(image.pixelColor(cell.center()), QColor(Qt::magenta));
}

TEST_F(GridTest, DefaultWidthsShowTitlesAndShortTextsWholeInAnyLanguage)
{
    // A name field narrower by its display width than the names it holds, a long title.
    items.FieldByName("FName").SetDisplayWidth(5);
    items.FieldByName("FQty").SetDisplayLabel("Pieces");
    items.Append();
    // Eighteen characters in a field whose display width was just set to 5, so a width taken from
    // the display width alone would cut it.
    items.FieldByName("FName").SetAsString("Oak, white natural");
    items.Post();
    testsupport::ExpectNothingCut(*grid);

    // A width set by hand is kept in the layout; one nobody set follows the title in use.
    grid->horizontalHeader()->resizeSection(grid->FindColumn("FColor"), 150);
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    grid->SaveColumnsToStream(stream);
    // The title grows between saving and loading. A default width stored as a fixed number would
    // now be too narrow for it.
    items.FieldByName("FQty").SetDisplayLabel(QString::fromUtf8("Количество в заказе, шт."));
    // Writing left the position at the end of the buffer, so it goes back to the start before
    // reading.
    stream.seek(0);
    grid->LoadColumnsFromStream(stream);
    EXPECT_EQ(grid->columnWidth(grid->FindColumn("FColor")), 150);
    testsupport::ExpectNothingCut(*grid);
}

TEST_F(GridTest, ColumnLayoutStreamRoundTripAndDamagedStreams)
{
    vcl::GridColumn qty;
    qty.fieldName = "FQty";
    qty.width = 48;
    qty.readOnly = true;
    qty.alignment = Qt::AlignHCenter;
    qty.color = QColor(10, 20, 30);
    qty.title.caption = "Pieces";
    qty.title.alignment = Qt::AlignRight;
    qty.title.font = QFont("Sans", 11, QFont::Bold);
    vcl::GridColumn type;
    type.fieldName = "FName";
    type.width = 64;
    // A comma and quotation marks inside the texts must survive the trip through the stream.
    type.pickList = {"Ash", "Oak, white", "\"Quoted\""};
    type.dropDownRows = 8;
    vcl::GridColumn hidden;
    hidden.fieldName = "FColor";
    hidden.width = 30;
    hidden.visible = false;
    hidden.buttonStyle = vcl::ColumnButtonStyle::Ellipsis;
    grid->SetColumns({qty, type, hidden});

    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    grid->SaveColumnsToStream(stream);

    // A second grid that never had these columns set, so whatever matches below came from the
    // stream.
    vcl::DBGrid loaded;
    loaded.SetDataSource(&itemsSource);
    stream.seek(0);
    loaded.LoadColumnsFromStream(stream);
    ASSERT_EQ(loaded.ColumnCount(), 3);
    EXPECT_TRUE(loaded.CustomColumns());
    EXPECT_EQ(loaded.Column(0), qty);
    EXPECT_EQ(loaded.Column(1), type);
    EXPECT_EQ(loaded.Column(2), hidden);
    // A column hidden by its own flag still counts among the three, unlike the column of a hidden
    // field, which the grid does not have at all.
    EXPECT_TRUE(loaded.isColumnHidden(2));
    EXPECT_EQ(loaded.columnWidth(0), 48);

    const QByteArray good = stream.data();
    // In turn: cut in half, empty, without columns, a width that is not a number, and an unknown
    // button style. The replacements work on copies and rely on the exact spelling in the stream;
    // if that changes, nothing is replaced and the load no longer throws.
    const std::vector<QByteArray> damaged = {
        good.left(good.size() / 2), "", "{\"columns\": []}", QByteArray(good).replace("\"width\": 48", "\"width\": \"x\""),
        QByteArray(good).replace("\"ellipsis\"", "\"round\""),
    };
    for (const QByteArray &bytes : damaged) {
        SCOPED_TRACE(bytes.left(60).toStdString());
        QBuffer bad;
        bad.setData(bytes);
        bad.open(QIODevice::ReadOnly);
        EXPECT_THROW(loaded.LoadColumnsFromStream(bad), win::FileError);
        // A failed load changes nothing: the columns of the earlier good load are still in place.
        EXPECT_EQ(loaded.ColumnCount(), 3);
        EXPECT_EQ(loaded.Column(0), qty);
    }
}

TEST_F(GridTest, LookupComboListsOneDataSetAndWritesTheKeyIntoAnother)
{
    // Two sources are at work: the list of names comes from Colors, while the chosen key goes into
    // FColor of the current item.
    vcl::DBLookupComboBox combo(&window);
    combo.SetDataSource(&itemsSource);
    combo.SetDataField("FColor");
    combo.SetListSource(&colorsSource);
    combo.SetKeyField("FKey");
    combo.SetListField("FName");
    EXPECT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.currentText(), "Red");

    items.Next();
    EXPECT_EQ(combo.currentText(), "Green");
    combo.show();
    combo.setFocus();
    // Beech has colour 2, so the combo moves from Green to Blue and writes key 3, which also puts
    // the row in edit.
    QTest::keyClick(&combo, Qt::Key_Down); // the user picks the next entry
    EXPECT_EQ(items.State(), db::DataSetState::Edit);
    EXPECT_EQ(items.FieldByName("FColor").AsInteger(), 3);
    items.Post();
    // Looks in the file to see that the key was stored and not the text shown.
    QSqlQuery query(itemsFile.Database());
    query.exec("select FColor from Items where FName = 'Beech'");
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toInt(), 3);

    // A key no list row has shows nothing; a refused edit shows its message and the old value.
    items.Edit();
    items.FieldByName("FColor").SetAsInteger(9);
    EXPECT_EQ(combo.currentIndex(), -1);
    // Cancelling brings back the posted 3, which is why Blue is expected after the refused choice
    // below.
    items.Cancel();
    items.FieldByName("FColor").OnValidate = [](db::Field &, const QVariant &) {
        throw db::Error("Colour is fixed");
    };
    EXPECT_FALSE(combo.SelectKey(1));
    EXPECT_EQ(combo.currentText(), "Blue");
    EXPECT_EQ(dialogs->Texts(), QStringList({"Colour is fixed"}));
}

TEST_F(GridTest, EditRadioGroupAndNavigatorWorkOnTheCurrentRow)
{
    vcl::DBEdit edit(&window);
    edit.SetDataSource(&itemsSource);
    edit.SetDataField("FQty");
    vcl::DBRadioGroup colour("Colour:", &window);
    colour.SetItems({"Red", "Green", "Blue"});
    // The values pair with the items by position: a field holding 1 checks button 0, Red.
    colour.SetValues({"1", "2", "3"});
    colour.SetDataSource(&itemsSource);
    colour.SetDataField("FColor");
    vcl::DBNavigator navigator(&window);
    navigator.SetDataSource(&itemsSource);
    navigator.SetConfirmDelete(false);
    window.layout()->addWidget(&edit);
    window.layout()->addWidget(&colour);
    window.layout()->addWidget(&navigator);
    EXPECT_EQ(edit.text(), "1");
    EXPECT_EQ(colour.ItemIndex(), 0);

    edit.setFocus();
    edit.selectAll();
    QTest::keyClicks(&edit, "x");
    EXPECT_EQ(items.State(), db::DataSetState::Edit); // the first character puts the row in edit
    // Return tries to write the text to the field. The refusal is shown once, and the typed text
    // stays for the user to correct.
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(dialogs->Texts(), QStringList({"'x' is not a valid integer value for field 'FQty'"}));
    EXPECT_EQ(edit.text(), "x");
    // Escape drops the typed text and shows the field's value again.
    QTest::keyClick(&edit, Qt::Key_Escape);
    EXPECT_EQ(edit.text(), "1");
    edit.selectAll();
    QTest::keyClicks(&edit, "12");
    items.Post(); // takes the typed text first
    EXPECT_EQ(items.FieldByName("FQty").AsInteger(), 12);

    QTest::mouseClick(colour.Button(2), Qt::LeftButton);
    EXPECT_EQ(items.FieldByName("FColor").AsString(), "3");
    items.FieldByName("FColor").SetAsInteger(9);
    EXPECT_EQ(colour.ItemIndex(), -1); // no button has that value
    // Checked apart from the index, because Qt does not let the checked button of an exclusive
    // group simply be unchecked; the group could report -1 while a button still looked chosen.
    EXPECT_FALSE(colour.Button(2)->isChecked());
    // Only the colour goes back, to 1; the quantity of 12 was already posted.
    items.Cancel();
    EXPECT_EQ(colour.ItemIndex(), 0);

    items.Next();
    QTest::mouseClick(navigator.DeleteButton(), Qt::LeftButton);
    EXPECT_EQ(FileNames(), QStringList({"Ash", "Cherry"}));
    QTest::mouseClick(navigator.InsertButton(), Qt::LeftButton);
    EXPECT_EQ(items.State(), db::DataSetState::Insert);
    EXPECT_EQ(edit.text(), "");
    // The one message is the refusal of 'x' from earlier.
    EXPECT_EQ(dialogs->Texts().size(), 1); // no question before deleting
}

TEST_F(GridTest, DataAwareControlsForgetASourceThatGoesAway)
{
    // Created on the heap so that they can be deleted while the controls that use them still
    // exist.
    auto *source = new db::DataSource(&items);
    auto *listSource = new db::DataSource(&colors);
    vcl::DBEdit edit(&window);
    edit.SetDataSource(source);
    edit.SetDataField("FName");
    vcl::DBRadioGroup colour("Colour:", &window);
    colour.SetItems({"Red", "Green", "Blue"});
    colour.SetValues({"1", "2", "3"});
    colour.SetDataSource(source);
    colour.SetDataField("FColor");
    vcl::DBLookupComboBox combo(&window);
    combo.SetDataSource(source);
    combo.SetDataField("FColor");
    combo.SetListSource(listSource);
    combo.SetKeyField("FKey");
    combo.SetListField("FName");
    EXPECT_EQ(edit.text(), "Ash");
    EXPECT_EQ(colour.ItemIndex(), 0);
    EXPECT_EQ(combo.currentText(), "Red");

    // Losing only the list source empties the combo's entries; its link to the item's row is
    // tested by the next delete.
    delete listSource;
    EXPECT_EQ(combo.count(), 0);
    delete source;
    EXPECT_EQ(edit.text(), "");
    EXPECT_FALSE(edit.isEnabled());
    EXPECT_EQ(colour.ItemIndex(), -1);
    EXPECT_FALSE(colour.isEnabled());
    EXPECT_EQ(combo.DataSource(), nullptr);
    EXPECT_FALSE(combo.isEnabled());

    // The data set goes on without them.
    items.Next();
    items.Edit();
    items.FieldByName("FColor").SetAsInteger(3);
    items.Post();
    EXPECT_EQ(edit.Field(), nullptr);
}

// Numbers show in the user's decimal separator, through the display format in the grid and in an
// edit and unformatted in their editors, and take what is typed with it, a point or a comma.
TEST_F(GridTest, NumbersShowAndAreTypedInTheUsersDecimalSeparator)
{
    MakeFile(dir.filePath("prices.db"), {"create table Prices (FKey integer primary key, FPrice real)",
                                         "insert into Prices values (1, 8.5)"});
    db::Connection pricesFile{QStringLiteral("GridPrices")};
    pricesFile.SetDatabaseName(dir.filePath("prices.db"));
    pricesFile.Open();
    db::Table prices{pricesFile, QStringLiteral("Prices")};
    prices.Open();
    db::Field &price = prices.FieldByName("FPrice");
    // The format applies to shown text only: 8.5 appears as 8.50 in the cell, but as 8.5 in an
    // editor.
    price.SetDisplayFormat("0.00");
    db::DataSource pricesSource{&prices};
    grid->SetDataSource(&pricesSource);
    vcl::DBEdit edit(&window);
    edit.SetDataSource(&pricesSource);
    edit.SetDataField("FPrice");
    window.layout()->addWidget(&edit);
    QCoreApplication::processEvents(); // the layout shows the edit

    struct Case {
        QLocale user;
        QString shown, edited; // 8.5
        QStringList typed;     // 7.25
        QString typedShown;
    };
    // Each locale is tried with its own separator and with a point or comma besides. U+066B is the
    // Arabic decimal separator; the digits are expected to stay 0 to 9 there too.
    const Case cases[] = {
        {QLocale::c(), "8.50", "8.5", {"7.25", "7,25"}, "7.25"},
        {QLocale(QLocale::Russian, QLocale::Russia), "8,50", "8,5", {"7,25", "7.25"}, "7,25"},
        {QLocale(QLocale::Arabic, QLocale::Kuwait), "8\u066B50", "8\u066B5", {"7\u066B25", "7.25", "7,25"}, "7\u066B25"},
    };
    for (const Case &c : cases) {
        const testsupport::ScopedLocale user(c.user);
        for (const QString &typed : c.typed) {
            SCOPED_TRACE(c.user.name().toStdString() + " " + typed.toStdString());
            // The previous pass left 7.25 in the row, so 8.5 is stored again before the texts are
            // compared.
            prices.Edit();
            price.SetAsFloat(8.5);
            prices.Post();
            // The edit shows formatted text only without the focus, so the focus goes to the grid
            // before the first check and to the edit before the second.
            grid->setFocus();
            EXPECT_EQ(Cell(0, "FPrice").data().toString(), c.shown);
            EXPECT_EQ(edit.text(), c.shown);
            edit.setFocus();
            EXPECT_EQ(edit.text(), c.edited);

            grid->setFocus();
            grid->setCurrentIndex(Cell(0, "FPrice"));
            Key(Qt::Key_F2);
            ASSERT_NE(Editor(), nullptr);
            EXPECT_EQ(Editor()->text(), c.edited);
            Editor()->setText(typed);
            Key(Qt::Key_Return);
            // Any message from an earlier pass would show here as well, since the list is not
            // cleared between passes.
            EXPECT_EQ(dialogs->Texts(), QStringList());
            EXPECT_DOUBLE_EQ(price.AsFloat(), 7.25);
            // Ends the edit, so the next pass starts from a stored row.
            prices.Post();
            EXPECT_EQ(Cell(0, "FPrice").data().toString(), c.typedShown);
        }
    }
    // The grid belongs to the fixture and outlives the local source, table and connection, so it
    // is returned to the items before they are destroyed.
    grid->SetDataSource(&itemsSource);
}
