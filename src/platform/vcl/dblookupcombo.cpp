/*
 * Fills a combo box from the rows of one data set and ties the chosen row's key to a field of
 * another. Changes in the list rebuild the items and then look up the field's value again; changes
 * in the field only redo the lookup. A user's pick runs the other way, writing the item's key into
 * the field.
 */
#include "platform/vcl/dblookupcombo.h"
#include "platform/db/dataset.h"
#include "platform/vcl/guard.h"

namespace vcl {

DBLookupComboBox::DBLookupComboBox(QWidget *parent)
    : QComboBox(parent), link_(this, [this](db::Field *) { ShowValue(); }),
      listLink_(this, [this](db::Field *) { RefillList(); })
{
    setEditable(false);
    // As wide as its longest row, also when the rows come after the window was laid out.
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(this, &QComboBox::activated, this, [this](int index) { Choose(index); });
}

void DBLookupComboBox::SetDataSource(db::DataSource *source)
{
    link_.SetDataSource(source);
    ShowValue();
}

void DBLookupComboBox::SetDataField(const QString &fieldName)
{
    link_.SetFieldName(fieldName);
    ShowValue();
}

void DBLookupComboBox::SetListSource(db::DataSource *source)
{
    listLink_.SetDataSource(source);
    RefillList();
}

void DBLookupComboBox::SetKeyField(const QString &fieldName)
{
    keyField_ = fieldName;
    RefillList();
}

void DBLookupComboBox::SetListField(const QString &fieldName)
{
    listField_ = fieldName;
    RefillList();
}

db::Field *DBLookupComboBox::Field() const
{
    return link_.Field();
}

QVariant DBLookupComboBox::KeyValue() const
{
    return currentIndex() >= 0 ? itemData(currentIndex()) : QVariant();
}

void DBLookupComboBox::RefillList()
{
    showing_ = true;
    // Emptying and refilling moves the current index, since Qt selects the first item added to an
    // empty combo box. The closing ShowValue puts the selection back on the field's key.
    clear();
    const db::DataSet *list = listLink_.DataSource() ? listLink_.DataSource()->GetDataSet() : nullptr;
    const db::Field *key = list && list->Active() ? list->FindField(keyField_) : nullptr;
    const db::Field *shown = list && list->Active() ? list->FindField(listField_) : nullptr;
    if (key && shown)
        for (int row = 0; row < list->RecordCount(); ++row)
            addItem(shown->DisplayTextAt(row), key->ValueAt(row));
    showing_ = false;
    ShowValue();
}

void DBLookupComboBox::ShowValue()
{
    showing_ = true;
    const db::Field *field = Field();
    const QVariant value = field ? field->Value() : QVariant();
    // A null value matches no row, so the box goes blank. With duplicate keys the last row wins:
    // keys 3, 5, 5 and value 5 give index 2.
    int found = -1;
    for (int i = 0; i < count() && !value.isNull(); ++i)
        if (itemData(i) == value)
            found = i;
    setCurrentIndex(found);
    const db::DataSet *dataSet = DataSource() ? DataSource()->GetDataSet() : nullptr;
    setEnabled(dataSet && dataSet->Active());
    showing_ = false;
}

void DBLookupComboBox::Choose(int index)
{
    if (showing_ || index < 0)
        return;
    const QVariant key = itemData(index);
    const bool done = Guarded([this, &key] {
        db::Field *field = Field();
        if (!field)
            return;
        // The data set must be in edit state before the field takes a value.
        field->Owner().Edit();
        field->SetValue(key);
    });
    // After a refused write, the display returns to the key the field still holds.
    if (!done)
        ShowValue();
}

bool DBLookupComboBox::SelectKey(const QVariant &key)
{
    for (int i = 0; i < count(); ++i)
        if (itemData(i) == key) {
            // Setting the index from code does not emit activated, so Choose has to be called
            // directly.
            setCurrentIndex(i);
            Choose(i);
            return KeyValue() == key;
        }
    return false;
}

} // namespace vcl
