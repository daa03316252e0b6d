#pragma once
// Locales set for a test: the C library's, Qt's default, or both as the program has them for a
// user of a locale.
#include "support/environment.h"

#include <QByteArray>
#include <QLocale>
#include <QTemporaryDir>
#include <initializer_list>
#include <optional>

namespace testsupport {

// One category of the C library's locale (LC_MESSAGES "C": the system's English error texts; ""
// takes it from the environment, as a program does at start; nullptr keeps it) for the life of the
// object; then it is as it was. Not available when the system lacks the locale.
class ScopedCLocale {
public:
    ScopedCLocale(int category, const char *name);
    ~ScopedCLocale();
    ScopedCLocale(const ScopedCLocale &) = delete;
    ScopedCLocale &operator=(const ScopedCLocale &) = delete;
    bool Available() const { return available_; }

private:
    int category_;
    QByteArray old_;
    bool available_;
};

// Qt's default locale, which the program takes for the user's (decimal separators, money), for
// the life of the object; then it is as it was.
class ScopedLocale {
public:
    explicit ScopedLocale(const QLocale &locale);
    ~ScopedLocale();
    ScopedLocale(const ScopedLocale &) = delete;
    ScopedLocale &operator=(const ScopedLocale &) = delete;

private:
    QLocale old_;
};

// A user whose desktop runs in the locale `name` ("ru_RU.UTF-8"), as the program starts for one:
// the C library's locale from it, except its numbers, which the program keeps "C", and Qt's
// default locale from it. Not available when the system lacks the locale (tests skip then).
class ScopedUserLocale {
public:
    explicit ScopedUserLocale(const char *name);
    bool Available() const { return c_.Available(); }

private:
    ScopedCLocale c_;
    ScopedLocale qt_;
};

// The locales `names` ("de_DE.UTF-8") loadable for the life of the object: the system's when it
// has them all, else compiled by localedef into a folder of the object's own, which LOCPATH names
// meanwhile (and which hides the system's, so all of them go there). The C library's locale is
// given back at the end as it was. Not available when they cannot be made (tests skip then).
class ScopedLocales {
public:
    explicit ScopedLocales(std::initializer_list<const char *> names);
    bool Available() const { return available_; }

private:
    ScopedCLocale before_;
    QTemporaryDir folder_;
    std::optional<ScopedEnv> path_;
    bool available_ = false;
};

} // namespace testsupport
