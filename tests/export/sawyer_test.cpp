// The Sawyer export of the sample order (see exportfixture.h) into a copy of the empty Woody
// database the build makes.
#include "export/sawyer.h"
#include "exportfixture.h"
#include "settings/messages.h"
#include "support/databases.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Exports into a fresh copy of the Woody database and reads the result back with SQL.
// Settings.Sawyer.Mdb tells the export which file to write, while woody_ is a separate connection
// to that file, used to prepare rows and triggers beforehand and to check the outcome. Rows turns
// a select into strings that can be compared directly.
class SawyerExport : public ExportFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first, since the copy is placed in its folder and the settings
        // changed next are part of the state it prepares.
        ExportFixture::SetUp();
        Settings.Sawyer.Mdb = testsupport::CopyBuiltDatabase(QStringLiteral("woody.mdb"), dir.path());
        // With a connection apart from the export's, the checks see what was committed to the
        // file, not changes still pending in a transaction.
        woody_ = std::make_unique<db::Connection>(QStringLiteral("WoodyCheck"));
        woody_->SetDatabaseName(Settings.Sawyer.Mdb);
        woody_->Open();
    }
    void TearDown() override
    {
        // The connection is closed before the base fixture ends, so the database is no longer open
        // by then.
        woody_.reset();
        ExportFixture::TearDown();
    }

    // The rows of a select, each as its values joined by "|".
    QStringList Rows(const QString &sql) const
    {
        QSqlQuery query(woody_->Database());
        // A select that fails marks the test as failed and yields an empty list rather than
        // stopping it.
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
        QStringList rows;
        while (query.next()) {
            QStringList values;
            // A null value becomes an empty string, so the result does not tell null from empty
            // text.
            for (int i = 0; i < query.record().count(); ++i)
                values << query.value(i).toString();
            rows << values.join(QLatin1Char('|'));
        }
        return rows;
    }

    std::unique_ptr<db::Connection> woody_;
};

TEST_F(SawyerExport, OrderWritesOneDesignPerArticleWithItsDetailsFromTheLastRow)
{
    ExportSawyer(true);
    EXPECT_TRUE(dialogs->shown.isEmpty());
    EXPECT_EQ(Rows("select IDClassMat, NameClass, IDSubCategory from ClassMat"), QStringList{"1|Kortelo|1"});
    // The design name is the order number and the article code joined by a dot; the code alone
    // goes into Cipher.
    EXPECT_EQ(Rows("select Name, Cipher, Author from Design order by IDGoods"),
              (QStringList{"2024-17.K12|K12|brindel", "2024-17.L7|L7|brindel"}));
    // Reverse order of the grid; quantities times the article's; sizes in metres; Oak 16 shared by
    // both articles.
    EXPECT_EQ(Rows("select d.Name, Sx, Sy, d.Dx, d.Dy, d.Dz, Qdet, d.Cipher, m.Name, IsTexture from Details d "
                   "join Materials m on m.IDmaterial = d.IDmat order by IDdet"),
              (QStringList{"K12.5|0.5|0.3|0.5|0.3|0.016|3|K12.5|White 18|1",
                           "Door|0.6|0.4|0.6|0.4|0.016|6|K12.3|Oak 16|1",
                           "Shelf|0.7|0.35|0.7|0.35|0.016|8|L7.1|Oak 16|1"}));
    // Three details give two material rows. White 18 comes first because K12.5, the last row of
    // the grid, is written first.
    EXPECT_EQ(Rows("select Name, ClassMaterial from Materials order by IDmaterial"),
              (QStringList{"White 18|1", "Oak 16|1"}));
    // The value is random, so its form is checked: braces, upper-case hex digits and groups of 8,
    // 4, 4, 4 and 12.
    for (const QString &guid : Rows("select GUID from Design"))
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$"))
                        .match(guid)
                        .hasMatch())
            << guid.toStdString();
}

