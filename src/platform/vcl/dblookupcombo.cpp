#include "platform/vcl/dblookupcombo.h"
#include "platform/db/dataset.h"
#include "platform/vcl/guard.h"

namespace vcl {

DBLookupComboBox::DBLookupComboBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(false);
    connect(this, &QComboBox::activated, this, [this](int index) { Choose(index); });
}

DBLookupComboBox::~DBLookupComboBox()
{
    for (const auto &connection : sourceConnections_ + listConnections_)
        disconnect(connection);
}

void DBLookupComboBox::Connect(db::DataSource *source, QList<QMetaObject::Connection> &connections,
                               void (DBLookupComboBox::*update)())
{
    for (const auto &connection : connections)
        disconnect(connection);
    connections.clear();
    if (!source)
        return;
    const auto run = [this, update] { (this->*update)(); };
    connections << connect(source, &db::DataSource::dataSetReplaced, this, run)
                << connect(source, &db::DataSource::activeChanged, this, run)
                << connect(source, &db::DataSource::dataSetChanged, this, run)
                << connect(source, &db::DataSource::scrolled, this, run)
                << connect(source, &db::DataSource::recordChanged, this, run)
                << connect(source, &db::DataSource::stateChanged, this, run)
                << connect(source, &QObject::destroyed, this, [this, source, &connections, update] {
                       if (source_ == source)
                           source_ = nullptr;
                       if (listSource_ == source)
                           listSource_ = nullptr;
                       connections.clear();
                       (this->*update)();
                   });
}

void DBLookupComboBox::SetDataSource(db::DataSource *source)
{
    source_ = source;
    Connect(source, sourceConnections_, &DBLookupComboBox::ShowValue);
    ShowValue();
}

void DBLookupComboBox::SetDataField(const QString &fieldName)
{
    dataField_ = fieldName;
    ShowValue();
}

void DBLookupComboBox::SetListSource(db::DataSource *source)
{
    listSource_ = source;
    Connect(source, listConnections_, &DBLookupComboBox::RefillList);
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
    const db::DataSet *dataSet = source_ ? source_->GetDataSet() : nullptr;
    return dataSet && dataSet->Active() ? dataSet->FindField(dataField_) : nullptr;
}

QVariant DBLookupComboBox::KeyValue() const
{
    return currentIndex() >= 0 ? itemData(currentIndex()) : QVariant();
}

void DBLookupComboBox::RefillList()
{
    showing_ = true;
    clear();
    const db::DataSet *list = listSource_ ? listSource_->GetDataSet() : nullptr;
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
    int found = -1;
    for (int i = 0; i < count() && !value.isNull(); ++i)
        if (itemData(i) == value)
            found = i;
    setCurrentIndex(found);
    const db::DataSet *dataSet = source_ ? source_->GetDataSet() : nullptr;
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
        field->Owner().Edit();
        field->SetValue(key);
    });
    if (!done)
        ShowValue();
}

bool DBLookupComboBox::SelectKey(const QVariant &key)
{
    for (int i = 0; i < count(); ++i)
        if (itemData(i) == key) {
            setCurrentIndex(i);
            Choose(i);
            return KeyValue() == key;
        }
    return false;
}

} // namespace vcl
