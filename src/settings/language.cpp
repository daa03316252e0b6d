/*
 * Finds the language file of a locale, puts its message table and window texts in use and pushes
 * them into what already exists. The state is one module pointer, current, and the message table
 * installed with it; SetResourceModule changes both, and the language's number is read back from
 * the table rather than stored beside it. A switch runs from SwitchLanguage through
 * LoadLanguageResourceModule and SetResourceModule to the windows and data modules, whose layouts
 * are looked up in current by class name. The module must therefore be in place before a layout is
 * applied.
 */
#include "settings/language.h"

#include "platform/vcl/dialogs.h"
#include "platform/vcl/help.h"
#include "platform/vcl/qttranslation.h"
#include "platform/win/paths.h"
#include "platform/win/sysutils.h"
#include "settings/messages.h"
#include "settings/settings.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

TLanguageModule current;
QString programFileOverride;

// The abbreviation also forms the language file's name, so changing one here changes which file is
// looked for.
struct TLocaleName {
    const char *abbreviation;
    QLocale::Language language;
    QLocale::Territory territory;
};

// The locales the program has names for: the abbreviated language names the desktop platform
// gives them, and their languages.
const QHash<int, TLocaleName> &LocaleNames()
{
    static const QHash<int, TLocaleName> names = {
        {1033, {"ENU", QLocale::English, QLocale::UnitedStates}}, {2057, {"ENG", QLocale::English, QLocale::UnitedKingdom}},
        {1049, {"RUS", QLocale::Russian, QLocale::Russia}},       {1058, {"UKR", QLocale::Ukrainian, QLocale::Ukraine}},
        {1059, {"BEL", QLocale::Belarusian, QLocale::Belarus}},   {1031, {"DEU", QLocale::German, QLocale::Germany}},
        {1036, {"FRA", QLocale::French, QLocale::France}},        {1040, {"ITA", QLocale::Italian, QLocale::Italy}},
        {3082, {"ESN", QLocale::Spanish, QLocale::Spain}},        {1045, {"PLK", QLocale::Polish, QLocale::Poland}},
        {1029, {"CSY", QLocale::Czech, QLocale::CzechRepublic}},  {1087, {"KKZ", QLocale::Kazakh, QLocale::Kazakhstan}},
    };
    return names;
}

// The locale's language and country (Russian, Russia for 1049); "C" for one without a name.
QLocale LocaleOf(int locale)
{
    const auto it = LocaleNames().constFind(locale);
    return it == LocaleNames().constEnd() ? QLocale::c() : QLocale(it->language, it->territory);
}

// A file that is there and cannot be read is the user's to mend: said once per file and run, the
// language in use stays.
void TellUnreadable(const QString &fileName, const TLanguageFile::ReadFailure &failure)
{
    // Kept for the whole run and filled before the message is shown, so a second attempt on the
    // same file stays silent.
    static QSet<QString> told;
    if (told.contains(fileName))
        return;
    told.insert(fileName);
    const QString why = failure.notUtf8Line > 0 ? FormatMsg(msg::LanguageFileNotUtf8, {failure.notUtf8Line})
                                                : failure.systemReason;
    vcl::ShowError(FormatMsg(msg::ErrLanguageFileUnreadable, {QDir::toNativeSeparators(fileName), why}));
}

} // namespace

QString LocaleLanguageAbbreviation(int locale)
{
    const auto it = LocaleNames().constFind(locale);
    return it == LocaleNames().constEnd() ? QString() : QString::fromLatin1(it->abbreviation);
}

QString ProgramFileName()
{
    return programFileOverride.isEmpty() ? QCoreApplication::applicationFilePath() : programFileOverride;
}

void SetProgramFileName(const QString &fileName) { programFileOverride = fileName; }