TEST_F(SawyerExport, SecondExportReplacesTheDetailRowsAndKeepsDesignClassAndMaterials)
{
    SelectArticle("K12");
    ExportSawyer(false);
    // Both values are kept for comparison: a design deleted and inserted anew would show another
    // GUID even if it got the same id.
    const QStringList design = Rows("select IDGoods, GUID from Design");
    Run(DataBase->ADOConnect, {"update TDetails set FAmount = 9 where FUnits = 10 and FNum = 3"});
    // The amount was changed by SQL past the open table, so the table has to be refreshed before
    // the export reads it.
    DataBase->TDetails.Refresh();
    // The design found again whatever the letter case of its name.
    Run(*woody_, {"update Design set Name = '2024-17.k12'"});
    ExportSawyer(false);
    EXPECT_EQ(Rows("select IDGoods, GUID from Design"), design);
    // Two rows, not four, show that the old detail rows were removed. The new amount 9 appears as
    // it is, since an export of a single article does not multiply by the ordered quantity.
    EXPECT_EQ(Rows("select Cipher, Qdet from Details order by IDdet"), (QStringList{"K12.5|1", "K12.3|9"}));
    EXPECT_EQ(Rows("select count(*) from ClassMat"), QStringList{"1"});
    EXPECT_EQ(Rows("select count(*) from Materials"), QStringList{"2"});
}

TEST_F(SawyerExport, NamesSizesAndMaterialMatching)
{
    // The class exists under id 4 in other letters, so the export should take it over instead of
    // adding a class "Kortelo".
    Run(*woody_, {"insert into ClassMat (IDClassMat, NameClass) values (4, 'KORTELO')",
                  "insert into Materials (Name, ClassMaterial) values ('oak 16', 4)",
                  "insert into Materials (Name, ClassMaterial) values ('White 18', 9)"});
    // Material 3 is the one of detail K12.5.
    Run(FaceData->FaceConnect, {"update TDSP set FName='Дуб 16' where FKey=3"});
    // Covers the choice of name and the rounding. Without a type the layer "Doors" is the name,
    // and K12.5, having neither, falls back to its code. Sizes are rounded to whole millimetres
    // before the division: 596.5 gives 0.597 and 596.4 gives 0.596.
    Run(DataBase->ADOConnect, {"update TDetails set FType = null, FLayer = 'Doors', Fx = 596.5 where FNum = 3",
                               "update TDetails set Fx = 596.4 where FNum = 5"});
    DataBase->TDetails.Refresh();
    // Differs from the program's material in the case of one Cyrillic letter. SQLite's built-in
    // case folding covers ASCII letters, so this row is not expected to match.
    Run(*woody_, {"insert into Materials (Name, ClassMaterial) values ('дуб 16', 4)"});
    // TDSP is refreshed before the lookup lists of the details, so that the lists are filled with
    // the new material name.
    FaceData->TDSP.Refresh();
    DataBase->TDetails.RefreshLookupLists();
    SelectArticle("K12");
    ExportSawyer(false);
    EXPECT_TRUE(dialogs->shown.isEmpty());
    // oak 16 matches Oak 16 in the program's class only; a Cyrillic name differing in case is new.
    EXPECT_EQ(Rows("select d.Name, Sx, d.Dx, m.Name, m.ClassMaterial from Details d "
                   "join Materials m on m.IDmaterial = d.IDmat order by IDdet"),
              (QStringList{"K12.5|0.596|0.596|Дуб 16|4", "Doors|0.597|0.597|oak 16|4"}));
    // Still one class: the existing KORTELO was used, which is also why both materials above show
    // class 4.
    EXPECT_EQ(Rows("select count(*) from ClassMat"), QStringList{"1"});
}

TEST_F(SawyerExport, FailureInAnArticleLeavesItsOldRowsAndSaysExportErrors)
{
    SelectArticle("K12");
    // The first export goes through and leaves the rows that the failing one has to preserve.
    ExportSawyer(false);
    const QStringList before = Rows("select * from Details order by IDdet");
    // The database refuses the second detail row of the next export.
    Run(*woody_, {"create trigger Refuse before insert on Details when new.Cipher = 'K12.3' "
                  "begin select raise(abort, 'disk on fire'); end"});
    ExportSawyer(false);
    ASSERT_EQ(dialogs->shown.size(), 1);
    // The message is the heading, then the database file and the database's own reason on the next
    // line.
    EXPECT_EQ(dialogs->shown[0].text, "Export errors.\n" + Settings.Sawyer.Mdb + ": disk on fire");
    EXPECT_EQ(Rows("select * from Details order by IDdet"), before);
}

