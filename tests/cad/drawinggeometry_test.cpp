// Geometry that goes through the drawing program: the display-to-world matrix, world-aligned
// copies of turned panels, and lines counted inside an edge box.
#include "cad/acadobj.h"
#include "cad/vectors.h"

#include "cad_support.h"
#include "platform/acad/fixtures.h"

#include <cmath>

namespace {

using namespace acad::fixtures;

// The expected rows are the inverse of the view, worked out by hand, with the shift in the last
// column. The round trip at the end checks the same matrix against the program's own translation
// of a point.
TEST_F(StandInDrawing, CsMatrixMapsDisplayCoordinatesBackToWorld)
{
    struct Case {
        const char *name;
        ax::Matrix view; // world to display
        double expected[3][4];
    };
    ax::Matrix permuted{};
    // Display x is world y + 10, display y is world z - 5 and display z is world x. World (123.5,
    // -40, 7) becomes (-30, 2, 123.5), and the expected rows lead back: y = -30 - 10, z = 2 + 5.
    permuted.m = {{{0, 1, 0, 10}, {0, 0, 1, -5}, {1, 0, 0, 0}, {0, 0, 0, 1}}};
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    ax::Matrix turnedAndScaled{};
    // Turned by 30 degrees and doubled in size, so the inverse has the transposed turn divided by
    // 2. Its shift follows from (1, 2, 3): x gives -1 / 2 = -0.5, y gives -(2 * c / 2 + 3 * s / 2)
    // = -c - 1.5 * s.
    turnedAndScaled.m = {{{2, 0, 0, 1}, {0, 2 * c, -2 * s, 2}, {0, 2 * s, 2 * c, 3}, {0, 0, 0, 1}}};
    const Case cases[] = {
        {"display = world", ax::Matrix::Identity(), {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}},
        {"axes permuted and moved", permuted, {{0, 0, 1, 0}, {1, 0, 0, -10}, {0, 1, 0, 5}}},
        {"turned about X and scaled",
         turnedAndScaled,
         {{0.5, 0, 0, -0.5}, {0, c / 2, s / 2, -c - 1.5 * s}, {0, -s / 2, c / 2, s - 1.5 * c}}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // The view must be set before ComputeCsMatrix, which takes the matrix from it.
        Doc().SetView(k.view);
        TAbstrAcadObj acad;
        ComputeCsMatrix(acad);
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 4; ++col)
                EXPECT_NEAR(k.expected[r][col], acad.FMatrix[r][col], 1e-12) << r << "," << col;
        EXPECT_EQ(1, acad.FMatrix[3][3]);
        const TVector3 world{123.5, -40, 7};
        const TVector3 back = TransformByCsMatrix(acad, TranslatePoint(acad, world));
        EXPECT_TRUE(VectorsEqualEps(world, back, 1e-9));
    }
}

// The copy is turned so that its sides follow the world axes, but its first axis need not end
// along X. At 120 degrees it ends along Y, which is why the box there is 400 by 600 instead of 600
// by 400.
TEST_F(StandInDrawing, FlatCopyOfATurnedPanelLiesAlongTheWorldAxes)
{
    const double c30 = std::cos(M_PI / 6), s30 = std::sin(M_PI / 6);
    const double c120 = std::cos(2 * M_PI / 3), s120 = std::sin(2 * M_PI / 3);
    struct Case {
        const char *name;
        acad::Shape shape;
        // The panel's own first and second axis as they lie in the world after turning.
        TVector3 a, b;
        bool copied;
        TVector3 size; // of the copy's box
    };
    const acad::Shape flat = Box(600, 400, 16);
    // The last case has the same solid as the upright one with the two axes exchanged: with the
    // first axis vertical no copy is made. A panel already along the axes needs none either, and
    // the result is null.
    const Case cases[] = {
        {"flat, turned 30 degrees", TurnedAboutZ(flat, 30, {100, 50, 0}), {c30, s30, 0}, {-s30, c30, 0}, true,
         {600, 400, 16}},
        {"flat, turned 120 degrees", TurnedAboutZ(flat, 120), {c120, s120, 0}, {-s120, c120, 0}, true,
         {400, 600, 16}},
        {"upright, turned 30 degrees", TurnedAboutZ(Upright(flat, Axis::X), 30), {-s30, c30, 0}, {0, 0, 1}, true,
         {16, 400, 600}},
        {"lying along the axes", flat, {1, 0, 0}, {0, 1, 0}, false, {}},
        {"first axis upright", TurnedAboutZ(Upright(flat, Axis::X), 30), {0, 0, 1}, {-s30, c30, 0}, false, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        auto solid = Model().AddSolid(k.shape);
        const acad::Box3 before = solid->Bounds();
        // Taken anew per case, because the solids of earlier cases stay in the model.
        const int count = Model().Count();

        const ax::Object copy = CopyEntityFlat(solid->Ref(), k.a, k.b);
        EXPECT_EQ(k.copied, !copy.IsNull());
        EXPECT_EQ(count + (k.copied ? 1 : 0), Model().Count());
        // Compared exactly, without a tolerance, as the original must not be moved at all.
        EXPECT_TRUE(solid->Bounds().min == before.min && solid->Bounds().max == before.max) << "original untouched";
        if (!k.copied)
            continue;
        QVariant low, high;
        copy.Call("GetBoundingBox", {ax::Out(low), ax::Out(high)});
        const TVector3 lo = VarArrayToVector(low), hi = VarArrayToVector(high);
        EXPECT_NEAR(k.size.X, hi.X - lo.X, 1e-6);
        EXPECT_NEAR(k.size.Y, hi.Y - lo.Y, 1e-6);
        EXPECT_NEAR(k.size.Z, hi.Z - lo.Z, 1e-6);
        copy.Call("Delete");
    }
}

// The sizes checked above would be the same for any turning point; only the corners, compared
// here, show that the given point was used.
TEST_F(StandInDrawing, FlatCopyTurnsAboutTheGivenPoint)
{
    // A panel turned 30 degrees about the origin: its copy turned back about the origin lies where
    // the panel lay before it was turned.
    auto solid = Model().AddSolid(TurnedAboutZ(Box(600, 400, 16), 30));
    const double c30 = std::cos(M_PI / 6), s30 = std::sin(M_PI / 6);
    const ax::Object copy = CopyEntityFlatAt(solid->Ref(), {c30, s30, 0}, {-s30, c30, 0}, {0, 0, 0});
    ASSERT_FALSE(copy.IsNull());
    QVariant low, high;
    copy.Call("GetBoundingBox", {ax::Out(low), ax::Out(high)});
    EXPECT_TRUE(VectorsEqualEps({0, 0, 0}, VarArrayToVector(low), 1e-6));
    EXPECT_TRUE(VectorsEqualEps({600, 400, 16}, VarArrayToVector(high), 1e-6));
}

// The error still reaches the caller, but the copy made before the refused turn must not be left
// behind in the user's drawing, so the count is as before.
TEST_F(StandInDrawing, ACopyThatCannotBeTurnedIsTakenOutAgain)
{
    auto solid = Model().AddSolid(TurnedAboutZ(Box(600, 400, 16), 30));
    const int count = Model().Count();
    running->InjectFailure("TransformBy", 2, "Transformation refused");
    const double c30 = std::cos(M_PI / 6), s30 = std::sin(M_PI / 6);
    EXPECT_THROW(CopyEntityFlat(solid->Ref(), {c30, s30, 0}, {-s30, c30, 0}), ax::AutomationError);
    EXPECT_EQ(count, Model().Count());
}

// A line counts with its full length or not at all; it is never cut at the box. From -1 to 601
// gives 0 although 600 of its 602 units are inside, and an end at 600.001 is already outside.
TEST_F(StandInDrawing, LinesCountInsideTheBoxWithItsBounds)
{
    const TVector3 min{0, 0, 0}, max{600, 10, 16};
    struct Case {
        const char *name;
        ax::Point3 start, end;
        double length;
    };
    // Corner to corner is the square root of 360000 + 100 + 256, about 600.297, so the length is
    // measured in all three directions.
    const Case cases[] = {
        {"inside", {10, 5, 8}, {590, 5, 8}, 580},
        {"on the boundary", {0, 0, 0}, {600, 0, 0}, 600},
        {"corner to corner", {0, 0, 0}, {600, 10, 16}, std::sqrt(600.0 * 600 + 100 + 256)},
        {"one end just outside", {0, 0, 0}, {600.001, 0, 0}, 0},
        {"both ends outside", {-1, 5, 8}, {601, 5, 8}, 0},
    };
    for (const Case &k : cases) {
        auto line = Model().AddLine(k.start, k.end);
        EXPECT_NEAR(k.length, LineLengthInBox(min, max, line->Ref()), 1e-9) << k.name;
    }
}

} // namespace
