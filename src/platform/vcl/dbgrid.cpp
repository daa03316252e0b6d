/*
 * Shows a data set's rows in a table view and edits them through the data set's cursor. The model
 * reads fields by row, the delegate makes and fills the cell editors, and the selection model
 * turns a change of the current cell into MoveToRow, so that the cursor moves first and the cell
 * follows. The source's signals come back through methods such as DataSetChanged and
 * SyncCurrentRow. While syncing_ is set, a new current cell moves no cursor and a resized header
 * section is not stored as a width. WriteEditor puts an editor's content into the field.
 */
#include "platform/vcl/dbgrid.h"
#include "platform/db/dataset.h"
#include "platform/db/table.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/guard.h"
#include "platform/win/sysutils.h"
#include "platform/win/userformat.h"
#include "platform/win/wholefile.h"
#include <QAbstractTableModel>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QStyle>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolButton>

namespace vcl {

namespace {

// The editor carries its starting text or index under these property names. EditorModified
// compares against them, and WriteEditor renews them after a successful write, so that the same
// entry is not written twice.
const char *const kInitialText = "kortelo_initialText";
const char *const kInitialIndex = "kortelo_initialIndex";
// Text fields up to this many characters are codes and names that a default column shows whole.
constexpr int kWholeTextSize = 20;

// The text a field's value is edited as (no display format: the number as it is stored, with the
// user's decimal separator).
QString EditText(const db::Field &field, int row)
{
    const QVariant value = field.ValueAt(row);
    if (value.isNull())
        return {};
    if (field.DataType() == db::FieldType::Float)
        return win::WithUserDecimalSeparator(win::FloatToStr(value.toDouble()));
    return field.Convert(value).toString();
}

// The small pictures of the row indicator: the current row, a row in edit, a new row.
QPixmap IndicatorPicture(db::DataSetState state, const QColor &color)
{
    QPixmap picture(10, 12);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(color);
    painter.setBrush(color);
    if (state == db::DataSetState::Edit) {
        painter.drawLine(5, 1, 5, 10);
        painter.drawLine(3, 1, 7, 1);
        painter.drawLine(3, 10, 7, 10);
    } else if (state == db::DataSetState::Insert) {
        painter.drawLine(5, 2, 5, 10);
        painter.drawLine(1, 6, 9, 6);
        painter.drawLine(2, 3, 8, 9);
        painter.drawLine(8, 3, 2, 9);
    } else {
        // States other than Edit and Insert all get the arrow, so a row at rest and a data set in
        // some other state look the same.
        const QPoint arrow[] = {{2, 1}, {8, 6}, {2, 11}};
        painter.drawPolygon(arrow, 3);
    }
    return picture;
}

// A line edit with the ellipsis button at its right end.
class EllipsisEdit : public QLineEdit {
public:
    EllipsisEdit(QWidget *parent, const std::function<void()> &onClick) : QLineEdit(parent)
    {
        button_ = new QToolButton(this);
        button_->setObjectName(QStringLiteral("EditButton"));
        button_->setText(QStringLiteral("..."));
        button_->setCursor(Qt::ArrowCursor);
        // A click on the button leaves the keyboard focus in the text.
        button_->setFocusPolicy(Qt::NoFocus);
        QObject::connect(button_, &QToolButton::clicked, this, onClick);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLineEdit::resizeEvent(event);
        // The button is a square at the right end, and the text margin is as wide, so that long
        // text is not hidden under it. At 80 by 17 pixels the button begins at x = 63 and the text
        // has the 63 pixels before it.
        const int side = height();
        button_->setGeometry(width() - side, 0, side, side);
        setTextMargins(0, 0, side, 0);
    }

private:
    QToolButton *button_;
};

QString EditorText(QWidget *editor)
{
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        return line->text();
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        return combo->currentText();
    return {};
}

bool EditorModified(QWidget *editor)
{
    // A combo box that cannot be typed into is a lookup and is compared by index, since two
    // entries can show the same text and have different keys. Other editors are compared by text,
    // so typing something and then restoring the old text counts as no change.
    if (auto *combo = qobject_cast<QComboBox *>(editor); combo && !combo->isEditable())
        return combo->currentIndex() != editor->property(kInitialIndex).toInt();
    return EditorText(editor) != editor->property(kInitialText).toString();
}

QString AlignmentName(Qt::Alignment alignment)
{
    // Tested in this order, with "left" for whatever is neither right nor centred; ReadAlignment
    // turns the three names back.
    if (alignment & Qt::AlignRight)
        return QStringLiteral("right");
    if (alignment & Qt::AlignHCenter)
        return QStringLiteral("center");
    return QStringLiteral("left");
}

} // namespace

// ---- the model: rows of the data set, the grid's columns ----

class DBGridModel : public QAbstractTableModel {
public:
    explicit DBGridModel(DBGrid &grid) : QAbstractTableModel(&grid), grid_(grid) {}

