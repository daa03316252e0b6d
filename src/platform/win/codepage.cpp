/*
 * Converts text by one of three routes chosen by the page number: the program's windows-1251
 * table, Qt's UTF-8, or a pair of iconv converters that Find opens and the object closes. Decode
 * takes the whole input and steps over bad bytes; Encode goes character by character so that it
 * can stop at a limit. Both are const yet change the converters' state, so two threads must not
 * use one iconv-backed object at once.
 */
#include "platform/win/codepage.h"

#include "platform/win/ansi.h"

#include <QSysInfo>
#include <cstring>
#include <iconv.h>

namespace win {

namespace {

constexpr int Ansi = 1251;
constexpr int Utf8 = 65001;
// iconv_open fails with -1, not null, which leaves null free to mean that a page needs no
// converter.
const iconv_t NoConverter = reinterpret_cast<iconv_t>(-1);
// iconv's name of UTF-16 in the byte order QString keeps in memory.
const char *const Utf16 = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";

QByteArray IconvName(int number)
{
    switch (number) {
    case 10000:
        return "MACINTOSH";
    case 10007:
        return "MAC-CYRILLIC";
    case 10029:
        return "MAC-CENTRALEUROPE";
    default:
        return "CP" + QByteArray::number(number);
    }
}

iconv_t Converter(void *handle) { return static_cast<iconv_t>(handle); }

} // namespace

std::unique_ptr<CodePage> CodePage::Find(int number)
{
    if (number == Ansi || number == Utf8)
        return std::unique_ptr<CodePage>(new CodePage(number, nullptr, nullptr));
    const QByteArray name = IconvName(number);
    // iconv_open takes the target first. Both directions must open, or the page counts as one the
    // system cannot convert.
    const iconv_t decoder = iconv_open(Utf16, name.constData());
    if (decoder == NoConverter)
        return nullptr;
    const iconv_t encoder = iconv_open(name.constData(), Utf16);
    if (encoder == NoConverter) {
        iconv_close(decoder);
        return nullptr;
    }
    return std::unique_ptr<CodePage>(new CodePage(number, decoder, encoder));
}

CodePage::~CodePage()
{
    if (decoder_)
        iconv_close(Converter(decoder_));
    if (encoder_)
        iconv_close(Converter(encoder_));
}

QString CodePage::Decode(const QByteArray &bytes) const
{
    if (number_ == Ansi)
        return FromAnsi(bytes);
    if (number_ == Utf8)
        return QString::fromUtf8(bytes);
    const iconv_t decoder = Converter(decoder_);
    iconv(decoder, nullptr, nullptr, nullptr, nullptr);
    QString text(bytes.size() * 2, Qt::Uninitialized);
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char *outStart = reinterpret_cast<char *>(text.data());
    char *out = outStart;
    size_t outLeft = size_t(text.size()) * sizeof(char16_t);
    while (inLeft > 0) {
        // On failure iconv leaves in and out just past what it converted, so one bad byte is
        // replaced and the loop goes on after it: in a two-byte page, a good character and then a
        // lone lead byte give 2 units.
        if (iconv(decoder, &in, &inLeft, &out, &outLeft) != size_t(-1))
            break;
        // An undefined byte, or a sequence cut short at the end. The output has room: no byte
        // gives more than one unit.
        const char16_t replacement = QChar::ReplacementCharacter;
        std::memcpy(out, &replacement, sizeof replacement);
        out += sizeof replacement;
        outLeft -= sizeof replacement;
        ++in;
        --inLeft;
        iconv(decoder, nullptr, nullptr, nullptr, nullptr);
    }
    text.truncate((out - outStart) / qsizetype(sizeof(char16_t)));
    return text;
}

QByteArray CodePage::Encode(const QString &text, qsizetype maxBytes) const
{
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair goes in as one character, since neither half can be converted alone.
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        const QByteArray character = EncodeOne(QStringView(text).mid(i, length));
        // With a limit of 3 in UTF-8, two Cyrillic letters of 2 bytes each give only the first, as
        // 2 + 2 passes 3.
        if (maxBytes >= 0 && bytes.size() + character.size() > maxBytes)
            break;
        bytes += character;
        i += length;
    }
    return bytes;
}

QByteArray CodePage::EncodeOne(QStringView character) const
{
    if (number_ == Ansi)
        return ToAnsi(character.toString());
    if (number_ == Utf8)
        return character.toUtf8();
    const iconv_t encoder = Converter(encoder_);
    iconv(encoder, nullptr, nullptr, nullptr, nullptr);
    char buffer[16];
    char *in = reinterpret_cast<char *>(const_cast<QChar *>(character.data()));
    size_t inLeft = size_t(character.size()) * sizeof(char16_t);
    char *out = buffer;
    size_t outLeft = sizeof buffer;
    // The second call writes whatever returns the output to its initial shift state, so that the
    // pieces can be joined.
    if (iconv(encoder, &in, &inLeft, &out, &outLeft) == size_t(-1) ||
        iconv(encoder, nullptr, nullptr, &out, &outLeft) == size_t(-1))
        return QByteArrayLiteral("?");
    return QByteArray(buffer, out - buffer);
}

} // namespace win
