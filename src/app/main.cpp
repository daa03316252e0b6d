// The program entry: the application object, the long-lived windows and modules, the message loop.
#include "app/datafolderlock.h"
#include "app/program.h"
#include "platform/vcl/guard.h"

int main(int argc, char **argv)
{
    TApplication application(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(KORTELO_VERSION));
    try {
        const auto lock = LockDataFolder();
        if (!lock)
            return 1;
        TProgram program;
        return program.Run();
    } catch (...) {
        vcl::ShowException(std::current_exception());
        return 1;
    }
}
