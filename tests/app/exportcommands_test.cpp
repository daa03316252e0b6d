// The cutting-program export commands of the main window: every menu item and tool button
// reaches its export in the right mode, and the guards stop an export without details.
#include "platform/excel/excel.h"
#include "programfixture.h"
#include "platform/win/x11windows.h"
#include "support/databases.h"
#include "support/dbftables.h"
#include "support/environment.h"
#include "support/xlsxreader.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QToolButton>
#include <functional>

namespace {

// A desktop without 2D-Place's window.
struct NoWindows : win::WindowSystem {
    QList<win::TopLevelWindow> TopLevelWindows() override { return {}; }
    void SetForegroundWindow(quint64) override {}
};

// Shares one order holding the article "Cabinet", whose only detail measures 600 by 400. SetUp
// only fills the database. Each test starts the program itself through Begin, so it can first add
// rows with Prepare or set up a home folder or an environment variable.
class ExportCommands : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        Install();
        AddArticle({{1, 600, 400}});
        // The article is wanted three times and its detail once per article. An export of the
        // order must therefore write 3 and an export of the article 1, which is how the tests tell
        // the two modes apart.
        Prepare({"update TUnits set FAmount=3 where FKey=1"});
    }
    // Fixes the settings the expected lines are written for, such as precision 0 for whole sizes.
    // A test that needs another value for one of these must set it after this call, since the call
    // overwrites it.
    void Begin()
    {
        Start();
        Settings.Export.Correctface = false;
        Settings.Export.Addnametonum = false;
        Settings.Unit.Precision = 0;
        Settings.Tc3.Povorot = Settings.Dpl.Povorot = Settings.Astra.Povorot = 0;
    }
    // Latin-1 turns each byte into one character, so a file in an 8-bit encoding can be searched
    // without decoding errors. A file that can't be opened gives "<missing>", which matches no
    // expected line and shows up in the failure text.
    QString Read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QStringLiteral("<missing>");
    }
};

// Rows come in pairs that differ only in the quantity, so a command wired to the wrong mode fails.
// For example, the first tc3 row looks for "600 400 1 3 0 Cabinet.1" and the second for "600 400 1
// 1 0 Cabinet.1". A separator follows %1 in each line, so 3 can't match the start of 30.
TEST_F(ExportCommands, EveryCommandExportsTheOrderOrTheArticle)
{
    Begin();
    const struct {
        TForm1::Handler command;
        const char *extension;
        const char *line; // %1 is the quantity: 3 for the order, 1 for the article
        int quantity;
    } cases[] = {
        {&TForm1::ToolButton24Click, "tc3", "600 400 1 %1 0 Cabinet.1", 3},
        {&TForm1::ToolButton19Click, "tc3", "600 400 1 %1 0 Cabinet.1", 1},
        {&TForm1::ToolButton30Click, "txt", "Cabinet.1\t600\t/\\\t400\t\t*\t%1\t", 3},
        {&TForm1::ToolButton31Click, "txt", "Cabinet.1\t600\t/\\\t400\t\t*\t%1\t", 1},
        {&TForm1::ExporttoBazisSoftcutting2Click, "obl", "Cabinet.1\t600\t400\t%1\t", 3},
        {&TForm1::ExporttoBazisSoftcutting1Click, "obl", "Cabinet.1\t600\t400\t%1\t", 1},
        {&TForm1::N49Click, "txt", "Cabinet.1\t600\t400\t%1\t0\t1\t1\t1\t1", 3},
        {&TForm1::N50Click, "txt", "Cabinet.1\t600\t400\t%1\t0\t1\t1\t1\t1", 1},
        {&TForm1::ExporttoCuttingOptimizationPro1Click, "dbt", "600.000 400.000 %1 ", 3},
        {&TForm1::ExporttoCuttingOptimizationPro2Click, "dbt", "600.000 400.000 %1 ", 1},
        {&TForm1::N34Click, "axf", "dtl\tCabinet.1\t600\t400\t16\t0\t%1\t", 3},
        {&TForm1::N35Click, "axf", "dtl\tCabinet.1\t600\t400\t16\t0\t%1\t", 1},
    };
    // Counts the runs over all rows. It serves both as the file name and as the total checked at
    // the end.
    int files = 0;
    for (const auto &c : cases) {
        // Every menu item and tool button of the command: the main menu, the export menu, the tool bar.
        for (QObject *component : ComponentsOf(c.command)) {
            // Each run gets a new name, "1.tc3" first, so a file left by an earlier component
            // can't satisfy the check. The arguments are applied to the literal alone, so a
            // percent sign in the folder's path is not taken for a place marker.
            const QString path = dir.path() + QStringLiteral("/%1.%2").arg(++files).arg(QLatin1String(c.extension));
            // The answer must be queued before the command runs, because the save dialog is
            // answered while the command is still running.
            dialogs->AnswerFile(path);
            RunComponent(component);
            EXPECT_TRUE(Read(path).contains(QString::fromLatin1(c.line).arg(c.quantity)))
                << component->objectName().toStdString() << ": " << Read(path).toStdString();
        }
    }
    // Twelve commands have 26 components between them. A command for which no component is found
    // would run the inner loop zero times and pass unnoticed. This total catches that, and it must
    // be changed when a menu item or button is added or removed.
    EXPECT_EQ(files, 26);
    EXPECT_EQ(dialogs->Texts(vcl::DialogKind::Error), QStringList());
    // A queued file name still waiting here would mean that some command never opened its save
    // dialog.
    EXPECT_EQ(dialogs->PendingAnswers(), 0);
}

