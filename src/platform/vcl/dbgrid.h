#pragma once
// The data-aware grid: a table view on a data source whose current row is the data set's current
// row. Moving to another row posts the pending edit there first (a refused post keeps the row in
// edit and the cursor where it was); in-place edits write into the fields when the cell is left;
// Escape drops the cell's typed text, or cancels the row when nothing is typed; a new row nothing
// was typed into goes away when it is left. Every action the user starts here is a boundary:
// what it throws is shown once (a silent abort shows nothing) and goes no further.
//
// Columns are either one per visible field (the default, rebuilt when the fields change, keeping
// what was set on a column of the same field) or a fixed list (design columns or a loaded layout).
#include "platform/db/datasource.h"
#include <QColor>
#include <QFlags>
#include <QFont>
#include <QPainter>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <optional>
#include <vector>

class QIODevice;

namespace vcl {

enum class ColumnButtonStyle { Auto, Ellipsis };

struct ColumnTitle {
    std::optional<QString> caption; // none: the field's display label
    Qt::Alignment alignment = Qt::AlignLeft;
    std::optional<QFont> font; // none: the grid's font
    bool operator==(const ColumnTitle &) const = default;
};

struct GridColumn {
    QString fieldName;
    int width = -1; // pixels; -1: wide enough for the title and the field's text, in any language
    bool visible = true;
    bool readOnly = false;
    std::optional<Qt::Alignment> alignment; // none: numbers right, text left
    std::optional<QColor> color;            // cell background; none: the grid's
    ColumnTitle title;
    QStringList pickList; // a drop-down of these texts; typing other text stays possible
    int dropDownRows = 7;
    ColumnButtonStyle buttonStyle = ColumnButtonStyle::Auto;
    bool operator==(const GridColumn &) const = default;
};

enum class GridOption {
    Editing = 0x1,
    Titles = 0x2,
    Indicator = 0x4,
    ColumnResize = 0x8,
    ColLines = 0x10,
    RowLines = 0x20,
    Tabs = 0x40,
    CancelOnExit = 0x80,  // leaving the grid drops a new row nothing was typed into
    ConfirmDelete = 0x100, // Ctrl+Delete asks first
};
Q_DECLARE_FLAGS(GridOptions, GridOption)

// What the cell-drawing hook gets, after the grid drew the cell.
struct DrawCellArgs {
    QPainter &canvas;
    QRect rect;
    db::Field &field;
    int row;           // the data set's row drawn (0-based)
    bool selected;     // the current cell
    QColor brushColor; // the background the grid gave the cell
    QColor textColor;
};

class DBGridModel;
class DBGridDelegate;

class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget *parent = nullptr);
    ~DBGrid() override;

    db::DataSource *DataSource() const { return source_; }
    void SetDataSource(db::DataSource *source);
    db::DataSet *DataSet() const;

    GridOptions Options() const { return options_; }
    void SetOptions(GridOptions options);

    // Columns in display order.
    int ColumnCount() const { return int(columns_.size()); }
    const GridColumn &Column(int index) const;
    void SetColumn(int index, const GridColumn &column);
    // The first column of that field (names without regard to case); -1 when none.
    int FindColumn(const QString &fieldName) const;
    // A fixed list of columns; an empty list goes back to one column per visible field.
    void SetColumns(const std::vector<GridColumn> &columns);
    bool CustomColumns() const { return custom_; }
    // The column's field in the data set, when open and present.
    db::Field *ColumnField(int index) const;
    QString ColumnTitleText(int index) const;
    // Width in pixels as shown.
    int ColumnPixelWidth(int index) const;
    // The width that shows every visible column without scrolling sideways.
    int FittingWidth() const;

    // The column layout as one stream (the maingrid.ini file). Loading reads the whole stream
    // first and throws win::FileError for one it cannot read, keeping the columns it had.
    void SaveColumnsToStream(QIODevice &stream) const;
    void LoadColumnsFromStream(QIODevice &stream);
    void SaveColumnsToFile(const QString &path) const;
    void LoadColumnsFromFile(const QString &path);

    // The current column and its field.
    int SelectedIndex() const;
    void SetSelectedIndex(int column);
    db::Field *SelectedField() const;

    // Events; each runs inside the grid's boundary.
    std::function<void(const DrawCellArgs &)> OnDrawDataCell;
    std::function<void()> OnEditButtonClick; // the ellipsis button of the current cell
    std::function<void()> OnDblClick;
    std::function<void(int column, Qt::KeyboardModifiers modifiers)> OnTitleClick;

    // Takes the focus on the current row's first column the user may edit, so that what is typed
    // next goes there (a command that inserted a row calls it).
    void FocusFirstEditableColumn();

    // The grid's actions, as its keys run them (Insert, Ctrl+Delete, Escape).
    void InsertRow();
    void DeleteRow();
    void CancelRow();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

protected slots:
    void commitData(QWidget *editor) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class DBGridModel;
    friend class DBGridDelegate;
    friend class CursorSelectionModel;

    void Attach();
    void RebuildColumns();
    void ApplyColumnLayout();
    int DefaultWidth(int index) const;
    void ActiveChanged();
    void DataSetChanged();
    void SyncCurrentRow();
    // Moves the data set to a row of the view; false when the move was refused.
    bool MoveToRow(int &row);
    // Writes the open editor's typed text into its field and closes it; throws when the text is
    // refused (the editor stays open with it).
    void FinishEditing();
    void WriteEditor(QWidget *editor);
    QWidget *OpenEditor() const;
    bool CanEditColumn(int column) const;
    bool CanModify() const;
    void RecordChanged(db::Field *field);
    void LeaveGrid();
    void EditButtonClicked();

    db::DataSource *source_ = nullptr;
    QList<QMetaObject::Connection> sourceConnections_;
    DBGridModel *model_;
    DBGridDelegate *delegate_;
    GridOptions options_;
    std::vector<GridColumn> columns_;
    bool custom_ = false;
    bool syncing_ = false;
    bool keepEditor_ = false;
    bool committing_ = false;
    int selectedColumn_ = 0;
    Qt::KeyboardModifiers titleModifiers_;
};

} // namespace vcl

Q_DECLARE_OPERATORS_FOR_FLAGS(vcl::GridOptions)
