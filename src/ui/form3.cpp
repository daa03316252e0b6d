/*
 * Builds the settings dialog in code, shows the stored settings in its controls and writes them
 * back when the user accepts. The constructor makes the controls, loads the language's texts and
 * then calls FormCreate, which reads the Settings record and the database paths from the ini file.
 * While the dialog is open, a picked colour and list values that cannot be shown wait in members.
 * Button1Click checks the excluded thicknesses first; if they pass, it copies the controls to
 * Settings, then saves the database paths, table columns and template. Closing the dialog another
 * way skips these writes.
 */
#include "ui/form3.h"

#include "catalogs/wcadcolors.h"
#include "data/cadcolors.h"
#include "data/database.h"
#include "data/dbfiles.h"
#include "details/columnvalues.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/guard.h"
#include "platform/vcl/help.h"
#include "platform/vcl/radiogroup.h"
#include "platform/vcl/spinedit.h"
#include "platform/win/paths.h"
#include "platform/win/sysutils.h"
#include "settings/formwidgets.h"
#include "settings/language.h"
#include "settings/layouts.h"
#include "settings/messages.h"
#include "settings/settings.h"
#include "ui/wparamselect.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The export items of the Excel page: the combo of each item and the details field whose
// heading is its label (item 1, the name, has a fixed label).
struct XlsItem {
    const char *combo;
    // Null when the heading does not come from a details field; FormShow then uses LabelName.
    const char *field;
};
// An entry's position is the item number that indexes Settings.Xls, XlsLabel and XlsColumn, so
// reordering the table would hand stored columns to other items. The combo names skip numbers:
// item 5 is ComboBox7.
constexpr XlsItem kXlsItems[TForm3::XlsItemCount] = {
    {"ComboBox1", "FNum"},       {"ComboBox2", nullptr},      {"ComboBox3", "Fx"},         {"ComboBox4", "Fy"},
    {"ComboBox5", "FAmount"},    {"ComboBox7", "Fh"},         {"ComboBox8", "FLayer"},     {"ComboBox10", "DSPName"},
    {"ComboBox11", "FPokrLen0"}, {"ComboBox12", "Pokr0Name"}, {"ComboBox13", "FPokrLen1"}, {"ComboBox14", "Pokr1Name"},
    {"ComboBox15", "FPokrLen2"}, {"ComboBox16", "Pokr2Name"}, {"ComboBox17", "FPokrLen3"}, {"ComboBox18", "Pokr3Name"},
    {"ComboBox19", "FPokrLen4"}, {"ComboBox20", "Pokr4Name"}, {"ComboBox23", "FType"},     {"ComboBox25", "FGroupName"},
};
// The items of the page's three columns, top to bottom.
constexpr int kXlsLayout[3][7] = {{0, 1, 2, 3, 4, 5, 6}, {7, 18, 8, 9, 10, 11, 19}, {12, 13, 14, 15, 16, 17, -1}};

// Slots 0 and 20 of the same array hold the lower and upper limits, so the list must stay within
// the slots between them.
constexpr int kExcludedCount = 19; // [hight] 1..19

