#pragma once
// dBASE tables for tests, made and read back with shapelib directly: the 2D-Place folder with its
// material, border and pattern tables. Header only: the tests that use it link shapelib.
#include "platform/win/ansi.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>
#include <iconv.h>
#include <shapefil.h>

namespace testsupport {

struct DbfColumn {
    const char *name;
    DBFFieldType type; // FTString, FTInteger, or FTDouble with decimals
    int width;
    int decimals = 0;
};

// How a table's text is written: the language driver its header names (shapelib's own, 0x57, the
// system's ANSI code page) and the code page, by its iconv name, the text is in.
struct DbfText {
    quint8 languageDriver = 0x57;
    const char *codeset = "CP1251";
};

// Text converted by the C library from one code set to another; empty when it cannot be.
inline QByteArray Convert(const char *to, const char *from, const QByteArray &text)
{
    const iconv_t converter = iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1))
        return {};
    QByteArray result(text.size() * 4, '\0');
    char *in = const_cast<char *>(text.constData()), *out = result.data();
    size_t inLeft = size_t(text.size()), outLeft = size_t(result.size());
    const bool converted = iconv(converter, &in, &inLeft, &out, &outLeft) != size_t(-1);
    iconv_close(converter);
    return converted ? result.left(result.size() - qsizetype(outLeft)) : QByteArray();
}

inline QByteArray Encode(const DbfText &text, const QString &value)
{
    return qstrcmp(text.codeset, "CP1251") == 0 ? win::ToAnsi(value) : Convert(text.codeset, "UTF-8", value.toUtf8());
}

// A table of these columns holding the rows (values as text, in the columns' order), under
// exactly that name (shapelib itself names a new table "*.dbf").
inline void MakeDbf(const QString &fileName, const QList<DbfColumn> &columns, const QList<QStringList> &rows = {},
                    const DbfText &text = {})
{
    const QString made = fileName.left(fileName.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".dbf");
    QFile::remove(fileName);
    DBFHandle dbf = DBFCreateEx(QFile::encodeName(made).constData(),
                                 ("LDID/" + QByteArray::number(text.languageDriver)).constData());
    ASSERT_NE(dbf, nullptr) << fileName.toStdString();
    for (const DbfColumn &column : columns)
        DBFAddField(dbf, column.name, column.type, column.width, column.decimals);
    for (int row = 0; row < rows.size(); ++row) {
        for (int field = 0; field < columns.size(); ++field) {
            if (columns[field].type == FTString)
                DBFWriteStringAttribute(dbf, row, field, Encode(text, rows[row][field]).constData());
            else
                DBFWriteIntegerAttribute(dbf, row, field, rows[row][field].toInt());
        }
    }
    DBFSetLastModifiedDate(dbf, 101, 2, 3);
    DBFClose(dbf);
    if (made != fileName)
        ASSERT_TRUE(QFile::rename(made, fileName)) << fileName.toStdString();
}

// Every row that is not deleted, its values as text in the columns' order, text read from the
// code set (by its iconv name).
inline QList<QStringList> ReadDbf(const QString &fileName, const char *codeset = "CP1251")
{
    QList<QStringList> rows;
    DBFHandle dbf = DBFOpen(QFile::encodeName(fileName).constData(), "rb");
    if (!dbf)
        return {{QStringLiteral("<cannot open>")}};
    for (int row = 0; row < DBFGetRecordCount(dbf); ++row) {
        if (DBFIsRecordDeleted(dbf, row))
            continue;
        QStringList values;
        for (int field = 0; field < DBFGetFieldCount(dbf); ++field)
            values << (qstrcmp(codeset, "CP1251") == 0
                           ? win::FromAnsi(DBFReadStringAttribute(dbf, row, field))
                           : QString::fromUtf8(Convert("UTF-8", codeset, DBFReadStringAttribute(dbf, row, field))));
        rows << values;
    }
    DBFClose(dbf);
    return rows;
}

// The date of the last change in the table's header.
inline QDate DbfLastUpdate(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray header = file.read(4);
    return header.size() < 4 ? QDate() : QDate(1900 + quint8(header[1]), quint8(header[2]), quint8(header[3]));
}

inline const QList<DbfColumn> &TypesColumns()
{
    static const QList<DbfColumn> columns{{"MATERIAL", FTString, 20}, {"CODE", FTInteger, 5}};
    return columns;
}
inline const QList<DbfColumn> &BordersColumns()
{
    static const QList<DbfColumn> columns{
        {"NAME", FTString, 20}, {"COLOR", FTInteger, 10}, {"PRIPUSK", FTInteger, 3}, {"CODE", FTInteger, 5}};
    return columns;
}
inline const QList<DbfColumn> &PartColumns()
{
    static const QList<DbfColumn> columns{
        {"NAME", FTString, 30},   {"LENGTH", FTInteger, 6},  {"WIDTH", FTInteger, 6},   {"MANY", FTInteger, 5},
        {"ROTATE", FTInteger, 1}, {"BBORDER", FTInteger, 5}, {"TBORDER", FTInteger, 5}, {"LBORDER", FTInteger, 5},
        {"RBORDER", FTInteger, 5}, {"MATERIAL", FTInteger, 5}};
    return columns;
}

// 2D-Place's folder as it installs itself: "Sheets/Types.DBF", "Sheets/Borders.dbf" and the empty
// pattern "Pattern/Group.DBF", their text as given. Returns the folder with a trailing separator.
inline QString Make2DPlaceFolder(const QString &folder, const QList<QStringList> &types,
                                 const QList<QStringList> &borders, const DbfText &text = {})
{
    QDir().mkpath(folder + QStringLiteral("/Sheets"));
    QDir().mkpath(folder + QStringLiteral("/Pattern"));
    MakeDbf(folder + QStringLiteral("/Sheets/Types.DBF"), TypesColumns(), types, text);
    MakeDbf(folder + QStringLiteral("/Sheets/Borders.dbf"), BordersColumns(), borders, text);
    MakeDbf(folder + QStringLiteral("/Pattern/Group.DBF"), PartColumns(), {}, text);
    return folder + QLatin1Char('/');
}

} // namespace testsupport