TEST_F(ExportCommands, OnAFreshAccountEverySaveDialogOpensInTheDocumentsFolder)
{
    // Only the home folder is made, not "Documents" in it, because the commands are expected to
    // create that themselves.
    QDir().mkpath(dir.path() + "/home");
    testsupport::ScopedHome home(dir.path() + "/home");
    const QString documents = dir.path() + "/home/Documents/";
    NoWindows noWindows;
    win::SetWindowSystem(&noWindows);
    Begin();
    Settings.Dlp.ExePath = testsupport::Make2DPlaceFolder(dir.path() + "/2dplace", {}, {});
    for (const TForm1::Handler command :
         {&TForm1::ToolButton24Click, &TForm1::ToolButton19Click, &TForm1::ToolButton30Click, &TForm1::ToolButton31Click,
          &TForm1::ExporttoBazisSoftcutting2Click, &TForm1::ExporttoBazisSoftcutting1Click, &TForm1::N49Click,
          &TForm1::N50Click, &TForm1::N210Click, &TForm1::N2dp1Click, &TForm1::ExporttoCuttingOptimizationPro1Click,
          &TForm1::ExporttoCuttingOptimizationPro2Click, &TForm1::N34Click, &TForm1::N35Click}) {
        // Removed before each command, so the folder found afterwards was made by this command and
        // not by the one before it.
        QDir(documents).removeRecursively();
        // Cleared so that the single dialog expected below, and its index 0, belong to this
        // command.
        dialogs->shown.clear();
        dialogs->AnswerFile(QString()); // Cancel
        QObject *component = CommandComponent(command);
        RunComponent(component);
        const std::string name = component->objectName().toStdString();
        ASSERT_EQ(dialogs->shown.size(), 1) << name;
        // cleanPath drops a trailing slash, so ".../Documents/" and ".../Documents" compare as
        // equal.
        EXPECT_EQ(QDir::cleanPath(dialogs->shown[0].file.initialDir), QDir::cleanPath(documents)) << name;
        EXPECT_TRUE(QFileInfo(documents).isDir()) << name;
    }
    win::SetWindowSystem(nullptr);
}

