// The drawing wizard's second step: number labels in two columns beside the arrangement as the
// view shows it, each with a leader to an edge face of its panel at mid-thickness.
#include "cad/acadobj.h"
#include "cad/layers.h"
#include "details/pokrdaw.h"
#include "settings/settings.h"

#include <algorithm>
#include <cmath>

namespace {

TVector3 Minus(const TVector3 &a, const TVector3 &b) { return AddVectors(a, ScaleVector(b, -1)); }

TVector3 Flat(const TVector3 &p) { return {p.X, p.Y, 0}; }

double Diagonal(const TVector3 &min, const TVector3 &max)
{
    const TVector3 d = Minus(max, min);
    return std::sqrt(DotProduct(d, d));
}

// Quadrants and sides alike: 0 left below, 1 left above, 2 right above, 3 right below.
const TVector3 QuadrantDirections[4] = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};

// The label column of a side.
struct SideLayout {
    bool left;
    TVector3 stacking;  // U: the column runs away from the middle height
    TVector3 outward;   // V
    // Keeps the two halves of a side apart: with a text height of 20 the first label above the
    // middle sits at 0 + 20 = 20, the first one below it at 1.5 * 20 + 20 = 50.
    double firstOffset; // f0, in text heights
    // Mostly sideways, with a quarter weight on height. For side 0, points at (-10, 0) and (-9,
    // -8) from the centre score 10 and 9 + 2 = 11, so the slightly nearer but much lower one
    // becomes the anchor.
    TVector3 anchorDirection;
};

const SideLayout Sides[4] = {
    {true, {0, -1, 0}, {-1, 0, 0}, 1.5, {-1, -0.25, 0}},
    {true, {0, 1, 0}, {-1, 0, 0}, 0, {-1, 0.25, 0}},
    {false, {0, 1, 0}, {1, 0, 0}, 0, {1, 0.25, 0}},
    {false, {0, -1, 0}, {1, 0, 0}, 1.5, {1, -0.25, 0}},
};

// A section piece with its box, kept until the panel's smallest piece is known.
struct SectionPiece {
    ax::Object entity;
    TVector3 min, max;
};

} // namespace

// The phases build on each other: section points give the quadrant counts, the counts give FSide
// and FSideTotals, the side picks the anchor, and PlaceNumberLabel reads all of these for one side
// at a time. To be given a side here, a panel needs FNum above 0, FSide at -1 and at least one
// section point.
void tPokrDaw::MarkNumbers()
{
    RunStep([this] {
        PrepareStepLayers(true);
        for (const auto &det : FDets)
            if (det->FNum > 0)
                CollectSectionPoints(*det);

        const TVector3 centre = ScaleVector(AddVectors(FViewMinFlat, FViewMaxFlat), 0.5);
        for (const auto &det : FDets) {
            if (det->FNum <= 0)
                continue;
            det->FQuadCounts = {};
            for (const TVector3 &p : det->FSectionPoints) {
                // The largest dot product finds the quadrant: v = (3, -2) gives -1, -5, 1 and 5,
                // so it is 3, right below. On a tie the lower index stays; a point exactly at the
                // centre counts as 0.
                const TVector3 v = Minus(p, centre);
                int best = 0;
                for (int k = 1; k < 4; ++k)
                    if (DotProduct(QuadrantDirections[k], v) > DotProduct(QuadrantDirections[best], v))
                        best = k;
                ++det->FQuadCounts[std::size_t(best)];
            }
        }

        // Panels with many points in one quadrant first; among equal quadrants the emptier side.
        FSideTotals = {};
        // Panels with four or more points in one quadrant choose first, those with a single one
        // last. Without section points the maximum is 0, below the last level, so such a panel
        // keeps FSide -1 and gets no label.
        for (int level = 4; level >= 1; --level) {
            for (const auto &det : FDets) {
                if (det->FNum <= 0 || det->FSide != -1 || LockedNow(det->FLayer))
                    continue;
                const auto &counts = det->FQuadCounts;
                if (*std::max_element(counts.begin(), counts.end()) < level)
                    continue;
                int side = 0;
                int bestScore = -1;
                for (int k = 0; k < 4; ++k) {
                    // The count outweighs the totals as long as a side holds fewer than 1000
                    // labels. Counts {2, 2, 0, 0} with totals {3, 1, 0, 0} score 2996, 2998, 999
                    // and 999, so side 1 is taken.
                    const int score = counts[std::size_t(k)] * 1000 + (999 - FSideTotals[std::size_t(k)]);
                    if (score > bestScore) {
                        bestScore = score;
                        side = k;
                    }
                }
                det->FSide = side;
                ++FSideTotals[std::size_t(side)];
            }
        }

        for (const auto &det : FDets) {
            if (det->FSide < 0)
                continue;
            const TVector3 &direction = Sides[det->FSide].anchorDirection;
            double best = 0;
            for (std::size_t i = 0; i < det->FSectionPoints.size(); ++i) {
                const double along = DotProduct(Minus(det->FSectionPoints[i], centre), direction);
                if (i == 0 || along > best) {
                    best = along;
                    det->FAnchor = det->FSectionPoints[i];
                }
            }
        }

        ComputeCsMatrix(*FAcadObj);
        for (int side = 0; side < 4; ++side)
            PlaceNumberLabel(side);
    });
}

