#pragma once
// Another program's dBASE table, opened in place through shapelib: its rows read as text and
// whole numbers, new rows appended. Text is read and written in the code page the table's header
// names; file names match without regard to case. Every failure raises win::FileError naming the
// table.
#include "platform/win/codepage.h"
#include "platform/win/sysutils.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <utility>

// A write the system refused (a full disk): Reason() is the system's reason.
class TDbfWriteError : public win::FileError {
public:
    TDbfWriteError(const QString &message, const QString &table, const QString &reason)
        : win::FileError(message, reason), table_(table) {}
    const QString &Table() const { return table_; }

private:
    QString table_;
};

// A new row: column names with a text or a whole number each.
using TDbfRow = QList<std::pair<QString, QVariant>>;

// Refuses a table whose header does not fit its file: a header cut short or without the end of
// its column list, a column of a type other than text, number, date or logical, a record length
// other than the columns' widths and the deletion mark, more records than the file holds, or
// whole records after those it counts (the end-of-file mark after them is allowed).
// header: the file's first bytes, the whole header where the file has it; lastByte: the file's
// last byte. Raises win::FileError naming the table (shownName) and the reason.
void CheckDbfTable(const QByteArray &header, qint64 fileSize, char lastByte, const QString &shownName);

class TDbfTable {
public:
    TDbfTable() = default;
    ~TDbfTable();
    TDbfTable(const TDbfTable &) = delete;
    TDbfTable &operator=(const TDbfTable &) = delete;

    // Checks the table's header first (CheckDbfTable). The table's text is in the code page its
    // language driver names; where it names none, in windows-1251, unless all of it that is not
    // ASCII is UTF-8 (as LibreOffice writes such tables). A language driver of no known code page,
    // a code page the system cannot convert, or a table without one whose text is UTF-8 in some
    // rows only is refused. Messages name the table shownName, the file itself when none is given.
    void Open(const QString &fileName, bool writable, const QString &shownName = QString());
    // Writes the header (row count and date of the last change) when rows were added.
    void Close();
    // True once a row was added.
    bool Changed() const { return changed_; }

    int RecordCount() const;
    bool IsDeleted(int row) const;
    QString ReadString(int row, const QString &column) const;
    // A blank number reads as 0.
    int ReadInteger(int row, const QString &column) const;
    // The largest number of the column over the rows not deleted; 0 when it has none.
    int MaxInteger(const QString &column) const;
    // The text as the column gives it back once written: in the table's code page, cut to the
    // column's width, without the blanks around it.
    QString AsStored(const QString &column, const QString &text) const;

    // Appends one row after checking every value: text goes into a text column in the table's code
    // page, cut to its width (never inside a character), a whole number into a number column it
    // fits. Nothing is written when a value does not fit.
    void AppendRow(const TDbfRow &values);
    // The date of the last change the header gives once rows were added.
    void SetLastUpdate(const QDate &date);

private:
    void ChooseCodePage(quint8 languageDriver);
    int UnnamedCodePage() const;
    [[noreturn]] void Refuse(const QString &reason) const;
    int Column(const QString &column) const;
    int Width(int field) const;
    void CheckValue(int field, const QVariant &value) const;
    // Raises what shapelib's calls since ClearErrors met: TDbfWriteError for a write the system
    // refused, else shapelib's own text, or `what` when a call failed without one.
    void CheckCalls(bool succeeded, const QString &what) const;
    [[noreturn]] void Fail(const QString &what) const;

    void *handle_ = nullptr; // shapelib's DBFHandle
    QString fileName_;       // as messages name it
    std::unique_ptr<win::CodePage> codePage_;
    bool changed_ = false;
};
