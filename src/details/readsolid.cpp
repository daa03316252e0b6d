#include "details/readsolid.h"

#include "platform/win/sysutils.h"
#include "settings/settings.h"

#include <algorithm>

namespace {

// Coordinate `axis` (0 X, 1 Y, 2 Z) of a vector, for reading and writing.
double &At(TVector3 &v, int axis) { return axis == 0 ? v.X : axis == 1 ? v.Y : v.Z; }
double At(const TVector3 &v, int axis) { return axis == 0 ? v.X : axis == 1 ? v.Y : v.Z; }

// The world axes of a panel by its thickness axis: thickness, the axis across edges 0 and 1
// (the width), the axis across edges 2 and 3 (the length).
struct PanelAxes {
    int thickness, width, length;
};

PanelAxes AxesOf(int ftip)
{
    switch (ftip) {
    case 1: return {0, 1, 2};
    case 2: return {1, 0, 2};
    default: return {2, 1, 0};
    }
}

} // namespace

void MeasureDetail(tDet &det, const TVector3 &min, const TVector3 &max)
{
    const int precision = Settings.Unit.Precision;
    const double dx = win::RoundHalfEven(max.X - min.X, precision);
    const double dy = win::RoundHalfEven(max.Y - min.Y, precision);
    const double dz = win::RoundHalfEven(max.Z - min.Z, precision);
    det.Fh = win::RoundToInt(std::min({dx, dy, dz}));
    det.Ftip = 1;
    det.Fx = dz;
    det.Fy = dy;
    if (win::RoundToInt(dy) == det.Fh) {
        det.Ftip = 2;
        det.Fx = dz;
        det.Fy = dx;
    }
    if (win::RoundToInt(dz) == det.Fh) {
        det.Ftip = 3;
        det.Fx = dx;
        det.Fy = dy;
    }
}

std::array<TVector3, 3> SectionPlanePoints(int ftip, const TVector3 &min, const TVector3 &max)
{
    const TVector3 mid = ScaleVector(AddVectors(min, max), 0.5);
    switch (ftip) {
    case 1: return {{{mid.X, min.Y, max.Z}, {mid.X, min.Y, min.Z}, {mid.X, max.Y, max.Z}}};
    case 2: return {{{min.X, mid.Y, max.Z}, {min.X, mid.Y, min.Z}, {max.X, mid.Y, max.Z}}};
    default: return {{{max.X, min.Y, mid.Z}, {min.X, min.Y, mid.Z}, {max.X, max.Y, mid.Z}}};
    }
}

std::array<TVector3, 8> SectionEdgeBoxes(int ftip, const TVector3 &min, const TVector3 &max)
{
    const PanelAxes axes = AxesOf(ftip);
    std::array<TVector3, 8> boxes{};
    for (int edge = 0; edge < 4; ++edge) {
        // Edges 0 and 1 lie at the low and high side of the width axis, 2 and 3 of the length axis.
        const int across = edge < 2 ? axes.width : axes.length;
        const int along = edge < 2 ? axes.length : axes.width;
        const double side = At(edge % 2 == 0 ? min : max, across);
        TVector3 &low = boxes[std::size_t(2 * edge)];
        TVector3 &high = boxes[std::size_t(2 * edge + 1)];
        At(low, across) = side - 5;
        At(high, across) = side + 5;
        At(low, along) = At(min, along) - 5;
        At(high, along) = At(max, along) + 5;
        At(low, axes.thickness) = At(min, axes.thickness);
        At(high, axes.thickness) = At(max, axes.thickness);
    }
    return boxes;
}

std::array<std::array<TVector3, 4>, 4> EdgeFaceCorners(int ftip, const TVector3 &min, const TVector3 &max,
                                                       double distance)
{
    const PanelAxes axes = AxesOf(ftip);
    std::array<std::array<TVector3, 4>, 4> faces{};
    for (int edge = 0; edge < 4; ++edge) {
        const int across = edge < 2 ? axes.width : axes.length;
        const int along = edge < 2 ? axes.length : axes.width;
        const double plane = edge % 2 == 0 ? At(min, across) - distance : At(max, across) + distance;
        // Around the side: along the edge, then across the thickness, back, and up again.
        const double a[4] = {At(min, along), At(max, along), At(max, along), At(min, along)};
        const double t[4] = {At(min, axes.thickness), At(min, axes.thickness), At(max, axes.thickness),
                             At(max, axes.thickness)};
        for (int k = 0; k < 4; ++k) {
            TVector3 &corner = faces[std::size_t(edge)][std::size_t(k)];
            At(corner, across) = plane;
            At(corner, along) = a[k];
            At(corner, axes.thickness) = t[k];
        }
    }
    return faces;
}

QString BandString(const tDet &det, const QString &articleName)
{
    QString text;
    for (int key : det.FPokr)
        text += QString::number(key) + QLatin1Char(';');
    return text + det.FType + QLatin1Char(';') + articleName + QLatin1Char(';');
}

std::array<int, 7> ParseColorList(const QString &colors)
{
    std::array<int, 7> values;
    values.fill(-1);
    const QString text = colors + QLatin1Char(';');
    qsizetype start = 0;
    for (std::size_t k = 0; k < values.size(); ++k) {
        const qsizetype end = text.indexOf(QLatin1Char(';'), start);
        if (end < 0)
            break;
        int value = 0;
        if (win::TryStrToInt(text.mid(start, end - start), value))
            values[k] = value;
        start = end + 1;
    }
    return values;
}

std::array<int, 5> EdgeColorPositions(int ftip)
{
    // Colour list positions: 0 low X, 1 high Y, 2 high X, 3 low Y, 4 low Z, 5 high Z, 6 the rest.
    switch (ftip) {
    case 1: return {3, 1, 4, 5, 6};
    case 2: return {0, 2, 4, 5, 6};
    default: return {3, 1, 0, 2, 6};
    }
}

bool tDan::AcceptDetail(const tDet &det) const
{
    for (int i = 1; i <= 19; ++i)
        if (det.Fh == Settings.Hight[std::size_t(i)])
            return false;
    if (det.Fh > Settings.Hight[20] || det.Fh < Settings.Hight[0])
        return false;
    return det.Fx * det.Fy * det.Fh >= Settings.Volume.Min;
}
