#pragma once
// The link between a data set and the views that show it (grids, edits, the statistics window):
// views connect to its signals and never to the data set itself, so the data set behind a source
// can be exchanged at run time.
#include "platform/db/dataset.h"
#include <QObject>

namespace db {

class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject *parent = nullptr);
    explicit DataSource(DataSet *dataSet, QObject *parent = nullptr);
    ~DataSource() override;

    DataSet *GetDataSet() const { return dataSet_; }
    // Attaches another data set (or none) and tells the views with dataSetReplaced.
    void SetDataSet(DataSet *dataSet);

signals:
    void dataSetReplaced();
    void activeChanged();
    void dataSetChanged();
    void scrolled();
    void recordChanged(db::Field *field); // null: the whole current row
    void stateChanged();
    void updateRecord();
    void layoutChanged();

private:
    friend class DataSet;
    void Receive(DataEvent event, Field *field);

    DataSet *dataSet_ = nullptr;
};

} // namespace db
