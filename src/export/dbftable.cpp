// dBASE tables through shapelib's DBF functions.
#include "export/dbftable.h"

#include "platform/win/paths.h"
#include "platform/win/sysutils.h"
#include "settings/messages.h"

#include <QFile>
#include <QStringDecoder>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <shapefil.h>

namespace {

// A dBASE header: 32 bytes, then 32 bytes per column up to the end mark.
constexpr int FileHeaderSize = 32;
constexpr int ColumnSize = 32;
constexpr char ColumnListEnd = 0x0D;
// The header's length is a 16-bit field, so a read of this size covers the longest header
// possible.
constexpr qint64 LongestHeader = 0xFFFF;
constexpr char EndOfFile = 0x1A;
constexpr int LanguageDriverByte = 29;

constexpr int Ansi = 1251;
constexpr int Utf8 = 65001;

// The code pages a header's language driver names: the table dBASE, FoxPro and the Borland
// engine share. 0x57 is the system's ANSI code page, the program's windows-1251.
struct LanguageDriver {
    quint8 id;
    int codePage;
};
// Being listed here does not mean that the system can convert the code page; ChooseCodePage checks
// that separately.
constexpr LanguageDriver LanguageDrivers[] = {
    {0x01, 437},   {0x02, 850},   {0x03, 1252},  {0x04, 10000}, {0x08, 865},   {0x09, 437},   {0x0A, 850},
    {0x0B, 437},   {0x0D, 437},   {0x0E, 850},   {0x0F, 437},   {0x10, 850},   {0x11, 437},   {0x12, 850},
    {0x13, 932},   {0x14, 850},   {0x15, 437},   {0x16, 850},   {0x17, 865},   {0x18, 437},   {0x19, 437},
    {0x1A, 850},   {0x1B, 437},   {0x1C, 863},   {0x1D, 850},   {0x1F, 852},   {0x22, 852},   {0x23, 852},
    {0x24, 860},   {0x25, 850},   {0x26, 866},   {0x37, 850},   {0x40, 852},   {0x4D, 936},   {0x4E, 949},
    {0x4F, 950},   {0x50, 874},   {0x57, Ansi},  {0x58, 1252},  {0x59, 1252},  {0x64, 852},   {0x65, 866},
    {0x66, 865},   {0x67, 861},   {0x68, 895},   {0x69, 620},   {0x6A, 737},   {0x6B, 857},   {0x6C, 863},
    {0x78, 950},   {0x79, 949},   {0x7A, 936},   {0x7B, 932},   {0x7C, 874},   {0x7D, 1255},  {0x7E, 1256},
    {0x86, 737},   {0x87, 852},   {0x88, 857},   {0x96, 10007}, {0x97, 10029}, {0x98, 10006}, {0xC8, 1250},
    {0xC9, 1251},  {0xCA, 1254},  {0xCB, 1253},  {0xCC, 1257},
};

// The code page of a language driver: 0 for none (the byte 0), nothing for an unknown one.
std::optional<int> LanguageDriverCodePage(quint8 driver)
{
    if (driver == 0)
        return 0;
    for (const LanguageDriver &known : LanguageDrivers) {
        if (known.id == driver)
            return known.codePage;
    }
    return std::nullopt;
}

bool IsAscii(const QByteArray &bytes)
{
    return std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return quint8(c) < 0x80; });
}

bool IsUtf8(const QByteArray &bytes)
{
    // Stateless makes a character cut off at the end of the bytes an error instead of a remainder
    // kept for the next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding takes place in this conversion to QString, so it has to come before hasError()
    // although the text itself is not used.
    const QString text = decoder(bytes);
    return !decoder.hasError();
}

// Text, number, float, date, logical: the types written as text; a memo's blocks live in
// another file.
bool IsKnownType(char type) { return std::strchr("CNFDL", type) != nullptr && type != 0; }

