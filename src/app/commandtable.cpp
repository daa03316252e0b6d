/*
 * Builds the fixed list that ties captions, places, component names and shortcuts to handlers of
 * TForm1. Each row holds a caption, then the scope of the command or of its order half, then, for
 * a pair, the scope of the article half. Within a scope one handler serves all the components, so
 * a menu item and a tool button listed together do the same thing. A row with one scope leaves the
 * article scope at its default, without handler or components, and code that walks the table has
 * to accept that. The list holds addresses of members, not a window to call them on.
 */
#include "app/commandtable.h"

// In the order of the menus; an entry without handler waits for its command (see commandtable.h).
const std::vector<TCommand> &MainWindowCommands()
{
    using enum TPlace;
    using F = TForm1;
    // Row order counts only among components that share a place: the orders bar gets +, Σ, C3, XL,
    // −, and the delete row stands after the exports so that its button comes last. A component
    // name does not tell its handler: "N49" runs NTorColor, while N49Click serves "N51" and
    // "MenuItem3". Names occur once in the whole table, so a new component needs an unused one. A
    // null caption is possible only where each component brings its own text, as in the add and
    // delete rows. A null text before a symbol keeps the positions right: "ToolButton24" takes its
    // hint from "Export to Cutting3" and shows C3.
    static const std::vector<TCommand> commands = {
        // ---- File and Data menus, and the AutoCAD menu ----
        {"Exit", {&F::N5Click, {{FileMenu, "N5"}}, QKeySequence(Qt::ALT | Qt::Key_F4)}},
        {"Import from AutoCAD", {&F::N3Click, {{DataMenu, "N3"}, {CadMenu, "N14"}}}},
        {"Import more", {&F::N17Click, {{HiddenItem, "N17"}}}},
        {"Mark numbers", {&F::N8Click, {{DataMenu, "N8"}, {CadMenu, "N28"}}}},
        {"Put the list to the drawing", {&F::N16Click, {{DataMenu, "N16"}, {CadMenu, "N29"}}}},
        {"Put the list to the table", {&F::N43Click, {{DataMenu, "N44"}, {CadMenu, "N43"}}}},
        {"Drawing wizard", {&F::N38Click, {{DataMenu, "N39"}, {CadMenu, "N38"}}}},
        {"Paint edges", {&F::NTorColor, {{CadMenu, "N49"}}}},

        // ---- the order and its current article: Data > Order and Unit, export menus, tool bars ----
        {nullptr, {&F::ToolButton11Click, {{OrdersBar, "ToolButton11", "Add order", "+"}}},
         {&F::ToolButton13Click, {{ArticlesBar, "ToolButton13", "Add Unit", "+"}}}},
        {"Statistics", {&F::ToolButton23Click, {{OrderMenu, "N19"}, {OrdersBar, "ToolButton23", "Order statistics", "Σ"}}},
         {&F::ToolButton21Click, {{UnitMenu, "N26"}, {ArticlesBar, "ToolButton21", "Unit statistics", "Σ"}}}},
        {"Export to Cutting3",
         {&F::ToolButton24Click, {{OrderMenu, "N6"}, {OrderExportMenu, "MenuItem1"}, {OrdersBar, "ToolButton24", nullptr, "C3"}}},
         {&F::ToolButton19Click,
          {{UnitMenu, "Cutting31"}, {UnitExportMenu, "Cutting32"},
           {ArticlesBar, "ToolButton19", "Export to cutting programs", "C3"}}}},
        {"To text file with Tab delimiter",
         {&F::N49Click, {{Order2DPlaceMenu, "N51"}, {OrderExport2DPlaceMenu, "MenuItem3"}}},
         {&F::N50Click, {{Unit2DPlaceMenu, "N52"}, {UnitExport2DPlaceMenu, "N50"}}}},
        {"To 2dp file", {&F::N210Click, {{Order2DPlaceMenu, "N2dp2"}, {OrderExport2DPlaceMenu, "MenuItem4"}}},
         {&F::N2dp1Click, {{Unit2DPlaceMenu, "N2dp3"}, {UnitExport2DPlaceMenu, "N2dp1"}}}},
        {"Export to Marvold cutting", {&F::ToolButton30Click, {{OrderMenu, "N21"}, {OrderExportMenu, "MenuItem5"}}},
         {&F::ToolButton31Click, {{UnitMenu, "N33"}, {UnitExportMenu, "N36"}}}},
        {"Export to Astra cutting",
         {&F::N34Click, {{OrderMenu, "N34"}, {OrderExportMenu, "MenuItem6", "Export to Астра Раскрой"}}},
         {&F::N35Click, {{UnitMenu, "N35"}, {UnitExportMenu, "N37", "Export to Астра cutting"}}}},
        {"Export to Woody Sawyer 1.6", {&F::WoodySawyer1Click, {{OrderMenu, "WoodySawyer162"}, {OrderExportMenu, "WoodySawyer1"}}},
         {&F::WoodySawyer161Click, {{UnitMenu, "WoodySawyer163"}, {UnitExportMenu, "WoodySawyer161"}}}},
        {"Export to BazisSoft cutting",
         {&F::ExporttoBazisSoftcutting2Click,
          {{OrderMenu, "ExporttoBazisSoftcutting3"}, {OrderExportMenu, "ExporttoBazisSoftcutting2"}}},
         {&F::ExporttoBazisSoftcutting1Click,
          {{UnitMenu, "ExporttoBazisSoftcutting4"}, {UnitExportMenu, "ExporttoBazisSoftcutting1"}}}},
        {"Export to Excel", {&F::ToolButton27Click, {{OrderMenu, "Excel2"}, {OrdersBar, "ToolButton27", nullptr, "XL"}}},
         {&F::ToolButton17Click, {{UnitMenu, "Excel3"}, {ArticlesBar, "ToolButton17", nullptr, "XL"}}}},
        {"Personal export", {&F::N45Click, {{OrderMenu, "N45"}}}, {&F::N46Click, {{UnitMenu, "N46"}}}},
        {"Export to CuttingOptimizationPro",
         {&F::ExporttoCuttingOptimizationPro1Click,
          {{OrderMenu, "ExporttoCuttingOptimizationPro1"}, {OrderExportMenu, "ExporttoCuttingOptimizationPro3"}}},
         {&F::ExporttoCuttingOptimizationPro2Click,
          {{UnitMenu, "ExporttoCuttingOptimizationPro2"}, {UnitExportMenu, "ExporttoCuttingOptimizationPro4"}}}},
        {nullptr, {&F::ToolButton12Click, {{OrdersBar, "ToolButton12", "Delete order", "−"}}},
         {&F::ToolButton14Click, {{ArticlesBar, "ToolButton14", "Delete Unit", "−"}}}},
        // The detailed and the template Excel exports.
        {nullptr, {&F::gg1Click, {{HiddenItem, "gg1", "gg"}}, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Z)},
         {&F::tt1Click, {{HiddenItem, "tt1", "tt"}}, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I)}},
        {"Tollek_Export", {&F::TollekExport1Click, {{HiddenItem, "TollekExport1"}}, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_X)}},

        // ---- Settings menu ----
        {"Settings", {&F::N9Click, {{SettingsMenu, "N9"}}}},
        {"Bands editor", {&F::N24Click, {{SettingsMenu, "N24"}}}},
        {"Sheets editor", {&F::N27Click, {{SettingsMenu, "N27"}}}},
        {"Detail types", {&F::N40Click, {{SettingsMenu, "N40"}}}},
        {"Look of table of details", {&F::N47Click, {{SettingsMenu, "N47"}}}},
        {"Change language", {&F::N53Click, {{SettingsMenu, "N53"}}}},
        {"Send bug-report", {&F::N15Click, {{SettingsMenu, "N15"}}}},
        {"Help", {&F::N22Click, {{SettingsMenu, "N22"}}}},
        {"About...", {&F::N23Click, {{SettingsMenu, "N23"}}}},

        // ---- the details: their tool bar and pop-up menu ----
        {"Add Detail", {&F::ToolButton4Click, {{DetailsMenu, "N18"}, {DetailsBar, "ToolButton4", nullptr, "+"}}}},
        {"Show detail", {&F::ToolButton3Click, {{DetailsMenu, "N12"}, {DetailsBar, "ToolButton3", nullptr, "◎"}}}},
        {"Band", {&F::ToolButton5Click, {{DetailsMenu, "N32"}, {DetailsBar, "ToolButton5", "Detail bands", "▭"}}}},
        {"Rotate detail", {&F::ToolButton6Click, {{DetailsMenu, "N10"}, {DetailsBar, "ToolButton6", "Rotate", "⟳"}}}},
        {"+4mm", {&F::ToolButton7Click, {{DetailsMenu, "N42"}, {DetailsBar, "ToolButton7", "+mm", "+4"}}}},
        {"-4mm", {&F::ToolButton9Click, {{DetailsMenu, "N41"}, {DetailsBar, "ToolButton9", "-mm", "-4"}}}},
        {"Remove detail", {&F::ToolButton10Click, {{DetailsMenu, "N11"}, {DetailsBar, "ToolButton10", nullptr, "−"}}}},
        {"Group banding", {&F::ToolButton26Click, {{DetailsBar, "ToolButton26", nullptr, "G▭"}}}},
        {"Set group for selected details", {&F::ToolButton35Click, {{DetailsBar, "ToolButton35", nullptr, "G"}}}},
        {"Renumber details", {&F::ToolButton28Click, {{DetailsBar, "ToolButton28", nullptr, "1‥n"}}}},
    };
    // The list is a function-local static: the first call builds it, and later calls return the
    // same object. It is const and never grows afterwards, so references to its rows, scopes and
    // components stay valid until the statics are destroyed at exit, and callers need no copy. The
    // captions, names and symbols are pointers to string literals, so nobody owns or frees them.
    // Some of them are not plain ASCII (Σ, ⟳, the Cyrillic captions), so code that turns them into
    // text has to decode them in the encoding this source is compiled to.
    return commands;
}
