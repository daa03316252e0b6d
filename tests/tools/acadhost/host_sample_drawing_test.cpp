// The committed sample drawing is what its builder makes, and it is the cabinet it claims to be.
#include "acadhost/sample/cabinet.h"

#include "platform/acad/application.h"
#include "platform/acad/document.h"
#include "platform/acad/drawingfile.h"
#include "platform/acad/entities.h"

#include <QDir>
#include <gtest/gtest.h>
#include <cmath>

namespace {

QString SamplePath()
{
    // The path is compiled in from the source tree, so the test reads the committed file itself
    // whatever directory it runs from.
    return QStringLiteral(KORTELO_SOURCE_PATH "/resources/drawings/cabinet.json");
}

// Returns null both for an index past the end, where value() yields an empty pointer, and for an
// entity that is not a solid, where the cast fails.
std::shared_ptr<acad::Solid3D> SolidAt(const acad::Document &document, int index)
{
    return std::dynamic_pointer_cast<acad::Solid3D>(document.ModelSpace().Entities().value(index));
}

bool Near(const acad::Box3 &a, const acad::Box3 &b)
{
    // Coordinates come through a text file, so a difference of up to 1e-6 on an axis still counts
    // as equal.
    for (int i = 0; i < 3; ++i)
        if (std::abs(a.min[i] - b.min[i]) > 1e-6 || std::abs(a.max[i] - b.max[i]) > 1e-6)
            return false;
    return true;
}

} // namespace

TEST(HostSampleDrawing, CommittedFileMatchesItsBuilder)
{
    const auto app = acad::Application::Create();
    const auto built = acadhost::sample::BuildCabinet(*app);
    const auto stored = acad::OpenDrawing(*app, SamplePath());
    // These two stop the test on a mismatch because the loops below index the stored drawing by
    // the built one's counts.
    ASSERT_EQ(stored->ModelSpace().Count(), built->ModelSpace().Count());
    ASSERT_EQ(stored->LayerTable().Items().size(), built->LayerTable().Items().size());
    EXPECT_EQ(stored->MLeaderTextHeight(), built->MLeaderTextHeight());
    for (int i = 0; i < built->LayerTable().Items().size(); ++i) {
        EXPECT_EQ(stored->LayerTable().Items()[i]->Name(), built->LayerTable().Items()[i]->Name());
        EXPECT_EQ(stored->LayerTable().Items()[i]->Color(), built->LayerTable().Items()[i]->Color());
    }
    for (int i = 0; i < built->ModelSpace().Count(); ++i) {
        SCOPED_TRACE(i);
        const auto a = SolidAt(*stored, i), b = SolidAt(*built, i);
        ASSERT_TRUE(a && b);
        // Solids are paired by position and handles compared exactly, so reordering the builder's
        // solids also means writing the sample file anew.
        EXPECT_EQ(a->Handle(), b->Handle());
        EXPECT_EQ(a->LayerName(), b->LayerName());
        EXPECT_TRUE(Near(a->Bounds(), b->Bounds()));
        EXPECT_EQ(a->ColorList(), b->ColorList());
        EXPECT_EQ(a->AllXData(), b->AllXData());
    }
}

TEST(HostSampleDrawing, IsTheKitchenCabinet)
{
    const auto app = acad::Application::Create();
    const auto cabinet = acad::OpenDrawing(*app, SamplePath());
    const acad::Box3 all = [&] {
        // The box starts inside out so that the first entity replaces all six limits; with no
        // entities it stays so and the size check fails.
        acad::Box3 box{{1e9, 1e9, 1e9}, {-1e9, -1e9, -1e9}};
        for (const auto &e : cabinet->ModelSpace().Entities())
            for (int k = 0; k < 3; ++k) {
                box.min[k] = std::min(box.min[k], e->Bounds().min[k]);
                box.max[k] = std::max(box.max[k], e->Bounds().max[k]);
            }
        return box;
    }();
    EXPECT_TRUE(Near(all, acad::Box3{{0, -18, 0}, {600, 564, 720}}));

    struct Expected {
        const char *layer;
        int count;
    };
    // The counts add up to the 8 solids expected below, which leaves no entity for another layer.
    const Expected layers[] = {{"Carcass", 6}, {"Back", 1}, {"Fronts", 1}};
    int solids = 0, imported = 0, grouped = 0, curved = 0;
    for (const Expected &e : layers) {
        int n = 0;
        for (const auto &entity : cabinet->ModelSpace().Entities())
            n += entity->LayerName() == QLatin1String(e.layer);
        EXPECT_EQ(n, e.count) << e.layer;
    }
    for (int i = 0; i < cabinet->ModelSpace().Count(); ++i) {
        const auto solid = SolidAt(*cabinet, i);
        ASSERT_TRUE(solid);
        ++solids;
        imported += !solid->XData(QStringLiteral("Qarix")).isEmpty();
        const auto group = solid->XData(QStringLiteral("Qarix_group"));
        if (!group.isEmpty()) {
            ++grouped;
            // Entry 0 of extended data is the application name, so the group's name is entry 1.
            EXPECT_EQ(group.value(1).value.toString(), QStringLiteral("Shelves"));
        }
        // contains() adds at most 1 per solid, so this counts solids with such a face, not the
        // faces.
        curved += solid->FacePositions().contains(acad::kOtherFaces);
    }
    EXPECT_EQ(solids, 8);
    EXPECT_EQ(imported, 3);
    EXPECT_EQ(grouped, 2);
    EXPECT_EQ(curved, 1); // the door's rounded corner

    // The door: alder band all round, the rounded corner included; its faces front and back bare.
    const auto door = SolidAt(*cabinet, 7);
    EXPECT_EQ(door->LayerName(), QStringLiteral("Fronts"));
    // One entry per face, seven in all: six sides and the rounded corner. 256 is ByLayer, which
    // marks the two bare faces.
    EXPECT_EQ(door->ColorList(), QStringLiteral("30;256;30;256;30;30;30;"));

    // The first axis of each panel that has one runs across its thickness: X for the sides, Y
    // for the door.
    const auto firstAxis = [&](int index) {
        // Returns at the first 1010 entry, a point in extended data, so later axes are ignored.
        for (const acad::XDatum &d : SolidAt(*cabinet, index)->XData(QStringLiteral("Qarix")))
            if (d.code == 1010)
                return ax::ToPoint(d.value);
        // A panel without an axis gives the zero point, which matches none of the unit axes
        // expected below.
        return ax::Point3{};
    };
    EXPECT_EQ(firstAxis(0), (ax::Point3{1, 0, 0}));
    EXPECT_EQ(firstAxis(1), (ax::Point3{1, 0, 0}));
    EXPECT_EQ(firstAxis(7), (ax::Point3{0, 1, 0}));
    // Multileader labels readable at the cabinet's size.
    EXPECT_EQ(cabinet->MLeaderTextHeight(), 50);
}
