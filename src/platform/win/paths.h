#pragma once
// Where the program keeps its files: the per-user data folder and the program's own folder.
#include <QString>

namespace win {

// Shell folder identifiers the program asks for.
enum SpecialFolder : int {
    CSIDL_APPDATA = 26,
    CSIDL_LOCAL_APPDATA = 28,
    CSIDL_COMMON_APPDATA = 35,
};

// The folder of a shell folder identifier, without a trailing separator, created when missing;
// empty text for an identifier we do not know or a folder that cannot be made.
// All three application data folders are the user's own data home ($XDG_DATA_HOME, default
// ~/.local/share): a folder every user may write would let one user choose the library another
// user's program loads.
QString GetSpecialFolderPath(int folder);

// The program's data folder, "<data home>/kortelo/" with a trailing separator, created with its
// parents when missing (a folder that cannot be made is still returned; writing then fails).
QString DataFolder();

// The folder of the program's executable, with a trailing separator.
QString ProgramFolder();

// The user's documents folder as the desktop names it (default ~/Documents), with a trailing
// separator; not created. Files the user exports go there unless a setting says otherwise.
QString DocumentsFolder();

QString IncludeTrailingPathDelimiter(const QString &path);
QString ExtractFilePath(const QString &fileName); // folder with trailing separator, "" when none
QString ExtractFileName(const QString &fileName);
bool FileExists(const QString &fileName);          // an existing file, not a folder

// File names are matched without regard to case: when no file of exactly that name exists but
// one differs only in the case of its name, that one; otherwise the name as given.
QString MatchFileCase(const QString &fileName);

} // namespace win
