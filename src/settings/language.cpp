#include "settings/language.h"

#include "platform/vcl/help.h"
#include "platform/win/paths.h"
#include "platform/win/sysutils.h"
#include "settings/messages.h"
#include "settings/settings.h"

#include <QApplication>
#include <QFileInfo>

namespace {

TLanguageModule current;
QString programFileOverride;

} // namespace

QString LocaleLanguageAbbreviation(int locale)
{
    // The abbreviated language names the desktop platform gives these locales.
    static const QHash<int, QString> names = {
        {1033, QStringLiteral("ENU")}, {2057, QStringLiteral("ENG")}, {1049, QStringLiteral("RUS")},
        {1058, QStringLiteral("UKR")}, {1059, QStringLiteral("BEL")}, {1031, QStringLiteral("DEU")},
        {1036, QStringLiteral("FRA")}, {1040, QStringLiteral("ITA")}, {3082, QStringLiteral("ESN")},
        {1045, QStringLiteral("PLK")}, {1029, QStringLiteral("CSY")}, {1087, QStringLiteral("KKZ")},
    };
    return names.value(locale);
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
    const QString folder = win::ExtractFilePath(programFile);
    const QString name = win::ExtractFileName(programFile);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Our program's name has no extension: the abbreviation becomes one.
    const QString stem = folder + (dot < 0 ? name : name.left(dot)) + QLatin1Char('.');
    return {stem + abbreviation, stem + abbreviation.left(2)};
}

TLanguageModule LoadLanguageResourceModule(int locale)
{
    for (const QString &candidate : LanguageFileCandidates(ProgramFileName(), locale)) {
        const QString fileName = win::MatchFileCase(candidate);
        if (!win::FileExists(fileName))
            continue;
        if (auto file = TLanguageFile::Read(fileName)) {
            auto module = std::make_shared<const TLanguageFile>(std::move(*file));
            SetResourceModule(module);
            return module;
        }
    }
    return {};
}

void SetResourceModule(const TLanguageModule &module)
{
    current = module; // the one before is released here
    if (module)
        InstallMessages(MessageTable::FromKeys(module->messages));
    else
        InstallBuiltInMessages();
}

TLanguageModule CurrentResourceModule() { return current; }

int CurrentLanguageId()
{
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
    if (locale != CurrentLanguageId() && LoadLanguageResourceModule(locale)) {
        Settings.Inter.Language = locale;
        ReloadAllForms();
        for (TDataModuleTexts *module : DataModuleTexts())
            ReloadComponentResources(*module);
        switched = true;
    }
    vcl::SetApplicationHelpFile(win::ExtractFilePath(ProgramFileName()) + LoadStr(msg::HelpFile));
    QGuiApplication::setApplicationDisplayName(LoadStr(msg::ProductTitle));
    return switched;
}
