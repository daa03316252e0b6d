// The pure geometry of the drawing link: vectors, determinant and solver, the alignment test,
// plan crossings and edge boxes.
#include "cad/vectors.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Compares each coordinate on its own. With eps 0 the values must be exactly equal, which suits
// the whole-number cases.
void ExpectVector(const TVector3 &expected, const TVector3 &actual, double eps = 1e-12)
{
    EXPECT_NEAR(expected.X, actual.X, eps);
    EXPECT_NEAR(expected.Y, actual.Y, eps);
    EXPECT_NEAR(expected.Z, actual.Z, eps);
}

TEST(Vectors, Operations)
{
    // The zero vector has no direction; it must come back as zero rather than be divided by its
    // length. The next case has length 5, so 3 and 4 become 0.6 and 0.8.
    ExpectVector({0, 0, 0}, NormalizeVector({0, 0, 0}), 0);
    ExpectVector({0.6, 0, 0.8}, NormalizeVector({3, 0, 4}));
    ExpectVector({0, 0, 1}, CrossProduct({1, 0, 0}, {0, 1, 0}), 0);
    ExpectVector({-3, 6, -3}, CrossProduct({1, 2, 3}, {4, 5, 6}), 0);
    EXPECT_EQ(32, DotProduct({1, 2, 3}, {4, 5, 6}));
    // Three vectors are summed in one call: 1+0+4 = 5, 1+2+4 = 7, 1+3+5 = 9.
    ExpectVector({5, 7, 9}, AddVectors3({1, 1, 1}, {0, 2, 3}, {4, 4, 5}), 0);
    ExpectVector({-2, 4, 0}, ScaleVector({1, -2, 0}, -2), 0);
    EXPECT_TRUE(VectorsEqualEps({1, 1, 1}, {1 + 9e-13, 1, 1}, 1e-12));
    EXPECT_FALSE(VectorsEqualEps({1, 1, 1}, {1, 1, 1 + 1e-11}, 1e-12));
    // No tolerance here: 1 + 1e-15 is still a different double from 1, and that is enough to make
    // the vectors unequal.
    EXPECT_FALSE(VectorsEqual({1, 1, 1}, {1, 1, 1 + 1e-15}));
}

TEST(Vectors, Determinant)
{
    struct Case {
        const char *name;
        TDeterminantMatrix m;
        int n;
        double expected;
    };
    // The second argument n selects the leading block: for n = 2 the matrix with the nines gives
    // 3*2 - 1*1 = 5, and the nines must not matter. Exchanging two rows flips the sign, hence -1
    // for the matrix with a zero first pivot. In the singular case the second row is twice the
    // first.
    const Case cases[] = {
        {"permuted display axes", {{2, 2, 2, 1}, {0, 0, 1, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}}, 4, 5},
        {"zero first pivot needs an exchange", {{0, 1}, {1, 0}}, 2, -1},
        {"singular", {{1, 2, 3}, {2, 4, 6}, {1, 0, 1}}, 3, 0},
        {"zero column", {{0, 1, 2}, {0, 3, 4}, {0, 5, 7}}, 3, 0},
        {"leading block only", {{3, 1, 9}, {1, 2, 9}, {9, 9, 9}}, 2, 5},
        {"one by one", {{-7}}, 1, -7},
    };
    // The comparison allows a few units in the last place, which around zero is next to nothing: a
    // rounding remainder such as 1e-17 would fail the two zero cases.
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(c.expected, Determinant(c.m, c.n)) << c.name;
}

TEST(Vectors, SolverLeavesMatrixAndKeepsOldResultWhenSingular)
{
    TDeterminantMatrix m = {{2, 1}, {1, 3}};
    const TDeterminantMatrix before = m;
    std::vector<double> x = {0, 0};
    // Solves 2x + y = 5 and x + 3y = 10, so x = 1 and y = 3. The matrix is compared with its copy
    // afterwards because elimination must not show in the caller's data.
    SolveLinearSystem(m, {5, 10}, 2, x);
    EXPECT_DOUBLE_EQ(1, x[0]);
    EXPECT_DOUBLE_EQ(3, x[1]);
    EXPECT_EQ(before, m);

    TDeterminantMatrix singular = {{1, 2}, {2, 4}};
    x = {7, 8};
    // The determinant is 1*4 - 2*2 = 0, so there is no single solution and the result vector keeps
    // what it held before the call.
    SolveLinearSystem(singular, {1, 1}, 2, x);
    EXPECT_EQ((std::vector<double>{7, 8}), x);
}

TEST(Vectors, AlignmentTest)
{
    const double c30 = std::cos(M_PI / 6), s30 = std::sin(M_PI / 6);
    struct Case {
        const char *name;
        TVector3 a, b;
        bool needs;
        TVector3 u, v;
    };
    // Empty braces for u and v mean that the chosen axes are not checked for that case. In the
    // second case both axes point backwards and are turned round, so the result equals that of the
    // first case.
    const Case cases[] = {
        {"turned 30 degrees about Z", {c30, s30, 0}, {-s30, c30, 0}, true, {c30, s30, 0}, {-s30, c30, 0}},
        {"turned axes pointing backwards", {-c30, -s30, 0}, {s30, -c30, 0}, true, {c30, s30, 0}, {-s30, c30, 0}},
        {"first axis counts as world Y", {1e-13, 1, 0}, {0.6, 0, 0.8}, false, {}, {}},
        {"first axis along world -Z, second askew", {0, 0, -1}, {c30, s30, 0}, false, {}, {}},
        {"no axes recorded", {0, 0, 0}, {c30, s30, 0}, false, {}, {}},
        {"degenerate axes", {0.6, 0.8, 0}, {0.6, 0.8, 0}, false, {}, {}},
        {"chosen axes already along the world", {1e-12, 0, 1}, {1, 0, 0}, false, {1, 0, 0}, {0, 1, 0}},
        {"upright panel turned about Z", {0, 0, 1}, {c30, s30, 0}, false, {}, {}},
        {"upright panel, first axis turned", {c30, s30, 0}, {0, 0, 1}, true, {c30, s30, 0}, {-s30, c30, 0}},
    };
    for (const Case &c : cases) {
        TVector3 u, v;
        // The order matters: ChooseFlatAxes fills u and v from the recorded axes, and
        // NeedsAlignment then judges them together with those axes.
        ChooseFlatAxes(c.a, c.b, u, v);
        EXPECT_EQ(c.needs, NeedsAlignment(c.a, c.b, u, v)) << c.name;
        // The axes are compared if alignment is needed or the expected u has an X part. A new case
        // that expects no alignment and a u with X = 0 gets no check of its axes.
        if (c.needs || c.u.X != 0) {
            SCOPED_TRACE(c.name);
            ExpectVector(c.u, u);
            ExpectVector(c.v, v);
        }
    }
}

