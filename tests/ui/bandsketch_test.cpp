#include "ui/bandsketch.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(BandSketch, OutlineScale)
{
    struct Case {
        long long length, width;
        int w, h;
    };
    const Case cases[] = {
        {600, 600, 162, 162},  // a square fills the box
        {2000, 400, 162, 32},
        {400, 2000, 32, 162},
        {2000, 200, 162, 16},
        {601, 600, 162, 161},
        {0, 0, 0, 0},          // no outline instead of a division by zero
        {-5, 10, 0, 162},      // a side below 0 draws as 0
        {10, -500, 162, 0},
        {-1000, -1, 0, 0},
        {5000000000LL, 1, 162, 0}, // no overflow of the scaling
    };
    for (const Case &c : cases) {
        const TBandSketchBox box = BandSketchBox(c.length, c.width);
        EXPECT_EQ(box.W, c.w) << c.length << " x " << c.width;
        EXPECT_EQ(box.H, c.h) << c.length << " x " << c.width;
    }
}

QImage Paint(double fx, double fy)
{
    QImage image(400, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    QFont font;
    font.setPixelSize(11);
    PaintBandSketch(p, fx, fy, font);
    return image;
}

bool PaintedOutside(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!BandSketchArea.contains(x, y) && image.pixel(x, y) != qRgb(255, 255, 255))
                return true;
    return false;
}

TEST(BandSketch, StaysInsideItsAreaWhateverTheSizes)
{
    const double huge = std::numeric_limits<double>::max();
    const double sizes[][2] = {{600, 400}, {0, 0}, {-1000, 1}, {1, -1000}, {2000, 1}, {1, 2000},
                               {1e12, 3}, {huge, huge}, {std::numeric_limits<double>::quiet_NaN(), 5},
                               {99999999, 99999998}, {3, 1e11}};
    for (const auto &size : sizes)
        EXPECT_FALSE(PaintedOutside(Paint(size[0], size[1]))) << size[0] << " x " << size[1];
    // Nothing positive to draw: nothing drawn.
    EXPECT_EQ(Paint(0, 0), Paint(-3, -4));
    QImage blank(400, 400, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_EQ(Paint(0, 0), blank);
}

TEST(BandSketch, CentreLinesAndEdgeMarks)
{
    // 2000 x 400: outline 162 x 32, centre lines at y 93, 96 and 99 across half its width.
    const QImage wide = Paint(2000, 400);
    for (int y : {93, 96, 99})
        EXPECT_EQ(wide.pixel(96, y), qRgb(0, 0, 0)) << y;
    // 2000 x 200 is only 16 pixels high: no centre lines.
    const QImage narrow = Paint(2000, 200);
    EXPECT_EQ(narrow.pixel(96, 93), qRgb(255, 255, 255));
    EXPECT_EQ(narrow.pixel(96, 96), qRgb(255, 255, 255));

    // The marks of a square beside its sides: top fuchsia, bottom red, left lime, right blue.
    const QImage square = Paint(500, 500);
    EXPECT_EQ(square.pixel(96, (162 + 15 - 162) / 2), qRgb(255, 0, 255));
    EXPECT_EQ(square.pixel(96, (162 + 15 + 162) / 2 + 15), qRgb(255, 0, 0));
    EXPECT_EQ(square.pixel((162 + 15 - 162) / 2, 96), qRgb(0, 255, 0));
    EXPECT_EQ(square.pixel((162 + 15 + 162) / 2 + 15, 96), qRgb(0, 0, 255));
}

} // namespace
