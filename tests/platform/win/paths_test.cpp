/*
 * Points HOME and the XDG variables at temporary folders, checks which data and documents folders
 * come out, and then tests the helpers that split, complete and match file names. Environment
 * variables belong to the whole process, so each ScopedEnv has to live until the calls that depend
 * on it are done.
 */
#include "platform/win/paths.h"
#include "support/environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::ScopedEnv;

TEST(Paths, DataFolderIsTheUsersOwn)
{
    QTemporaryDir home, data;
    const ScopedEnv homeEnv("HOME", home.path().toUtf8());
    struct Case { QByteArray xdg; QString expected; };
    // XDG_DATA_HOME counts only as an absolute path; a null or relative one gives way to
    // .local/share under HOME. The folder deep/er does not exist beforehand, so DataFolder must
    // make the missing parents too.
    const Case cases[] = {
        {data.path().toUtf8() + "/deep/er", data.path() + "/deep/er/kortelo/"},
        {QByteArray(), home.path() + "/.local/share/kortelo/"},
        {"relative/path", home.path() + "/.local/share/kortelo/"},
    };
    for (const Case &c : cases) {
        const ScopedEnv xdgEnv("XDG_DATA_HOME", c.xdg);
        EXPECT_EQ(win::DataFolder(), c.expected) << c.xdg.constData();
        EXPECT_TRUE(QFileInfo(c.expected).isDir()) << c.xdg.constData();
    }
    // Whatever the caller's environment holds.
    const ScopedEnv noXdg("XDG_DATA_HOME", QByteArray());
    // Unlike DataFolder, this path has neither the program's folder nor a closing slash, and an
    // unknown number gives an empty string.
    EXPECT_EQ(win::GetSpecialFolderPath(win::CSIDL_COMMON_APPDATA), home.path() + "/.local/share");
    EXPECT_EQ(win::GetSpecialFolderPath(5), QString());
}

TEST(Paths, DocumentsFolderIsTheDesktops)
{
    QTemporaryDir home, config;
    const ScopedEnv homeEnv("HOME", home.path().toUtf8());
    const ScopedEnv configEnv("XDG_CONFIG_HOME", config.path().toUtf8());
    struct Case { const char *userDirs; QString expected; };
    const Case cases[] = {
        {nullptr, home.path() + "/Documents/"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", home.path() + "/Papers/"},
    };
    for (const Case &c : cases) {
        QFile dirs(config.filePath("user-dirs.dirs"));
        // Removes the file of the case before, so that nullptr really means no user-dirs.dirs.
        dirs.remove();
        if (c.userDirs) {
            ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
            dirs.write(c.userDirs);
            // Closing flushes the text; DocumentsFolder reads the file while this QFile is still
            // in scope.
            dirs.close();
        }
        EXPECT_EQ(win::DocumentsFolder(), c.expected) << (c.userDirs ? c.userDirs : "none");
    }
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/Documents")) << "not made";
}

TEST(Paths, ProgramFolderAndFileNames)
{
    EXPECT_EQ(win::ProgramFolder(), QCoreApplication::applicationDirPath() + "/");
    EXPECT_EQ(win::ExtractFilePath("/a/b/kd.ini"), "/a/b/");
    EXPECT_EQ(win::ExtractFilePath("kd.ini"), "");
    EXPECT_EQ(win::ExtractFileName("/a/b/kd.ini"), "kd.ini");
    EXPECT_EQ(win::IncludeTrailingPathDelimiter("/a"), "/a/");
    EXPECT_EQ(win::IncludeTrailingPathDelimiter("/a/"), "/a/");

    QTemporaryDir dir;
    QFile f(dir.path() + "/Faces.MDB");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The name comes back as the disk spells it, or unchanged when nothing matches.
    EXPECT_EQ(win::MatchFileCase(dir.path() + "/faces.mdb"), dir.path() + "/Faces.MDB");
    EXPECT_EQ(win::MatchFileCase(dir.path() + "/other.mdb"), dir.path() + "/other.mdb");
    EXPECT_TRUE(win::FileExists(dir.path() + "/Faces.MDB"));
    EXPECT_FALSE(win::FileExists(dir.path()));
}
