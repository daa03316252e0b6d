/*
 * Switches the C library's locale and Qt's default one for an object's lifetime, with the
 * destructors switching back. ScopedUserLocale does both under one name. ScopedLocales makes a set
 * of names loadable: it keeps to the installed locales when all of them load, and otherwise
 * compiles them into its own folder and points LOCPATH there.
 */
#include "support/locales.h"
#include "platform/win/sysutils.h"

#include <QProcess>
#include <algorithm>
#include <clocale>
#include <locale.h>
#include <memory>
#include <vector>

namespace testsupport {

// A null name makes setlocale only report the current locale, so nothing changes now and the
// destructor still restores what was found.
ScopedCLocale::ScopedCLocale(int category, const char *name)
    : category_(category), old_(std::setlocale(category, nullptr)),
      available_(!name || std::setlocale(category, name) != nullptr)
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

bool Loads(const char *name)
{
    // newlocale builds a locale object without making it current, so probing a name leaves the
    // process's locale alone.
    const locale_t locale = newlocale(LC_ALL_MASK, name, locale_t(0));
    if (locale)
        freelocale(locale);
    return locale != locale_t(0);
}

bool BuiltIn(const QByteArray &name) { return name == "C" || name == "POSIX" || name.startsWith("C."); }

} // namespace

ScopedLocales::ScopedLocales(std::initializer_list<const char *> names) : before_(LC_ALL, nullptr)
{
    if (std::all_of(names.begin(), names.end(), Loads)) {
        available_ = true;
        return;
    }
    if (!folder_.isValid())
        return;
    // Every compiler is started before the first wait, so they run side by side.
    std::vector<std::unique_ptr<QProcess>> compilers;
    for (const char *name : names) {
        if (BuiltIn(name))
            continue;
        // "de_DE.UTF-8": the system's source de_DE in the code set UTF-8.
        const QString locale = QString::fromLatin1(name);
        auto &compiler = compilers.emplace_back(std::make_unique<QProcess>());
        compiler->start(QStringLiteral("localedef"),
                        QStringList{QStringLiteral("-i"), locale.section(QLatin1Char('.'), 0, 0), QStringLiteral("-f"),
                                    locale.section(QLatin1Char('.'), 1), folder_.filePath(locale)});
    }
    // A busy machine compiles slowly; its warnings (an exit status 1) leave a locale that loads.
    for (const auto &compiler : compilers)
        compiler->waitForFinished(240000);
    path_.emplace("LOCPATH", folder_.path().toLocal8Bit());
    available_ = std::all_of(names.begin(), names.end(), Loads);
}

} // namespace testsupport
