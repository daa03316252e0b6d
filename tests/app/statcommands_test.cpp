// The statistics commands of the main window on a small order checked by hand: running metres
// and square metres times the article quantity, prices, sums and the totals in the window.
#include "programfixture.h"

#include "platform/excel/excel.h"
#include "platform/vcl/dbgrid.h"
#include "settings/language.h"
#include "support/environment.h"
#include "support/locales.h"
#include "support/xlsxreader.h"
#include "ui/wstat.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <functional>

namespace {

using Rows = std::vector<QStringList>;

// Reads the cells through the grid's model as display text, so what the tests compare is the
// formatted string ("4.8", "10.00") and not the number behind it. A grid without rows gives an
// empty Rows.
Rows GridRows(const vcl::DBGrid &grid)
{
    Rows rows;
    const QAbstractItemModel &model = *grid.model();
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model.columnCount(); ++column)
            cells << model.index(row, column).data().toString();
        rows.push_back(cells);
    }
    return rows;
}

// What the statistics window showed while it was open.
struct Shown {
    // The members are filled by position, both in Run and in the expected values, so their order
    // must stay title, bands, materials, band total, material total.
    QString title;
    Rows bands, materials;
    QString bandTotal, materialTotal;
};

// Fixture for the statistics tests. SetUp writes the prices and two orders into the databases
// before the program runs; a test then calls Start, makes an order or article current with Locate,
// and passes the command to Run, which gives back what the window showed.
class StatCommands : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        Install();
        // Band 20 costs 10 a running metre, band 21 nothing; sheet 20 is 2 x 1 m for 400, so 200 a
        // square metre; sheet 21 has no width, so no price.
        PrepareFaces({"insert into TFaces (FKey, FName, FPrice) values (20, 'Oak edge', 10)",
                      "insert into TFaces (FKey, FName, FPrice) values (21, 'Free edge', 0)",
                      "insert into TDSP (FKey, FName, FWidth, FHeight, FPrice) values (20, 'Birch', 2000, 1000, 400)",
                      "insert into TDSP (FKey, FName, FWidth, FHeight, FPrice) values (21, 'Pine', 0, 1830, 900)"});
        // Order 17: "Cabinet" three times, "Shelf" twice.
        QStringList statements{
            "insert into TZakaz (FKey, FNum, FClient) values (7, '17', 'Ivanov')",
            "insert into TUnits (FKey, FZakaz, FName, FAmount, UID) values (11, 7, 'Cabinet', 3, 0)",
            "insert into TUnits (FKey, FZakaz, FName, FAmount, UID) values (12, 7, 'Shelf', 2, 0)",
            "insert into TZakaz (FKey, FNum, FClient) values (8, '18', 'Empty')"};
        // The single %1 takes the whole list of values, so each string below must follow this
        // column order. FPokr0 to FPokr4 hold band keys, and FPokrLen0 to FPokrLen4 the length in
        // millimetres for the same slot.
        const char *detail = "insert into TDetails (FUnits, FNum, Fx, Fy, FAmount, Fh, FPokr0, FPokr1, FPokr2, FPokr3, "
                             "FPokr4, FPokrLen0, FPokrLen1, FPokrLen2, FPokrLen3, FPokrLen4, FDSP) values (%1)";
        // Slots with band 1 carry lengths too, but these appear in no expected figure: the second
        // detail has 800, 800, 400 and 400, and only its first 800 counts for band 20. The fifth
        // value is the quantity, so the first detail gives 2 x 1000 x 500 mm, 1 sq.m.
        for (const char *values : {"11, 1, 1000, 500, 2, 16, 20, 20, 21, 1, 1, 1000, 1000, 500, 500, 0, 20",
                                   "11, 2, 800, 400, 1, 16, 20, 1, 1, 1, 1, 800, 800, 400, 400, 0, 21",
                                   "12, 1, 600, 300, 1, 16, 21, 1, 1, 1, 1, 600, 600, 300, 300, 0, 20"})
            statements << QString::fromLatin1(detail).arg(QLatin1String(values));
        Prepare(statements);
    }

    // Writes to the price database at facesPath through a connection of its own, which lives only
    // for this call. The tests use it before Start, so the program opens the database with the
    // prices already in place.
    void PrepareFaces(std::initializer_list<const char *> statements)
    {
        db::Connection faces(QStringLiteral("prepare faces"));
        faces.SetDatabaseName(facesPath);
        faces.Open();
        for (const char *sql : statements)
            faces.Execute(QString::fromLatin1(sql));
    }

    // Runs the command and reads the window, closing it with Ok after `inWindow`.
    Shown Run(const std::function<void()> &command, const QString &picture = {},
              const std::function<void(TWStat &)> &inWindow = {})
    {
        // Filled inside the timer's callback while the window is open, because the labels and
        // grids are read from the window itself.
        Shown shown;
        bool seen = false;
        // The callback has to be queued before the command runs: the command returns only after
        // its modal window closes, so nothing placed after it could reach the window. The window's
        // own event loop fires the timer.
        QTimer::singleShot(0, [&] {
            auto *window = qobject_cast<TWStat *>(QApplication::activeModalWidget());
            // ASSERT leaves only the callback, not Run or the test. `seen` then stays false and
            // the check after the command fails as well.
            ASSERT_NE(window, nullptr);
            seen = true;
            // Copied before `inWindow` runs, so the result holds the figures as the window opened,
            // whatever the callback presses afterwards.
            shown = {window->Panel1->text(), GridRows(*window->DBGrid1), GridRows(*window->DBGrid2),
                     window->LSKromka->text(), window->LDSP->text()};
            // A picture that cannot be saved fails the test; the folder is made first because
            // QPixmap::save does not create one.
            if (!picture.isEmpty()) {
                QDir folder(qEnvironmentVariable("KORTELO_BUILD_DIR"));
                folder.mkpath(QStringLiteral("screenshots"));
                EXPECT_TRUE(window->grab().save(folder.filePath(QStringLiteral("screenshots/") + picture)));
            }
            // Calling an empty std::function throws, and the tests that only read the window pass
            // none.
            if (inWindow)
                inWindow(*window);
            // Closes the window, which lets the blocked command below return.
            window->Button1->click();
        });
        command();
        // Without this check a command that opened no window would go on with an empty Shown and
        // fail only in the comparisons, if at all.
        EXPECT_TRUE(seen);
        // The queries are open only while the window is.
        for (db::Query *query : {&DataBase->VUKromka, &DataBase->VUDSP, &DataBase->VZKromka, &DataBase->VZDSP})
            EXPECT_FALSE(query->Active()) << query->Name().toStdString();
        return shown;
    }

    // The grids' numbers and the totals are in the user's formats: these tests mean C's unless they
    // say otherwise.
    testsupport::ScopedUserLocale locale{"C.UTF-8"};
};

