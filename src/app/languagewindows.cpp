#include "app/languagewindows.h"

#include "app/mainwindow.h"
#include "cad/wlocklayers.h"
#include "platform/win/paths.h"
#include "data/database.h"
#include "data/facedata.h"
#include "settings/language.h"
#include "settings/messages.h"
#include "settings/settings.h"
#include "settings/wlanguage.h"
#include "ui/about.h"

#include <stdexcept>

namespace {

template <class T>
TTranslatedWindow Window(const char *className)
{
    return {QString::fromLatin1(className), [] { return std::unique_ptr<QWidget>(new T(nullptr)); }};
}

void AddTexts(TLanguageFile &file, const QString &className, const TLayout &texts)
{
    for (const TLayoutText &text : texts)
        file.AddLayoutText(className, text);
}

} // namespace

const std::vector<TTranslatedWindow> &TranslatedWindows()
{
    // New windows must carry their texts in both language files (see languagewindows.h).
    static const std::vector<TTranslatedWindow> windows = {
        Window<TForm1>("TForm1"),
        Window<TWLockLayers>("TWLockLayers"),
        Window<TWLanguage>("TWLanguage"),
        Window<TWAbout>("TWAbout"),
    };
    return windows;
}

// The texts of the modules and windows, each made once while the two modules exist.
static void AddDesignTexts(TLanguageFile &file)
{
    const size_t modulesBefore = DataModuleTexts().size();
    TFaceData faceData;
    TDataBase dataBase(faceData);
    const std::vector<TDataModuleTexts *> modules(DataModuleTexts().begin() + qsizetype(modulesBefore),
                                                  DataModuleTexts().end());
    for (TDataModuleTexts *module : modules)
        AddTexts(file, module->ClassChain().constLast(), module->Texts());

    // The windows may look for the modules.
    TFaceData *const savedFaceData = FaceData;
    TDataBase *const savedDataBase = DataBase;
    FaceData = &faceData;
    DataBase = &dataBase;
    try {
        for (const TTranslatedWindow &window : TranslatedWindows()) {
            const std::unique_ptr<QWidget> widget = window.create();
            if (CurrentResourceModule()) // the main window read kd.ini and switched
                throw std::logic_error("a language was loaded while the design texts were read");
            TFormTexts texts(*widget);
            if (texts.ClassChain().value(texts.ClassChain().size() - 1) != window.className)
                throw std::logic_error("window " + window.className.toStdString() + " does not declare its class (Q_OBJECT)");
            AddTexts(file, window.className, texts.Texts());
        }
    } catch (...) {
        FaceData = savedFaceData;
        DataBase = savedDataBase;
        throw;
    }
    FaceData = savedFaceData;
    DataBase = savedDataBase;
}

TLanguageFile DesignLanguageFile()
{
    if (CurrentResourceModule())
        throw std::logic_error("the design texts are read while the built-in texts are in use");

    TLanguageFile file;
    const MessageTable &table = MessageTable::BuiltIn();
    for (int id = 0; id < msg::Count; ++id)
        file.SetMessage(msg::Key(msg::Id(id)), table.Text(msg::Id(id)));

    // The modules and windows read and write their files in the data folder.
    const tparam savedSettings = Settings;
    Settings.DataPath = win::DataFolder();
    try {
        AddDesignTexts(file);
    } catch (...) {
        Settings = savedSettings;
        throw;
    }
    Settings = savedSettings;
    return file;
}
