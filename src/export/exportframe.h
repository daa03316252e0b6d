#pragma once
// What every cutting-program export shares: the save dialog and the remembered folder, the text
// file in the ANSI code page with CR LF line ends, the walk over the articles and details, and
// the quantity and label of a detail.
#include "platform/db/dataset.h"
#include "platform/vcl/dialogs.h"
#include "platform/win/wholefile.h"

#include <QString>
#include <functional>

// A text file written line by line in windows-1251 with CR LF, no byte-order mark. Creating or
// writing it raises win::FileError. It replaces the file of its name at Close, whole; an export
// that fails before, or a disk that runs full, leaves the old file as it was. Characters
// windows-1251 cannot hold are written as '?' and counted.
class TExportTextFile {
public:
    explicit TExportTextFile(const QString &fileName);
    void WriteLine(const QString &line);
    void Close();
    int ReplacedCharacters() const { return replaced_; }

private:
    win::WholeFileWriter file_;
    int replaced_ = 0;
};

// Tells the user, once after an export, how many characters were written as '?'; nothing when
// none were.
void ReportReplacedCharacters(int count);

// A name of the data as a field of a text file: control characters (a TAB or a line break would
// add a field or a line) become blanks.
QString ExportText(const QString &name);
QString ExportText(const db::DataSet &data, const QString &field);

// The save dialog step of an export: the filter index, the initial folder and the default
// extension; the file name is cleared unless keepFileName. Returns the chosen file, or empty
// text after Cancel (nothing changed). The chosen file's folder goes to folderSetting at once,
// with a trailing separator when trailingSeparator, else without one.
QString ChooseExportFile(vcl::FileDialogOptions &dialog, int filterIndex, const QString &defaultExt,
                         QString &folderSetting, bool trailingSeparator, bool keepFileName = false);

// Runs forArticle for every article of the current order from the first to the last (order
// mode, moving the articles' cursor) or for the current article alone. The walks leave the
// views alone and put the cursors back where they were.
void ForEachExportArticle(bool wholeOrder, const std::function<void()> &forArticle);
// Runs forDetail for every details row of the current article, in the table's order.
void ForEachExportDetail(const std::function<void()> &forDetail);
// The same from the last row to the first.
void ForEachExportDetailFromLast(const std::function<void()> &forDetail);

// The quantity of the current detail: times its article's quantity in order mode.
int ExportQuantity(bool wholeOrder);
// The cut length and width of the current detail.
void ExportCutSize(double &length, double &width);
// A size rounded to whole millimetres (halves to the even neighbour), as text.
QString WholeMillimetres(double value);
// "K12.3": the article code, "." and the detail number.
QString DetailCode();
// The detail code, followed by a blank and the detail type when the setting asks for it.
void MakeDetailLabel(QString &label);
// A band key of edge 0..3 of the current detail that stands for a band (key 1 is "No band").
bool HasBand(int edge);
