#include "support/environment.h"
#include <QFile>
#include <QtGlobal>
#include <stdexcept>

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

ScopedXdgOpen::ScopedXdgOpen(const QByteArray &body) : path_("PATH", folder_.path().toUtf8())
{
    QFile script(folder_.filePath(QStringLiteral("xdg-open")));
    if (!script.open(QIODevice::WriteOnly) || script.write("#!/bin/sh\n" + body + "\n") < 0)
        throw std::runtime_error("cannot write " + script.fileName().toStdString());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace testsupport
