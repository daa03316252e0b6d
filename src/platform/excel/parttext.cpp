/*
 * Turns a part's bytes into text and refuses encodings that a workbook part may not have. The
 * first piece settles the decoder and is searched for a declared encoding; later pieces go on with
 * the same decoder, so they must come in order, and each part needs a PartText of its own.
 */
#include "platform/excel/parttext.h"

#include "platform/excel/excel.h"

#include <QRegularExpression>

namespace excel::ooxml {

namespace {

[[noreturn]] void Refuse(const QString &text, const QString &part)
{
    throw TemplateError(TemplateError::Kind::Unusable, part, text);
}

} // namespace

QString PartText::Decode(const QByteArray &piece)
{
    const bool first = !decoder_.isValid();
    if (first)
        decoder_ = QStringDecoder(QStringDecoder::encodingForData(piece, u'<').value_or(QStringDecoder::Utf8));
    // A character cut by the end of a piece is held in the decoder and completed by the next one.
    const QString text = decoder_.decode(piece);
    if (first)
        CheckDeclaredEncoding(text);
    // Asked after the declaration, so that a part declaring windows-1252 is refused by that name.
    if (decoder_.hasError())
        Refuse(QStringLiteral("the part %1 is not in UTF-8, UTF-16 or UTF-32").arg(part_), part_);
    return text;
}

// The encoding the declaration at the part's start names, if any (the first piece holds it).
void PartText::CheckDeclaredEncoding(const QString &text) const
{
    static const QRegularExpression declaration(
        QStringLiteral(R"(^\x{FEFF}?<\?xml\s[^?]*?\bencoding\s*=\s*(["'])([^"']*)\1)"));
    static const QRegularExpression unicode(QStringLiteral("^UTF-?(8|16|32)(LE|BE)?$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch declared = declaration.match(text);
    if (declared.hasMatch() && !unicode.match(declared.captured(2)).hasMatch())
        Refuse(QStringLiteral("its part %1 declares the encoding %2, but workbook parts are in UTF-8, UTF-16 or UTF-32")
                   .arg(part_, declared.captured(2)),
               part_);
}

} // namespace excel::ooxml
