#pragma once
// A data set: the rows of a table or query held in memory with a cursor on one of them, the
// states browse, edit and insert, and the events the program's rules hook into.
//
// Event order (as the program's rules expect them):
//   Open:   BeforeOpen, read rows, AfterOpen, AfterScroll
//   Insert/Append: post pending edits, BeforeInsert, BeforeScroll, new row, master key,
//           OnNewRecord (values set so far do not count as a change), AfterInsert, AfterScroll
//   Edit:   BeforeEdit (on an empty data set Edit inserts)
//   Post:   pending edits of detail sets are posted, BeforePost, write, AfterPost
//   Delete: BeforeDelete, BeforeScroll, delete, AfterDelete, AfterScroll
//   moves:  pending edits are posted, BeforeScroll, move, AfterScroll
// Any exception from a Before event (a table rule's win::SilentAbort included) cancels the
// operation and leaves the data set as it was; the exception reaches the caller.
#include "platform/db/field.h"
#include <QHash>
#include <array>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace db::detail {
class NativeStatement;
}

namespace db {

class Connection;
class DataSource;

enum class DataSetState { Inactive, Browse, Edit, Insert, CalcFields };

// What a data set tells the data sources bound to it.
enum class DataEvent {
    ActiveChanged,  // opened or closed (fields may have changed)
    DataSetChanged, // rows, their order or many values changed: show everything again
    Scrolled,       // the current row moved
    RecordChanged,  // a value of the current row changed (the field, or null for the whole row)
    StateChanged,   // browse, edit or insert
    UpdateRecord,   // editors must write their pending text into the fields now
    LayoutChanged,  // labels, widths, visibility or formats of fields changed
};

enum LocateOption { LocateCaseInsensitive = 1, LocatePartialKey = 2 };

class DataSet {
public:
    using Event = std::function<void(DataSet &)>;

    DataSet(Connection &connection, QString name);
    virtual ~DataSet();
    DataSet(const DataSet &) = delete;
    DataSet &operator=(const DataSet &) = delete;

    const QString &Name() const { return name_; }
    Connection &GetConnection() const;

    // Fields. Declared fields (any Add*) are the data set's only fields, and a declared data field
    // missing from the rows makes Open fail; without declarations every column becomes a field
    // at Open. Declare while closed.
    Field &AddField(const QString &name, FieldType type, int size = 0);
    Field &AddCalcField(const QString &name, FieldType type, int size = 0);
    Field &AddLookupField(const QString &name, FieldType type, const QString &keyField, Table &lookupDataSet,
                          const QString &lookupKeyField, const QString &lookupResultField, int size = 0);
    Field &FieldByName(const QString &name) const; // throws when there is no such field
    Field *FindField(const QString &name) const;   // case-insensitive; nullptr when absent
    const std::vector<Field *> &Fields() const { return fieldList_; }
    int FieldCount() const { return int(fieldList_.size()); }
    void RefreshLookupLists();

    // A stored value that cannot be held as the number the database reads (DamagedValue) leaves
    // the data set open without rows: the read throws it, and so do every change and PostPending
    // until a read succeeds (a detail set's next master row reads afresh).
    void Open();
    void Close(); // drops a pending edit
    bool Active() const { return state_ != DataSetState::Inactive; }
    void SetActive(bool active);
    DataSetState State() const { return state_; }
    // Reads the rows again, staying on the same row when it is still there.
    void Refresh();

    void First();
    void Next();
    void Prior();
    void Last();
    int MoveBy(int distance);
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    int RecNo() const { return cur_ + 1; } // 1-based; 0 when empty or closed
    void SetRecNo(int recNo);
    int RecordCount() const { return int(rows_.size()); } // a row being inserted counts
    bool IsEmpty() const { return rows_.empty(); }
    bool Locate(const QString &fieldName, const QVariant &value, int options = 0);

