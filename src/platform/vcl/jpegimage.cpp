#include "platform/vcl/jpegimage.h"

#include <QFile>

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace vcl {

namespace {

// libjpeg reports fatal errors through error_exit, which must not return: jump back instead.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void OnError(j_common_ptr info)
{
    auto *errors = reinterpret_cast<ErrorManager *>(info->err);
    std::longjmp(errors->jump, 1);
}

void OnMessage(j_common_ptr) {}

// Kept out of the function that calls setjmp, so no C++ object lives across the jump.
bool Decode(jpeg_decompress_struct &info, QImage &image)
{
    jpeg_read_header(&info, TRUE);
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK)
        info.out_color_space = JCS_CMYK;
    else
        info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const int width = int(info.output_width);
    const int height = int(info.output_height);
    const int channels = info.output_components;
    if (width <= 0 || height <= 0 || (channels != 3 && channels != 4))
        return false;
    image = QImage(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return false;
    // The row lives in libjpeg's own pool, so a jump out of a failing read leaks nothing.
    JSAMPARRAY rows = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                JDIMENSION(width * channels), 1);
    while (info.output_scanline < info.output_height) {
        jpeg_read_scanlines(&info, rows, 1);
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(int(info.output_scanline) - 1));
        for (int x = 0; x < width; ++x) {
            const JSAMPLE *p = rows[0] + size_t(x) * size_t(channels);
            if (channels == 3) {
                out[x] = qRgb(p[0], p[1], p[2]);
            } else {
                // Adobe writes inverted CMYK; k scales every channel.
                const int k = p[3];
                out[x] = qRgb(p[0] * k / 255, p[1] * k / 255, p[2] * k / 255);
            }
        }
    }
    jpeg_finish_decompress(&info);
    return true;
}

} // namespace

QImage DecodeJpeg(const QByteArray &data)
{
    if (data.isEmpty())
        return {};
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnError;
    errors.base.output_message = OnMessage;
    QImage *image = new QImage;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        delete image;
        return {};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(data.constData()), static_cast<unsigned long>(data.size()));
    const bool ok = Decode(info, *image);
    jpeg_destroy_decompress(&info);
    QImage result = ok ? *image : QImage();
    delete image;
    return result;
}

QImage LoadJpegFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return DecodeJpeg(file.readAll());
}

} // namespace vcl
