// Writes the host's sample drawing: makecabinet <file.json>
#include "acadhost/sample/cabinet.h"

#include "platform/acad/application.h"
#include "platform/acad/drawingfile.h"
#include "platform/win/application.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    win::Application<QCoreApplication> qapp(argc, argv);
    // The program name counts in argc, so exactly one argument passes. The exit code is 2 for
    // wrong usage, 1 when building or saving throws, and 0 otherwise.
    if (argc != 2) {
        std::fprintf(stderr, "usage: makecabinet <file.json>\n");
        return 2;
    }
    try {
        const auto app = acad::Application::Create();
        // The path arrives in the system's local 8-bit encoding.
        acad::SaveDrawing(*acadhost::sample::BuildCabinet(*app), QString::fromLocal8Bit(argv[1]));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "makecabinet: %s\n", e.what());
        return 1;
    }
    return 0;
}
