#pragma once
// Locales set for a test: the C library's, Qt's default, or both as the program has them for a
// user of a locale.
#include <QByteArray>
#include <QLocale>
#include <optional>

namespace testsupport {

// One category of the C library's locale (LC_MESSAGES "C": the system's English error texts) for
// the life of the object; then it is as it was. Not available when the system lacks the locale.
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

// A user of the locale `name` as ScopedUserLocale makes one, also where the system lacks the
// locale ("tr_TR.UTF-8"): it is compiled then from the system's locale sources (localedef) into a
// folder of the test executable's own, once, which LOCPATH names while the locale is set. Not
// available when neither works (tests skip then).
class ScopedCompiledUserLocale {
public:
    explicit ScopedCompiledUserLocale(const char *name);
    bool Available() const { return user_ && user_->Available(); }

private:
    std::optional<ScopedUserLocale> user_;
};

} // namespace testsupport
