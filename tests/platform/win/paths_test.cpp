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
    EXPECT_EQ(win::GetSpecialFolderPath(win::CSIDL_COMMON_APPDATA), home.path() + "/.local/share");
    EXPECT_EQ(win::GetSpecialFolderPath(5), QString());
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
    EXPECT_EQ(win::MatchFileCase(dir.path() + "/faces.mdb"), dir.path() + "/Faces.MDB");
    EXPECT_EQ(win::MatchFileCase(dir.path() + "/other.mdb"), dir.path() + "/other.mdb");
    EXPECT_TRUE(win::FileExists(dir.path() + "/Faces.MDB"));
    EXPECT_FALSE(win::FileExists(dir.path()));
}
