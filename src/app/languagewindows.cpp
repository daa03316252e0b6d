/*
 * Collects the program's built-in texts into one language file: the messages, then the texts of
 * the data modules and of the windows. DesignLanguageFile is the way in; it fills in the messages
 * and leaves the rest to AddDesignTexts, which makes two data modules of its own and then creates,
 * reads and destroys the windows of TranslatedWindows one after another. Settings, FaceData and
 * DataBase are replaced during the run and put back on success and on failure, so other code must
 * not rely on them meanwhile. The work requires that no language is loaded, before or during it.
 */
#include "app/languagewindows.h"

#include "app/mainwindow.h"
#include "cad/wlocklayers.h"
#include "catalogs/editfaces.h"
#include "catalogs/wcadcolors.h"
#include "catalogs/wdettypeedit.h"
#include "catalogs/wdspedit.h"
#include "catalogs/wlinetypesel.h"
#include "catalogs/wselectface.h"
#include "details/form2.h"
#include "details/wgroupname.h"
#include "details/wsetgrouppokr.h"
#include "details/wnopokr.h"
#include "details/wtodrawing.h"
#include "platform/win/paths.h"
#include "data/database.h"
#include "data/facedata.h"
#include "settings/language.h"
#include "settings/messages.h"
#include "settings/settings.h"
#include "settings/wlanguage.h"
#include "ui/about.h"
#include "ui/form3.h"
#include "ui/wcolumntitles.h"
#include "ui/wparamselect.h"
#include "ui/wsetpokr.h"
#include "ui/wsettypepokr.h"
#include "ui/wstat.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

namespace {

template <class T>
TTranslatedWindow Window(const char *className, bool needsOpenDatabases = false)
{
    // Nothing is built here: each call of the stored function makes a new window without a parent,
    // owned by the caller. The name must equal the class's own, which AddDesignTexts checks.
    return {QString::fromLatin1(className), [] { return std::unique_ptr<QWidget>(new T(nullptr)); }, needsOpenDatabases};
}

// Opens a module's connection on a copy (in the data folder) of a shipped database file.
void OpenCopy(db::Connection &connection, const QString &databaseFolder, const QString &fileName)
{
    // The names are simply joined, so DataPath has to end with a separator.
    const QString copy = Settings.DataPath + fileName;
    // QFile::copy does not overwrite, so a copy left by an earlier run would make it fail.
    QFile::remove(copy);
    if (!QFile::copy(QDir(databaseFolder).filePath(fileName), copy))
        throw std::runtime_error("cannot copy " + fileName.toStdString() + " from " + databaseFolder.toStdString());
    // The copy inherits the permissions of its source; a read-only shipped file would otherwise
    // give a read-only database.
    QFile(copy).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    connection.SetDatabaseName(copy);
    connection.Open();
}

void AddTexts(TLanguageFile &file, const QString &className, const TLayout &texts)
{
    for (const TLayoutText &text : texts)
        file.AddLayoutText(className, text);
}

} // namespace

// Built at the first call and kept until the program ends, so the reference stays valid.
const std::vector<TTranslatedWindow> &TranslatedWindows()
{
    // New windows must carry their texts in both language files (see languagewindows.h).
    static const std::vector<TTranslatedWindow> windows = {
        // The long-lived windows in the order the program makes them,
        Window<TForm1>("TForm1"),
        Window<TWCADColors>("TWCADColors"),
        Window<TWDSPEdit>("TWDSPEdit"),
        Window<TWSetPokr>("TWSetPokr"),
        Window<TWStat>("TWStat"),
        Window<TWLineTypeSel>("TWLineTypeSel"),
        Window<TWLockLayers>("TWLockLayers"),
        Window<TWToDrawing>("TWToDrawing"),
        Window<TWSetGroupPokr>("TWSetGroupPokr"),
        Window<TWDetTypeEdit>("TWDetTypeEdit"),
        Window<TWSetTypePokr>("TWSetTypePokr"),
        Window<TEditFaces>("TEditFaces"),
        Window<TWSelectFace>("TWSelectFace"),
        Window<TWNoPokr>("TWNoPokr"),
        Window<TWLanguage>("TWLanguage"),
        // then the windows made when they are needed.
        Window<TWAbout>("TWAbout"),
        Window<TForm2>("TForm2", true),
        Window<TWGroupName>("TWGroupName"),
        Window<TForm3>("TForm3"),
        Window<TWParamSelect>("TWParamSelect"),
        Window<TWColumnTitles>("TWColumnTitles"),
    };
    return windows;
}

