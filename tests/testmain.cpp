// One QApplication for every test of an executable, on the offscreen platform unless told otherwise.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Tests never attach to a drawing program the developer happens to run; those that start
    // one point this at a folder of their own.
    if (qEnvironmentVariableIsEmpty("KORTELO_AUTOMATION_DIR"))
        qputenv("KORTELO_AUTOMATION_DIR", "/nonexistent/kortelo-tests");
    if (qEnvironmentVariableIsEmpty("KORTELO_SOURCE_DIR"))
        qputenv("KORTELO_SOURCE_DIR", KORTELO_SOURCE_DIR);
    if (qEnvironmentVariableIsEmpty("KORTELO_BUILD_DIR"))
        qputenv("KORTELO_BUILD_DIR", KORTELO_BUILD_DIR);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
