#pragma once
// Reaching the main window's commands by what they do: the handler the command table gives them,
// and where the user clicks (the first component of the command when no place is named).
#include "app/commandtable.h"

#include <QAction>
#include <QList>
#include <QToolButton>
#include <gtest/gtest.h>
#include <optional>

// Every component that runs the handler, in the order of the table.
inline QList<QObject *> ComponentsOf(TForm1::Handler handler)
{
    QList<QObject *> found;
    for (const TCommand &command : MainWindowCommands())
        for (const TCommandScope *scope : {&command.order, &command.article})
            if (scope->handler == handler)
                for (const TCommandComponent &c : scope->components)
                    found << Form1->findChild<QObject *>(QLatin1String(c.name));
    return found;
}

// The component that runs the handler from that place.
inline QObject *CommandComponent(TForm1::Handler handler, std::optional<TPlace> place = {})
{
    for (const TCommand &command : MainWindowCommands())
        for (const TCommandScope *scope : {&command.order, &command.article})
            if (scope->handler == handler)
                for (const TCommandComponent &c : scope->components)
                    if (!place || c.place == *place)
                        return Form1->findChild<QObject *>(QLatin1String(c.name));
    return nullptr;
}

// Chooses the menu item or clicks the tool button.
inline void RunComponent(QObject *component)
{
    if (auto *item = qobject_cast<QAction *>(component))
        item->trigger();
    else if (auto *button = qobject_cast<QToolButton *>(component))
        button->click();
    else
        ADD_FAILURE() << "no menu item or tool button";
}

inline void RunCommand(TForm1::Handler handler, std::optional<TPlace> place = {})
{
    RunComponent(CommandComponent(handler, place));
}
