#include "platform/excel/worksheetcopy.h"

#include "platform/excel/excel.h"
#include "platform/excel/ooxml.h"
#include "platform/excel/xmlcopy.h"
#include "platform/win/sysutils.h"

#include <QRegularExpression>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <utility>

namespace excel::ooxml {

namespace {

[[noreturn]] void Fail(const QString &text, const QString &part = QString())
{
    throw TemplateError(TemplateError::Kind::Unusable, part, text);
}

QString ColumnName(int column)
{
    QString name;
    for (; column > 0; column = (column - 1) / 26)
        name.prepend(QChar(u'A' + (column - 1) % 26));
    return name;
}

QString CellName(int row, int column)
{
    return ColumnName(column) + QString::number(row);
}

// "BC12" -> column 55, row 12; 0 for what is not a cell name.
std::pair<int, int> ParseCell(const QString &name)
{
    static const QRegularExpression form(QStringLiteral("^\\$?([A-Z]{1,3})\\$?([0-9]{1,7})$"));
    const auto match = form.match(name);
    if (!match.hasMatch())
        return {0, 0};
    int column = 0;
    for (const QChar c : match.captured(1))
        column = column * 26 + (c.unicode() - 'A' + 1);
    return {match.captured(2).toInt(), column};
}

QString NumberText(const QVariant &value)
{
    if (value.typeId() == QMetaType::Double)
        return win::FloatToStr(value.toDouble());
    return QString::number(value.toLongLong());
}

// Events held back until the element they belong to is written, as XML text.
class HeldBack {
public:
    void Add(const XmlIn &in) { CopyEvent(in, held_); }
    // Writes them into the element `out` has just started.
    void WriteTo(XmlOut &out) const { out.Written(held_.Held()); }

private:
    XmlOut held_;
};

// A worksheet copied with the cells written into it: they take their places among the template's
// rows and cells, the template's own cells are kept (its formulas without the results saved with
// them, so that every reader computes them from the cells written: a reader that keeps saved
// results, the file's request to recalculate notwithstanding, would show the template's old
// ones), the sheet is marked as the one shown first or not, and its dimension covers the cells.
class WorksheetCopy {
public:
    WorksheetCopy(XmlIn &in, XmlOut &out, const Worksheet *cells, bool active, const QString &part)
        : in_(in), out_(out), cells_(cells ? cells->Cells() : NoCells()), next_(cells_.begin()), active_(active),
          part_(part)
    {
        for (const auto &[place, cell] : cells_) {
            const auto [row, column] = place;
            top_ = top_ ? std::min(top_, row) : row;
            left_ = left_ ? std::min(left_, column) : column;
            bottom_ = std::max(bottom_, row);
            right_ = std::max(right_, column);
            if (cell.fill || cell.bold || cell.border)
                throw ExcelError(QStringLiteral("The cells of a template keep the template's formats"));
        }
    }

    void Run()
    {
        CopyPart(in_, out_, [this](const QByteArray &prefix) { Child(prefix); },
                 [this](const QByteArray &prefix) {
                     if (views_.Due({}, prefix) && active_)
                         NewViews(prefix);
                     if (!cells_.empty() && !dataSeen_)
                         Fail(QStringLiteral("its worksheet %1 has no cells part").arg(part_), part_);
                 });
    }

private:
    using Cells = std::map<std::pair<int, int>, Cell>;
    static const Cells &NoCells()
    {
        static const Cells none;
        return none;
    }

    // A child of the worksheet: the first of each kind the copy changes, any other as it is.
    void Child(const QByteArray &prefix)
    {
        if (prefix_ != prefix || rowName_.isEmpty()) {
            prefix_ = prefix;
            rowName_ = prefix + "row";
            cellName_ = prefix + "c";
            formulaName_ = prefix + "f";
            valueName_ = prefix + "v";
        }
        const QByteArray name = in_.Name().toByteArray();
        if (views_.Due(name, prefix_) && active_)
            NewViews(prefix_);
        if (name == prefix_ + "sheetViews" && !viewsSeen_) {
            viewsSeen_ = true;
            Views();
        } else if (name == prefix_ + "dimension" && !dimensionSeen_ && !cells_.empty()) {
            dimensionSeen_ = true;
            Dimension();
        } else if (name == prefix_ + "cols" && !colsSeen_) {
            colsSeen_ = true;
            Columns();
        } else if (name == prefix_ + "sheetData" && !dataSeen_) {
            dataSeen_ = true;
            SheetData();
        } else {
            CopyElement(in_, out_);
        }
    }

