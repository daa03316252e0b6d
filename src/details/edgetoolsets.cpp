/*
 * Builds the edge buttons of the band dialogs from one table and sorts them into two tool bars.
 * The buttons know nothing of bands: a click only passes its edge numbers to the caller's
 * functions, which decide what happens to them. The buttons appear in the order of the table, so
 * moving a row moves its button.
 */
#include "details/edgetoolsets.h"

#include "details/bandimages.h"

#include <QToolBar>
#include <QToolButton>

namespace {

struct EdgeButton {
    const char *name;
    int toolSet;
    int image;
    QList<int> edges; // empty: ToolButton21, every edge
};

const EdgeButton Buttons[] = {
    {"TbRed", 1, 4, {0}},
    {"TbBlue", 1, 1, {3}},
    {"TbGreen", 1, 3, {2}},
    {"TbFuchs", 1, 2, {1}},
    {"ToolButton6", 1, 9, {0, 3}},
    {"ToolButton7", 1, 6, {3, 1}},
    {"ToolButton8", 1, 10, {0, 2}},
    {"ToolButton10", 1, 8, {1, 2}},
    {"ToolButton1", 1, 16, {0, 3, 1, 2, 4}},
    {"ToolButton11", 2, 12, {3, 0, 2}},
    {"ToolButton12", 2, 13, {0, 3, 1}},
    {"ToolButton13", 2, 14, {0, 2, 1}},
    {"ToolButton14", 2, 11, {3, 1, 2}},
    {"ToolButton16", 2, 5, {0, 1}},
    {"ToolButton17", 2, 7, {3, 2}},
    {"ToolButton18", 2, 15, {0, 3, 2, 1}},
    {"TbLobzik", 2, 17, {4}},
    {"ToolButton21", 2, 0, {}},
};

QToolBar *ToolSet(QWidget *parent, const char *name)
{
    auto *bar = new QToolBar(parent);
    bar->setObjectName(QLatin1String(name));
    return bar;
}

} // namespace

TEdgeToolSets CreateEdgeToolSets(QWidget *parent, const QStringList &separatedBefore,
                                 const std::function<void(const QList<int> &edges)> &toggle,
                                 const std::function<void()> &setAll)
{
    TEdgeToolSets sets{ToolSet(parent, "ToolSet1"), ToolSet(parent, "ToolSet2")};
    for (const EdgeButton &b : Buttons) {
        // Any set number other than 1 lands in the second bar.
        QToolBar *bar = b.toolSet == 1 ? sets.ToolSet1 : sets.ToolSet2;
        const QString name = QLatin1String(b.name);
        // Must come before the button is added, as a tool bar appends in the order of the calls.
        if (separatedBefore.contains(name))
            bar->addSeparator();
        auto *button = new QToolButton(bar);
        button->setObjectName(name);
        button->setIcon(BandImage(b.image));
        bar->addWidget(button);
        // The handler captures copies of the edges and of both functions, because it runs long
        // after this call and its reference parameters are gone.
        const QList<int> edges = b.edges;
        QObject::connect(button, &QToolButton::clicked, bar, [edges, toggle, setAll] {
            if (edges.isEmpty())
                setAll();
            else
                toggle(edges);
        });
    }
    return sets;
}