// Runs the article command and the order command from their toolbar and from their menu, and
// expects the same window from both places. The order's figures weigh each article by its
// quantity: Birch is 3 x 1.00 + 2 x 0.18 = 3.36 sq.m, and 3.36 x 200 = 672.
TEST_F(StatCommands, ArticleAndOrderFigures)
{
    Start();
    // The commands take no order or article as an argument; they work on the current records, so
    // both tables are positioned first.
    ASSERT_TRUE(DataBase->TZakaz.Locate(QStringLiteral("FNum"), QStringLiteral("17")));
    ASSERT_TRUE(DataBase->TUnits.Locate(QStringLiteral("FName"), QStringLiteral("Cabinet")));

    // Cabinet: band 20 runs 2 x (1000 + 1000) + 800 mm, band 21 2 x 500 mm; Birch 2 x 0.5 sq.m,
    // Pine 0.32 sq.m.
    const Shown article{QStringLiteral("Article Cabinet statistics"),
                        {{"Oak edge", "4.8", "10.00", "48.00"}, {"Free edge", "1.0", "0.00", "0.00"}},
                        {{"Birch", "1.00", "200.00", "200.00"}, {"Pine", "0.32", "0.00", "0.00"}},
                        QStringLiteral("Total sum: 48.00"),
                        QStringLiteral("Total sum: 200.00")};
    // The order: Cabinet three times, Shelf (600 mm of band 21, 0.18 sq.m of Birch) twice.
    const Shown order{QStringLiteral("Order 17 statistics"),
                      {{"Oak edge", "14.4", "10.00", "144.00"}, {"Free edge", "4.2", "0.00", "0.00"}},
                      {{"Birch", "3.36", "200.00", "672.00"}, {"Pine", "0.96", "0.00", "0.00"}},
                      QStringLiteral("Total sum: 144.00"),
                      QStringLiteral("Total sum: 672.00")};
    // `expected` is a reference to one of the two locals above, which must outlive the table.
    const struct {
        std::function<void()> command;
        const Shown &expected;
    } cases[] = {
        {[&] { RunCommand(&TForm1::ToolButton21Click, TPlace::ArticlesBar); }, article},
        {[&] { RunCommand(&TForm1::ToolButton21Click, TPlace::UnitMenu); }, article},
        {[&] { RunCommand(&TForm1::ToolButton23Click, TPlace::OrdersBar); }, order},
        {[&] { RunCommand(&TForm1::ToolButton23Click, TPlace::OrderMenu); }, order},
    };
    for (const auto &c : cases) {
        // Only the first case saves a picture. Comparing addresses works because `c` is a
        // reference into the array; a copy would never match.
        const Shown shown = Run(c.command, &c == &cases[0] ? QStringLiteral("statistics.png") : QString());
        EXPECT_EQ(shown.title, c.expected.title);
        EXPECT_EQ(shown.bands, c.expected.bands) << c.expected.title.toStdString();
        EXPECT_EQ(shown.materials, c.expected.materials) << c.expected.title.toStdString();
        EXPECT_EQ(shown.bandTotal, c.expected.bandTotal);
        EXPECT_EQ(shown.materialTotal, c.expected.materialTotal);
    }
    EXPECT_EQ(dialogs->Texts(vcl::DialogKind::Error), QStringList());
    Stop();
}