TEST(Vectors, SegmentsCrossInPlan)
{
    struct Case {
        const char *name;
        TVector3 a, b, c, d;
        bool cross;
    };
    // Only a crossing inside both segments at one height counts; touching at an end point or
    // overlapping does not. In the last case the lines meet at (1.5, 1.5), past the end (1, 1) of
    // the first segment and the end (2, 1) of the second.
    const Case cases[] = {
        {"cross at one height", {0, 0, 5}, {2, 2, 5}, {0, 2, 5}, {2, 0, 5}, true},
        {"cross in plan at different heights", {0, 0, 0}, {2, 2, 0}, {0, 2, 1}, {2, 0, 1}, false},
        {"parallel", {0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0}, false},
        {"collinear and overlapping", {0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {3, 0, 0}, false},
        {"end point on the other segment", {0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {1, 2, 0}, false},
        {"meet at end points", {0, 0, 0}, {1, 1, 0}, {1, 1, 0}, {2, 0, 0}, false},
        {"lines cross beyond the ends", {0, 0, 0}, {1, 1, 0}, {3, 0, 0}, {2, 1, 0}, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.cross, SegmentsCross(c.a, c.b, c.c, c.d)) << c.name;
        // The answer must not depend on which segment is passed first.
        EXPECT_EQ(c.cross, SegmentsCross(c.c, c.d, c.a, c.b)) << c.name << " (swapped)";
    }
}

TEST(Vectors, EdgeBoxesFollowTheThicknessAxis)
{
    // Edge boxes of a 600 x 400 panel 16 thick lying flat: edges 0 and 1 across Y, 2 and 3 across X.
    const auto flat = BuildEdgeGeometry({0, 0, 0}, {600, 400, 16});
    // Edge i has its low corner at index 2i and its high corner at 2i + 1. Each box reaches 5
    // beyond the edge on every side: 10 wide across the edge, 16 + 10 = 26 through the thickness
    // and 600 + 10 or 400 + 10 along it.
    const TVector3 expected[8] = {{-5, -5, -5},  {605, 5, 21},   {-5, 395, -5}, {605, 405, 21},
                                  {-5, -5, -5}, {5, 405, 21}, {595, -5, -5}, {605, 405, 21}};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        ExpectVector(expected[i], flat[i], 0);
    }

    // The axis across which edges 0/1 and 2/3 lie (0 = X, 1 = Y, 2 = Z), told by the boxes' thin sides.
    struct Case {
        const char *name;
        TVector3 max;
        int first, second;
    };
    // The axis missing from first and second is the one taken as the thickness: 0 and 2 leave Y.
    // When X ties with another axis for the smallest size it wins, and so it does when Y and Z tie
    // below it, as with 600 x 16 x 16.
    const Case cases[] = {
        {"thin along Y", {600, 16, 400}, 0, 2},
        {"thin along X", {16, 600, 400}, 1, 2},
        {"cube takes X", {100, 100, 100}, 1, 2},
        {"dy = dz < dx takes X", {600, 16, 16}, 1, 2},
        {"dx = dz < dy takes X", {16, 600, 16}, 1, 2},
    };
    // The sizes are whole numbers and the margin is 5, so the comparison with 10 is exact. Z is
    // the answer left over when neither X nor Y is thin; it is not measured.
    auto thinAxis = [](const TVector3 &lo, const TVector3 &hi) {
        if (hi.X - lo.X == 10)
            return 0;
        if (hi.Y - lo.Y == 10)
            return 1;
        return 2;
    };
    for (const Case &c : cases) {
        const auto boxes = BuildEdgeGeometry({0, 0, 0}, c.max);
        // A thin 16 box is also 26 wide on its thickness axis, never 10: the thin side is the edge's.
        EXPECT_EQ(c.first, thinAxis(boxes[0], boxes[1])) << c.name;
        EXPECT_EQ(c.first, thinAxis(boxes[2], boxes[3])) << c.name;
        EXPECT_EQ(c.second, thinAxis(boxes[4], boxes[5])) << c.name;
        EXPECT_EQ(c.second, thinAxis(boxes[6], boxes[7])) << c.name;
    }
}

TEST(Vectors, PointInBoxIncludesTheBounds)
{
    // X lies on the lower bound and Y on the upper one, so both kinds of bound are covered; the
    // next line goes just past the upper one.
    EXPECT_TRUE(PointInBox({0, 0, 0}, {10, 10, 10}, {0, 10, 5}));
    EXPECT_FALSE(PointInBox({0, 0, 0}, {10, 10, 10}, {0, 10.000001, 5}));
}

} // namespace
