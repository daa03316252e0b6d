#pragma once
// The main window Form1: the orders, the articles of the current order and the details of the
// current article in three grids chained master to detail, the main menu, the three tool bars
// and the pop-up menus, start-up (creation and showing) and shutdown (closing and destruction),
// and the commands that work on the data alone.
//
// The commands are one table (commandtable.cpp): each entry names its components and its handler
// member (void N3Click()); the menus, tool bars and connections are made from it. A component runs
// its handler inside the command boundary (vcl::Guarded): a silent abort ends it quietly, any
// other failure is shown once, and nothing reaches Qt.
#include "settings/htmlform.h"
#include "platform/vcl/dbgrid.h"
#include "platform/vcl/dialogs.h"

#include <map>


class QAction;
class QGroupBox;
class QMenu;
class QMenuBar;
class QSplitter;
class QToolBar;
class QToolButton;

namespace db {
class Table;
}

enum class TPlace;

class TForm1 : public THtmlForm {
    Q_OBJECT
public:
    // What a command's components run.
    using Handler = void (TForm1::*)();

    // Builds the window and runs its creation step (FormCreate).
    explicit TForm1(QWidget *parent = nullptr);
    // Runs FormDestroy (kd.ini).
    ~TForm1() override;

    // Geometry in forms_properties.ini: the window, the articles box, the left pane.
    void SaveProperties(win::IniFile &ini) override;
    void LoadProperties(win::IniFile &ini) override;

    // ---- start-up and shutdown ----
    void FormCreate();
    // Every time the window becomes visible: each loading step only while its connection is closed.
    void FormShow() override;
    void InitMainWindow();
    // Opens faces.mdb and its two tables; false (after the message) when it failed, and the
    // program then ends with a failure status.
    bool ConnectFacesDatabase();
    bool FacesDatabaseFailed() const { return facesDatabaseFailed_; }
    void ConnectMainDatabase();
    void LoadDetailTypePickList();
    // Posts the pending edits, saves the layout files, closes both connections. A silent abort
    // when the user chose to stay because a pending edit could not be saved. After a start that
    // failed (faces.mdb) neither it nor FormDestroy saves anything.
    void FormClose() override;
    void FormDestroy();
    // The language switch of the creation step and of "Change language": help file and title.
    void SetLanguage(int locale);
    // "Change language" after the dialog: posts pending edits (a refused one stops the change),
    // closes both databases, hides the window, switches, writes kd.ini, shows the window again.
    void ChangeLanguage(int locale);

    // ---- the data commands ----
    void ToolButton11Click(); // add order
    void ToolButton12Click(); // delete order
    void ToolButton13Click(); // add article
    void ToolButton14Click(); // delete article
    void ToolButton4Click();  // add detail
    void ToolButton10Click(); // remove detail
    void ToolButton6Click();  // rotate
    void ToolButton7Click();  // +mm
    void ToolButton9Click();  // -mm
    void ToolButton28Click(); // renumber details
    // A click on a column title of the details grid sorts by its field (with Shift: adds it).
    void DBGrid3TitleClick(int column, Qt::KeyboardModifiers modifiers);
    void N24Click();          // bands editor
    void N27Click();          // sheets editor
    void N40Click();          // detail types
    void N15Click();          // send bug-report
    void N22Click();          // help
    void N23Click();          // about
    void N53Click();          // change language
    void N5Click();           // exit

    // ---- the import commands (importcommands.cpp) ----
    void N3Click();  // "Import from AutoCAD" (also N14)
    void N17Click(); // "Import more"

    // ---- the drawing output commands (drawingcommands.cpp) ----
    void N8Click();           // "Mark numbers" (also N28)
    void N16Click();          // "Put the list to the drawing" (also N29)
    void N43Click();          // "Put the list to the table" (also N44)
    void ToolButton3Click();  // "Show detail" (also N12)
    void ToolButton5Click();  // "Detail bands" (also N32)

    // ---- the drawing wizard (wizardcommands.cpp) ----
    void N38Click();          // "Drawing wizard" (also N39)
    // ---- the group and paint commands (groupcommands.cpp) ----
    void ToolButton26Click(); // "Group banding"
    void ToolButton35Click(); // "Set group for selected details"
    void NTorColor();         // "Paint edges" (N49)

