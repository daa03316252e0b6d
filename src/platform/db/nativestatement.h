#pragma once
// A statement on SQLite's own interface, on the very connection Qt's SQLite driver holds, for the
// layer's bulk paths (reading a data set's rows, inserting rows): there Qt's work per row and per
// value cost as much as SQLite's. Values go in and come out as Qt's driver maps them (whole
// numbers as qlonglong, reals as double, text as QString, blobs as QByteArray, Null as a null
// value), and a failure throws db::Error with SQLite's message and result code, as the Qt path does.
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace db::detail {

class NativeStatement {
public:
    NativeStatement(const QSqlDatabase &database, const QString &sql);
    ~NativeStatement();
    NativeStatement(const NativeStatement &) = delete;
    NativeStatement &operator=(const NativeStatement &) = delete;

    // Binds the value of place `position` (0-based). Text and blobs are not copied: the value
    // must live until the statement was stepped (ASCII text is bound from a copy kept here).
    void Bind(int position, const QVariant &value);
    // Binds all places; their number must match, as Qt's driver demands.
    void BindAll(const QVariantList &values);
    // Runs the statement on to its next row: true with a row, false when done (the statement is
    // then reset for its next run). A failure resets it and throws.
    bool Step();
    // Runs a statement that returns no rows.
    void Execute();
    // Ends a run before its last row, so the statement holds no lock.
    void Reset();

    QVariant Value(int column) const;
    // The column's whole number, when the file holds one there (what Value gives as qlonglong).
    bool WholeValue(int column, qint64 &value) const;
    // The column's stored text as SQLite reads it in its sums and comparisons, when it reads the
    // whole text as a number (a whole number as qlonglong, else a double); false for a column
    // that holds no text or a text that is no number to SQLite.
    bool NumberOfText(int column, QVariant &number) const;
    // Names and types of the result columns as Qt's driver gives them; `hasRow` tells whether
    // the first Step found a row (a column without declared type takes the type of its value).
    QSqlRecord Record(bool hasRow) const;
    qint64 LastInsertRowId() const;

private:
    [[noreturn]] void Fail(int resultCode) const;

    // Binds text whose characters are all ASCII as the UTF-8 bytes SQLite keeps (the bytes its
    // own conversion would make, without it); false for other text.
    bool BindAscii(int place, const QString &text);

    sqlite3 *database_ = nullptr;
    sqlite3_stmt *statement_ = nullptr;
    std::vector<QByteArray> asciiText_; // per place
};

} // namespace db::detail