// The order still holds "Cabinet" with its detail, yet the order commands must stop as well: what
// counts is the current article, and "A" has no details.
TEST_F(ExportCommands, NothingHappensWithoutDetailsInTheCurrentArticle)
{
    // "A" sorts before "Cabinet" and is the current article.
    Prepare({"insert into TUnits (FKey, FZakaz, FName, FAmount, UID) values (5, 2, 'A', 1, 0)"});
    Begin();
    // The test rests on this. With "Cabinet" current there would be details to export, and the
    // commands would rightly open their dialogs.
    ASSERT_EQ(DataBase->TUnits.FieldByName(QStringLiteral("FName")).AsString(), "A");
    for (TForm1::Handler command :
         {&TForm1::ToolButton24Click, &TForm1::ToolButton19Click, &TForm1::ToolButton30Click, &TForm1::ToolButton31Click,
          &TForm1::ExporttoBazisSoftcutting2Click, &TForm1::ExporttoBazisSoftcutting1Click, &TForm1::N49Click,
          &TForm1::N50Click, &TForm1::ExporttoCuttingOptimizationPro1Click, &TForm1::ExporttoCuttingOptimizationPro2Click,
          &TForm1::N34Click, &TForm1::N35Click, &TForm1::ToolButton27Click, &TForm1::ToolButton17Click, &TForm1::gg1Click,
          &TForm1::tt1Click, &TForm1::TollekExport1Click, &TForm1::N210Click, &TForm1::N2dp1Click,
          &TForm1::WoodySawyer1Click, &TForm1::WoodySawyer161Click})
        RunCommand(command);
    // No answers were queued, and the list holds dialogs of every kind, so a save dialog opened
    // too early fails here just as an error message does.
    EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->Texts().join('|').toStdString();
}

TEST_F(ExportCommands, TwoDPlaceProjectCommandsExportTheOrderOrTheArticle)
{
    NoWindows noWindows;
    win::SetWindowSystem(&noWindows);
    Begin();
    Settings.Dlp.ExePath = testsupport::Make2DPlaceFolder(dir.path() + "/2dplace", {}, {});
    // Each handler is listed twice because it sits in two menus. The place picks which of the two
    // items is pressed, and a separate file name keeps the results apart.
    const struct {
        TForm1::Handler command;
        TPlace place;
        const char *file;
        const char *quantity;
    } cases[] = {{&TForm1::N210Click, TPlace::Order2DPlaceMenu, "a", "3"},
                 {&TForm1::N210Click, TPlace::OrderExport2DPlaceMenu, "b", "3"},
                 {&TForm1::N2dp1Click, TPlace::Unit2DPlaceMenu, "c", "1"},
                 {&TForm1::N2dp1Click, TPlace::UnitExport2DPlaceMenu, "d", "1"}};
    for (const auto &c : cases) {
        const QString path = dir.path() + QLatin1Char('/') + QLatin1String(c.file);
        dialogs->AnswerFile(path + ".2dp");
        RunCommand(c.command, c.place);
        // The dialog is given the project's name, and the details are read from the table of the
        // same base name beside it: "a.2dp" leads to "a.dbf". The whole table is compared, so an
        // extra row fails too.
        EXPECT_EQ(testsupport::ReadDbf(path + ".dbf"),
                  (QList<QStringList>{{"Cabinet.1", "600", "400", c.quantity, "0", "1", "2", "3", "4", "1"}}))
            << c.file;
    }
    win::SetWindowSystem(nullptr);
    EXPECT_EQ(dialogs->Texts(vcl::DialogKind::Error), QStringList());
}

// All four runs, two commands with two components each, write into the same database copy. The
// check that no second row follows therefore also shows that an export replaces the rows of the
// one before.
TEST_F(ExportCommands, SawyerCommandsExportTheOrderOrTheArticle)
{
    Begin();
    Settings.Sawyer.Mdb = testsupport::CopyBuiltDatabase(QStringLiteral("woody.mdb"), dir.path());
    const struct {
        TForm1::Handler command;
        int quantity;
    } commands[] = {{&TForm1::WoodySawyer1Click, 3}, {&TForm1::WoodySawyer161Click, 1}};
    for (const auto &c : commands) {
        const QList<QObject *> components = ComponentsOf(c.command);
        ASSERT_EQ(components.size(), 2);
        for (QObject *component : components) {
            RunComponent(component);
            // Opened anew in each pass, after the export has finished. The query is declared after
            // the connection and so is destroyed before it, the order Qt needs when a connection
            // is removed.
            db::Connection woody(QStringLiteral("WoodyCheck"));
            woody.SetDatabaseName(Settings.Sawyer.Mdb);
            woody.Open();
            QSqlQuery rows(woody.Database());
            ASSERT_TRUE(rows.exec(QStringLiteral("select Cipher, Qdet from Details")));
            ASSERT_TRUE(rows.next());
            EXPECT_EQ(rows.value(0).toString(), "Cabinet.1");
            EXPECT_EQ(rows.value(1).toInt(), c.quantity) << component->objectName().toStdString();
            EXPECT_FALSE(rows.next());
        }
    }
    EXPECT_EQ(dialogs->Texts(), QStringList());
}

