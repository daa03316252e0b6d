#include "app/mainwindow.h"

#include "data/database.h"
#include "data/databasefile.h"
#include "data/facedata.h"
#include "platform/vcl/guard.h"
#include "platform/vcl/help.h"
#include "platform/win/inifile.h"
#include "platform/win/paths.h"
#include "platform/win/sysutils.h"
#include "settings/language.h"
#include "settings/messages.h"
#include "settings/settings.h"
#include "settings/wlanguage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QShortcut>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TForm1 *Form1 = nullptr;

namespace {

QAction *Item(QMenu *menu, const char *name, const QString &caption, const QKeySequence &shortcut = {})
{
    QAction *item = menu->addAction(caption);
    item->setObjectName(QLatin1String(name));
    item->setShortcut(shortcut);
    return item;
}

QMenu *SubMenu(QMenu *menu, const char *name, const QString &caption)
{
    QMenu *sub = menu->addMenu(caption);
    sub->setObjectName(QLatin1String(name));
    sub->menuAction()->setObjectName(QLatin1String(name));
    return sub;
}

// The picture of a tool button: its short symbol drawn small, so that the tool bars fit their panes.
QIcon SymbolIcon(const QString &symbol)
{
    QPixmap picture(20, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    QFont font = painter.font();
    font.setPixelSize(symbol.size() > 2 ? 9 : 12);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(40, 40, 40));
    painter.drawText(picture.rect(), Qt::AlignCenter, symbol);
    return QIcon(picture);
}

// A tool button shows its symbol; what it does is its hint.
QToolButton *Button(QToolBar *bar, const char *name, const QString &hint, const QString &text)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    button->setText(text);
    button->setIcon(SymbolIcon(text));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->addWidget(button);
    return button;
}

QToolBar *ToolBar(QWidget *parent, const char *name)
{
    auto *bar = new QToolBar(parent);
    bar->setObjectName(QLatin1String(name));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(20, 16));
    return bar;
}

QGroupBox *GroupBox(QWidget *parent, const char *name, const QString &caption)
{
    auto *box = new QGroupBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Layout

TForm1::TForm1(QWidget *parent) : THtmlForm(parent)
{
    CreateComponents();
    ConnectCommands();
    FormCreate();
}

TForm1::~TForm1()
{
    FormDestroy();
}

void TForm1::CreateComponents()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(LoadStr(msg::ProductTitle));
    setWindowFlags(Qt::Window);
    vcl::SetHelpContext(this, 2);
    setMinimumSize(330, 150);
    move(366, 100);
    resize(697, 552);

    SaveDialog1.defaultExt = QStringLiteral("txt");
    SaveDialog1.filter = QStringLiteral(
        "Text File (txt)|*.txt|Cutting3 File(tc3)|*.tc3|Astra-Nesting File (xml)|*.xml|Astra Exchenge File (axf)|*.axf|"
        "2D-Place 3.9 (2dp)|*.2dp|Bazis 5.0 (obl)|*.obl|Cutting OptimizationPro(dbt)|*.dbt|All Files|*.*");

    CreatePopupMenus();
    CreateMainMenu();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(MainMenu1);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    Splitter1->addWidget(CreateLeftPane());
    Splitter1->addWidget(CreateDetailsBox());
    // The left pane keeps its width when the window is resized; the details take the rest.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    layout->addWidget(Splitter1);
    SetPaneSizes(229, 174);
}

