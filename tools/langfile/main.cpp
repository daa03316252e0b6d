// Writes kortelo.ENU: the built-in message table and the design texts of every window and data
// module, so that the user can switch back to English like to any other language.
//   kortelo_langfile <output file> <folder of the built database files>
#include "app/languagewindows.h"
#include "platform/vcl/dialogs.h"
#include "platform/win/application.h"
#include "platform/win/sysutils.h"

#include <QApplication>
#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    win::Application<QApplication> app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: kortelo_langfile <output file> <folder of the built database files>\n");
        return 2;
    }
    // Nothing may wait for a person: a box shown while the windows are made fails the build.
    vcl::ScriptedDialogs dialogs;
    vcl::SetDialogs(&dialogs);
    try {
        const TLanguageFile file = DesignLanguageFile(QString::fromLocal8Bit(argv[2]));
        if (!dialogs.shown.isEmpty()) {
            std::fprintf(stderr, "kortelo_langfile: a window showed \"%s\"\n", qPrintable(dialogs.Texts().join(" | ")));
            return 1;
        }
        file.Write(QString::fromLocal8Bit(argv[1]),
                   QStringLiteral("Kortelo language file: English.\n"
                                  "Written by the build from the program's own texts; edit those, not this file."));
    } catch (const win::FileError &error) {
        std::fprintf(stderr, "kortelo_langfile: %s\n", qPrintable(error.Message()));
        return 1;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "kortelo_langfile: %s\n", error.what());
        return 1;
    }
    return 0;
}
