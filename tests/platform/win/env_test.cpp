#include <QDir>
#include <gtest/gtest.h>

// The build passes these to every test; tests that find resources rely on them.
TEST(TestEnvironment, BuildPassesFolders)
{
    EXPECT_TRUE(QDir(qEnvironmentVariable("KORTELO_SOURCE_DIR")).exists("resources"));
    EXPECT_TRUE(QDir(qEnvironmentVariable("KORTELO_BUILD_DIR")).exists("CMakeCache.txt"));
}
