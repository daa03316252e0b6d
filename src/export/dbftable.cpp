// dBASE tables through shapelib's DBF functions.
#include "export/dbftable.h"

#include "platform/win/ansi.h"
#include "platform/win/paths.h"
#include "platform/win/sysutils.h"
#include "settings/messages.h"

#include <QFile>
#include <QtEndian>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <shapefil.h>

namespace {

// A dBASE header: 32 bytes, then 32 bytes per column up to the end mark.
constexpr int FileHeaderSize = 32;
constexpr int ColumnSize = 32;
constexpr char ColumnListEnd = 0x0D;
constexpr qint64 LongestHeader = 0xFFFF;
constexpr char EndOfFile = 0x1A;

// Text, number, float, date, logical: the types written as text; a memo's blocks live in
// another file.
bool IsKnownType(char type) { return std::strchr("CNFDL", type) != nullptr && type != 0; }

QString TypeName(char type)
{
    return type >= 0x20 && type < 0x7F ? QString(QLatin1Char(type)) : QStringLiteral("0x%1").arg(quint8(type), 2, 16, QLatin1Char('0'));
}

// What shapelib's last calls met; they run on the UI thread only. The system's reason for a
// write it refused, and shapelib's own text, which gives none ("Failure writing DBF record 12.").
QString writeFailure;
QString libraryError;
// The file of the table being opened: shapelib opens "<name>.dbf", then "<name>.DBF", of the
// name it is given.
QString openingTable;

void ClearErrors()
{
    writeFailure.clear();
    libraryError.clear();
}

DBFHandle Dbf(void *handle) { return static_cast<DBFHandle>(handle); }

FILE *AsFile(SAFile file) { return reinterpret_cast<FILE *>(file); }

QString SystemReason() { return QString::fromLocal8Bit(std::strerror(errno)); }

SAFile OpenFile(const char *name, const char *access)
{
    const QString asked = QFile::decodeName(name);
    // Besides the table shapelib looks for a code page file beside it, which may be missing.
    const bool table = asked.endsWith(QStringLiteral(".dbf"), Qt::CaseInsensitive);
    FILE *file = std::fopen(QFile::encodeName(table ? openingTable : win::MatchFileCase(asked)).constData(), access);
    if (!file && table)
        libraryError = SystemReason();
    return reinterpret_cast<SAFile>(file);
}

// A seek writes what the stream holds of the record before: it fails as a write does.
SAOffset SeekFile(SAFile file, SAOffset offset, int whence)
{
    const int result = std::fseek(AsFile(file), long(offset), whence);
    if (result != 0)
        writeFailure = SystemReason();
    return SAOffset(result);
}

SAOffset WriteFile(void *data, SAOffset size, SAOffset count, SAFile file)
{
    const SAOffset written = std::fwrite(data, size, count, AsFile(file));
    if (written != count)
        writeFailure = SystemReason();
    return written;
}

int FlushFile(SAFile file)
{
    const int result = std::fflush(AsFile(file));
    if (result != 0)
        writeFailure = SystemReason();
    return result;
}

int CloseFile(SAFile file)
{
    const int result = std::fclose(AsFile(file));
    if (result != 0)
        writeFailure = SystemReason();
    return result;
}

void ReportError(const char *message) { libraryError = QString::fromUtf8(message); }

SAHooks Hooks()
{
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.FOpen = OpenFile;
    hooks.FSeek = SeekFile;
    hooks.FWrite = WriteFile;
    hooks.FFlush = FlushFile;
    hooks.FClose = CloseFile;
    hooks.Error = ReportError;
    return hooks;
}

// shapelib gives text back without the blanks around it.
QString TrimBlanks(QString text)
{
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    while (text.startsWith(QLatin1Char(' ')))
        text.remove(0, 1);
    return text;
}

bool IsNumberColumn(DBFFieldType type) { return type == FTInteger || type == FTDouble; }

} // namespace