    void Insert();
    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    // Posts a changed edit or insert, cancels an unchanged one (detail sets first).
    void CheckBrowseMode();
    // Drops pending edits of the detail sets and of this one.
    void CancelEdits();
    bool Modified() const { return modified_; }
    // Throws the damaged value that kept the last read from giving rows; nothing after a good read.
    void CheckRowsRead() const;
    virtual bool CanModify() const { return false; }

    // Order of the rows: field names separated by ";", each optionally followed by " DESC".
    // Applied at once when open; rows posted later stay where they are until the next read.
    const QString &IndexFieldNames() const { return indexFieldNames_; }
    void SetIndexFieldNames(const QString &names);

    // Filter: comparisons "Field=value" or "Field<>value" joined by " and "; values are numbers,
    // true, false, null or 'text'. Rows that do not match are left out when rows are read.
    const QString &Filter() const { return filter_; }
    void SetFilter(const QString &filter);
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool filtered);

    // While disabled, bound views are not told about changes; enabling tells them to show all.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    Event BeforeOpen, AfterOpen;
    Event BeforeInsert, OnNewRecord, AfterInsert;
    Event BeforeEdit;
    Event BeforePost, AfterPost;
    Event BeforeDelete, AfterDelete;
    Event BeforeScroll, AfterScroll;
    Event OnCalcFields;

protected:
    struct Row {
        qint64 id = 0; // rowid of a table row
        // By field index, up to the last field that is no lookup: a lookup's value is found
        // through its key, so the lookups declared last take no room in each row.
        std::vector<QVariant> values;
    };

    // The statement that reads the rows; its parameters by position (detail::Parameter) with their values.
    // When it returns false the data set has no rows to read (a detail without master row).
    virtual bool SelectStatement(QString &sql, QVariantList &params) const = 0;
    // True when the first column of the select is the row's identity.
    virtual bool SelectsRowIds() const { return false; }
    // Facts about the columns of a table: type name and default of each, by lower-case name.
    struct ColumnInfo {
        QString name;
        QString type;
        QString defaultValue; // SQL text of the default, empty when none
        bool primaryKey = false;
    };
    // The columns of a table in their order (empty for a query: its columns come from the rows).
    virtual std::vector<ColumnInfo> Columns() const { return {}; }
    virtual void WriteInsert(Row &row);
    virtual void WriteUpdate(Row &row, const std::vector<char> &changed);
    virtual void WriteDelete(const Row &row);
    // Called when the master set of a detail link moved to another row.
    virtual void MasterChanged() {}
    // Called when the master set of a detail link is destroyed.
    virtual void ForgetMaster() {}
    // Fills a new row before OnNewRecord (the master key of a detail link).
    virtual void InitNewRecord() {}
    // Stores a value without the read-only check and without counting it as a change.
    void SetNewRecordValue(Field &field, const QVariant &value);

    // A prepared statement kept for the data set's lifetime on its connection.
    QSqlQuery &Statement(const QString &sql);
    // The same on SQLite's own interface, for the bulk paths.
    detail::NativeStatement &NativeStatementFor(const QString &sql);
    void CheckInactive(const char *what) const;
    void CheckActive() const;
    void CheckCanModify() const;
    // This data set follows the master's current row (see Table::SetMasterLink).
    void RegisterDetailOf(DataSet &master);
    void UnregisterDetailOf(DataSet &master);
    // Reads all rows again and puts the cursor on the first; tells views and details.
    void Reload();
    // The column (in Columns()) of each field; -1 for calculated and lookup fields.
    int ColumnOf(const Field &field) const { return columnOfField_[field.Index()]; }
    const std::vector<ColumnInfo> &ColumnFacts() const { return columns_; }
    // Re-reads one row by its identity (after an insert whose defaults are not plain values).
    void ReadRow(Row &row, const QString &sql);

private:
    friend class Field;
    friend class Connection;
    friend class DataSource;