QString TypeName(char type)
{
    // A byte without a printable character is shown in hex, 5 as "0x05".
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

// The handles come from OpenFile, so they are really FILE pointers; the default hooks left in
// place by Hooks() use the same kind.
FILE *AsFile(SAFile file) { return reinterpret_cast<FILE *>(file); }

// Must be called straight after the failed call, as any later library call may change errno.
QString SystemReason() { return QString::fromLocal8Bit(std::strerror(errno)); }

SAFile OpenFile(const char *name, const char *access)
{
    const QString asked = QFile::decodeName(name);
    // Besides the table shapelib looks for a code page file beside it, which may be missing.
    const bool table = asked.endsWith(QStringLiteral(".dbf"), Qt::CaseInsensitive);
    // Whichever spelling shapelib tries for the table, the file opened is the one that Open has
    // just checked.
    FILE *file = std::fopen(QFile::encodeName(table ? openingTable : win::MatchFileCase(asked)).constData(), access);
    // Only the table's failure is kept; a missing code page file must not make the opening look
    // failed.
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
    // fwrite returns the number of items, not bytes, hence the comparison with count.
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
    // fclose writes what is still buffered, so a full disk may show up only here.
    const int result = std::fclose(AsFile(file));
    if (result != 0)
        writeFailure = SystemReason();
    return result;
}

// Keeps the message for CheckCalls instead of letting the default hook print it.
void ReportError(const char *message) { libraryError = QString::fromUtf8(message); }

SAHooks Hooks()
{
    SAHooks hooks;
    // The defaults go in first: they fill the hooks not replaced below, and set later they would
    // overwrite the replacements.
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
    // Only spaces go; QString::trimmed() would also take tabs and other white space.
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
    // Leaves by exception, so each check below may rely on the ones before it.
    const auto refuse = [&](const QString &reason) {
        throw win::FileError(FormatMsg(msg::ErrDbfRefused, {shownName, reason}));
    };
    if (header.size() < FileHeaderSize)
        refuse(LoadStr(msg::DbfHeaderCut));
    const char *bytes = header.constData();
    const quint32 records = qFromLittleEndian<quint32>(bytes + 4);
    const int headerLength = qFromLittleEndian<quint16>(bytes + 8);
    const int recordLength = qFromLittleEndian<quint16>(bytes + 10);
    // From here on, every offset below headerLength lies inside the buffer.
    if (headerLength > header.size())
        refuse(LoadStr(msg::DbfHeaderCut));
    int end = FileHeaderSize;
    // Moves by whole column entries, so a 0x0D inside an entry is not taken for the end mark. With
    // two columns the mark is expected at 32 + 2 * 32 = 96.
    while (end < headerLength && bytes[end] != ColumnListEnd)
        end += ColumnSize;
    if (end >= headerLength)
        refuse(LoadStr(msg::DbfNoColumnEnd));
    int widths = 0;
    for (int column = FileHeaderSize; column < end; column += ColumnSize) {
        const char type = bytes[column + 11];
        if (!IsKnownType(type))
            refuse(FormatMsg(msg::DbfColumnType, {QString::fromLatin1(bytes + column, qstrnlen(bytes + column, 11)), TypeName(type)}));
        // The cast matters where char is signed: a width of 200 would otherwise count as -56.
        widths += quint8(bytes[column + 16]);
    }
    // The extra byte is the deletion mark: columns of 20 and 6 need records of 27. Passing this
    // check also means recordLength is at least 1, which the division below needs.
    if (recordLength != widths + 1)
        refuse(FormatMsg(msg::DbfRecordLength, {recordLength, widths + 1}));
    // Computed in 64 bits, since a 32-bit count times a 16-bit length can exceed an int.
    const qint64 recordsEnd = headerLength + qint64(records) * recordLength;
    if (recordsEnd > fileSize)
        refuse(FormatMsg(msg::DbfTooManyRecords, {qint64(records), recordLength, fileSize}));
    // What an interrupted append leaves: rows the header does not count, which new rows would
    // overwrite. Less than a row, the end-of-file mark among it, is no row.
    const qint64 past = (fileSize - recordsEnd - (fileSize > recordsEnd && lastByte == EndOfFile ? 1 : 0)) / recordLength;
    // With a 97-byte header and 10 records of 27, the records end at 367. A file of 368 bytes
    // ending in the mark gives 0 and passes; one of 395 gives (395 - 367 - 1) / 27 = 1 and is
    // refused.
    if (past > 0)
        refuse(FormatMsg(msg::DbfRecordsPastCount, {qint64(records), past}));
}

TDbfTable::~TDbfTable()
{
    // A destructor must not throw, so a write refused at this point goes unreported; whoever adds
    // rows has to call Close() to learn of it.
    if (handle_)
        DBFClose(Dbf(handle_));
}

void TDbfTable::Open(const QString &fileName, bool writable, const QString &shownName)
{
    // Comes before fileName_ changes, so that a failure here still names the table opened earlier.
    Close();
    fileName_ = shownName.isEmpty() ? fileName : shownName;
    changed_ = false;
    QFile file(win::MatchFileCase(fileName));
    if (!file.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("cannot open the table: %1").arg(file.errorString()));
    const QByteArray header = file.read(LongestHeader);
    char lastByte = 0;
    // An empty file leaves lastByte at 0; CheckDbfTable then refuses it for its short header.
    if (file.size() > 0 && file.seek(file.size() - 1))
        file.getChar(&lastByte);
    if (file.error() != QFileDevice::NoError)
        Fail(QStringLiteral("cannot open the table: %1").arg(file.errorString()));
    CheckDbfTable(header, file.size(), lastByte, fileName_);
    file.close();
    ClearErrors();
    SAHooks hooks = Hooks();
    // The name as it was matched on disk, which OpenFile uses in place of shapelib's own guesses.
    openingTable = file.fileName();
    // shapelib copies the hooks into its handle, so the local variable may go out of scope.
    handle_ = DBFOpenLL(QFile::encodeName(fileName).constData(), writable ? "rb+" : "rb", &hooks);
    openingTable.clear();
    if (!handle_)
        Fail(QStringLiteral("cannot open the table: %1").arg(libraryError.isEmpty() ? QStringLiteral("not a dBASE table") : libraryError));
    // The index is in range because CheckDbfTable has required 32 bytes. If the choice throws,
    // handle_ stays set and is closed by the next Open, by Close or by the destructor.
    ChooseCodePage(quint8(header.at(LanguageDriverByte)));
}

void TDbfTable::ChooseCodePage(quint8 languageDriver)
{
    // A refusal below must not leave the code page of an earlier table in place.
    codePage_.reset();
    const std::optional<int> named = LanguageDriverCodePage(languageDriver);
    if (!named)
        Refuse(FormatMsg(msg::DbfLanguageDriver, {QStringLiteral("0x%1").arg(QString::number(languageDriver, 16).toUpper(), 2, QLatin1Char('0'))}));
    // 0 means that the header names no code page, so the text itself has to decide.
    const int number = *named == 0 ? UnnamedCodePage() : *named;
    codePage_ = win::CodePage::Find(number);
    if (!codePage_)
        Refuse(FormatMsg(msg::DbfCodePageMissing, {number}));
}

// Cyrillic text in windows-1251 is hardly ever valid UTF-8: text that is, is taken as UTF-8.
int TDbfTable::UnnamedCodePage() const
{
    bool utf8 = false, other = false;
    ClearErrors();
    for (int field = 0; field < DBFGetFieldCount(Dbf(handle_)); ++field) {
        if (DBFGetFieldInfo(Dbf(handle_), field, nullptr, nullptr, nullptr) != FTString)
            continue;
        for (int row = 0; row < RecordCount(); ++row) {
            if (DBFIsRecordDeleted(Dbf(handle_), row))
                continue;
            const char *text = DBFReadStringAttribute(Dbf(handle_), row, field);
            CheckCalls(text != nullptr, QStringLiteral("cannot read row %1").arg(row + 1));
            // Copied because shapelib reuses the returned buffer for later reads.
            const QByteArray bytes(text);
            // ASCII bytes read the same in both encodings and tell nothing, so such cells set
            // neither flag.
            if (!IsAscii(bytes))
                (IsUtf8(bytes) ? utf8 : other) = true;
        }
    }
    // One code page serves the whole table, so neither choice would read all rows correctly.
    if (utf8 && other)
        Refuse(LoadStr(msg::DbfMixedText));
    return utf8 ? Utf8 : Ansi;
}

void TDbfTable::Close()
{
    if (!handle_)
        return;
    ClearErrors();
    DBFClose(Dbf(handle_));
    // Cleared before CheckCalls, which may throw: the destructor would otherwise close the same
    // handle again.
    handle_ = nullptr;
    CheckCalls(true, QString());
}

// Deleted rows count too, so loops over the rows have to skip them themselves.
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
    // Rows are numbered from 0 here and from 1 in messages.
    CheckCalls(text != nullptr, QStringLiteral("cannot read row %1").arg(row + 1));
    return codePage_->Decode(QByteArray(text));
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
        // Without found, a column holding only -5 and -3 would give 0 instead of -3.
        if (!found || value > max)
            max = value;
        found = true;
    }
    // One check after the loop is enough, as the recorded errors were cleared only before it.
    CheckCalls(true, QString());
    return max;
}

