/*
 * Starts and closes the whole program against real files in a temporary folder, and checks what
 * the user is told, what opens and what is left on disk. A test usually lays out the data folder,
 * starts the program, works through the globals Form1, DataBase, FaceData and Settings, stops it,
 * and then reads the files back. Saved settings and layouts are compared only after the stop,
 * because closing is what writes them. Dialogs are answered from a script that also records each
 * one shown, so a test with a second start clears that record first. Several tests build TProgram
 * themselves instead, when something must be attached before it runs or its exit code matters.
 */
#include "programfixture.h"

#include "platform/db/error.h"
#include "platform/win/sysutils.h"
#include "settings/language.h"
#include "support/filesizelimit.h"
#include "support/locales.h"

#include <QDialog>
#include <optional>
#include <QProcess>
#include <QFileInfo>
#include <QGroupBox>
#include <QSignalSpy>
#include <QSplitter>
#include <QSqlDatabase>
#include <QScreen>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

namespace {

using vcl::DialogKind;

// An absent section or key comes back as "<missing>", so a comparison can tell a value that was
// never written from one written empty.
QString Value(const QString &file, const char *section, const char *key)
{
    return win::IniFile(file).ReadString(QLatin1String(section), QLatin1String(key), QStringLiteral("<missing>"));
}

using StartUp = ProgramFixture;

// A rule that refuses every post of the orders, as the table rules do: message, then silent abort.
void RefuseOrderPosts()
{
    // The handler stays on the table until it is replaced. The language test sets it to nullptr
    // when it wants posting to work again.
    DataBase->TZakaz.BeforePost = [](db::DataSet &) {
        vcl::ShowMessage("Refused by the rule");
        win::Abort();
    };
}

// Runs a program to its end; its output when it fails.
QString RunToEnd(const QString &program, const QStringList &arguments)
{
    // Error output is merged into standard output, so the text returned on failure includes what
    // the tool complained about. Success gives an empty string, which is why callers compare the
    // result with "". A program that cannot be started, crashes, exits with a non-zero code or
    // runs past 240000 ms (four minutes) counts as failed.
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(240000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(" failed:\n")
            + QString::fromLocal8Bit(process.readAll());
    return QString();
}

// A file that cannot be opened and an empty file both give an empty array. A test that compares
// two results should first make sure that one of them is not empty, or two absent files would pass
// as equal.
QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Walks the live orders table, not a copy, so the table's current row is past the last order
// afterwards.
QStringList OrderNumbers()
{
    QStringList numbers;
    for (DataBase->TZakaz.First(); !DataBase->TZakaz.Eof(); DataBase->TZakaz.Next())
        numbers << DataBase->TZakaz.FieldByName("FNum").AsString();
    return numbers;
}

} // namespace

// Covers a user who builds from source. The program's folder holds the shipped databases, the data
// folder holds the user's copies, and neither a start nor a rebuild may carry changes from one to
// the other.
TEST_F(StartUp, FirstStartCopiesTheShippedDatabasesAndARebuildLeavesTheUsersOrders)
{
    // A build folder of its own, made from the sources as a user's build is.
    const QString build = dir.path() + QStringLiteral("/build");
    // The variable must name the source tree. When it is unset the string is empty and the
    // configure step below has no sources to work on.
    const QString source = qEnvironmentVariable("KORTELO_SOURCE_DIR");
    const QString cmake = QStringLiteral("cmake");
    ASSERT_EQ(RunToEnd(cmake, {"-S", source, "-B", build, "-G", "Ninja", "-DKORTELO_TESTS=OFF", "-DKORTELO_BENCHMARKS=OFF"}), "");
    const QStringList buildDatabases{"--build", build, "--target", "kortelo_databases"};
    ASSERT_EQ(RunToEnd(cmake, buildDatabases), "");
    const QString program = build + QStringLiteral("/src/app/");
    // Set before the first start, since the program looks for the shipped databases beside its own
    // file. The name is process-wide state.
    SetProgramFileName(program + QStringLiteral("kortelo"));
    // The destructor puts the name back even when an ASSERT leaves the test early, so later tests
    // do not inherit this build folder.
    const struct Restore {
        ~Restore() { SetProgramFileName(QString()); }
    } restore;
    const QByteArray shippedBase = FileBytes(program + QStringLiteral("kortelo_base.mdb"));
    ASSERT_FALSE(shippedBase.isEmpty());

    // The first start, on an empty data folder: nothing to ask, both databases copied there.
    Start();
    EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->Texts().join('|').toStdString();
    EXPECT_EQ(DataBase->ADOConnect.DatabaseName(), DataFile("kortelo_base.mdb"));
    EXPECT_EQ(FaceData->FaceConnect.DatabaseName(), DataFile("faces.mdb"));
    EXPECT_EQ(OrderNumbers(), QStringList{"1"});
    // An order of the user's own makes the copy in the data folder differ from the shipped file.
    // Otherwise an overwritten copy could not be told from one that was kept.
    DataBase->TZakaz.Append();
    DataBase->TZakaz.FieldByName("FNum").SetAsString("R-1");
    DataBase->TZakaz.FieldByName("FClient").SetAsString("Kept");
    DataBase->TZakaz.Post();
    Stop();
    EXPECT_EQ(FileBytes(program + QStringLiteral("kortelo_base.mdb")), shippedBase) << "the original is never written";
    // Read after Stop, when the program has finished with the file, so these bytes are the state
    // the rebuild must not touch.
    const QByteArray users = FileBytes(DataFile("kortelo_base.mdb"));

    // A clean takes the originals away and a build makes them again; the user's files stay.
    ASSERT_EQ(RunToEnd(cmake, {"--build", build, "--target", "clean"}), "");
    // Shows that the clean really removed the original. Without this, the comparison after the
    // next build could pass on a file that was never remade.
    EXPECT_FALSE(QFile::exists(program + QStringLiteral("kortelo_base.mdb")));
    ASSERT_EQ(RunToEnd(cmake, buildDatabases), "");
    EXPECT_EQ(FileBytes(program + QStringLiteral("kortelo_base.mdb")), shippedBase);
    EXPECT_EQ(FileBytes(DataFile("kortelo_base.mdb")), users);

    dialogs->shown.clear();
    Start();
    EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->Texts().join('|').toStdString();
    EXPECT_EQ(OrderNumbers(), (QStringList{"1", "R-1"}));
    Stop();
}

// Runs the program twice on one data folder. The first run is given answers and changes, and the
// second must come up the same with no questions.
TEST_F(StartUp, FirstStartAsksForTheDatabasesAndTheSecondRestoresWhatTheFirstLeft)
{
    // A fresh machine: no data folder; the shipped files are somewhere the user points to.
    const QString shipped = dir.path() + QStringLiteral("/shipped");
    QDir().mkpath(shipped);
    const QString faces = testsupport::CopyBuiltDatabase(QStringLiteral("faces.mdb"), shipped);
    const QString base = testsupport::CopyBuiltDatabase(QStringLiteral("kortelo_base.mdb"), shipped);
    // Answers are used in the order they were queued, and the program asks for the faces database
    // first. Swapping these two lines would hand it the wrong file for each question.
    dialogs->AnswerFile(faces);
    dialogs->AnswerFile(base);
    Start();

    EXPECT_TRUE(QDir(dataFolder).exists());
    EXPECT_EQ(Settings.DataPath, dataFolder);
    ASSERT_EQ(dialogs->Texts(DialogKind::Message).size(), 2);
    EXPECT_TRUE(dialogs->Texts(DialogKind::Message)[0].startsWith("Failure to find file " + dataFolder + "faces.mdb"));
    EXPECT_TRUE(dialogs->Texts(DialogKind::Message)[1].endsWith("set path to the program database kortelo_base.mdb"));
    EXPECT_TRUE(dialogs->Texts(DialogKind::Error).isEmpty());
    ASSERT_TRUE(DataBase->ADOConnect.Connected());
    EXPECT_TRUE(DataBase->TDetails.Active());
    EXPECT_TRUE(DataBase->TmpDSP.Active());
    EXPECT_EQ(DataBase->TZakaz.RecordCount(), 1);
    EXPECT_EQ(Form1->windowTitle(), "Kortelo");
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Kortelo");

    // What the user changes during the run.
    Form1->move(40, 30);
    Form1->resize(900, 640);
    Form1->Splitter1->setSizes({300, 590});
    Form1->Splitter2->setSizes({350, 200});
    // The sizes are read back instead of reusing the numbers above, because a splitter spreads the
    // sizes it is given over the room it really has. What was measured here is what must be saved
    // and restored.
    const int paneWidth = Form1->Panel1->width();
    const int boxHeight = Form1->GroupBox2->height();
    DataBase->TDetails.FieldByName("Fx").SetDisplayLabel("Len");
    Settings.Delta.Value = 7;
    // The column is copied, changed and set back. A change to the copy alone would not reach the
    // grid.
    vcl::GridColumn length = Form1->DBGrid3->Column(Form1->DBGrid3->FindColumn("Fx"));
    length.width = 123;
    Form1->DBGrid3->SetColumn(Form1->DBGrid3->FindColumn("Fx"), length);
    vcl::GridColumn layer = Form1->DBGrid3->Column(Form1->DBGrid3->FindColumn("FLayer"));
    layer.visible = false;
    Form1->DBGrid3->SetColumn(Form1->DBGrid3->FindColumn("FLayer"), layer);
    Stop();

    EXPECT_EQ(Value(DataFile("kd.ini"), "delta", "value"), "7");
    EXPECT_EQ(Value(DataFile("kd.ini"), "inter", "language"), "1033");
    // The saved paths are the places the user pointed to, not the data folder. They are what lets
    // the second start find both files without asking. The key is spelled "fase_base" in the file,
    // so it has to be spelled that way here too.
    EXPECT_EQ(Value(DataFile("kd.ini"), "path", "fase_base"), faces);
    EXPECT_EQ(Value(DataFile("kd.ini"), "path", "kortelo_base"), base);
    EXPECT_EQ(Value(DataFile("forms_properties.ini"), "Form1", "Left"), "40");
    EXPECT_EQ(Value(DataFile("forms_properties.ini"), "Form1", "Top"), "30");
    EXPECT_EQ(Value(DataFile("forms_properties.ini"), "Form1", "Width"), "900");
    EXPECT_EQ(Value(DataFile("forms_properties.ini"), "Form1", "Height"), "640");
    EXPECT_EQ(Value(DataFile("forms_properties.ini"), "Form1.GroupBox2", "Height"), QString::number(boxHeight));
    EXPECT_EQ(Value(DataFile("forms_properties.ini"), "Form1.Panel1", "Width"), QString::number(paneWidth));
    // Field labels are stored with the table as the section and the field as the key.
    EXPECT_EQ(Value(DataFile("columns.ini"), "TDetails", "Fx"), "Len");
    EXPECT_TRUE(QFile::exists(DataFile("maingrid.ini")));

    dialogs->shown.clear();
    Start();
    EXPECT_TRUE(dialogs->shown.isEmpty());
    EXPECT_EQ(Form1->pos(), QPoint(40, 30));
    EXPECT_EQ(Form1->size(), QSize(900, 640));
    EXPECT_EQ(Form1->Panel1->width(), paneWidth);
    EXPECT_EQ(Form1->GroupBox2->height(), boxHeight);
    EXPECT_EQ(DataBase->TDetails.FieldByName("Fx").DisplayLabel(), "Len");
    EXPECT_EQ(Settings.Delta.Value, 7);
    EXPECT_EQ(Form1->DBGrid3->ColumnPixelWidth(Form1->DBGrid3->FindColumn("Fx")), 123);
    EXPECT_FALSE(Form1->DBGrid3->Column(Form1->DBGrid3->FindColumn("FLayer")).visible);
    // The grid title has no value of its own set in this test. It follows the field's label, which
    // columns.ini brought back.
    EXPECT_EQ(Form1->DBGrid3->ColumnTitleText(Form1->DBGrid3->FindColumn("Fx")), "Len");
    Stop();
}

// A place saved for a screen that is gone, or edited by hand, leaves the title bar and the menus
// out of reach: the window comes onto the screen, and that is what is saved.
TEST_F(StartUp, AWindowPlaceOffEveryScreenComesOntoTheScreenAndIsSavedSo)
{
    Install();
    // The first window would end at x = -5000 + 700 = -4300, wholly to the left of a screen that
    // starts at 0. The second starts far to the right and is far taller than a screen, so moving
    // it is not enough and its height must shrink as well.
    const QByteArray places[] = {
        "[Form1]\nLeft=-5000\nTop=100\nWidth=700\nHeight=500\n",
        "[Form1]\nLeft=5000\nTop=0\nWidth=697\nHeight=1000000000\n",
    };
    for (const QByteArray &place : places) {
        SCOPED_TRACE(place.constData());
        QFile file(DataFile("forms_properties.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(place);
        file.close();
        Start();
        // The frame includes the title bar and borders, which pos() and size() together do not
        // describe. The whole frame has to fit in the usable area of a single screen.
        const QRect frame = Form1->frameGeometry();
        const QList<QScreen *> screens = QGuiApplication::screens();
        EXPECT_TRUE(std::any_of(screens.begin(), screens.end(),
                                [&frame](const QScreen *screen) { return screen->availableGeometry().contains(frame); }))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        // The corrected place depends on the screen the test runs on, so there are no fixed
        // numbers to expect. The place is noted while the window is open and compared with what
        // closing wrote.
        const QPoint corner = Form1->pos();
        const QSize size = Form1->size();
        Stop();
        EXPECT_EQ(Value(DataFile("forms_properties.ini"), "Form1", "Left"), QString::number(corner.x()));
        EXPECT_EQ(Value(DataFile("forms_properties.ini"), "Form1", "Top"), QString::number(corner.y()));
        EXPECT_EQ(Value(DataFile("forms_properties.ini"), "Form1", "Width"), QString::number(size.width()));
        EXPECT_EQ(Value(DataFile("forms_properties.ini"), "Form1", "Height"), QString::number(size.height()));
    }
}

// A layout file that cannot be parsed must cost the user nothing but the layout: no message, the
// design columns in their place, and a readable file after the next close.
TEST_F(StartUp, DamagedGridLayoutIsIgnoredAndReplacedAtTheNextClose)
{
    Install();
    QFile file(DataFile("maingrid.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The text breaks off in the middle of a value, as an interrupted write would leave it.
    file.write("{\"gridColumns\": 1, \"columns\": [ {\"fieldName\": ");
    file.close();
    Start();
    EXPECT_TRUE(dialogs->Texts().isEmpty());
    // The design columns, and the detail types as the type column's choices.
    const vcl::DBGrid &grid = *Form1->DBGrid3;
    QStringList fields;
    // The names are collected by position, so the comparison checks the order of the columns as
    // well as their presence.
    for (int i = 0; i < grid.ColumnCount(); ++i)
        fields << grid.Column(i).fieldName;
    EXPECT_EQ(fields, (QStringList{"FNum", "Fx", "Fy", "FAmount", "Fh", "DSPName", "FLayer", "FType", "FGroupName",
                                   "FPokrLen0", "FPokrLen1", "FPokrLen2", "FPokrLen3", "FPokrLen4", "Pokr0Name",
                                   "Pokr1Name", "Pokr2Name", "Pokr3Name", "Pokr4Name"}));
    const vcl::GridColumn &type = grid.Column(grid.FindColumn("FType"));
    QStringList typeNames;
    DataBase->GetDetTypeNames(typeNames);
    EXPECT_EQ(type.pickList, typeNames);
    // Two empty lists would be equal too. One known type name shows that the choices were really
    // filled.
    EXPECT_TRUE(type.pickList.contains("Shelf"));
    EXPECT_EQ(type.dropDownRows, 8);
    EXPECT_TRUE(grid.Column(grid.FindColumn("FNum")).readOnly);
    EXPECT_EQ(grid.ColumnTitleText(grid.FindColumn("Pokr4Name")), "Cammed shape");
    Stop();

    // Rewritten whole: it reads back into the same columns.
    vcl::DBGrid reread;
    // A grid that belongs to no form starts without the design columns, so what it holds
    // afterwards came from the file. The 19 columns are the names listed above, and index 7,
    // counted from 0, is FType, whose choices must have been saved with it.
    reread.LoadColumnsFromFile(DataFile("maingrid.ini"));
    EXPECT_EQ(reread.ColumnCount(), 19);
    EXPECT_EQ(reread.Column(7).pickList.size(), typeNames.size());
}

// The faces database comes first and the program cannot go on without it: one message, the window
// closed, and no attempt at the other database.
TEST_F(StartUp, FacesDatabaseThatCannotBeOpenedEndsTheProgramWithoutOpeningTheOther)
{
    Install();
    Damage(facesPath);
    const QByteArray settings = FileBytes(DataFile("kd.ini"));
    // Built by hand because the spy must be connected before Run, and Run's result is checked.
    // Form1 exists once TProgram has been constructed.
    program = std::make_unique<TProgram>();
    QSignalSpy closed(Form1, &TForm1::Closed);
    EXPECT_EQ(program->Run(), 1); // not run: whoever started it is told

    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(Form1->isVisible());
    EXPECT_EQ(dialogs->Texts(),
              QStringList{"Failure to open faces database file faces.mdb!\n" + facesPath + ": file is not a database"});
    EXPECT_FALSE(DataBase->ADOConnect.Connected());
    EXPECT_FALSE(FaceData->FaceConnect.Connected());
    // Destroying the program comes before the file checks, so anything saved as late as that would
    // be caught as well.
    program.reset();
    // A start that failed saves nothing: the settings and layouts stay as they were.
    EXPECT_EQ(FileBytes(DataFile("kd.ini")), settings);
    for (const char *layout : {"maingrid.ini", "forms_properties.ini", "columns.ini"})
        EXPECT_FALSE(QFile::exists(DataFile(layout))) << layout;
}

// The program database is treated differently from the faces database. Its failure is reported
// once, but the window stays open with empty grids and the faces table in use.
TEST_F(StartUp, ProgramDatabaseThatCannotBeOpenedLeavesTheWindowWithClosedTables)
{
    Install();
    Damage(basePath);
    Start();

    EXPECT_EQ(dialogs->Texts(),
              QStringList{"Failure to connect to database kortelo_base.mdb!\n" + basePath + ": file is not a database"});
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_TRUE(FaceData->FaceConnect.Connected());
    EXPECT_TRUE(FaceData->TFaces.Active());
    EXPECT_FALSE(DataBase->TZakaz.Active());
    EXPECT_FALSE(DataBase->TDetails.Active());
    for (vcl::DBGrid *grid : {Form1->DBGrid1, Form1->DBGrid2, Form1->DBGrid3})
        EXPECT_EQ(grid->model()->rowCount(), 0) << grid->objectName().toStdString();

    // The data commands find nothing to work on and say nothing.
    for (TForm1::Handler command : {&TForm1::ToolButton11Click, &TForm1::ToolButton13Click, &TForm1::ToolButton4Click,
                                    &TForm1::ToolButton12Click, &TForm1::ToolButton7Click, &TForm1::ToolButton6Click,
                                    &TForm1::ToolButton28Click})
        RunCommand(command);
    // The one text is still the message from the start, so none of the commands above added a
    // message of its own.
    EXPECT_EQ(dialogs->Texts().size(), 1);

    Stop();
    // This start counts as one that ran, so closing saves the settings and layouts, which the
    // failed faces start does not do.
    for (const char *file : {"maingrid.ini", "forms_properties.ini", "kd.ini"})
        EXPECT_TRUE(QFile::exists(DataFile(file))) << file;
}

// Every way the program database can fail at start: each gets a message that says what is
// wrong and with which file, never "old version", and no file is changed by the attempt.
TEST_F(StartUp, ProgramDatabaseFailuresSayWhatIsWrongAndLeaveTheFileAlone)
{
    enum class Fault { Empty, Foreign, ForeignWithOrders, Text, Truncated, ReadOnlyFolder, FullDisk };
    struct Case {
        const char *what;
        Fault fault;
        QString reason; // after "<path>: "; empty: a file that is not the program's
    };
    // A reason of "*" checks only the start of the message. The read-only case can be produced in
    // two ways, depending on who runs the test, and the wording of the reason is left open.
    const Case cases[] = {
        {"empty file", Fault::Empty, {}},
        {"another program's SQLite file", Fault::Foreign, {}},
        {"another program's SQLite file with a table TZakaz", Fault::ForeignWithOrders,
         "Cannot find table 'TUnits', 'TDetails', 'TmpDSP', 'TUID', 'TDetTypes'"},
        {"text file", Fault::Text, "file is not a database"},
        {"truncated database", Fault::Truncated, "database disk image is malformed"},
        {"read-only folder", Fault::ReadOnlyFolder, "*"},
        {"full disk", Fault::FullDisk, "database or disk is full"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Laid out again for each case, because the previous one left basePath pointing into the
        // folder that is about to be removed.
        Install();
        // The file lies in a folder of its own, which the read-only case closes.
        const QString folder = dir.filePath(QStringLiteral("base"));
        // Removes what the previous case left there. QFile::rename does not overwrite, so an old
        // database at the new path would make the move fail.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/kortelo_base.mdb");
        ASSERT_TRUE(QFile::rename(basePath, path));
        basePath = path;
        // The program finds its database through this path. Without the change it would look where
        // the file lay before the move.
        win::IniFile ini(DataFile("kd.ini"));
        ini.WriteString(QStringLiteral("path"), QStringLiteral("kortelo_base"), basePath);
        ini.UpdateFile();

        QFile file(basePath);
        switch (c.fault) {
        case Fault::Empty:
            // Truncating is the whole fault here. SQLite accepts a file of zero length as an empty
            // database, so opening succeeds and the program itself has to notice that its tables
            // are absent.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.close();
            break;
        case Fault::Foreign:
        case Fault::ForeignWithOrders:
            ASSERT_TRUE(QFile::remove(basePath));
            {
                // The connection lives in a block of its own because Qt wants every copy of it
                // gone before removeDatabase is called with its name.
                QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
                other.setDatabaseName(basePath);
                ASSERT_TRUE(other.open());
                QSqlQuery(other).exec(QStringLiteral("create table Recipes (Name text, Minutes integer)"));
                QSqlQuery(other).exec(QStringLiteral("insert into Recipes values ('Soup', 40)"));
                // With an orders table present the file passes for the program's own, and the
                // failure comes later. That is why the expected reason lists five other tables and
                // not TZakaz.
                if (c.fault == Fault::ForeignWithOrders)
                    QSqlQuery(other).exec(QStringLiteral("create table TZakaz (Id integer, Customer text)"));
                other.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
            break;
        case Fault::Text:
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // 19 bytes repeated 200 times make 3800 bytes of plain text without SQLite's header,
            // so the file is refused as not being a database at all.
            file.write(QByteArray("Orders\r\n1;Sample;\r\n").repeated(200));
            file.close();
            break;
        case Fault::Truncated:
            // The first half keeps the header, so SQLite recognises the file and then finds pages
            // gone. The reason is therefore "malformed" and not "not a database".
            ASSERT_TRUE(file.resize(file.size() / 2));
            break;
        case Fault::ReadOnlyFolder:
            // Only the folder is closed, and the permissions of the database file stay as they
            // are. SQLite needs to create a journal beside the file before it can change it, and
            // that is what fails.
            ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
            // The superuser writes anywhere: the journal's place is taken instead, as no new
            // file can come into a closed folder.
            if (QFileInfo(folder).isWritable())
                QDir().mkpath(basePath + QStringLiteral("-journal"));
            break;
        // The recursive query starts at 1 and adds one while i < 3000. The row with 2999 still
        // produces 3000, which produces nothing more, so 3000 details are added.
        case Fault::FullDisk:
            // Enough rows that the upgrade's new column needs room the disk no longer has.
            Prepare({QStringLiteral("insert into TDetails (FUnits, FNum, FLayer) with recursive n(i) as (select 1 union all "
                                    "select i + 1 from n where i < 3000) select 1, i, 'Carcass panels' from n")});
            break;
        }
        // Taken after the damage is done and before the program starts, so the comparison at the
        // end shows only what the program did to the file.
        const QByteArray before = [&] {
            QFile f(basePath);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();

        program = std::make_unique<TProgram>();
        if (c.fault == Fault::FullDisk) {
            // The page limit belongs to a connection, so it has to be set on the program's own
            // one, after it opens and before the upgrade runs. The limit is the present page
            // count: a file of 120 pages gets a limit of 120, and the first additional page is
            // refused as a full disk. The program's handler is kept and called last, so the
            // upgrade itself is unchanged.
            const auto upgrade = DataBase->ADOConnect.AfterConnect;
            DataBase->ADOConnect.AfterConnect = [upgrade](db::Connection &connection) {
                QSqlQuery pages(connection.Database());
                ASSERT_TRUE(pages.exec(QStringLiteral("pragma page_count")) && pages.next());
                connection.Execute(QStringLiteral("pragma max_page_count = %1").arg(pages.value(0).toInt()));
                upgrade(connection);
            };
        }
        // Showing the window is what opens the databases, so the event loop of Run is not needed
        // here.
        Form1->show();
        QCoreApplication::processEvents();

        // Stops the test when the count is wrong, since the lines below read the first entry.
        ASSERT_EQ(dialogs->Texts().size(), 1) << dialogs->Texts().join(" | ").toStdString();
        const QString shown = dialogs->Texts()[0];
        if (c.reason.isEmpty())
            EXPECT_EQ(shown, "The file " + basePath + " is not a database of this program.");
        else if (c.reason == "*")
            EXPECT_TRUE(shown.startsWith("Failure to connect to database kortelo_base.mdb!\n" + basePath + ": ")) << shown.toStdString();
        else
            EXPECT_EQ(shown, "Failure to connect to database kortelo_base.mdb!\n" + basePath + ": " + c.reason);
        EXPECT_EQ(dialogs->shown[0].kind, DialogKind::Error);
        EXPECT_TRUE(Form1->isVisible());
        EXPECT_FALSE(DataBase->TZakaz.Active());
        Stop();
        // The folder is opened again so that the next case can empty it and the temporary folder
        // can be removed at the end.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile after(basePath);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        // Compared inside EXPECT_TRUE so that a difference does not print two whole databases.
        EXPECT_TRUE(after.readAll() == before);
        dialogs->shown.clear();
    }
}

// A full data folder at exit: every file the program replaces keeps what it held, and one
// message for each names it and says why it could not be saved.
TEST_F(StartUp, AFullDataFolderAtExitKeepsEveryFileAndSaysWhichCouldNotBeSaved)
{
    const testsupport::ScopedCLocale english(LC_MESSAGES, "C"); // the system's reasons read in English
    Install();
    // The first run exists to leave all four files with content. The label change gives
    // columns.ini something to hold.
    Start();
    DataBase->TDetails.FieldByName("Fx").SetDisplayLabel("Len");
    Stop();
    const char *const files[] = {"maingrid.ini", "forms_properties.ini", "columns.ini", "kd.ini"};
    QMap<QString, QByteArray> before;
    for (const char *file : files) {
        before[file] = FileBytes(DataFile(file));
        ASSERT_FALSE(before[file].isEmpty()) << file;
    }
    dialogs->shown.clear();
    Start();
    ASSERT_TRUE(dialogs->shown.isEmpty());
    // New values for kd.ini and, on the next line, for the window layout. If either file were
    // written after all, its bytes would differ from those noted before.
    Settings.Delta.Value = 9;
    Form1->resize(Form1->width() + 50, Form1->height());
    {
        // The limit of 0 bytes covers the closing only. It ends with the block, before the checks.
        const testsupport::FileSizeLimit full(0);
        Stop();
    }
    QStringList expected;
    for (const char *file : files) {
        EXPECT_EQ(FileBytes(DataFile(file)), before[file]) << file;
        // The errors are compared as one joined text in the order of the list, so this also fixes
        // the order in which the files are saved: grid, forms, columns, settings.
        expected << "Cannot create file \"" + DataFile(file) + "\". File too large";
    }
    EXPECT_EQ(dialogs->Texts(DialogKind::Error).join('|').toStdString(), expected.join('|').toStdString());
    // The pattern ends in a star so that a temporary file named after one of the four, with
    // something added, would be counted too.
    EXPECT_EQ(QDir(dataFolder).entryList({"*.ini*"}, QDir::Files).size(), 4) << "no temporary file stays";
}

// Every INI file the program rewrites whole, once larger than it reads, keeps what it holds: none
// is written back from its start, and each is named once, however often the program saves it.
TEST_F(StartUp, IniFilesLargerThanTheReadBoundAreToldOnceAndKept)
{
    Install();
    Start();
    DataBase->TDetails.FieldByName("Fx").SetDisplayLabel("Len");
    Stop();
    const char *const files[] = {"forms_properties.ini", "columns.ini", "kd.ini"};
    QMap<QString, QByteArray> before;
    for (const char *file : files) {
        // The real content stays at the start, where it is still read. Filler lines of 1004 bytes
        // each follow until the size passes the bound, which takes roughly 16,700 of them for 16
        // MiB. The [later] section then lies beyond what is read, so writing back only what was
        // read would lose it.
        QByteArray bytes = FileBytes(DataFile(file)) + "[notes]\r\n";
        while (bytes.size() <= win::IniFile::kReadBound)
            bytes += "; " + QByteArray(1000, 'x') + "\r\n";
        bytes += "[later]\r\nkept=1\r\n";
        QFile out(DataFile(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(out.write(bytes), bytes.size());
        before[file] = bytes;
    }
    dialogs->shown.clear();
    Start();
    // The label comes from the part within the bound, so an oversized file still supplies its
    // settings.
    EXPECT_EQ(DataBase->TDetails.FieldByName("Fx").DisplayLabel(), "Len");
    Settings.Delta.Value = 9;
    // Makes kd.ini go through two saves in one run, here and at closing. It must still be named
    // only once.
    SaveKdIniSettings(); // as the settings dialog does on closing
    Form1->resize(Form1->width() + 50, Form1->height());
    DataBase->TDetails.FieldByName("Fx").SetDisplayLabel("Length 2");
    Stop();
    QStringList expected;
    for (const char *file : files) {
        EXPECT_TRUE(FileBytes(DataFile(file)) == before[file]) << file;
        expected << "File " + DataFile(file) + " is larger than 16 MiB. Only its beginning has been read, and the program "
                                               "does not save it: changes to the settings it holds are not kept.";
    }
    // Both lists are sorted because the order of the messages is not what is tested. A repeated
    // message would still show, as sorting does not drop duplicates.
    QStringList told = dialogs->Texts(DialogKind::Error);
    told.sort();
    expected.sort();
    EXPECT_EQ(told.join('|').toStdString(), expected.join('|').toStdString());
}

// The first start copies the shipped databases into the data folder; a copy the full folder
// refuses is named with its reason when the program asks for the file.
TEST_F(StartUp, AFailedFirstCopyOfTheDatabasesSaysWhy)
{
    const testsupport::ScopedCLocale english(LC_MESSAGES, "C"); // the system's reasons read in English
    // This folder plays the program's own, with both databases beside the program file name that
    // is set below.
    const QString shipped = dir.path() + QStringLiteral("/program");
    QDir().mkpath(shipped);
    const QString faces = testsupport::CopyBuiltDatabase(QStringLiteral("faces.mdb"), shipped);
    testsupport::CopyBuiltDatabase(QStringLiteral("kortelo_base.mdb"), shipped);
    SetProgramFileName(shipped + QStringLiteral("/kortelo"));
    const struct Restore {
        ~Restore() { SetProgramFileName(QString()); }
    } restore;
    // The disk is full until the user is asked for the file: then room is made.
    struct RoomWhenAsked : vcl::ScriptedDialogs {
        // Held as an optional so that the limit can be lifted in the middle of a start: reset()
        // destroys the object and with it the limit.
        std::optional<testsupport::FileSizeLimit> full;
        QString OpenFile(const vcl::FileDialogOptions &options) override
        {
            full.reset();
            return ScriptedDialogs::OpenFile(options);
        }
    } script;
    script.AnswerFile(faces);
    vcl::SetDialogs(&script);
    // Only the first 4096 bytes of a file can be written, so the copy of faces.mdb breaks off. The
    // limit is gone once the program asks for that file, which is why kortelo_base.mdb is then
    // copied whole.
    script.full.emplace(4096);
    Start();
    // The fixture's own script goes back in before the local one is destroyed, as the program
    // still has to be stopped after this.
    vcl::SetDialogs(&dialogs.script);
    // The bar at the end of the expected text means a second entry with an empty text follows the
    // message.
    EXPECT_EQ(script.Texts().join('|').toStdString(),
              ("Failure to find file " + dataFolder + "faces.mdb\nIt is necessary to set path to the faces database faces.mdb\n"
               "Failure to copy " + faces + " into the data folder: File too large|")
                  .toStdString());
    // The pattern would also match a partial copy under a longer name. The faces database is
    // absent from the data folder, since the program uses it from where the user pointed.
    EXPECT_EQ(QDir(dataFolder).entryList({"*.mdb*"}, QDir::Files).join('|').toStdString(), "kortelo_base.mdb")
        << "no cut copy stays";
    EXPECT_EQ(FaceData->FaceConnect.DatabaseName(), faces);
    EXPECT_TRUE(DataBase->TDetails.Active());
    Stop();
}

// An empty file opens as an SQLite database but has none of the program's tables, so the message
// differs from the one for a damaged file. The outcome is the same: the program does not run.
TEST_F(StartUp, AFacesFileThatIsNotTheProgramsIsNamedAndEndsTheProgram)
{
    Install();
    QFile file(facesPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.close();
    program = std::make_unique<TProgram>();
    EXPECT_EQ(program->Run(), 1); // not run: whoever started it is told
    EXPECT_EQ(dialogs->Texts(), QStringList{"The file " + facesPath + " is not a database of this program."});
    // Still zero bytes, so the program did not create its tables in a file that is not its own.
    EXPECT_EQ(QFileInfo(facesPath).size(), 0);
}

// Hiding and showing the window must not act as a new start. Two traces would give a reload away:
// a label changed on disk and an edit that is not yet posted.
TEST_F(StartUp, ShowingAgainWithBothDatabasesOpenReloadsNothing)
{
    Install();
    Start();
    ASSERT_TRUE(dialogs->Texts().isEmpty());
    win::IniFile columns(DataFile("columns.ini"));
    // Changed behind the running program's back. A reload would turn the label into this text,
    // while without one it stays "Length".
    columns.WriteString("TDetails", "Fx", "Changed on disk");
    columns.UpdateFile();
    DataBase->TZakaz.Edit();
    DataBase->TZakaz.FieldByName("FClient").SetAsString("Typed");
    // The title is the one thing a showing does set again, so its return to "Kortelo" proves that
    // the showing was handled at all.
    Form1->setWindowTitle("Something else");

    Form1->hide();
    Form1->show();

    EXPECT_EQ(Form1->windowTitle(), "Kortelo");
    EXPECT_EQ(DataBase->TDetails.FieldByName("Fx").DisplayLabel(), "Length");
    // Reconnecting would have dropped the edit.
    EXPECT_EQ(DataBase->TZakaz.State(), db::DataSetState::Edit);
    EXPECT_TRUE(dialogs->Texts().isEmpty());
    Stop();
}

// Closing first tries to post the pending row. When a rule refuses it, the user decides: false
// keeps the window and the edit as they were, true closes and gives up the row.
TEST_F(StartUp, ExitWithARefusedEditAsksAndStaysOpenUnlessTheUserDropsTheRow)
{
    Install();
    Start();
    RefuseOrderPosts();
    DataBase->TZakaz.Edit();
    DataBase->TZakaz.FieldByName("FClient").SetAsString("Typed");

    // The answer is queued before close(), because the question is asked inside that call.
    dialogs->Answer(false);
    Form1->close();
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_EQ(DataBase->TZakaz.State(), db::DataSetState::Edit);
    EXPECT_EQ(DataBase->TZakaz.FieldByName("FClient").AsString(), "Typed");
    EXPECT_EQ(dialogs->Texts(),
              (QStringList{"Refused by the rule", "The row being edited cannot be saved.\nQuit without saving it?"}));

    dialogs->Answer(true);
    Form1->close();
    EXPECT_FALSE(Form1->isVisible());
    EXPECT_FALSE(DataBase->ADOConnect.Connected());
    program.reset();
    EXPECT_TRUE(QFile::exists(DataFile("forms_properties.ini")));

    // Reads the stored order through a separate connection once the program is gone, so the result
    // comes from the file and not from the program's own rows.
    db::Connection check("check");
    check.SetDatabaseName(basePath);
    check.Open();
    QSqlQuery query(check.Database());
    ASSERT_TRUE(query.exec("select FClient from TZakaz"));
    ASSERT_TRUE(query.next());
    EXPECT_NE(query.value(0).toString(), "Typed");
}

// A freshly appended detail with no input is not worth a question, unlike the refused edit in the
// test above.
TEST_F(StartUp, ExitDropsANewDetailNothingWasTypedIntoWithoutAsking)
{
    Install();
    AddArticle({{1, 600, 400}});
    Start();
    RunCommand(&TForm1::ToolButton4Click, TPlace::DetailsBar);
    // Makes sure a new row is really pending. Without it, closing silently would prove nothing.
    ASSERT_EQ(DataBase->TDetails.State(), db::DataSetState::Insert);
    Form1->close();
    EXPECT_FALSE(Form1->isVisible());
    EXPECT_TRUE(dialogs->Texts().isEmpty());
}

// Takes the three outcomes in turn with one pending edit: the language already in use, a change
// stopped by a refused post, and a change that goes through.
TEST_F(StartUp, LanguageChangeReconnectsUnlessAPendingEditIsRefused)
{
    Install();
    Start();

    // The language in use: nothing happens.
    DataBase->TZakaz.Edit();
    DataBase->TZakaz.FieldByName("FClient").SetAsString("Typed");
    Form1->ChangeLanguage(1033);
    EXPECT_EQ(DataBase->TZakaz.State(), db::DataSetState::Edit);

    // A refused edit stops the change with the row still in edit.
    RefuseOrderPosts();
    Form1->ChangeLanguage(1049);
    EXPECT_EQ(dialogs->Texts(), QStringList{"Refused by the rule"});
    EXPECT_EQ(DataBase->TZakaz.State(), db::DataSetState::Edit);
    EXPECT_TRUE(DataBase->ADOConnect.Connected());
    EXPECT_TRUE(Form1->isVisible());

    // Otherwise both databases are closed and opened again by the showing that follows.
    DataBase->TZakaz.BeforePost = nullptr;
    // With the rule gone the pending row is posted before the databases close. That is why "Typed"
    // is still there after they have been opened again.
    Form1->ChangeLanguage(1049);
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_TRUE(FaceData->TFaces.Active());
    EXPECT_TRUE(DataBase->TZakaz.Active());
    EXPECT_EQ(DataBase->TZakaz.FieldByName("FClient").AsString(), "Typed");
    EXPECT_EQ(Value(DataFile("kd.ini"), "inter", "language"), "1033"); // no library: the language stays
    Stop();
}

// Counts the requests to end the application's event loop.
class QuitRequests : public QObject {
public:
    int count = 0;

protected:
    // A filter installed on the application sees the events of its objects too, so the target is
    // checked as well as the type. Returning false lets the event go on. Swallowing it would keep
    // the program from ending when the test does want it to.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == qApp && event->type() == QEvent::Quit)
            ++count;
        return false;
    }
};

// Qt may ask an application to quit when its last visible window closes. Here a dialog is that
// window while the main one is hidden, and the program must keep running.
TEST_F(StartUp, ClosingADialogWhileTheMainWindowIsHiddenDoesNotEndTheProgram)
{
    Install();
    program = std::make_unique<TProgram>();
    QuitRequests quits;
    qApp->installEventFilter(&quits);
    // Starts at -1 so that the test fails if the inner step never runs. A start at 0 would look
    // like success.
    int quitsAfterDialog = -1;
    QObject context;
    // A timer of 0 ms fires once the loop inside Run is turning. The locals captured by reference
    // stay valid because Run does not return before the window is closed.
    QTimer::singleShot(0, &context, [&] {
        Form1->hide();
        {
            QDialog dialog;
            dialog.show();
            dialog.close();
        }
        // Checked from a second timer, after control has returned to the event loop, so that a
        // quit request posted by the dialog's closing has time to arrive and be counted.
        QTimer::singleShot(0, &context, [&] {
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            quitsAfterDialog = quits.count;
            // The main window is shown again so that closing it ends the program in the ordinary
            // way and lets Run return.
            Form1->show();
            Form1->close();
        });
    });
    program->Run();
    qApp->removeEventFilter(&quits);
    EXPECT_EQ(quitsAfterDialog, 0);
    EXPECT_FALSE(Form1->isVisible());
}
