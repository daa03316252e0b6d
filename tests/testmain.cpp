// One QApplication for every test of an executable, on the offscreen platform unless told otherwise.
#include "platform/win/application.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Tests never attach to a drawing program the developer happens to run; those that start
    // one point this at a folder of their own.
    if (qEnvironmentVariableIsEmpty("KORTELO_AUTOMATION_DIR"))
        qputenv("KORTELO_AUTOMATION_DIR", "/nonexistent/kortelo-tests");
    // Always the folders of this build: the build scripts use KORTELO_BUILD_DIR for a relative folder name.
    qputenv("KORTELO_SOURCE_DIR", KORTELO_SOURCE_DIR);
    qputenv("KORTELO_BUILD_DIR", KORTELO_BUILD_DIR);
    // Qt keeps its own settings (the file dialog's columns and places) in the user's config
    // folder: a run keeps them in a folder of its own, so no run changes the next or the user's.
    const QTemporaryDir configFolder;
    if (configFolder.isValid())
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configFolder.path()));
    // As the programs make theirs: numbers in the C library stay "C" in every locale the tests run under.
    win::Application<QApplication> app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Tests never write into the working folder: each run works in an empty folder of its own,
    // and whatever a test leaves there fails the run.
    const QTemporaryDir workFolder;
    if (!workFolder.isValid() || !QDir::setCurrent(workFolder.path())) {
        std::fprintf(stderr, "Cannot make a working folder for the tests\n");
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    const QStringList left = QDir(workFolder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (!left.isEmpty()) {
        std::fprintf(stderr, "Tests wrote into the working folder: %s\n", qPrintable(left.join(QStringLiteral(", "))));
        return 1;
    }
    return result;
}