QString TDbfTable::AsStored(const QString &column, const QString &text) const
{
    // Takes the same way as a written value. In windows-1251 and a column 4 wide, "Oak panel" is
    // cut to "Oak " and comes back as "Oak".
    return TrimBlanks(codePage_->Decode(codePage_->Encode(text, Width(Column(column)))));
}

void TDbfTable::AppendRow(const TDbfRow &values)
{
    QList<int> fields;
    // All columns and values are checked before the first write, so a bad value cannot leave half
    // a row behind.
    for (const auto &[column, value] : values) {
        fields << Column(column);
        CheckValue(fields.last(), value);
    }
    // Writing to the index just past the last row makes shapelib append one. It is taken once,
    // since the count grows with the first field written.
    const int row = RecordCount();
    ClearErrors();
    for (qsizetype i = 0; i < values.size(); ++i) {
        const int field = fields[i];
        const QVariant &value = values[i].second;
        const bool written =
            value.typeId() == QMetaType::QString
                ? DBFWriteStringAttribute(Dbf(handle_), row, field,
                                          codePage_->Encode(value.toString(), Width(field)).constData())
                : DBFWriteIntegerAttribute(Dbf(handle_), row, field, value.toInt());
        // Set before the check, so the table counts as changed even when the write has failed.
        changed_ = true;
        CheckCalls(written, QStringLiteral("cannot write row %1").arg(row + 1));
    }
}