    Field &NewField(const QString &name, FieldType type, FieldKind kind, int size, bool declared);
    void ReleaseStatements();
    void LoadRows(bool readColumns);
    // LoadRows, keeping a damaged value's failure (no rows then) instead of throwing it.
    void KeepReadFailure(bool readColumns);
    // A stored value in the field's type, as the database reads it; throws DamagedValue.
    QVariant StoredValue(const detail::NativeStatement &query, int column, const Field &field, qint64 rowId,
                         int position) const;
    // The row as the user finds it in the file: by its key, or a query's row by its number.
    QString RowName(qint64 rowId, int position) const;
    void MapFields(const QStringList &columnNames, int offset);
    void CreateFieldsFromColumns();
    void CreateFieldsFromRecord(const QSqlRecord &record, int offset);
    void ResolveLookups();
    // The number of values a row holds (see Row).
    std::size_t ValueSlots() const;
    void RemoveDynamicFields();
    void ApplyFilter();
    void ApplySort();
    void CalculateRow(int row);
    void CalculateAll();

    // The value held for the field, valid until the rows or the lookup cache change.
    const QVariant &CurrentValue(const Field &field) const;
    const QVariant &RowValue(int row, const Field &field) const;
    void SetFieldValue(Field &field, const QVariant &value);
    int ActiveRow() const { return calcRow_ >= 0 ? calcRow_ : cur_; }

    void BeginInsert(bool append);
    void PostDetails();
    void AfterMove(int oldRow);
    void NotifyDetails();
    void Notify(DataEvent event, Field *field = nullptr);
    void AddSource(DataSource *source);
    void RemoveSource(DataSource *source);
    int FindRowById(qint64 id) const;

    Connection *connection_;
    QString name_;
    std::vector<std::unique_ptr<Field>> fields_;
    std::vector<Field *> fieldList_;
    QHash<QString, int> fieldIndex_; // by lower-case name
    QHash<QString, int> exactIndex_; // by the name as declared
    // Index + 1 of the field last found by a name whose text lies where the slot says: the
    // program looks the same literal names up row after row, and a hash of each costs more.
    mutable std::array<int, 64> recentFields_{};
    bool declaredFields_ = false;
    std::vector<int> columnOfField_;
    std::vector<ColumnInfo> columns_;
    bool hasCalcFields_ = false;

    std::vector<Row> rows_;
    int cur_ = -1;
    bool bof_ = true;
    bool eof_ = true;
    DataSetState state_ = DataSetState::Inactive;
    std::vector<QVariant> saved_;
    std::vector<char> changed_;
    bool modified_ = false;
    int rowBeforeInsert_ = -1;
    int calcRow_ = -1;
    std::exception_ptr readFailure_;

    QString indexFieldNames_;
    struct SortKey {
        QString field;
        bool descending;
    };
    std::vector<SortKey> sortKeys_;
    QString filter_;
    bool filtered_ = false;
    struct FilterTerm {
        QString field;
        bool notEqual;
        QVariant value;
    };
    std::vector<FilterTerm> filterTerms_;

    int disableCount_ = 0;
    bool notifyPending_ = false;
    std::vector<DataSource *> sources_;
    std::vector<DataSet *> details_;
    QHash<QString, QSqlQuery> statements_;
    std::map<QString, std::unique_ptr<detail::NativeStatement>> nativeStatements_;
};

// Posts the pending insert or edit of an open data set (an untouched one is cancelled); a closed
// one has none.
void PostPending(DataSet &dataSet);

// The views of a data set stay still while it lives (a walk over the rows or a bulk store moves
// no grid row by row) and show everything again at its end.
class ControlsDisabled {
public:
    explicit ControlsDisabled(DataSet &dataSet) : dataSet_(dataSet) { dataSet_.DisableControls(); }
    ~ControlsDisabled() { dataSet_.EnableControls(); }
    ControlsDisabled(const ControlsDisabled &) = delete;
    ControlsDisabled &operator=(const ControlsDisabled &) = delete;

private:
    DataSet &dataSet_;
};

} // namespace db
