#pragma once
// Environment variables set for a test.
#include <QByteArray>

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

} // namespace testsupport