void TForm1::CreateMainMenu()
{
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));

    QMenu *file = MainMenu1->addMenu(QStringLiteral("File"));
    file->setObjectName(QStringLiteral("File1"));
    N5 = Item(file, "N5", QStringLiteral("Exit"), QKeySequence(Qt::ALT | Qt::Key_F4));

    QMenu *data = MainMenu1->addMenu(QStringLiteral("Data"));
    data->setObjectName(QStringLiteral("Data1"));
    N3 = Item(data, "N3", QStringLiteral("Import from AutoCAD"));
    N17 = Item(data, "N17", QStringLiteral("Import more"));
    N17->setVisible(false);
    N8 = Item(data, "N8", QStringLiteral("Mark numbers"));
    N16 = Item(data, "N16", QStringLiteral("Put the list to the drawing"));
    N44 = Item(data, "N44", QStringLiteral("Put the list to the table"));
    N39 = Item(data, "N39", QStringLiteral("Drawing wizard"));
    data->addSeparator();

    QMenu *order = SubMenu(data, "Order1", QStringLiteral("Order"));
    N19 = Item(order, "N19", QStringLiteral("Statistics"));
    N6 = Item(order, "N6", QStringLiteral("Export to Cutting3"));
    QMenu *order2dp = SubMenu(order, "N2DPlace1", QStringLiteral("Export to 2D-Place 3.9"));
    N51 = Item(order2dp, "N51", QStringLiteral("To text file with Tab delimiter"));
    N2dp2 = Item(order2dp, "N2dp2", QStringLiteral("To 2dp file"));
    N21 = Item(order, "N21", QStringLiteral("Export to Marvold cutting"));
    N34 = Item(order, "N34", QStringLiteral("Export to Astra cutting"));
    WoodySawyer162 = Item(order, "WoodySawyer162", QStringLiteral("Export to Woody Sawyer 1.6"));
    ExporttoBazisSoftcutting3 = Item(order, "ExporttoBazisSoftcutting3", QStringLiteral("Export to BazisSoft cutting"));
    Excel2 = Item(order, "Excel2", QStringLiteral("Export to Excel"));
    N45 = Item(order, "N45", QStringLiteral("Personal export"));
    ExporttoCuttingOptimizationPro1 =
        Item(order, "ExporttoCuttingOptimizationPro1", QStringLiteral("Export to CuttingOptimizationPro"));

    QMenu *unit = SubMenu(data, "Unit1", QStringLiteral("Unit"));
    N26 = Item(unit, "N26", QStringLiteral("Statistics"));
    Cutting31 = Item(unit, "Cutting31", QStringLiteral("Export to Cutting3"));
    QMenu *unit2dp = SubMenu(unit, "N2DPlace2", QStringLiteral("Export to 2D-Place 3.9"));
    N52 = Item(unit2dp, "N52", QStringLiteral("To text file with Tab delimiter"));
    N2dp3 = Item(unit2dp, "N2dp3", QStringLiteral("To 2dp file"));
    N33 = Item(unit, "N33", QStringLiteral("Export to Marvold cutting"));
    N35 = Item(unit, "N35", QStringLiteral("Export to Astra cutting"));
    WoodySawyer163 = Item(unit, "WoodySawyer163", QStringLiteral("Export to Woody Sawyer 1.6"));
    ExporttoBazisSoftcutting4 = Item(unit, "ExporttoBazisSoftcutting4", QStringLiteral("Export to BazisSoft cutting"));
    Excel3 = Item(unit, "Excel3", QStringLiteral("Export to Excel"));
    N46 = Item(unit, "N46", QStringLiteral("Personal export"));
    ExporttoCuttingOptimizationPro2 =
        Item(unit, "ExporttoCuttingOptimizationPro2", QStringLiteral("Export to CuttingOptimizationPro"));

    // Hidden items, reached by their shortcuts only.
    gg1 = Item(data, "gg1", QStringLiteral("gg"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Z));
    tt1 = Item(data, "tt1", QStringLiteral("tt"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I));
    TollekExport1 = Item(data, "TollekExport1", QStringLiteral("Tollek_Export"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_X));
    for (QAction *hidden : {gg1, tt1, TollekExport1}) {
        hidden->setVisible(false);
        // A hidden item's own shortcut does not fire; the window's shortcut triggers the item.
        auto *shortcut = new QShortcut(hidden->shortcut(), this);
        shortcut->setObjectName(hidden->objectName() + QStringLiteral("Shortcut"));
        connect(shortcut, &QShortcut::activated, hidden, &QAction::trigger);
    }

    QMenu *settings = MainMenu1->addMenu(QStringLiteral("Settings"));
    settings->setObjectName(QStringLiteral("Settings1"));
    N9 = Item(settings, "N9", QStringLiteral("Settings"));
    N24 = Item(settings, "N24", QStringLiteral("Bands editor"));
    N27 = Item(settings, "N27", QStringLiteral("Sheets editor"));
    N40 = Item(settings, "N40", QStringLiteral("Detail types"));
    N47 = Item(settings, "N47", QStringLiteral("Look of table of details"));
    N53 = Item(settings, "N53", QStringLiteral("Change language"));
    settings->addSeparator();
    N15 = Item(settings, "N15", QStringLiteral("Send bug-report"));
    N22 = Item(settings, "N22", QStringLiteral("Help"));
    N23 = Item(settings, "N23", QStringLiteral("About..."));
}

