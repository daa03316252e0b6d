#pragma once
// The band images of the edge buttons: a panel seen from the front with the edges a button
// affects drawn in the edges' colours (0 bottom red, 1 top fuchsia, 2 left lime, 3 right blue,
// 4 the cammed edge as a curve).
#include <QColor>
#include <QIcon>
#include <QList>

class QFrame;
class QWidget;

// The colour of edges 0..3 in the band dialogs and in the drawing's marks.
QColor EdgeColor(int edge);
// The sunken panel beside an edge's band in the band dialogs, `width` by 21 pixels, filled with
// the edge's colour where it has one.
QFrame *EdgeColorPanel(QWidget *parent, const char *name, int edge, int width);

// The edges an image shows, by image number 0..17 (0 is the panel without bands). Empty for
// numbers outside.
QList<int> BandImageEdges(int image);
QIcon BandImage(int image);