QCheckBox *CheckBox(const char *name, const QString &text, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

QComboBox *ComboBox(const QString &name, const QStringList &items, QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->addItems(items);
    return combo;
}

QLineEdit *LineEdit(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

QPushButton *Button(const char *name, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    // Qt makes push buttons in a dialog auto-default, and Enter in an edit would then click one,
    // such as a "..." button.
    button->setAutoDefault(false);
    return button;
}

QPushButton *EllipsisButton(const char *name, QWidget *parent)
{
    QPushButton *button = Button(name, QStringLiteral("..."), parent);
    button->setFixedWidth(28);
    return button;
}

// Made without a parent: addTab gives the page to the tab widget, which then owns it.
QWidget *Page(const char *name)
{
    auto *page = new QWidget;
    page->setObjectName(QLatin1String(name));
    return page;
}

// An edit with its "..." button beside it.
QHBoxLayout *WithButton(QWidget *edit, QWidget *button)
{
    auto *row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(button);
    return row;
}

// The position is what gets stored: 0 is "Empty", 1 is column A and 23 is column W, which makes 24
// entries.
QStringList ExcelColumnItems()
{
    QStringList items{QStringLiteral("Empty")};
    for (char column = 'A'; column <= 'W'; ++column)
        items << QString(QLatin1Char(column));
    return items;
}

// The file name with its extension replaced (or added when it has none).
QString ChangeFileExt(const QString &fileName, const QString &extension)
{
    // A dot counts only after the last separator. "D:\a\woody.mdb" loses its ".mdb", while in
    // "D:\a.b\woody" the dot belongs to the folder and the extension is added at the end.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const qsizetype separator = std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    return (dot > separator ? fileName.left(dot) : fileName) + extension;
}

// Compares cleaned text without looking at the disk, so "D:/db//faces.mdb" and "D:/db/faces.mdb"
// are the same.
bool SamePath(const QString &a, const QString &b) { return QDir::cleanPath(a) == QDir::cleanPath(b); }

// Reads the heading from the details table at each call, so DataBase must exist before the dialog
// is shown.
QString DetailsLabel(const char *field)
{
    return DataBase->TDetails.FieldByName(QLatin1String(field)).DisplayLabel();
}

// Template form of a code or a name: "5" becomes "%5%". The percent signs keep code 2 from
// matching inside 12.
QString Placeholder(const QString &inner) { return QLatin1Char('%') + inner + QLatin1Char('%'); }

} // namespace

// A code is an index in names. If names[3] is "Length", "%3% mm" becomes "%Length% mm". Indexes 0
// and 1 are never replaced, and a code past the end of the list stays as a number.
QString TemplateCodesToNames(const QString &lineTemplate, const QStringList &names)
{
    QString text = lineTemplate;
    for (int code = 2; code < names.size(); ++code)
        text.replace(Placeholder(QString::number(code)), Placeholder(names[code]), Qt::CaseInsensitive);
    return text;
}

// Uses the same index range as TemplateCodesToNames. The passes run upwards over one text, so when
// two indexes share a name the lower one takes every occurrence and nothing is left for the
// higher. Letter case is ignored, and a name that is not in the list stays as typed.
QString TemplateNamesToCodes(const QString &lineTemplate, const QStringList &names)
{
    QString text = lineTemplate;
    for (int code = 2; code < names.size(); ++code)
        text.replace(Placeholder(names[code]), Placeholder(QString::number(code)), Qt::CaseInsensitive);
    return text;
}

// ---------------------------------------------------------------------------------------------
// Layout

TForm3::TForm3(QWidget *parent) : THtmlForm(parent)
{
    // Comes first because the language loading and FormCreate work on the controls it makes.
    CreateComponents();
    // The window's own texts first, as the window is loaded before its creation step runs: the
    // lists that the creation step copies then carry the language's entries.
    LoadLanguageLayout(*this);
    FormCreate();
    // A fixed dialog, at least its design size, as large as the language's texts need.
    vcl::FixSize(*this, QSize(510, 342));
}

TForm3::~TForm3() { FormDestroy(); }

void TForm3::CreateComponents()
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Settings"));
    vcl::SetHelpContext(this, 6);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = CreateGeneralPage();
    TabSheet2 = CreateExcelPage();
    TabSheet4 = CreateCuttingPage();
    TabSheet3 = CreateAutoCadPage();
    TabSheet5 = CreateTablesPage();
    TabSheet6 = CreateDataPage();
    // The order of these calls is the order of the tabs, which differs from the numbering:
    // TabSheet4 stands before TabSheet3.
    PageControl1->addTab(TabSheet1, QStringLiteral("General"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Microsoft Excel"));
    PageControl1->addTab(TabSheet4, QStringLiteral("Cutting programs"));
    PageControl1->addTab(TabSheet3, QStringLiteral("AutoCad"));
    PageControl1->addTab(TabSheet5, QStringLiteral("AutoCAD tables"));
    PageControl1->addTab(TabSheet6, QStringLiteral("Data"));
    vcl::SetHelpContext(TabSheet1, 7);
    vcl::SetHelpContext(TabSheet2, 8);
    vcl::SetHelpContext(TabSheet3, 9);
    vcl::SetHelpContext(TabSheet4, 10);
    vcl::SetHelpContext(TabSheet5, 11);

    Button1 = Button("Button1", QStringLiteral("Ok"), this);
    Button2 = Button("Button2", QStringLiteral("Cancel"), this);
    // The result is dropped here, since Button1Click has shown its own message by the time it
    // returns false and the dialog just stays open.
    connect(Button1, &QPushButton::clicked, this, [this] { vcl::Guarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);

    // Leaving a spin edit, by the mouse or the keyboard, within this dialog.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        // The signal covers the whole application. Focus lost to another program arrives with no
        // new widget, and a message box or another dialog as a different window; neither counts as
        // leaving the edit.
        if (!old || !now || now->window() != this)
            return;
        // The widget that had the focus may be a part inside the spin edit, so climb until the
        // spin edit itself is found or the parents run out.
        QWidget *w = old;
        while (w && !qobject_cast<vcl::SpinEdit *>(w))
            w = w->parentWidget();
        auto *spinEdit = qobject_cast<vcl::SpinEdit *>(w);
        // Moving between parts of one spin edit is no exit. The window test leaves out spin edits
        // that belong to other dialogs.
        if (spinEdit && spinEdit->window() == this && spinEdit != now && !spinEdit->isAncestorOf(now))
            vcl::Guarded([this, spinEdit] { SpinEdit1Exit(*spinEdit); });
    });
}

// Makes the kind of spin edit whose exit is handled by SpinEdit1Exit. low and high become the
// limits that the handler enforces, and low is also what Value falls back on for unreadable text.
vcl::SpinEdit *TForm3::NewSpinEdit(QWidget *parent, const char *name, int low, int high, bool withMessages)
{
    auto *spinEdit = new vcl::SpinEdit(parent);
    spinEdit->setObjectName(QLatin1String(name));
    spinEdit->SetRange(low, high);
    // Kept on the widget so that one exit handler serves them all: it decides whether a wrong
    // entry is reported before it is corrected.
    spinEdit->setProperty("withMessages", withMessages);
    spinEdit->setMinimumWidth(72);
    return spinEdit;
}

QWidget *TForm3::CreateGeneralPage()
{
    QWidget *page = Page("TabSheet1");
    CheckBox1 = CheckBox("CheckBox1",
                         QStringLiteral("Ask for bands and grain direction when importing dimensions of details from AutoCAD."),
                         page);
    CheckBox7 = CheckBox("CheckBox7", QStringLiteral("Highlight details by color"), page);
    ColorPanel0 = new QFrame(page);
    ColorPanel0->setObjectName(QStringLiteral("ColorPanel0"));
    ColorPanel0->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ColorPanel0->setFixedSize(32, 17);
    // Lets the frame fill itself with the palette's Window colour, which is how PaintColorPanel
    // shows the chosen colour.
    ColorPanel0->setAutoFillBackground(true);
    ColorPanel0->setCursor(Qt::PointingHandCursor);
    // A frame has no clicked signal, so eventFilter watches it for the mouse release.
    ColorPanel0->installEventFilter(this);
    AutoTextureCheck = CheckBox("AutoTextureCheck", QStringLiteral("Try to choose grain direction"), page);
    CheckNotifyEmptyDetailType = CheckBox("CheckNotifyEmptyDetailType", QStringLiteral("Notify for empty detail type"), page);
    TypePokr = CheckBox("TypePokr", QStringLiteral("Substitute bands by the detail type"), page);
    CheckBox10 = CheckBox("CheckBox10", QStringLiteral("Substitute bands by the color of detail butt-ends"), page);
    // clicked is sent for the user's clicks but not for setChecked, so filling the box in
    // FormCreate does not run the handler; FormShow calls it instead.
    connect(CheckBox10, &QCheckBox::clicked, this, [this] { CheckBox10Click(); });
    // The index is stored as Pkr.Priority, so the order of the two entries is fixed.
    ComboBox24 = ComboBox(QStringLiteral("ComboBox24"),
                          {QStringLiteral("Bands, selected previously"), QStringLiteral("Bands, substitute by the color")}, page);
    isSortByGroup = CheckBox("isSortByGroup", QStringLiteral("Sort details by group (primary priority)"), page);
    isSortByLayer = CheckBox("isSortByLayer", QStringLiteral("Sort details by layer (secondary priority)"), page);
    // The stored Unit.Precision is the index here, which equals the number of decimals: 0 for 1
    // mm, 2 for 0,01mm.
    ComboBox21 = ComboBox(QStringLiteral("ComboBox21"),
                          {QStringLiteral("1 mm"), QStringLiteral("0,1mm"), QStringLiteral("0,01mm")}, page);
    DeltaEdit = NewSpinEdit(page, "DeltaEdit", 0, 9999, true);
    SpinEdit1 = NewSpinEdit(page, "SpinEdit1", 0, 9999, true);
    SpinEdit2 = NewSpinEdit(page, "SpinEdit2", 0, 9999, true);
    Edit3 = LineEdit("Edit3", page);
    // The upper limit still fits a 32-bit int, and its ten digits need the wider edit.
    SpinEdit4 = NewSpinEdit(page, "SpinEdit4", 0, 1000000000, true);
    SpinEdit4->setMinimumWidth(100);

    auto *left = new QVBoxLayout;
    auto *colorRow = new QHBoxLayout;
    colorRow->addWidget(CheckBox7);
    colorRow->addWidget(ColorPanel0);
    colorRow->addStretch(1);
    left->addLayout(colorRow);
    left->addWidget(AutoTextureCheck);
    left->addWidget(CheckNotifyEmptyDetailType);
    left->addWidget(TypePokr);
    left->addWidget(CheckBox10);
    auto *priority = new QHBoxLayout;
    // Indents the list under CheckBox10, which switches it on and off.
    priority->addSpacing(18);
    priority->addWidget(NamedLabel(QStringLiteral("Label20"), QStringLiteral("Substitute priority:"), page));
    priority->addWidget(ComboBox24, 1);
    left->addLayout(priority);
    left->addWidget(isSortByGroup);
    left->addWidget(isSortByLayer);
    left->addStretch(1);

    auto *right = new QGridLayout;
    right->addWidget(NamedLabel(QStringLiteral("Label18"), QStringLiteral("Precision of details dimensions:"), page), 0, 0);
    right->addWidget(ComboBox21, 0, 1);
    right->addWidget(NamedLabel(QStringLiteral("Label21"), QStringLiteral("±∆ Buttons value:"), page), 1, 0);
    right->addWidget(DeltaEdit, 1, 1);
    auto *exclude = new QGroupBox(QStringLiteral("Exclude details with thickness:"), page);
    exclude->setObjectName(QStringLiteral("GroupBox1"));
    auto *excludeGrid = new QGridLayout(exclude);
    excludeGrid->addWidget(NamedLabel(QStringLiteral("Label1"), QStringLiteral("Less than:"), exclude), 0, 0);
    excludeGrid->addWidget(SpinEdit1, 0, 1);
    excludeGrid->addWidget(NamedLabel(QStringLiteral("Label2"), QStringLiteral("More than:"), exclude), 1, 0);
    excludeGrid->addWidget(SpinEdit2, 1, 1);
    excludeGrid->addWidget(NamedLabel(QStringLiteral("Label3"), QStringLiteral("And also (separated by comma):"), exclude),
                           2, 0, 1, 2);
    excludeGrid->addWidget(Edit3, 3, 0, 1, 2);
    right->addWidget(exclude, 2, 0, 1, 2);
    right->addWidget(NamedLabel(QStringLiteral("Label4"), QStringLiteral("Cubic capacity less than:"), page), 3, 0);
    right->addWidget(SpinEdit4, 3, 1);
    right->setRowStretch(4, 1);

    auto *columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addSpacing(8);
    columns->addLayout(right);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(CheckBox1);
    layout->addLayout(columns, 1);
    return page;
}

QWidget *TForm3::CreateExcelPage()
{
    QWidget *page = Page("TabSheet2");
    CheckBox4 = CheckBox("CheckBox4", QStringLiteral("Display headlines of columns"), page);
    IsExcelPorkColor = CheckBox("IsExcelPorkColor", QStringLiteral("Paint cells in the color of bands"), page);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(CheckBox4);
    layout->addWidget(IsExcelPorkColor);
    layout->addWidget(NamedLabel(QStringLiteral("Label5"), QStringLiteral("Distribute data by cells:"), page));
    auto *grid = new QGridLayout;
    const QStringList columnItems = ExcelColumnItems();
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 7; ++row) {
            // Every item number has to stand once in kXlsLayout: FormCreate, FormShow and
            // CopyControlsToRecord go through all items and use the label and combo stored here.
            // The -1 leaves the last cell of the third column empty.
            const int item = kXlsLayout[column][row];
            if (item < 0)
                continue;
            // The labels show the item headings, set when the dialog is shown.
            QLabel *label = NamedLabel(QStringLiteral("LabelXls%1").arg(item), QString(), page);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            QComboBox *combo = ComboBox(QLatin1String(kXlsItems[item].combo), columnItems, page);
            combo->setMaxVisibleItems(24);
            XlsLabel[std::size_t(item)] = label;
            XlsColumn[std::size_t(item)] = combo;
            // Each of the three layout columns takes two grid columns, label then combo: 0 and 1,
            // 2 and 3, 4 and 5.
            grid->addWidget(label, row, column * 2);
            grid->addWidget(combo, row, column * 2 + 1);
        }
    }
    layout->addLayout(grid);
    layout->addStretch(1);
    return page;
}