void TForm1::CreatePopupMenus()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N18 = Item(PopupMenu1, "N18", QStringLiteral("Add Detail"));
    PopupMenu1->addSeparator();
    N12 = Item(PopupMenu1, "N12", QStringLiteral("Show detail"));
    PopupMenu1->addSeparator();
    N32 = Item(PopupMenu1, "N32", QStringLiteral("Band"));
    N10 = Item(PopupMenu1, "N10", QStringLiteral("Rotate detail"));
    N42 = Item(PopupMenu1, "N42", QStringLiteral("+4mm"));
    N41 = Item(PopupMenu1, "N41", QStringLiteral("-4mm"));
    PopupMenu1->addSeparator();
    N11 = Item(PopupMenu1, "N11", QStringLiteral("Remove detail"));

    CadMenu = new QMenu(this);
    CadMenu->setObjectName(QStringLiteral("CadMenu"));
    N14 = Item(CadMenu, "N14", QStringLiteral("Import from AutoCAD"));
    N28 = Item(CadMenu, "N28", QStringLiteral("Mark numbers"));
    N29 = Item(CadMenu, "N29", QStringLiteral("Put the list to the drawing"));
    N38 = Item(CadMenu, "N38", QStringLiteral("Drawing wizard"));
    N43 = Item(CadMenu, "N43", QStringLiteral("Put the list to the table"));
    N49 = Item(CadMenu, "N49", QStringLiteral("Paint edges"));

    UnitExportMenu = new QMenu(this);
    UnitExportMenu->setObjectName(QStringLiteral("UnitExportMenu"));
    Cutting32 = Item(UnitExportMenu, "Cutting32", QStringLiteral("Export to Cutting3"));
    QMenu *unit2dp = SubMenu(UnitExportMenu, "N2DPlace3", QStringLiteral("Export to 2D-Place 3.9"));
    N50 = Item(unit2dp, "N50", QStringLiteral("To text file with Tab delimiter"));
    N2dp1 = Item(unit2dp, "N2dp1", QStringLiteral("To 2dp file"));
    N36 = Item(UnitExportMenu, "N36", QStringLiteral("Export to Marvold cutting"));
    N37 = Item(UnitExportMenu, "N37", QStringLiteral("Export to Астра cutting"));
    WoodySawyer161 = Item(UnitExportMenu, "WoodySawyer161", QStringLiteral("Export to Woody Sawyer 1.6"));
    ExporttoBazisSoftcutting1 =
        Item(UnitExportMenu, "ExporttoBazisSoftcutting1", QStringLiteral("Export to BazisSoft cutting"));
    ExporttoCuttingOptimizationPro4 =
        Item(UnitExportMenu, "ExporttoCuttingOptimizationPro4", QStringLiteral("Export to CuttingOptimizationPro"));

    ZakazExportMenu = new QMenu(this);
    ZakazExportMenu->setObjectName(QStringLiteral("ZakazExportMenu"));
    MenuItem1 = Item(ZakazExportMenu, "MenuItem1", QStringLiteral("Export to Cutting3"));
    QMenu *order2dp = SubMenu(ZakazExportMenu, "MenuItem2", QStringLiteral("Export to 2D-Place 3.9"));
    MenuItem3 = Item(order2dp, "MenuItem3", QStringLiteral("To text file with Tab delimiter"));
    MenuItem4 = Item(order2dp, "MenuItem4", QStringLiteral("To 2dp file"));
    MenuItem5 = Item(ZakazExportMenu, "MenuItem5", QStringLiteral("Export to Marvold cutting"));
    MenuItem6 = Item(ZakazExportMenu, "MenuItem6", QStringLiteral("Export to Астра Раскрой"));
    WoodySawyer1 = Item(ZakazExportMenu, "WoodySawyer1", QStringLiteral("Export to Woody Sawyer 1.6"));
    ExporttoBazisSoftcutting2 =
        Item(ZakazExportMenu, "ExporttoBazisSoftcutting2", QStringLiteral("Export to BazisSoft cutting"));
    ExporttoCuttingOptimizationPro3 =
        Item(ZakazExportMenu, "ExporttoCuttingOptimizationPro3", QStringLiteral("Export to CuttingOptimizationPro"));
}

