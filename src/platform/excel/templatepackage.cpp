/*
 * Lists a template's parts from the package's directory and refuses counts, sizes and names out of
 * bounds before any part is unpacked. The constructor walks the directory and hands each entry to
 * Add, which keeps the names and entries in step; after that Open picks an entry by its index and
 * Read is called until it gives an empty piece. Damage met on the way leaves as TemplateError.
 */
#include "platform/excel/templatepackage.h"

#include "platform/excel/excel.h"

namespace excel::ooxml {

namespace {

const char *const OleSignature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr qint64 MiB = 1024 * 1024;
constexpr int PieceSize = 64 * 1024;

[[noreturn]] void Fail(const QString &text, const QString &part = QString())
{
    throw TemplateError(TemplateError::Kind::Unusable, part, text);
}

[[noreturn]] void Fail(const PackageDamage &damage)
{
    Fail(damage.reason, damage.part);
}

// Part names are equal when they differ only in the case of ASCII letters.
QString Folded(const QString &name)
{
    QString folded = name;
    for (QChar &c : folded)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return folded;
}

} // namespace

TemplatePackage::TemplatePackage(const QString &fileName, const FileStamp *checked) : reader_(fileName)
{
    if (checked && !(reader_.Stamp() == *checked))
        Fail(QStringLiteral("it has changed while it was in use"));
    if (reader_.Head() == QByteArray(OleSignature, 8))
        throw OldFormatError(fileName);
    if (!reader_.IsPackage())
        Fail(QStringLiteral("it is not a workbook file"));
    try {
        reader_.Walk([this](const PackageEntry &entry) { Add(entry); });
    } catch (const PackageDamage &damage) {
        Fail(damage);
    }
}

void TemplatePackage::Add(const PackageEntry &entry)
{
    if (parts_.size() == MaxTemplateParts)
        Fail(QStringLiteral("it has more than %1 parts").arg(MaxTemplateParts));
    const QString &part = entry.name; // as the workbook will name it
    // Comes before the other checks of the name, which would otherwise judge only its first bytes.
    if (entry.nameTooLong)
        Fail(QStringLiteral("the name of its part %1... is longer than %2 bytes")
                 .arg(QString::fromUtf8(part.toUtf8().left(64)))
                 .arg(MaxTemplatePartName));
    if (part.contains(QLatin1Char('\\')))
        Fail(QStringLiteral("the name of its part %1 holds a \"\\\"").arg(part), part);
    // Only whole segments count: "xl/../a.xml" is refused, "xl/a..b.xml" is not.
    for (const QStringView segment : QStringView(part).split(QLatin1Char('/')))
        if (segment == u"." || segment == u"..")
            Fail(QStringLiteral("the name of its part %1 has a segment \"%2\"").arg(part, segment), part);
    // Exact repeats are caught first, so the check by folded name below reports two different
    // spellings, such as xl/styles.xml and xl/Styles.xml.
    if (index_.contains(part))
        Fail(QStringLiteral("it holds more than one part named %1").arg(part), part);
    const QString folded = Folded(part);
    if (folded_.contains(folded))
        Fail(QStringLiteral("the names of its parts %1 and %2 differ only in case").arg(folded_.value(folded), part), part);
    if (entry.size > quint64(MaxTemplatePartSize))
        throw TemplateError(TemplateError::Kind::TooLarge, part,
                            QStringLiteral("its part %1 unpacks to more than %2 MiB").arg(part).arg(MaxTemplatePartSize / MiB));
    // The entry is within MaxTemplatePartSize by now, so the cast keeps its value, and the sum
    // exceeds MaxTemplateSize by one part at most before it is refused.
    total_ += qint64(entry.size);
    if (total_ > MaxTemplateSize)
        throw TemplateError(TemplateError::Kind::TooLarge, QString(),
                            QStringLiteral("its parts unpack to more than %1 MiB together").arg(MaxTemplateSize / MiB));
    // Taken before parts_ grows, so that the first part gets 0; the same index must find the name
    // in parts_ and the entry in entries_.
    index_.insert(part, parts_.size());
    folded_.insert(folded, part);
    parts_ << part;
    entries_.push_back(entry);
}

void TemplatePackage::Open(qsizetype index)
{
    try {
        // The index is not checked: the -1 that IndexOf gives for an unknown part must not get
        // here.
        reader_.Open(entries_[std::size_t(index)]);
    } catch (const PackageDamage &damage) {
        Fail(damage);
    }
}

QByteArray TemplatePackage::Read()
{
    try {
        return reader_.Read(PieceSize);
    } catch (const PackageDamage &damage) {
        Fail(damage);
    }
}

} // namespace excel::ooxml
