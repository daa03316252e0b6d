/*
 * Exercises the two data modules, one on the program database and one on the faces database, using
 * copies of the shipped files in a temporary folder. A test either names the file on a connection
 * itself or lets SetupConnection choose it from kd.ini, the data folder or a dialog. Opening the
 * connection then runs the upgrade, whose results are read back with plain SQL. Dialog answers are
 * queued before the call that needs them, and the boxes shown are compared afterwards. The fixture
 * restores the global settings, messages and environment that the tests change.
 */
#include "data/database.h"
#include "data/facedata.h"
#include "platform/db/formatfloat.h"
#include "platform/vcl/dialogs.h"
#include "platform/win/inifile.h"
#include "platform/win/paths.h"
#include "settings/language.h"
#include "settings/messages.h"
#include "settings/settings.h"
#include "support/databases.h"
#include "support/datamodules.h"
#include "support/environment.h"
#include "support/locales.h"
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

using testsupport::QueryValue;

// Changes a database file before the modules see it.
void Prepare(const QString &path, const QStringList &statements)
{
    // This connection belongs to no data module, so the statements reach the file at its old
    // level, before a module's connect upgrades it.
    db::Connection connection(QStringLiteral("prepare"));
    connection.SetDatabaseName(path);
    connection.Open();
    for (const QString &sql : statements)
        connection.Execute(sql);
}

QByteArray FileBytes(const QString &path)
{
    // A file that is missing or cannot be opened reads as an empty array, so callers that care
    // about existence check it separately.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Starts each test with both modules created but not connected, so that a test can still alter the
// files, the mode or kd.ini before the first Open.
class DataModulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Redirected before win::DataFolder() is called, since the faces copy and kd.ini are
        // placed by the path stored on the next line.
        dataHome_.emplace("XDG_DATA_HOME", dir.path().toUtf8());
        Settings.DataPath = win::DataFolder();
        Settings.Unit.Precision = 0;
        // The faces copy goes into the data folder, where SetupConnection looks by default. The
        // program database is put one place away from its default, in the temporary folder itself,
        // so it is found only when a test names basePath.
        facesPath = testsupport::CopyBuiltDatabase(QStringLiteral("faces.mdb"), Settings.DataPath);
        basePath = testsupport::CopyBuiltDatabase(QStringLiteral("kortelo_base.mdb"), dir.path());
        testsupport::MakeDataModules(faceData, dataBase);
    }

    void TearDown() override
    {
        // Dropped while Settings.DataPath and the environment still point to the temporary folder,
        // because the program database module writes its column headings when it is destroyed.
        testsupport::DropDataModules(faceData, dataBase);
        InstallBuiltInMessages();
        Settings.Unit.Precision = 0;
        dataHome_.reset();
    }

    void ConnectBase(db::Connection::Mode mode = db::Connection::Mode::ReadWrite)
    {
        // Bypasses SetupConnection, so neither kd.ini nor a file dialog has a part in it. The mode
        // and the name have to be set before Open, which uses both.
        dataBase->ADOConnect.SetMode(mode);
        dataBase->ADOConnect.SetDatabaseName(basePath);
        dataBase->ADOConnect.Open();
    }

    QString KdIniPath(const QString &key)
    {
        // The fallback text is no path used by the tests, so a missing key can be told from a
        // recorded path.
        return win::IniFile(Settings.DataPath + QStringLiteral("kd.ini")).ReadString(QStringLiteral("path"), key, QStringLiteral("<none>"));
    }

    // Each data module's database file and connection.
    struct ModuleFile {
        const char *what;
        QString path;
        db::Connection *connection;
    };
    // The connection pointers lead into the modules and hold only as long as faceData and dataBase
    // do. Paths are copied at the time of the call, so a later change to basePath does not show in
    // a list already made.
    std::vector<ModuleFile> ModuleFiles() const
    {
        return {{"program database", basePath, &dataBase->ADOConnect}, {"faces", facesPath, &faceData->FaceConnect}};
    }

    vcl::ScopedDialogs dialogs; // outlives the modules: closing them may show a box
    QTemporaryDir dir;
    QString facesPath;
    QString basePath;
    std::unique_ptr<TFaceData> faceData;
    std::unique_ptr<TDataBase> dataBase;

private:
    std::optional<testsupport::ScopedEnv> dataHome_;
};

} // namespace