void CheckDbfTable(const QByteArray &header, qint64 fileSize, char lastByte, const QString &shownName)
{
    const auto refuse = [&](const QString &reason) {
        throw win::FileError(FormatMsg(msg::ErrDbfRefused, {shownName, reason}));
    };
    if (header.size() < FileHeaderSize)
        refuse(LoadStr(msg::DbfHeaderCut));
    const char *bytes = header.constData();
    const quint32 records = qFromLittleEndian<quint32>(bytes + 4);
    const int headerLength = qFromLittleEndian<quint16>(bytes + 8);
    const int recordLength = qFromLittleEndian<quint16>(bytes + 10);
    if (headerLength > header.size())
        refuse(LoadStr(msg::DbfHeaderCut));
    int end = FileHeaderSize;
    while (end < headerLength && bytes[end] != ColumnListEnd)
        end += ColumnSize;
    if (end >= headerLength)
        refuse(LoadStr(msg::DbfNoColumnEnd));
    int widths = 0;
    for (int column = FileHeaderSize; column < end; column += ColumnSize) {
        const char type = bytes[column + 11];
        if (!IsKnownType(type))
            refuse(FormatMsg(msg::DbfColumnType, {QString::fromLatin1(bytes + column, qstrnlen(bytes + column, 11)), TypeName(type)}));
        widths += quint8(bytes[column + 16]);
    }
    if (recordLength != widths + 1)
        refuse(FormatMsg(msg::DbfRecordLength, {recordLength, widths + 1}));
    const qint64 recordsEnd = headerLength + qint64(records) * recordLength;
    if (recordsEnd > fileSize)
        refuse(FormatMsg(msg::DbfTooManyRecords, {qint64(records), recordLength, fileSize}));
    // What an interrupted append leaves: rows the header does not count, which new rows would
    // overwrite. Less than a row, the end-of-file mark among it, is no row.
    const qint64 past = (fileSize - recordsEnd - (fileSize > recordsEnd && lastByte == EndOfFile ? 1 : 0)) / recordLength;
    if (past > 0)
        refuse(FormatMsg(msg::DbfRecordsPastCount, {qint64(records), past}));
}

TDbfTable::~TDbfTable()
{
    if (handle_)
        DBFClose(Dbf(handle_));
}

void TDbfTable::Open(const QString &fileName, bool writable, const QString &shownName)
{
    Close();
    fileName_ = shownName.isEmpty() ? fileName : shownName;
    changed_ = false;
    QFile file(win::MatchFileCase(fileName));
    if (!file.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("cannot open the table: %1").arg(file.errorString()));
    const QByteArray header = file.read(LongestHeader);
    char lastByte = 0;
    if (file.size() > 0 && file.seek(file.size() - 1))
        file.getChar(&lastByte);
    if (file.error() != QFileDevice::NoError)
        Fail(QStringLiteral("cannot open the table: %1").arg(file.errorString()));
    CheckDbfTable(header, file.size(), lastByte, fileName_);
    file.close();
    ClearErrors();
    SAHooks hooks = Hooks();
    openingTable = file.fileName();
    handle_ = DBFOpenLL(QFile::encodeName(fileName).constData(), writable ? "rb+" : "rb", &hooks);
    openingTable.clear();
    if (!handle_)
        Fail(QStringLiteral("cannot open the table: %1").arg(libraryError.isEmpty() ? QStringLiteral("not a dBASE table") : libraryError));
}

void TDbfTable::Close()
{
    if (!handle_)
        return;
    ClearErrors();
    DBFClose(Dbf(handle_));
    handle_ = nullptr;
    CheckCalls(true, QString());
}

int TDbfTable::RecordCount() const { return DBFGetRecordCount(Dbf(handle_)); }

// Reading a row first writes the row written before: a read may meet a refused write.
bool TDbfTable::IsDeleted(int row) const
{
    ClearErrors();
    const bool deleted = DBFIsRecordDeleted(Dbf(handle_), row);
    CheckCalls(true, QString());
    return deleted;
}

QString TDbfTable::ReadString(int row, const QString &column) const
{
    const int field = Column(column);
    ClearErrors();
    const char *text = DBFReadStringAttribute(Dbf(handle_), row, field);
    CheckCalls(text != nullptr, QStringLiteral("cannot read row %1").arg(row + 1));
    return win::FromAnsi(QByteArray(text));
}