TEST_F(ExportCommands, ExcelCommandsReachTheirExports)
{
    Begin();
    // Gives 1 to 8 for n from 0 to 7 and continues with 10 for n = 8, so 9 is left out. The
    // quantity expected in column 5 depends on this numbering.
    for (int n = 0; n < TXlsSettings::Count; ++n)
        Settings.Xls[n] = n <= 7 ? n + 1 : n + 2;
    // With the caption in row 1 the first detail stands in row 2, the row read below.
    Settings.Xls.IsCaption = 1;
    const testsupport::ScopedHome home(dir.path());
    QStringList opened;
    // Stands in for opening the workbook in a spreadsheet program: it notes the file name and
    // reports success. The previous opener is put back at the end of the test.
    const excel::Opener previous = excel::SetOpener([&](const QString &fileName) {
        opened << fileName;
        return excel::Answered(true);
    });
    // Column and value that tell the export and its mode apart: the plain export's quantity
    // (column 5), the detailed layout's first column (code in the order, number in the article).
    const struct {
        TForm1::Handler command;
        int components; // menu item and tool button, or the hidden item of a shortcut
        int column;
        QVariant value;
    } cases[] = {{&TForm1::ToolButton27Click, 2, 5, 3.0},
                 {&TForm1::ToolButton17Click, 2, 5, 1.0},
                 {&TForm1::gg1Click, 1, 1, QStringLiteral("Cabinet.1")},
                 {&TForm1::tt1Click, 1, 1, 1.0}};
    for (const auto &c : cases) {
        opened.clear();
        for (QObject *component : ComponentsOf(c.command))
            RunComponent(component);
        // One workbook is expected for each component run, so a menu item or button that does
        // nothing is noticed before the values are compared.
        ASSERT_EQ(opened.size(), c.components) << opened.join(' ').toStdString();
        for (const QString &file : opened)
            EXPECT_EQ(testsupport::ReadXlsx(file).sheets.at(0).Value(2, c.column), c.value) << file.toStdString();
    }
    // Without the template beside the program the template export fails with the message.
    opened.clear();
    RunCommand(&TForm1::TollekExport1Click);
    EXPECT_TRUE(opened.isEmpty());
    // The list was not cleared after the four commands above, so this also proves that none of
    // them showed a dialog.
    EXPECT_EQ(dialogs->Texts(), QStringList{"Failure to run Excel!!!"});
    excel::SetOpener(previous);
}