// Presses the export button inside each window, reads the written workbook back and compares it
// cell by cell, formulas with their results included.
TEST_F(StatCommands, ExcelExportWritesTheFiguresShownWithTheirTotals)
{
    const testsupport::ScopedHome home(dir.path());
    QStringList opened;
    // Stands in for opening the finished workbook: it notes the path and answers that this
    // succeeded, so no spreadsheet program is started.
    const excel::Opener previous = excel::SetOpener([&](const QString &file) {
        opened << file;
        return excel::Answered(true);
    });
    Start();
    ASSERT_TRUE(DataBase->TZakaz.Locate(QStringLiteral("FNum"), QStringLiteral("17")));
    ASSERT_TRUE(DataBase->TUnits.Locate(QStringLiteral("FName"), QStringLiteral("Cabinet")));
    const QVariant e;
    // Rows 1 to 13: the band section, an empty row, the material section, an empty row, the
    // grand total.
    const std::vector<QVariantList> article{{e, e, "Band", e},
                                            {"Name", "Q-ty(r/m)", "Price 1r/m", "Sum"},
                                            {"Oak edge", 4.8, 10.0, 48.0},
                                            {"Free edge", 1.0, 0.0, 0.0},
                                            {e, e, "Total:", "=SUM(D3:D4) -> 48"},
                                            {e, e, e, e},
                                            {e, e, "Material", e},
                                            {"Name", "Area(sq.m)", "Price 1sq.m", "Sum"},
                                            {"Birch", 1.0, 200.0, 200.0},
                                            {"Pine", 0.32, 0.0, 0.0},
                                            {e, e, "Total:", "=SUM(D9:D10) -> 200"},
                                            {e, e, e, e},
                                            {e, e, "Total:", "=D5+D11 -> 248"}};
    // Both workbooks have two bands and two materials, so the headings, the empty rows and the
    // formulas' cell ranges are the same; only figures and results are replaced. Indexes count
    // from 0: order[4] is row 5, which is why the grand total, 144 + 672 = 816, adds D5 and D11.
    std::vector<QVariantList> order = article;
    order[2] = {"Oak edge", 14.4, 10.0, 144.0};
    order[3] = {"Free edge", 4.2, 0.0, 0.0};
    order[4][3] = "=SUM(D3:D4) -> 144";
    order[8] = {"Birch", 3.36, 200.0, 672.0};
    order[9] = {"Pine", 0.96, 0.0, 0.0};
    order[10][3] = "=SUM(D9:D10) -> 672";
    order[12][3] = "=D5+D11 -> 816";
    const struct {
        TForm1::Handler command;
        const char *window; // the window's title names the workbook
        const std::vector<QVariantList> &expected;
    } cases[] = {{&TForm1::ToolButton21Click, "Article Cabinet statistics", article},
                 {&TForm1::ToolButton23Click, "Order 17 statistics", order}};
    for (const auto &c : cases) {
        // The list gathers paths over both cases, and the check below expects exactly one for
        // each.
        opened.clear();
        Run([&] { RunCommand(c.command); }, {}, [](TWStat &window) { window.Button2->click(); });
        // ASSERT and not EXPECT, because the lines below index opened[0].
        ASSERT_EQ(opened.size(), 1);
        // Only the beginning is compared, since the file name goes on after the title and a space.
        EXPECT_TRUE(opened[0].startsWith(home.WorkbookFolder() + c.window + " ")) << opened[0].toStdString();
        const auto book = testsupport::ReadXlsx(opened[0]);
        ASSERT_EQ(book.sheets.size(), 1u);
        EXPECT_EQ(book.sheets[0].Rows(4), c.expected) << c.window;
    }
    // Without a kind this covers every dialog, so the export must not show even a plain message.
    EXPECT_EQ(dialogs->Texts(), QStringList());
    Stop();
    // The replacement refers to the local `opened`, so it must not stay installed after the test
    // ends.
    excel::SetOpener(previous);
}

