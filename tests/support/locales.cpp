#include "support/locales.h"
#include "platform/win/sysutils.h"
#include "support/environment.h"

#include <QDir>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <clocale>
#include <locale.h>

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

namespace {

bool SystemHas(const char *name)
{
    locale_t locale = newlocale(LC_ALL_MASK, name, locale_t(0));
    if (locale)
        freelocale(locale);
    return locale != locale_t(0);
}

// The folder the locale is compiled into ("tr_TR.UTF-8" from the sources "tr_TR" and "UTF-8"),
// once per executable; empty when it cannot be.
QString CompiledLocaleFolder(const char *name)
{
    static QTemporaryDir folder;
    static QHash<QByteArray, bool> compiled;
    if (!compiled.contains(name)) {
        const QString locale = QString::fromLatin1(name);
        QProcess localedef;
        localedef.start(QStringLiteral("localedef"), {QStringLiteral("-i"), locale.section(QLatin1Char('.'), 0, 0),
                                                      QStringLiteral("-f"), locale.section(QLatin1Char('.'), 1),
                                                      folder.filePath(locale)});
        compiled[name] = folder.isValid() && localedef.waitForFinished(120000) && QDir(folder.filePath(locale)).exists();
    }
    return compiled[name] ? folder.path() : QString();
}

} // namespace

ScopedCompiledUserLocale::ScopedCompiledUserLocale(const char *name)
{
    std::optional<ScopedEnv> path;
    if (!SystemHas(name)) {
        const QString folder = CompiledLocaleFolder(name);
        if (folder.isEmpty())
            return;
        const QByteArray old = qgetenv("LOCPATH");
        path.emplace("LOCPATH", old.isEmpty() ? folder.toLocal8Bit() : folder.toLocal8Bit() + ':' + old);
    }
    // The C library reads the locale's files now; it keeps what it read once LOCPATH is as before.
    user_.emplace(name);
}

} // namespace testsupport
