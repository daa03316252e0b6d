/*
 * Keeps a data source registered with one data set at most and turns each event the set passes to
 * Receive into the matching Qt signal. The destructor withdraws the registration, so the set is
 * not left holding a dead pointer.
 */
#include "platform/db/datasource.h"

namespace db {

DataSource::DataSource(QObject *parent) : QObject(parent) {}

DataSource::DataSource(DataSet *dataSet, QObject *parent) : QObject(parent)
{
    SetDataSet(dataSet);
}

DataSource::~DataSource()
{
    if (dataSet_)
        dataSet_->RemoveSource(this);
}

void DataSource::SetDataSet(DataSet *dataSet)
{
    // Attaching the same set again neither registers this source twice nor makes the views rebuild
    // for nothing.
    if (dataSet_ == dataSet)
        return;
    if (dataSet_)
        dataSet_->RemoveSource(this);
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->AddSource(this);
    emit dataSetReplaced();
}

void DataSource::Receive(DataEvent event, Field *field)
{
    switch (event) {
    case DataEvent::ActiveChanged:
        emit activeChanged();
        break;
    case DataEvent::DataSetChanged:
        emit dataSetChanged();
        break;
    case DataEvent::Scrolled:
        emit scrolled();
        break;
    case DataEvent::RecordChanged:
        emit recordChanged(field);
        break;
    case DataEvent::StateChanged:
        emit stateChanged();
        break;
    case DataEvent::UpdateRecord:
        emit updateRecord();
        break;
    case DataEvent::LayoutChanged:
        emit layoutChanged();
        break;
    }
}

} // namespace db
