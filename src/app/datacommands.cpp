// The main window's commands that work on the data alone: adding and deleting rows, the size
// step, rotating, renumbering, the catalogue editors, help and the About box.
#include "app/mainwindow.h"

#include "data/database.h"
#include "catalogs/editfaces.h"
#include "catalogs/wdettypeedit.h"
#include "catalogs/wdspedit.h"
#include "data/facedata.h"
#include "platform/win/sysutils.h"
#include "settings/messages.h"
#include "settings/settings.h"
#include "ui/about.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QUrl>

namespace {

bool HasRows(const db::Table &table) { return table.Active() && !table.IsEmpty(); }

// Puts a deletion rule on a table for its lifetime and gives the table its own rule back after.
class DeletionRule {
public:
    DeletionRule(db::DataSet &dataSet, db::DataSet::Event rule) : dataSet_(dataSet), own_(dataSet.BeforeDelete)
    {
        dataSet_.BeforeDelete = std::move(rule);
    }
    ~DeletionRule() { dataSet_.BeforeDelete = own_; }
    DeletionRule(const DeletionRule &) = delete;
    DeletionRule &operator=(const DeletionRule &) = delete;

private:
    db::DataSet &dataSet_;
    db::DataSet::Event own_;
};

void RefreshLookups(db::DataSet &dataSet, const QStringList &fields)
{
    for (const QString &name : fields)
        dataSet.FieldByName(name).RefreshLookupList();
}

// Edits the current row; a failure on the way leaves the row as it was.
template <class Change>
void EditRow(db::Table &table, Change change)
{
    table.Post();
    table.Edit();
    try {
        change();
        table.Post();
    } catch (...) {
        table.Cancel();
        throw;
    }
}

} // namespace

// ---- orders, articles, details ----

void TForm1::ToolButton11Click()
{
    if (DataBase->TZakaz.Active()) {
        DataBase->TZakaz.Insert();
        DBGrid1->FocusFirstEditableColumn();
    }
}

void TForm1::ToolButton13Click()
{
    if (DataBase->TUnits.Active()) {
        DataBase->TUnits.Insert();
        DBGrid2->FocusFirstEditableColumn();
    }
}

void TForm1::ToolButton4Click()
{
    if (DataBase->TDetails.Active()) {
        DataBase->TDetails.Insert();
        DBGrid3->FocusFirstEditableColumn();
    }
}

void TForm1::DeleteCurrentRow(db::Table &table)
{
    // The tables' own rules ask before an order or an article goes.
    if (HasRows(table))
        table.Delete();
}

void TForm1::ToolButton12Click() { DeleteCurrentRow(DataBase->TZakaz); }

void TForm1::ToolButton14Click() { DeleteCurrentRow(DataBase->TUnits); }

void TForm1::ToolButton10Click() { DeleteCurrentRow(DataBase->TDetails); }

// ---- size step, rotation, numbers ----

void TForm1::ChangeDetailSize(int step)
{
    db::Table &details = DataBase->TDetails;
    if (!HasRows(details))
        return;
    db::Field &length = details.FieldByName(QStringLiteral("Fx"));
    db::Field &width = details.FieldByName(QStringLiteral("Fy"));
    details.Post();
    const double newLength = length.AsFloat() + step;
    const double newWidth = width.AsFloat() + step;
    // A detail cannot be shrunk to nothing.
    if (newLength <= 0 || newWidth <= 0) {
        vcl::ShowError(LoadStr(msg::ErrDetailSizeNotPositive));
        return;
    }
    EditRow(details, [&] {
        length.SetAsFloat(newLength);
        width.SetAsFloat(newWidth);
    });
}

void TForm1::ToolButton7Click() { ChangeDetailSize(Settings.Delta.Value); }

void TForm1::ToolButton9Click() { ChangeDetailSize(-Settings.Delta.Value); }

void TForm1::ToolButton6Click()
{
    db::Table &details = DataBase->TDetails;
    if (!HasRows(details))
        return;
    const auto field = [&details](const QString &name) -> db::Field & { return details.FieldByName(name); };
    EditRow(details, [&] {
        const QVariant length = field(QStringLiteral("Fx")).Value();
        field(QStringLiteral("Fx")).SetValue(field(QStringLiteral("Fy")).Value());
        field(QStringLiteral("Fy")).SetValue(length);
        // New edge i takes old edge from[i]; the two moves are each other's inverse.
        const bool stored = field(QStringLiteral("FPovorot")).AsInteger() == 2;
        const std::array<int, 4> from = stored ? std::array<int, 4>{3, 2, 0, 1} : std::array<int, 4>{2, 3, 1, 0};
        for (const QString &stem : {QStringLiteral("FPokr"), QStringLiteral("FPokrLen")}) {
            std::array<QVariant, 4> old;
            for (int edge = 0; edge < 4; ++edge)
                old[edge] = field(stem + QString::number(edge)).Value();
            for (int edge = 0; edge < 4; ++edge)
                field(stem + QString::number(edge)).SetValue(old[from[edge]]);
        }
        field(QStringLiteral("FPovorot")).SetAsInteger(stored ? 1 : 2);
    });
}

