// The fixed-capacity layer list of a connection.
#include "cad/layers.h"

#include <gtest/gtest.h>

namespace {

TEST(Layers, FixedCapacityAndLookups)
{
    // Room for three: the fourth Add returns false and leaves the list as it was, so Extra is not
    // found later.
    TLayers layers(3);
    EXPECT_TRUE(layers.Add({QStringLiteral("0"), 0, false, false, true}));
    EXPECT_TRUE(layers.Add({QStringLiteral("Doors"), 1, true, false, true}));
    EXPECT_TRUE(layers.Add({QStringLiteral("doors"), 2, true, true, false}));
    EXPECT_FALSE(layers.Add({QStringLiteral("Extra"), 3, true, false, true}));
    EXPECT_EQ(3, layers.Count());
    EXPECT_EQ(2, layers.LockedCount());

    // Lookups respect letter case: Doors and doors are two entries with their own indexes, and
    // DOORS is neither.
    ASSERT_NE(nullptr, layers.FindByName(QStringLiteral("doors")));
    EXPECT_EQ(2, layers.FindByName(QStringLiteral("doors"))->Index);
    EXPECT_EQ(1, layers.FindByName(QStringLiteral("Doors"))->Index);
    EXPECT_EQ(nullptr, layers.FindByName(QStringLiteral("DOORS")));
    EXPECT_EQ(nullptr, layers.FindByName(QStringLiteral("Extra")));

    TLayers copy(3);
    // Filled beforehand to show that Assign replaces the contents; adding to them would need room
    // for four.
    copy.Add({QStringLiteral("stale"), 9, true, true, true});
    copy.Assign(layers);
    EXPECT_EQ(3, copy.Count());
    EXPECT_EQ(QStringLiteral("0"), copy.Item(0).Name);
    EXPECT_EQ(nullptr, copy.FindByName(QStringLiteral("stale")));

    // The copy has entries of its own, so clearing the source leaves its three in place.
    layers.Clear();
    EXPECT_EQ(0, layers.Count());
    EXPECT_EQ(3, copy.Count());
}

} // namespace
