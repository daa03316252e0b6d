#pragma once
// Environment variables set for a test.
#include <QByteArray>
#include <QString>

namespace testsupport {

// Sets an environment variable for the life of the object; then it is as it was (or unset).
class ScopedEnv {
public:
    ScopedEnv(const char *name, const QByteArray &value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *name_;
    bool had_;
    QByteArray old_;
};

// A home of the test's own for the life of the object: HOME and XDG_CONFIG_HOME point into the
// folder, so the user's documents folder is "<folder>/Documents" and the user's own stay untouched.
class ScopedHome {
public:
    explicit ScopedHome(const QString &folder);
    // "<folder>/Documents/Kortelo/", where the workbooks go.
    QString WorkbookFolder() const;

private:
    QString folder_;
    ScopedEnv home_;
    ScopedEnv config_;
};

} // namespace testsupport