int TDbfTable::ReadInteger(int row, const QString &column) const
{
    const int field = Column(column);
    ClearErrors();
    const int value = DBFIsAttributeNULL(Dbf(handle_), row, field) ? 0 : DBFReadIntegerAttribute(Dbf(handle_), row, field);
    CheckCalls(true, QString());
    return value;
}

int TDbfTable::MaxInteger(const QString &column) const
{
    const int field = Column(column);
    int max = 0;
    bool found = false;
    ClearErrors();
    for (int row = 0; row < RecordCount(); ++row) {
        if (DBFIsRecordDeleted(Dbf(handle_), row) || DBFIsAttributeNULL(Dbf(handle_), row, field))
            continue;
        const int value = DBFReadIntegerAttribute(Dbf(handle_), row, field);
        if (!found || value > max)
            max = value;
        found = true;
    }
    CheckCalls(true, QString());
    return max;
}

QString TDbfTable::AsStored(const QString &column, const QString &text) const
{
    return TrimBlanks(win::FromAnsi(win::ToAnsi(text).left(Width(Column(column)))));
}

void TDbfTable::AppendRow(const TDbfRow &values)
{
    QList<int> fields;
    for (const auto &[column, value] : values) {
        fields << Column(column);
        CheckValue(fields.last(), value);
    }
    const int row = RecordCount();
    ClearErrors();
    for (qsizetype i = 0; i < values.size(); ++i) {
        const int field = fields[i];
        const QVariant &value = values[i].second;
        const bool written =
            value.typeId() == QMetaType::QString
                ? DBFWriteStringAttribute(Dbf(handle_), row, field,
                                          win::ToAnsi(value.toString()).left(Width(field)).constData())
                : DBFWriteIntegerAttribute(Dbf(handle_), row, field, value.toInt());
        changed_ = true;
        CheckCalls(written, QStringLiteral("cannot write row %1").arg(row + 1));
    }
}

void TDbfTable::SetLastUpdate(const QDate &date)
{
    DBFSetLastModifiedDate(Dbf(handle_), date.year() - 1900, date.month(), date.day());
}

// Column names match by ASCII rules: shapelib's own lookup (DBFGetFieldIndex) takes the C
// library's case rules, which follow the user's locale.
int TDbfTable::Column(const QString &column) const
{
    for (int field = 0; field < DBFGetFieldCount(Dbf(handle_)); ++field) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        DBFGetFieldInfo(Dbf(handle_), field, name, nullptr, nullptr);
        if (win::SameText(QString::fromLatin1(name), column))
            return field;
    }
    Fail(QStringLiteral("the table has no column %1").arg(column));
}

int TDbfTable::Width(int field) const
{
    int width = 0;
    DBFGetFieldInfo(Dbf(handle_), field, nullptr, &width, nullptr);
    return width;
}

void TDbfTable::CheckValue(int field, const QVariant &value) const
{
    char name[XBASE_FLDNAME_LEN_READ + 1] = {};
    int width = 0, decimals = 0;
    const DBFFieldType type = DBFGetFieldInfo(Dbf(handle_), field, name, &width, &decimals);
    if (value.typeId() == QMetaType::QString) {
        if (type != FTString)
            Fail(QStringLiteral("the column %1 holds no text").arg(QLatin1String(name)));
        return;
    }
    bool whole = false;
    const qlonglong number = value.toLongLong(&whole);
    if (!whole || !IsNumberColumn(type))
        Fail(QStringLiteral("the column %1 holds no numbers").arg(QLatin1String(name)));
    const qsizetype length = QString::number(number).size() + (decimals > 0 ? decimals + 1 : 0);
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max() || length > width)
        Fail(QStringLiteral("%1 does not fit the column %2").arg(number).arg(QLatin1String(name)));
}

void TDbfTable::CheckCalls(bool succeeded, const QString &what) const
{
    if (!writeFailure.isEmpty())
        throw TDbfWriteError(QStringLiteral("Table \"%1\": cannot write the file: %2").arg(fileName_, writeFailure), fileName_,
                             writeFailure);
    if (!succeeded || !libraryError.isEmpty())
        Fail(libraryError.isEmpty() ? what : libraryError);
}

void TDbfTable::Fail(const QString &what) const
{
    throw win::FileError(QStringLiteral("Table \"%1\": %2").arg(fileName_, what));
}
