#pragma once
// The host started as a separate process for a test, on the offscreen platform, with its socket
// in a private folder that this test process uses as well. A reader thread collects what the
// host prints (its command line), so a test can wait for a line or have the host killed the
// moment a line appears.
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace hosttest {

class HostProcess {
public:
    // Starts the host with these arguments (a drawing file, say) on the given Qt platform; with
    // `descriptorLimit`, it may open no more descriptors than that (the soft and the hard limit);
    // its sockets go into `socketFolder` when given, else into a folder of its own.
    explicit HostProcess(const QStringList &arguments, const QString &platform = QStringLiteral("offscreen"),
                         int descriptorLimit = 0, const QString &socketFolder = QString());
    ~HostProcess();

    // Waits until the host printed a line containing `part`; false when it ended first or did
    // not print it within the guard time.
    bool WaitForLine(const QString &part, int guardMs = 120000);
    // The same for the count-th line containing `part`.
    bool WaitForLines(const QString &part, int count, int guardMs = 120000);
    // Types into the host's standard input (a host started with --stdin takes it as typed).
    void Type(const QByteArray &keys);
    // The reader kills the host as soon as it prints a line containing `part`.
    void KillOnLine(const QString &part);
    // Kills the host now and waits for its end.
    void Kill();
    QStringList Lines();
    QString Folder() const { return temp_.path(); }
    // The host's process id (0 before it started); any thread may read it.
    qint64 Pid() const { return pid_; }

private:
    void Read(int fd);

    QTemporaryDir temp_;
    QProcess process_;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    QStringList lines_;
    QString killOn_;
    bool ended_ = false;
    qint64 pid_ = 0;
};

// A copy of the sample drawing in the folder, to be opened and changed freely.
QString CopyOfSample(const QString &folder);

} // namespace hosttest