    void NewViews(const QByteArray &prefix)
    {
        out_.Start(prefix + "sheetViews");
        WriteStart(out_, prefix + "sheetView",
                   {{"tabSelected", "1"}, {"workbookViewId", "0"}});
        out_.End();
        out_.End();
    }

    // Every view of the sheet is selected, or none.
    void Views()
    {
        CopyEvent(in_, out_);
        Inside(in_, [&] {
            if (!in_.StartsChildOf(2)) {
                CopyEvent(in_, out_);
                return;
            }
            Attributes view = AttributesOf(in_);
            if (active_)
                Set(view, "tabSelected", QStringLiteral("1"));
            else
                Remove(view, "tabSelected");
            WriteStart(out_, in_.Name(), view);
            CopyContent(in_, out_);
        });
        CopyEvent(in_, out_);
    }

    void Dimension()
    {
        Attributes dimension = AttributesOf(in_);
        int top = top_, left = left_, bottom = bottom_, right = right_;
        const QStringList corners = ValueOf(dimension, "ref").split(QLatin1Char(':'));
        const auto first = ParseCell(corners.value(0)), last = ParseCell(corners.value(corners.size() - 1));
        if (first.first && last.first) {
            top = std::min(top, first.first);
            left = std::min(left, first.second);
            bottom = std::max(bottom, last.first);
            right = std::max(right, last.second);
        }
        Set(dimension, "ref", CellName(top, left) + QLatin1Char(':') + CellName(bottom, right));
        WriteStart(out_, in_.Name(), dimension);
        CopyContent(in_, out_);
    }

    // The style of each column written, from the first column range of the first <cols> that
    // holds it.
    void Columns()
    {
        CopyEvent(in_, out_);
        Inside(in_, [&] {
            if (in_.StartsChildOf(2)) {
                const Attributes range = AttributesOf(in_);
                const int min = ValueOf(range, "min").toInt();
                const int max = ValueOf(range, "max").toInt();
                for (const auto &[place, cell] : cells_)
                    if (min <= place.second && place.second <= max && !columnStyles_.count(place.second))
                        columnStyles_[place.second] = ValueOf(range, "style");
            }
            CopyEvent(in_, out_);
        });
        CopyEvent(in_, out_);
    }

    // The rows, each numbered by its "r" or else after the row before it, with the rows written
    // put in their places.
    void SheetData()
    {
        CopyEvent(in_, out_);
        int previous = 0;
        Inside(in_, [&] {
            if (!in_.StartsChildOf(2) || !in_.Is(rowName_)) {
                CopyEvent(in_, out_);
                return;
            }
            const QByteArrayView r = in_.Attribute("r");
            const int index = r.isNull() ? previous + 1 : r.toInt();
            previous = index;
            NewRowsBefore(index);
            if (next_ != cells_.end() && next_->first.first == index)
                Row(index, AttributesOf(in_));
            else
                KeptRow();
        });
        NewRowsBefore(INT_MAX);
        CopyEvent(in_, out_);
    }

    void KeptRow()
    {
        CopyEvent(in_, out_);
        Inside(in_, [&] {
            if (in_.StartsChildOf(3) && in_.Is(cellName_))
                KeptCell();
            else
                CopyEvent(in_, out_);
        });
        CopyEvent(in_, out_);
    }

    // A row of the template that takes cells: each cell numbered by its "r" or else after the
    // cell before it.
    void Row(int index, Attributes row)
    {
        Set(row, "r", QString::number(index));
        Remove(row, "spans"); // a hint that may no longer hold
        const bool styled = ValueOf(row, "customFormat") == QLatin1String("1") &&
                            Find(row, "s");
        const QString rowStyle = ValueOf(row, "s");
        const auto style = [&](int column) { return styled ? rowStyle : columnStyles_[column]; };
        WriteStart(out_, in_.Name(), row);
        int previous = 0;
        Inside(in_, [&] {
            if (!in_.StartsChildOf(3)) {
                CopyEvent(in_, out_);
                return;
            }
            if (!in_.Is(cellName_)) {
                NewCellsBefore(index, INT_MAX, style);
                CopyEvent(in_, out_);
                return;
            }
            const QByteArrayView r = in_.Attribute("r");
            const int column = r.isNull() ? previous + 1 : ParseCell(QString::fromUtf8(r)).second;
            previous = column;
            NewCellsBefore(index, column, style);
            if (next_ != cells_.end() && next_->first == std::make_pair(index, column))
                ReplacedCell(index, column, (next_++)->second);
            else
                KeptCell();
        });
        NewCellsBefore(index, INT_MAX, style);
        CopyEvent(in_, out_);
    }