QStringList LanguageFileCandidates(const QString &programFile, int locale)
{
    const QString abbreviation = LocaleLanguageAbbreviation(locale);
    if (abbreviation.isEmpty() || programFile.isEmpty())
        return {};
    // Folder and name are taken apart first so that only a dot in the name is replaced:
    // /opt/k.1/kortelo with 1049 gives /opt/k.1/kortelo.RUS, then /opt/k.1/kortelo.RU.
    const QString folder = win::ExtractFilePath(programFile);
    const QString name = win::ExtractFileName(programFile);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Our program's name has no extension: the abbreviation becomes one.
    const QString stem = folder + (dot < 0 ? name : name.left(dot)) + QLatin1Char('.');
    return {stem + abbreviation, stem + abbreviation.left(2)};
}

TLanguageModule LoadLanguageResourceModule(int locale)
{
    // A missing candidate is passed over silently, an unreadable one is reported, and both lead on
    // to the next name. Nothing is installed until a file has been read, so a failure leaves the
    // language in use as it was.
    for (const QString &candidate : LanguageFileCandidates(ProgramFileName(), locale)) {
        const QString fileName = win::MatchFileCase(candidate);
        if (!win::FileExists(fileName))
            continue;
        TLanguageFile::ReadFailure failure;
        if (auto file = TLanguageFile::Read(fileName, nullptr, &failure)) {
            auto module = std::make_shared<const TLanguageFile>(std::move(*file));
            SetResourceModule(module);
            return module;
        }
        TellUnreadable(fileName, failure);
    }
    return {};
}

void SetResourceModule(const TLanguageModule &module)
{
    current = module; // the one before is released here
    // The table has to be installed before UseQtTranslation below, because CurrentLanguageId reads
    // the LanguageId entry of the installed table; the other way round Qt's texts would follow the
    // previous language.
    if (module)
        InstallMessages(MessageTable::FromKeys(module->messages));
    else
        InstallBuiltInMessages();
    // Qt's own texts (the buttons of every question, the file dialogs) are the toolkit's, which
    // the language in use carries too.
    vcl::UseQtTranslation(LocaleOf(CurrentLanguageId()));
}

TLanguageModule CurrentResourceModule() { return current; }

int CurrentLanguageId()
{
    // The entry may be hexadecimal: "$419" is 4 * 256 + 1 * 16 + 9 = 1049.
    int locale = 0;
    return win::TryStrToInt(LoadStr(msg::LanguageId), locale) ? locale : 0;
}

bool ReadFormResourceInto(const QString &className, const TLanguageModule &module, TLayoutTarget &target)
{
    if (!module)
        return false;
    const auto it = module->layouts.constFind(className);
    if (it == module->layouts.constEnd())
        return false;
    ApplyLayout(target, *it);
    return true;
}

bool ReloadComponentResources(TLayoutTarget &target)
{
    // The call stands left of the || so that it runs for each class; turned round, one layout
    // found would keep the later ones from being applied.
    bool found = false;
    for (const QString &className : target.ClassChain())
        found = ReadFormResourceInto(className, current, target) || found;
    if (found)
        target.Reloaded();
    return found;
}

bool ReloadComponentResources(QWidget &form)
{
    TFormTexts texts(form);
    return ReloadComponentResources(texts);
}

void ReloadAllForms()
{
    if (!current)
        return;
    for (QWidget *window : QApplication::topLevelWidgets())
        ReloadComponentResources(*window);
}

void LoadLanguageLayout(QWidget &form)
{
    if (current)
        ReloadComponentResources(form);
}

bool SwitchLanguage(int locale)
{
    bool switched = false;
    // The comparison comes first, so choosing the language in use does not read its file again.
    if (locale != CurrentLanguageId() && LoadLanguageResourceModule(locale)) {
        Settings.Inter.Language = locale;
        ReloadAllForms();
        for (TDataModuleTexts *module : DataModuleTexts())
            ReloadComponentResources(*module);
        switched = true;
    }
    // Read after the switch, so both texts come from the table just installed.
    vcl::SetApplicationHelpFile(win::ExtractFilePath(ProgramFileName()) + LoadStr(msg::HelpFile));
    QGuiApplication::setApplicationDisplayName(LoadStr(msg::ProductTitle));
    return switched;
}
