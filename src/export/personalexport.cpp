#include "export/personalexport.h"

#include "platform/vcl/dialogs.h"
#include "platform/win/dynlib.h"
#include "platform/win/paths.h"
#include "settings/messages.h"
#include "settings/settings.h"

#include <QFileInfo>

QString FindPersonalExportLibrary(const QString &setting, QString *missingPath)
{
    // A relative name is looked for beside the program only: the current folder is wherever the
    // program was started from, and a library put there would be run.
    const bool absolute = setting.startsWith(QLatin1Char('/'));
    QString path = absolute ? win::MatchFileCase(setting) : QString();
    if (!win::FileExists(path)) {
        path = win::MatchFileCase(win::ProgramFolder() + setting);
        if (!win::FileExists(path)) {
            if (missingPath)
                *missingPath = win::ProgramFolder() + setting;
            return QString();
        }
    }
    // The loader gets the very file found here, never a name to look up on its search path.
    return QFileInfo(path).absoluteFilePath();
}

void RunPersonalExport(const char *procName, int orderKey, int articleKey)
{
    const QString setting = Settings.Personal.ExportDll;
    if (setting.isEmpty()) {
        vcl::ShowMessage(LoadStr(msg::ErrExportDllPath));
        return;
    }
    QString missingPath;
    const QString path = FindPersonalExportLibrary(setting, &missingPath);
    if (path.isEmpty()) {
        vcl::ShowMessage(FormatMsg(msg::ErrExportDllMissing, {missingPath}));
        return;
    }
    const QString fileName = win::ExtractFileName(path);
    win::LibraryHandle library(win::LoadLibrary(path));
    if (!library.get()) {
        vcl::ShowMessage(FormatMsg(msg::ErrExportDllMissing, {fileName}));
        return;
    }
    const auto proc = reinterpret_cast<TPersonalExportProc>(win::GetProcAddress(library.get(), procName));
    if (!proc) {
        vcl::ShowMessage(FormatMsg(msg::ErrExportDllProc, {procName, fileName}));
        return;
    }
    proc(orderKey, articleKey);
}