QWidget *TForm1::CreateLeftPane()
{
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *paneLayout = new QVBoxLayout(Panel1);
    paneLayout->setContentsMargins(0, 0, 0, 0);

    Splitter2 = new QSplitter(Qt::Vertical, Panel1);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter2->setChildrenCollapsible(false);
    paneLayout->addWidget(Splitter2);

    GroupBox1 = GroupBox(Splitter2, "GroupBox1", QStringLiteral("Orders:"));
    auto *ordersLayout = new QVBoxLayout(GroupBox1);
    DBGrid1 = CreateGrid(GroupBox1, "DBGrid1", false);
    ordersLayout->addWidget(DBGrid1);
    ToolBar2 = ToolBar(GroupBox1, "ToolBar2");
    ToolButton11 = Button(ToolBar2, "ToolButton11", QStringLiteral("Add order"), QStringLiteral("+"));
    ToolButton23 = Button(ToolBar2, "ToolButton23", QStringLiteral("Order statistics"), QStringLiteral("Σ"));
    ToolButton24 = Button(ToolBar2, "ToolButton24", QStringLiteral("Export to Cutting3"), QStringLiteral("C3"));
    ToolButton24->setMenu(ZakazExportMenu);
    ToolButton24->setPopupMode(QToolButton::MenuButtonPopup);
    ToolButton27 = Button(ToolBar2, "ToolButton27", QStringLiteral("Export to Excel"), QStringLiteral("XL"));
    ToolButton12 = Button(ToolBar2, "ToolButton12", QStringLiteral("Delete order"), QStringLiteral("−"));
    ordersLayout->addWidget(ToolBar2);

    GroupBox2 = GroupBox(Splitter2, "GroupBox2", QStringLiteral("Units:"));
    auto *unitsLayout = new QVBoxLayout(GroupBox2);
    DBGrid2 = CreateGrid(GroupBox2, "DBGrid2", true);
    unitsLayout->addWidget(DBGrid2);
    ToolBar3 = ToolBar(GroupBox2, "ToolBar3");
    ToolButton13 = Button(ToolBar3, "ToolButton13", QStringLiteral("Add Unit"), QStringLiteral("+"));
    ToolButton15 = Button(ToolBar3, "ToolButton15", QStringLiteral("AutoCAD"), QStringLiteral("CAD"));
    ToolButton15->setMenu(CadMenu);
    ToolButton15->setPopupMode(QToolButton::InstantPopup);
    ToolButton15->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ToolButton15, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { CadMenu->popup(ToolButton15->mapToGlobal(at)); });
    ToolButton21 = Button(ToolBar3, "ToolButton21", QStringLiteral("Unit statistics"), QStringLiteral("Σ"));
    ToolButton19 = Button(ToolBar3, "ToolButton19", QStringLiteral("Export to cutting programs"), QStringLiteral("C3"));
    ToolButton19->setMenu(UnitExportMenu);
    ToolButton19->setPopupMode(QToolButton::MenuButtonPopup);
    ToolButton17 = Button(ToolBar3, "ToolButton17", QStringLiteral("Export to Excel"), QStringLiteral("XL"));
    ToolButton14 = Button(ToolBar3, "ToolButton14", QStringLiteral("Delete Unit"), QStringLiteral("−"));
    for (QToolButton *button : ToolBar3->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
        button->setMinimumHeight(23);
    unitsLayout->addWidget(ToolBar3);

    Splitter2->addWidget(GroupBox1);
    Splitter2->addWidget(GroupBox2);
    // The articles box keeps its height; the orders take the rest.
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setStretchFactor(1, 0);
    return Panel1;
}

QGroupBox *TForm1::CreateDetailsBox()
{
    GroupBox3 = GroupBox(this, "GroupBox3", QStringLiteral("Details:"));
    auto *detailsLayout = new QVBoxLayout(GroupBox3);
    ToolBar1 = ToolBar(GroupBox3, "ToolBar1");
    ToolButton4 = Button(ToolBar1, "ToolButton4", QStringLiteral("Add Detail"), QStringLiteral("+"));
    ToolButton3 = Button(ToolBar1, "ToolButton3", QStringLiteral("Show detail"), QStringLiteral("◎"));
    ToolButton5 = Button(ToolBar1, "ToolButton5", QStringLiteral("Detail bands"), QStringLiteral("▭"));
    ToolButton6 = Button(ToolBar1, "ToolButton6", QStringLiteral("Rotate"), QStringLiteral("⟳"));
    ToolButton7 = Button(ToolBar1, "ToolButton7", QStringLiteral("+mm"), QStringLiteral("+4"));
    ToolButton9 = Button(ToolBar1, "ToolButton9", QStringLiteral("-mm"), QStringLiteral("-4"));
    ToolButton10 = Button(ToolBar1, "ToolButton10", QStringLiteral("Remove detail"), QStringLiteral("−"));
    ToolButton26 = Button(ToolBar1, "ToolButton26", QStringLiteral("Group banding"), QStringLiteral("G▭"));
    ToolButton35 = Button(ToolBar1, "ToolButton35", QStringLiteral("Set group for selected details"), QStringLiteral("G"));
    ToolButton28 = Button(ToolBar1, "ToolButton28", QStringLiteral("Renumber details"), QStringLiteral("1‥n"));
    detailsLayout->addWidget(ToolBar1);
    DBGrid3 = CreateGrid(GroupBox3, "DBGrid3", true);
    SetDesignColumns();
    DBGrid3->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid3, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(DBGrid3->viewport()->mapToGlobal(at)); });
    DBGrid3->OnTitleClick = [this](int column, Qt::KeyboardModifiers modifiers) { DBGrid3TitleClick(column, modifiers); };
    detailsLayout->addWidget(DBGrid3);
    return GroupBox3;
}

