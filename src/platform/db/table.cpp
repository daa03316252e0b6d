#include "platform/db/table.h"
#include "platform/db/connection.h"
#include "platform/db/sqlhelpers.h"
#include <QSqlQuery>

namespace db {

namespace {

// The value of a column default that is a plain literal; false for anything computed.
bool LiteralDefault(QString text, QVariant &value)
{
    text = text.trimmed();
    while (text.startsWith(QLatin1Char('(')) && text.endsWith(QLatin1Char(')')))
        text = text.mid(1, text.size() - 2).trimmed();
    if (text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0) {
        value = QVariant();
        return true;
    }
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        value = 1;
        return true;
    }
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        value = 0;
        return true;
    }
    if (text.size() >= 2 && text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\''))) {
        value = text.mid(1, text.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
        return true;
    }
    bool ok = false;
    const qlonglong whole = text.toLongLong(&ok);
    if (ok) {
        value = whole;
        return true;
    }
    const double number = text.toDouble(&ok);
    if (ok) {
        value = number;
        return true;
    }
    return false;
}

} // namespace

Table::Table(Connection &connection, const QString &tableName) : Table(connection, tableName, tableName) {}

Table::Table(Connection &connection, const QString &name, const QString &tableName)
    : DataSet(connection, name), tableName_(tableName)
{
}

Table::~Table()
{
    ClearMasterLink();
}

void Table::SetTableName(const QString &tableName)
{
    CheckInactive("change the table of");
    tableName_ = tableName;
}

void Table::SetReadOnly(bool readOnly)
{
    CheckInactive("change the read-only flag of");
    readOnly_ = readOnly;
}

void Table::SetMasterLink(DataSet &master, const QString &detailField, const QString &masterField)
{
    CheckInactive("link");
    ClearMasterLink();
    RegisterDetailOf(master);
    master_ = &master;
    detailField_ = detailField;
    masterField_ = masterField;
}

void Table::ClearMasterLink()
{
    if (!master_)
        return;
    UnregisterDetailOf(*master_);
    master_ = nullptr;
}

void Table::ForgetMaster()
{
    master_ = nullptr;
}

QVariant Table::MasterKey() const
{
    if (!master_ || !master_->Active() || master_->RecNo() == 0)
        return {};
    return master_->FieldByName(masterField_).Value();
}

std::vector<DataSet::ColumnInfo> Table::Columns() const
{
    insertStatements_.clear(); // the columns are read again: so are the fields
    QSqlQuery query(GetConnection().Database());
    detail::Prepare(query, QStringLiteral("select name, type, dflt_value, pk from pragma_table_info(?) order by cid"));
    query.addBindValue(tableName_);
    detail::Exec(query);
    std::vector<ColumnInfo> columns;
    while (query.next()) {
        ColumnInfo column;
        column.name = query.value(0).toString();
        column.type = query.value(1).toString();
        column.defaultValue = query.value(2).isNull() ? QString() : query.value(2).toString();
        column.primaryKey = query.value(3).toInt() > 0;
        columns.push_back(column);
    }
    if (columns.empty())
        throw Error(QStringLiteral("Cannot find table '%1'").arg(tableName_));
    return columns;
}

bool Table::SelectStatement(QString &sql, QVariantList &params) const
{
    sql = QStringLiteral("select rowid as \"__rowid__\", * from %1").arg(detail::QuoteName(tableName_));
    if (master_) {
        loadedKey_ = MasterKey();
        if (loadedKey_.isNull())
            return false;
        sql += QStringLiteral(" where %1 = ?").arg(detail::QuoteName(detailField_));
        params << loadedKey_;
    }
    sql += QStringLiteral(" order by rowid");
    return true;
}

void Table::MasterChanged()
{
    if (!Active())
        return;
    const QVariant key = MasterKey();
    const bool same = key.isNull() ? loadedKey_.isNull()
                                   : (!loadedKey_.isNull() && key.toLongLong() == loadedKey_.toLongLong());
    if (same)
        return;
    // A master that moves first has its details' edits posted; one that closes drops them.
    if (master_ && master_->Active())
        CheckBrowseMode();
    else
        CancelEdits();
    Reload();
}

void Table::InitNewRecord()
{
    if (!master_)
        return;
    const QVariant key = MasterKey();
    if (!key.isNull())
        SetNewRecordValue(FieldByName(detailField_), key);
}

void Table::WriteInsert(Row &row)
{
    CheckCanModify();
    const std::vector<ColumnInfo> &columns = ColumnFacts();
    // Null values of columns with a default are left to the file; the statement for each such
    // choice of columns is made once.
    const std::vector<Field *> &fields = Fields();
    QByteArray written(qsizetype(fields.size()), '0');
    for (const Field *field : fields) {
        if (field->Kind() != FieldKind::Data || field->DataType() == FieldType::AutoInc)
            continue;
        if (!row.values[field->Index()].isNull() || columns[ColumnOf(*field) - 1].defaultValue.isEmpty())
            written[field->Index()] = '1';
    }
    const QString table = detail::QuoteName(tableName_);
    auto sql = insertStatements_.constFind(written);
    if (sql == insertStatements_.cend()) {
        QStringList names;
        for (const Field *field : fields)
            if (written[field->Index()] == '1')
                names << detail::QuoteName(field->FieldName());
        sql = insertStatements_.insert(written, detail::InsertStatement(table, names));
    }
    QSqlQuery &query = Statement(*sql);
    int position = 0;
    for (const Field *field : fields)
        if (written[field->Index()] == '1')
            query.bindValue(position++, detail::SqlValue(*field, row.values[field->Index()]));
    detail::Exec(query);
    row.id = query.lastInsertId().toLongLong();

    // Show what the file holds for the columns it filled itself.
    bool reread = false;
    for (Field *field : fields) {
        if (field->Kind() != FieldKind::Data)
            continue;
        if (field->DataType() == FieldType::AutoInc) {
            row.values[field->Index()] = field->Convert(row.id);
        } else if (written[field->Index()] == '0') {
            QVariant value;
            if (LiteralDefault(columns[ColumnOf(*field) - 1].defaultValue, value))
                row.values[field->Index()] = field->Convert(value);
            else
                reread = true;
        }
    }
    if (reread)
        ReadRow(row, QStringLiteral("select rowid as \"__rowid__\", * from %1 where rowid = ?").arg(table));
}

void Table::WriteUpdate(Row &row, const std::vector<char> &changed)
{
    CheckCanModify();
    QStringList sets;
    QVariantList values;
    for (Field *field : Fields()) {
        if (field->Kind() != FieldKind::Data || field->DataType() == FieldType::AutoInc || !changed[field->Index()])
            continue;
        sets << detail::QuoteName(field->FieldName()) + QStringLiteral(" = ?");
        values << detail::SqlValue(*field, row.values[field->Index()]);
    }
    if (sets.isEmpty())
        return;
    QSqlQuery &query = Statement(QStringLiteral("update %1 set %2 where rowid = ?")
                                     .arg(detail::QuoteName(tableName_), sets.join(QLatin1Char(','))));
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    query.bindValue(int(values.size()), row.id);
    detail::Exec(query);
    if (query.numRowsAffected() == 0)
        throw Error(QStringLiteral("The row to update is no longer in table %1").arg(tableName_));
}

void Table::WriteDelete(const Row &row)
{
    CheckCanModify();
    QSqlQuery &query = Statement(QStringLiteral("delete from %1 where rowid = ?").arg(detail::QuoteName(tableName_)));
    query.bindValue(0, row.id);
    detail::Exec(query);
}

} // namespace db