    int rowCount(const QModelIndex &parent = {}) const override
    {
        const db::DataSet *dataSet = grid_.DataSet();
        // Without an active data set there are no rows. columnCount does not ask for one, so
        // custom columns keep their headings over an empty grid.
        return parent.isValid() || !dataSet || !dataSet->Active() ? 0 : dataSet->RecordCount();
    }

    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : grid_.ColumnCount();
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Between a change of the data and the next reset an index can lie past the end: with the
        // count down to 9, row 9 gives an empty value here and no field is asked for it.
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const GridColumn &column = grid_.Column(index.column());
        const db::Field *field = grid_.ColumnField(index.column());
        switch (role) {
        case Qt::DisplayRole:
            return field ? field->DisplayTextAt(index.row()) : QString();
        case Qt::EditRole:
            return field ? EditText(*field, index.row()) : QString();
        case Qt::TextAlignmentRole: {
            Qt::Alignment alignment = column.alignment.value_or(
                field && field->IsNumeric() ? Qt::AlignRight : Qt::AlignLeft);
            return QVariant::fromValue(alignment | Qt::AlignVCenter);
        }
        case Qt::BackgroundRole:
            return column.color ? QVariant(*column.color) : QVariant();
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Vertical) {
            const db::DataSet *dataSet = grid_.DataSet();
            // RecNo counts from 1 and sections from 0, so record 3 has its picture at section 2. A
            // RecNo of 0, no current row, matches no section.
            if (role == Qt::DecorationRole && dataSet && dataSet->Active() && section == dataSet->RecNo() - 1)
                return IndicatorPicture(dataSet->State(), grid_.palette().color(QPalette::WindowText));
            if (role == Qt::DisplayRole)
                return QString();
            return {};
        }
        if (section < 0 || section >= grid_.ColumnCount())
            return {};
        const ColumnTitle &title = grid_.Column(section).title;
        switch (role) {
        case Qt::DisplayRole:
            return grid_.ColumnTitleText(section);
        case Qt::FontRole:
            return title.font ? QVariant(*title.font) : QVariant();
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(title.alignment | Qt::AlignVCenter);
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Asked anew at each call, so a changed option, field or data set decides about editing
        // without a reset of the model.
        if (index.isValid() && grid_.CanEditColumn(index.column()))
            flags |= Qt::ItemIsEditable;
        return flags;
    }

    // The header's own resizing while the model resets is no user's choice of widths.
    void BeginReset()
    {
        // One member keeps the former value, so these pairs may follow one another but must not
        // nest: an inner BeginReset would save true, and syncing_ would stay set after the outer
        // EndReset.
        wasSyncing_ = grid_.syncing_;
        grid_.syncing_ = true;
        beginResetModel();
    }
    void EndReset()
    {
        endResetModel();
        grid_.syncing_ = wasSyncing_;
    }

    void RowChanged(int row)
    {
        // Callers pass RecNo() - 1, which is -1 without a current row; that and a row past the end
        // are dropped here. Without columns there would be no valid index to announce.
        if (row >= 0 && row < rowCount() && columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }

    void HeadersChanged()
    {
        // The ranges end at count - 1, so an empty side is skipped; it would otherwise be
        // announced as 0 to -1.
        if (columnCount() > 0)
            emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
        if (rowCount() > 0)
            emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
    }

private:
    DBGrid &grid_;
    bool wasSyncing_ = false;
};

// ---- the delegate: the cell editors and the drawing hook ----

class DBGridDelegate : public QStyledItemDelegate {
public:
    explicit DBGridDelegate(DBGrid &grid) : QStyledItemDelegate(&grid), grid_(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        db::DataSet *dataSet = grid_.DataSet();
        db::Field *field = grid_.ColumnField(index.column());
        // Edit() and the later write act on the row at the cursor. An editor on another row would
        // put its text into the wrong record, so none is made there.
        if (!dataSet || !field || index.row() != dataSet->RecNo() - 1)
            return nullptr;
        // The row goes into edit when its cell editor opens; a refusal keeps it closed.
        if (!Guarded([dataSet] { dataSet->Edit(); }))
            return nullptr;
        const GridColumn &column = grid_.Column(index.column());
        if (field->Kind() == db::FieldKind::Lookup) {
            // Each entry shows the result field's text and holds the key as its data, which
            // WriteEditor stores in the key field. That this combo box is not editable is the mark
            // by which setEditorData, EditorModified and WriteEditor know a lookup. Without an
            // active list it opens with no entries.
            auto *combo = new QComboBox(parent);
            combo->setMaxVisibleItems(column.dropDownRows);
            if (db::Table *list = field->LookupDataSet(); list && list->Active()) {
                const db::Field &key = list->FieldByName(field->LookupKeyFieldName());
                const db::Field &result = list->FieldByName(field->LookupResultFieldName());
                for (int row = 0; row < list->RecordCount(); ++row)
                    combo->addItem(result.DisplayTextAt(row), key.ValueAt(row));
            }
            return combo;
        }
        if (!column.pickList.isEmpty()) {
            auto *combo = new QComboBox(parent);
            // Text outside the pick list may be typed too. Being editable also sends this combo
            // box down the text path when it is filled, compared and written.
            combo->setEditable(true);
            combo->addItems(column.pickList);
            combo->setMaxVisibleItems(column.dropDownRows);
            return combo;
        }
        QLineEdit *line = column.buttonStyle == ColumnButtonStyle::Ellipsis
            ? new EllipsisEdit(parent, [grid = &grid_] { grid->EditButtonClicked(); })
            : new QLineEdit(parent);
        if (field->DataType() == db::FieldType::String && field->Size() > 0)
            line->setMaxLength(field->Size());
        line->setFrame(false);
        return line;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        db::Field *field = grid_.ColumnField(index.column());
        if (!field)
            return;
        if (auto *combo = qobject_cast<QComboBox *>(editor); combo && !combo->isEditable()) {
            const db::Field &key = field->Owner().FieldByName(field->KeyFieldName());
            const QVariant value = key.ValueAt(index.row());
            // -1 leaves the combo box without a choice: the key is null, or the list does not have
            // it. The loop runs on after a match, so of several entries with the same key the last
            // one is chosen.
            int found = -1;
            for (int i = 0; i < combo->count() && !value.isNull(); ++i)
                if (combo->itemData(i) == value)
                    found = i;
            combo->setCurrentIndex(found);
            editor->setProperty(kInitialIndex, found);
            return;
        }
        const QString text = EditText(*field, index.row());
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->setText(text);
        else if (auto *combo = qobject_cast<QComboBox *>(editor))
            combo->setCurrentText(text);
        // Renewed at each filling. When RecordChanged fills an open editor again, the editor
        // counts as unmodified from then on, and closing it writes nothing.
        editor->setProperty(kInitialText, text);
    }