vcl::DBGrid *TForm1::CreateGrid(QWidget *parent, const char *name, bool cancelOnExit)
{
    auto *grid = new vcl::DBGrid(parent);
    grid->setObjectName(QLatin1String(name));
    using vcl::GridOption;
    vcl::GridOptions options = GridOption::Editing | GridOption::Titles | GridOption::Indicator |
                               GridOption::ColumnResize | GridOption::ColLines | GridOption::RowLines | GridOption::Tabs;
    if (cancelOnExit)
        options |= GridOption::CancelOnExit;
    grid->SetOptions(options);
    return grid;
}

void TForm1::SetDesignColumns()
{
    const auto column = [](const char *field, int width = -1, bool readOnly = false) {
        vcl::GridColumn c;
        c.fieldName = QLatin1String(field);
        c.width = width;
        c.readOnly = readOnly;
        return c;
    };
    vcl::GridColumn type = column("FType", 64);
    type.dropDownRows = 8;
    DBGrid3->SetColumns({column("FNum", 32, true), column("Fx"), column("Fy"), column("FAmount"), column("Fh"),
                         column("DSPName"), column("FLayer", 64), type, column("FGroupName", 64),
                         column("FPokrLen0"), column("FPokrLen1"), column("FPokrLen2"), column("FPokrLen3"),
                         column("FPokrLen4", 64), column("Pokr0Name", -1, true), column("Pokr1Name", -1, true),
                         column("Pokr2Name", -1, true), column("Pokr3Name", -1, true),
                         column("Pokr4Name", 64, true)});
}

void TForm1::AttachDataSources()
{
    if (DBGrid1->DataSource() != &DataBase->SZakaz)
        DBGrid1->SetDataSource(&DataBase->SZakaz);
    if (DBGrid2->DataSource() != &DataBase->SUnits)
        DBGrid2->SetDataSource(&DataBase->SUnits);
    if (DBGrid3->DataSource() != &DataBase->SDetails)
        DBGrid3->SetDataSource(&DataBase->SDetails);
}

QString TForm1::MainGridFileName() const
{
    return Settings.DataPath + QStringLiteral("maingrid.ini");
}

void TForm1::OnClick(QAction *item, void (TForm1::*handler)())
{
    connect(item, &QAction::triggered, this, [this, handler] { vcl::Guarded([this, handler] { (this->*handler)(); }); });
}

void TForm1::OnClick(QToolButton *button, void (TForm1::*handler)())
{
    connect(button, &QToolButton::clicked, this, [this, handler] { vcl::Guarded([this, handler] { (this->*handler)(); }); });
}