QWidget *TForm3::CreateCuttingPage()
{
    QWidget *page = Page("TabSheet4");
    ComboBox6 = ComboBox(QStringLiteral("ComboBox6"),
                         {QStringLiteral("Not rotate"), QStringLiteral("Rotate"), QStringLiteral("Joint rotation")}, page);
    // The first two entries stand the other way round than in ComboBox6: index 0 is "Rotate" here
    // and "Not rotate" there. The indexes are stored, so the lists cannot be shared or put in one
    // order.
    ComboBox9 = ComboBox(QStringLiteral("ComboBox9"),
                         {QStringLiteral("Rotate"), QStringLiteral("Not rotate"), QStringLiteral("Joint rotation")}, page);
    ComboBox22 = ComboBox(QStringLiteral("ComboBox22"),
                          {QStringLiteral("Length grain"), QStringLiteral("Width grain"),
                           QStringLiteral("Grain can be of different direction"), QStringLiteral("Without grain")},
                          page);
    CheckBox9 = CheckBox("CheckBox9", QStringLiteral("Include detail type to the note"), page);
    CheckBox6 = CheckBox("CheckBox6",
                         QStringLiteral("Reduce dimensions of details by the size of band\n"
                                        " during export to Excel and cutout programs"),
                         page);
    // Holds a folder, while woody_mdb below holds a file; their buttons treat the chosen file
    // accordingly.
    DplPath = LineEdit("DplPath", page);
    Button5 = EllipsisButton("Button5", page);
    woody_mdb = LineEdit("woody_mdb", page);
    Button6 = EllipsisButton("Button6", page);
    connect(Button5, &QPushButton::clicked, this, [this] { vcl::Guarded([this] { Button5Click(); }); });
    connect(Button6, &QPushButton::clicked, this, [this] { vcl::Guarded([this] { Button6Click(); }); });

    auto *rotations = new QGridLayout;
    rotations->addWidget(NamedLabel(QStringLiteral("Label6"), QStringLiteral("Cutting3 Rotation:"), page), 0, 0);
    rotations->addWidget(ComboBox6, 0, 1);
    rotations->addWidget(NamedLabel(QStringLiteral("Label7"), QStringLiteral("2DPlace Rotation:"), page), 1, 0);
    rotations->addWidget(ComboBox9, 1, 1);
    rotations->addWidget(NamedLabel(QStringLiteral("Label8"), QStringLiteral("Astra Rotation:"), page), 2, 0);
    rotations->addWidget(ComboBox22, 2, 1);
    rotations->setColumnStretch(2, 1);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(rotations);
    layout->addWidget(CheckBox9);
    layout->addWidget(CheckBox6);
    layout->addWidget(NamedLabel(QStringLiteral("Label9"), QStringLiteral("Path, where 2D-Place installed:"), page));
    layout->addLayout(WithButton(DplPath, Button5));
    layout->addWidget(NamedLabel(QStringLiteral("Label10"), QStringLiteral("Woody database path:"), page));
    layout->addLayout(WithButton(woody_mdb, Button6));
    layout->addStretch(1);
    return page;
}