void tPokrDaw::CollectSectionPoints(tPokrDet &det)
{
    if (LockedNow(det.FLayer) || det.FCadNum < 0)
        return;
    // Indexed by FThinAxis, which must be 0 to 3; the entries are the axes the cutting planes
    // stand square to. Index 1, for example, gives one cut across Z and one across X.
    static const std::vector<int> planesByThinAxis[4] = {{2}, {2, 0}, {0, 1}, {0, 1, 2}};
    const TVector3 &lo = det.FBoxMin;
    const TVector3 &hi = det.FBoxMax;
    FRandom->Seed();
    std::vector<SectionPiece> pieces;
    for (const int axis : planesByThinAxis[det.FThinAxis]) {
        const double low = axis == 0 ? lo.X : axis == 1 ? lo.Y : lo.Z;
        const double high = axis == 0 ? hi.X : axis == 1 ? hi.Y : hi.Z;
        const int r = FRandom->Next();
        // The cut moves off the middle in sixteenths of the extent: from 0 to 160, r = 2 gives 80
        // and r = 4 gives 80 + 2 * (-160) / 16 = 60.
        const double c = (low + high) / 2 + (r - 2) * (low - high) / 16;
        // The plane through three world points.
        std::array<TVector3, 3> plane;
        if (axis == 0)
            plane = {{{c, lo.Y, lo.Z}, {c, lo.Y, hi.Z}, {c, hi.Y, hi.Z}}};
        else if (axis == 1)
            plane = {{{lo.X, c, lo.Z}, {lo.X, c, hi.Z}, {hi.X, c, hi.Z}}};
        else
            plane = {{{lo.X, lo.Y, c}, {lo.X, hi.Y, c}, {hi.X, hi.Y, c}}};
        const ax::Object region =
            det.FSolid.CallObject(QStringLiteral("SectionSolid"), {VectorToVarArray(plane[0]), VectorToVarArray(plane[1]),
                                                                   VectorToVarArray(plane[2])});
        const QVariantList exploded = ax::ToVariantList(region.Call(QStringLiteral("Explode")));
        region.Call(QStringLiteral("Delete"));
        for (const QVariant &item : exploded) {
            SectionPiece piece{ax::ToObject(item), {}, {}};
            QVariant low3, high3;
            piece.entity.Call(QStringLiteral("GetBoundingBox"), {ax::Out(low3), ax::Out(high3)});
            piece.min = VarArrayToVector(low3);
            piece.max = VarArrayToVector(high3);
            pieces.push_back(piece);
        }
    }
    double smallest = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const double diagonal = Diagonal(pieces[i].min, pieces[i].max);
        if (i == 0 || diagonal < smallest)
            smallest = diagonal;
    }
    // The short sides of the thin section are the edge faces at mid-thickness.
    for (const SectionPiece &piece : pieces) {
        // The limit comes from the smallest piece over all cuts of this panel, which is why the
        // pieces are gathered first. A section of 600 by 16 has diagonals 600, 16, 600 and 16; the
        // limit is 32, so the two short sides pass.
        if (Diagonal(piece.min, piece.max) <= 2 * smallest)
            det.FSectionPoints.push_back(
                Flat(TranslatePoint(*FAcadObj, ScaleVector(AddVectors(piece.min, piece.max), 0.5))));
        piece.entity.Call(QStringLiteral("Delete"));
    }
}