void TForm1::ConnectCommands()
{
    OnClick(N5, &TForm1::N5Click);
    OnClick(N24, &TForm1::N24Click);
    OnClick(N27, &TForm1::N27Click);
    OnClick(N40, &TForm1::N40Click);
    OnClick(N15, &TForm1::N15Click);
    OnClick(N22, &TForm1::N22Click);
    OnClick(N23, &TForm1::N23Click);
    OnClick(N53, &TForm1::N53Click);
    OnClick(N9, &TForm1::N9Click);
    OnClick(N47, &TForm1::N47Click);

    OnClick(ToolButton11, &TForm1::ToolButton11Click);
    OnClick(ToolButton12, &TForm1::ToolButton12Click);
    OnClick(ToolButton13, &TForm1::ToolButton13Click);
    OnClick(ToolButton14, &TForm1::ToolButton14Click);

    OnClick(ToolButton4, &TForm1::ToolButton4Click);
    OnClick(N18, &TForm1::ToolButton4Click);
    OnClick(ToolButton6, &TForm1::ToolButton6Click);
    OnClick(N10, &TForm1::ToolButton6Click);
    OnClick(ToolButton7, &TForm1::ToolButton7Click);
    OnClick(N42, &TForm1::ToolButton7Click);
    OnClick(ToolButton9, &TForm1::ToolButton9Click);
    OnClick(N41, &TForm1::ToolButton9Click);
    OnClick(ToolButton10, &TForm1::ToolButton10Click);
    OnClick(N11, &TForm1::ToolButton10Click);
    OnClick(ToolButton28, &TForm1::ToolButton28Click);

    OnClick(N3, &TForm1::N3Click);
    OnClick(N14, &TForm1::N3Click);
    OnClick(N17, &TForm1::N17Click);

    OnClick(N8, &TForm1::N8Click);
    OnClick(N28, &TForm1::N8Click);
    OnClick(N16, &TForm1::N16Click);
    OnClick(N29, &TForm1::N16Click);
    OnClick(N44, &TForm1::N43Click);
    OnClick(N43, &TForm1::N43Click);
    OnClick(ToolButton3, &TForm1::ToolButton3Click);
    OnClick(N12, &TForm1::ToolButton3Click);
    OnClick(ToolButton5, &TForm1::ToolButton5Click);
    OnClick(N32, &TForm1::ToolButton5Click);
    OnClick(N38, &TForm1::N38Click);
    OnClick(N39, &TForm1::N38Click);
    OnClick(ToolButton26, &TForm1::ToolButton26Click);
    OnClick(ToolButton35, &TForm1::ToolButton35Click);
    OnClick(N49, &TForm1::NTorColor);

    OnClick(N45, &TForm1::N45Click);
    OnClick(N46, &TForm1::N46Click);
    for (QAction *item : {N6, MenuItem1})
        OnClick(item, &TForm1::ToolButton24Click);
    OnClick(ToolButton24, &TForm1::ToolButton24Click);
    for (QAction *item : {Cutting31, Cutting32})
        OnClick(item, &TForm1::ToolButton19Click);
    OnClick(ToolButton19, &TForm1::ToolButton19Click);
    const struct {
        QAction *item;
        void (TForm1::*handler)();
    } exports[] = {{N21, &TForm1::ToolButton30Click},
                   {MenuItem5, &TForm1::ToolButton30Click},
                   {N33, &TForm1::ToolButton31Click},
                   {N36, &TForm1::ToolButton31Click},
                   {ExporttoBazisSoftcutting3, &TForm1::ExporttoBazisSoftcutting2Click},
                   {ExporttoBazisSoftcutting2, &TForm1::ExporttoBazisSoftcutting2Click},
                   {ExporttoBazisSoftcutting4, &TForm1::ExporttoBazisSoftcutting1Click},
                   {ExporttoBazisSoftcutting1, &TForm1::ExporttoBazisSoftcutting1Click},
                   {N51, &TForm1::N49Click},
                   {MenuItem3, &TForm1::N49Click},
                   {N52, &TForm1::N50Click},
                   {N50, &TForm1::N50Click},
                   {N2dp2, &TForm1::N210Click},
                   {MenuItem4, &TForm1::N210Click},
                   {N2dp3, &TForm1::N2dp1Click},
                   {N2dp1, &TForm1::N2dp1Click},
                   {ExporttoCuttingOptimizationPro1, &TForm1::ExporttoCuttingOptimizationPro1Click},
                   {ExporttoCuttingOptimizationPro3, &TForm1::ExporttoCuttingOptimizationPro1Click},
                   {ExporttoCuttingOptimizationPro2, &TForm1::ExporttoCuttingOptimizationPro2Click},
                   {ExporttoCuttingOptimizationPro4, &TForm1::ExporttoCuttingOptimizationPro2Click},
                   {N34, &TForm1::N34Click},
                   {MenuItem6, &TForm1::N34Click},
                   {N35, &TForm1::N35Click},
                   {N37, &TForm1::N35Click},
                   {WoodySawyer162, &TForm1::WoodySawyer1Click},
                   {WoodySawyer1, &TForm1::WoodySawyer1Click},
                   {WoodySawyer163, &TForm1::WoodySawyer161Click},
                   {WoodySawyer161, &TForm1::WoodySawyer161Click}};
    for (const auto &command : exports)
        OnClick(command.item, command.handler);

    OnClick(ToolButton21, &TForm1::ToolButton21Click);
    OnClick(N26, &TForm1::ToolButton21Click);
    OnClick(ToolButton23, &TForm1::ToolButton23Click);
    OnClick(N19, &TForm1::ToolButton23Click);
    OnClick(ToolButton27, &TForm1::ToolButton27Click);
    OnClick(Excel2, &TForm1::ToolButton27Click);
    OnClick(ToolButton17, &TForm1::ToolButton17Click);
    OnClick(Excel3, &TForm1::ToolButton17Click);
    OnClick(gg1, &TForm1::gg1Click);
    OnClick(tt1, &TForm1::tt1Click);
    OnClick(TollekExport1, &TForm1::TollekExport1Click);
}

