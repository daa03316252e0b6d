/*
 * Changes environment variables for an object's lifetime and then puts them back, ScopedHome by
 * holding two ScopedEnv members.
 */
#include "support/environment.h"
#include <QtGlobal>

namespace testsupport {

ScopedEnv::ScopedEnv(const char *name, const QByteArray &value)
    : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
{
    qputenv(name, value);
}

ScopedEnv::~ScopedEnv()
{
    // old_ is empty both for an unset variable and for an empty one; had_ tells them apart.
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

} // namespace testsupport