// The database refuses the third detail row of an order: the Woody file is as it was before the
// export, with no design, class, material or detail row of it, and no row posted after the
// rollback (the one being added when the refusal came).
TEST_F(SawyerExport, AFailedExportLeavesTheWoodyFileAsItWas)
{
    // K12.5 and K12.3 go in and L7.1 is refused, so the failure falls in the second article. The
    // first article, complete by then, has to disappear as well, which requires one transaction
    // around the whole order.
    Run(*woody_, {"create trigger TwoAtMost before insert on Details when (select count(*) from Details) >= 2 "
                  "begin select raise(abort, 'no room for a third'); end"});
    const char *const tables[] = {"Design", "Details", "ClassMat", "Materials"};
    // Holds the full contents of the four tables the export writes to, taken before it runs.
    QMap<QString, QStringList> before;
    for (const char *table : tables)
        before[table] = Rows(QStringLiteral("select * from %1").arg(table));
    ExportSawyer(true);
    // The whole list of dialogs is compared, so a second message, for instance from a row posted
    // after the failure, would fail here.
    EXPECT_EQ(dialogs->Texts(), QStringList{"Export errors.\n" + Settings.Sawyer.Mdb + ": no room for a third"});
    for (const char *table : tables)
        EXPECT_EQ(Rows(QStringLiteral("select * from %1").arg(table)), before[table]) << table;

    // Without the refusal the same export goes through.
    Run(*woody_, {"drop trigger TwoAtMost"});
    dialogs->shown.clear();
    // Also shows that the failed run left neither a lock nor an open transaction that would hinder
    // the next export.
    ExportSawyer(true);
    EXPECT_TRUE(dialogs->shown.isEmpty());
    EXPECT_EQ(Rows("select count(*) from Details"), QStringList{"3"});
}

// A Woody database converted by another tool, whose ids are plain whole-number columns: an id the
// export ties rows to that is missing or not unique stops the export naming the table, and the
// file is left byte for byte as it was.
TEST_F(SawyerExport, AnIdTheDatabaseDoesNotGiveStopsTheExportAndLeavesTheFileAsItWas)
{
    // The table made anew as the stand-in makes it, but for its id: a plain INTEGER column.
    const auto plainId = [](db::Connection &woody, const char *table) {
        // The table's own create statement is read from SQLite's schema and reused, so the remade
        // table keeps the other columns exactly as they were.
        QSqlQuery query(woody.Database());
        EXPECT_TRUE(query.exec(QStringLiteral("select sql from sqlite_master where name = '%1'").arg(QLatin1String(table))));
        EXPECT_TRUE(query.next());
        QString create = query.value(0).toString();
        // Ends the select before the table is altered; SQLite may refuse to change the schema
        // while a statement is still reading it.
        query.finish();
        // If the text were absent, the replacement below would do nothing and the ids would stay
        // numbered, so the cases would no longer test a plain column.
        EXPECT_TRUE(create.contains(QLatin1String("INTEGER PRIMARY KEY AUTOINCREMENT")));
        // SQLite numbers an INTEGER PRIMARY KEY by itself. A plain INTEGER column stays null when
        // an insert omits it and accepts the same value twice, which are the two situations
        // tested.
        create.replace(QLatin1String("INTEGER PRIMARY KEY AUTOINCREMENT"), QLatin1String("INTEGER"));
        // The old table is renamed first to free its name for the new one; its rows are then
        // copied over and the renamed table is dropped.
        Run(woody, {QStringLiteral("alter table %1 rename to Converted").arg(QLatin1String(table)), create,
                    QStringLiteral("insert into %1 select * from Converted").arg(QLatin1String(table)),
                    QStringLiteral("drop table Converted")});
    };
    // The first two cases add no rows, so the export meets the missing id on the first row it
    // inserts itself. The other two hold a row the export will find by name, "White 18" or
    // "2024-17.K12", and a second row with the same id, so detail rows tied to that id would be
    // ambiguous.
    const struct {
        const char *what;
        const char *table; // the one with a plain id
        QStringList rows;
        QString reason;
    } cases[] = {
        {"materials without numbering", "Materials", {},
         "the table Materials gives no IDmaterial to the row \"White 18\": the database does not number its rows"},
        {"designs without numbering", "Design", {},
         "the table Design gives no IDGoods to the row \"2024-17.K12\": the database does not number its rows"},
        {"a material id twice", "Materials",
         {"insert into ClassMat (IDClassMat, NameClass) values (1, 'Kortelo')",
                           "insert into Materials (IDmaterial, Name, ClassMaterial) values (5, 'White 18', 1)",
                           "insert into Materials (IDmaterial, Name, ClassMaterial) values (5, 'Spare', 9)"},
         "the table Materials holds IDmaterial = 5 in more than one row"},
        {"a design id twice", "Design",
         {"insert into Design (IDGoods, Name) values (3, '2024-17.K12')",
                           "insert into Design (IDGoods, Name) values (3, 'Another')"},
         "the table Design holds IDGoods = 3 in more than one row"},
    };
    // Settings.Sawyer.Mdb is pointed at the converted copy below, so the path of the untouched
    // database is kept to copy from in each round.
    const QString pristine = Settings.Sawyer.Mdb;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The check connection is closed before its file is copied.
        woody_.reset();
        Settings.Sawyer.Mdb = Path("converted.mdb");
        // QFile::copy does not overwrite, so the copy of the previous round must be removed first.
        QFile::remove(Settings.Sawyer.Mdb);
        ASSERT_TRUE(QFile::copy(pristine, Settings.Sawyer.Mdb));
        {
            // Lives in a block of its own, so that the connection is closed and its changes are in
            // the file before the bytes are read for comparison.
            db::Connection converter(QStringLiteral("Converter"));
            converter.SetDatabaseName(Settings.Sawyer.Mdb);
            converter.Open();
            plainId(converter, c.table);
            Run(converter, c.rows);
        }
        const QByteArray before = Bytes(Settings.Sawyer.Mdb);
        dialogs->shown.clear();
        ExportSawyer(true);
        EXPECT_EQ(dialogs->Texts(), QStringList{"Export errors.\n" + Settings.Sawyer.Mdb + ": " + c.reason});
        // Compared as a condition, so a failure prints the short text and not two whole database
        // files.
        EXPECT_TRUE(Bytes(Settings.Sawyer.Mdb) == before) << "the file changed";
        // SQLite keeps this journal beside the database during a write transaction; one left
        // behind would mean the transaction was not finished.
        EXPECT_FALSE(QFile::exists(Settings.Sawyer.Mdb + "-journal"));
    }
}