void TForm1::SetPaneSizes(int leftPaneWidth, int articlesBoxHeight)
{
    // The splitters divide what they have now; lay the window out first so they have its size.
    layout()->activate();
    const int width = Splitter1->width() - Splitter1->handleWidth();
    Splitter1->setSizes({leftPaneWidth, std::max(1, width - leftPaneWidth)});
    Panel1->layout()->activate();
    const int height = Splitter2->height() - Splitter2->handleWidth();
    Splitter2->setSizes({std::max(1, height - articlesBoxHeight), articlesBoxHeight});
}

// ---------------------------------------------------------------------------------------------
// Geometry

void TForm1::SaveProperties(win::IniFile &ini)
{
    const QString form = objectName();
    ini.WriteInteger(form, QStringLiteral("Left"), x());
    ini.WriteInteger(form, QStringLiteral("Top"), y());
    ini.WriteInteger(form, QStringLiteral("Width"), width());
    ini.WriteInteger(form, QStringLiteral("Height"), height());
    ini.WriteInteger(ComponentKey(GroupBox2), QStringLiteral("Height"), GroupBox2->height());
    ini.WriteInteger(ComponentKey(Panel1), QStringLiteral("Width"), Panel1->width());
}

void TForm1::LoadProperties(win::IniFile &ini)
{
    const QString form = objectName();
    const int left = ini.ReadInteger(form, QStringLiteral("Left"), x());
    const int top = ini.ReadInteger(form, QStringLiteral("Top"), y());
    const int width = ReadPositiveInteger(ini, form, QStringLiteral("Width"), this->width());
    const int height = ReadPositiveInteger(ini, form, QStringLiteral("Height"), this->height());
    const int boxHeight = ReadPositiveInteger(ini, ComponentKey(GroupBox2), QStringLiteral("Height"), GroupBox2->height());
    const int paneWidth = ReadPositiveInteger(ini, ComponentKey(Panel1), QStringLiteral("Width"), Panel1->width());
    move(left, top);
    resize(width, height);
    SetPaneSizes(paneWidth, boxHeight);
}

// ---------------------------------------------------------------------------------------------
// Start-up

void TForm1::FormCreate()
{
    Settings.DataPath = win::DataFolder();
    LoadLanguageSetting();
    SetLanguage(Settings.Inter.Language);
    LoadKdIniSettings();
    LoadFormProperties(*this);
}

void TForm1::SetLanguage(int locale)
{
    SwitchLanguage(locale);
}

void TForm1::SetHelpFileAndTitle()
{
    vcl::SetApplicationHelpFile(win::ProgramFolder() + LoadStr(msg::HelpFile));
    QGuiApplication::setApplicationDisplayName(LoadStr(msg::ProductTitle));
}

void TForm1::showEvent(QShowEvent *event)
{
    THtmlForm::showEvent(event);
    // Restoring a minimised window is no new showing.
    if (!event->spontaneous())
        vcl::Guarded([this] { FormShow(); });
}

void TForm1::FormShow()
{
    AttachDataSources();
    InitMainWindow();
    if (!FaceData->FaceConnect.Connected()) {
        FaceData->SetupConnection();
        if (!ConnectFacesDatabase())
            return; // the window is closing: the program database is not opened for nothing
    }
    if (!DataBase->ADOConnect.Connected()) {
        DataBase->SetupConnection();
        ConnectMainDatabase();
    }
}

