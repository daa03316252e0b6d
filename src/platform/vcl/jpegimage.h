#pragma once
// JPEG pictures decoded with the IJG library, as the old picture component did.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace vcl {

// Decodes a baseline or progressive JPEG (greyscale, RGB or CMYK) into an RGB image.
// Returns a null image when the data is not a readable JPEG; never aborts the process.
QImage DecodeJpeg(const QByteArray &data);
QImage LoadJpegFile(const QString &path);

} // namespace vcl