void TForm1::ToolButton28Click()
{
    db::Table &details = DataBase->TDetails;
    if (!HasRows(details))
        return;
    details.Post();
    // The keys in the order shown, taken before any number changes: a changed number may move
    // its row, and every row must be numbered once.
    const db::Field &key = details.FieldByName(QStringLiteral("FKey"));
    QVariantList keys;
    for (int row = 0; row < details.RecordCount(); ++row)
        keys << key.ValueAt(row);
    db::ControlsDisabled quiet(details);
    db::Field &number = details.FieldByName(QStringLiteral("FNum"));
    for (int i = 0; i < keys.size(); ++i) {
        if (!details.Locate(QStringLiteral("FKey"), keys[i]))
            continue;
        details.Edit();
        number.SetAsInteger(i + 1);
        details.Post();
    }
}

void TForm1::DBGrid3TitleClick(int column, Qt::KeyboardModifiers modifiers)
{
    const db::Field *field = DBGrid3->ColumnField(column);
    db::Table &details = DataBase->TDetails;
    if (!field || !details.Active())
        return;
    // Band and material names sort by their keys, not by the text shown.
    const QString name = field->Kind() == db::FieldKind::Lookup ? field->KeyFieldName() : field->FieldName();
    if (!(modifiers & Qt::ShiftModifier)) {
        details.SetIndexFieldNames(QStringLiteral("FUnits;") + name);
        return;
    }
    const QStringList sort = details.IndexFieldNames().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &key : sort)
        if (key.section(QLatin1Char(' '), 0, 0).compare(name, Qt::CaseInsensitive) == 0)
            return;
    details.SetIndexFieldNames(details.IndexFieldNames() + QLatin1Char(';') + name);
}

// ---- catalogues ----

void TForm1::N24Click()
{
    if (!FaceData->FaceConnect.Connected()) {
        vcl::ShowError(LoadStr(msg::ErrFacesNotConnected));
        return;
    }
    db::Table &faces = FaceData->TFaces;
    faces.Close();
    {
        // While the editor is open from here, no band that details use can go.
        DeletionRule rule(faces, [](db::DataSet &dataSet) { DataBase->TFasesBeforeDelete(dataSet); });
        EditFaces->exec(); // opens and closes the bands itself
    }
    faces.Open();
    // Names, thicknesses and colours of changed bands show at once.
    QStringList bandFields;
    for (int edge = 0; edge <= 4; ++edge)
        bandFields << QStringLiteral("Pokr%1Name").arg(edge) << QStringLiteral("Pokr%1Col").arg(edge);
    for (int edge = 0; edge <= 3; ++edge)
        bandFields << QStringLiteral("Pokr%1Width").arg(edge);
    RefreshLookups(DataBase->TDetails, bandFields);
    RefreshLookups(DataBase->TmpDSP, {QStringLiteral("Pokr1Name"), QStringLiteral("Pokr2Name")});
}

void TForm1::N27Click()
{
    if (!FaceData->FaceConnect.Connected()) {
        vcl::ShowError(LoadStr(msg::ErrFacesNotConnected));
        return;
    }
    db::Table &sheets = FaceData->TDSP;
    sheets.Close();
    {
        DeletionRule rule(sheets, [](db::DataSet &dataSet) { DataBase->TDSPBeforeDelete(dataSet); });
        sheets.Open();
        WDSPEdit->exec();
    }
    if (!sheets.Active())
        sheets.Open();
    RefreshLookups(DataBase->TDetails, {QStringLiteral("DSPName"), QStringLiteral("DSPCutNum")});
    RefreshLookups(DataBase->TmpDSP, {QStringLiteral("DSPName")});
}

void TForm1::N40Click()
{
    WDetTypeEdit->exec();
    LoadDetailTypePickList();
}

// ---- help and the program ----

void TForm1::N15Click()
{
    QDesktopServices::openUrl(QUrl(LoadStr(msg::BugReportPage)));
}

void TForm1::N22Click()
{
    // As if F1 were pressed where the focus is: the base form shows the help of that place.
    QWidget *target = QApplication::focusWidget();
    if (!target || target->window() != this)
        target = this;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

void TForm1::N23Click()
{
    TWAbout WAbout(this);
    WAbout.LName->setText(FormatMsg(msg::AboutVersion, {GetFileVersionString()}));
    WAbout.exec();
}

QString TForm1::GetFileVersionString()
{
    return QCoreApplication::applicationVersion();
}

void TForm1::N5Click()
{
    close();
}
