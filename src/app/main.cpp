// The program entry: the application object, the long-lived windows and modules, the message loop.
#include "app/command.h"
#include "app/program.h"

int main(int argc, char **argv)
{
    TApplication application(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(KORTELO_VERSION));
    try {
        TProgram program;
        return program.Run();
    } catch (...) {
        HandleException(std::current_exception());
        return 1;
    }
}
