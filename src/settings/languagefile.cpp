/*
 * Turns the text of a language file into message and layout tables and back. Read checks that the
 * bytes are UTF-8 and hands the text to Parse, which goes through it line by line, remembers the
 * current section and passes its entries to SetMessage or AddLayoutText. Those two keep a list of
 * keys or class names beside each hash, in order of first appearance, and ToText walks these lists
 * so that its output has a fixed order. Escaping and unescaping are a pair: a change to one needs
 * its counterpart in the other, or written texts no longer come back.
 */
#include "settings/languagefile.h"

#include "platform/win/wholefile.h"

#include <QFile>
#include <QSet>
#include <QStringDecoder>

QString TLayoutText::Key() const { return component.isEmpty() ? property : component + QLatin1Char('.') + property; }

QString EscapeLanguageText(const QString &text)
{
    // Testing only the first and last character for a space is enough: two spaces before "ab"
    // become "\s ab", and trimming stops at the backslash.
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char(' ') && (i == 0 || i == text.size() - 1))
            out += QLatin1String("\\s"); // would be trimmed away
        else
            out += c;
    }
    return out;
}

QString UnescapeLanguageText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\\') || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const QChar next = text[i + 1];
        if (next == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (next == QLatin1Char('s'))
            out += QLatin1Char(' ');
        else if (next == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        else {
            // Not an escape: a backslash as in a path ("Sheets\Types.DBF").
            out += c;
            // Only the backslash is used up, so the next character is copied in its own turn. A
            // folder name starting with n or s needs a doubled backslash before it: "\new" reads
            // as a line break and "ew".
            continue;
        }
        ++i;
    }
    return out;
}

void TLanguageFile::SetMessage(const QString &key, const QString &text)
{
    if (!messages.contains(key))
        messageOrder.append(key);
    messages.insert(key, text);
}

void TLanguageFile::AddLayoutText(const QString &className, const TLayoutText &text)
{
    if (!layouts.contains(className))
        layoutOrder.append(className);
    TLayout &layout = layouts[className];
    // Component and property together identify a text, so a repeat replaces the earlier text in
    // its place.
    for (TLayoutText &existing : layout) {
        if (existing.component == text.component && existing.property == text.property) {
            existing.text = text.text;
            return;
        }
    }
    layout.append(text);
}

TLanguageFile TLanguageFile::Parse(const QString &text, QStringList *problems)
{
    TLanguageFile file;
    const auto problem = [problems](int line, const QString &what) {
        if (problems)
            problems->append(QStringLiteral("line %1: %2").arg(line).arg(what));
    };
    QString section;
    QSet<QString> seen; // section + key, for keys given twice
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int n = 0; n < lines.size(); ++n) {
        const int lineNo = n + 1;
        QString line = lines[n];
        // trimmed() leaves a byte-order mark standing, and behind it a section or comment on the
        // first line would not be recognised.
        if (n == 0 && line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // "[]" is refused, "[x]" is the shortest name accepted. Clearing the section makes the
            // keys that follow be reported and skipped instead of landing in the section before.
            if (!line.endsWith(QLatin1Char(']')) || line.size() < 3) {
                problem(lineNo, QStringLiteral("a section name needs its closing \"]\""));
                section.clear();
                continue;
            }
            section = line.mid(1, line.size() - 2).trimmed();
            // Brought to one spelling because the comparison that picks out messages below is
            // exact.
            if (section.compare(kMessagesSection, Qt::CaseInsensitive) == 0)
                section = kMessagesSection;
            continue;
        }
        // The first "=" divides, so the text may hold more of them: "Caption=a=b" gives "a=b". An
        // "=" at the start leaves no key and is refused.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            problem(lineNo, QStringLiteral("\"key=text\" expected"));
            continue;
        }
        if (section.isEmpty()) {
            problem(lineNo, QStringLiteral("a text before the first section"));
            continue;
        }
        const QString key = line.left(eq).trimmed();
        // Trimmed before unescaping; the other way round a "\s" at the end would become a space
        // and be cut off.
        const QString value = UnescapeLanguageText(line.mid(eq + 1).trimmed());
        const QString seenKey = section + QLatin1Char('\n') + key.toLower();
        if (seen.contains(seenKey))
            problem(lineNo, QStringLiteral("%1 is given twice in [%2]").arg(key, section));
        seen.insert(seenKey);
        if (section == kMessagesSection) {
            file.SetMessage(key, value);
            continue;
        }
        // "TDetails.Fx.DisplayLabel" gives the component "TDetails.Fx" and the property
        // "DisplayLabel". Without a dot the index is -1, and mid(0) takes the whole key as the
        // property.
        const qsizetype dot = key.lastIndexOf(QLatin1Char('.'));
        TLayoutText t;
        t.component = dot < 0 ? QString() : key.left(dot);
        t.property = key.mid(dot + 1);
        t.text = value;
        if (t.property.isEmpty() || (dot == 0)) {
            problem(lineNo, QStringLiteral("\"Component.Property=text\" expected"));
            continue;
        }
        file.AddLayoutText(section, t);
    }
    return file;
}

namespace {

// The number of the first line that is not UTF-8, counted from 1.
int FirstLineNotUtf8(const QByteArray &bytes)
{
    // The bytes can be cut at line breaks because that byte does not occur inside a longer UTF-8
    // sequence. Each line gets a fresh, stateless decoder, so a sequence broken off at the line's
    // end counts as an error of that line.
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        const QString text = decoder.decode(lines[n]);
        if (decoder.hasError())
            return int(n + 1);
    }
    return 0;
}

} // namespace

std::optional<TLanguageFile> TLanguageFile::Read(const QString &fileName, QStringList *problems, ReadFailure *failure)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        if (failure)
            failure->systemReason = f.errorString();
        return std::nullopt;
    }
    const QByteArray bytes = f.readAll();
    // readAll returns whatever it got, so a read that failed midway shows only in the file's error
    // state.
    if (f.error() != QFileDevice::NoError) {
        if (failure)
            failure->systemReason = f.errorString();
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    if (decoder.hasError()) {
        const int line = FirstLineNotUtf8(bytes);
        if (problems)
            problems->append(QStringLiteral("line %1: the file is not UTF-8 text").arg(line));
        if (failure)
            failure->notUtf8Line = line;
        return std::nullopt;
    }
    return Parse(text, problems);
}

QString TLanguageFile::ToText(const QString &headerComment) const
{
    QString out;
    for (const QString &line : headerComment.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out += QStringLiteral("; ") + line + QLatin1Char('\n');
    if (!messageOrder.isEmpty()) {
        if (!out.isEmpty())
            out += QLatin1Char('\n');
        out += QLatin1Char('[') + kMessagesSection + QLatin1String("]\n");
        for (const QString &key : messageOrder)
            out += key + QLatin1Char('=') + EscapeLanguageText(messages.value(key)) + QLatin1Char('\n');
    }
    for (const QString &className : layoutOrder) {
        out += QLatin1String("\n[") + className + QLatin1String("]\n");
        for (const TLayoutText &t : layouts.value(className))
            out += t.Key() + QLatin1Char('=') + EscapeLanguageText(t.text) + QLatin1Char('\n');
    }
    return out;
}

void TLanguageFile::Write(const QString &fileName, const QString &headerComment) const
{
    win::WriteWholeFile(fileName, ToText(headerComment).toUtf8());
}
