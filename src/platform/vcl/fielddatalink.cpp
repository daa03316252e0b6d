/*
 * Funnels the signals of a data source into one callback for a control; the field is looked up by
 * name at each request, so no pointer to it is kept between calls.
 */
#include "platform/vcl/fielddatalink.h"
#include "platform/db/dataset.h"

namespace vcl {

FieldDataLink::FieldDataLink(QObject *control, std::function<void(db::Field *changed)> changed)
    : control_(control), changed_(std::move(changed))
{
}

FieldDataLink::~FieldDataLink()
{
    // The handlers capture this link but live as long as control_, so one left connected could
    // call into a destroyed link.
    Disconnect();
}

void FieldDataLink::Disconnect()
{
    for (const auto &connection : connections_)
        QObject::disconnect(connection);
    connections_.clear();
}

void FieldDataLink::SetDataSource(db::DataSource *source)
{
    // Also when the same source is set again: otherwise each signal would run changed_ twice.
    Disconnect();
    source_ = source;
    // changed_ does not run here, with a new source or with null.
    if (!source_)
        return;
    const auto whole = [this] { changed_(nullptr); };
    connections_ << QObject::connect(source_, &db::DataSource::dataSetReplaced, control_, whole)
                 << QObject::connect(source_, &db::DataSource::activeChanged, control_, whole)
                 << QObject::connect(source_, &db::DataSource::dataSetChanged, control_, whole)
                 << QObject::connect(source_, &db::DataSource::scrolled, control_, whole)
                 << QObject::connect(source_, &db::DataSource::stateChanged, control_, whole)
                 << QObject::connect(source_, &db::DataSource::recordChanged, control_,
                                     [this](db::Field *field) { changed_(field); })
                 << QObject::connect(source_, &QObject::destroyed, control_, [this] {
                        // Forgotten before changed_ runs, so Field() called from there gives null.
                        source_ = nullptr;
                        connections_.clear();
                        changed_(nullptr);
                    });
}

db::Field *FieldDataLink::Field() const
{
    const db::DataSet *dataSet = source_ ? source_->GetDataSet() : nullptr;
    return dataSet && dataSet->Active() ? dataSet->FindField(fieldName_) : nullptr;
}

} // namespace vcl
