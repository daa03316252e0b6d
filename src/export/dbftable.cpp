// dBASE tables through shapelib's DBF functions.
#include "export/dbftable.h"

#include "platform/win/ansi.h"
#include "platform/win/paths.h"
#include "platform/win/sysutils.h"

#include <QFile>
#include <cstdio>
#include <limits>
#include <shapefil.h>

namespace {

// What shapelib reported last; its calls run on the UI thread only.
QString lastError;

DBFHandle Dbf(void *handle) { return static_cast<DBFHandle>(handle); }

FILE *AsFile(SAFile file) { return reinterpret_cast<FILE *>(file); }

SAFile OpenFile(const char *name, const char *access)
{
    // shapelib asks for the name with ".dbf", then ".DBF"; the file may be spelled either way.
    const QString matched = win::MatchFileCase(QFile::decodeName(name));
    return reinterpret_cast<SAFile>(std::fopen(QFile::encodeName(matched).constData(), access));
}

SAOffset WriteFile(void *data, SAOffset size, SAOffset count, SAFile file)
{
    const SAOffset written = std::fwrite(data, size, count, AsFile(file));
    if (written != count)
        lastError = QStringLiteral("cannot write the file");
    return written;
}

int FlushFile(SAFile file)
{
    const int result = std::fflush(AsFile(file));
    if (result != 0)
        lastError = QStringLiteral("cannot write the file");
    return result;
}

int CloseFile(SAFile file)
{
    const int result = std::fclose(AsFile(file));
    if (result != 0)
        lastError = QStringLiteral("cannot write the file");
    return result;
}

void ReportError(const char *message) { lastError = QString::fromUtf8(message); }

SAHooks Hooks()
{
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.FOpen = OpenFile;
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

TDbfTable::~TDbfTable()
{
    if (handle_)
        DBFClose(Dbf(handle_));
}

void TDbfTable::Open(const QString &fileName, bool writable)
{
    Close();
    fileName_ = fileName;
    lastError.clear();
    SAHooks hooks = Hooks();
    handle_ = DBFOpenLL(QFile::encodeName(fileName).constData(), writable ? "rb+" : "rb", &hooks);
    if (!handle_)
        Fail(QStringLiteral("cannot open the table"));
}

void TDbfTable::Close()
{
    if (!handle_)
        return;
    lastError.clear();
    DBFClose(Dbf(handle_));
    handle_ = nullptr;
    if (!lastError.isEmpty())
        Fail(lastError);
}

int TDbfTable::RecordCount() const { return DBFGetRecordCount(Dbf(handle_)); }

bool TDbfTable::IsDeleted(int row) const { return DBFIsRecordDeleted(Dbf(handle_), row); }

QString TDbfTable::ReadString(int row, const QString &column) const
{
    const char *text = DBFReadStringAttribute(Dbf(handle_), row, Column(column));
    if (!text)
        Fail(QStringLiteral("cannot read row %1").arg(row + 1));
    return win::FromAnsi(QByteArray(text));
}

int TDbfTable::ReadInteger(int row, const QString &column) const
{
    const int field = Column(column);
    return DBFIsAttributeNULL(Dbf(handle_), row, field) ? 0 : DBFReadIntegerAttribute(Dbf(handle_), row, field);
}

int TDbfTable::MaxInteger(const QString &column) const
{
    const int field = Column(column);
    int max = 0;
    bool found = false;
    for (int row = 0; row < RecordCount(); ++row) {
        if (IsDeleted(row) || DBFIsAttributeNULL(Dbf(handle_), row, field))
            continue;
        const int value = DBFReadIntegerAttribute(Dbf(handle_), row, field);
        if (!found || value > max)
            max = value;
        found = true;
    }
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
    lastError.clear();
    for (qsizetype i = 0; i < values.size(); ++i) {
        const int field = fields[i];
        const QVariant &value = values[i].second;
        const bool written =
            value.typeId() == QMetaType::QString
                ? DBFWriteStringAttribute(Dbf(handle_), row, field,
                                          win::ToAnsi(value.toString()).left(Width(field)).constData())
                : DBFWriteIntegerAttribute(Dbf(handle_), row, field, value.toInt());
        if (!written || !lastError.isEmpty())
            Fail(lastError.isEmpty() ? QStringLiteral("cannot write row %1").arg(row + 1) : lastError);
    }
}

void TDbfTable::SetLastUpdate(const QDate &date)
{
    DBFSetLastModifiedDate(Dbf(handle_), date.year() - 1900, date.month(), date.day());
}

int TDbfTable::Column(const QString &column) const
{
    const int field = DBFGetFieldIndex(Dbf(handle_), column.toLatin1().constData());
    if (field < 0)
        Fail(QStringLiteral("the table has no column %1").arg(column));
    return field;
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

void TDbfTable::Fail(const QString &what) const
{
    throw win::FileError(QStringLiteral("Table \"%1\": %2").arg(fileName_, what));
}