// Every column of the grid is as wide as its title and its cells need, and all of them fit in the
// grid beside a scroll bar: nothing is cut.
void ExpectColumnsFit(vcl::DBGrid &grid)
{
    int total = 0;
    for (int i = 0; i < grid.ColumnCount(); ++i) {
        SCOPED_TRACE(grid.objectName().toStdString() + " " + grid.ColumnTitleText(i).toStdString());
        total += grid.columnWidth(i);
        EXPECT_GE(grid.columnWidth(i), grid.horizontalHeader()->sectionSizeHint(i));
        // Taking the option from the viewport gives the delegate the grid's own font, so its size
        // hint is measured as the cell is drawn.
        QStyleOptionViewItem option;
        option.initFrom(grid.viewport());
        for (int row = 0; row < grid.model()->rowCount(); ++row) {
            const QModelIndex cell = grid.model()->index(row, i);
            EXPECT_GE(grid.columnWidth(i), grid.itemDelegateForIndex(cell)->sizeHint(option, cell).width())
                << cell.data().toString().toStdString();
        }
    }
    // The room left for columns is the grid's width less both frame edges, the row header and a
    // vertical scroll bar. The bar's size hint is subtracted whether or not the bar is showing, so
    // a longer list would not cut the last column.
    EXPECT_LE(total, grid.width() - 2 * grid.frameWidth() - grid.verticalHeader()->width() -
                         grid.verticalScrollBar()->sizeHint().width());
}

// The order's window in English for a user in the USA and in Russian for one in Russia, with the
// numbers in their decimal separator and the totals in their money (pictures statistics_en.png and
// statistics_ru.png in build/screenshots/).
TEST_F(StatCommands, ColumnsFitTheirTextsInBothLanguages)
{
    const testsupport::ScopedLocales locales{"en_US.UTF-8", "ru_RU.UTF-8"};
    if (!locales.Available())
        GTEST_SKIP() << "the locales cannot be made here";
    // Prices that give the totals thousands: 1440 and 6720.
    PrepareFaces({"update TFaces set FPrice = 100 where FKey = 20", "update TDSP set FPrice = 4000 where FKey = 20"});
    ASSERT_TRUE(QDir().mkpath(dir.filePath("program")));
    // The program's path is moved into the test's directory so that the language files copied
    // beside it are the ones found. This has to come before Start.
    SetProgramFileName(dir.filePath("program/kortelo"));
    const QString source = qEnvironmentVariable("KORTELO_SOURCE_DIR"), build = qEnvironmentVariable("KORTELO_BUILD_DIR");
    ASSERT_TRUE(QFile::copy(source + "/resources/lang/kortelo.RUS", dir.filePath("program/kortelo.RUS")));
    ASSERT_TRUE(QFile::copy(build + "/src/app/kortelo.ENU", dir.filePath("program/kortelo.ENU")));
    Start();
    // The cells have the user's decimal separator but no thousands separator, while the totals
    // have both and the currency: 1440.00 in the grid, $1,440.00 below it. The figures come from
    // 14.4 x 100 and 3.36 x (4000 / 2 sq.m).
    const struct {
        int language;
        const char *locale, *picture;
        Rows bands, materials;
        const char *bandTotal, *materialTotal;
    } cases[] = {{1033, "en_US.UTF-8", "statistics_en.png",
                  {{"Oak edge", "14.4", "100.00", "1440.00"}, {"Free edge", "4.2", "0.00", "0.00"}},
                  {{"Birch", "3.36", "2000.00", "6720.00"}, {"Pine", "0.96", "0.00", "0.00"}},
                  "Total sum: $1,440.00", "Total sum: $6,720.00"},
                 {1049, "ru_RU.UTF-8", "statistics_ru.png",
                  {{"Oak edge", "14,4", "100,00", "1440,00"}, {"Free edge", "4,2", "0,00", "0,00"}},
                  {{"Birch", "3,36", "2000,00", "6720,00"}, {"Pine", "0,96", "0,00", "0,00"}},
                  "Общая сумма: 1\u202F440,00 ₽", "Общая сумма: 6\u202F720,00 ₽"}};
    for (const auto &c : cases) {
        // Lives for one pass of the loop and is set before the language changes and the window
        // opens, so that the window is built under the locale its numbers are expected in.
        const testsupport::ScopedUserLocale user{c.locale};
        ASSERT_TRUE(user.Available());
        Form1->ChangeLanguage(c.language);
        ASSERT_TRUE(DataBase->TZakaz.Locate(QStringLiteral("FNum"), QStringLiteral("17")));
        // The column widths are checked in the callback because the grids can be measured only
        // while the window is open.
        const Shown shown = Run([] { RunCommand(&TForm1::ToolButton23Click, TPlace::OrdersBar); },
                                QString::fromLatin1(c.picture), [](TWStat &window) {
                                    ExpectColumnsFit(*window.DBGrid1);
                                    ExpectColumnsFit(*window.DBGrid2);
                                });
        EXPECT_EQ(shown.bands, c.bands) << c.locale;
        EXPECT_EQ(shown.materials, c.materials) << c.locale;
        // The Russian text, the narrow space and the rouble sign are not Latin-1, so the expected
        // totals are decoded as UTF-8.
        EXPECT_EQ(shown.bandTotal, QString::fromUtf8(c.bandTotal));
        EXPECT_EQ(shown.materialTotal, QString::fromUtf8(c.materialTotal));
    }
    // The program switches languages while running, so English is put back before it stops. The
    // resource module and the program's path are set by free functions outside the fixture and are
    // cleared here for the tests that follow.
    Form1->ChangeLanguage(1033);
    Stop();
    SetResourceModule(nullptr);
    SetProgramFileName(QString());
}