// The texts of the modules and windows, each made once while the two modules exist.
static void AddDesignTexts(TLanguageFile &file, const QString &databaseFolder, QStringList *unnamed)
{
    // Entries beyond this count come from the two modules made next. With 2 entries already there,
    // reading starts at index 2 and the earlier modules are left out.
    const size_t modulesBefore = DataModuleTexts().size();
    TFaceData faceData;
    TDataBase dataBase(faceData);
    const std::vector<TDataModuleTexts *> modules(DataModuleTexts().begin() + qsizetype(modulesBefore),
                                                  DataModuleTexts().end());
    for (TDataModuleTexts *module : modules)
        AddTexts(file, module->ClassChain().constLast(), module->Texts());

    // The windows may look for the modules.
    TFaceData *const savedFaceData = FaceData;
    // The globals will point at local objects, so they must be restored before this function is
    // left.
    TDataBase *const savedDataBase = DataBase;
    FaceData = &faceData;
    DataBase = &dataBase;
    try {
        for (const TTranslatedWindow &window : TranslatedWindows()) {
            // The copies are opened at the first window that asks for them and stay open for the
            // windows after it; the Connected test keeps a later one from copying again.
            if (window.needsOpenDatabases && !dataBase.ADOConnect.Connected()) {
                OpenCopy(faceData.FaceConnect, databaseFolder, QStringLiteral("faces.mdb"));
                OpenCopy(dataBase.ADOConnect, databaseFolder, QStringLiteral("kortelo_base.mdb"));
            }
            // Destroyed at the end of each pass, while the modules it may use still exist.
            std::unique_ptr<QWidget> widget;
            try {
                widget = window.create();
            } catch (const std::exception &error) {
                // Adds the class name, since the bare error would not tell which window failed.
                throw std::runtime_error(window.className.toStdString() + ": " + error.what());
            }
            if (CurrentResourceModule()) // the main window read kd.ini and switched
                throw std::logic_error("a language was loaded while the design texts were read");
            TFormTexts texts(*widget);
            // The last name in the chain is the window's own class. Without Q_OBJECT the
            // meta-object reports the base class, and the texts would be filed under the wrong
            // name. An empty chain gives an empty string here and fails the check as well.
            if (texts.ClassChain().value(texts.ClassChain().size() - 1) != window.className)
                throw std::logic_error("window " + window.className.toStdString() + " does not declare its class (Q_OBJECT)");
            AddTexts(file, window.className, texts.Texts());
            // The list is optional; a caller that passes null gets no report of unnamed texts.
            if (unnamed)
                for (const QString &text : texts.UnnamedTexts())
                    unnamed->append(window.className + QStringLiteral(": ") + text);
        }
    } catch (...) {
        FaceData = savedFaceData;
        DataBase = savedDataBase;
        throw;
    }
    FaceData = savedFaceData;
    DataBase = savedDataBase;
}

TLanguageFile DesignLanguageFile(const QString &databaseFolder, QStringList *unnamed)
{
    // Tested before anything is changed, so a refusal leaves Settings and the module pointers as
    // they were.
    if (CurrentResourceModule())
        throw std::logic_error("the design texts are read while the built-in texts are in use");

    TLanguageFile file;
    const MessageTable &table = MessageTable::BuiltIn();
    // Relies on the message ids running without gaps from 0 to Count - 1.
    for (int id = 0; id < msg::Count; ++id)
        file.SetMessage(msg::Key(msg::Id(id)), table.Text(msg::Id(id)));

    // The modules and windows read and write their files in the data folder.
    const tparam savedSettings = Settings;
    Settings.DataPath = win::DataFolder();
    try {
        AddDesignTexts(file, databaseFolder, unnamed);
    } catch (...) {
        Settings = savedSettings;
        throw;
    }
    // All of Settings is put back, not just DataPath, because creating the windows can change
    // other values too.
    Settings = savedSettings;
    return file;
}