    void NewRowsBefore(int index)
    {
        while (next_ != cells_.end() && next_->first.first < index) {
            const int row = next_->first.first;
            WriteStart(out_, rowName_, {{"r", std::to_string(row)}});
            NewCellsBefore(row, INT_MAX, [&](int column) { return columnStyles_[column]; });
            out_.End();
        }
    }

    // The cells written into the row before the given column, with the style a new cell takes
    // in the spreadsheet program: the row's, else the column's.
    void NewCellsBefore(int row, int column, const std::function<QString(int)> &style)
    {
        for (; next_ != cells_.end() && next_->first.first == row && next_->first.second < column; ++next_) {
            Attributes c;
            const QString s = style(next_->first.second);
            if (!s.isEmpty())
                Set(c, "s", s);
            WriteCell(c, row, next_->first.second, next_->second);
        }
    }

    // A cell of the template kept; a formula (which comes first in a cell) loses its saved result.
    void KeptCell()
    {
        Attributes c = AttributesOf(in_);
        HeldBack heldBack; // what comes before the cell's first element
        bool started = false, formula = false;
        const auto start = [&] {
            if (formula) { // a formula's cell loses the type of its saved result and its metadata
                Remove(c, "t");
                Remove(c, "vm");
            }
            WriteStart(out_, cellName_, c);
            heldBack.WriteTo(out_);
            started = true;
        };
        Inside(in_, [&] {
            if (!started && in_.Token() != XmlToken::StartElement) {
                heldBack.Add(in_);
                return;
            }
            if (!started) {
                formula = in_.Is(formulaName_);
                start();
            }
            if (formula && in_.StartsChildOf(4) && in_.Is(valueName_))
                SkipElement(in_);
            else
                CopyEvent(in_, out_);
        });
        if (!started)
            start();
        CopyEvent(in_, out_);
    }

    // A cell of the template written over: its attributes stay but for its value's type and
    // metadata; a formula that other cells share cannot be written over.
    void ReplacedCell(int row, int column, const Cell &cell)
    {
        Attributes c = AttributesOf(in_);
        bool formulaSeen = false;
        Inside(in_, [&] {
            if (formulaSeen || !in_.StartsChildOf(4) || !in_.Is(formulaName_))
                return;
            formulaSeen = true;
            const Attributes f = AttributesOf(in_);
            const QString kind = ValueOf(f, "t");
            if ((kind == QLatin1String("shared") && Find(f, "ref")) || kind == QLatin1String("array"))
                Fail(QStringLiteral("its cell %1 holds a formula that other cells share")
                         .arg(ValueOf(c, "r")));
        });
        for (const char *attribute : {"t", "cm", "vm", "ph"})
            Remove(c, attribute);
        WriteCell(c, row, column, cell);
    }

    void WriteCell(Attributes c, int row, int column, const Cell &cell)
    {
        Set(c, "r", CellName(row, column));
        // an empty text empties the cell, as it does in the spreadsheet program
        const bool text = cell.formula.isEmpty() && cell.value.typeId() == QMetaType::QString;
        if (text && !cell.value.toString().isEmpty())
            Set(c, "t", QStringLiteral("inlineStr"));
        WriteStart(out_, cellName_, c);
        if (!cell.formula.isEmpty()) {
            WriteTextElement(out_, formulaName_, StoredFormula(cell.formula));
            WriteTextElement(out_, valueName_, NumberText(cell.value));
        } else if (text && !cell.value.toString().isEmpty()) {
            out_.Start(prefix_ + "is");
            out_.Start(prefix_ + "t");
            out_.Attribute("xml:space", "preserve");
            out_.Characters(cell.value.toString().toUtf8());
            out_.End();
            out_.End();
        } else if (!text && cell.value.isValid()) {
            WriteTextElement(out_, valueName_, NumberText(cell.value));
        }
        out_.End();
    }

    XmlIn &in_;
    XmlOut &out_;
    const Cells &cells_;
    Cells::const_iterator next_; // the first cell not written yet
    bool active_;
    QString part_;
    QByteArray prefix_, rowName_, cellName_, formulaName_, valueName_;
    int top_ = 0, left_ = 0, bottom_ = 0, right_ = 0; // the corners of the cells written
    std::map<int, QString> columnStyles_;
    Placement views_{"sheetViews", {"sheetPr", "dimension"}};
    bool viewsSeen_ = false, dimensionSeen_ = false, colsSeen_ = false, dataSeen_ = false;
};

} // namespace

void CopyWorksheet(XmlIn &in, XmlOut &out, const Worksheet *cells, bool active, const QString &part)
{
    WorksheetCopy(in, out, cells, active, part).Run();
}

} // namespace excel::ooxml