    // The grid writes the fields itself (commitData), so that a refused text keeps the editor.
    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The ordinary cell is drawn first and the handler draws over it; without a handler this
        // is all.
        QStyledItemDelegate::paint(painter, option, index);
        if (!grid_.OnDrawDataCell)
            return;
        db::Field *field = grid_.ColumnField(index.column());
        if (!field)
            return;
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette::ColorGroup group = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
        // The handler is given the colours to match the cell: the highlight comes before the
        // column's own colour, and that before the palette's base.
        QColor brush = option.palette.color(group, QPalette::Base);
        if (selected)
            brush = option.palette.color(group, QPalette::Highlight);
        else if (const QVariant background = index.data(Qt::BackgroundRole); background.isValid())
            brush = background.value<QColor>();
        const QColor text = option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
        // Saved around the handler, so that a pen, brush or clip it sets does not carry over into
        // the cells drawn next. The clip keeps its drawing inside this cell.
        painter->save();
        painter->setClipRect(option.rect);
        win::IgnoreFailure<win::AnyFailure>(
            "a failing picture leaves the cell as the grid drew it; a message would repeat with every repaint",
            [&] { grid_.OnDrawDataCell(DrawCellArgs{*painter, option.rect, *field, index.row(), selected, brush, text}); });
        painter->restore();
    }

private:
    DBGrid &grid_;
};

// ---- the selection: the current cell follows the data set's cursor ----

class CursorSelectionModel : public QItemSelectionModel {
public:
    CursorSelectionModel(DBGrid &grid, QAbstractItemModel *model) : QItemSelectionModel(model, &grid), grid_(grid) {}

    void setCurrentIndex(const QModelIndex &index, QItemSelectionModel::SelectionFlags) override
    {
        const db::DataSet *dataSet = grid_.DataSet();
        // Within the cursor's row, or while the grid itself is placing the cell, nothing has to
        // move in the data set and the cell is set at once. Other rows go through MoveToRow first,
        // which may write an open editor and may refuse.
        if (grid_.syncing_ || !index.isValid() || !dataSet || index.row() == dataSet->RecNo() - 1) {
            MakeCurrent(index);
            return;
        }
        int row = index.row();
        if (!grid_.MoveToRow(row))
            return; // refused: the cursor and the current cell stay
        // The index is built anew because MoveToRow may have changed `row`: dropping an empty new
        // row renumbers the rows below it.
        MakeCurrent(model()->index(row, index.column()));
    }

    // The only selection is the current cell.
    void select(const QItemSelection &, QItemSelectionModel::SelectionFlags) override {}

private:
    void MakeCurrent(const QModelIndex &index)
    {
        // Remembered apart from the current index, which a model reset clears; SelectedIndex falls
        // back on it, so the user stays in the same column.
        if (index.isValid())
            grid_.selectedColumn_ = index.column();
        // NoUpdate keeps the base class from selecting through the virtual select(), which does
        // nothing in this class. The base's select() is then named outright to select the cell.
        QItemSelectionModel::setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        QItemSelectionModel::select(QItemSelection(index, index), QItemSelectionModel::ClearAndSelect);
    }

    DBGrid &grid_;
};

// ---- the grid ----

DBGrid::DBGrid(QWidget *parent) : QTableView(parent)
{
    model_ = new DBGridModel(*this);
    delegate_ = new DBGridDelegate(*this);
    setModel(model_);
    // Must come after setModel, which installs a selection model of its own and would replace this
    // one.
    setSelectionModel(new CursorSelectionModel(*this, model_));
    setItemDelegate(delegate_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setWordWrap(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(4);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setFixedWidth(14);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    // sectionClicked does not tell which keys were held, so eventFilter notes them from the mouse
    // events for OnTitleClick.
    horizontalHeader()->viewport()->installEventFilter(this);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (OnTitleClick)
            Guarded([&] { OnTitleClick(section, titleModifiers_); });
    });
    // Resizes by the grid itself run with syncing_ set. What is left is the user dragging a
    // heading, and that width is kept.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (!syncing_ && section >= 0 && section < ColumnCount())
            columns_[section].width = size;
    });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        // Focus going to another control of the same window; another window taking it (a
        // picker the grid's own handler opened) is no leaving.
        const bool wasHere = old && (old == this || isAncestorOf(old));
        const bool isHere = now && (now == this || isAncestorOf(now));
        // A null `now`, when the whole application loses the focus, is no leaving either.
        if (wasHere && now && !isHere && now->window() == window())
            LeaveGrid();
    });
    SetOptions(GridOption::Editing | GridOption::Titles | GridOption::Indicator | GridOption::ColumnResize
               | GridOption::ColLines | GridOption::RowLines | GridOption::ConfirmDelete | GridOption::CancelOnExit);
}

DBGrid::~DBGrid()
{
    // The lambdas use members that are destroyed before QObject's destructor would cut these
    // connections, so a signal arriving in between would reach a half-destroyed grid.
    for (const auto &connection : sourceConnections_)
        disconnect(connection);
}