void TForm1::InitMainWindow()
{
    SetHelpFileAndTitle();
    setWindowTitle(LoadStr(msg::ProductTitle));
    if (!DataBase->ADOConnect.Connected()) {
        if (win::FileExists(win::MatchFileCase(MainGridFileName()))) {
            try {
                DBGrid3->LoadColumnsFromFile(win::MatchFileCase(MainGridFileName()));
            } catch (...) {
                // A damaged layout is ignored: the grid keeps its columns.
            }
        }
        ApplyPrecisionFormats();
        DataBase->LoadColumnTitles(DataBase->TDetails, QStringLiteral("TDetails"));
    }
}

bool TForm1::ConnectFacesDatabase()
{
    try {
        FaceData->FaceConnect.Open();
        FaceData->TFaces.Open();
        FaceData->TDSP.Open();
        return true;
    } catch (...) {
        vcl::ShowError(ConnectFailureText(msg::ErrOpenFacesDb, FaceData->FaceConnect.DatabaseName(), std::current_exception()));
        // Closed once the showing is over: a window cannot be closed while it is being shown.
        QTimer::singleShot(0, this, &QWidget::close);
        return false;
    }
}

void TForm1::ConnectMainDatabase()
{
    try {
        DataBase->ADOConnect.Open();
        DataBase->TZakaz.Open();
        DataBase->TUnits.Open();
        DataBase->TDetails.Open();
        DataBase->TmpDSP.Open();
        DataBase->FBulkInsert = false;
        LoadDetailTypePickList();
    } catch (...) {
        vcl::ShowError(ConnectFailureText(msg::ErrConnectBaseDb, DataBase->ADOConnect.DatabaseName(), std::current_exception()));
    }
}

void TForm1::LoadDetailTypePickList()
{
    int last = -1;
    for (int i = 0; i < DBGrid3->ColumnCount(); ++i)
        if (DBGrid3->Column(i).fieldName == QLatin1String("FType"))
            last = i;
    if (last < 0)
        return;
    vcl::GridColumn column = DBGrid3->Column(last);
    DataBase->GetDetTypeNames(column.pickList);
    DBGrid3->SetColumn(last, column);
}

// ---------------------------------------------------------------------------------------------
// Shutdown

void TForm1::reject()
{
}

void TForm1::closeEvent(QCloseEvent *event)
{
    bool close = true;
    vcl::Guarded([&] { close = FormClose(); });
    if (!close) {
        event->ignore();
        return;
    }
    event->accept();
    emit Closed();
}

bool TForm1::PostPendingEdits(bool atExit)
{
    db::Table *const tables[] = {&DataBase->TZakaz, &DataBase->TUnits, &DataBase->TDetails};
    for (db::Table *table : tables) {
        if (!table->Active())
            continue;
        for (;;) {
            try {
                table->CheckBrowseMode();
                break;
            } catch (...) {
                vcl::ShowException(std::current_exception());
            }
            // The deepest table still editing holds the row that was refused.
            db::Table *refused = nullptr;
            for (db::Table *t : tables)
                if (t->Active() && (t->State() == db::DataSetState::Edit || t->State() == db::DataSetState::Insert))
                    refused = t;
            if (!refused)
                break; // the rule dropped the row itself
            if (!atExit || !vcl::MessageYesNo(LoadStr(msg::AskQuitWithoutSaving)))
                return false;
            refused->Cancel();
        }
    }
    return true;
}

bool TForm1::FormClose()
{
    if (!PostPendingEdits(true))
        return false;
    // Failures to write the layout files are shown but do not keep the program from ending.
    vcl::Guarded([this] { DBGrid3->SaveColumnsToFile(MainGridFileName()); });
    vcl::Guarded([this] { SaveFormProperties(*this); });
    DataBase->ADOConnect.Close();
    FaceData->FaceConnect.Close();
    return true;
}

void TForm1::FormDestroy()
{
    vcl::Guarded([] { SaveKdIniSettings(); });
}

void TForm1::N53Click()
{
    if (WLanguage->exec() == QDialog::Accepted)
        ChangeLanguage(WLanguage->GetSelectedLCID());
}

void TForm1::ChangeLanguage(int locale)
{
    int loaded = 0;
    if (win::TryStrToInt(LoadStr(msg::LanguageId), loaded) && loaded == locale)
        return;
    if (!PostPendingEdits(false))
        return;
    DataBase->ADOConnect.Close();
    FaceData->FaceConnect.Close();
    hide();
    try {
        SetLanguage(locale);
        SaveKdIniSettings();
    } catch (...) {
        show();
        throw;
    }
    show();
}
