#pragma once
// The application object of every program of ours: the program, the drawing program, the tools,
// the benchmarks and the tests' main each make theirs as one of these, never Qt's own directly.
#include "platform/win/sysutils.h"

namespace win {

// Qt's application object (QApplication, or QCoreApplication for a tool without windows). Qt
// takes the C library's locale from the environment while it is made; its numbers go back to
// "C" at once (KeepCNumericLocale), before anything else runs.
template <class QtApplication>
class Application : public QtApplication {
public:
    Application(int &argc, char **argv) : QtApplication(argc, argv) { KeepCNumericLocale(); }
};

} // namespace win
