/*
 * Keeps a settings file as ordered lists of sections and lines rather than as a plain map, which
 * is what lets comments and damaged lines be written out again. The constructor reads the bytes,
 * Decode settles the encoding and Parse fills the lists. Lookups take two hash steps, section name
 * to index and then key to line index, both under folded names, so whatever shifts an element must
 * renew the index pointing at it. Setters change memory alone; UpdateFile turns the lists back
 * into text, encodes it and writes the file.
 */
#include "platform/win/inifile.h"

#include "platform/win/ansi.h"
#include "platform/win/paths.h"
#include "platform/win/sysutils.h"
#include "platform/win/wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <stdexcept>

namespace win {

namespace {

const char kLineBreak[] = "\r\n";

// Both indexes store names in this form, so every lookup has to fold its name the same way or it
// misses. Unicode folding covers letters beyond ASCII too.
QString Folded(const QString &name) { return name.toCaseFolded(); }

// Trims blanks and control characters, as the Windows run-time does.
QString Trim(QStringView text)
{
    qsizetype begin = 0, end = text.size();
    // Everything up to U+0020 counts as blank; a no-break space (U+00A0) stays. For text of blanks
    // alone begin reaches end, the second loop does not run and the result is empty.
    while (begin < end && text.at(begin).unicode() <= ' ')
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= ' ')
        --end;
    return text.mid(begin, end - begin).toString();
}

bool HasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// Refuses names that Parse would give back differently: " a" would return trimmed, and a line
// break would split the header in two. Blanks inside a name are fine.
void CheckSectionName(const QString &section)
{
    if (section.isEmpty() || Trim(section) != section || HasLineBreak(section) || section.contains(QLatin1Char(']')))
        throw std::invalid_argument("IniFile: invalid section name \"" + section.toStdString() + "\"");
}

// The refused names would change meaning when read back: "a=b" would split at its first "=" into
// key "a", ";a" would become a comment, and "[a" with the value "x]" would make the line "[a=x]",
// which Parse takes for a section header.
void CheckKeyName(const QString &ident)
{
    if (ident.isEmpty() || Trim(ident) != ident || HasLineBreak(ident) || ident.contains(QLatin1Char('='))
        || ident.startsWith(QLatin1Char(';')) || ident.startsWith(QLatin1Char('[')))
        throw std::invalid_argument("IniFile: invalid key name \"" + ident.toStdString() + "\"");
}

bool IsAscii(const QByteArray &bytes)
{
    // Where char is signed, byte 0xE0 is -32 and would pass as less than 0x80 without the cast.
    // Empty input counts as ASCII.
    return std::all_of(bytes.cbegin(), bytes.cend(), [](char b) { return static_cast<unsigned char>(b) < 0x80; });
}

// Returns the text and reports through `encoding` which form it had, for the later save. A
// byte-order mark decides first, then valid UTF-8 beyond ASCII, and what remains is taken as Ansi.
// A file of pure ASCII therefore ends up as Ansi, as does an empty one.
QString Decode(const QByteArray &bytes, IniFile::Encoding &encoding)
{
    struct Bom { const char *mark; int size; IniFile::Encoding encoding; QStringConverter::Encoding codec; };
    static const Bom boms[] = {
        {"\xEF\xBB\xBF", 3, IniFile::Encoding::Utf8, QStringConverter::Utf8},
        {"\xFF\xFE", 2, IniFile::Encoding::Utf16LE, QStringConverter::Utf16LE},
        {"\xFE\xFF", 2, IniFile::Encoding::Utf16BE, QStringConverter::Utf16BE},
    };
    for (const Bom &bom : boms) {
        if (bytes.startsWith(QByteArrayView(bom.mark, bom.size))) {
            encoding = bom.encoding;
            QStringDecoder decoder(bom.codec, QStringConverter::Flag::Stateless);
            return decoder.decode(QByteArrayView(bytes).sliced(bom.size));
        }
    }
    // Windows wrote these files in its code page; an editor on Linux writes UTF-8, which text in
    // windows-1251 beyond ASCII practically never is.
    if (!IsAscii(bytes)) {
        // Stateless makes a sequence cut off at the end of the bytes an error instead of holding
        // it back for a further call.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        // decode() does its work only when its result is converted to a QString, so the text must
        // be made before hasError() is asked.
        const QString text = utf8.decode(bytes);
        if (!utf8.hasError()) {
            encoding = IniFile::Encoding::Utf8WithoutBom;
            return text;
        }
    }
    encoding = IniFile::Encoding::Ansi;
    return FromAnsi(bytes);
}

QByteArray Encode(const QString &text, IniFile::Encoding encoding)
{
    switch (encoding) {
    case IniFile::Encoding::Ansi:
        return ToAnsi(text);
    case IniFile::Encoding::Utf8: {
        QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::WriteBom);
        return encoder.encode(text);
    }
    case IniFile::Encoding::Utf8WithoutBom:
        return text.toUtf8();
    case IniFile::Encoding::Utf16LE: {
        QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        return encoder.encode(text);
    }
    case IniFile::Encoding::Utf16BE: {
        QStringEncoder encoder(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom);
        return encoder.encode(text);
    }
    }
    // The switch handles each enumerator, so this is reached only by a value outside the enum.
    return ToAnsi(text);
}

} // namespace