QWidget *TForm3::CreateAutoCadPage()
{
    QWidget *page = Page("TabSheet3");
    SpinEdit3 = NewSpinEdit(page, "SpinEdit3", 1, 2000, true);
    CheckBox2 = CheckBox("CheckBox2", QStringLiteral("Underlining of details notes"), page);
    CheckBox3 = CheckBox("CheckBox3", QStringLiteral("Align the number of detail"), page);
    CheckBox5 = CheckBox("CheckBox5", QStringLiteral("Notify, if font different from txt.shx"), page);
    ForceTxtShx = CheckBox("ForceTxtShx", QStringLiteral("Force font txt.shx for list of details"), page);
    CheckBox8 = CheckBox("CheckBox8", QStringLiteral("Create one common note with the same number for all similar details"),
                         page);
    NoteStyleRadioGroup = new vcl::RadioGroup(QStringLiteral("Note style"), page);
    NoteStyleRadioGroup->setObjectName(QStringLiteral("NoteStyleRadioGroup"));
    NoteStyleRadioGroup->SetColumns(2);
    // The item's position is stored as Cad.Posstyle: 0 for "Line", 1 for "Multiline".
    NoteStyleRadioGroup->SetItems({QStringLiteral("Line"), QStringLiteral("Multiline")});
    TemplateEdit = LineEdit("TemplateEdit", page);
    Button4 = EllipsisButton("Button4", page);
    Button4->setToolTip(QStringLiteral("Enter parameter"));
    connect(Button4, &QPushButton::clicked, this, [this] { vcl::Guarded([this] { Button4Click(); }); });

    auto *fontRow = new QHBoxLayout;
    fontRow->addWidget(NamedLabel(QStringLiteral("Label11"), QStringLiteral("Text size by default:"), page));
    fontRow->addWidget(SpinEdit3);
    fontRow->addStretch(1);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(fontRow);
    layout->addWidget(CheckBox2);
    layout->addWidget(CheckBox3);
    layout->addWidget(CheckBox5);
    layout->addWidget(ForceTxtShx);
    layout->addWidget(CheckBox8);
    layout->addWidget(NoteStyleRadioGroup);
    auto *templateLabel = NamedLabel(
        QStringLiteral("Label12"), QStringLiteral("Template of output line for displaying the list of details on the drawing:"),
        page);
    templateLabel->setWordWrap(true);
    layout->addWidget(templateLabel);
    layout->addLayout(WithButton(TemplateEdit, Button4));
    layout->addStretch(1);
    return page;
}

QWidget *TForm3::CreateTablesPage()
{
    QWidget *page = Page("TabSheet5");
    auto *heights = new QGroupBox(QStringLiteral("Height of table lines (if 0, respective line is not displayed):"), page);
    heights->setObjectName(QStringLiteral("GroupBox2"));
    // Passing false makes the edits of this page correct a wrong entry without a message.
    SpinEditTitle = NewSpinEdit(heights, "SpinEditTitle", 0, 10000, false);
    SpinEditCaption = NewSpinEdit(heights, "SpinEditCaption", 0, 10000, false);
    // The rows start at 1, unlike the two heights above, where 0 hides the line.
    SpinEditRows = NewSpinEdit(heights, "SpinEditRows", 1, 10000, false);
    auto *heightRow = new QHBoxLayout(heights);
    heightRow->addWidget(NamedLabel(QStringLiteral("Label13"), QStringLiteral("Table headline:"), heights));
    heightRow->addWidget(SpinEditTitle);
    heightRow->addSpacing(8);
    heightRow->addWidget(NamedLabel(QStringLiteral("Label14"), QStringLiteral("Headlines of columns:"), heights));
    heightRow->addWidget(SpinEditCaption);
    heightRow->addSpacing(8);
    heightRow->addWidget(NamedLabel(QStringLiteral("Label15"), QStringLiteral("Rows:"), heights));
    heightRow->addWidget(SpinEditRows);
    heightRow->addStretch(1);

    auto *scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("ScrollBox1"));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No parent yet: scroll->setWidget below takes ownership.
    auto *rows = new QWidget;
    rows->setObjectName(QStringLiteral("ColumnsPanel"));
    auto *grid = new QGridLayout(rows);
    grid->setVerticalSpacing(2);
    grid->addWidget(NamedLabel(QStringLiteral("Label16"), QStringLiteral("Value:"), rows), 0, 1);
    grid->addWidget(NamedLabel(QStringLiteral("Label17"), QStringLiteral("Width (mm):"), rows), 0, 2);
    grid->addWidget(NamedLabel(QStringLiteral("Label19"), QStringLiteral("Headline"), rows), 0, 3);
    grid->addWidget(NamedLabel(QStringLiteral("Label22"), QStringLiteral("Alignment:"), rows), 0, 4);
    // The position in this list is what a column's Allign stores, from 0 for TopLeft to 8 for
    // ButtomRight.
    const QStringList alignments = {QStringLiteral("TopLeft"),      QStringLiteral("TopCenter"),
                                    QStringLiteral("TopRight"),     QStringLiteral("CenterLeft"),
                                    QStringLiteral("CenterCenter"), QStringLiteral("CenterRight"),
                                    QStringLiteral("ButtomLeft"),   QStringLiteral("ButtomCenter"),
                                    QStringLiteral("ButtomRight")};
    for (int i = 0; i < TableColumnCount; ++i) {
        const std::size_t at = std::size_t(i);
        // Row 0 of the grid holds the headings, so table column i sits in grid row i + 1 and is
        // numbered from 1 for the user.
        grid->addWidget(NamedLabel(QStringLiteral("LabelRow%1").arg(i), QStringLiteral("%1:").arg(i + 1), rows), i + 1, 0);
        // The value names come from the headings of the details; the other rows' lists are
        // copies of row 0's, made by the creation step.
        cValue[at] = ComboBox(QStringLiteral("cValue%1").arg(i), {}, rows);
        MarkItemsFromData(*cValue[at]);
        cValue[at]->setMaxVisibleItems(30);
        // The Latin-1 copy of the name lives until the end of this statement, long enough for
        // NewSpinEdit, which makes its own string from it.
        eWidth[at] = NewSpinEdit(rows, QStringLiteral("eWidth%1").arg(i).toLatin1().constData(), 1, 100000, false);
        eCaption[at] = new QLineEdit(rows);
        eCaption[at]->setObjectName(QStringLiteral("eCaption%1").arg(i));
        // Only row 0 gets the entries here, so there is one list for the language loading to
        // change; FormCreate copies the result to the other rows.
        cAllign[at] = ComboBox(QStringLiteral("cAllign%1").arg(i), i == 0 ? alignments : QStringList(), rows);
        if (i > 0)
            MarkItemsFromData(*cAllign[at]);
        grid->addWidget(cValue[at], i + 1, 1);
        grid->addWidget(eWidth[at], i + 1, 2);
        grid->addWidget(eCaption[at], i + 1, 3);
        grid->addWidget(cAllign[at], i + 1, 4);
    }
    grid->setColumnStretch(3, 1);
    scroll->setWidget(rows);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(heights);
    layout->addWidget(NamedLabel(QStringLiteral("Label23"), QStringLiteral("Table columns settings:"), page));
    layout->addWidget(scroll, 1);
    return page;
}

