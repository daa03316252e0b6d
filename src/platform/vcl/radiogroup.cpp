/*
 * Numbers radio buttons by position; a user's click arrives with that number at the virtual
 * Clicked. The plain group stores it and runs OnClick, while the data-aware one writes the
 * button's value to the field first. In the other direction the data link calls ShowValue, which
 * checks the button that matches the field's text.
 */
#include "platform/vcl/radiogroup.h"
#include "platform/db/dataset.h"
#include "platform/vcl/guard.h"
#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

namespace vcl {

RadioGroup::RadioGroup(const QString &caption, QWidget *parent) : QGroupBox(caption, parent)
{
    group_ = new QButtonGroup(this);
    layout_ = new QGridLayout(this);
    layout_->setContentsMargins(8, 4, 8, 4);
    layout_->setVerticalSpacing(2);
    connect(group_, &QButtonGroup::idClicked, this, [this](int index) { Clicked(index); });
}

void RadioGroup::SetItems(const QStringList &items)
{
    // Deleting a button also takes it out of the button group and the layout.
    qDeleteAll(buttons_);
    buttons_.clear();
    items_ = items;
    for (int i = 0; i < items_.size(); ++i) {
        auto *button = new QRadioButton(items_[i], this);
        group_->addButton(button, i);
        buttons_ << button;
    }
    Layout();
    // The choice survives when its position still exists: index 2 is kept with four new items and
    // becomes -1 with two.
    const int index = itemIndex_;
    itemIndex_ = -1;
    SetItemIndex(index < items_.size() ? index : -1);
}

void RadioGroup::SetColumns(int columns)
{
    columns_ = std::max(1, columns);
    Layout();
}

void RadioGroup::Layout()
{
    // Rounded up: 5 buttons in 2 columns give 3 per column, so button 3 lands in row 0 of column
    // 1.
    const int perColumn = (int(buttons_.size()) + columns_ - 1) / columns_;
    for (int i = 0; i < buttons_.size(); ++i)
        layout_->addWidget(buttons_[i], perColumn ? i % perColumn : 0, perColumn ? i / perColumn : 0);
}

void RadioGroup::SetItemIndex(int index)
{
    if (index < -1 || index >= items_.size())
        index = -1;
    itemIndex_ = index;
    // No button checked needs the group open for a moment.
    group_->setExclusive(false);
    // setChecked emits no idClicked, so a choice made from code runs neither Clicked nor OnClick.
    for (int i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setChecked(i == index);
    group_->setExclusive(true);
}

QRadioButton *RadioGroup::Button(int index) const
{
    return buttons_.value(index);
}

void RadioGroup::Clicked(int index)
{
    itemIndex_ = index;
    if (OnClick)
        Guarded(OnClick);
}

// ---- data-aware ----

DBRadioGroup::DBRadioGroup(const QString &caption, QWidget *parent)
    : RadioGroup(caption, parent), link_(this, [this](db::Field *) { ShowValue(); })
{
}

void DBRadioGroup::SetDataSource(db::DataSource *source)
{
    link_.SetDataSource(source);
    ShowValue();
}

void DBRadioGroup::SetDataField(const QString &fieldName)
{
    link_.SetFieldName(fieldName);
    ShowValue();
}

void DBRadioGroup::SetValues(const QStringList &values)
{
    values_ = values;
    ShowValue();
}

db::Field *DBRadioGroup::Field() const
{
    return link_.Field();
}

QString DBRadioGroup::ValueOf(int index) const
{
    return index < values_.size() ? values_[index] : Items().value(index);
}

void DBRadioGroup::ShowValue()
{
    const db::Field *field = Field();
    setEnabled(field != nullptr);
    // Stays -1 for no field, a null or a text no button has; among equal values the first button
    // wins.
    int found = -1;
    if (field && !field->IsNull()) {
        const QString text = field->AsString();
        for (int i = 0; i < Items().size() && found < 0; ++i)
            if (ValueOf(i) == text)
                found = i;
    }
    SetItemIndex(found);
}

void DBRadioGroup::Clicked(int index)
{
    const bool done = Guarded([this, index] {
        db::Field *field = Field();
        if (!field)
            return;
        field->Owner().Edit();
        field->SetAsString(ValueOf(index));
    });
    // Qt has already checked the clicked button, so after a failed write the field's value is
    // shown again and OnClick does not run.
    if (!done) {
        ShowValue();
        return;
    }
    RadioGroup::Clicked(index);
}

} // namespace vcl