// The exports walk the articles and details without the grids following each row, and the
// grids stay on the rows they were on.
TEST_F(ExportCommands, ExportsLeaveTheGridsWhereTheyWere)
{
    // Puts "Box" before "Cabinet" and gives "Cabinet" three details. The test then stands on the
    // second article and the second detail, so a walk that ended on the first record or on the
    // last detail would show.
    Prepare({"insert into TUnits (FKey, FZakaz, FName, FAmount, UID) values (5, 2, 'Box', 2, 0)",
             "insert into TDetails (FUnits, FNum, Fx, Fy, FAmount, Fh, FDSP) values (5, 1, 300, 200, 1, 16, 1)",
             "insert into TDetails (FUnits, FNum, Fx, Fy, FAmount, Fh, FDSP) values (5, 2, 310, 210, 1, 16, 1)",
             "insert into TDetails (FUnits, FNum, Fx, Fy, FAmount, Fh, FDSP) values (1, 2, 500, 300, 1, 16, 1)",
             "insert into TDetails (FUnits, FNum, Fx, Fy, FAmount, Fh, FDSP) values (1, 3, 400, 200, 1, 16, 1)"});
    Begin();
    const excel::Opener previous = excel::SetOpener([](const QString &fileName) {
        QFile::remove(fileName);
        return excel::Answered(true);
    });
    TForm1 &f = *Form1;
    ASSERT_TRUE(DataBase->TUnits.Locate(QStringLiteral("FName"), QStringLiteral("Cabinet")));
    DataBase->TDetails.SetRecNo(2);
    // Lets the grids catch up with the two moves before their rows are read.
    QCoreApplication::processEvents();
    const int articleRow = f.DBGrid2->currentIndex().row();
    // Grid rows count from 0 and records from 1, so record 2 is row 1.
    ASSERT_EQ(articleRow, DataBase->TUnits.RecNo() - 1);
    ASSERT_EQ(f.DBGrid3->currentIndex().row(), 1);
    // Connected only after the rows were chosen, so those moves are not counted. Either source
    // scrolling during an export adds to the count, even if the position is restored afterwards.
    int moves = 0;
    for (db::DataSource *source : {&DataBase->SUnits, &DataBase->SDetails})
        QObject::connect(source, &db::DataSource::scrolled, f.DBGrid3, [&] { ++moves; });
    const struct {
        TForm1::Handler command;
        const char *file; // empty for the spreadsheets
    } cases[] = {{&TForm1::ToolButton24Click, "a.tc3"}, {&TForm1::ToolButton19Click, "b.tc3"},
                 {&TForm1::ToolButton30Click, "a.txt"}, {&TForm1::ToolButton31Click, "b.txt"},
                 {&TForm1::ExporttoBazisSoftcutting2Click, "a.obl"}, {&TForm1::ExporttoBazisSoftcutting1Click, "b.obl"},
                 {&TForm1::N49Click, "c.txt"}, {&TForm1::N50Click, "d.txt"},
                 {&TForm1::ExporttoCuttingOptimizationPro1Click, "a.dbt"},
                 {&TForm1::ExporttoCuttingOptimizationPro2Click, "b.dbt"},
                 {&TForm1::N34Click, "a.axf"}, {&TForm1::N35Click, "b.axf"},
                 {&TForm1::ToolButton27Click, ""}, {&TForm1::ToolButton17Click, ""},
                 {&TForm1::gg1Click, ""}, {&TForm1::tt1Click, ""}};
    for (const auto &c : cases) {
        // The spreadsheet commands ask for no file name. An answer queued for one of them would be
        // taken by a later dialog.
        if (*c.file)
            dialogs->AnswerFile(dir.path() + QLatin1Char('/') + QLatin1String(c.file));
        moves = 0;
        QObject *component = CommandComponent(c.command);
        RunComponent(component);
        // Updates still waiting in the event queue are delivered before the checks, so a late move
        // of a grid is counted against the command that caused it.
        QCoreApplication::processEvents();
        const std::string name = component->objectName().toStdString();
        EXPECT_EQ(moves, 0) << name;
        EXPECT_EQ(DataBase->TUnits.FieldByName(QStringLiteral("FName")).AsString(), "Cabinet") << name;
        EXPECT_EQ(DataBase->TDetails.RecNo(), 2) << name;
        EXPECT_EQ(f.DBGrid2->currentIndex().row(), articleRow) << name;
        EXPECT_EQ(f.DBGrid3->currentIndex().row(), 1) << name;
    }
    excel::SetOpener(previous);
    EXPECT_EQ(dialogs->Texts(vcl::DialogKind::Error), QStringList());
}

} // namespace

// The personal export commands call the library with the current keys, the order command also
// without articles, the article command only with one.
TEST_F(ExportCommands, PersonalExportCallsTheLibraryWithTheCurrentKeys)
{
    const QString log = dir.path() + QStringLiteral("/calls.log");
    // Set before the library is called, since the log it names is the only trace of the calls. It
    // is unset after the last call so that later tests do not write to it.
    qputenv("KORTELO_TEST_EXPORT_LOG", QFile::encodeName(log));
    Begin();
    Settings.Personal.ExportDll = QStringLiteral(KORTELO_TEST_USEREXPORT);
    RunCommand(&TForm1::N45Click);
    RunCommand(&TForm1::N46Click);
    // Answers the question that the delete command asks before it removes the article.
    dialogs->Answer(true);
    RunCommand(&TForm1::ToolButton14Click); // deleting the only article leaves the order empty
    RunCommand(&TForm1::N46Click);
    RunCommand(&TForm1::N45Click);
    qunsetenv("KORTELO_TEST_EXPORT_LOG");
    // Four export commands leave three lines. The order command passes order key 2 with article
    // key 1, and 0 once the article is gone. The article command logs its call the first time and
    // nothing after the deletion.
    EXPECT_EQ(Read(log), QStringLiteral("ExportZakaz 2 1\nExportUnit 2 1\nExportZakaz 2 0\n"));
    EXPECT_EQ(dialogs->Texts(vcl::DialogKind::Error), QStringList());
}
