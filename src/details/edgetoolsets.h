#pragma once
// The two tool bars of edge buttons that the band dialogs share: each button shows a band image
// and toggles its edges one after the other; ToolButton21 sets every edge at once.
#include <QList>
#include <QStringList>
#include <functional>

class QToolBar;
class QWidget;

struct TEdgeToolSets {
    QToolBar *ToolSet1 = nullptr;
    QToolBar *ToolSet2 = nullptr;
};

// Makes ToolSet1 and ToolSet2 with every edge button, a separator before each button named in
// `separatedBefore`. A click on an edge button calls `toggle` with its edges in order, a click
// on ToolButton21 calls `setAll`.
TEdgeToolSets CreateEdgeToolSets(QWidget *parent, const QStringList &separatedBefore,
                                 const std::function<void(const QList<int> &edges)> &toggle,
                                 const std::function<void()> &setAll);
