/*
 * Builds one label and one edit for each visible field column of Grid when the dialog is shown,
 * and writes the texts back into the fields' display labels when it is accepted. Labels, Edits and
 * Fields are filled together, so one index addresses the same column in all three. Grid has to be
 * set before FormShow, which lays out the rows and fixes the window size. On closing, FormClose
 * looks at the dialog result, runs FormCloseQuery and only then ApplyTitles, so a refused text
 * leaves every field unchanged.
 */
#include "ui/wcolumntitles.h"

#include "platform/db/field.h"
#include "platform/vcl/dbgrid.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/win/sysutils.h"
#include "settings/formwidgets.h"
#include "settings/language.h"
#include "settings/messages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kColumnWidth = 100; // at least; wider when a heading needs it
// Distance from the top of one row to the next, not the height of an edit, which comes from its
// size hint.
constexpr int kRowHeight = 24;

// Places a control of the two columns; made while the window is being shown, so shown by hand.
void Place(QWidget *control, int left, int top, int width, int height)
{
    control->setGeometry(left, top, width, height);
    control->show();
}

} // namespace

TWColumnTitles::TWColumnTitles(QWidget *parent) : THtmlForm(parent)
{
    setObjectName(QStringLiteral("WColumnTitles"));
    setWindowTitle(QStringLiteral("Column headings"));

    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setWidget(new QWidget);
    // The inner widget keeps the size that BuildTitleEditors gives it; the controls on it are
    // placed by hand, without a layout.
    ScrollBox->setWidgetResizable(false);
    ScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always on, so the width it takes is already part of the frame measured in BuildTitleEditors.
    ScrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(41);
    const OkCancelRow buttons = MakeOkCancelRow(*this, "Button2", "Button1", Panel1);
    Button2 = buttons.ok;
    Button1 = buttons.cancel;
    Panel1->setLayout(buttons.layout);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ScrollBox, 1);
    layout->addWidget(Panel1);
    resize(260, 420);

    LoadLanguageLayout(*this);
}

void TWColumnTitles::FormShow()
{
    BuildTitleEditors();
    vcl::CentreOnScreen(*this);
}

void TWColumnTitles::BuildTitleEditors()
{
    // Rows that exist are kept on a later showing, along with their texts; without this test a
    // second set would be appended.
    if (!Grid || !Edits.isEmpty())
        return;
    QWidget *box = ScrollBox->widget();
    auto *columns = new QLabel(LoadStr(msg::ColumnsLabel), box);
    auto *headlines = new QLabel(LoadStr(msg::HeadlinesLabel), box);
    for (int column = 0; column < Grid->ColumnCount(); ++column) {
        db::Field *field = Grid->ColumnField(column);
        if (!field || !field->Visible())
            continue;
        Labels.append(new QLabel(field->DisplayLabel() + QLatin1Char(':'), box));
        Edits.append(new QLineEdit(field->DisplayLabel(), box));
        Fields.append(field);
    }
    // The columns are 100 pixels wide, or as wide as the longest heading needs.
    int width = kColumnWidth;
    for (const QLabel *label : std::as_const(Labels) + QList<QLabel *>{columns, headlines})
        width = std::max(width, label->sizeHint().width());
    const int height = QLineEdit().sizeHint().height();
    Place(columns, 4, 10, width, height);
    Place(headlines, width + 8, 10, width, height);
    for (qsizetype row = 0; row < Edits.size(); ++row) {
        // Row 0 starts at 34 and row 1 at 58, below the two headings at 10.
        const int top = int(row + 1) * kRowHeight + 10;
        Place(Labels[row], 4, top, width, height);
        Place(Edits[row], width + 8, top, width, height);
    }
    // Margin 4, a column, gap 4, a column, margin 8: a width of 130 puts the edits at 138 and
    // gives 276.
    const int contentWidth = 2 * width + 16;
    const int contentHeight = int(Edits.size() + 1) * kRowHeight + 10 + height + 8;
    box->resize(contentWidth, contentHeight);
    // Exactly the two columns of controls fit; as tall as the rows need, within the screen.
    const int frame = ScrollBox->width() - ScrollBox->viewport()->width();
    const int frameHeight = ScrollBox->height() - ScrollBox->viewport()->height();
    const int screenHeight = screen() ? screen()->availableGeometry().height() : 600;
    // With 1000 available pixels the height stops at 750 and further rows are reached by
    // scrolling; the cap itself never falls below 200.
    setFixedSize(frame + contentWidth,
                 std::min(contentHeight + frameHeight + Panel1->height(), std::max(200, screenHeight * 3 / 4)));
}

bool TWColumnTitles::FormCloseQuery()
{
    for (qsizetype row = 0; row < Edits.size(); ++row) {
        // Only a text of no characters is refused; one made of spaces passes. The first empty row
        // ends the search, so one message appears at a time.
        if (Edits[row]->text().isEmpty()) {
            vcl::ShowMessage(FormatMsg(msg::ErrHeadlineEmpty, {Labels[row]->text()}));
            Edits[row]->setFocus();
            ScrollBox->ensureWidgetVisible(Edits[row]);
            return false;
        }
    }
    return true;
}

void TWColumnTitles::ApplyTitles()
{
    for (qsizetype row = 0; row < Edits.size(); ++row)
        if (!Edits[row]->text().isEmpty())
            Fields[row]->SetDisplayLabel(Edits[row]->text());
}

void TWColumnTitles::FormClose()
{
    if (result() != QDialog::Accepted)
        return;
    // Throwing here skips ApplyTitles, so either all headings are written or none.
    if (!FormCloseQuery())
        throw win::SilentAbort(); // the query has said why
    ApplyTitles();
}
