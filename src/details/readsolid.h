#pragma once
// The parts of reading one solid that are plain geometry: sizes from the box, the section plane,
// the boxes around the edges and the temporary faces beside them, and the band string.
#include "cad/vectors.h"
#include "details/detlist.h"

#include <array>
#include <vector>

// Fh, Ftip, Fx and Fy from the box of the measured entity, its extents rounded to the
// precision setting (halves to even).
void MeasureDetail(tDet &det, const TVector3 &min, const TVector3 &max);
// Three points of the plane through the middle of the thickness.
std::array<TVector3, 3> SectionPlanePoints(int ftip, const TVector3 &min, const TVector3 &max);
// Low and high corner of the box around edge 0, 1, 2 and 3, in this order.
std::array<TVector3, 8> SectionEdgeBoxes(int ftip, const TVector3 &min, const TVector3 &max);
// AutoCAD colours of the faces shown beside edges 0..3: red, magenta, green, blue.
inline constexpr int EdgeFaceColors[4] = {1, 6, 3, 5};
// The four corners of the face shown beside each of edges 0..3, `distance` outside the box.
std::array<std::array<TVector3, 4>, 4> EdgeFaceCorners(int ftip, const TVector3 &min, const TVector3 &max,
                                                       double distance);
// "k0;k1;k2;k3;k4;type;article;"
QString BandString(const tDet &det, const QString &articleName);
// The colour values c1..c7 of a colour list; parts that are missing or no integer are -1.
std::array<int, 7> ParseColorList(const QString &colors);
// The colour value of edges 0..4 by the thickness axis (index 0..6 into the colour values).
std::array<int, 5> EdgeColorPositions(int ftip);

// Entities that reading one solid puts into the drawing (the aligned copy, the section and its
// pieces, the faces beside the edges). Whatever is still listed when the reading ends, on any
// path, is deleted: a leftover copy would be read as a detail by the next import.
class TTemporaryEntities {
public:
    TTemporaryEntities() = default;
    ~TTemporaryEntities();
    TTemporaryEntities(const TTemporaryEntities &) = delete;
    TTemporaryEntities &operator=(const TTemporaryEntities &) = delete;

    // Lists the entity (a null object is ignored) and returns it.
    ax::Object Add(const ax::Object &entity);
    // Deletes it now.
    void Delete(const ax::Object &entity);

private:
    std::vector<ax::Object> entities_;
};
