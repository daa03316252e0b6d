#pragma once
// The windows and data modules whose texts the language files carry.
//
// New windows must carry their texts in both language files: add the window to the list in
// languagewindows.cpp (the build then writes its English texts into kortelo.ENU) and its Russian
// texts to resources/lang/kortelo.RUS (a test fails until the file has every one of them).
#include "settings/languagefile.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

struct TTranslatedWindow {
    QString className; // as the class declares itself (Q_OBJECT)
    std::function<std::unique_ptr<QWidget>()> create;
    bool needsOpenDatabases = false; // made by a command while both databases are open
};

// The windows, in the order the language files list them. They need the two data modules to
// exist, some of them connected (DesignLanguageFile makes them).
const std::vector<TTranslatedWindow> &TranslatedWindows();

// The program's own English texts: the built-in message table and the design texts of every
// window and data module, as the English language file holds them. Every window and module is
// made once, as the program makes them, so they read and write the data folder's files, and the
// windows made by commands get copies of the database files of databaseFolder, opened: run it
// with a data folder of its own and the built-in texts in use (throws std::logic_error otherwise).
// Texts of a window that no layout can reach (shown by objects without a name) go to unnamed.
TLanguageFile DesignLanguageFile(const QString &databaseFolder, QStringList *unnamed = nullptr);
