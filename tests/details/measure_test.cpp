/*
 * Checks the geometry and ordering rules of an import on plain numbers, with no drawing behind
 * them. Tables of boxes go through measuring and the size filter, then through the section plane,
 * edge boxes and edge faces that depend on the thickness axis. That axis is coded 1, 2, 3 for X,
 * Y, Z throughout, and the edge numbering follows from it. The last tests fix how colour lists are
 * read and in what order solids are taken.
 */
#include "details/import.h"
#include "details/readsolid.h"
#include "settingsfixture.h"

namespace {

class Measuring : public DefaultSettingsTest {};

TEST_F(Measuring, SizesThicknessAxisAndFilter)
{
    struct Case {
        const char *what;
        int precision;
        TVector3 extent; // box from the origin
        int ftip, fh;
        double fx, fy;
        bool accepted;
    };
    // The smallest side is the thickness, and on a tie the later axis wins. Halves round to the
    // even number. Acceptance needs both a permitted thickness and enough volume: 100 x 50 x 10 =
    // 50000 is refused, 100 x 60 x 10 = 60000 passes, and the cube fails with 4096.
    const Case cases[] = {
        {"flat", 0, {600, 400, 16}, 3, 16, 600, 400, true},
        {"upright, thickness along X", 0, {16, 400, 600}, 1, 16, 600, 400, true},
        {"back panel, thickness along Y", 0, {560, 18, 720}, 2, 18, 720, 560, true},
        {"cube: Z wins", 0, {16, 16, 16}, 3, 16, 16, 16, false},
        {"precision 1", 1, {600.04, 399.96, 15.96}, 3, 16, 600.0, 400.0, true},
        {"16.5 rounds to 16", 0, {600, 400, 16.5}, 3, 16, 600, 400, true},
        {"17.5 rounds to 18", 0, {600, 400, 17.5}, 3, 18, 600, 400, true},
        {"thickness 28 is excluded", 0, {600, 400, 28}, 3, 28, 600, 400, false},
        {"thickness 4 is below", 0, {600, 400, 4}, 3, 4, 600, 400, false},
        {"thickness 51 is above", 0, {600, 400, 51}, 3, 51, 600, 400, false},
        {"50000 cubic mm", 0, {100, 50, 10}, 3, 10, 100, 50, false},
        {"60000 cubic mm", 0, {100, 60, 10}, 3, 10, 100, 60, true},
        {"Y and Z tie: Z wins", 0, {600, 16, 16}, 3, 16, 600, 16, true},
        {"X and Y tie: Y wins", 0, {16, 16, 600}, 2, 16, 600, 16, true},
    };
    for (const Case &c : cases) {
        Settings.Unit.Precision = c.precision;
        tDet d;
        // Away from the origin, so sizes must come from differences: a length of 600 runs from 100
        // to 700.
        const TVector3 min{100, -50, 7};
        MeasureDetail(d, min, AddVectors(min, c.extent));
        EXPECT_EQ(d.Ftip, c.ftip) << c.what;
        EXPECT_EQ(d.Fh, c.fh) << c.what;
        EXPECT_DOUBLE_EQ(d.Fx, c.fx) << c.what;
        EXPECT_DOUBLE_EQ(d.Fy, c.fy) << c.what;
        EXPECT_EQ(tDan().AcceptDetail(d), c.accepted) << c.what;
    }
}

TEST_F(Measuring, SectionPlaneAndEdgeBoxesFollowTheThicknessAxis)
{
    const TVector3 min{0, 0, 0};
    struct Case {
        int ftip;
        TVector3 max;
        std::array<TVector3, 3> plane;
        TVector3 edge0Low, edge0High, edge3Low, edge3High;
    };
    // The plane halves the thickness: 16 / 2 = 8, 18 / 2 = 9. An edge box reaches 5 to either side
    // of its edge and past its ends, over the full thickness: edge 3 of the flat panel, at X =
    // 600, spans 595 to 605.
    const Case cases[] = {
        {3, {600, 400, 16}, {{{600, 0, 8}, {0, 0, 8}, {600, 400, 8}}},
         {-5, -5, 0}, {605, 5, 16}, {595, -5, 0}, {605, 405, 16}},
        {1, {16, 400, 600}, {{{8, 0, 600}, {8, 0, 0}, {8, 400, 600}}},
         {0, -5, -5}, {16, 5, 605}, {0, -5, 595}, {16, 405, 605}},
        {2, {560, 18, 720}, {{{0, 9, 720}, {0, 9, 0}, {560, 9, 720}}},
         {-5, 0, -5}, {5, 18, 725}, {-5, 0, 715}, {565, 18, 725}},
    };
    auto same = [](const TVector3 &a, const TVector3 &b) { return VectorsEqual(a, b); };
    for (const Case &c : cases) {
        const auto plane = SectionPlanePoints(c.ftip, min, c.max);
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(same(plane[k], c.plane[k])) << c.ftip << " point " << k;
        const auto boxes = SectionEdgeBoxes(c.ftip, min, c.max);
        // Boxes are stored as pairs of low and high corners, so edge 3 is at 6 and 7.
        EXPECT_TRUE(same(boxes[0], c.edge0Low)) << c.ftip;
        EXPECT_TRUE(same(boxes[1], c.edge0High)) << c.ftip;
        EXPECT_TRUE(same(boxes[6], c.edge3Low)) << c.ftip;
        EXPECT_TRUE(same(boxes[7], c.edge3High)) << c.ftip;
    }
}

TEST_F(Measuring, EdgeFacesLieOutsideTheirSides)
{
    // A flat panel: edge 0 beside the low Y side, 80 mm (5 x 16) away, covering X and Z.
    const auto faces = EdgeFaceCorners(3, {0, 0, 0}, {600, 400, 16}, 80);
    for (const TVector3 &p : faces[0])
        EXPECT_EQ(p.Y, -80);
    for (const TVector3 &p : faces[1])
        EXPECT_EQ(p.Y, 480);
    for (const TVector3 &p : faces[2])
        EXPECT_EQ(p.X, -80);
    for (const TVector3 &p : faces[3])
        EXPECT_EQ(p.X, 680);
    // Corners 0 and 2 are opposite ones. The face keeps the extent of its side and is shifted only
    // outwards, to 600 + 80 = 680 for edge 3.
    EXPECT_TRUE(VectorsEqual(faces[0][0], {0, -80, 0}));
    EXPECT_TRUE(VectorsEqual(faces[0][2], {600, -80, 16}));
    EXPECT_TRUE(VectorsEqual(faces[3][2], {680, 400, 16}));
}

TEST(ColourList, PositionsAndParsing)
{
    // Only seven positions are kept, so the 8 is dropped; an unreadable entry becomes -1 and holds
    // its place, so the 3 stays third.
    EXPECT_EQ(ParseColorList("1;2;3;4;5;6;7;8;"), (std::array<int, 7>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(ParseColorList("1;x;3"), (std::array<int, 7>{1, -1, 3, -1, -1, -1, -1}));
    EXPECT_EQ(ParseColorList(""), (std::array<int, 7>{-1, -1, -1, -1, -1, -1, -1}));
    // c1..c7 are the low X, high Y, high X, low Y, low Z, high Z and curved faces.
    EXPECT_EQ(EdgeColorPositions(1), (std::array<int, 5>{3, 1, 4, 5, 6}));
    // Positions count from zero in edge order: with the thickness along Y, 0, 2, 4, 5, 6 are c1,
    // c3, c5, c6, c7, that is low X, high X, low Z, high Z and curved.
    EXPECT_EQ(EdgeColorPositions(2), (std::array<int, 5>{0, 2, 4, 5, 6}));
    EXPECT_EQ(EdgeColorPositions(3), (std::array<int, 5>{3, 1, 0, 2, 6}));
}

TEST(SolidOrder, ByVolumeGroupAndLayer)
{
    struct Solid {
        const char *name, *layer, *group;
        double volume;
    };
    struct Case {
        const char *what;
        bool byGroup, byLayer;
        std::vector<Solid> solids;
        QStringList order;
    };
    // Group decides first, then layer, each only if switched on and without regard to case, then
    // the larger volume. So base precedes Walls, and "A on A" leads with only 1e3. Solids without
    // a group follow the groups, even at 9e6.
    const Case cases[] = {
        {"volume", false, false, {{"small", "0", "", 1e6}, {"big", "0", "", 2e6}, {"mid", "0", "", 1.5e6}},
         {"big", "mid", "small"}},
        {"groups A, b, none", true, false,
         {{"none", "0", "", 9e6}, {"b", "0", "b", 5e6}, {"A", "0", "A", 1e6}}, {"A", "b", "none"}},
        {"Door and door are one group", true, false,
         {{"door", "0", "door", 1e6}, {"Box", "0", "Box", 1e6}, {"Door", "0", "Door", 3e6}},
         {"Box", "Door", "door"}},
        {"layers Walls and base", false, true,
         {{"w", "Walls", "", 9e6}, {"b1", "base", "", 1e6}, {"b2", "base", "", 2e6}}, {"b2", "b1", "w"}},
        {"group before layer", true, true,
         {{"B on A", "A", "B", 9e6}, {"A on Z", "Z", "A", 1e6}, {"A on A", "A", "A", 1e3}},
         {"A on A", "A on Z", "B on A"}},
    };
    for (const Case &c : cases) {
        std::vector<TDetailForSort> details;
        for (const Solid &s : c.solids)
            details.push_back({QString::fromUtf8(s.name), s.layer, s.group, s.volume});
        SortDetailsForSort(details, c.byGroup, c.byLayer);
        QStringList order;
        for (const auto &d : details)
            order << d.Solid.toString();
        EXPECT_EQ(order, c.order) << c.what;
    }
}

TEST(SolidOrder, UnreadableVolumeIsNeverChosenFirst)
{
    // The unreadable one is listed first, so that merely keeping the input order would fail.
    std::vector<TDetailForSort> details{{"bad", "0", "", std::nullopt}, {"a", "0", "", 1.0}, {"b", "0", "", 2.0}};
    SortDetailsForSort(details, false, false);
    EXPECT_EQ(details[0].Solid.toString(), "b");
    EXPECT_EQ(details[1].Solid.toString(), "a");
    EXPECT_EQ(details[2].Solid.toString(), "bad");
}

} // namespace
