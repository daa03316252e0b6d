#pragma once
// A group box of radio buttons chosen by position (-1: none), and its data-aware form, which
// shows the button whose value string equals the field's text and writes the value of the
// button the user clicks.
#include "platform/vcl/fielddatalink.h"
#include <QGroupBox>
#include <QStringList>
#include <functional>

class QButtonGroup;
class QGridLayout;
class QRadioButton;

namespace vcl {

class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit RadioGroup(const QString &caption = {}, QWidget *parent = nullptr);

    void SetItems(const QStringList &items);
    const QStringList &Items() const { return items_; }
    // The buttons are laid out top to bottom in this many columns.
    void SetColumns(int columns);
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int index);
    QRadioButton *Button(int index) const;

    // Runs after the user clicked a button.
    std::function<void()> OnClick;

protected:
    virtual void Clicked(int index);

private:
    void Layout();

    QStringList items_;
    QList<QRadioButton *> buttons_;
    QButtonGroup *group_;
    QGridLayout *layout_;
    int columns_ = 1;
    int itemIndex_ = -1;
};

class DBRadioGroup : public RadioGroup {
    Q_OBJECT
public:
    explicit DBRadioGroup(const QString &caption = {}, QWidget *parent = nullptr);

    void SetDataSource(db::DataSource *source);
    void SetDataField(const QString &fieldName);
    // The value string of each button; without values a button's value is its caption.
    void SetValues(const QStringList &values);
    db::Field *Field() const;

protected:
    void Clicked(int index) override;

private:
    QString ValueOf(int index) const;
    void ShowValue();

    QStringList values_;
    FieldDataLink link_; // last: its connections go first
};

} // namespace vcl
