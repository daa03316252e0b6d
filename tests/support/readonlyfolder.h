#pragma once
// A folder that takes no new file, for the life of the object, whoever runs the test: its mode
// is made read-only, and where that does not stop the user (the superuser) it is made immutable
// as well. Files already in it stay writable. The folder is given back as it was at the end.
#include <QString>

namespace testsupport {

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(QString folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    // False when neither way keeps new files out here (a superuser without the right to make
    // files immutable, a file system without the flag): the test has nothing to check then.
    bool Closed() const { return !reason_.isEmpty(); }
    // What the system says to a new file there: "Permission denied", or "Operation not permitted"
    // for an immutable folder.
    const QString &Reason() const { return reason_; }

private:
    QString folder_;
    unsigned mode_ = 0700;
    bool immutable_ = false;
    QString reason_;
};

} // namespace testsupport
