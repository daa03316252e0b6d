// Geometry facts the program relies on: exact boxes, sections and their pieces, face colours.
#include "platform/acad/application.h"
#include "platform/acad/document.h"
#include "platform/acad/entities.h"
#include "platform/acad/errors.h"
#include "platform/acad/fixtures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace acad::fixtures;

// Each test gets its own running application and drawing. The member order matters: document and
// model are references reached through running, so running has to be constructed first and
// destroyed last.
struct Geometry : ::testing::Test {
    acad::RunningApplication running;
    acad::Document &document = *running->ActiveDocument();
    acad::Block &model = document.ModelSpace();

    static ax::DoubleArray Corner(const QVariant &v) { return v.value<ax::DoubleArray>(); }
};

// Compares a coordinate array from the automation layer with a point. The size is asserted before
// the loop so a wrong array is never indexed out of range; a failed ASSERT leaves only this
// helper, and the calling test goes on.
void ExpectPoint(const QVariant &actual, const ax::Point3 &expected)
{
    const ax::DoubleArray a = actual.value<ax::DoubleArray>();
    ASSERT_EQ(a.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a[i], expected[i], 1e-9) << "coordinate " << i;
}

TEST_F(Geometry, WorldBoxesAreExact)
{
    // For the panel turned by 30 degrees: corner (0, 400) goes to (-400 s, 400 c) = (-200,
    // 346.41), which sets the lowest x. Corner (600, 0) gives the highest x, 600 c = 519.62, and
    // (600, 400) the highest y, 300 + 346.41 = 646.41.
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    struct Case {
        const char *name;
        acad::Shape shape;
        ax::Point3 min, max;
    };
    // Rounding must leave the box alone: with radius 50 on all corners each side still keeps a
    // straight run, so the extremes stay at 600 and 400. The last case adds the offset to both
    // corners, for example 30 + 18 = 48 in z.
    const Case cases[] = {
        {"flat", Box(600, 400, 16), {0, 0, 0}, {600, 400, 16}},
        {"upright, thickness along X", Upright(Box(600, 400, 16), Axis::X), {0, 0, 0}, {16, 400, 600}},
        {"upright, thickness along Y", Upright(Box(600, 400, 16), Axis::Y), {0, 0, 0}, {400, 16, 600}},
        {"turned 30 degrees about Z", TurnedAboutZ(Box(600, 400, 16), 30), {-400 * s, 0, 0}, {600 * c, 600 * s + 400 * c, 16}},
        {"rounded corner", RoundedPanel(600, 400, 16, 20, kLowXLowY), {0, 0, 0}, {600, 400, 16}},
        {"all corners rounded", RoundedPanel(600, 400, 16, 50, 15), {0, 0, 0}, {600, 400, 16}},
        {"L-shaped, moved", MovedTo(LPanel(600, 400, 18, 200, 150), {10, 20, 30}), {10, 20, 30}, {610, 420, 48}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Goes through the automation reference, so the box is checked in the form the program
        // receives it, as two output arguments.
        ax::Object solid = model.AddSolid(k.shape)->Ref();
        QVariant lo, hi;
        solid.Call("GetBoundingBox", {ax::Out(lo), ax::Out(hi)});
        ExpectPoint(lo, k.min);
        ExpectPoint(hi, k.max);
    }
}

TEST_F(Geometry, MidThicknessSectionOfARoundedCorner)
{
    ax::Object solid = model.AddSolid(RoundedPanel(600, 400, 16, 20, kLowXLowY))->Ref();
    // The layer becomes current only after the solid exists. The solid therefore lies on another
    // layer, and finding "Work" on the section proves that it was not taken from the solid.
    document.SetActiveLayer(document.LayerTable().Add("Work"));
    // A corner rounded with radius 20 loses the square 20 * 20 = 400 less the quarter disc 100 *
    // pi, about 85.84 of area, over the thickness of 16.
    EXPECT_NEAR(solid.Get("Volume").toDouble(), (600.0 * 400 - (400 - 100 * M_PI)) * 16, 1e-6);

    // All three points have z = 8, half the thickness. Their order fixes the normal: from the
    // first point the others lie along -X and +Y, and the cross product of these points along -Z.
    ax::Object section = solid.CallObject(
        "SectionSolid", {ax::FromPoint(600, 0, 8), ax::FromPoint(0, 0, 8), ax::FromPoint(600, 400, 8)});
    EXPECT_EQ(section.Get("EntityType").toInt(), 28);
    EXPECT_EQ(section.Get("Layer").toString(), "Work"); // a new entity: on the current layer
    section.Put("Color", 3);
    // 2 * (600 + 400) = 2000, less 20 on both sides of the corner, plus the quarter arc 10 * pi =
    // 31.42, gives 1991.42.
    EXPECT_EQ(QString::number(section.Get("Perimeter").toDouble(), 'f', 2), "1991.42");
    ExpectPoint(section.Get("Normal"), {0, 0, -1});

    // Counted while the section is already in the space, so the difference afterwards is made up
    // of the exploded pieces alone.
    const int before = model.Count();
    QList<double> lines;
    int arcs = 0;
    for (const QVariant &v : section.Call("Explode").toList()) {
        ax::Object piece = ax::ToObject(v);
        EXPECT_EQ(piece.Get("Layer").toString(), "Work"); // pieces keep the region's look
        EXPECT_EQ(piece.Get("Color").toInt(), 3);
        // Type 19 pieces are read as lines and all others must be arcs of type 4. The z of 8 shows
        // that the pieces lie in the cutting plane and not in the panel's base.
        if (piece.Get("EntityType").toInt() == 19) {
            lines << piece.Get("Length").toDouble();
            EXPECT_NEAR(piece.Get("StartPoint").value<ax::DoubleArray>().value(2), 8, 1e-9);
        } else {
            EXPECT_EQ(piece.Get("EntityType").toInt(), 4);
            EXPECT_NEAR(piece.Get("Radius").toDouble(), 20, 1e-9);
            ++arcs;
        }
    }
    // The order of the pieces is not part of what is tested, so lengths are compared sorted. The
    // two sides that meet at the rounded corner are shorter by the radius: 400 - 20 and 600 - 20.
    std::sort(lines.begin(), lines.end());
    ASSERT_EQ(lines.size(), 4);
    const double expected[] = {380, 400, 580, 600};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(lines[i], expected[i], 1e-9);
    EXPECT_EQ(arcs, 1);
    // The pieces are added to the space; the section stays until it is deleted.
    EXPECT_EQ(model.Count(), before + 5);
    section.Call("Delete");
    EXPECT_EQ(model.Count(), before + 4);
}

TEST_F(Geometry, SectionPiecesOfOtherOutlines)
{
    struct Case {
        const char *name;
        acad::Shape panel;
        QList<double> lines; // lengths, sorted
    };
    // The chamfer swaps 20 of two sides for a diagonal of 20 * sqrt(2). The L splits two sides,
    // 600 = 400 + 200 and 400 = 250 + 150. The cut-out keeps the outer four and adds the four
    // edges of the 50 x 30 hole, so inner loops must be exploded too.
    const Case cases[] = {
        {"chamfered corner", ChamferedPanel(600, 400, 16, 20, kHighXHighY), {20 * M_SQRT2, 380, 400, 580, 600}},
        {"L-shaped", LPanel(600, 400, 16, 200, 150), {150, 200, 250, 400, 400, 600}},
        {"cut-out", WithCutout(Box(600, 400, 16), 100, 100, 50, 30), {30, 30, 50, 50, 400, 400, 600, 600}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        auto solid = model.AddSolid(k.panel);
        auto section = solid->SectionSolid({0, 0, 8}, {1, 0, 8}, {0, 1, 8});
        QList<double> lines;
        for (const auto &piece : section->Explode()) {
            // The type has to be asserted first, because static_pointer_cast does not check what
            // it casts.
            ASSERT_EQ(piece->EntityType(), acad::kLine);
            lines << std::static_pointer_cast<acad::Line>(piece)->Length();
        }
        std::sort(lines.begin(), lines.end());
        ASSERT_EQ(lines.size(), k.lines.size());
        for (int i = 0; i < lines.size(); ++i)
            EXPECT_NEAR(lines[i], k.lines[i], 1e-9);
    }
}

TEST_F(Geometry, SectionAcrossTheLegsOfAUGivesTwoRegions)
{
    ax::Object solid = model.AddSolid(UPanel(600, 400, 16, 300, 250))->Ref();
    // The plane y = 300 crosses both legs above the base of the U. Each leg is (600 - 300) / 2 =
    // 150 wide and 16 thick, so each cut is a rectangle with a perimeter of 332.
    ax::Object section = solid.CallObject(
        "SectionSolid", {ax::FromPoint(0, 300, 0), ax::FromPoint(0, 300, 16), ax::FromPoint(600, 300, 16)});
    // One section entity holds both separate areas. The first Explode yields a region for each
    // area, and only a second one yields the four edges.
    const QVariantList pieces = section.Call("Explode").toList();
    ASSERT_EQ(pieces.size(), 2);
    for (const QVariant &v : pieces) {
        ax::Object leg = ax::ToObject(v);
        EXPECT_EQ(leg.Get("EntityType").toInt(), 28);
        EXPECT_NEAR(leg.Get("Perimeter").toDouble(), 2 * (150 + 16), 1e-9);
        EXPECT_EQ(leg.Call("Explode").toList().size(), 4);
    }
    // Points on one line define no plane, and the plane z = 50 misses a panel that ends at z = 16.
    // Both must raise instead of returning an empty section.
    const QVariantList collinear{ax::FromPoint(0, 0, 0), ax::FromPoint(1, 1, 1), ax::FromPoint(2, 2, 2)};
    EXPECT_THROW(solid.Call("SectionSolid", collinear), ax::AutomationError);
    const QVariantList outside{ax::FromPoint(0, 0, 50), ax::FromPoint(1, 0, 50), ax::FromPoint(0, 1, 50)};
    EXPECT_THROW(solid.Call("SectionSolid", outside), ax::AutomationError);
}

TEST_F(Geometry, ColourListFollowsTheFacesInEveryOrientation)
{
    // Painted while flat: low Y red, high Y magenta, low X green, high X blue, top yellow.
    auto paint = [&](acad::Solid3D &solid) {
        PaintSide(solid, acad::kLowY, 1);
        PaintSide(solid, acad::kHighY, 6);
        PaintSide(solid, acad::kLowX, 3);
        PaintSide(solid, acad::kHighX, 5);
        PaintSide(solid, acad::kHighZ, 2);
    };
    ax::Matrix thicknessAlongX = ax::Matrix::Identity(), thicknessAlongY = ax::Matrix::Identity();
    // Each row gives one new coordinate. Here x' = -z and z' = x, so the yellow top ends up at low
    // X and green low X becomes low Z. The second matrix has x' = y, y' = z, z' = x, which brings
    // red low Y to low X and yellow to high Y.
    thicknessAlongX.m[0] = {0, 0, -1, 0};
    thicknessAlongX.m[2] = {1, 0, 0, 0};
    thicknessAlongY.m[0] = {0, 1, 0, 0};
    thicknessAlongY.m[1] = {0, 0, 1, 0};
    thicknessAlongY.m[2] = {1, 0, 0, 0};
    struct Case {
        const char *name;
        ax::Matrix turn;
        QString list; // positions: low X, high Y, high X, low Y, low Z, high Z
    };
    // The underside is never painted, so 256 shows where it went: low Z when flat, high X in the
    // second case, low Y in the third.
    const Case cases[] = {
        {"flat", ax::Matrix::Identity(), "3;6;5;1;256;2;"},
        {"thickness along X", thicknessAlongX, "2;6;256;1;3;5;"},
        {"thickness along Y", thicknessAlongY, "1;2;6;256;3;5;"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        auto solid = model.AddSolid(Box(600, 400, 16));
        paint(*solid);
        solid->Ref().Call("TransformBy", {ax::FromMatrix(k.turn)});
        EXPECT_EQ(solid->ColorList(), k.list);
    }

    // Curved faces take the seventh position; an unpainted face shows the entity's colour.
    auto rounded = model.AddSolid(RoundedPanel(600, 400, 16, 20, kLowXLowY));
    rounded->SetColor(7);
    EXPECT_EQ(rounded->ColorList(), "7;7;7;7;7;7;7;");
    PaintSide(*rounded, acad::kOtherFaces, 4);
    EXPECT_EQ(rounded->ColorList(), "7;7;7;7;7;7;4;");
}

TEST_F(Geometry, CopyKeepsColoursAndExtendedDataUnderANewHandle)
{
    document.LayerTable().Add("Doors");
    auto original = model.AddSolid(Box(600, 400, 16));
    original->SetLayer("Doors");
    original->SetColor(30);
    PaintSide(*original, acad::kLowY, 1);
    original->SetXData({{1001, "Qarix"}, {1000, "1;12;1;1;1;Side;Kitchen;"}, {1071, 3}});

    ax::Object copy = original->Ref().CallObject("Copy");
    EXPECT_NE(copy.Get("Handle").toString(), original->Handle());
    EXPECT_EQ(copy.Get("Layer").toString(), "Doors");
    EXPECT_EQ(copy.Get("Color").toInt(), 30);
    QVariant types, values;
    copy.Call("GetXData", {"Qarix", ax::Out(types), ax::Out(values)});
    EXPECT_EQ(values.toList().value(1).toString(), "1;12;1;1;1;Side;Kitchen;");

    // Turning the copy moves its painted face and leaves the original as it was.
    ax::Matrix quarter = ax::Matrix::Identity();
    // A quarter turn with x' = -y and y' = x. The face painted at low Y now looks towards high X,
    // the third position, and the box runs from x = -400 to 0 and y = 0 to 600.
    quarter.m[0] = {0, -1, 0, 0};
    quarter.m[1] = {1, 0, 0, 0};
    copy.Call("TransformBy", {ax::FromMatrix(quarter)});
    auto turned = std::static_pointer_cast<acad::Solid3D>(document.EntityByHandle(copy.Get("Handle").toString()));
    EXPECT_EQ(turned->ColorList(), "30;30;1;30;30;30;");
    EXPECT_EQ(original->ColorList(), "30;30;30;1;30;30;");
    QVariant lo, hi;
    copy.Call("GetBoundingBox", {ax::Out(lo), ax::Out(hi)});
    ExpectPoint(lo, {-400, 0, 0});
    ExpectPoint(hi, {0, 600, 16});

    // Stretching one axis is no uniform scale. NaN is tried as well because every ordered
    // comparison with it is false, so a check that only looks for too large a difference would let
    // it through.
    ax::Matrix stretch = ax::Matrix::Identity(), notANumber = ax::Matrix::Identity();
    stretch.m[0][0] = 2;
    notANumber.m[0][0] = notANumber.m[1][1] = notANumber.m[2][2] = std::nan("");
    for (const ax::Matrix &refused : {stretch, notANumber}) {
        try {
            copy.Call("TransformBy", {ax::FromMatrix(refused)});
            ADD_FAILURE() << "a transformation that is no similarity must be refused";
        } catch (const ax::AutomationError &e) {
            EXPECT_EQ(e.Text(), acad::err::kNotSimilarity);
        }
    }
}

// OpenCASCADE's failures are no std::exception: a geometric operation that fails reaches the
// caller as the drawing program's own error with OpenCASCADE's text, and changes nothing.
TEST_F(Geometry, AFailingGeometricOperationIsTheDrawingProgramsError)
{
    auto panel = model.AddSolid(Box(600, 400, 16));
    auto damaged = model.AddRegion(WithoutEdgeCurves(Box(600, 400, 16)).Faces().first(), {-1, 0, 0});
    ax::Matrix huge = ax::Matrix::Identity();
    // The same factor on all axes is a true similarity, so it passes that check and the failure
    // has to come from the modeller itself: 600 * 1e98 = 6e100.
    huge.m[0][0] = huge.m[1][1] = huge.m[2][2] = 1e98;
    struct Case {
        const char *name;
        std::function<void()> call;
        const char *text;
    };
    const Case cases[] = {
        {"a panel scaled past the modeller's range", [&] { panel->Ref().Call("TransformBy", {ax::FromMatrix(huge)}); },
         "BRep_Builder::Infinite parameter"},
        {"a region whose edges lost their curves", [&] { damaged->Ref().Get("Perimeter"); }, "BRepAdaptor_Curve::No geometry"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            ADD_FAILURE() << "the operation must fail";
        } catch (const ax::AutomationError &e) {
            EXPECT_EQ(e.Text(), c.text);
        }
    }
    EXPECT_NEAR(panel->Volume(), 600 * 400 * 16, 1e-6);
}

} // namespace