// Places all labels of one side. FSideTotals[side] has to equal the number of panels with this
// FSide, because dets is indexed up to n.
void tPokrDaw::PlaceNumberLabel(int side)
{
    const SideLayout &layout = Sides[side];
    const int n = FSideTotals[std::size_t(side)];
    const double h = FTextHeight;
    const double minX = FViewMinFlat.X, minY = FViewMinFlat.Y;
    const double maxX = FViewMaxFlat.X, maxY = FViewMaxFlat.Y;
    const TVector3 column{layout.left ? minX - h : maxX + h, (minY + maxY) / 2, 0};

    // Spreads n labels over half the view height, but no closer than 1.5 text heights. With a
    // height of 1000, h = 20 and n = 4 the step is 510 / 5 = 102; with n = 20 it would be about
    // 24.3, so 30 is used and the column runs past the view box.
    double step = ((maxY - minY) / 2 + h / 2) / (n + 1);
    if (1.5 * h > step)
        step = 1.5 * h;
    std::vector<TVector3> points;
    for (int i = 0; i < n; ++i)
        points.push_back(AddVectors(column, ScaleVector(layout.stacking, layout.firstOffset * h + i * step + h)));

    std::vector<tPokrDet *> dets;
    for (const auto &det : FDets)
        if (det->FSide == side)
            dets.push_back(det.get());

    // Every exchange shortens the two leaders, so the passes end; the bound only guards against
    // rounding that might undo that.
    bool exchanged = true;
    for (int pass = 0; exchanged && pass <= n * n; ++pass) {
        exchanged = false;
        for (int i = 0; i + 1 < n; ++i)
            for (int j = i + 1; j < n; ++j)
                if (SegmentsCross(dets[std::size_t(i)]->FAnchor, points[std::size_t(i)], dets[std::size_t(j)]->FAnchor,
                                  points[std::size_t(j)])) {
                    std::swap(dets[std::size_t(i)], dets[std::size_t(j)]);
                    exchanged = true;
                }
    }

    TVector3 normal;
    for (int i = 0; i < n; ++i) {
        const tPokrDet &det = *dets[std::size_t(i)];
        const TVector3 &q = points[std::size_t(i)];
        const QString text = FName + QLatin1Char('.') + QString::number(det.FNum);
        const double len = text.size();
        // Text width is estimated as one text height per character. With h = 20 and four
        // characters, text on the left starts 4 - 80 = -76 from q and so ends near it; on the
        // right it starts 8 after q.
        const TVector3 textPoint =
            layout.left ? AddVectors(q, {0.2 * h - len * h, 0, 0}) : AddVectors(q, {0.4 * h, 0, 0});
        if (i == 0) {
            const TVector3 origin = TransformByCsMatrix(*FAcadObj, q);
            const TVector3 x = Minus(TransformByCsMatrix(*FAcadObj, AddVectors(q, {1, 0, 0})), origin);
            const TVector3 y = Minus(TransformByCsMatrix(*FAcadObj, AddVectors(q, {0, 1, 0})), origin);
            normal = NormalizeVector(CrossProduct(x, y));
        }
        if (Settings.Cad.Posstyle == 1)
            AddNumberLeader(text, det.FAnchor, layout.outward, q);
        else
            AddNumberMark(text, det.FAnchor, normal, layout.outward, textPoint, q);
    }
}

void tPokrDaw::AddNumberMark(const QString &text, const TVector3 &anchor, const TVector3 &normal, const TVector3 &v,
                             const TVector3 &textPoint, const TVector3 &q)
{
    const ax::Object &space = FAcadObj->FModelSpace;
    const auto world = [this](const TVector3 &p) { return VectorToVarArray(TransformByCsMatrix(*FAcadObj, p)); };
    space.Call(QStringLiteral("AddLine"), {world(anchor), world(q)});
    const TVector3 end = AddVectors(q, ScaleVector(v, text.size() * FTextHeight));
    if (Settings.Font.Underline)
        space.Call(QStringLiteral("AddLine"), {world(end), world(q)});
    const ax::Object label = space.CallObject(QStringLiteral("AddText"), {text, world(end), FTextHeight});
    // A new normal gives the text another object coordinate system, which can move it, so the
    // insertion point and rotation are set after the normal.
    label.Put(QStringLiteral("Normal"), VectorToVarArray(normal));
    label.Put(QStringLiteral("InsertionPoint"), world(textPoint));
    label.Put(QStringLiteral("Rotation"), 0.0);
}

void tPokrDaw::AddNumberLeader(const QString &text, const TVector3 &anchor, const TVector3 &v, const TVector3 &q)
{
    TAbstrAcadObj &acad = *FAcadObj;
    const TVector3 anchorWorld = TransformByCsMatrix(acad, anchor);
    TVector3 delta = Minus(q, anchor);
    if (v.X < 0)
        delta.X -= text.size() * FTextHeight;
    QVariant index;
    const ax::Object leader = acad.FModelSpace.CallObject(
        QStringLiteral("AddMLeader"), {QVariant::fromValue(ax::DoubleArray{0, 0, 0, delta.X, delta.Y, 0}), ax::Out(index)});
    leader.Put(QStringLiteral("TextString"), text);
    leader.Call(QStringLiteral("SetDoglegDirection"), {0, VectorToVarArray(v)});

    // Built flat in the view's axes with its arrow at the origin; turned into the view's plane
    // with the arrow on the anchor.
    const TVector3 origin = TranslatePoint(acad, {0, 0, 0});
    // These are the world X and Y axes as the view sees them. Written as rows below, they form the
    // transpose, which for a rotation is the inverse, so the matrix leads from the view's axes
    // back to the world; its last column carries the arrow from the origin to the anchor.
    const TVector3 x = NormalizeVector(Minus(TranslatePoint(acad, {1, 0, 0}), origin));
    const TVector3 y = NormalizeVector(Minus(TranslatePoint(acad, {0, 1, 0}), origin));
    const TVector3 z = CrossProduct(x, y);
    ax::Matrix placement = ax::Matrix::Identity();
    placement.m[0] = {x.X, x.Y, x.Z, anchorWorld.X};
    placement.m[1] = {y.X, y.Y, y.Z, anchorWorld.Y};
    placement.m[2] = {z.X, z.Y, z.Z, anchorWorld.Z};
    leader.Call(QStringLiteral("TransformBy"), {ax::FromMatrix(placement)});
}
