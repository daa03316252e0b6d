#pragma once
// Opening a file with the desktop's program for its type, as the shell's "open" verb does:
// through xdg-open, whose exit status tells whether the desktop could.
#include <QString>

#include <optional>
#include <sys/types.h>

namespace win {

// xdg-open started for one file, as the shell starts a program: in a session of its own (a
// signal to ours does not reach it), with no signal blocked or ignored. On the known desktops it
// hands the file to the desktop and ends at once; on others it runs the program itself and ends
// with it, perhaps never.
class ShellOpening {
public:
    explicit ShellOpening(const QString &fileName);
    // One still running is left to run; its end is awaited on a thread of its own, so that it
    // leaves no zombie.
    ~ShellOpening();
    ShellOpening(const ShellOpening &) = delete;
    ShellOpening &operator=(const ShellOpening &) = delete;

    // Nothing while xdg-open runs; then whether the desktop opened the file (false when there is
    // no xdg-open, or it ends with a failure: no program for the type, the file gone, ...). Never
    // waits.
    std::optional<bool> Answer();

private:
    pid_t pid_ = 0; // while it runs
    std::optional<bool> answer_;
};

} // namespace win
