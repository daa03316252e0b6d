// The spin edit takes as many digits as its range needs; a number beyond a whole number's range
// reads as its nearest end, so leaving the edit can bind it to the range.
#include "platform/vcl/spinedit.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(SpinEdit, TakesTheDigitsItsRangeNeeds)
{
    const struct {
        int min, max;
        const char *typed, *shown;
        int value;
    } cases[] = {
        {0, 1000000000, "1000000000", "1000000000", 1000000000},
        {0, 1000000000, "99999999999", "9999999999", std::numeric_limits<int>::max()},
        {0, 9999, "1234567890", "123456789", 123456789}, // nine digits at least, to type a number too large
        {-2000000000, 0, "-2000000000", "-2000000000", -2000000000},
        {-2000000000, 0, "-9999999999", "-9999999999", std::numeric_limits<int>::min()},
        {1, 2000, "12a", "12", 12},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        vcl::SpinEdit edit;
        edit.SetRange(c.min, c.max);
        edit.findChild<QLineEdit *>()->clear();
        QTest::keyClicks(&edit, c.typed);
        EXPECT_EQ(edit.text(), c.shown);
        int value = 0;
        ASSERT_TRUE(edit.TryValue(value));
        EXPECT_EQ(value, c.value);
    }
}

// The edit asks for room for the widest number of its range.
TEST(SpinEdit, IsWideEnoughForItsRange)
{
    vcl::SpinEdit narrow, wide;
    narrow.SetRange(0, 9);
    wide.SetRange(0, 1000000000);
    EXPECT_GE(wide.sizeHint().width() - narrow.sizeHint().width(), wide.fontMetrics().horizontalAdvance("000000000"));
    EXPECT_EQ(wide.minimumSizeHint(), wide.sizeHint());
}

} // namespace
