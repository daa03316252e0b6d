/*
 * Builds the main window in code and runs its start, its language change and its end. The
 * constructor makes the menus and tool bars, fills them from the command table, and only then
 * builds the panes, which look up some of those buttons by name. A showing loads the column layout
 * and headings, opens the faces database and, if that worked, the program database. Closed
 * connections make a showing run these steps, and the language change relies on it: it closes
 * both, hides the window, switches the texts and shows the window again. Closing posts pending
 * edits before it saves the layout and disconnects.
 */
#include "app/mainwindow.h"

#include "app/commandtable.h"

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
#include <algorithm>

TForm1 *Form1 = nullptr;

namespace {

// The object name is what the later findChild calls look for, so it must match the name used there
// exactly.
QAction *Item(QMenu *menu, const char *name, const QString &caption)
{
    QAction *item = menu->addAction(caption);
    item->setObjectName(QLatin1String(name));
    return item;
}

QMenu *SubMenu(QMenu *menu, const char *name, const QString &caption)
{
    // The name goes on both the menu and the action that opens it, so a lookup by name works for
    // either type.
    QMenu *sub = menu->addMenu(caption);
    sub->setObjectName(QLatin1String(name));
    sub->menuAction()->setObjectName(QLatin1String(name));
    return sub;
}

// The picture of a tool button: its short symbol drawn small, so that the tool bars fit their panes.
QIcon SymbolIcon(const QString &symbol)
{
    // The same 20 by 16 as the icon size set in ToolBar, so the picture is not scaled.
    QPixmap picture(20, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    QFont font = painter.font();
    // Symbols longer than two characters get the smaller font to fit 20 pixels: "CAD" is drawn at
    // 9 pixels, a one- or two-character symbol at 12.
    font.setPixelSize(symbol.size() > 2 ? 9 : 12);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(40, 40, 40));
    painter.drawText(picture.rect(), Qt::AlignCenter, symbol);
    return QIcon(picture);
}

// A tool button for a tool bar shows its symbol; what it does is its hint.
QToolButton *Button(QToolBar *bar, const char *name, const QString &hint, const QString &text)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    button->setText(text);
    button->setIcon(SymbolIcon(text));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return button;
}

