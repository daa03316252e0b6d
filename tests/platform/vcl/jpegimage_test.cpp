/*
 * Encodes a flat colour as JPEG in memory with Qt, decodes it through vcl::DecodeJpeg and compares
 * size and colour, then tries empty, foreign and cut-off input.
 */
#include "platform/vcl/jpegimage.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

QByteArray EncodeWithQt(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    return bytes;
}

} // namespace

TEST(JpegImage, DecodesColoursAndRefusesDamage)
{
    QImage source(40, 20, QImage::Format_RGB32);
    source.fill(QColor(200, 30, 60));
    const QByteArray jpeg = EncodeWithQt(source);
    // QImage::save writes nothing when Qt lacks its JPEG plugin; that says nothing about the
    // decoder, so the test is skipped.
    if (jpeg.isEmpty())
        GTEST_SKIP() << "no JPEG writer in this Qt build";

    const QImage decoded = vcl::DecodeJpeg(jpeg);
    ASSERT_EQ(decoded.size(), QSize(40, 20));
    const QColor c = decoded.pixelColor(20, 10);
    // JPEG is lossy, so each channel may be off by 6: red passes from 194 to 206.
    EXPECT_NEAR(c.red(), 200, 6);
    EXPECT_NEAR(c.green(), 30, 6);
    EXPECT_NEAR(c.blue(), 60, 6);

    EXPECT_TRUE(vcl::DecodeJpeg(QByteArray()).isNull());
    EXPECT_TRUE(vcl::DecodeJpeg(QByteArray("not a picture at all")).isNull());
    // A cut-off file decodes what it has (libjpeg pads the rest) or nothing; it must not bring the program down.
    const QImage partial = vcl::DecodeJpeg(jpeg.left(jpeg.size() / 3));
    EXPECT_TRUE(partial.isNull() || partial.size() == QSize(40, 20));
    EXPECT_TRUE(vcl::LoadJpegFile("/nonexistent/logo.jpg").isNull());
}
