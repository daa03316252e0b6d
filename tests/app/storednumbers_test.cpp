// A length stored in the program database as a text another program wrote ('600,5' from a
// database browser on a desktop with a decimal comma) is one number for the list, the
// statistics' sums and the exports, or it is told, naming the field and the row.
#include "programfixture.h"

#include "platform/excel/excel.h"
#include "platform/vcl/dbgrid.h"
#include "support/environment.h"
#include "support/locales.h"
#include "support/xlsxreader.h"
#include "ui/wstat.h"

#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>

namespace {

class StoredNumbers : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        Install();
        // "Cabinet" (details 1 and 2) and "Shelf" (detail 3) in the sample order.
        AddArticle({{1, 600, 400}, {2, 700, 300}});
        Prepare({"insert into TUnits (FKey, FZakaz, FName, FAmount, UID) values (3, 2, 'Shelf', 1, 0)",
                 "insert into TDetails (FKey, FUnits, FNum, Fx, Fy, FAmount, Fh, FDSP) values "
                 "(3, 3, 1, 500, 200, 1, 16, 1)"});
        opener_ = excel::SetOpener([this](const QString &fileName) {
            workbooks << fileName;
            return excel::Answered(true);
        });
    }
    void TearDown() override
    {
        Stop();
        excel::SetOpener(opener_);
        ProgramFixture::TearDown();
    }

    // Runs the command; a statistics window it shows is noted and closed.
    void Run(TForm1::Handler command)
    {
        QTimer::singleShot(0, [this] {
            if (auto *window = qobject_cast<TWStat *>(QApplication::activeModalWidget())) {
                statisticsShown = true;
                window->Button1->click();
            }
        });
        RunCommand(command);
        QCoreApplication::processEvents();
    }

    // The user moves to the next or the previous article in its grid.
    static void MoveArticle(Qt::Key key)
    {
        Form1->DBGrid2->setFocus();
        QTest::keyClick(Form1->DBGrid2, key);
        QCoreApplication::processEvents();
    }

    QVariant FileValue(const QString &sql)
    {
        db::Connection connection(QStringLiteral("check"));
        connection.SetDatabaseName(basePath);
        connection.Open();
        QSqlQuery query(connection.Database());
        EXPECT_TRUE(query.exec(sql));
        return query.next() ? query.value(0) : QVariant();
    }

    static QVariantList CellValues(const QString &workbook)
    {
        QVariantList values;
        const testsupport::XlsxBook book = testsupport::ReadXlsx(workbook);
        for (const auto &[place, cell] : book.sheets.at(0).cells)
            values << cell.value;
        return values;
    }

    static QString Refusal(int key, const char *text)
    {
        return QStringLiteral("TDetails, the row with FKey %1: the field Fx holds the text '%2', which the database "
                              "does not read as a number (its decimal separator is a point). Correct the value in "
                              "the database.")
            .arg(key)
            .arg(QLatin1String(text));
    }

    QStringList workbooks;
    bool statisticsShown = false;
    const testsupport::ScopedHome home{dir.path()};

private:
    excel::Opener opener_;
};

} // namespace

