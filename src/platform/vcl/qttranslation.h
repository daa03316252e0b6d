#pragma once
// Qt's own texts (the buttons of message boxes, file dialogs, the edit menu of a text field) in a
// language: Qt's translation of it from the system's (Debian's qt6-translations-l10n, in Qt's
// translations folder), which stands in for the toolkit's texts a language library carries.
#include <QLocale>

namespace vcl {

// Puts Qt's translation of the locale's language ("qtbase_ru.qm") in place of the one in use;
// Qt's built-in English texts when there is none ("C", a language Qt has no file for). True when
// a translation is in use.
bool UseQtTranslation(const QLocale &locale);

} // namespace vcl
