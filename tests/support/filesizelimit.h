#pragma once
// A disk that runs full, for the life of the object: no file of this process grows past `bytes`
// (a write beyond fails with "File too large", as one on a full disk fails with "No space left on
// device"). Pipes and sockets are not limited; the limit before is restored at the end.
#include <sys/resource.h>

namespace testsupport {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit old_{};
    void (*oldSignal_)(int) = nullptr;
};

} // namespace testsupport
