#pragma once
// The main window's commands as one table: one entry per command, with the components that run
// it (menu items, tool buttons, pop-up items, hidden items run by their shortcut), where each sits,
// its caption and its handler. An order/article pair is one entry with its two scopes. The main
// window makes its menus, tool bars and connections from it.
//
// A command whose handler is not there yet keeps its components, hidden: adding it is giving its
// scope the handler.
#include "app/mainwindow.h"

#include <QKeySequence>
#include <vector>

// Where a component sits. The menus and tool bars are filled in the order of the table.
enum class TPlace {
    FileMenu,
    DataMenu,
    HiddenItem, // in the Data menu, never shown: run by its shortcut, or not at all
    OrderMenu,  // Data > Order
    Order2DPlaceMenu,
    UnitMenu, // Data > Unit
    Unit2DPlaceMenu,
    SettingsMenu,
    DetailsMenu, // the details grid's pop-up menu
    CadMenu,     // the AutoCAD menu of the articles tool bar
    OrderExportMenu,
    OrderExport2DPlaceMenu,
    UnitExportMenu,
    UnitExport2DPlaceMenu,
    OrdersBar,
    ArticlesBar,
    DetailsBar,
};

struct TCommandComponent {
    TPlace place;
    const char *name;             // the component name
    const char *text = nullptr;   // its caption, or a tool button's hint, where not the command's caption
    const char *symbol = nullptr; // the picture text of a tool button
};

struct TCommandScope {
    TForm1::Handler handler = nullptr; // none yet: the components stay hidden
    std::vector<TCommandComponent> components;
    QKeySequence shortcut = {}; // of its menu item
};

struct TCommand {
    const char *caption; // what its menu items say
    TCommandScope order; // the command, or the order's half of an order/article pair
    TCommandScope article = {};
};

const std::vector<TCommand> &MainWindowCommands();