void TDbfTable::SetLastUpdate(const QDate &date)
{
    // shapelib takes the year as an offset from 1900: 2024 is passed as 124.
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
    // Fail never returns, so no value is needed after the loop.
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
    // shapelib writes the decimals too: 250 in a column with 2 decimals becomes "250.00" and needs
    // 3 + 3 = 6 places. A minus sign is counted in the size.
    const qsizetype length = QString::number(number).size() + (decimals > 0 ? decimals + 1 : 0);
    // The int limits apply because AppendRow passes the value on through toInt().
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max() || length > width)
        Fail(QStringLiteral("%1 does not fit the column %2").arg(number).arg(QLatin1String(name)));
}

void TDbfTable::CheckCalls(bool succeeded, const QString &what) const
{
    // Looked at first: shapelib may report the same refused write in its own words, which lack the
    // system's reason.
    if (!writeFailure.isEmpty())
        throw TDbfWriteError(QStringLiteral("Table \"%1\": cannot write the file: %2").arg(fileName_, writeFailure), fileName_,
                             writeFailure);
    // A recorded message counts as a failure even where the call itself returned success.
    if (!succeeded || !libraryError.isEmpty())
        Fail(libraryError.isEmpty() ? what : libraryError);
}

void TDbfTable::Refuse(const QString &reason) const
{
    throw win::FileError(FormatMsg(msg::ErrDbfRefused, {fileName_, reason}));
}

void TDbfTable::Fail(const QString &what) const
{
    throw win::FileError(QStringLiteral("Table \"%1\": %2").arg(fileName_, what));
}
