#pragma once
// Part text decoding: a part's bytes as the text the look-ahead scanner and the XML reader get.
#include <QByteArray>
#include <QString>
#include <QStringDecoder>

namespace excel::ooxml {

// A part's bytes as text, in the encoding its first bytes show (UTF-8 unless a byte order mark
// or a first "<" says otherwise), a piece at a time.
class PartText {
public:
    QString Decode(const QByteArray &piece);
    bool HasError() const { return decoder_.hasError(); }

private:
    QStringDecoder decoder_;
};

} // namespace excel::ooxml
