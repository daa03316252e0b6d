/*
 * Shows an insert and a delete button that act on the data set behind a data source. Signals from
 * the source re-evaluate which buttons are enabled, and each click looks the data set up afresh
 * and runs inside Guarded.
 */
#include "platform/vcl/dbnavigator.h"
#include "platform/db/dataset.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/guard.h"
#include <QHBoxLayout>
#include <QToolButton>

namespace vcl {

namespace {
QToolButton *NewButton(QWidget *parent, const QString &name, const QString &text, const QString &hint)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(hint);
    button->setFixedSize(25, 25);
    return button;
}
} // namespace

DBNavigator::DBNavigator(QWidget *parent) : QWidget(parent)
{
    insert_ = NewButton(this, QStringLiteral("InsertButton"), QStringLiteral("+"), QStringLiteral("Insert record"));
    delete_ = NewButton(this, QStringLiteral("DeleteButton"), QStringLiteral("\u2212"), QStringLiteral("Delete record"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(insert_);
    layout->addWidget(delete_);
    connect(insert_, &QToolButton::clicked, this, [this] { InsertClick(); });
    connect(delete_, &QToolButton::clicked, this, [this] { DeleteClick(); });
    UpdateButtons();
}

DBNavigator::~DBNavigator()
{
    // Disconnects while the members still exist; the base class would do so only after they are
    // gone, and the handlers use them.
    for (const auto &connection : connections_)
        disconnect(connection);
}

void DBNavigator::SetDataSource(db::DataSource *source)
{
    // The old source must be cut off first, or its later destruction would clear the pointer to
    // the new one.
    for (const auto &connection : connections_)
        disconnect(connection);
    connections_.clear();
    source_ = source;
    if (source_) {
        const auto update = [this] { UpdateButtons(); };
        connections_ << connect(source_, &db::DataSource::dataSetReplaced, this, update)
                     << connect(source_, &db::DataSource::activeChanged, this, update)
                     << connect(source_, &db::DataSource::dataSetChanged, this, update)
                     << connect(source_, &db::DataSource::stateChanged, this, update)
                     << connect(source_, &QObject::destroyed, this, [this] {
                            // The pointer is cleared before the update, so that UpdateButtons
                            // finds no source and disables both buttons instead of reading an
                            // object being destroyed.
                            source_ = nullptr;
                            connections_.clear();
                            UpdateButtons();
                        });
    }
    UpdateButtons();
}

void DBNavigator::UpdateButtons()
{
    const db::DataSet *dataSet = source_ ? source_->GetDataSet() : nullptr;
    const bool canModify = dataSet && dataSet->Active() && dataSet->CanModify();
    insert_->setEnabled(canModify);
    // Inserting works on an empty data set, but deleting needs a record: with 0 records and a
    // modifiable set, only the insert button is enabled.
    delete_->setEnabled(canModify && !dataSet->IsEmpty());
}

void DBNavigator::InsertClick()
{
    Guarded([this] {
        if (db::DataSet *dataSet = source_ ? source_->GetDataSet() : nullptr)
            dataSet->Insert();
    });
}

void DBNavigator::DeleteClick()
{
    Guarded([this] {
        db::DataSet *dataSet = source_ ? source_->GetDataSet() : nullptr;
        // Tested again at the click, before the question, so that nobody is asked about a record
        // that isn't there.
        if (!dataSet || !dataSet->Active() || dataSet->IsEmpty())
            return;
        // With confirmDelete_ off, the question is skipped and the record goes at once. Otherwise
        // No is the preset answer, and anything but a yes leaves the record alone.
        if (confirmDelete_ && !MessageYesNo(QStringLiteral("Delete record?"), DefaultButton::No))
            return;
        dataSet->Delete();
    });
}

} // namespace vcl