db::DataSet *DBGrid::DataSet() const
{
    return source_ ? source_->GetDataSet() : nullptr;
}

void DBGrid::SetDataSource(db::DataSource *source)
{
    for (const auto &connection : sourceConnections_)
        disconnect(connection);
    sourceConnections_.clear();
    source_ = source;
    if (source_) {
        // The signals differ in how much they redo: a replaced, opened or closed data set rebuilds
        // columns and rows, dataSetChanged resets the rows, scrolled moves the current cell, and
        // stateChanged refreshes the headers with the indicator picture.
        sourceConnections_ << connect(source_, &db::DataSource::dataSetReplaced, this, [this] { ActiveChanged(); })
                           << connect(source_, &db::DataSource::activeChanged, this, [this] { ActiveChanged(); })
                           << connect(source_, &db::DataSource::dataSetChanged, this, [this] { DataSetChanged(); })
                           << connect(source_, &db::DataSource::scrolled, this, [this] {
                                  SyncCurrentRow();
                                  viewport()->update();
                              })
                           << connect(source_, &db::DataSource::recordChanged, this,
                                      [this](db::Field *field) { RecordChanged(field); })
                           << connect(source_, &db::DataSource::stateChanged, this, [this] { model_->HeadersChanged(); })
                           << connect(source_, &db::DataSource::updateRecord, this, [this] { FinishEditing(); })
                           << connect(source_, &db::DataSource::layoutChanged, this, [this] { RebuildColumns(); })
                           << connect(source_, &QObject::destroyed, this, [this] {
                                  // Cleared before ActiveChanged, whose methods ask DataSet();
                                  // with the pointer still set they would call into a destroyed
                                  // source.
                                  source_ = nullptr;
                                  sourceConnections_.clear();
                                  ActiveChanged();
                              });
    }
    ActiveChanged();
}

void DBGrid::SetOptions(GridOptions options)
{
    options_ = options;
    setEditTriggers(options & GridOption::Editing
                        ? QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::SelectedClicked
                        : QAbstractItemView::NoEditTriggers);
    horizontalHeader()->setVisible(options & GridOption::Titles);
    verticalHeader()->setVisible(options & GridOption::Indicator);
    horizontalHeader()->setSectionResizeMode(options & GridOption::ColumnResize ? QHeaderView::Interactive
                                                                                : QHeaderView::Fixed);
    // The view has a single switch for its lines, so either of the two options shows both the
    // column and the row lines.
    setShowGrid(options & (GridOption::ColLines | GridOption::RowLines));
    setTabKeyNavigation(options & GridOption::Tabs);
}

// ---- columns ----

const GridColumn &DBGrid::Column(int index) const
{
    return columns_.at(index);
}

void DBGrid::SetColumn(int index, const GridColumn &column)
{
    // An index out of range throws. With default columns the new settings last while the field
    // stays visible: RebuildColumns copies them over by field name, but sets the name and the
    // visibility anew.
    columns_.at(index) = column;
    model_->HeadersChanged();
    ApplyColumnLayout();
    viewport()->update();
}