// Each case puts a fresh copy into another starting state and connects once. The levels, names and
// columns found afterwards show which steps ran and which were left out.
TEST_F(DataModulesTest, UpgradeBringsEveryFileUpToDateOnceAndKeepsTheLevelOfAFailedStep)
{
    const QString oldVersion = LoadStr(msg::WarnOldDbVersion);
    struct Case {
        const char *what;
        QStringList prepare;
        db::Connection::Mode mode;
        // How many times the old-version warning is expected; 0 means a silent upgrade.
        int messages;
        int version, language;
        QString typeName;   // detail type 1 afterwards
        QString client;     // order 2
        // Left invalid where the upgrade stops early, because the column is then not there to be
        // read.
        QVariant cadNum;    // drawing number of the prepared detail (FNum 5)
    };
    // The 5 in FNum can be followed through the upgrade: when FCadNum is added, this detail ends
    // with drawing number 5. The case that already has the column stores 9 beside FNum 5 and must
    // keep the 9.
    const QString insertDetail = QStringLiteral("insert into TDetails (FUnits, FNum) values (1, 5)");
    // The third case starts at FLanguage 2 and ends at 3 with its Russian names untouched, while
    // files at the shipped level get the English names. In the last case there is no version row
    // to read, so the connect warns once, adds no columns and renames nothing.
    const std::vector<Case> cases = {
        {"an old file gets every step", {insertDetail}, db::Connection::Mode::ReadWrite, 0, 1, 3,
         QStringLiteral("Foreside"), QStringLiteral("Sample"), 5},
        {"FGroupName already there, FVersion 0",
         {insertDetail, QStringLiteral("alter table TDetails add FGroupName varchar(100)")},
         db::Connection::Mode::ReadWrite, 0, 1, 3, QStringLiteral("Foreside"), QStringLiteral("Sample"), 5},
        {"FCadNum already there with drawing numbers",
         {QStringLiteral("alter table TDetails add FGroupName varchar(100)"),
          QStringLiteral("alter table TZakaz add FNote varchar(100)"),
          QStringLiteral("alter table TUnits add FNote varchar(100)"),
          QStringLiteral("alter table TDetails add FCadNum integer default 0"),
          QStringLiteral("insert into TDetails (FUnits, FNum, FCadNum) values (1, 5, 9)"),
          QStringLiteral("update TVersion set FVersion = 1, FLanguage = 2")},
         db::Connection::Mode::ReadWrite, 0, 1, 3, QStringLiteral("Фасад"), QStringLiteral("Образец"), 9},
        {"TVersion without its row", {insertDetail, QStringLiteral("delete from TVersion")},
         db::Connection::Mode::ReadWrite, 1, 0, 0, QStringLiteral("Фасад"), QStringLiteral("Образец"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        basePath = testsupport::CopyBuiltDatabase(QStringLiteral("kortelo_base.mdb"), dir.path());
        Prepare(basePath, c.prepare);
        dialogs->shown.clear();
        ConnectBase(c.mode);
        // This constructor repeats the text c.messages times, so one comparison checks both the
        // number of boxes and their wording. With 0 it is an empty list.
        EXPECT_EQ(dialogs->Texts(), QStringList(c.messages, oldVersion));
        db::Connection &base = dataBase->ADOConnect;
        // In the case without a version row there is no value to read, and the conversion gives
        // the expected 0.
        EXPECT_EQ(QueryValue(base, QStringLiteral("select FVersion from TVersion")).toInt(), c.version);
        EXPECT_EQ(QueryValue(base, QStringLiteral("select FLanguage from TVersion")).toInt(), c.language);
        EXPECT_EQ(QueryValue(base, QStringLiteral("select FName from TDetTypes where Fkey = 1")).toString(), c.typeName);
        EXPECT_EQ(QueryValue(base, QStringLiteral("select FClient from TZakaz where FKey = 2")).toString(), c.client);
        // Every prepare list inserts exactly one detail, so a count of 1 shows that the upgrade
        // neither lost nor added rows.
        EXPECT_EQ(QueryValue(base, QStringLiteral("select count(*) from TDetails")).toInt(), 1);
        // The added columns are expected together or not at all, so one flag decides for all three
        // tables.
        const bool upgraded = c.version == 1;
        EXPECT_EQ(base.GetFieldNames(QStringLiteral("TDetails")).contains(QStringLiteral("FGroupName")), upgraded);
        EXPECT_EQ(base.GetFieldNames(QStringLiteral("TZakaz")).contains(QStringLiteral("FNote")), upgraded);
        EXPECT_EQ(base.GetFieldNames(QStringLiteral("TUnits")).contains(QStringLiteral("FNote")), upgraded);
        if (upgraded)
            EXPECT_EQ(QueryValue(base, QStringLiteral("select FCadNum from TDetails")), c.cadNum);
        else
            EXPECT_FALSE(base.GetFieldNames(QStringLiteral("TDetails")).contains(QStringLiteral("FCadNum")));
        // The version table is needed only during the upgrade and has to be closed again by the
        // time Open returns.
        EXPECT_FALSE(dataBase->TVersion.Active());

        // A second connect changes nothing.
        if (upgraded) {
            // A name given by the user serves as the marker: if the naming step ran again on the
            // second Open, it would put "Foreside" back over "Mine".
            base.Execute(QStringLiteral("update TDetTypes set FName = 'Mine' where Fkey = 1"));
            base.Close();
            base.Open();
            EXPECT_EQ(QueryValue(base, QStringLiteral("select FName from TDetTypes where Fkey = 1")).toString(),
                      QStringLiteral("Mine"));
            EXPECT_EQ(dialogs->Texts().size(), c.messages);
        }
        // The next case points the same connection at another copy, so it must be closed first.
        base.Close();
    }
}

TEST_F(DataModulesTest, SampleNamesAreWrittenInTheLanguageOfTheLoadedTable)
{
    // Starts from the built-in English table and replaces six texts, so names outside those six
    // are still written in English. That is why detail type 3 reads "Top" further down, between
    // Russian ones.
    MessageTable russian = MessageTable::BuiltIn();
    const std::vector<std::pair<msg::Id, QString>> texts = {
        {msg::DefTypeForeside, QStringLiteral("Фасад")},       {msg::DefTypeBackSide, QStringLiteral("Задняя стенка")},
        {msg::DefClientSample, QStringLiteral("Образец")},     {msg::DefMaterialBeech, QStringLiteral("Бук")},
        {msg::DefBandNone, QStringLiteral("Без кромки")},      {msg::DefBandPvcAlder, QStringLiteral("ПВХ Ольха")}};
    for (const auto &[id, text] : texts)
        russian.Set(id, text);
    InstallMessages(russian);
    // The shipped file already contains some of these Russian names. Overwriting them all with "x"
    // makes sure that a right name read back was written by the upgrade and not simply left in
    // place.
    Prepare(basePath, {QStringLiteral("update TDetTypes set FName = 'x'"), QStringLiteral("update TZakaz set FClient = 'x'")});
    Prepare(facesPath, {QStringLiteral("update TFaces set FName = 'x'"), QStringLiteral("update TDSP set FName = 'x'")});

    ConnectBase();
    // The faces connection is opened the same way as the program database, by name and without
    // SetupConnection, so its own naming step runs on the prepared file.
    faceData->FaceConnect.SetDatabaseName(facesPath);
    faceData->FaceConnect.Open();
    db::Connection &base = dataBase->ADOConnect;
    db::Connection &faces = faceData->FaceConnect;
    EXPECT_EQ(QueryValue(base, QStringLiteral("select FName from TDetTypes where Fkey = 1")).toString(), QStringLiteral("Фасад"));
    EXPECT_EQ(QueryValue(base, QStringLiteral("select FName from TDetTypes where Fkey = 14")).toString(),
              QStringLiteral("Задняя стенка"));
    EXPECT_EQ(QueryValue(base, QStringLiteral("select FName from TDetTypes where Fkey = 3")).toString(), QStringLiteral("Top"));
    EXPECT_EQ(QueryValue(base, QStringLiteral("select FClient from TZakaz where FKey = 2")).toString(), QStringLiteral("Образец"));
    EXPECT_EQ(QueryValue(faces, QStringLiteral("select FName from TDSP where FKey = 3")).toString(), QStringLiteral("Бук"));
    EXPECT_EQ(QueryValue(faces, QStringLiteral("select FName from TFaces where FKey = 1")).toString(), QStringLiteral("Без кромки"));
    EXPECT_EQ(QueryValue(faces, QStringLiteral("select FName from TFaces where FKey = 5")).toString(), QStringLiteral("ПВХ Ольха"));
    // The faces file counts its language level by itself: it stands at 1 after naming, where the
    // program database reaches 3.
    EXPECT_EQ(QueryValue(faces, QStringLiteral("select FLanguage from TVersion")).toInt(), 1);

    // A later switch to English does not rename them.
    InstallBuiltInMessages();
    // Both connections have to be closed and opened again, since the naming step belongs to Open.
    // The levels recorded the first time are what keep the English table from being applied now.
    base.Close();
    faces.Close();
    base.Open();
    faces.Open();
    EXPECT_EQ(QueryValue(base, QStringLiteral("select FName from TDetTypes where Fkey = 1")).toString(), QStringLiteral("Фасад"));
    EXPECT_EQ(QueryValue(faces, QStringLiteral("select FName from TDSP where FKey = 3")).toString(), QStringLiteral("Бук"));
    EXPECT_TRUE(dialogs->Texts().isEmpty());
}

// The faces database has its own naming step, separate from that of the program database. It is
// checked on a fresh copy and then once more after a reopen.
TEST_F(DataModulesTest, DefaultNamesOfFacesAreWrittenOnceAndAFailureKeepsTheLevel)
{
    struct Case {
        const char *what;
        db::Connection::Mode mode;
        int messages;
        int language;
        QString band1, material3;
    };
    for (const Case &c : {Case{"an old file", db::Connection::Mode::ReadWrite, 0, 1, QStringLiteral("No band"),
                               QStringLiteral("Beech")}}) {
        SCOPED_TRACE(c.what);
        // Copied again into the data folder, so the case starts from the shipped level and not
        // from what an earlier connect left.
        facesPath = testsupport::CopyBuiltDatabase(QStringLiteral("faces.mdb"), Settings.DataPath);
        dialogs->shown.clear();
        db::Connection &faces = faceData->FaceConnect;
        faces.SetMode(c.mode);
        faces.SetDatabaseName(facesPath);
        faces.Open();
        EXPECT_EQ(dialogs->Texts(), QStringList(c.messages, LoadStr(msg::WarnOldDbVersion)));
        EXPECT_EQ(QueryValue(faces, QStringLiteral("select FLanguage from TVersion")).toInt(), c.language);
        EXPECT_EQ(QueryValue(faces, QStringLiteral("select FName from TFaces where FKey = 1")).toString(), c.band1);
        EXPECT_EQ(QueryValue(faces, QStringLiteral("select FName from TDSP where FKey = 3")).toString(), c.material3);
        // As with the program database, the version table must not stay open after the connect.
        EXPECT_FALSE(faceData->TVersion.Active());
        if (c.mode == db::Connection::Mode::ReadWrite) {
            // Changing a default name and reopening shows that the recorded level stops a second
            // naming; otherwise "No band" would return.
            faces.Execute(QStringLiteral("update TFaces set FName = 'Mine' where FKey = 1"));
            faces.Close();
            faces.Open();
            EXPECT_EQ(QueryValue(faces, QStringLiteral("select FName from TFaces where FKey = 1")).toString(), QStringLiteral("Mine"));
        }
        faces.Close();
    }
}

TEST_F(DataModulesTest, LocatingAsksForAMissingFileAndRecordsOnlyANewExistingChoice)
{
    // No original beside the test program: nothing to copy, so a missing file is asked for.
    const QString defaultBase = win::DataFolder() + QStringLiteral("kortelo_base.mdb");
    ASSERT_FALSE(QFile::exists(defaultBase));
    ASSERT_FALSE(QFile::exists(win::ProgramFolder() + QStringLiteral("kortelo_base.mdb")));
    // The folder "gone" is never created, so this path stays missing through all the cases. The
    // file at the other path does exist once the copy below is made.
    const QString missing = dir.filePath(QStringLiteral("gone/kortelo_base.mdb"));
    const QString other = dir.filePath(QStringLiteral("other.mdb"));
    const QString none = QStringLiteral("<none>");
    struct Case {
        const char *what;
        QString kdIniPath; // empty: no [path] key
        // An empty string in here means that the file dialog is cancelled, which differs from no
        // value, where the dialog must not appear at all.
        std::optional<QString> answer; // the file dialog's answer; none: no dialog expected
        // The name given to the connection, whether or not a file is there: after Cancel it is
        // still the default path, and opening it is left to the caller.
        QString connectsTo;
        QString kdIniAfter;
    };
    // A choice counts only if the file exists. Choosing nope.mdb leaves both the connection and
    // kd.ini at the missing path, while choosing other.mdb changes both. Cancelling without a key
    // writes no key.
    const std::vector<Case> cases = {
        {"no key, cancelled", {}, QString(), defaultBase, none},
        {"missing, the same path chosen", missing, missing, missing, missing},
        {"missing, a file that does not exist chosen", missing, dir.filePath(QStringLiteral("nope.mdb")), missing, missing},
        {"missing, another existing file chosen", missing, other, other, other},
        {"an existing file", basePath, std::nullopt, basePath, basePath},
    };
    QFile::copy(basePath, other);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the key left by the case before, which would otherwise decide where this one
        // starts.
        QFile::remove(Settings.DataPath + QStringLiteral("kd.ini"));
        if (!c.kdIniPath.isEmpty())
            WriteKdIniPath(kMainDbPathKey, c.kdIniPath);
        dialogs->shown.clear();
        // Queued before SetupConnection, because the dialog is answered while that call is still
        // running.
        if (c.answer)
            dialogs->AnswerFile(*c.answer);
        dataBase->SetupConnection();
        EXPECT_EQ(dataBase->ADOConnect.DatabaseName(), c.connectsTo);
        EXPECT_EQ(KdIniPath(kMainDbPathKey), c.kdIniAfter);
        if (c.answer) {
            // The question names the path that was looked for: the one from kd.ini if there is a
            // key, otherwise the default in the data folder.
            const QString asked = c.kdIniPath.isEmpty() ? defaultBase : c.kdIniPath;
            // An ASSERT, since the lines below index both entries and must not run on a shorter
            // list. The message comes first and the file dialog second.
            ASSERT_EQ(dialogs->shown.size(), 2);
            EXPECT_EQ(dialogs->shown[0].text, FormatMsg(msg::AskBaseDbPath, {asked}));
            EXPECT_EQ(dialogs->shown[1].kind, vcl::DialogKind::OpenFile);
            EXPECT_EQ(dialogs->shown[1].file.initialDir, win::ExtractFilePath(asked));
            EXPECT_EQ(dialogs->shown[1].file.filter, QStringLiteral("Kortelo DB (kortelo_base.mdb)|*.mdb"));
        } else {
            EXPECT_TRUE(dialogs->shown.isEmpty());
        }
        // An answer left in the queue would be taken by the dialog of the next case.
        EXPECT_EQ(dialogs->PendingAnswers(), 0);
    }
}

TEST_F(DataModulesTest, AMissingDatabaseInTheDataFolderIsCopiedFromTheShippedOriginal)
{
    // The shipped originals beside a program of our own.
    const QString program = dir.filePath(QStringLiteral("program"));
    QDir().mkpath(program);
    // Makes the folder just created count as the program's own, so the copies placed there act as
    // the shipped originals.
    SetProgramFileName(program + QStringLiteral("/kortelo"));
    // The destructor resets the program name however the test ends, also by an exception, so later
    // tests do not look for originals in a deleted folder.
    const struct Restore {
        ~Restore() { SetProgramFileName(QString()); }
    } restore;
    const QString originalBase = testsupport::CopyBuiltDatabase(QStringLiteral("kortelo_base.mdb"), program);
    const QString originalFaces = testsupport::CopyBuiltDatabase(QStringLiteral("faces.mdb"), program);
    const QString userBase = Settings.DataPath + QStringLiteral("kortelo_base.mdb");
    const QString userFaces = Settings.DataPath + QStringLiteral("faces.mdb");
    // These bytes are no database, which does not matter here: the loop calls SetupConnection but
    // never Open. They only have to differ from the shipped files, so that an overwrite would
    // show.
    const QByteArray mine = "the user's own file";
    struct Case {
        const char *what;
        bool userFilesThere;
        QString baseKey; // kd.ini [path] kortelo_base; empty: none
        QString baseOpened;
        bool baseCopied;
        bool facesCopied;
    };
    // The two files are decided separately. In the last case kd.ini names an existing program
    // database elsewhere, so that one is not copied, while the faces file has no key and still is.
    const std::vector<Case> cases = {
        {"first start", false, {}, userBase, true, true},
        {"a later start keeps the user's files", true, {}, userBase, false, false},
        {"kd.ini names the data folder's file", false, userBase, userBase, true, true},
        {"kd.ini names another file", false, basePath, basePath, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(Settings.DataPath + QStringLiteral("kd.ini"));
        for (const QString &user : {userBase, userFaces}) {
            QFile::remove(user);
            QFile file(user);
            // The flag is tested first because opening for writing would itself create the file,
            // and the cases that expect a copy need it to be absent.
            if (c.userFilesThere && file.open(QIODevice::WriteOnly))
                file.write(mine);
        }
        if (!c.baseKey.isEmpty())
            WriteKdIniPath(kMainDbPathKey, c.baseKey);
        dataBase->SetupConnection();
        faceData->SetupConnection();

        // A copy is made without asking; the joined texts are printed on failure to show which
        // question came up.
        EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->Texts().join(u'\n').toStdString();
        EXPECT_EQ(dataBase->ADOConnect.DatabaseName(), c.baseOpened);
        EXPECT_EQ(faceData->FaceConnect.DatabaseName(), userFaces);
        const struct {
            QString user, original;
            bool copied;
        } files[] = {{userBase, originalBase, c.baseCopied}, {userFaces, originalFaces, c.facesCopied}};
        for (const auto &f : files) {
            SCOPED_TRACE(f.user.toStdString());
            if (f.copied) {
                EXPECT_EQ(FileBytes(f.user), FileBytes(f.original));
                // Collects the permission bits of group and others, which must all be off in the
                // copy.
                const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                    | QFile::WriteOther | QFile::ExeOther;
                // The mask keeps the group, other and owner read and write bits, and the result
                // must be exactly owner read and write. Owner execute and the separate user bits
                // that Qt reports lie outside the mask and do not affect the check.
                EXPECT_EQ(QFile::permissions(f.user) & (others | QFile::ReadOwner | QFile::WriteOwner),
                          QFile::ReadOwner | QFile::WriteOwner)
                    << "the user's only";
            } else {
                // Where nothing is copied, a file may be present only if the case itself put it
                // there, and then with its contents unchanged.
                EXPECT_EQ(QFile::exists(f.user), c.userFilesThere);
                if (c.userFilesThere)
                    EXPECT_EQ(FileBytes(f.user), mine);
            }
        }
        // No partly written copy may remain beside the finished files, whichever way the case
        // went.
        EXPECT_EQ(QDir(Settings.DataPath).entryList({QStringLiteral("*.part")}, QDir::Files), QStringList());
    }
    // The user's copy is the one that opens and changes; the original stays as shipped.
    QFile::remove(Settings.DataPath + QStringLiteral("kd.ini"));
    const QByteArray shipped = FileBytes(originalBase);
    // The last case left no program database in the data folder, so with kd.ini gone this call
    // copies the original once more. The insert below then goes to that copy.
    dataBase->SetupConnection();
    dataBase->ADOConnect.Open();
    dataBase->ADOConnect.Execute(QStringLiteral("insert into TZakaz (FNum, FClient) values ('7', 'Mine')"));
    dataBase->ADOConnect.Close();
    EXPECT_EQ(FileBytes(originalBase), shipped);
}

TEST_F(DataModulesTest, FacesAreLookedForInTheDataFolder)
{
    // Set to true beforehand so that the check below can see SetupConnection clear it.
    PriceEchoGuard = true;
    faceData->SetupConnection();
    EXPECT_EQ(faceData->FaceConnect.DatabaseName(), win::DataFolder() + QStringLiteral("faces.mdb"));
    EXPECT_TRUE(dialogs->shown.isEmpty());
    EXPECT_FALSE(PriceEchoGuard);

    // Gone from the data folder: asked for, and a new existing choice is written at once.
    const QString elsewhere = dir.filePath(QStringLiteral("faces.mdb"));
    QFile::rename(facesPath, elsewhere);
    // Takes kd.ini and the folder itself away along with the file. The key read back at the end
    // shows that the folder is there again and the choice was stored in it.
    QDir(Settings.DataPath).removeRecursively();
    dialogs->AnswerFile(elsewhere);
    faceData->SetupConnection();
    EXPECT_EQ(faceData->FaceConnect.DatabaseName(), elsewhere);
    EXPECT_EQ(dialogs->Texts().first(), FormatMsg(msg::AskFacesDbPath, {win::DataFolder() + QStringLiteral("faces.mdb")}));
    // The message box is entry 0 and the file dialog entry 1, as when the program database is
    // asked for.
    EXPECT_EQ(dialogs->shown[1].file.filter, QStringLiteral("Bands and Sheets DB (faces.mdb)|*.mdb"));
    EXPECT_EQ(KdIniPath(kFacesDbPathKey), elsewhere);
}

TEST_F(DataModulesTest, AFileThatIsNotADatabaseFailsToConnectAndStaysAsItWas)
{
    QByteArray noise(8192, '\0');
    // A fixed pattern gives the same file on every run: i = 0, 1 and 2 produce 7, 138 and 13. As
    // 131 is odd, all 256 byte values occur before the pattern repeats.
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 131 + 7) % 256);
    for (const ModuleFile &c : ModuleFiles()) {
        SCOPED_TRACE(c.what);
        QFile file(c.path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(noise);
        // Closing flushes what is still buffered, so the connection meets the full 8192 bytes.
        file.close();
        c.connection->SetDatabaseName(c.path);
        EXPECT_THROW(c.connection->Open(), db::Error);
        EXPECT_FALSE(c.connection->Connected());
        EXPECT_TRUE(dialogs->shown.isEmpty()) << "the caller reports the failed connect";
        // The attempt to open must not write to a file it could not recognise, so the bytes are
        // compared and not just the size.
        EXPECT_EQ(FileBytes(c.path), noise);
    }
}

// A file the program cannot write is no old version: the upgrade's first write fails the connect,
// which the caller reports with the database's reason, and the file keeps its level.
TEST_F(DataModulesTest, AFileThatCannotBeWrittenFailsTheConnectAndStaysAsItWas)
{
    for (const ModuleFile &c : ModuleFiles()) {
        SCOPED_TRACE(c.what);
        const QByteArray before = FileBytes(c.path);
        // Only the connection is made read-only; the file's permissions stay as they are. The
        // shipped copy still needs its upgrade, so Open is bound to try a write.
        c.connection->SetMode(db::Connection::Mode::Read);
        c.connection->SetDatabaseName(c.path);
        // A try block instead of EXPECT_THROW, because the error itself is examined. ADD_FAILURE
        // records the failure without throwing, so the loop goes on if the connect succeeds.
        try {
            c.connection->Open();
            ADD_FAILURE() << "connected";
        } catch (const db::Error &error) {
            EXPECT_TRUE(error.IsFileFailure()) << error.Message().toStdString();
            // This is SQLite's own wording, so the error has to pass the database's reason on
            // unchanged.
            EXPECT_EQ(error.Message(), QStringLiteral("attempt to write a readonly database"));
        }
        EXPECT_FALSE(c.connection->Connected());
        EXPECT_TRUE(dialogs->shown.isEmpty()) << "the caller reports the failed connect";
        EXPECT_EQ(FileBytes(c.path), before);
    }
}

TEST_F(DataModulesTest, ShippedFilesOpenWithEveryDeclaredField)
{
    faceData->SetupConnection();
    faceData->FaceConnect.Open();
    // The casts give the braced list a single element type, without which the loop could not
    // deduce one from the different pointers.
    for (db::DataSet *table : {static_cast<db::DataSet *>(&faceData->TFaces), static_cast<db::DataSet *>(&faceData->TDSP),
                               static_cast<db::DataSet *>(&faceData->TCutting3Names), static_cast<db::DataSet *>(&faceData->QFaces)})
        EXPECT_NO_THROW(table->Open()) << table->Name().toStdString();
    // Records the copy as the known path, so that SetupConnection finds an existing file and asks
    // nothing.
    WriteKdIniPath(kMainDbPathKey, basePath);
    dataBase->SetupConnection();
    dataBase->ADOConnect.Open();
    for (db::DataSet *table : {&dataBase->TZakaz, &dataBase->TUnits, &dataBase->TDetails, &dataBase->TmpDSP,
                               &dataBase->TUID, &dataBase->TDetTypes})
        EXPECT_NO_THROW(table->Open()) << table->Name().toStdString();
    for (db::Query *query : {&dataBase->VUKromka, &dataBase->VZKromka, &dataBase->VUDSP, &dataBase->VZDSP,
                             &dataBase->CheckKromka, &dataBase->CheckDSP, &dataBase->TDetTypePokr}) {
        // A query needs values for its parameters before it can open. The same 2 serves for all of
        // them, and it is also the key of the sample order; only opening without an error is
        // checked here.
        for (const QString &param : query->ParamNames())
            query->SetParam(param, 2);
        EXPECT_NO_THROW(query->Open()) << query->Name().toStdString();
    }
    EXPECT_TRUE(dialogs->shown.isEmpty());
    EXPECT_EQ(dataBase->TZakaz.FieldByName(QStringLiteral("FClient")).AsString(), QStringLiteral("Sample"));
    EXPECT_EQ(dataBase->TmpDSP.FieldByName(QStringLiteral("DSPName")).AsString(), QStringLiteral("Alder"));
    EXPECT_EQ(dataBase->TmpDSP.FieldByName(QStringLiteral("Pokr2Name")).AsString(), QStringLiteral("PVC"));
    EXPECT_EQ(faceData->TDSP.FieldByName(QStringLiteral("FName")).AsString(), QStringLiteral("Alder"));
    // This text is still Russian although the English table is loaded, so it comes from the file
    // and not from the default names.
    EXPECT_EQ(faceData->TDSP.FieldByName(QStringLiteral("CutName")).AsString(), QStringLiteral("ЛДСП 16"));

    // A detail of a new article shows its band and material from the other file.
    db::Table &units = dataBase->TUnits;
    db::Table &details = dataBase->TDetails;
    units.Append();
    units.FieldByName(QStringLiteral("FName")).SetAsString(QStringLiteral("A1"));
    // The article must be posted before the detail is appended, because the new detail takes its
    // FUnits from the article's key.
    units.Post();
    details.Append();
    EXPECT_EQ(details.FieldByName(QStringLiteral("FUnits")).AsInteger(), units.FieldByName(QStringLiteral("FKey")).AsInteger());
    details.FieldByName(QStringLiteral("Fx")).SetAsFloat(600);
    details.FieldByName(QStringLiteral("Fy")).SetAsFloat(400);
    details.FieldByName(QStringLiteral("FAmount")).SetAsInteger(1);
    // The two numbers are keys into the faces database: band 2 and material 3. The lookup fields
    // checked after Post are filled from them.
    details.FieldByName(QStringLiteral("FPokr0")).SetAsInteger(2);
    details.FieldByName(QStringLiteral("FDSP")).SetAsInteger(3);
    details.Post();
    // Band 2 brings its name, a width of 2.0 and colour field 1; material 3 brings "Beech" and
    // cutting number 3. None of these values was set on the detail itself.
    EXPECT_EQ(details.FieldByName(QStringLiteral("Pokr0Name")).AsString(), QStringLiteral("PVC 2mm"));
    EXPECT_DOUBLE_EQ(details.FieldByName(QStringLiteral("Pokr0Width")).AsFloat(), 2.0);
    EXPECT_EQ(details.FieldByName(QStringLiteral("Pokr0Col")).AsInteger(), 1);
    EXPECT_EQ(details.FieldByName(QStringLiteral("DSPName")).AsString(), QStringLiteral("Beech"));
    EXPECT_EQ(details.FieldByName(QStringLiteral("DSPCutNum")).AsInteger(), 3);
    EXPECT_EQ(details.FieldByName(QStringLiteral("FCadNum")).AsInteger(), 0) << "the column's default";

    // Deleting the order deletes its articles and their details in the file.
    dialogs->Answer(true);
    // Delete asks for confirmation, and the Yes queued just before answers it.
    dataBase->TZakaz.Delete();
    // Counted by SQL over the whole tables rather than through the data sets, so rows left behind
    // without a parent would show up too.
    EXPECT_EQ(QueryValue(dataBase->ADOConnect, QStringLiteral("select count(*) from TUnits")).toInt(), 0);
    EXPECT_EQ(QueryValue(dataBase->ADOConnect, QStringLiteral("select count(*) from TDetails")).toInt(), 0);
}

TEST_F(DataModulesTest, ColumnsIniKeepsOnlyHeadingsTheUserChanged)
{
    const QString columnsIni = Settings.DataPath + QStringLiteral("columns.ini");
    db::Table &details = dataBase->TDetails;
    const auto label = [&](const char *field) { return details.FieldByName(QString::fromLatin1(field)).DisplayLabel(); };

    // With no columns.ini yet, loading must leave the labels alone; this gives the starting point
    // for the changes below.
    dataBase->LoadColumnTitles(details, QStringLiteral("TDetails"));
    EXPECT_EQ(label("Fx"), QStringLiteral("Length")) << "no file: the design labels";

    {
        // The file's name matches without regard to case.
        QFile upper(Settings.DataPath + QStringLiteral("Columns.INI"));
        ASSERT_TRUE(upper.open(QIODevice::WriteOnly));
        upper.write("[TDetails]\nFy=Short side\n");
        upper.close();
        dataBase->LoadColumnTitles(details, QStringLiteral("TDetails"));
        EXPECT_EQ(label("Fy"), QStringLiteral("Short side"));
        // Removed before columns.ini is written, since on a file system that tells case apart both
        // files would exist side by side.
        ASSERT_TRUE(upper.remove());
        // Put back by hand, because loading a file without an Fy key leaves the current label as
        // it is; otherwise "Short side" would still be there when "Width" is expected below.
        details.FieldByName(QStringLiteral("Fy")).SetDisplayLabel(QStringLiteral("Width"));
    }

    QFile file(columnsIni);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // FUnits stands for a field that is not shown and [Other] for a section the module does not
    // own. Both have to survive the saves that follow.
    file.write("[TDetails]\nFx=Long side\nFUnits=Article\n[Other]\nkept=1\n");
    file.close();
    dataBase->LoadColumnTitles(details, QStringLiteral("TDetails"));
    EXPECT_EQ(label("Fx"), QStringLiteral("Long side"));
    EXPECT_EQ(label("Fy"), QStringLiteral("Width"));
    EXPECT_EQ(label("FUnits"), QStringLiteral("FUnits")) << "hidden fields keep their heading";

    // The steps run in order on the same file and the same fields, so each starts from what the
    // one before it saved.
    struct Step {
        const char *what;
        std::function<void()> change;
        QStringList keys; // keys of [TDetails] after saving
        QString fx;       // the saved heading of Fx, if any
    };
    // A heading is stored only while it differs from its default. "Long side" differs from
    // "Length" and stays; after the change back to "Length" the Fx key is removed. The FUnits key
    // remains throughout.
    const std::vector<Step> steps = {
        {"one heading changed", [] {}, {QStringLiteral("Fx"), QStringLiteral("FUnits")}, QStringLiteral("Long side")},
        {"changed back", [&] { details.FieldByName(QStringLiteral("Fx")).SetDisplayLabel(QStringLiteral("Length")); },
         {QStringLiteral("FUnits")}, {}},
        {"a new language's labels become the defaults",
         [&] {
             details.FieldByName(QStringLiteral("Fx")).SetDisplayLabel(QStringLiteral("Длина"));
             details.FieldByName(QStringLiteral("Fy")).SetDisplayLabel(QStringLiteral("Ширина"));
             // The order matters: labels set before this call become the defaults and are not
             // saved, whereas Fh is changed after it and therefore counts as the user's own
             // heading.
             dataBase->RememberDefaultLabels(details);
             details.FieldByName(QStringLiteral("Fh")).SetDisplayLabel(QStringLiteral("Толщина детали"));
         },
         {QStringLiteral("FUnits"), QStringLiteral("Fh")}, {}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        dataBase->SaveColumnTitles(details, QStringLiteral("TDetails"));
        const win::IniFile ini(columnsIni);
        EXPECT_EQ(ini.ReadSection(QStringLiteral("TDetails")), step.keys);
        EXPECT_EQ(ini.ReadString(QStringLiteral("TDetails"), QStringLiteral("Fx"), QString()), step.fx);
        // Saving [TDetails] must not disturb the other sections, so this is checked after every
        // step.
        EXPECT_EQ(ini.ReadString(QStringLiteral("Other"), QStringLiteral("kept"), QString()), QStringLiteral("1"));
    }
    EXPECT_EQ(win::IniFile(columnsIni).ReadString(QStringLiteral("TDetails"), QStringLiteral("Fh"), QString()),
              QStringLiteral("Толщина детали"));

    // The module saves the headings when it goes.
    details.FieldByName(QStringLiteral("Fy")).SetDisplayLabel(QStringLiteral("Breadth"));
    // Destroying the module is the action under test: no SaveColumnTitles call precedes it, so the
    // heading found below was written on the way out.
    dataBase.reset();
    // Cleared by hand so that the global does not go on pointing at the destroyed module when
    // TearDown runs.
    DataBase = nullptr;
    EXPECT_EQ(win::IniFile(columnsIni).ReadString(QStringLiteral("TDetails"), QStringLiteral("Fy"), QString()),
              QStringLiteral("Breadth"));
}

TEST_F(DataModulesTest, PrecisionFormatsFollowTheSetting)
{
    // DisplayText uses the locale's decimal sign, so without this "0.4" could come out as "0,4" on
    // some systems.
    const testsupport::ScopedLocale point(QLocale::c()); // the formats shown with a decimal point
    faceData->SetupConnection();
    faceData->FaceConnect.Open();
    faceData->TFaces.Open();
    // The band of 0.4 mm tells the three formats apart: it shows as 0, 0.4 and 0.40 at precision
    // 0, 1 and 2.
    ASSERT_TRUE(faceData->TFaces.Locate(QStringLiteral("FKey"), 3)); // 0.4 mm
    struct Case {
        int precision;
        QString zeros, hashes;
        QString band;
    };
    for (const Case &c : {Case{0, QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")},
                          Case{1, QStringLiteral("0.0"), QStringLiteral("0.#"), QStringLiteral("0.4")},
                          Case{2, QStringLiteral("0.00"), QStringLiteral("0.##"), QStringLiteral("0.40")}}) {
        SCOPED_TRACE(c.precision);
        // Set before the format functions are called, since they take the precision from this
        // global setting.
        Settings.Unit.Precision = c.precision;
        EXPECT_EQ(GetPrecisionFormatZeros(), c.zeros);
        EXPECT_EQ(GetPrecisionFormatHashes(), c.hashes);
        ApplyPrecisionFormats();
        EXPECT_EQ(faceData->TFaces.FieldByName(QStringLiteral("FHight")).DisplayText(), c.band);
        EXPECT_EQ(faceData->TFaces.FieldByName(QStringLiteral("FKey")).AsInteger(), 3) << "the refresh keeps the row";
        // Only the format string is compared for these fields, so their data sets do not have to
        // be open.
        for (const db::Field *field : {&faceData->QFaces.FieldByName(QStringLiteral("FHight")),
                                       &dataBase->TDetails.FieldByName(QStringLiteral("Fx")),
                                       &dataBase->TDetails.FieldByName(QStringLiteral("Fy"))})
            EXPECT_EQ(field->DisplayFormat(), c.zeros);
    }
    // Precision is still 2 from the last case, so the format is "0.##". It drops the trailing
    // zero, and 600.50 becomes "600.5".
    EXPECT_EQ(db::FormatFloat(GetPrecisionFormatHashes(), 600.50), QStringLiteral("600.5"));
}

TEST_F(DataModulesTest, DetailTypeNamesInNameOrderLeaveTheTableAsItWas)
{
    ConnectBase();
    const QStringList names = {QStringLiteral("Back of box"),   QStringLiteral("Back side"),
                               QStringLiteral("Bottom"),        QStringLiteral("Foreside"),
                               QStringLiteral("Front of box"),  QStringLiteral("MDF Foreside"),
                               QStringLiteral("Partition wall"), QStringLiteral("Pedestal"),
                               QStringLiteral("Shelf"),         QStringLiteral("Side of box"),
                               QStringLiteral("Side of drawer unit"), QStringLiteral("Side of shelf unit"),
                               QStringLiteral("Top")};
    // Starts with an entry of its own to show that the call replaces the list instead of adding to
    // it.
    QStringList list = {QStringLiteral("old")};
    dataBase->GetDetTypeNames(list);
    EXPECT_EQ(list, names);
    // The table was closed before the call, so it must be closed again after it.
    EXPECT_FALSE(dataBase->TDetTypes.Active());

    dataBase->TDetTypes.Open();
    // An open table on row 5 covers the other side: reading all the names in sorted order has to
    // leave it open and on the same row.
    dataBase->TDetTypes.SetRecNo(5);
    dataBase->GetDetTypeNames(list);
    EXPECT_EQ(list, names);
    EXPECT_TRUE(dataBase->TDetTypes.Active());
    EXPECT_EQ(dataBase->TDetTypes.RecNo(), 5);
}

TEST(MinDouble, TheSmallerOrTheFirstWhenEqual)
{
    EXPECT_EQ(MinDouble(1, 2), 1);
    EXPECT_EQ(MinDouble(2, 1), 1);
    EXPECT_EQ(MinDouble(-3, 2), -3);
    // EXPECT_EQ treats 0.0 and -0.0 as equal, so the sign bit is used to see which argument came
    // back. With equal values it must be the first one.
    EXPECT_FALSE(std::signbit(MinDouble(0.0, -0.0)));
    EXPECT_TRUE(std::signbit(MinDouble(-0.0, 0.0)));
}