TEST_F(SawyerExport, MissingOrUnusableDatabaseIsNamed)
{
    woody_.reset();
    const QString missing = dir.path() + "/none/Woody.mdb";
    const QString notADatabase = Path("text.mdb");
    QFile text(notADatabase);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a database at all, just words\n");
    text.close();
    const QString empty = Path("empty.mdb");
    // Opening for writing creates a file of zero length. SQLite takes such a file for an empty
    // database, so the connection succeeds and the failure comes later, at the first table looked
    // for.
    QFile(empty).open(QIODevice::WriteOnly);
    // Another program's database.
    const QString foreign = Path("foreign.mdb");
    {
        db::Connection other(QStringLiteral("Other"));
        QFile(foreign).open(QIODevice::WriteOnly);
        other.SetDatabaseName(foreign);
        other.Open();
        other.Execute(QStringLiteral("create table Recipes (Name text)"));
    }
    // The messages reflect how far the export gets: a missing file is reported before connecting,
    // a text file fails on connecting, and the empty and foreign databases connect but have no
    // ClassMat table.
    const struct {
        QString file;
        QString message;
    } cases[] = {{missing, "Failure to find the Sawyer 1.6 database file " + missing},
                 {notADatabase, "Failure to connect to Sawyer 1.6 database: " + notADatabase + "\nfile is not a database"},
                 {empty, "Export errors.\n" + empty + ": Cannot find table 'ClassMat'"},
                 {foreign, "Export errors.\n" + foreign + ": Cannot find table 'ClassMat'"}};
    for (const auto &c : cases) {
        dialogs->shown.clear();
        Settings.Sawyer.Mdb = c.file;
        ExportSawyer(true);
        ASSERT_EQ(dialogs->shown.size(), 1);
        EXPECT_EQ(dialogs->shown[0].text.toStdString(), c.message.toStdString());
    }
    // The failed attempts must not alter the files they were pointed at; the empty one would grow
    // as soon as a table were created in it.
    EXPECT_EQ(Bytes(notADatabase), QByteArray("not a database at all, just words\n"));
    EXPECT_EQ(Bytes(empty), QByteArray()) << "nothing is written into a file that is not Woody's";
}

} // namespace
