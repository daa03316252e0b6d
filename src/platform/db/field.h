#pragma once
// A field of a data set: a column of the rows (data), a value computed by the data set's
// OnCalcFields (calculated) or a value looked up by key in a table of any connection (lookup).
// The value accessors read and write the data set's current record.
#include "platform/db/error.h"
#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>

namespace db {

class DataSet;
class Table;

enum class FieldType {
    Integer,  // 32-bit whole number
    SmallInt, // 16-bit whole number
    AutoInc,  // 32-bit key assigned by the database, never reused; read-only
    Float,    // double
    String,   // text of at most Size characters (longer text is cut)
    Boolean,  // stored as 0 and 1
};

enum class FieldKind { Data, Calculated, Lookup };

class Field {
public:
    Field(DataSet &owner, QString name, FieldType type, FieldKind kind, int size);
    Field(const Field &) = delete;
    Field &operator=(const Field &) = delete;

    const QString &FieldName() const { return name_; }
    FieldType DataType() const { return type_; }
    FieldKind Kind() const { return kind_; }
    int Size() const { return size_; }
    int Index() const { return index_; }
    DataSet &Owner() const { return owner_; }
    bool IsNumeric() const;

    // Display properties; each setter tells the bound views.
    QString DisplayLabel() const { return label_.isEmpty() ? name_ : label_; }
    Field &SetDisplayLabel(const QString &label);
    int DisplayWidth() const { return displayWidth_; }
    Field &SetDisplayWidth(int characters);
    bool Visible() const { return visible_; }
    Field &SetVisible(bool visible);
    bool ReadOnly() const { return readOnly_; }
    Field &SetReadOnly(bool readOnly);
    const QString &DisplayFormat() const { return displayFormat_; }
    Field &SetDisplayFormat(const QString &format);

    // The current record's value. Reading an empty data set gives Null.
    QVariant Value() const;
    bool IsNull() const { return Value().isNull(); }
    QString AsString() const;
    int AsInteger() const;
    double AsFloat() const;
    bool AsBoolean() const;
    // The value as shown: through DisplayFormat for numbers, with the user's decimal separator;
    // "" for Null.
    QString DisplayText() const;

    // Assignments need the data set in edit or insert state (calculated fields: inside
    // OnCalcFields). Each one runs OnValidate, stores the value and runs OnChange, also when the
    // value equals the old one. Empty text stores Null; text that does not fit the type throws.
    // A number's text may have the user's decimal separator, a point or a comma.
    void SetValue(const QVariant &value);
    void SetAsString(const QString &text);
    void SetAsInteger(int value);
    void SetAsFloat(double value);
    void SetAsBoolean(bool value);
    void Clear();

    // Any row of the data set (0-based), for views; the row being edited shows its edit buffer.
    QVariant ValueAt(int row) const;
    QString DisplayTextAt(int row) const;

    // Lookup definition (lookup fields only).
    const QString &KeyFieldName() const { return keyField_; }
    Table *LookupDataSet() const { return lookupDataSet_; }
    const QString &LookupKeyFieldName() const { return lookupKeyField_; }
    const QString &LookupResultFieldName() const { return lookupResultField_; }
    // Reads the lookup table again (also done when the owning data set opens).
    void RefreshLookupList();

    // Runs before a value is stored, with the new value; throw to refuse it.
    std::function<void(Field &, const QVariant &newValue)> OnValidate;
    // Runs after every assignment.
    std::function<void(Field &)> OnChange;

    // Converts a value to this field's type (Null stays Null); throws when it does not fit.
    QVariant Convert(const QVariant &value) const;
    QString FormatValue(const QVariant &value) const;

private:
    friend class DataSet;
    void LookupSetup(const QString &keyField, Table &lookupDataSet, const QString &lookupKeyField,
                     const QString &lookupResultField);
    const QVariant &LookupValue(const QVariant &key) const;
    void Assign(const QVariant &value);
    void NotifyLayout();

    DataSet &owner_;
    QString name_;
    FieldType type_;
    FieldKind kind_;
    int size_;
    int index_ = -1;

    QString label_;
    int displayWidth_;
    bool visible_ = true;
    bool readOnly_ = false;
    QString displayFormat_;

    QString keyField_;
    int keyIndex_ = -1;
    Table *lookupDataSet_ = nullptr;
    QString lookupKeyField_;
    QString lookupResultField_;
    QHash<qint64, QVariant> lookupCache_;
};

} // namespace db
