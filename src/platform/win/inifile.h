#pragma once
// An INI file of the Windows kind, held in memory: read whole when made, changed in memory,
// written back whole by UpdateFile. Sections and keys the program does not know survive a save.
//
// Reading: lines are trimmed, spaces around the first "=" dropped, empty lines ignored, lines
// starting with ";" are comments (kept, never read as keys). Section and key names match without
// regard to case. A file starting with a byte-order mark is read in that encoding; any other as
// UTF-8 when its bytes are UTF-8 and hold more than ASCII (as editors on Linux save it), else in
// windows-1251. A missing or unreadable file reads as empty. Only the first kReadBound bytes are
// read: a larger file is read in part and is never written back.
// A line in a section without "=" is kept as it stands but holds no key.
//
// Writing: the encoding the file was read in, byte-order mark or none as it was; a windows-1251
// file whose text no longer fits that code page is written as UTF-8 with a byte-order mark, so
// nothing typed is lost and the text reads back the same.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace win {

class IniFile {
public:
    enum class Encoding { Ansi, Utf8, Utf8WithoutBom, Utf16LE, Utf16BE };

    // More than any settings file of ours holds; a larger file is damaged or not ours.
    static constexpr qint64 kReadBound = 16 * 1024 * 1024;

    explicit IniFile(const QString &fileName);

    const QString &FileName() const { return fileName_; }
    Encoding FileEncoding() const { return encoding_; }
    // True when the file was larger than kReadBound and only its start was read.
    bool ReadInPart() const { return readInPart_; }

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &ident) const;

    QString ReadString(const QString &section, const QString &ident, const QString &defaultValue) const;
    // Decimal, "$" or "0x" hexadecimal; anything else, or a missing key, gives the default.
    int ReadInteger(const QString &section, const QString &ident, int defaultValue) const;
    // Read as an integer: any integer but 0 is true; a missing or non-numeric value gives the default.
    bool ReadBool(const QString &section, const QString &ident, bool defaultValue) const;

    // Line breaks in a value become spaces (a value is one line). Section and key names that
    // could not be read back (empty, line breaks, "=" in a key, "]" in a section) throw.
    void WriteString(const QString &section, const QString &ident, const QString &value);
    void WriteInteger(const QString &section, const QString &ident, int value);
    void WriteBool(const QString &section, const QString &ident, bool value); // "1" / "0"

    QStringList ReadSections() const;
    QStringList ReadSection(const QString &section) const; // key names in file order
    void EraseSection(const QString &section);
    void DeleteKey(const QString &section, const QString &ident);

    // Writes the whole file, replacing the old one only once the new one is complete.
    // Throws FileError when it cannot be written, and for a file read in part, which it leaves
    // as it is: what was not read would be lost.
    void UpdateFile();

    // The text UpdateFile writes.
    QString Text() const;

private:
    struct Line {
        QString key;   // empty for a line that is no key (a comment, a damaged line)
        QString value; // the value of a key, or the whole line of any other
    };
    struct Section {
        QString name;
        QList<Line> lines;
        QHash<QString, qsizetype> keys; // folded key -> index of its first line
        void Reindex();
    };

    void Parse(const QString &text);
    const Section *FindSection(const QString &section) const;
    Section &AddSection(const QString &section);
    const Line *FindLine(const QString &section, const QString &ident) const;

    QString fileName_;
    Encoding encoding_ = Encoding::Ansi;
    bool readInPart_ = false;
    QList<Line> preamble_; // lines before the first section, kept as they are
    QList<Section> sections_;
    QHash<QString, qsizetype> sectionIndex_; // folded name -> index in sections_
};

} // namespace win
