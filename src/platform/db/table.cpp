/*
 * Turns the loads and edits of a data set into SQLite statements for one table, with the rowid as
 * the identity of a row. The select narrows to the master's key when a link is set, and that key
 * is kept so that a change in the master reloads only for a different key. Inserts choose a
 * prepared plan by the set of columns they write, and the plans last until the columns are read
 * again.
 */
#include "platform/db/table.h"
#include "platform/db/connection.h"
#include "platform/db/nativestatement.h"
#include "platform/db/sqlhelpers.h"
#include <QSqlQuery>

namespace db {

namespace {

// The value of a column default that is a plain literal; false for anything computed.
bool LiteralDefault(QString text, QVariant &value)
{
    text = text.trimmed();
    // One pair of parentheses goes per pass, with the blanks inside it, so "( (5) )" ends as "5".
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
    // The size test keeps a lone quote from serving as both the opening and the closing one. The
    // text 'it''s' gives it's.
    if (text.size() >= 2 && text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\''))) {
        value = text.mid(1, text.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
        return true;
    }
    // Whole numbers are tried before reals, so "10" stays an integer, while "1.5" fails here and
    // becomes a double below.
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
    // A default such as CURRENT_TIMESTAMP ends here, and InsertColumnsFor then marks its plan for
    // reading the row back.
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
    // The cached insert statements contain the table's name and stay until Columns() runs, so a
    // new name has to be followed by a new reading of the columns.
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
    // The old link goes first: once master_ is overwritten, the registration with the former
    // master could no longer be undone.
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
    // Only the pointer is dropped, without UnregisterDetailOf, so a later ClearMasterLink, also
    // the destructor's, finds null and leaves the former master alone.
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
    insertColumns_.clear(); // the columns are read again: so are the fields
    QSqlQuery query(GetConnection().Database());
    detail::Prepare(query, QStringLiteral("select name, type, dflt_value, pk from pragma_table_info(%1) order by cid")
                               .arg(detail::Parameter(0)));
    detail::Bind(query, 0, tableName_);
    detail::Exec(query);
    std::vector<ColumnInfo> columns;
    while (query.next()) {
        ColumnInfo column;
        column.name = query.value(0).toString();
        column.type = query.value(1).toString();
        column.defaultValue = query.value(2).isNull() ? QString() : query.value(2).toString();
        // SQLite numbers the columns of a primary key from 1 and gives 0 to the others, so each
        // column of a composite key counts.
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
        // The key is kept even when it is Null, so that MasterChanged can tell what the present
        // rows were loaded for. On false the text lacks its where and order parts.
        loadedKey_ = MasterKey();
        if (loadedKey_.isNull())
            return false;
        sql += QStringLiteral(" where %1 = %2").arg(detail::QuoteName(detailField_), detail::Parameter(0));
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
    // Two Null keys are the same and a Null differs from a value. Other keys are compared as whole
    // numbers, so an int 7 equals a 64-bit 7. A master's post that leaves the key alone thus
    // causes no reload.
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

// Marks the columns to write, then returns the plan with the same marks or makes one. With an
// AutoInc id, a name without default and a Null qty whose default is 5, the marks are 0, 1, 0 and
// the plan's defaults hold qty as 5. The reference points into insertColumns_, so it holds only
// until another plan is added or the columns are read again.
const Table::InsertColumns &Table::InsertColumnsFor(const Row &row)
{
    const std::vector<ColumnInfo> &columns = ColumnFacts();
    const std::vector<Field *> &fields = Fields();
    written_.assign(fields.size(), 0);
    for (const Field *field : fields) {
        if (field->Kind() != FieldKind::Data || field->DataType() == FieldType::AutoInc)
            continue;
        // Place 0 of the select is the rowid, hence the minus 1. A column without a default is
        // written even when Null.
        if (columns[ColumnOf(*field) - 1].defaultValue.isEmpty() || !detail::IsNull(row.values[field->Index()]))
            written_[field->Index()] = 1;
    }
    for (const InsertColumns &insert : insertColumns_)
        if (insert.written == written_)
            return insert;

    InsertColumns insert;
    insert.written = written_;
    QStringList names;
    for (const Field *field : fields) {
        if (field->Kind() != FieldKind::Data || field->DataType() == FieldType::AutoInc)
            continue;
        if (written_[field->Index()]) {
            insert.fields.push_back(field->Index());
            names << detail::QuoteName(field->FieldName());
            continue;
        }
        QVariant value;
        if (LiteralDefault(columns[ColumnOf(*field) - 1].defaultValue, value))
            insert.defaults.emplace_back(field->Index(), field->Convert(value));
        else
            insert.reread = true;
    }
    insert.sql = detail::InsertStatement(detail::QuoteName(tableName_), names);
    insertColumns_.push_back(std::move(insert));
    return insertColumns_.back();
}

void Table::WriteInsert(Row &row)
{
    CheckCanModify();
    const InsertColumns &insert = InsertColumnsFor(row);
    const std::vector<Field *> &fields = Fields();
    // SQLite's own interface: Qt's work per statement and value costs a third of SQLite's insert.
    detail::NativeStatement &statement = NativeStatementFor(insert.sql);
    // The position counts places in the statement and the index counts fields. They part once a
    // column is left out: with fields 1 and 3 written, position 1 binds the value of field 3.
    for (std::size_t position = 0; position < insert.fields.size(); ++position) {
        const std::size_t index = std::size_t(insert.fields[position]);
        if (fields[index]->DataType() == FieldType::Boolean)
            statement.Bind(int(position), detail::SqlValue(*fields[index], row.values[index])); // a whole number
        else
            statement.Bind(int(position), row.values[index]); // held as the file stores it
    }
    statement.Execute();
    // The id is taken before anything else runs on the connection, and the key field and the
    // reread below depend on it.
    row.id = statement.LastInsertRowId();

    // Show what the file holds for the columns it filled itself.
    for (Field *field : fields)
        if (field->Kind() == FieldKind::Data && field->DataType() == FieldType::AutoInc)
            row.values[field->Index()] = field->Convert(row.id);
    for (const auto &[index, value] : insert.defaults)
        row.values[std::size_t(index)] = value;
    if (insert.reread)
        ReadRow(row, QStringLiteral("select rowid as \"__rowid__\", * from %1 where rowid = %2")
                         .arg(detail::QuoteName(tableName_), detail::Parameter(0)));
}

void Table::WriteUpdate(Row &row, const std::vector<char> &changed)
{
    CheckCanModify();
    QStringList sets;
    QVariantList values;
    for (Field *field : Fields()) {
        if (field->Kind() != FieldKind::Data || field->DataType() == FieldType::AutoInc || !changed[field->Index()])
            continue;
        // The place is numbered before its value is appended, which keeps the two in step. With
        // two changed columns they take places 0 and 1, and the rowid takes 2.
        sets << detail::QuoteName(field->FieldName()) + QStringLiteral(" = ") + detail::Parameter(int(values.size()));
        values << detail::SqlValue(*field, row.values[field->Index()]);
    }
    if (sets.isEmpty())
        return;
    QSqlQuery &query = Statement(QStringLiteral("update %1 set %2 where rowid = %3")
                                     .arg(detail::QuoteName(tableName_), sets.join(QLatin1Char(',')),
                                          detail::Parameter(int(values.size()))));
    values << row.id;
    detail::BindAll(query, values);
    detail::Exec(query);
    // SQLite counts matched rows even if their values stay the same, so 0 means that the row
    // itself is gone.
    if (query.numRowsAffected() == 0)
        throw Error(QStringLiteral("The row to update is no longer in table %1").arg(tableName_));
}

void Table::WriteDelete(const Row &row)
{
    CheckCanModify();
    QSqlQuery &query = Statement(
        QStringLiteral("delete from %1 where rowid = %2").arg(detail::QuoteName(tableName_), detail::Parameter(0)));
    detail::Bind(query, 0, row.id);
    // Unlike an update, deleting a row that is already gone passes without an error.
    detail::Exec(query);
}

} // namespace db
