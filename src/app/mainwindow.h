#pragma once
// The main window Form1: the orders, the articles of the current order and the details of the
// current article in three grids chained master to detail, the main menu, the three tool bars
// and the pop-up menus, start-up (creation and showing) and shutdown (closing and destruction),
// and the commands that work on the data alone.
//
// Commands of other parts of the program hook in like the ones here: a handler member
// (void N3Click()) and one line in ConnectCommands (OnClick(N3, &TForm1::N3Click)). OnClick runs
// the handler inside the command boundary (vcl::Guarded): a silent abort ends it quietly, any
// other failure is shown once, and nothing reaches Qt.
#include "settings/htmlform.h"
#include "platform/vcl/dbgrid.h"
#include "platform/vcl/dialogs.h"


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

class TForm1 : public THtmlForm {
    Q_OBJECT
public:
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
    void FormShow();
    void InitMainWindow();
    // Opens faces.mdb and its two tables; false (after the message) when it failed.
    bool ConnectFacesDatabase();
    void ConnectMainDatabase();
    void LoadDetailTypePickList();
    // Posts the pending edits, saves the layout files, closes both connections. False when the
    // user chose to stay because a pending edit could not be saved.
    bool FormClose();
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
    QMenuBar *MainMenu1 = nullptr;
    QAction *N5 = nullptr;
    QAction *N3 = nullptr, *N17 = nullptr, *N8 = nullptr, *N16 = nullptr, *N44 = nullptr, *N39 = nullptr;
    QAction *N19 = nullptr, *N6 = nullptr, *N51 = nullptr, *N2dp2 = nullptr, *N21 = nullptr, *N34 = nullptr,
            *WoodySawyer162 = nullptr, *ExporttoBazisSoftcutting3 = nullptr, *Excel2 = nullptr, *N45 = nullptr,
            *ExporttoCuttingOptimizationPro1 = nullptr;
    QAction *N26 = nullptr, *Cutting31 = nullptr, *N52 = nullptr, *N2dp3 = nullptr, *N33 = nullptr, *N35 = nullptr,
            *WoodySawyer163 = nullptr, *ExporttoBazisSoftcutting4 = nullptr, *Excel3 = nullptr, *N46 = nullptr,
            *ExporttoCuttingOptimizationPro2 = nullptr;
    QAction *gg1 = nullptr, *tt1 = nullptr, *TollekExport1 = nullptr;
    QAction *N9 = nullptr, *N24 = nullptr, *N27 = nullptr, *N40 = nullptr, *N47 = nullptr, *N53 = nullptr,
            *N15 = nullptr, *N22 = nullptr, *N23 = nullptr;

    QWidget *Panel1 = nullptr;
    QSplitter *Splitter1 = nullptr; // between the left pane and the details
    QSplitter *Splitter2 = nullptr; // between the orders and the articles
    QGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr, *GroupBox3 = nullptr;
    vcl::DBGrid *DBGrid1 = nullptr; // orders
    vcl::DBGrid *DBGrid2 = nullptr; // articles of the current order
    vcl::DBGrid *DBGrid3 = nullptr; // details of the current article
    QToolBar *ToolBar1 = nullptr, *ToolBar2 = nullptr, *ToolBar3 = nullptr;
    QToolButton *ToolButton11 = nullptr, *ToolButton23 = nullptr, *ToolButton24 = nullptr, *ToolButton27 = nullptr,
                *ToolButton12 = nullptr;
    QToolButton *ToolButton13 = nullptr, *ToolButton15 = nullptr, *ToolButton21 = nullptr, *ToolButton19 = nullptr,
                *ToolButton17 = nullptr, *ToolButton14 = nullptr;
    QToolButton *ToolButton4 = nullptr, *ToolButton3 = nullptr, *ToolButton5 = nullptr, *ToolButton6 = nullptr,
                *ToolButton7 = nullptr, *ToolButton9 = nullptr, *ToolButton10 = nullptr, *ToolButton26 = nullptr,
                *ToolButton35 = nullptr, *ToolButton28 = nullptr;

    QMenu *PopupMenu1 = nullptr;
    QAction *N18 = nullptr, *N12 = nullptr, *N32 = nullptr, *N10 = nullptr, *N42 = nullptr, *N41 = nullptr,
            *N11 = nullptr;
    QMenu *CadMenu = nullptr;
    QAction *N14 = nullptr, *N28 = nullptr, *N29 = nullptr, *N38 = nullptr, *N43 = nullptr, *N49 = nullptr;
    QMenu *UnitExportMenu = nullptr;
    QAction *Cutting32 = nullptr, *N50 = nullptr, *N2dp1 = nullptr, *N36 = nullptr, *N37 = nullptr,
            *WoodySawyer161 = nullptr, *ExporttoBazisSoftcutting1 = nullptr, *ExporttoCuttingOptimizationPro4 = nullptr;
    QMenu *ZakazExportMenu = nullptr;
    QAction *MenuItem1 = nullptr, *MenuItem3 = nullptr, *MenuItem4 = nullptr, *MenuItem5 = nullptr,
            *MenuItem6 = nullptr, *WoodySawyer1 = nullptr, *ExporttoBazisSoftcutting2 = nullptr,
            *ExporttoCuttingOptimizationPro3 = nullptr;

    // The file exports' save dialog.
    vcl::FileDialogOptions SaveDialog1;

signals:
    // The window has closed (after FormClose): the program ends.
    void Closed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override; // Escape does not close the main window

private:
    void CreateComponents();
    void CreateMainMenu();
    void CreatePopupMenus();
    QWidget *CreateLeftPane();
    QGroupBox *CreateDetailsBox();
    void ConnectCommands();
    void OnClick(QAction *item, void (TForm1::*handler)());
    void OnClick(QToolButton *button, void (TForm1::*handler)());
    void SetPaneSizes(int leftPaneWidth, int articlesBoxHeight);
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
};

extern TForm1 *Form1;
