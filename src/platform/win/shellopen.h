#pragma once
// Opening a file with the desktop's program for its type, as the shell's "open" verb does:
// through xdg-open, whose exit status tells whether the desktop could.
#include <QString>

namespace win {

// How long ShellOpen waits for xdg-open's answer. On the known desktops xdg-open hands the file
// to the desktop and ends at once; on others it runs the program itself and ends with it, so an
// xdg-open still running after this long has started the program.
inline constexpr int ShellOpenWaitMs = 3000;

// Opens the file with the desktop's program for its type. False when there is no xdg-open or it
// ends with a failure within ShellOpenWaitMs (no program for the type, the file gone, ...); one
// still running then is left to run on its own. The windows stay painted meanwhile (the clock's
// Wait), without taking the user's input.
bool ShellOpen(const QString &fileName);
// The same with a wait of the caller's: a test that means xdg-open's answer waits for it as long
// as a slow machine may need.
bool ShellOpenWithin(const QString &fileName, int waitMs);

} // namespace win