// A tool button that runs its command and offers more in its drop-down menu.
void DropDownMenu(QToolButton *button, QMenu *menu)
{
    button->setMenu(menu);
    button->setPopupMode(QToolButton::MenuButtonPopup);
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

// A tool button is shown and hidden through the tool bar's action that holds it.
void SetShown(QObject *component, bool shown)
{
    if (auto *item = qobject_cast<QAction *>(component)) {
        item->setVisible(shown);
        return;
    }
    auto *button = qobject_cast<QToolButton *>(component);
    // The component must be a menu item or a button whose parent is its tool bar; for anything
    // else these casts give null and the next lines would dereference it.
    auto *bar = qobject_cast<QToolBar *>(button->parentWidget());
    for (QAction *holder : bar->actions())
        if (bar->widgetForAction(holder) == button)
            holder->setVisible(shown);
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
    // The components come first because FormCreate restores the saved geometry, which moves the
    // splitters and reads the sizes of the boxes.
    CreateComponents();
    FormCreate();
}

TForm1::~TForm1()
{
    FormDestroy();
}

void TForm1::CreateComponents()
{
    // This name is also the section under which SaveProperties and LoadProperties keep the
    // window's geometry; renaming it loses the saved sizes.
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

    // This order is required: CreateCommands puts its items into the menus and tool bars made
    // here, and the pane builders below then find ToolButton24 and ToolButton19 by name to give
    // them drop-down menus.
    CreateMenus();
    CreateCommands();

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
    // The design sizes: 229 pixels for the left pane, 174 for the articles box. Saved sizes
    // replace them in LoadProperties, and SetFirstSize may widen the left pane.
    SetPaneSizes(229, 174);
}

void TForm1::CreateMenus()
{
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    const auto topMenu = [this](const char *name, const QString &caption) {
        QMenu *menu = MainMenu1->addMenu(caption);
        menu->setObjectName(QLatin1String(name));
        return menu;
    };
    const auto popupMenu = [this](const char *name) {
        auto *menu = new QMenu(this);
        menu->setObjectName(QLatin1String(name));
        return menu;
    };
    menus_[TPlace::FileMenu] = topMenu("File1", QStringLiteral("File"));
    // Hidden items share the Data menu: they need a menu to belong to, and CreateCommandComponent
    // makes them invisible there.
    menus_[TPlace::DataMenu] = menus_[TPlace::HiddenItem] = topMenu("Data1", QStringLiteral("Data"));
    menus_[TPlace::SettingsMenu] = topMenu("Settings1", QStringLiteral("Settings"));
    menus_[TPlace::DetailsMenu] = PopupMenu1 = popupMenu("PopupMenu1");
    menus_[TPlace::CadMenu] = CadMenu = popupMenu("CadMenu");
    menus_[TPlace::UnitExportMenu] = UnitExportMenu = popupMenu("UnitExportMenu");
    menus_[TPlace::OrderExportMenu] = ZakazExportMenu = popupMenu("ZakazExportMenu");

    // The tool bars start as children of the window so that commands can fill them; the layouts of
    // the panes take them over later.
    ToolBar1 = ToolBar(this, "ToolBar1");
    ToolBar2 = ToolBar(this, "ToolBar2");
    ToolBar3 = ToolBar(this, "ToolBar3");
}

QMenu *TForm1::MenuAt(TPlace place)
{
    // Top-level and pop-up menus are in the map from CreateMenus on. A sub-menu enters it on its
    // first request, so its position in the parent menu depends on when the command table first
    // names it.
    if (const auto found = menus_.find(place); found != menus_.end())
        return found->second;
    const QString twoDPlace = QStringLiteral("Export to 2D-Place 3.9");
    const struct {
        TPlace place;
        TPlace menu;
        const char *name;
        QString caption;
        bool separatorBefore;
    } subMenus[] = {
        {TPlace::OrderMenu, TPlace::DataMenu, "Order1", QStringLiteral("Order"), true},
        {TPlace::UnitMenu, TPlace::DataMenu, "Unit1", QStringLiteral("Unit"), false},
        {TPlace::Order2DPlaceMenu, TPlace::OrderMenu, "N2DPlace1", twoDPlace, false},
        {TPlace::Unit2DPlaceMenu, TPlace::UnitMenu, "N2DPlace2", twoDPlace, false},
        {TPlace::OrderExport2DPlaceMenu, TPlace::OrderExportMenu, "MenuItem2", twoDPlace, false},
        {TPlace::UnitExport2DPlaceMenu, TPlace::UnitExportMenu, "N2DPlace3", twoDPlace, false},
    };
    for (const auto &sub : subMenus) {
        if (sub.place != place)
            continue;
        // The parent is asked for in the same way, so nested sub-menus build themselves from the
        // outside in. If Order2DPlaceMenu is requested first, the call for OrderMenu finds the
        // Data menu, adds a separator and "Order", and then the 2D-Place menu goes into "Order".
        QMenu *menu = MenuAt(sub.menu);
        if (sub.separatorBefore)
            menu->addSeparator();
        return menus_[place] = SubMenu(menu, sub.name, sub.caption);
    }
    // Reached for a place that is neither in the map nor in the table above, a tool bar's place
    // included. A new sub-menu place needs a row in that table.
    throw std::logic_error("the main window has no menu at this place");
}

QToolBar *TForm1::ToolBarAt(TPlace place)
{
    switch (place) {
    case TPlace::OrdersBar:
        return ToolBar2;
    case TPlace::ArticlesBar:
        return ToolBar3;
    case TPlace::DetailsBar:
        return ToolBar1;
    default:
        // Null tells CreateCommandComponent that the place is in a menu.
        return nullptr;
    }
}

void TForm1::CreateCommands()
{
    for (const TCommand &command : MainWindowCommands()) {
        // Components are appended as they are met, the order's before the article's within a
        // command, so the table's sequence is the sequence in the menus and tool bars, apart from
        // the changes after the loop.
        for (const TCommandScope *scope : {&command.order, &command.article}) {
            for (const TCommandComponent &c : scope->components) {
                // A component's own text wins over the command's caption; for a tool button this
                // text becomes the hint.
                const QString text = QString::fromUtf8(c.text ? c.text : command.caption);
                QObject *component = CreateCommandComponent(c.place, c.name, text, c.symbol);
                // Only menu items carry the shortcut; for a tool button this cast gives null and
                // the block is skipped.
                if (auto *item = qobject_cast<QAction *>(component)) {
                    item->setShortcut(scope->shortcut);
                    // A hidden item's own shortcut does not fire; the window's shortcut triggers the item.
                    if (c.place == TPlace::HiddenItem && !scope->shortcut.isEmpty()) {
                        auto *shortcut = new QShortcut(scope->shortcut, this);
                        shortcut->setObjectName(item->objectName() + QStringLiteral("Shortcut"));
                        connect(shortcut, &QShortcut::activated, item, &QAction::trigger);
                    }
                }
                // A command without a handler still gets its components, only hidden, so lookups
                // by name keep finding them.
                if (scope->handler)
                    OnClick(component, scope->handler);
                else
                    SetShown(component, false); // the command is not there yet
            }
        }
    }
    // The AutoCAD menu lists the wizard before "Put the list to the table", the Data menu after it.
    CadMenu->insertAction(findChild<QAction *>(QStringLiteral("N43")), findChild<QAction *>(QStringLiteral("N38")));
    // Separators between the groups of the details menu and before "Send bug-report".
    for (const char *name : {"N12", "N32", "N11"})
        PopupMenu1->insertSeparator(findChild<QAction *>(QLatin1String(name)));
    // Like the insertions above, this needs the finished items. Qt appends when the item to insert
    // before is null, so a name that is missing from the table would put the separator at the end
    // of the menu.
    MenuAt(TPlace::SettingsMenu)->insertSeparator(findChild<QAction *>(QStringLiteral("N15")));
}

QObject *TForm1::CreateCommandComponent(TPlace place, const char *name, const QString &text, const char *symbol)
{
    // The place alone decides the kind of component: a tool bar place gives a button drawn with
    // the symbol, any other gives a menu item, which ignores the symbol.
    if (QToolBar *bar = ToolBarAt(place)) {
        QToolButton *button = Button(bar, name, text, QString::fromUtf8(symbol));
        bar->addWidget(button);
        return button;
    }
    QAction *item = Item(MenuAt(place), name, text);
    if (place == TPlace::HiddenItem)
        item->setVisible(false);
    return item;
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
    ordersLayout->addWidget(ToolBar2);
    // The button comes from the command table and is not tested for null, so the table must keep
    // an entry with this name. The same holds for ToolButton19 below.
    DropDownMenu(findChild<QToolButton *>(QStringLiteral("ToolButton24")), ZakazExportMenu);

    GroupBox2 = GroupBox(Splitter2, "GroupBox2", QStringLiteral("Units:"));
    auto *unitsLayout = new QVBoxLayout(GroupBox2);
    DBGrid2 = CreateGrid(GroupBox2, "DBGrid2", true);
    unitsLayout->addWidget(DBGrid2);
    // The AutoCAD button, after "Add Unit", runs no command: it opens the AutoCAD menu.
    ToolButton15 = Button(ToolBar3, "ToolButton15", QStringLiteral("AutoCAD"), QStringLiteral("CAD"));
    // Inserted before the second entry, which makes it the second button. With fewer than two
    // entries value(1) is null and the button goes to the end.
    ToolBar3->insertWidget(ToolBar3->actions().value(1), ToolButton15);
    ToolButton15->setMenu(CadMenu);
    // With InstantPopup a plain press opens the menu, unlike the buttons set up by DropDownMenu,
    // which run a command and open their menu from the arrow. The context menu policy below makes
    // a right click open it too.
    ToolButton15->setPopupMode(QToolButton::InstantPopup);
    ToolButton15->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ToolButton15, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { CadMenu->popup(ToolButton15->mapToGlobal(at)); });
    DropDownMenu(findChild<QToolButton *>(QStringLiteral("ToolButton19")), UnitExportMenu);
    // Runs after the AutoCAD button is in the bar, so that it gets the same minimum height as the
    // command buttons.
    for (QToolButton *button : ToolBar3->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
        button->setMinimumHeight(23);
    unitsLayout->addWidget(ToolBar3);

    // The orders become index 0 and the articles index 1; the stretch factors below and the size
    // list in SetPaneSizes depend on this order.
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
    detailsLayout->addWidget(ToolBar1);
    DBGrid3 = CreateGrid(GroupBox3, "DBGrid3", true);
    SetDesignColumns();
    DBGrid3->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position is taken as one inside the viewport, below the headings and beside the
    // indicator, so it is mapped from there and not from the grid itself.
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
    // Set for the articles and the details; the orders grid is made without it.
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
    // Columns without a width of their own fit their heading and their field's text in the
    // language in use: 64 pixels cut "Cammed shape" and the longer type names.
    vcl::GridColumn type = column("FType");
    // The pick list itself is empty here: LoadDetailTypePickList fills it once the program
    // database is open.
    type.dropDownRows = 8;
    DBGrid3->SetColumns({column("FNum", 32, true), column("Fx"), column("Fy"), column("FAmount"), column("Fh"),
                         column("DSPName"), column("FLayer"), type, column("FGroupName"),
                         column("FPokrLen0"), column("FPokrLen1"), column("FPokrLen2"), column("FPokrLen3"),
                         column("FPokrLen4"), column("Pokr0Name", -1, true), column("Pokr1Name", -1, true),
                         column("Pokr2Name", -1, true), column("Pokr3Name", -1, true),
                         column("Pokr4Name", -1, true)});
}

void TForm1::AttachDataSources()
{
    // FormShow comes here at every showing; a grid that already has its source is left alone. The
    // DataBase module must exist by then, which is why the constructor does not do this.
    if (DBGrid1->DataSource() != &DataBase->SZakaz)
        DBGrid1->SetDataSource(&DataBase->SZakaz);
    if (DBGrid2->DataSource() != &DataBase->SUnits)
        DBGrid2->SetDataSource(&DataBase->SUnits);
    if (DBGrid3->DataSource() != &DataBase->SDetails)
        DBGrid3->SetDataSource(&DataBase->SDetails);
}

QString TForm1::MainGridFileName() const
{
    // The name is appended as it is, so DataPath must end with a separator. FormCreate sets
    // DataPath, and both the loading in InitMainWindow and the saving in FormClose use this path.
    return Settings.DataPath + QStringLiteral("maingrid.ini");
}

void TForm1::OnClick(QObject *component, Handler handler)
{
    // The handler is captured by value because the connection outlives this call. With the window
    // as context object, Qt drops the connection when the window is destroyed.
    const auto run = [this, handler] { vcl::Guarded([this, handler] { (this->*handler)(); }); };
    if (auto *item = qobject_cast<QAction *>(component))
        connect(item, &QAction::triggered, this, run);
    else if (auto *button = qobject_cast<QToolButton *>(component))
        connect(button, &QToolButton::clicked, this, run);
}

void TForm1::SetPaneSizes(int leftPaneWidth, int articlesBoxHeight)
{
    // The splitters divide what they have now; lay the window out first so they have its size.
    layout()->activate();
    // The handle's width is not available to the panes. With a splitter 697 wide and a handle of
    // 5, a left pane of 229 leaves 692 - 229 = 463 for the details. The floor of 1 keeps the size
    // positive when the window is narrower than the left pane asks for.
    const int width = Splitter1->width() - Splitter1->handleWidth();
    Splitter1->setSizes({leftPaneWidth, std::max(1, width - leftPaneWidth)});
    // Panel1 has just got a new size from Splitter1; its layout must pass that on to Splitter2
    // before the height is read.
    Panel1->layout()->activate();
    const int height = Splitter2->height() - Splitter2->handleWidth();
    Splitter2->setSizes({std::max(1, height - articlesBoxHeight), articlesBoxHeight});
}

// ---------------------------------------------------------------------------------------------
// Geometry

namespace {

// What a grid's box needs beyond what it has, for every column of the grid to show.
int MissingWidth(const vcl::DBGrid &grid)
{
    // A grid that needs 500 pixels and has 420 lacks 80; one with room to spare lacks 0, so it
    // never makes the window narrower.
    return std::max(0, grid.FittingWidth() - grid.width());
}

} // namespace

void TForm1::SetFirstSize()
{
    layout()->activate();
    // Both grids share the left pane, so the larger shortage counts. With a pane of 229 and
    // shortages of 40 and 100 the pane should be 329; if the details lack 300, a window of 697
    // asks for 697 + 100 + 300 = 1097.
    const int paneWidth = Panel1->width() + std::max(MissingWidth(*DBGrid1), MissingWidth(*DBGrid2));
    // Read before the window is resized, so that SetPaneSizes can give the articles box the same
    // height afterwards.
    const int articlesBoxHeight = GroupBox2->height();
    vcl::FitOnScreen(*this, QSize(width() + paneWidth - Panel1->width() + MissingWidth(*DBGrid3), height()));
    // The details are the work: on a screen too small for all, the left pane takes at most half.
    SetPaneSizes(std::min(paneWidth, width() / 2), articlesBoxHeight);
}

void TForm1::SaveProperties(win::IniFile &ini)
{
    const QString form = objectName();
    // Qt's x() and y() include the window frame while width() and height() leave it out, which
    // matches move() and resize() in LoadProperties. The sections and keys must stay the same in
    // both methods.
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
    // The current geometry is the default, so a missing entry changes nothing. Left and Top are
    // read without the positive check because a screen to the left of or above the main one has
    // negative coordinates.
    const int left = ini.ReadInteger(form, QStringLiteral("Left"), x());
    const int top = ini.ReadInteger(form, QStringLiteral("Top"), y());
    const int width = ReadPositiveInteger(ini, form, QStringLiteral("Width"), this->width());
    const int height = ReadPositiveInteger(ini, form, QStringLiteral("Height"), this->height());
    const int boxHeight = ReadPositiveInteger(ini, ComponentKey(GroupBox2), QStringLiteral("Height"), GroupBox2->height());
    const int paneWidth = ReadPositiveInteger(ini, ComponentKey(Panel1), QStringLiteral("Width"), Panel1->width());
    // Either dimension is enough to count as a kept size; a saved position alone is not, and
    // FormShow then still calls SetFirstSize.
    sizeKept_ = ini.ValueExists(form, QStringLiteral("Width")) || ini.ValueExists(form, QStringLiteral("Height"));
    move(left, top);
    resize(width, height);
    // A place saved with other screens, or edited by hand, may leave the title bar out of reach.
    vcl::KeepOnScreen(*this);
    // Comes after the resize because the splitters divide the size the window has at this moment.
    SetPaneSizes(paneWidth, boxHeight);
}

// ---------------------------------------------------------------------------------------------
// Start-up

void TForm1::FormCreate()
{
    // The data folder is set before the settings are read, and the language setting is read before
    // SetLanguage uses it. All this runs inside the constructor, before any database is opened.
    Settings.DataPath = win::DataFolder();
    LoadLanguageSetting();
    SetLanguage(Settings.Inter.Language);
    LoadKdIniSettings();
    LoadFormProperties(*this);
}

void TForm1::SetLanguage(int locale)
{
    // The help file and the title are not set here: InitMainWindow takes them from the new texts
    // at the next showing.
    SwitchLanguage(locale);
}

void TForm1::SetHelpFileAndTitle()
{
    // The help file's name is itself a text of the language in use, so each language can name its
    // own.
    vcl::SetApplicationHelpFile(win::ProgramFolder() + LoadStr(msg::HelpFile));
    QGuiApplication::setApplicationDisplayName(LoadStr(msg::ProductTitle));
}

void TForm1::FormShow()
{
    AttachDataSources();
    InitMainWindow();
    // Comes after InitMainWindow, because the width the grids need depends on the column layout
    // and headings loaded there.
    if (!sizeKept_) {
        sizeKept_ = true; // once: later showings keep the size the user gave it
        SetFirstSize();
    }
    // An ordinary showing finds both connections open and stops here in effect. The first showing
    // and the one after a language change find them closed and load everything.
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
    // Tests the connection before FormShow opens it, so InitMainWindow must stay ahead of
    // ConnectMainDatabase; otherwise the layout, the number formats and the headings would be
    // skipped.
    if (!DataBase->ADOConnect.Connected()) {
        // Without a saved layout the columns from SetDesignColumns stay.
        if (win::FileExists(win::MatchFileCase(MainGridFileName()))) {
            win::IgnoreFailure("a damaged layout: the grid keeps its columns",
                               [this] { DBGrid3->LoadColumnsFromFile(win::MatchFileCase(MainGridFileName())); });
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
        // From here on FormClose leaves the layout files alone and FormDestroy does not write
        // kd.ini.
        facesDatabaseFailed_ = true;
        // Closed once the showing is over: a window cannot be closed while it is being shown.
        QTimer::singleShot(0, this, &QWidget::close);
        return false;
    }
}

namespace {

// A damaged value among the current order's articles or the current article's details is told,
// and the table stays open without those rows: the other orders and articles stay reachable.
void OpenTellingDamage(db::Table &table)
{
    try {
        table.Open();
    } catch (const db::DamagedValue &) {
        // The table's state tells the two cases apart: if it is open, the damage is only reported
        // and the start goes on; if not, the error goes up to ConnectMainDatabase, which reports a
        // failed connection.
        if (!table.Active())
            throw;
        vcl::ShowException(std::current_exception());
    }
}

} // namespace

void TForm1::ConnectMainDatabase()
{
    // The tables open from master to detail: orders, articles, details. A failure is shown and the
    // window stays open, unlike a failure of the faces database, which closes it.
    try {
        DataBase->ADOConnect.Open();
        OpenTellingDamage(DataBase->TZakaz);
        OpenTellingDamage(DataBase->TUnits);
        OpenTellingDamage(DataBase->TDetails);
        DataBase->TmpDSP.Open();
        DataBase->FBulkInsert = false;
        LoadDetailTypePickList();
    } catch (...) {
        vcl::ShowError(ConnectFailureText(msg::ErrConnectBaseDb, DataBase->ADOConnect.DatabaseName(), std::current_exception()));
    }
}

void TForm1::LoadDetailTypePickList()
{
    // The column is searched by field name because a saved layout may have moved it. If several
    // columns show FType the last one gets the list; if none does, -1 remains and nothing is
    // changed.
    int last = -1;
    for (int i = 0; i < DBGrid3->ColumnCount(); ++i)
        if (DBGrid3->Column(i).fieldName == QLatin1String("FType"))
            last = i;
    if (last < 0)
        return;
    // This is a copy, so the filled list reaches the grid only through SetColumn.
    vcl::GridColumn column = DBGrid3->Column(last);
    DataBase->GetDetTypeNames(column.pickList);
    DBGrid3->SetColumn(last, column);
}

// ---------------------------------------------------------------------------------------------
// Shutdown

void TForm1::reject()
{
}

// The main window is no dialog that ends with a result: the close box and N5 end here.
void TForm1::closeEvent(QCloseEvent *event)
{
    // A refusal leaves the window open, and Closed, which ends the program, is not emitted.
    if (!CloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
    emit Closed();
}

bool TForm1::PostPendingEdits(bool atExit)
{
    // Kept in master to detail order, since the search for the refused row below takes the last
    // match.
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
            // Each match replaces the one before. If an order and one of its details are both in
            // edit, refused ends up as the details table, and only the detail row is dropped.
            for (db::Table *t : tables)
                if (t->Active() && (t->State() == db::DataSetState::Edit || t->State() == db::DataSetState::Insert))
                    refused = t;
            if (!refused)
                break; // the rule dropped the row itself
            // Outside the exit no question is asked: the row stays in edit and the caller stops.
            // At exit, "no" has the same result.
            if (!atExit || !vcl::MessageYesNo(LoadStr(msg::AskQuitWithoutSaving)))
                return false;
            // The loop then tries the same table again, so a further refused row gets its own
            // message and question.
            refused->Cancel();
        }
    }
    return true;
}

void TForm1::FormClose()
{
    // Comes before anything is saved or closed, so when the user chooses to stay, the abort leaves
    // the databases open and the work can go on.
    if (!PostPendingEdits(true))
        throw win::SilentAbort();
    if (facesDatabaseFailed_) {
        // A start that failed used no settings: every file keeps what it held.
        DataBase->SaveTitlesAtEnd = false;
    } else {
        // Failures to write the layout files are shown but do not keep the program from ending.
        vcl::Guarded([this] { DBGrid3->SaveColumnsToFile(MainGridFileName()); });
        // Guarded apart from the columns, so that a failure to write one file does not prevent the
        // other.
        vcl::Guarded([this] { SaveFormProperties(*this); });
    }
    DataBase->ADOConnect.Close();
    FaceData->FaceConnect.Close();
}

void TForm1::FormDestroy()
{
    // Called from the destructor, where an escaping exception would end the process at once; the
    // guard reports it instead.
    if (!facesDatabaseFailed_)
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
    // Compares with the id of the texts actually loaded, not with the setting. If their id is
    // 1033, choosing 1033 returns at once and 1049 goes on; an id that is no number also goes on.
    if (win::TryStrToInt(LoadStr(msg::LanguageId), loaded) && loaded == locale)
        return;
    if (!PostPendingEdits(false))
        return;
    // Closing both makes the FormShow after show() run the full loading again, so headings,
    // formats and the type list are rebuilt from the new texts.
    DataBase->ADOConnect.Close();
    FaceData->FaceConnect.Close();
    hide();
    try {
        SetLanguage(locale);
        SaveKdIniSettings();
    } catch (...) {
        // A failed switch must not leave the program running without a window. Showing it reopens
        // the databases, and the error goes on to the command guard set up in OnClick.
        show();
        throw;
    }
    show();
}