QWidget *TForm3::CreateDataPage()
{
    QWidget *page = Page("TabSheet6");
    kortelo_db = LineEdit("kortelo_db", page);
    Button7 = EllipsisButton("Button7", page);
    face_db = LineEdit("face_db", page);
    Button8 = EllipsisButton("Button8", page);
    Edit1 = LineEdit("Edit1", page);
    Button3 = EllipsisButton("Button3", page);
    connect(Button7, &QPushButton::clicked, this, [this] { vcl::Guarded([this] { Button7Click(); }); });
    connect(Button8, &QPushButton::clicked, this, [this] { vcl::Guarded([this] { Button8Click(); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { vcl::Guarded([this] { Button3Click(); }); });

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(NamedLabel(QStringLiteral("Label24"), QStringLiteral("Kortelo database:"), page));
    layout->addLayout(WithButton(kortelo_db, Button7));
    layout->addWidget(NamedLabel(QStringLiteral("Label25"), QStringLiteral("Bands and sheets database:"), page));
    layout->addLayout(WithButton(face_db, Button8));
    layout->addWidget(NamedLabel(QStringLiteral("Label26"), QStringLiteral("Personal export dll library path:"), page));
    layout->addLayout(WithButton(Edit1, Button3));
    layout->addStretch(1);

    // A library here is a ".so": the picker lists both under the one label.
    OpenDialog1.filter = QStringLiteral(
        "dll Librarys|*.dll;*.so|2D-Place Program(Place.exe)|Place.exe|Woody DataBase (woody.mdb)|woody.mdb|"
        "Kortelo Database (kortelo_base.mdb)|kortelo_base.mdb|Bands DataBase (faces.mdb)|faces.mdb");
    // OpenDialog1 also serves the buttons of the cutting page; ChooseFile sets the parts that vary
    // from one button to the next.
    OpenDialog1.defaultExt = QStringLiteral("dll");
    return page;
}

// ---------------------------------------------------------------------------------------------
// Lists chosen from

void TForm3::ShowChoice(QComboBox *combo, int value)
{
    if (value >= 0 && value < combo->count()) {
        combo->setCurrentIndex(value);
        return;
    }
    // The value has no entry. The list shows its first one, but the value is kept so that "Ok"
    // stores it again unless the user chooses: 7 in a list of three shows entry 0 and Choice still
    // returns 7.
    combo->setCurrentIndex(0);
    keptChoices_.insert(combo, value);
    // activated comes from the user's choice and not from setCurrentIndex. It is also sent when
    // the same entry is chosen again, so picking the first entry on purpose replaces the kept
    // value.
    connect(combo, &QComboBox::activated, this, [this, combo] { keptChoices_.remove(combo); });
}

void TForm3::ShowChoice(vcl::RadioGroup *group, int value)
{
    if (value >= 0 && value < group->Items().size()) {
        group->SetItemIndex(value);
        return;
    }
    group->SetItemIndex(0);
    keptChoices_.insert(group, value);
    // Set last, so that the SetItemIndex call above cannot drop the value just kept. Any earlier
    // OnClick of the group is replaced.
    group->OnClick = [this, group] { keptChoices_.remove(group); };
}

// A kept value goes before the shown entry. Code that stores a list must read it through here, as
// currentIndex would write 0 over a value that could not be shown.
int TForm3::Choice(const QComboBox *combo) const { return keptChoices_.value(combo, combo->currentIndex()); }

int TForm3::Choice(const vcl::RadioGroup *group) const { return keptChoices_.value(group, group->ItemIndex()); }

// Text that TryValue refuses counts as the minimum, which matches the correction in SpinEdit1Exit.
int TForm3::Value(const vcl::SpinEdit *spinEdit)
{
    int value = spinEdit->MinValue();
    return spinEdit->TryValue(value) ? value : spinEdit->MinValue();
}

// ---------------------------------------------------------------------------------------------
// Creation and showing

void TForm3::FormCreate()
{
    // Read only: changes live in the controls until "Ok", so cancelling needs no undo.
    const tparam &s = Settings;
    CheckBox1->setChecked(s.Napr.Dlg);
    CheckBox7->setChecked(s.Select.Iscolor);
    // A working copy, changed by the colour picker and written back by CopyControlsToRecord.
    chosenColor_ = s.Cad.Selcolor;
    PaintColorPanel();
    AutoTextureCheck->setChecked(s.Napr.Auto);
    CheckNotifyEmptyDetailType->setChecked(s.Dettype.Empty);
    TypePokr->setChecked(s.Dettypes.Usepokr);
    CheckBox10->setChecked(s.Pok.Ispokrbycolor);
    ShowChoice(ComboBox24, s.Pkr.Priority);
    isSortByGroup->setChecked(s.Cad.SortDetailsByGroup);
    isSortByLayer->setChecked(s.Cad.SortDetailsByLayer);
    ShowChoice(ComboBox21, s.Unit.Precision);
    DeltaEdit->SetValue(s.Delta.Value);
    // Slot 0 is the "Less than" limit, slot 20 the "More than" limit, and the slots between hold
    // the separate thicknesses.
    SpinEdit1->SetValue(s.Hight[0]);
    SpinEdit2->SetValue(s.Hight[20]);
    // A zero marks an unused slot and is left out: 16, 0, 25 shows as "16,25", the form that
    // ParseExcludedThicknesses reads.
    QStringList excluded;
    for (int i = 1; i <= kExcludedCount; ++i)
        if (s.Hight.at(std::size_t(i)) != 0)
            excluded << QString::number(s.Hight.at(std::size_t(i)));
    Edit3->setText(excluded.join(QLatin1Char(',')));
    SpinEdit4->SetValue(s.Volume.Min);

    CheckBox4->setChecked(s.Xls.IsCaption != 0);
    IsExcelPorkColor->setChecked(s.Xls.IsXlsPokrColor != 0);
    for (int item = 0; item < XlsItemCount; ++item)
        ShowChoice(XlsColumn[std::size_t(item)], s.Xls[item]);

    ShowChoice(ComboBox6, s.Tc3.Povorot);
    ShowChoice(ComboBox9, s.Dpl.Povorot);
    ShowChoice(ComboBox22, s.Astra.Povorot);
    CheckBox9->setChecked(s.Export.Addnametonum);
    CheckBox6->setChecked(s.Export.Correctface);
    DplPath->setText(s.Dlp.ExePath);
    woody_mdb->setText(s.Sawyer.Mdb);

    SpinEdit3->SetValue(s.Font.Hight);
    CheckBox2->setChecked(s.Font.Underline);
    CheckBox3->setChecked(s.Cad.Vivspis);
    CheckBox5->setChecked(s.Txt.IsStyleDialog);
    ForceTxtShx->setChecked(s.Txt.ForceTxtShx);
    CheckBox8->setChecked(s.Cad.Posall);
    ShowChoice(NoteStyleRadioGroup, s.Cad.Posstyle);

    SpinEditTitle->SetValue(s.AcTable.TitleHight);
    SpinEditCaption->SetValue(s.AcTable.CaptionHeight);
    SpinEditRows->SetValue(s.AcTable.RowHight);

    // The database paths come from the ini file, not from Settings, and each load also notes the
    // path for the later comparison.
    LoadMainDbPath();
    LoadFacesDbPath();
    Edit1->setText(s.Personal.ExportDll);

    QStringList names;
    // An index in names is both the stored value of a table column and the template's code, so the
    // combos take the list unchanged and in order.
    GetTableValueNames(names);
    cValue[0]->addItems(names);
    TemplateEdit->setText(TemplateCodesToNames(s.Template.Vivspis, names));
    // Read back from the edit rather than from the conversion, so that SaveTemplate compares like
    // with like.
    templateShown_ = TemplateEdit->text();
    QStringList alignments;
    for (int i = 0; i < cAllign[0]->count(); ++i)
        alignments << cAllign[0]->itemText(i);
    for (int i = 0; i < TableColumnCount; ++i) {
        const std::size_t at = std::size_t(i);
        // Row 0 already has its entries; adding them again would double the list.
        if (i > 0) {
            cValue[at]->addItems(names);
            cAllign[at]->addItems(alignments);
        }
        const TAcColumn &column = s.AcTable.Columns.at(at);
        // Needs the filled list: ShowChoice tests the value against the count, and with an empty
        // combo it would treat every value as one that cannot be shown.
        ShowChoice(cValue[at], column.Value);
        eWidth[at]->SetValue(column.Width);
        eCaption[at]->setText(column.Caption);
        ShowChoice(cAllign[at], column.Allign);
    }

    // Button4Click uses this dialog, and FormDestroy removes it.
    WParamSelect = new TWParamSelect(this);
}

void TForm3::FormDestroy()
{
    // Deleted before the base class frees its children; a QObject leaves its parent's list when it
    // is deleted, so it is not freed twice.
    delete WParamSelect;
    WParamSelect = nullptr;
}

void TForm3::FormShow()
{
    vcl::CentreOn(*this, vcl::MainForm());
    // The headings may have changed since the dialog was made.
    for (int item = 0; item < XlsItemCount; ++item) {
        const char *field = kXlsItems[item].field;
        XlsLabel[std::size_t(item)]->setText(field ? DetailsLabel(field) + QLatin1Char(':') : LoadStr(msg::LabelName));
    }
    // Sets ComboBox24's enabled state for the loaded settings. With CheckBox10 ticked it also
    // clears CheckBox7, so "Ok" would then store the colour highlighting as off.
    CheckBox10Click();
}

void TForm3::PaintColorPanel()
{
    // An index outside the colour table shows as "by layer".
    QPalette palette = ColorPanel0->palette();
    palette.setColor(QPalette::Window, CadColor(chosenColor_));
    ColorPanel0->setPalette(palette);
}

bool TForm3::eventFilter(QObject *watched, QEvent *event)
{
    // Any mouse button counts. Returning true ends the event here, and everything else goes on to
    // the base class.
    if (watched == ColorPanel0 && event->type() == QEvent::MouseButtonRelease) {
        vcl::Guarded([this] { ColorPanel0Click(); });
        return true;
    }
    return THtmlForm::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Handlers

void TForm3::CheckBox10Click()
{
    // The priority list matters only while bands are substituted by colour. Ticking CheckBox10
    // also clears CheckBox7; unticking it does not bring CheckBox7 back.
    ComboBox24->setEnabled(CheckBox10->isChecked());
    if (CheckBox10->isChecked())
        CheckBox7->setChecked(false);
}

void TForm3::ColorPanel0Click()
{
    TWCADColors &picker = vcl::MadeOnFirstUse(WCADColors);
    // Always from the stored colour, not from one picked since the dialog opened.
    picker.ColorIndex = IsCadColorIndex(Settings.Cad.Selcolor) ? Settings.Cad.Selcolor : 0;
    vcl::CentreOn(picker, this);
    if (picker.exec() != QDialog::Accepted)
        return;
    chosenColor_ = picker.ColorIndex;
    PaintColorPanel();
}

void TForm3::SpinEdit1Exit(vcl::SpinEdit &spinEdit)
{
    // A message shown below moves the focus, and that can bring in the handler again before the
    // entry is corrected; the flag ends such a nested call at once.
    if (inExit_)
        return;
    inExit_ = true;
    const bool withMessages = spinEdit.property("withMessages").toBool();
    int value = 0;
    // Three kinds of wrong entry are handled. In SpinEdit3, with its range of 1 to 2000,
    // unreadable text and 0 both become 1, and 5000 becomes 2000.
    if (!spinEdit.TryValue(value)) {
        if (withMessages)
            vcl::ShowMessage(LoadStr(msg::ErrNeedInteger));
        spinEdit.SetValue(spinEdit.MinValue()); // what "Ok" would read
    } else if (value < spinEdit.MinValue()) {
        if (withMessages)
            vcl::ShowMessage(FormatMsg(msg::ErrValueAtLeast, {spinEdit.MinValue()}));
        spinEdit.SetValue(spinEdit.MinValue());
    } else if (value > spinEdit.MaxValue()) {
        if (withMessages)
            vcl::ShowMessage(FormatMsg(msg::ErrValueAtMost, {spinEdit.MaxValue()}));
        spinEdit.SetValue(spinEdit.MaxValue());
    }
    inExit_ = false;
}

// filterIndex counts from 1 in the order of OpenDialog1.filter: 1 export library, 2 Place.exe, 3
// woody.mdb, 4 kortelo_base.mdb, 5 faces.mdb. A change to that list must be matched in the
// handlers. The callers take an empty result as nothing chosen.
QString TForm3::ChooseFile(int filterIndex, const QString &startFolder)
{
    OpenDialog1.filterIndex = filterIndex;
    OpenDialog1.initialDir = startFolder;
    // The dialog record is shared, so the name of a file picked for another edit must not stay in
    // it.
    OpenDialog1.fileName.clear();
    return vcl::OpenFileDialog(OpenDialog1);
}

namespace {

// The folder of the edit's file when that file exists, else the program's folder.
QString FolderOfExistingFile(const QLineEdit *edit)
{
    return win::FileExists(edit->text()) ? win::ExtractFilePath(edit->text()) : win::ProgramFolder();
}

void SetWhenChosen(QLineEdit *edit, const QString &chosen)
{
    if (!chosen.isEmpty())
        edit->setText(chosen);
}

} // namespace

void TForm3::Button3Click() { SetWhenChosen(Edit1, ChooseFile(1, FolderOfExistingFile(Edit1))); }

void TForm3::Button7Click() { SetWhenChosen(kortelo_db, ChooseFile(4, FolderOfExistingFile(kortelo_db))); }

void TForm3::Button8Click() { SetWhenChosen(face_db, ChooseFile(5, FolderOfExistingFile(face_db))); }

void TForm3::Button5Click()
{
    // The edit holds a folder, so it is the start folder as it stands, and of the chosen Place.exe
    // only the folder is kept.
    const QString chosen = ChooseFile(2, DplPath->text());
    if (!chosen.isEmpty())
        DplPath->setText(win::ExtractFilePath(chosen));
}

void TForm3::Button6Click()
{
    const QString current = woody_mdb->text();
    // Starts in the folder of the typed path even when that file does not exist, unlike the
    // handlers that use FolderOfExistingFile. An empty edit gives an empty start folder.
    SetWhenChosen(woody_mdb, ChooseFile(3, current.isEmpty() ? QString() : win::ExtractFilePath(current)));
}

void TForm3::Button4Click()
{
    if (WParamSelect->exec() != QDialog::Accepted)
        return;
    // The name, not the code, goes into the edit; SaveTemplate turns it into its code.
    const QString name = WParamSelect->CurrentName();
    if (!name.isEmpty())
        TemplateEdit->insert(Placeholder(name)); // replaces the selected text
}

void TForm3::Button2Click() { reject(); }

void TForm3::keyPressEvent(QKeyEvent *event)
{
    // Neither button is the cancel button: Escape does not close the dialog (the close box does).
    if (event->key() == Qt::Key_Escape) {
        // The base dialog would reject on Escape. Accepting the event also keeps it from going on
        // to a parent.
        event->accept();
        return;
    }
    THtmlForm::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Database paths

void TForm3::LoadDbPath(QLineEdit *edit, QString &loaded, const QString &key, const QString &fileName)
{
    QString path = ReadKdIniPath(key, DefaultDbPath(fileName));
    // A path without a file is shown as empty. loaded gets the same empty text, and SaveDbPath
    // leaves an empty edit alone, so an "Ok" without changes does not touch the ini entry.
    if (!win::FileExists(path))
        path.clear();
    edit->setText(path);
    loaded = path;
}

void TForm3::LoadMainDbPath()
{
    LoadDbPath(kortelo_db, mainDbPathLoaded_, kMainDbPathKey, QStringLiteral("kortelo_base.mdb"));
}

void TForm3::LoadFacesDbPath() { LoadDbPath(face_db, facesDbPathLoaded_, kFacesDbPathKey, QStringLiteral("faces.mdb")); }

void TForm3::SaveDbPath(QLineEdit *edit, const QString &loaded, const QString &key)
{
    const QString path = edit->text();
    // An emptied edit means no change, not removal of the entry. A path that differs from the
    // loaded one only in form, such as a doubled slash, is not written either.
    if (path.isEmpty() || SamePath(path, loaded))
        return;
    if (!win::FileExists(path)) {
        // The old path stays; say so rather than leave the user believing it changed.
        vcl::ShowMessage(FormatMsg(msg::ErrDbFileMissing, {path}));
        return;
    }
    // Reached only for a changed path whose file exists. "Ok" goes on in either case, as this
    // method reports no result to Button1Click.
    WriteKdIniPath(key, path);
    vcl::ShowMessage(LoadStr(msg::InfoRestartForDb));
}

void TForm3::SaveMainDbPath() { SaveDbPath(kortelo_db, mainDbPathLoaded_, kMainDbPathKey); }

void TForm3::SaveFacesDbPath() { SaveDbPath(face_db, facesDbPathLoaded_, kFacesDbPathKey); }

// ---------------------------------------------------------------------------------------------
// "Ok"

bool TForm3::ParseExcludedThicknesses(std::array<int, 21> &hight)
{
    // Slots 1 to 19 are cleared first, so values from a longer earlier list do not stay behind the
    // new ones. Slots 0 and 20 are left as they came.
    for (int i = 1; i <= kExcludedCount; ++i)
        hight.at(std::size_t(i)) = 0;
    QString text = Edit3->text();
    // No text is a valid list with nothing excluded.
    if (text.isEmpty())
        return true;
    bool valid = true;
    bool reportedNotPositive = false;
    // Stores piece number n. It returns false only for text that is no integer; a zero or negative
    // number clears valid instead, so reading goes on and a later format error is still found.
    const auto take = [&](int n, const QString &piece) {
        int value = 0;
        if (!win::TryStrToInt(piece, value))
            return false;
        hight.at(std::size_t(n)) = value;
        // The message appears once, however many values are not positive.
        if (value <= 0 && !reportedNotPositive) {
            reportedNotPositive = true;
            valid = false;
            Edit3->setFocus();
            vcl::ShowMessage(LoadStr(msg::ErrThicknessNotPositive));
        }
        return true;
    };
    int taken = 0;
    bool wellFormed = true;
    // "16,18,25" takes 16 and 18 in the loop and leaves "25" for the call after it. The loop stops
    // at 18 values, so that last call can fill slot 19 but no slot beyond.
    while (wellFormed && text.contains(QLatin1Char(',')) && taken < kExcludedCount - 1) {
        const qsizetype comma = text.indexOf(QLatin1Char(','));
        wellFormed = take(++taken, text.left(comma));
        text.remove(0, comma + 1);
    }
    if (wellFormed)
        wellFormed = take(++taken, text); // a 20th value leaves a "," in the rest
    // A piece that is no integer ends the reading; the array then holds a part of the list, which
    // Button1Click discards.
    if (!wellFormed) {
        Edit3->setFocus();
        vcl::ShowMessage(LoadStr(msg::ErrThicknessListFormat));
        return false;
    }
    // False here means the list was readable but had a value of 0 or less, already reported.
    return valid;
}

bool TForm3::Button1Click()
{
    // Worked on as a copy, so a refused list leaves the stored thicknesses as they were.
    std::array<int, 21> hight = Settings.Hight;
    const bool listValid = ParseExcludedThicknesses(hight);
    const QString library = Edit1->text();
    // Only a warning: a missing library does not stop "Ok", and its path is stored. An unchanged
    // path is not tested again.
    if (!library.isEmpty() && library != Settings.Personal.ExportDll && !win::FileExists(library))
        vcl::ShowMessage(FormatMsg(msg::WarnExportDllMissing, {library}));
    // Tested after the library so that one click reports both problems. Settings has not been
    // written up to here.
    if (!listValid)
        return false;

    CopyControlsToRecord(hight);
    SaveSawyerPath();
    SaveMainDbPath();
    SaveFacesDbPath();
    // Placed after CopyControlsToRecord, which stores the new Unit.Precision.
    ApplyPrecisionFormats();
    SaveTableColumns();
    SaveTemplate();
    accept();
    return true;
}

// Covers the plain fields of Settings. The Woody path, the table columns and the template are
// saved by their own methods, and the database paths go to the ini file.
void TForm3::CopyControlsToRecord(const std::array<int, 21> &hight)
{
    tparam &s = Settings;
    // Only the separate thicknesses come from the parsed array; its slots 0 and 20 still hold the
    // old limits, which the two spin edits replace below.
    for (int i = 1; i <= kExcludedCount; ++i)
        s.Hight.at(std::size_t(i)) = hight.at(std::size_t(i));
    s.Hight[0] = Value(SpinEdit1);
    s.Hight[20] = Value(SpinEdit2);
    s.Napr.Dlg = CheckBox1->isChecked();
    s.Delta.Value = Value(DeltaEdit);
    s.Personal.ExportDll = Edit1->text();
    // Choice keeps a stored column past the list, such as 30 when the list ends at 23.
    for (int item = 0; item < XlsItemCount; ++item)
        s.Xls[item] = Choice(XlsColumn[std::size_t(item)]);
    // Stored as a LongBool; FormCreate reads anything but 0 as ticked.
    s.Xls.IsCaption = LongBool(CheckBox4->isChecked());
    s.Xls.IsXlsPokrColor = LongBool(IsExcelPorkColor->isChecked());
    s.Txt.IsStyleDialog = CheckBox5->isChecked();
    s.Txt.ForceTxtShx = ForceTxtShx->isChecked();
    s.Font.Hight = Value(SpinEdit3);
    s.Volume.Min = Value(SpinEdit4);
    s.Font.Underline = CheckBox2->isChecked();
    s.Cad.Vivspis = CheckBox3->isChecked();
    s.Tc3.Povorot = Choice(ComboBox6);
    s.Dpl.Povorot = Choice(ComboBox9);
    s.Astra.Povorot = Choice(ComboBox22);
    s.Dlp.ExePath = DplPath->text();
    s.Export.Addnametonum = CheckBox9->isChecked();
    s.Export.Correctface = CheckBox6->isChecked();
    s.Select.Iscolor = CheckBox7->isChecked();
    s.Cad.Selcolor = chosenColor_;
    s.Unit.Precision = Choice(ComboBox21);
    s.Cad.Posall = CheckBox8->isChecked();
    s.Cad.Posstyle = Choice(NoteStyleRadioGroup);
    s.Napr.Auto = AutoTextureCheck->isChecked();
    s.Dettypes.Usepokr = TypePokr->isChecked();
    s.Pok.Ispokrbycolor = CheckBox10->isChecked();
    s.Pkr.Priority = Choice(ComboBox24);
    s.Dettype.Empty = CheckNotifyEmptyDetailType->isChecked();
    s.Cad.SortDetailsByGroup = isSortByGroup->isChecked();
    s.Cad.SortDetailsByLayer = isSortByLayer->isChecked();
}

void TForm3::SaveSawyerPath()
{
    const QString mdb = woody_mdb->text();
    // With the same path, Mdw is left as stored and is not derived again.
    if (mdb == Settings.Sawyer.Mdb)
        return;
    // The companion path follows the database: "D:\w\woody.mdb" gives "D:\w\woody.mdw". An emptied
    // path clears both.
    Settings.Sawyer.Mdw = mdb.isEmpty() ? QString() : ChangeFileExt(mdb, QStringLiteral(".mdw"));
    Settings.Sawyer.Mdb = mdb;
}

void TForm3::SaveTemplate()
{
    // An untouched template stays as stored: two codes may show the same name (the detail
    // number and the line number are both "No."), and the way back would turn one into the other.
    if (TemplateEdit->text() == templateShown_)
        return;
    QStringList names;
    GetTableValueNames(names);
    // The user edits names but codes are stored: with names[3] as "Length", "%Length%" goes back
    // to "%3%".
    Settings.Template.Vivspis = TemplateNamesToCodes(TemplateEdit->text(), names);
}

void TForm3::SaveTableColumns()
{
    tparam::TAcTable &table = Settings.AcTable;
    // Unreadable text becomes the edit's minimum: 0 for the title and caption heights, 1 for the
    // row height and the column widths.
    table.RowHight = Value(SpinEditRows);
    table.CaptionHeight = Value(SpinEditCaption);
    table.TitleHight = Value(SpinEditTitle);
    for (int i = 0; i < TableColumnCount; ++i) {
        const std::size_t at = std::size_t(i);
        TAcColumn &column = table.Columns.at(at);
        // Value and Allign go through Choice, so an index that no entry matches is stored as it
        // was loaded.
        column.Value = Choice(cValue[at]);
        column.Width = Value(eWidth[at]);
        column.Caption = eCaption[at]->text();
        column.Allign = Choice(cAllign[at]);
    }
}