int DBGrid::FindColumn(const QString &fieldName) const
{
    for (int i = 0; i < ColumnCount(); ++i)
        if (columns_[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void DBGrid::SetColumns(const std::vector<GridColumn> &columns)
{
    // An empty list means the default columns: custom_ goes off and RebuildColumns makes them from
    // the data set's visible fields, with no earlier widths to take over.
    custom_ = !columns.empty();
    model_->BeginReset();
    columns_ = columns;
    if (!custom_)
        columns_.clear();
    model_->EndReset();
    RebuildColumns();
}

db::Field *DBGrid::ColumnField(int index) const
{
    const db::DataSet *dataSet = DataSet();
    if (!dataSet || index < 0 || index >= ColumnCount())
        return nullptr;
    // Null is an ordinary answer: a column naming a field the data set does not have stays in the
    // grid, shows empty cells and cannot be edited.
    return dataSet->FindField(columns_[index].fieldName);
}

QString DBGrid::ColumnTitleText(int index) const
{
    const GridColumn &column = Column(index);
    // What counts is whether a caption was set, not its text, so an empty caption gives an empty
    // heading and does not fall through to the field's label.
    if (column.title.caption)
        return *column.title.caption;
    if (const db::Field *field = ColumnField(index))
        return field->DisplayLabel();
    return column.fieldName;
}

int DBGrid::DefaultWidth(int index) const
{
    const db::Field *field = ColumnField(index);
    if (!field)
        return 64;
    // A short text (a code) is shown whole, whatever its display width says; a longer one and a
    // number take their display width.
    int characters = field->DisplayWidth();
    if (field->DataType() == db::FieldType::String && field->Size() <= kWholeTextSize)
        characters = std::max(characters, field->Size());
    // Example: a code of size 12 with display width 8 counts 12 characters. With digits 7 pixels
    // wide and a focus margin of 2, that makes 12 * 7 + 2 * (2 + 1) = 90 pixels, and a heading
    // that needs 110 raises it to 110.
    const int cellMargins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    int width = characters * fontMetrics().horizontalAdvance(QLatin1Char('0')) + cellMargins;
    // The title as the header itself measures it, in its font and the language in use.
    if (options_ & GridOption::Titles)
        width = std::max(width, horizontalHeader()->sectionSizeHint(index));
    return width;
}

int DBGrid::ColumnPixelWidth(int index) const
{
    const GridColumn &column = Column(index);
    // A negative width means that none was set, and the width is worked out at each call. Zero is
    // a width like any other.
    return column.width >= 0 ? column.width : DefaultWidth(index);
}

int DBGrid::FittingWidth() const
{
    // Room for the vertical scroll bar is counted whether or not it is showing, so a window sized
    // by this need not grow when more rows come.
    int width = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    if (verticalHeader()->isVisible())
        width += verticalHeader()->width();
    for (int i = 0; i < ColumnCount(); ++i)
        if (columns_[i].visible)
            width += ColumnPixelWidth(i);
    return width;
}

void DBGrid::RebuildColumns()
{
    if (!custom_) {
        std::vector<GridColumn> columns;
        if (const db::DataSet *dataSet = DataSet()) {
            for (const db::Field *field : dataSet->Fields()) {
                if (!field->Visible())
                    continue;
                // Settings go with the field name and not with the position, so a width the user
                // chose survives when fields are reordered or others appear.
                const int old = FindColumn(field->FieldName());
                GridColumn column = old >= 0 ? columns_[old] : GridColumn{};
                column.fieldName = field->FieldName();
                column.visible = true;
                columns.push_back(column);
            }
        }
        // A reset costs the view its current cell and an open editor, so it is done for a real
        // difference, and the current cell is set again after it.
        if (columns != columns_) {
            model_->BeginReset();
            columns_ = std::move(columns);
            model_->EndReset();
            SyncCurrentRow();
        }
    }
    // Runs also with unchanged columns, since a field's label or display width may be what
    // changed.
    model_->HeadersChanged();
    ApplyColumnLayout();
    viewport()->update();
}

void DBGrid::ApplyColumnLayout()
{
    const bool wasSyncing = syncing_;
    // Without the flag sectionResized would store these widths as the user's choice. A column left
    // at -1 and laid out at 90 pixels would become a fixed 90 and stop following its heading. The
    // former value is put back, so this can run inside another such stretch.
    syncing_ = true;
    for (int i = 0; i < ColumnCount(); ++i) {
        setColumnHidden(i, !columns_[i].visible);
        horizontalHeader()->resizeSection(i, ColumnPixelWidth(i));
    }
    syncing_ = wasSyncing;
}

// ---- following the data set ----

void DBGrid::ActiveChanged()
{
    // RebuildColumns does not reset the model when the columns come out equal, so DataSetChanged
    // follows to reset the rows in either case.
    RebuildColumns();
    DataSetChanged();
}

void DBGrid::DataSetChanged()
{
    // Read before the reset, which clears the current index.
    const int column = SelectedIndex();
    model_->BeginReset();
    model_->EndReset();
    ApplyColumnLayout();
    if (column >= 0 && column < ColumnCount())
        SetSelectedIndex(column);
    SyncCurrentRow();
}

void DBGrid::SyncCurrentRow()
{
    const db::DataSet *dataSet = DataSet();
    // With RecNo 0 there is no row to stand on, so the current cell is left as it is.
    if (!dataSet || !dataSet->Active() || dataSet->RecNo() == 0 || ColumnCount() == 0)
        return;
    const int row = dataSet->RecNo() - 1;
    int column = std::max(0, SelectedIndex());
    // Looks to the right for a visible column and stops at the last one in any case. With columns
    // 0 and 1 hidden and column 0 remembered, the cell goes to column 2.
    while (column < ColumnCount() - 1 && isColumnHidden(column))
        ++column;
    const QModelIndex index = model_->index(row, column);
    if (currentIndex() != index) {
        const bool wasSyncing = syncing_;
        syncing_ = true;
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        syncing_ = wasSyncing;
    }
    // Done also when the index is unchanged, because the user may have scrolled the current row
    // out of view.
    scrollTo(index);
    model_->HeadersChanged();
}

void DBGrid::RecordChanged(db::Field *field)
{
    const db::DataSet *dataSet = DataSet();
    if (!dataSet)
        return;
    model_->RowChanged(dataSet->RecNo() - 1);
    if (QWidget *editor = OpenEditor()) {
        // An open editor is filled again, losing what was typed, when the whole row changed
        // (null), when its own field did, or when the key behind a lookup did. A change of another
        // field leaves the typed text alone.
        db::Field *edited = ColumnField(currentIndex().column());
        if (!field || field == edited
            || (edited && edited->Kind() == db::FieldKind::Lookup
                && field->FieldName().compare(edited->KeyFieldName(), Qt::CaseInsensitive) == 0))
            delegate_->setEditorData(editor, currentIndex());
    }
}

int DBGrid::SelectedIndex() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.column() : (ColumnCount() > 0 ? selectedColumn_ : -1);
}

void DBGrid::SetSelectedIndex(int column)
{
    if (column < 0 || column >= ColumnCount())
        return;
    // Stored before the index is made: without rows the index is invalid and the method ends
    // there, and SyncCurrentRow uses the stored column once there is a row.
    selectedColumn_ = column;
    const QModelIndex index = model_->index(std::max(0, currentIndex().row()), column);
    if (!index.isValid())
        return;
    // After a reset there is no current cell and row 0 stands in for it. The flag keeps that from
    // moving the cursor: with the data set at row 7, the selection model would otherwise call
    // MoveToRow(0). DataSetChanged then has SyncCurrentRow bring the cell to row 7.
    const bool wasSyncing = syncing_;
    syncing_ = true;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    syncing_ = wasSyncing;
}

db::Field *DBGrid::SelectedField() const
{
    return ColumnField(SelectedIndex());
}

void DBGrid::FocusFirstEditableColumn()
{
    // When no visible column can be edited, the current column stays, and the grid takes the focus
    // all the same.
    for (int i = 0; i < ColumnCount(); ++i) {
        if (columns_[i].visible && CanEditColumn(i)) {
            SetSelectedIndex(i);
            break;
        }
    }
    setFocus(Qt::OtherFocusReason);
}

// ---- editing ----

bool DBGrid::CanModify() const
{
    const db::DataSet *dataSet = DataSet();
    return (options_ & GridOption::Editing) && dataSet && dataSet->Active() && dataSet->CanModify();
}

bool DBGrid::CanEditColumn(int column) const
{
    if (!CanModify() || column < 0 || column >= ColumnCount() || columns_[column].readOnly)
        return false;
    const db::Field *field = ColumnField(column);
    if (!field || field->ReadOnly())
        return false;
    // A lookup stores nothing itself. Choosing an entry writes the key field, so it is the key
    // that must be writable, and there must be a list to choose from.
    if (field->Kind() == db::FieldKind::Lookup) {
        const db::Field *key = field->Owner().FindField(field->KeyFieldName());
        return key && !key->ReadOnly() && field->LookupDataSet();
    }
    return field->Kind() == db::FieldKind::Data && field->DataType() != db::FieldType::AutoInc;
}

QWidget *DBGrid::OpenEditor() const
{
    if (state() != QAbstractItemView::EditingState)
        return nullptr;
    // The editor is looked for at the current cell, so pending text has to be dealt with before
    // that cell moves; MoveToRow calls FinishEditing first for this reason.
    return indexWidget(currentIndex());
}

void DBGrid::WriteEditor(QWidget *editor)
{
    db::DataSet *dataSet = DataSet();
    db::Field *field = ColumnField(currentIndex().column());
    if (!dataSet || !field)
        return;
    dataSet->Edit();
    if (auto *combo = qobject_cast<QComboBox *>(editor); combo && !combo->isEditable()) {
        // What goes into the data set is the entry's key, not the text shown, and it goes into the
        // key field, not into the lookup field of this column.
        dataSet->FieldByName(field->KeyFieldName()).SetValue(combo->currentData());
        editor->setProperty(kInitialIndex, combo->currentIndex());
        return;
    }
    const QString text = EditorText(editor);
    field->SetAsString(text);
    // Not reached when the field refuses the text: the editor then still counts as modified, and
    // the next attempt to close it tries the write again.
    editor->setProperty(kInitialText, text);
}

void DBGrid::FinishEditing()
{
    QWidget *editor = OpenEditor();
    if (!editor)
        return;
    // Written before closing. A refusal throws past the close, so the editor stays open with its
    // text, and the caller's Guarded stops whatever was to follow.
    if (EditorModified(editor))
        WriteEditor(editor);
    // The base method is named outright to go past this class's closeEditor, whose handling of
    // refused texts and of Escape is meant for requests from the delegate.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void DBGrid::commitData(QWidget *editor)
{
    // The write or its message can take the focus, and the delegate may then ask for a commit
    // again; committing_ keeps that second request out.
    if (committing_ || !EditorModified(editor))
        return;
    committing_ = true;
    try {
        // An exception must not travel on through Qt's event handling, so it is caught and shown
        // here and becomes keepEditor_ for the close request that follows the commit.
        WriteEditor(editor);
    } catch (...) {
        ShowException(std::current_exception());
        keepEditor_ = true; // the typed text stays for the user to correct
    }
    committing_ = false;
}

void DBGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // A close asked for while the write or its message is still running is ignored, since the
    // editor is in use further up the call stack.
    if (committing_)
        return;
    if (keepEditor_) {
        // Holds for one close request. The next attempt to leave the cell commits again and sets
        // it again if the text is still refused.
        keepEditor_ = false;
        editor->setFocus();
        return;
    }
    // Escape with nothing typed in the cell cancels the row.
    const bool cancelRow = hint == QAbstractItemDelegate::RevertModelCache && !EditorModified(editor);
    // Comes after the test above, which still needs the editor; this call gives the editor up.
    QTableView::closeEditor(editor, hint);
    // With text typed, the first Escape drops the text and closes the cell, and the row stays in
    // edit; a second one reaches keyPressEvent and cancels the row. With nothing typed, one Escape
    // does both.
    if (cancelRow)
        CancelRow();
}

bool DBGrid::MoveToRow(int &row)
{
    db::DataSet *dataSet = DataSet();
    if (!dataSet || !dataSet->Active())
        return false;
    return Guarded([&] {
        // A refused text throws out of here, Guarded gives false, and the selection model leaves
        // the current cell where it was.
        FinishEditing();
        int current = dataSet->RecNo() - 1;
        if (dataSet->State() == db::DataSetState::Insert) {
            // Dropping an untouched new row shifts the rows after it.
            const int before = dataSet->RecordCount();
            // Example: the new row is row 2 of 10 and the user clicks row 5. If the empty row is
            // dropped, the count falls to 9 and the clicked record is now row 4. A target above
            // the new row keeps its number.
            dataSet->CheckBrowseMode();
            if (dataSet->RecordCount() < before && row > current)
                --row;
            current = dataSet->RecNo() - 1;
        }
        if (row != current)
            dataSet->MoveBy(row - current);
        // Tells the caller where the cursor really stands after the move, and the current cell is
        // placed by that.
        row = dataSet->RecNo() - 1;
    });
}

void DBGrid::InsertRow()
{
    Guarded([this] {
        // Before the insert, so that typed text goes into its own row; if it is refused, no row is
        // inserted.
        FinishEditing();
        if (CanModify())
            DataSet()->Insert();
    });
}

void DBGrid::DeleteRow()
{
    Guarded([this] {
        db::DataSet *dataSet = DataSet();
        // CanModify is false without a data set, so the pointer is used after it with no test of
        // its own.
        if (!CanModify() || dataSet->IsEmpty())
            return;
        // The typed text is dropped, not written, as its row is to go. This comes before the
        // question, whose window takes the focus and would otherwise have the text committed.
        // After a "No" the row stays, without that text.
        if (QWidget *editor = OpenEditor())
            QTableView::closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
        if ((options_ & GridOption::ConfirmDelete) && !MessageYesNo(QStringLiteral("Delete record?"), DefaultButton::No))
            return;
        dataSet->Delete();
    });
}

void DBGrid::CancelRow()
{
    Guarded([this] {
        // Closed first and without writing, so that nothing typed can get into the row as it is
        // cancelled.
        if (QWidget *editor = OpenEditor())
            QTableView::closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
        if (db::DataSet *dataSet = DataSet(); dataSet && dataSet->Active())
            dataSet->Cancel();
    });
}

void DBGrid::LeaveGrid()
{
    db::DataSet *dataSet = DataSet();
    // Drops a new row in which nothing was entered. One that was modified, or has a cell editor
    // open, stays as it is.
    if ((options_ & GridOption::CancelOnExit) && dataSet && dataSet->State() == db::DataSetState::Insert
        && !dataSet->Modified() && !OpenEditor())
        CancelRow();
}

void DBGrid::EditButtonClicked()
{
    // The typed text goes into the field and the editor closes before the handler runs: a
    // window the handler shows takes the focus, and the editor must not go away under it.
    Guarded([this] {
        // A refused text throws here, and the handler does not run.
        FinishEditing();
        if (OnEditButtonClick)
            OnEditButtonClick();
    });
}

// ---- keys and mouse ----

void DBGrid::keyPressEvent(QKeyEvent *event)
{
    // With a cell editor open the grid's own keys are off and the event goes to the view.
    if (state() != QAbstractItemView::EditingState) {
        // Taken out so that Insert, Delete and Down on the numeric keypad work like the other
        // ones.
        const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
        const db::DataSet *dataSet = DataSet();
        // Escape cancels a row in edit; on a row at rest it goes on to the window (which closes).
        if (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier && dataSet
            && (dataSet->State() == db::DataSetState::Edit || dataSet->State() == db::DataSetState::Insert)) {
            CancelRow();
            return;
        }
        if (event->key() == Qt::Key_Insert && modifiers == Qt::NoModifier) {
            InsertRow();
            return;
        }
        if (event->key() == Qt::Key_Delete && modifiers == Qt::ControlModifier) {
            DeleteRow();
            return;
        }
        // CanModify comes first because it also makes sure that there is a data set. With no rows
        // and no current row, 0 equals 0 and Down begins the first row.
        if (event->key() == Qt::Key_Down && modifiers == Qt::NoModifier && CanModify()
            && dataSet->RecNo() == dataSet->RecordCount()) {
            // Below the last row a new one begins, unless the last row is a new one still empty.
            if (!(dataSet->State() == db::DataSetState::Insert && !dataSet->Modified()))
                Guarded([this] {
                    FinishEditing();
                    DataSet()->Append();
                });
            // The key is used up also when no row was added, so Down on an empty new row does
            // nothing.
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void DBGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    // A double click on the empty space beside or below the cells does not reach the handler.
    if (OnDblClick && indexAt(event->position().toPoint()).isValid())
        Guarded([this] { OnDblClick(); });
}

bool DBGrid::eventFilter(QObject *watched, QEvent *event)
{
    // Notes the keys on press and release and passes the event on. The filter sees the release
    // before the header does, so the keys are current when sectionClicked is sent.
    if (watched == horizontalHeader()->viewport()
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease))
        titleModifiers_ = static_cast<QMouseEvent *>(event)->modifiers();
    return QTableView::eventFilter(watched, event);
}

// ---- the layout stream ----

void DBGrid::SaveColumnsToStream(QIODevice &stream) const
{
    QJsonArray columns;
    for (int i = 0; i < ColumnCount(); ++i) {
        const GridColumn &column = columns_[i];
        // Caption, font, alignment and colour are written when they were set; a missing key reads
        // back as not set. The title's own alignment is there in any case, and ReadColumn demands
        // it.
        QJsonObject title;
        if (column.title.caption)
            title[QStringLiteral("caption")] = *column.title.caption;
        title[QStringLiteral("alignment")] = AlignmentName(column.title.alignment);
        if (column.title.font)
            title[QStringLiteral("font")] = column.title.font->toString();
        QJsonObject object;
        object[QStringLiteral("fieldName")] = column.fieldName;
        // A width nobody set stays unset, so that it follows the heading of the language in use.
        object[QStringLiteral("width")] = column.width;
        object[QStringLiteral("visible")] = column.visible;
        object[QStringLiteral("readOnly")] = column.readOnly;
        if (column.alignment)
            object[QStringLiteral("alignment")] = AlignmentName(*column.alignment);
        if (column.color)
            object[QStringLiteral("color")] = column.color->name(QColor::HexArgb);
        object[QStringLiteral("title")] = title;
        object[QStringLiteral("pickList")] = QJsonArray::fromStringList(column.pickList);
        object[QStringLiteral("dropDownRows")] = column.dropDownRows;
        object[QStringLiteral("buttonStyle")] =
            column.buttonStyle == ColumnButtonStyle::Ellipsis ? QStringLiteral("ellipsis") : QStringLiteral("auto");
        columns.append(object);
    }
    QJsonObject root;
    // LoadColumnsFromStream refuses a stream in which this number is not 1.
    root[QStringLiteral("gridColumns")] = 1;
    root[QStringLiteral("columns")] = columns;
    const QByteArray bytes = QJsonDocument(root).toJson();
    if (stream.write(bytes) != bytes.size())
        throw win::FileError(QStringLiteral("Cannot write the grid's columns: %1").arg(stream.errorString()));
}

namespace {

// Declared as not returning, which lets ReadAlignment end in it without a value to give back.
[[noreturn]] void BadStream(const QString &why)
{
    throw win::FileError(QStringLiteral("The grid's column layout cannot be read: %1").arg(why));
}

Qt::Alignment ReadAlignment(const QJsonValue &value)
{
    // A missing value or one that is no string gives an empty name here and is refused like an
    // unknown one.
    const QString name = value.toString();
    if (name == QLatin1String("left"))
        return Qt::AlignLeft;
    if (name == QLatin1String("right"))
        return Qt::AlignRight;
    if (name == QLatin1String("center"))
        return Qt::AlignHCenter;
    BadStream(QStringLiteral("alignment '%1'").arg(name));
}

GridColumn ReadColumn(const QJsonObject &object)
{
    const auto need = [&object](const char *key, QJsonValue::Type type) {
        // A missing key gives a value of type Undefined, which differs from the type asked for, so
        // one test covers both cases.
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.type() != type)
            BadStream(QStringLiteral("'%1' missing or of the wrong kind").arg(QLatin1String(key)));
        return value;
    };
    GridColumn column;
    column.fieldName = need("fieldName", QJsonValue::String).toString();
    const double width = need("width", QJsonValue::Double).toDouble();
    // JSON numbers are doubles. The range is tested first, so that the conversion to int cannot
    // overflow; then 80.5 is refused because it is not 80. -1 passes, as the width nobody set.
    if (width < -1 || width > 100000 || width != int(width))
        BadStream(QStringLiteral("width %1").arg(width));
    column.width = int(width);
    column.visible = need("visible", QJsonValue::Bool).toBool();
    column.readOnly = need("readOnly", QJsonValue::Bool).toBool();
    if (object.contains(QLatin1String("alignment")))
        column.alignment = ReadAlignment(object.value(QLatin1String("alignment")));
    if (object.contains(QLatin1String("color"))) {
        const QColor color = QColor::fromString(need("color", QJsonValue::String).toString());
        if (!color.isValid())
            BadStream(QStringLiteral("colour"));
        column.color = color;
    }
    const QJsonObject title = need("title", QJsonValue::Object).toObject();
    if (title.contains(QLatin1String("caption"))) {
        if (!title.value(QLatin1String("caption")).isString())
            BadStream(QStringLiteral("title caption"));
        column.title.caption = title.value(QLatin1String("caption")).toString();
    }
    column.title.alignment = ReadAlignment(title.value(QLatin1String("alignment")));
    if (title.contains(QLatin1String("font"))) {
        QFont font;
        if (!font.fromString(title.value(QLatin1String("font")).toString()))
            BadStream(QStringLiteral("title font"));
        column.title.font = font;
    }
    for (const QJsonValue &item : need("pickList", QJsonValue::Array).toArray()) {
        if (!item.isString())
            BadStream(QStringLiteral("pick list"));
        column.pickList << item.toString();
    }
    const double rows = need("dropDownRows", QJsonValue::Double).toDouble();
    if (rows < 0 || rows > 1000 || rows != int(rows))
        BadStream(QStringLiteral("drop-down rows %1").arg(rows));
    column.dropDownRows = int(rows);
    const QString style = need("buttonStyle", QJsonValue::String).toString();
    if (style == QLatin1String("ellipsis"))
        column.buttonStyle = ColumnButtonStyle::Ellipsis;
    else if (style != QLatin1String("auto"))
        BadStream(QStringLiteral("button style '%1'").arg(style));
    return column;
}

} // namespace

void DBGrid::LoadColumnsFromStream(QIODevice &stream)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(stream.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        BadStream(error.errorString());
    // A document whose top is an array gives an empty object here, and the next test refuses it.
    const QJsonObject root = document.object();
    if (root.value(QLatin1String("gridColumns")).toInt() != 1 || !root.value(QLatin1String("columns")).isArray())
        BadStream(QStringLiteral("not a column layout"));
    // Everything is read into a local list first. A bad column throws before the grid is touched,
    // so the old layout stays whole.
    std::vector<GridColumn> columns;
    for (const QJsonValue &value : root.value(QLatin1String("columns")).toArray()) {
        if (!value.isObject())
            BadStream(QStringLiteral("column"));
        columns.push_back(ReadColumn(value.toObject()));
    }
    // The open cell belongs to the old columns, so its text is written before they go. A refusal
    // does not stop the loading.
    Guarded([this] { FinishEditing(); });
    // Set also for an empty list, unlike in SetColumns: a layout saved without columns loads as a
    // grid without columns, not as the default ones.
    custom_ = true;
    model_->BeginReset();
    columns_ = std::move(columns);
    model_->EndReset();
    // With custom_ set this leaves the columns alone and applies titles, widths and visibility.
    // The current cell, cleared by the reset, is set after it.
    RebuildColumns();
    SyncCurrentRow();
}

void DBGrid::SaveColumnsToFile(const QString &path) const
{
    // The layout is complete in memory before the file is written, so a failure while building it
    // does not touch the file.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    SaveColumnsToStream(buffer);
    win::WriteWholeFile(path, buffer.data());
}

void DBGrid::LoadColumnsFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw win::FileError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    LoadColumnsFromStream(file);
}

} // namespace vcl