// SQLite sums '600,5' as 600 and '1,5e3' as 1: every reader of the damaged article refuses it
// with one message, and the other article is read as before.
TEST_F(StoredNumbers, ATextTheDatabaseReadsAsAnotherNumberIsToldByEveryReader)
{
    for (const char *text : {"600,5", "1,5e3"}) {
        SCOPED_TRACE(text);
        Prepare({QStringLiteral("update TDetails set Fx = '%1' where FKey = 3").arg(QLatin1String(text))});
        const QString refusal = Refusal(3, text);
        Start();
        EXPECT_TRUE(dialogs->Texts().isEmpty()) << dialogs->Texts().join('|').toStdString();
        ASSERT_EQ(DataBase->TUnits.FieldByName("FName").AsString(), "Cabinet");

        const struct {
            const char *what;
            std::function<void()> action;
        } readers[] = {
            {"order statistics", [&] { Run(&TForm1::ToolButton23Click); }},
            {"order workbook", [&] { Run(&TForm1::ToolButton27Click); }},
            {"moving onto the article", [&] { MoveArticle(Qt::Key_Down); }},
            {"article statistics", [&] { Run(&TForm1::ToolButton21Click); }},
            {"article workbook", [&] { Run(&TForm1::ToolButton17Click); }},
        };
        for (const auto &reader : readers) {
            SCOPED_TRACE(reader.what);
            dialogs->shown.clear();
            workbooks.clear();
            statisticsShown = false;
            reader.action();
            EXPECT_EQ(dialogs->Texts(), QStringList{refusal});
            EXPECT_FALSE(statisticsShown);
            // The order's workbook keeps what was written before the refusal: the other article.
            for (const QString &file : workbooks) {
                const QVariantList values = CellValues(file);
                EXPECT_EQ(values.count(200.0), 0) << "Shelf's width in " << file.toStdString();
                EXPECT_NE(values.count(400.0), 0) << "Cabinet's width in " << file.toStdString();
            }
        }
        // The damaged article shows no details, none of the other's either.
        EXPECT_EQ(DataBase->TUnits.FieldByName("FName").AsString(), "Shelf");
        EXPECT_TRUE(DataBase->TDetails.Active());
        EXPECT_EQ(DataBase->TDetails.RecordCount(), 0);

        dialogs->shown.clear();
        MoveArticle(Qt::Key_Up);
        EXPECT_EQ(DataBase->TDetails.RecordCount(), 2);
        Run(&TForm1::ToolButton21Click);
        EXPECT_TRUE(statisticsShown);
        EXPECT_TRUE(dialogs->Texts().isEmpty()) << dialogs->Texts().join('|').toStdString();
        statisticsShown = false;
        Stop();
        EXPECT_EQ(FileValue("select typeof(Fx) || ':' || Fx from TDetails where FKey = 3").toString(),
                  QStringLiteral("text:") + QLatin1String(text));
    }
}

// A damaged value in the first article is told once at start; the program goes on with the
// details table open, and the other article's details are there.
TEST_F(StoredNumbers, AtStartADamagedFirstArticleLeavesTheOthersReachable)
{
    Prepare({"update TDetails set Fx = '600,5' where FKey = 2"});
    Start();
    EXPECT_EQ(dialogs->Texts(), QStringList{Refusal(2, "600,5")});
    EXPECT_TRUE(DataBase->TDetails.Active());
    EXPECT_TRUE(DataBase->TmpDSP.Active());
    EXPECT_EQ(DataBase->TDetails.RecordCount(), 0);
    dialogs->shown.clear();
    MoveArticle(Qt::Key_Down);
    EXPECT_EQ(DataBase->TUnits.FieldByName("FName").AsString(), "Shelf");
    EXPECT_EQ(DataBase->TDetails.RecordCount(), 1);
    EXPECT_TRUE(dialogs->Texts().isEmpty()) << dialogs->Texts().join('|').toStdString();
}

// What the user types in the grid takes a point or a comma, and is stored as the number: the
// list, the file and the statistics' sum agree.
TEST_F(StoredNumbers, TypedInTheGridWithAPointOrACommaIsTheNumberEveryReaderTakes)
{
    Start();
    Form1->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
    MoveArticle(Qt::Key_Down); // "Shelf": one detail, 500 x 200
    const struct {
        const char *typed;
        double length;
    } cases[] = {{"600,5", 600.5}, {"1,5e3", 1500}, {"600.25", 600.25}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        vcl::DBGrid &grid = *Form1->DBGrid3;
        Form1->activateWindow(); // back from the statistics window
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
        grid.setFocus();
        grid.SetSelectedIndex(grid.FindColumn("Fx"));
        TypeAndEnter(QLatin1String(c.typed));
        EXPECT_EQ(DataBase->TDetails.FieldByName("Fx").AsFloat(), c.length);

        double area = -1;
        QTimer::singleShot(0, [&] {
            if (auto *window = qobject_cast<TWStat *>(QApplication::activeModalWidget())) {
                area = DataBase->VUDSP.FieldByName("FDspAmount").AsFloat();
                window->Button1->click();
            }
        });
        RunCommand(&TForm1::ToolButton21Click); // posts the edit first
        EXPECT_DOUBLE_EQ(area, c.length * 200 / 1000000);
        EXPECT_EQ(FileValue("select typeof(Fx) from TDetails where FKey = 3").toString(), "real");
        EXPECT_EQ(FileValue("select Fx from TDetails where FKey = 3").toDouble(), c.length);
    }
    EXPECT_TRUE(dialogs->Texts().isEmpty()) << dialogs->Texts().join('|').toStdString();
}