    // ---- the cutting-program exports (exportcommands.cpp): order, then article ----
    void ToolButton24Click(); // Cutting3 (also N6, MenuItem1)
    void ToolButton19Click(); // Cutting3 (also Cutting31, Cutting32)
    void ToolButton30Click(); // Marvold (N21, MenuItem5)
    void ToolButton31Click(); // Marvold (N33, N36)
    void ExporttoBazisSoftcutting2Click(); // BazisSoft (ExporttoBazisSoftcutting3 and 2)
    void ExporttoBazisSoftcutting1Click(); // BazisSoft (ExporttoBazisSoftcutting4 and 1)
    void N49Click();          // 2D-Place text (N51, MenuItem3)
    void N50Click();          // 2D-Place text (N52, N50)
    void N210Click();         // 2D-Place project (N2dp2, MenuItem4)
    void N2dp1Click();        // 2D-Place project (N2dp3, N2dp1)
    void ExporttoCuttingOptimizationPro1Click(); // CuttingOptimizationPro (items 1 and 3)
    void ExporttoCuttingOptimizationPro2Click(); // CuttingOptimizationPro (items 2 and 4)
    void N34Click();          // Astra (N34, MenuItem6)
    void N35Click();          // Astra (N35, N37)
    void WoodySawyer1Click();   // Sawyer (WoodySawyer162, WoodySawyer1)
    void WoodySawyer161Click(); // Sawyer (WoodySawyer163, WoodySawyer161)

    // ---- the statistics commands (statcommands.cpp) ----
    void ToolButton21Click(); // article statistics (also N26)
    void ToolButton23Click(); // order statistics (also N19)
    // ---- the user's export library (exportcommands.cpp) ----
    void N45Click();          // "Personal export" of the order
    void N46Click();          // "Personal export" of the article
    // Calls the entry point of the library named in the settings with the current order's and
    // article's keys (0 without an article).
    void RunPersonalExport(const char *procName);
    // ---- the Excel exports (exportcommands.cpp) ----
    void ToolButton27Click(); // order (also Excel2)
    void ToolButton17Click(); // article (also Excel3)
    void gg1Click();          // detailed layout of the order
    void tt1Click();          // detailed layout of the article
    void TollekExport1Click(); // the order into "tollek.xlt" workbooks
    // ---- the settings commands (settingscommands.cpp) ----
    void N9Click();           // "Settings": the settings dialog, then kd.ini
    void N47Click();          // "Look of table of details": the column headings dialog

    // The program's version as the About box shows it (empty when the program has none).
    static QString GetFileVersionString();

    // ---- components (object names are these names) ----
    // The menu items and tool buttons of the commands are made from the command table and found
    // by their names; these are the rest.
    QMenuBar *MainMenu1 = nullptr;

    QWidget *Panel1 = nullptr;
    QSplitter *Splitter1 = nullptr; // between the left pane and the details
    QSplitter *Splitter2 = nullptr; // between the orders and the articles
    QGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr, *GroupBox3 = nullptr;
    vcl::DBGrid *DBGrid1 = nullptr; // orders
    vcl::DBGrid *DBGrid2 = nullptr; // articles of the current order
    vcl::DBGrid *DBGrid3 = nullptr; // details of the current article
    QToolBar *ToolBar1 = nullptr; // details
    QToolBar *ToolBar2 = nullptr; // orders
    QToolBar *ToolBar3 = nullptr; // articles
    QToolButton *ToolButton15 = nullptr; // "AutoCAD": opens CadMenu, runs nothing itself

    QMenu *PopupMenu1 = nullptr;      // the details menu
    QMenu *CadMenu = nullptr;         // the AutoCAD menu
    QMenu *UnitExportMenu = nullptr;  // the article export menu
    QMenu *ZakazExportMenu = nullptr; // the order export menu

    // The file exports' save dialog.
    vcl::FileDialogOptions SaveDialog1;

signals:
    // The window has closed (after FormClose): the program ends.
    void Closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override; // Escape does not close the main window

private:
    void CreateComponents();
    void CreateMenus();
    QWidget *CreateLeftPane();
    QGroupBox *CreateDetailsBox();
    // The commands' menu items and tool buttons, from the command table, each connected to its
    // handler inside the command boundary.
    void CreateCommands();
    QObject *CreateCommandComponent(TPlace place, const char *name, const QString &text, const char *symbol);
    void OnClick(QObject *component, Handler handler);
    // The menu of a place; a sub-menu is added to its menu with its first item.
    QMenu *MenuAt(TPlace place);
    QToolBar *ToolBarAt(TPlace place);
    void SetPaneSizes(int leftPaneWidth, int articlesBoxHeight);
    // With no size kept in forms_properties.ini: wide enough for every column of the three grids
    // in the language in use, within the screen.
    void SetFirstSize();
    // The application's help file and title from the texts in use.
    void SetHelpFileAndTitle();
    vcl::DBGrid *CreateGrid(QWidget *parent, const char *name, bool cancelOnExit);
    void SetDesignColumns();
    // The grids show the program database module's tables, which exists once the window is shown.
    void AttachDataSources();
    QString MainGridFileName() const;

    // Posts the pending edits of orders, articles and details. When a rule refuses one, its
    // message has been shown; at exit the user may then drop that row, otherwise it stays in
    // edit and the result is false.
    bool PostPendingEdits(bool atExit);

    void DeleteCurrentRow(db::Table &table);
    void ChangeDetailSize(int step);

    std::map<TPlace, QMenu *> menus_;
    bool facesDatabaseFailed_ = false;
    bool sizeKept_ = false; // forms_properties.ini held the window's size
};

extern TForm1 *Form1;
