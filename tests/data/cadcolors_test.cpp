/*
 * Checks the CAD palette table against fixed sample colours and a rule for its layout, then checks
 * what lookups give outside it. A table entry packs its channels into 32 bits with red in the
 * lowest byte, so the small helpers split entries before their channels are compared.
 */
#include "data/cadcolors.h"
#include <gtest/gtest.h>
#include <algorithm>

namespace {

int Red(quint32 c) { return int(c & 0xFF); }
int Green(quint32 c) { return int((c >> 8) & 0xFF); }
int Blue(quint32 c) { return int((c >> 16) & 0xFF); }

} // namespace

TEST(CadColorTable, StandardColoursAndTheLayoutOfThePalette)
{
    struct Case {
        int index;
        int red, green, blue;
    };
    for (const Case &c : {Case{0, 0, 0, 0}, Case{1, 255, 0, 0}, Case{2, 255, 255, 0}, Case{3, 0, 255, 0},
                          Case{4, 0, 255, 255}, Case{5, 0, 0, 255}, Case{6, 255, 0, 255}, Case{7, 0, 0, 0},
                          Case{8, 128, 128, 128}, Case{9, 192, 192, 192}, Case{10, 255, 0, 0}, Case{31, 255, 0xBF, 0x7F},
                          Case{143, 0x52, 0x91, 0xA5}, Case{249, 0x26, 0x13, 0x17}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(CadColor(c.index), QColor(c.red, c.green, c.blue));
        EXPECT_EQ(CadColorTable[c.index], quint32(c.red | c.green << 8 | c.blue << 16)) << "red in the lowest byte";
    }

    // Each hue column: full colours at falling brightness in the even entries, each odd entry the
    // entry before it mixed halfway with the grey of that brightness (the palette rounds either way).
    const int levels[] = {255, 165, 127, 76, 38};
    // Each column holds five pairs of entries: in column 30, step 0 compares entries 30 and 31,
    // and step 4 compares 38 and 39.
    for (int column = 10; column < CadColorCount; column += 10) {
        for (int step = 0; step < 5; ++step) {
            SCOPED_TRACE(column + 2 * step);
            const quint32 full = CadColorTable[column + 2 * step];
            const quint32 pale = CadColorTable[column + 2 * step + 1];
            const int level = levels[step];
            EXPECT_EQ(std::max({Red(full), Green(full), Blue(full)}), level);
            EXPECT_EQ(std::min({Red(full), Green(full), Blue(full)}), 0);
            // The halfway value can end in .5, and the tolerance of 1.0 takes either rounding.
            // Blue of entry 31 is 127, while a full blue of 0 at level 255 gives 127.5.
            EXPECT_NEAR(Red(pale), (Red(full) + level) / 2.0, 1.0);
            EXPECT_NEAR(Green(pale), (Green(full) + level) / 2.0, 1.0);
            EXPECT_NEAR(Blue(pale), (Blue(full) + level) / 2.0, 1.0);
        }
    }
}

TEST(CadColorTable, AnIndexOutsideTheTableReadsAsByLayer)
{
    // 249 is the last valid index, so 250 tests the upper edge and -1 the lower one.
    for (int index : {-1, 250, 256, 100000}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(IsCadColorIndex(index));
        EXPECT_EQ(CadColorValue(index), CadColorTable[0]);
    }
    EXPECT_TRUE(IsCadColorIndex(0));
    EXPECT_TRUE(IsCadColorIndex(249));
}
