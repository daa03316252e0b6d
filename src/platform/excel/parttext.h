#pragma once
// Part text decoding: a part's bytes as the text the look-ahead scanner and the XML reader get.
#include <QByteArray>
#include <QString>
#include <QStringDecoder>

namespace excel::ooxml {

// A part's bytes as text, a piece at a time, in the encoding its first bytes show (UTF-8 unless
// a byte order mark or a first "<" says otherwise). A part that declares an encoding other than
// UTF-8, UTF-16 or UTF-32, or whose bytes are not in the encoding they show, throws TemplateError
// naming the part: its text would not be what the spreadsheet program reads.
class PartText {
public:
    explicit PartText(const QString &part) : part_(part) {}
    QString Decode(const QByteArray &piece);

private:
    void CheckDeclaredEncoding(const QString &text) const;

    QString part_;
    QStringDecoder decoder_;
};

} // namespace excel::ooxml
