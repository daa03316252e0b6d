// Putting the program's AutoLISP files where the drawing program may load them: support folders,
// trusted folders, the fallback; and the files loaded and called end to end.
#include "cad/acadobj.h"

#include "cad/lisproutines.h"
#include "cad/xdata.h"
#include "cad_support.h"
#include "platform/acad/commandline.h"
#include "platform/acad/fixtures.h"
#include "platform/win/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A file that cannot be opened reads as an empty string, just like an empty file. Copy() relies on
// this: a folder without the file compares equal to "".
QString ReadAll(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void WriteAll(const QString &fileName, const QString &text)
{
    QFile file(fileName);
    // ASSERT_TRUE returns from this helper only; the test that called it goes on, already marked
    // as failed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << fileName.toStdString();
    file.write(text.toUtf8());
}

QString TrustedPaths(acad::Document &doc) { return doc.GetVariable("TRUSTEDPATHS").toString(); }

TEST_F(StandInDrawing, TrustedFoldersMatchExactly)
{
    struct Case {
        const char *name;
        QString version;
        QString before;
        QString folder;
        bool trusted;
        QString after;
    };
    // The versions stand on both sides of a limit: 19.1 and 20.0 append the folder, 19.0 leaves
    // the list alone.
    const QString current = QStringLiteral("19.1s (LMS Tech)");
    const Case cases[] = {
        {"empty list", current, "", "/opt/a", false, "/opt/a"},
        {"appended after a separator", current, "/opt/x", "/opt/a", false, "/opt/x;/opt/a"},
        {"the list ends with a separator", current, "/opt/x;", "/opt/a", false, "/opt/x;/opt/a"},
        {"listed", current, "/opt/x;/opt/a", "/opt/a", true, "/opt/x;/opt/a"},
        {"a trailing separator differs", current, "/opt/a/", "/opt/a", false, "/opt/a/;/opt/a"},
        {"letter case differs", current, "/opt/A", "/opt/a", false, "/opt/A;/opt/a"},
        {"part of an entry does not count", current, "/opt/ab", "/opt/a", false, "/opt/ab;/opt/a"},
        {"newer version", "20.0s (LMS Tech)", "/opt/x", "/opt/a", false, "/opt/x;/opt/a"},
        {"older version: nothing added", "19.0s (LMS Tech)", "/opt/x", "/opt/a", false, "/opt/x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        running->SetVersion(c.version);
        Doc().SetVariable("TRUSTEDPATHS", c.before);
        TAbstrAcadObj acad;
        // Asked before AddTrustedPath, which may put the folder into the list and so change the
        // answer.
        EXPECT_EQ(c.trusted, acad.IsTrustedPath(c.folder));
        acad.AddTrustedPath(c.folder);
        EXPECT_EQ(c.after, TrustedPaths(Doc()));
        acad.AddTrustedPath(c.folder);
        EXPECT_EQ(c.after, TrustedPaths(Doc())) << "never added twice";
    }
}

// Support folders named by letters: P the program's folder, A and B folders of the test,
// X and Y folders that do not exist.
struct SupportFolders : StandInDrawing {
    SupportFolders()
    {
        QDir(temp.path()).mkdir("A");
        QDir(temp.path()).mkdir("B");
        // The test's own name is part of the file name, so two tests of this fixture do not share
        // a file in the program's folder, which is not a temporary one.
        fileName = QStringLiteral("cadlink_%1.fas")
                       .arg(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        source = win::ProgramFolder() + fileName;
    }
    // Folders A and B vanish with the temporary folder, but the source lies in the program's
    // folder and has to be removed here. If the test never wrote it, remove() just returns false.
    ~SupportFolders() override { QFile::remove(source); }

    QString Folder(QChar letter) const
    {
        // ProgramFolder() ends with a separator, which is why the file name is appended to it
        // directly above. The folder lists hold it without one, and an entry with a trailing
        // separator would count as a different folder.
        if (letter == 'P')
            return win::ProgramFolder().chopped(1);
        return temp.path() + QLatin1Char('/') + letter;
    }
    // Builds a folder list from letters: "X AB" gives four entries, X, an empty one, A and B,
    // joined as X;;A;B. No letters give an empty list.
    QString Path(const QString &letters) const
    {
        QStringList folders;
        for (QChar letter : letters)
            folders << (letter == ' ' ? QString() : Folder(letter));
        return folders.join(QLatin1Char(';'));
    }
    QString Copy(QChar letter) const { return ReadAll(Folder(letter) + QLatin1Char('/') + fileName); }

    QTemporaryDir temp;
    QString fileName;
    QString source;
};

// One source file serves the whole table. Each case sets the copies, the version and both folder
// lists afresh before it connects, so the cases can be reordered or extended freely.
TEST_F(SupportFolders, FileGoesToTheFirstFolderThatTakesIt)
{
    struct Case {
        const char *name;
        QString version;
        QString support;     // folder letters, a blank is an empty entry
        QString trusted;     // folder letters
        QString olderCopies; // folders that hold an older copy
        QString newCopies;   // folders that hold the new file afterwards
        QString trustedAfter;
        QString supportAfter;
        bool message;
    };
    const QString current = QStringLiteral("19.1s (LMS Tech)");
    const QString older = QStringLiteral("19.0s (LMS Tech)");
    // Take support XA with X trusted: X is passed over because it does not exist, A takes the file
    // and is appended to the trusted list, giving X;A. With support XY nothing takes the file, so
    // the program's folder is appended to the support list; it becomes trusted as well on 19.1,
    // but not on 19.0.
    const Case cases[] = {
        {"program folder listed, not trusted: trusted now, nothing copied", current, "XP", "", "", "", "P", "XP", false},
        {"program folder listed and trusted: nothing changes", current, "AP", "P", "", "", "P", "AP", false},
        {"the first trusted folder takes it, replacing an older copy", current, "AB", "B", "AB", "B", "B", "AB", false},
        {"no trusted folder: the first that takes it becomes trusted", current, "X AB", "", "", "A", "A", "X AB", false},
        {"a trusted folder that does not take it is passed over", current, "XA", "X", "", "A", "XA", "XA", false},
        {"older version: one pass, no trusted folders", older, "XA", "", "A", "A", "", "XA", false},
        {"no folder takes it: message and the program folder", current, "XY", "", "", "", "P", "XYP", true},
        {"older version, no folder takes it", older, "XY", "", "", "", "", "XYP", true},
    };
    WriteAll(source, "new");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both copies go first, or a new file left by the previous case could pass for this one's
        // result.
        for (QChar letter : QStringLiteral("AB"))
            QFile::remove(Folder(letter) + QLatin1Char('/') + fileName);
        for (QChar letter : c.olderCopies)
            WriteAll(Folder(letter) + QLatin1Char('/') + fileName, "old");
        running->SetVersion(c.version);
        running->SetSupportPath(Path(c.support));
        Doc().SetVariable("TRUSTEDPATHS", Path(c.trusted));
        // A script for each case, so that Texts() holds the messages of this case alone.
        vcl::ScopedDialogs script;

        TAbstrAcadObj acad;
        acad.CopyToSupportPath(fileName, 2, true);

        for (QChar letter : QStringLiteral("AB")) {
            // A new copy counts before an older one: with older copies in A and B and the new file
            // in B, A must still read "old" and B "new".
            const QString expected = c.newCopies.contains(letter) ? "new" : c.olderCopies.contains(letter) ? "old" : "";
            EXPECT_EQ(expected, Copy(letter)) << "folder " << letter.toLatin1();
        }
        EXPECT_EQ(Path(c.trustedAfter), TrustedPaths(Doc()));
        EXPECT_EQ(Path(c.supportAfter), running->SupportPath());
        if (c.message) {
            // X and Y can be written out here because both cases with a message use the support
            // list XY.
            EXPECT_EQ(QStringList{"Failures to copy file " + source + "\nby neither path:\n" + Folder('X') + "\n" +
                                  Folder('Y')},
                      script->Texts());
        } else {
            EXPECT_TRUE(script->Texts().isEmpty());
        }
    }
}

TEST_F(SupportFolders, AMissingSourceLeavesOlderCopiesAndIsReportedOnce)
{
    // Nothing to copy: the older copy stays, the program folder is added once however often.
    WriteAll(Folder('A') + QLatin1Char('/') + fileName, "old");
    // The source file is not written in this test, so the first call fails, reports it and appends
    // the program's folder. The second call finds that folder listed and, like the first case of
    // the table above, copies nothing and shows no message.
    running->SetSupportPath(Path("A"));
    TAbstrAcadObj acad;
    acad.CopyToSupportPath(fileName, 2, true);
    acad.CopyToSupportPath(fileName, 2, true);
    EXPECT_EQ("old", Copy('A'));
    EXPECT_EQ(1, dialogs->Texts().size());
    EXPECT_EQ(Path("AP"), running->SupportPath());
    EXPECT_EQ(Path("P"), TrustedPaths(Doc()));
}

QString ShippedLispFile(const QString &name)
{
    // Needs the environment variable KORTELO_SOURCE_DIR; without it the path starts at /resources
    // and the copy in the next test fails its assertion.
    return QDir(qEnvironmentVariable("KORTELO_SOURCE_DIR") + "/resources/acad").filePath(name);
}

TEST_F(SupportFolders, LoadedFileAnswersTheColourQuestion)
{
    auto commands = acad::InstallCommandLine(*running);
    const QString program = win::ProgramFolder() + SolidanFile;
    // QFile::copy does not overwrite, so a file already in the program's folder would make the
    // next line fail.
    QFile::remove(program);
    ASSERT_TRUE(QFile::copy(ShippedLispFile(SolidanFile), program));
    running->SetSupportPath(Path("A"));
    auto solid = Model().AddSolid(acad::fixtures::Box(600, 400, 16));
    // The colours 1 and 6 painted here come back at the end as the first two fields of the stored
    // string, "1;6;".
    acad::fixtures::PaintSide(*solid, acad::kLowX, 1);
    acad::fixtures::PaintSide(*solid, acad::kHighY, 6);

    TAbstrAcadObj acad;
    LoadLispFile(acad, SolidanFile, true);
    acad.SendCommandAndWait(CheckColorsCommand(solid->Handle()));
    // Removed ahead of the checks, so that an assertion that leaves the test early does not leave
    // the file behind.
    QFile::remove(program);

    EXPECT_EQ(ReadAll(ShippedLispFile(SolidanFile)), ReadAll(Folder('A') + '/' + SolidanFile));
    // A was a support folder but not a trusted one; loading the file has made it trusted.
    EXPECT_EQ(Path("A"), TrustedPaths(Doc()));
    EXPECT_TRUE(commands->Errors().isEmpty()) << commands->Errors().join("\n").toStdString();
    EXPECT_TRUE(commands->Pending().isEmpty());
    // The load command and the colour question. This is an assertion because the next lines index
    // the list; the blank at the end of the load command acts as Enter on the command line.
    ASSERT_EQ(2, Doc().SentCommands().size());
    EXPECT_EQ("(load \"solidan18.fas\") ", Doc().SentCommands()[0].text);
    EXPECT_TRUE(Doc().SentCommands()[0].waited);
    const QString colours = GetXDataValue(solid->Ref(), XDataColorsApp, XdString).toString();
    EXPECT_TRUE(colours.startsWith("1;6;")) << colours.toStdString();
}

} // namespace