// Rebuilds the key index from the lines, needed once a removal has shifted their positions. With
// the lines a=1, b=2, a=3 the walk meets positions 2, 1, 0, and "a" ends at 0.
void IniFile::Section::Reindex()
{
    // QHash::insert replaces; walk backwards so the first line of a key wins.
    keys.clear();
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (!lines[i].key.isEmpty())
            keys.insert(Folded(lines[i].key), i);
    }
}

// Takes the name as it is spelled on disk, so a later save goes to the existing file and not to a
// second one differing in case. When there is no such file, the object stays empty with the
// default encoding, Ansi.
IniFile::IniFile(const QString &fileName) : fileName_(MatchFileCase(fileName))
{
    const QFileInfo info(fileName_);
    if (!info.isFile())
        return;
    QFile file(fileName_);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // The one byte beyond the bound tells a larger file from one of exactly kReadBound bytes,
    // which still counts as read whole.
    QByteArray bytes = file.read(kReadBound + 1);
    if (bytes.size() > kReadBound) {
        readInPart_ = true;
        // Cut off the line the bound broke.
        bytes.truncate(kReadBound);
        const qsizetype lastBreak = bytes.lastIndexOf('\n');
        if (lastBreak > 0)
            bytes.truncate(lastBreak + 1);
    }
    Parse(Decode(bytes, encoding_));
}

// Splits the text into lines and files each under the section open at that point. LF, CR and CRLF
// all end a line. `current` points into sections_, which may move its elements when it grows; that
// is harmless because the only call that grows it here also sets `current` anew.
void IniFile::Parse(const QString &text)
{
    Section *current = nullptr;
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start < size) {
        qsizetype end = start;
        while (end < size && text.at(end) != QLatin1Char('\n') && text.at(end) != QLatin1Char('\r'))
            ++end;
        const QString line = Trim(QStringView(text).mid(start, end - start));
        start = end + 1;
        // Steps over the LF of a CRLF pair.
        if (end < size && text.at(end) == QLatin1Char('\r') && start < size && text.at(start) == QLatin1Char('\n'))
            ++start;

        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // "[ Main ]" gives "Main". The line starts and ends with different characters, so it
            // has at least two and the length passed to mid is never negative.
            current = &AddSection(Trim(QStringView(line).mid(1, line.size() - 2)));
            continue;
        }
        Line entry;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // The first "=" separates, so "a=b=c" is key "a" with value "b=c". A line such as "=5" has
        // eq 0 and stays a line without a key.
        if (!line.startsWith(QLatin1Char(';')) && eq > 0) {
            entry.key = Trim(QStringView(line).left(eq));
            entry.value = Trim(QStringView(line).mid(eq + 1));
        }
        if (entry.key.isEmpty())
            entry.value = line;
        // Even "a=1" is kept only as text here: with no section to belong to, no lookup finds it.
        if (!current) {
            preamble_.append(Line{QString(), line});
            continue;
        }
        // A repeated key keeps its first index, while its later lines stay in the list and are
        // saved again. The size before the append is the position the entry is about to get.
        if (!entry.key.isEmpty() && !current->keys.contains(Folded(entry.key)))
            current->keys.insert(Folded(entry.key), current->lines.size());
        current->lines.append(entry);
    }
}

// The pointer leads into sections_ and holds only until a section is added or erased.
const IniFile::Section *IniFile::FindSection(const QString &section) const
{
    const auto it = sectionIndex_.constFind(Folded(section));
    return it == sectionIndex_.constEnd() ? nullptr : &sections_[*it];
}

// Finds or creates a section. Given [A], [B], [a], the lines under [a] join those of [A], so a
// save writes one header, spelled as it was first. The reference is good until the next section is
// added or erased.
IniFile::Section &IniFile::AddSection(const QString &section)
{
    const QString folded = Folded(section);
    const auto it = sectionIndex_.constFind(folded);
    if (it != sectionIndex_.constEnd())
        return sections_[*it]; // a repeated section goes on where the first one is
    sectionIndex_.insert(folded, sections_.size());
    sections_.append(Section{section, {}, {}});
    return sections_.last();
}

const IniFile::Line *IniFile::FindLine(const QString &section, const QString &ident) const
{
    const Section *s = FindSection(section);
    if (!s)
        return nullptr;
    const auto it = s->keys.constFind(Folded(ident));
    return it == s->keys.constEnd() ? nullptr : &s->lines[*it];
}

bool IniFile::SectionExists(const QString &section) const { return FindSection(section) != nullptr; }

// A key with an empty value exists, and ReadString then returns the empty text, not the default.
bool IniFile::ValueExists(const QString &section, const QString &ident) const
{
    return FindLine(section, ident) != nullptr;
}

