#pragma once
// Another program's dBASE table, opened in place through shapelib: its rows read as text and
// whole numbers, new rows appended. Text is in the ANSI code page; file names match without
// regard to case. Every failure raises win::FileError naming the table.
#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <utility>

// A new row: column names with a text or a whole number each.
using TDbfRow = QList<std::pair<QString, QVariant>>;

class TDbfTable {
public:
    TDbfTable() = default;
    ~TDbfTable();
    TDbfTable(const TDbfTable &) = delete;
    TDbfTable &operator=(const TDbfTable &) = delete;

    void Open(const QString &fileName, bool writable);
    // Writes the header (row count and date of the last change) when rows were added.
    void Close();
    const QString &FileName() const { return fileName_; }

    int RecordCount() const;
    bool IsDeleted(int row) const;
    QString ReadString(int row, const QString &column) const;
    // A blank number reads as 0.
    int ReadInteger(int row, const QString &column) const;
    // The largest number of the column over the rows not deleted; 0 when it has none.
    int MaxInteger(const QString &column) const;
    // The text as the column gives it back once written: cut to the column's width, without
    // the blanks around it.
    QString AsStored(const QString &column, const QString &text) const;

    // Appends one row after checking every value: text goes into a text column cut to its width,
    // a whole number into a number column it fits. Nothing is written when a value does not fit.
    void AppendRow(const TDbfRow &values);
    // The date of the last change the header gives once rows were added.
    void SetLastUpdate(const QDate &date);

private:
    int Column(const QString &column) const;
    int Width(int field) const;
    void CheckValue(int field, const QVariant &value) const;
    [[noreturn]] void Fail(const QString &what) const;

    void *handle_ = nullptr; // shapelib's DBFHandle
    QString fileName_;
};
