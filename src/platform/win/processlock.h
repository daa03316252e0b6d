#pragma once
// A lock on a file that the operating system holds for this process alone (flock). It goes with
// the process however the process ends, so no lock is ever left behind: what the file holds, or
// that it exists, decides nothing. The holder writes its process id into the file for others to
// read. A lock file on a network share without locks fails to lock rather than locking nothing.
#include <QString>

namespace win {

class ProcessLock {
public:
    enum class Result { Locked, HeldByOther, Failed };

    explicit ProcessLock(QString fileName);
    ~ProcessLock(); // frees the lock
    ProcessLock(const ProcessLock &) = delete;
    ProcessLock &operator=(const ProcessLock &) = delete;

    // Tries once, without waiting: creates the file when it is missing, locks it and writes the
    // process id into it. Failed when the file cannot be made, locked or written (ErrorString
    // says why); nothing is held then.
    Result TryLock();
    bool IsLocked() const { return locked_; }
    // The process id the file names now, 0 when it names none (a holder that has not written it
    // yet, or a file that is empty or damaged).
    qint64 FilePid() const;
    const QString &ErrorString() const { return error_; }
    const QString &FileName() const { return fileName_; }

private:
    Result Fail(int error);
    void Release();

    QString fileName_;
    int fd_ = -1;
    bool locked_ = false;
    QString error_;
};

} // namespace win