QString IniFile::ReadString(const QString &section, const QString &ident, const QString &defaultValue) const
{
    const Line *line = FindLine(section, ident);
    return line ? line->value : defaultValue;
}

int IniFile::ReadInteger(const QString &section, const QString &ident, int defaultValue) const
{
    const Line *line = FindLine(section, ident);
    if (!line)
        return defaultValue;
    QString text = line->value;
    // "0x1F" becomes "$1F", the form TryStrToInt knows, and reads as 31. A bare "0x" is left
    // alone, fails to convert and gives the default.
    if (text.size() > 2 && text.at(0) == QLatin1Char('0') && (text.at(1) == QLatin1Char('x') || text.at(1) == QLatin1Char('X')))
        text = QLatin1Char('$') + text.mid(2);
    int value = 0;
    return TryStrToInt(text, value) ? value : defaultValue;
}

bool IniFile::ReadBool(const QString &section, const QString &ident, bool defaultValue) const
{
    // The default travels as 1 or 0, so "true", which is no number, gives the default while "2"
    // gives true.
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

// Both names are checked before anything changes, so a throw leaves the sections as they were. A
// key already present is changed in place and keeps its position and spelling; a new one goes to
// the end of its section.
void IniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    CheckSectionName(section);
    CheckKeyName(ident);
    QString oneLine = value;
    // The pair goes first, so that a CRLF becomes one space and not two.
    oneLine.replace(QLatin1String("\r\n"), QLatin1String(" "));
    oneLine.replace(QLatin1Char('\r'), QLatin1Char(' '));
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));

    Section &s = AddSection(section);
    const auto it = s.keys.constFind(Folded(ident));
    if (it != s.keys.constEnd()) {
        s.lines[*it].value = oneLine;
        return;
    }
    s.keys.insert(Folded(ident), s.lines.size());
    s.lines.append(Line{ident, oneLine});
}

void IniFile::WriteInteger(const QString &section, const QString &ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

void IniFile::WriteBool(const QString &section, const QString &ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList IniFile::ReadSections() const
{
    QStringList names;
    for (const Section &s : sections_)
        names.append(s.name);
    return names;
}

QStringList IniFile::ReadSection(const QString &section) const
{
    QStringList keys;
    if (const Section *s = FindSection(section)) {
        // Goes over the lines, not the hash, to keep their order; a key standing on two lines is
        // listed twice.
        for (const Line &line : s->lines)
            if (!line.key.isEmpty())
                keys.append(line.key);
    }
    return keys;
}

void IniFile::EraseSection(const QString &section)
{
    const auto it = sectionIndex_.constFind(Folded(section));
    if (it == sectionIndex_.constEnd())
        return;
    sections_.removeAt(*it);
    // Sections behind the erased one move down by one: of A, B, C without B, C goes from 2 to 1.
    // AddSection keeps folded names unique, so no two entries collide here.
    sectionIndex_.clear();
    for (qsizetype i = 0; i < sections_.size(); ++i)
        sectionIndex_.insert(Folded(sections_[i].name), i);
}

// Comments stay, and so does the section even when its last key goes. Lines without a key are
// passed over explicitly, since an empty ident would otherwise match them all.
void IniFile::DeleteKey(const QString &section, const QString &ident)
{
    const auto it = sectionIndex_.constFind(Folded(section));
    if (it == sectionIndex_.constEnd())
        return;
    Section &s = sections_[*it];
    const QString folded = Folded(ident);
    // Every line of the key goes, so that no repeated line shows through afterwards.
    const qsizetype removed = s.lines.removeIf([&](const Line &line) { return !line.key.isEmpty() && Folded(line.key) == folded; });
    if (removed > 0)
        s.Reindex();
}

// Lines end in CRLF whatever the file used before. The blank line after each section does not pile
// up over repeated saves, because Parse drops empty lines.
QString IniFile::Text() const
{
    QString text;
    for (const Line &line : preamble_)
        text += line.value + QLatin1String(kLineBreak);
    for (const Section &s : sections_) {
        text += QLatin1Char('[') + s.name + QLatin1Char(']') + QLatin1String(kLineBreak);
        for (const Line &line : s.lines) {
            if (line.key.isEmpty())
                text += line.value;
            else
                text += line.key + QLatin1Char('=') + line.value;
            text += QLatin1String(kLineBreak);
        }
        text += QLatin1String(kLineBreak);
    }
    return text;
}

void IniFile::UpdateFile()
{
    if (readInPart_)
        throw FileError(QStringLiteral("File \"%1\" is larger than %2 MiB and was read only in part; it is not written back.")
                            .arg(QDir::toNativeSeparators(fileName_))
                            .arg(kReadBound / (1024 * 1024)));
    const QString text = Text();
    // The change of encoding is remembered, so FileEncoding reports it and later saves stay in
    // UTF-8.
    if (encoding_ == Encoding::Ansi && !IsAnsiText(text))
        encoding_ = Encoding::Utf8;
    WriteWholeFile(fileName_, Encode(text, encoding_));
}

} // namespace win
