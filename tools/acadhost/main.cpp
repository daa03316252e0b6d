// The stand-in drawing program as its own process: a window with the drawing, and its
// application object served to programs of the same user under "AutoCAD.Application".
//
//   acadhost [--stdin] [drawing.json]
//
// With --stdin, standard input types into the command line too (Escape as the character 0x1B;
// 0x13 holds the window's thread, printing "held", until 0x11 comes, as a long job would).
// Prints "ready <socket>" on standard output once programs can attach (never, when the folder of
// the sockets cannot be used: the window and standard error say so), then its command line, and
// "shaded <n> solids" once the solids of a large drawing, meshed on worker threads, all show. When a host already runs
// for this user, it ends at once with a line on standard error and status 1.
#include "acadhost/hostsession.h"
#include "platform/vcl/qttranslation.h"
#include "platform/win/application.h"

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>

int main(int argc, char **argv)
{
    win::Application<QApplication> qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("acadhost"));
    // The drawing program has no language setting of its own: Qt's texts (the buttons of its
    // questions, its file dialogs) follow the user's desktop.
    vcl::UseQtTranslation(QLocale::system());
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The stand-in drawing program"));
    parser.addHelpOption();
    const QCommandLineOption typed(QStringLiteral("stdin"),
                                   QStringLiteral("Type into the command line from standard input (0x1B is Escape)"));
    parser.addOption(typed);
    parser.addPositionalArgument(QStringLiteral("drawing"), QStringLiteral("A drawing file or a STEP model to open"));
    parser.process(qapp);

    acadhost::HostSession session;
    QString error;
    if (!session.Start(parser.positionalArguments().value(0), error)) {
        // No message box: the script that started the host learns it at once from the status,
        // and nothing waits for a click.
        std::fprintf(stderr, "acadhost: %s\n", qPrintable(error));
        return 1;
    }
    if (parser.isSet(typed))
        session.TypeFromStandardInput();
    if (session.Serving()) {
        std::printf("ready %s\n", qPrintable(session.SocketPath()));
        std::fflush(stdout);
    }
    return qapp.exec();
}
