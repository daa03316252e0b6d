#pragma once
// The user's own export library ([personal] ExportDll): loaded for one call of one of its two
// entry points with the keys of the current order and article, and unloaded right after.
#include <QString>
#include <cstdint>

// The entry points: plain C functions, void ExportZakaz(int32_t order, int32_t article).
inline constexpr const char *PersonalExportOrder = "ExportZakaz";
inline constexpr const char *PersonalExportArticle = "ExportUnit";
using TPersonalExportProc = void (*)(std::int32_t orderKey, std::int32_t articleKey);

// The file the setting names: an absolute setting itself when a file exists there, else the
// program's folder followed by the setting (a relative setting is never looked for in the current
// folder). Empty when none exists; missingPath then holds the program folder's path.
QString FindPersonalExportLibrary(const QString &setting, QString *missingPath = nullptr);

// Shows the messages of an empty setting, a missing or unloadable library and a missing entry
// point. A failure inside the entry point propagates; the library is unloaded in every case.
void RunPersonalExport(const char *procName, int orderKey, int articleKey);
