#include "support/environment.h"
#include "platform/win/sysutils.h"

#include <QtGlobal>
#include <clocale>

namespace testsupport {

ScopedEnv::ScopedEnv(const char *name, const QByteArray &value)
    : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
{
    qputenv(name, value);
}

ScopedEnv::~ScopedEnv()
{
    if (had_)
        qputenv(name_, old_);
    else
        qunsetenv(name_);
}

ScopedHome::ScopedHome(const QString &folder)
    : folder_(folder), home_("HOME", folder.toUtf8()), config_("XDG_CONFIG_HOME", (folder + "/.config").toUtf8())
{
}

QString ScopedHome::WorkbookFolder() const
{
    return folder_ + QStringLiteral("/Documents/Kortelo/");
}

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
