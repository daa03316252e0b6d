#include "support/locales.h"
#include "platform/win/sysutils.h"

#include <clocale>

namespace testsupport {

ScopedCLocale::ScopedCLocale(int category, const char *name)
    : category_(category), old_(std::setlocale(category, nullptr)), available_(std::setlocale(category, name) != nullptr)
{
}

ScopedCLocale::~ScopedCLocale() { std::setlocale(category_, old_.constData()); }

ScopedLocale::ScopedLocale(const QLocale &locale) { QLocale::setDefault(locale); }

ScopedLocale::~ScopedLocale() { QLocale::setDefault(old_); }

ScopedUserLocale::ScopedUserLocale(const char *name) : c_(LC_ALL, name), qt_(QLocale(QString::fromLatin1(name)))
{
    win::KeepCNumericLocale();
}

} // namespace testsupport
