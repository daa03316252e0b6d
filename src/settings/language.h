#pragma once
// Switching the interface language at run time. The program's own texts are English and built
// in; another language comes from a language file beside the program (see languagefile.h),
// named after the program's file with the language's abbreviation as extension: "kortelo.RUS".
// Loading one replaces the message table and re-applies its window texts to every window and
// data module that exists; windows and modules made later take them when they are built.
#include "settings/languagefile.h"
#include "settings/layouts.h"

#include <QString>
#include <memory>

// A loaded language file; empty while the built-in texts are in use.
using TLanguageModule = std::shared_ptr<const TLanguageFile>;

// Locale identifiers of the two languages the program offers.
inline constexpr int kLocaleEnglish = 1033;
inline constexpr int kLocaleRussian = 1049;

// The three-letter abbreviation of a locale's language ("RUS" for 1049, "ENU" for 1033); empty
// for a locale the program has no name for.
QString LocaleLanguageAbbreviation(int locale);

// The program's file, whose name the language files follow. Tests point it elsewhere; an empty
// name goes back to the running program's file.
QString ProgramFileName();
void SetProgramFileName(const QString &fileName);

// The names a language file of the locale may have, in the order tried: the program's file name
// with everything after the last "." of its name replaced by the three-letter abbreviation, then
// by its first two letters. A name without "." gets the abbreviation appended after a "." (a "."
// in a folder name does not count). Empty when the locale has no abbreviation.
QStringList LanguageFileCandidates(const QString &programFile, int locale);

// Finds and loads the locale's language file (a name differing only in letter case counts), and
// makes it the one in use (SetResourceModule); empty when none loads.
TLanguageModule LoadLanguageResourceModule(int locale);
// Makes the module the one in use, releasing the one before: its message table is installed, Qt's
// own texts take its language, and its layouts apply from now on. An empty module goes back to
// the built-in texts.
void SetResourceModule(const TLanguageModule &module);
TLanguageModule CurrentResourceModule();

// The locale of the message table in use (its LanguageId entry, "$409" is 1033); 0 when the entry
// does not read as a number.
int CurrentLanguageId();

// Re-applies the layouts of the language in use to every window that exists. Windows take no
// texts while the built-in texts are in use.
void ReloadAllForms();
// Re-applies the layouts of the object's classes, in the order of its class chain; true when the
// language in use has at least one of them.
bool ReloadComponentResources(TLayoutTarget &target);
bool ReloadComponentResources(QWidget &form);
// Reads one class's layout of the module into the object; false when the module has none.
bool ReadFormResourceInto(const QString &className, const TLanguageModule &module, TLayoutTarget &target);

// Gives a window that has just been built the texts of the language in use. Every window calls
// it at the end of its constructor.
// New windows must carry their texts in both language files (kortelo.ENU is written by the build
// from the list in app/languagewindows.cpp; add the window there and its Russian texts to
// resources/lang/kortelo.RUS, or the language test fails).
void LoadLanguageLayout(QWidget &form);

// The main window's language switch: when the locale differs from the language in use and its
// file loads, Settings.Inter.Language := locale and the layouts are re-applied to every window
// and data module; in every case the application's help file and title are set from the table
// in use. True when another language was loaded.
bool SwitchLanguage(int locale);
