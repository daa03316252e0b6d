#pragma once
// The data set navigator with the two buttons the program's editors show: insert a row before
// the current one, and delete the current row (asking "Delete record?" first when told to).
#include "platform/db/datasource.h"
#include <QWidget>

class QToolButton;

namespace vcl {

class DBNavigator : public QWidget {
    Q_OBJECT
public:
    explicit DBNavigator(QWidget *parent = nullptr);
    ~DBNavigator() override;

    void SetDataSource(db::DataSource *source);
    bool ConfirmDelete() const { return confirmDelete_; }
    void SetConfirmDelete(bool confirm) { confirmDelete_ = confirm; }

    QToolButton *InsertButton() const { return insert_; }
    QToolButton *DeleteButton() const { return delete_; }

    // What the two buttons do; each is the boundary of the user's action.
    void InsertClick();
    void DeleteClick();

private:
    void UpdateButtons();

    db::DataSource *source_ = nullptr;
    QList<QMetaObject::Connection> connections_;
    QToolButton *insert_;
    QToolButton *delete_;
    bool confirmDelete_ = true;
};

} // namespace vcl
