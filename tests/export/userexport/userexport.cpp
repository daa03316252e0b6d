// A user export library for the tests: each entry point appends its name and both keys to the
// file named by KORTELO_TEST_EXPORT_LOG; a negative order key makes it fail with an exception.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {
void Record(const char *name, std::int32_t order, std::int32_t article)
{
    if (order < 0)
        throw std::runtime_error("export failed inside the library");
    const char *log = std::getenv("KORTELO_TEST_EXPORT_LOG");
    if (!log)
        return;
    if (FILE *file = std::fopen(log, "a")) {
        std::fprintf(file, "%s %d %d\n", name, static_cast<int>(order), static_cast<int>(article));
        std::fclose(file);
    }
}
} // namespace

extern "C" __attribute__((visibility("default"))) void ExportZakaz(std::int32_t order, std::int32_t article)
{
    Record("ExportZakaz", order, article);
}

#ifndef ORDER_ONLY
extern "C" __attribute__((visibility("default"))) void ExportUnit(std::int32_t order, std::int32_t article)
{
    Record("ExportUnit", order, article);
}
#endif