TEST_F(StatCommands, EmptyOrderShowsNothingAndZeroTotals)
{
    Start();
    ASSERT_TRUE(DataBase->TZakaz.Locate(QStringLiteral("FNum"), QStringLiteral("18")));
    // Confirms that the list of articles follows the current order; otherwise the article command
    // would find one of order 17's articles.
    ASSERT_TRUE(DataBase->TUnits.IsEmpty());
    // Elements in braces are evaluated from left to right, so the article command runs first and
    // its window is shown[0].
    const Shown shown[] = {Run([] { RunCommand(&TForm1::ToolButton21Click, TPlace::ArticlesBar); }),
                           Run([] { RunCommand(&TForm1::ToolButton23Click, TPlace::OrdersBar); })};
    // The two spaces are expected: with no current article the name between them is empty.
    EXPECT_EQ(shown[0].title, QStringLiteral("Article  statistics"));
    EXPECT_EQ(shown[1].title, QStringLiteral("Order 18 statistics"));
    for (const Shown &s : shown) {
        EXPECT_EQ(s.bands, Rows());
        EXPECT_EQ(s.materials, Rows());
        EXPECT_EQ(s.bandTotal, QStringLiteral("Total sum: 0.00"));
        EXPECT_EQ(s.materialTotal, QStringLiteral("Total sum: 0.00"));
    }
    Stop();
}

// Each command first posts the pending edit of the article. When the post is refused, the user
// gets one message, no statistics window opens and the edit stays as it was.
TEST_F(StatCommands, RefusedPostEndsTheCommandBeforeTheWindow)
{
    Start();
    ASSERT_TRUE(DataBase->TZakaz.Locate(QStringLiteral("FNum"), QStringLiteral("17")));
    bool windowShown = false;
    for (TForm1::Handler command : {&TForm1::ToolButton21Click, &TForm1::ToolButton23Click}) {
        // An article without its code cannot be posted.
        DataBase->TUnits.Edit();
        DataBase->TUnits.FieldByName(QStringLiteral("FName")).SetValue(QVariant());
        // Should the window open after all, this notes it and closes it, so the test fails at the
        // end and does not hang in the modal loop.
        QTimer::singleShot(0, [&] {
            if (auto *window = qobject_cast<TWStat *>(QApplication::activeModalWidget())) {
                windowShown = true;
                window->reject();
            }
        });
        RunCommand(command);
        // The command is expected to return without a window, so the timer may still be waiting.
        // It has to fire here, before the next command queues its own.
        QCoreApplication::processEvents();
        // The refused row is still being edited, so the user can correct it. Cancel then restores
        // the name, giving the second command an unchanged article to start from.
        EXPECT_EQ(DataBase->TUnits.State(), db::DataSetState::Edit);
        DataBase->TUnits.Cancel();
    }
    EXPECT_FALSE(windowShown);
    // Exactly two equal messages, one for each command, and no other dialog.
    EXPECT_EQ(dialogs->Texts(), QStringList(2, FormatMsg(msg::ErrEnterArticleCode)));
    Stop();
}

} // namespace
