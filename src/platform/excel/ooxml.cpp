// Templates copied into new workbooks: the package is read and written a part at a time with
// minizip, the parts the copy changes (the workbook, its worksheets, its relationships, the
// content types) pass through as streams of XML events, every other part is copied as it is. No
// part is held whole, so a template costs memory by the piece, whatever its size or content.
#include "platform/excel/ooxml.h"

#include "platform/excel/excel.h"
#include "platform/win/sysutils.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unzip.h>
#include <utility>
#include <zip.h>

namespace excel {

// What the copies of a template need to know of its workbook, found when it is checked.
struct TemplateInfo::Outline {
    struct Sheet {
        QString name, relationship, part;
        bool worksheet = true;
    };
    QString part, calcChain;
    std::vector<Sheet> sheets;
    int activeTab = 0; // from 0
};

namespace {

using WorkbookOutline = TemplateInfo::Outline;
using Sheet = TemplateInfo::Outline::Sheet;

const char *const OleSignature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
const QString TemplateType = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml");
const QString WorkbookType = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
const QString ContentTypesPart = QStringLiteral("[Content_Types].xml");
constexpr qint64 MiB = 1024 * 1024;
constexpr int PieceSize = 64 * 1024;

// A template the layer cannot use, for a fault of the whole or of one of its parts.
[[noreturn]] void Fail(const QString &text, const QString &part = QString())
{
    throw TemplateError(TemplateError::Kind::Unusable, part, text);
}

TemplateError PartTooLarge(const QString &part)
{
    return TemplateError(TemplateError::Kind::TooLarge, part,
                         QStringLiteral("its part %1 unpacks to more than %2 MiB").arg(part).arg(MaxTemplatePartSize / MiB));
}

// ---- the template's package ----

using ZipReader = std::unique_ptr<void, int (*)(unzFile)>;

// The template's package, read a part at a time. The sizes its directory gives are checked
// before anything is unpacked: a part larger than MaxTemplatePartSize, or parts larger than
// MaxTemplateSize together, are refused at once (minizip unpacks no more of a part than its
// given size, so the bytes cannot outgrow them).
class Package {
public:
    explicit Package(const QString &fileName) : zip_(nullptr, unzClose)
    {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            throw ExcelError(QStringLiteral("Cannot open %1: %2").arg(fileName, file.errorString()));
        if (file.read(8) == QByteArray(OleSignature, 8))
            throw OldFormatError(fileName);
        file.close();
        zip_.reset(unzOpen64(QFile::encodeName(fileName).constData()));
        if (!zip_)
            Fail(QStringLiteral("it is not a workbook file"));
        qint64 total = 0;
        int more = unzGoToFirstFile(zip_.get());
        for (; more == UNZ_OK; more = unzGoToNextFile(zip_.get())) {
            if (parts_.size() == MaxTemplateParts)
                Fail(QStringLiteral("it has more than %1 parts").arg(MaxTemplateParts));
            char name[MaxTemplatePartName + 1];
            unz_file_info64 info;
            unz64_file_pos position;
            if (unzGetCurrentFileInfo64(zip_.get(), &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
                unzGetFilePos64(zip_.get(), &position) != UNZ_OK)
                Unreadable();
            // (minizip ends the name with a zero only when the room holds it)
            if (info.size_filename > quint64(MaxTemplatePartName))
                Fail(QStringLiteral("the name of its part %1... is longer than %2 bytes")
                         .arg(QString::fromUtf8(name, 64))
                         .arg(MaxTemplatePartName));
            const QString part = QString::fromUtf8(name); // as the workbook will name it
            if (index_.contains(part))
                Fail(QStringLiteral("it holds more than one part named %1").arg(part), part);
            if (info.uncompressed_size > quint64(MaxTemplatePartSize))
                throw PartTooLarge(part);
            total += qint64(info.uncompressed_size);
            if (total > MaxTemplateSize)
                throw TemplateError(TemplateError::Kind::TooLarge, QString(),
                                    QStringLiteral("its parts unpack to more than %1 MiB together")
                                        .arg(MaxTemplateSize / MiB));
            index_.insert(part, parts_.size());
            parts_ << part;
            positions_.push_back(position);
        }
        if (more != UNZ_END_OF_LIST_OF_FILE)
            Unreadable();
    }

    // Every entry in the package's order.
    const QStringList &Parts() const { return parts_; }
    bool Has(const QString &part) const { return index_.contains(part); }
    qsizetype IndexOf(const QString &part) const { return index_.value(part, -1); }

    // Opens the entry at `index`: the next Read gives its first piece.
    void Open(qsizetype index)
    {
        if (unzGoToFilePos64(zip_.get(), &positions_[std::size_t(index)]) != UNZ_OK ||
            unzOpenCurrentFile(zip_.get()) != UNZ_OK)
            Unreadable();
        part_ = parts_[index];
        partBytes_ = 0;
    }

    // The next piece of the open part; empty at its end, where its check sum is checked.
    QByteArray Read()
    {
        QByteArray piece(PieceSize, Qt::Uninitialized);
        const int read = unzReadCurrentFile(zip_.get(), piece.data(), PieceSize);
        if (read < 0)
            Unreadable();
        if (read == 0) {
            if (unzCloseCurrentFile(zip_.get()) != UNZ_OK)
                Unreadable();
            return QByteArray();
        }
        partBytes_ += read;
        if (partBytes_ > MaxTemplatePartSize)
            throw PartTooLarge(part_);
        piece.truncate(read);
        return piece;
    }

private:
    [[noreturn]] static void Unreadable() { Fail(QStringLiteral("its package cannot be read")); }

    ZipReader zip_;
    QStringList parts_;
    QHash<QString, qsizetype> index_; // of each name in parts_
    std::vector<unz64_file_pos> positions_;
    QString part_;
    qint64 partBytes_ = 0;
};

// A part's text looked at before the XML reader is given it, so that the reader never gets what
// would cost it more than the part's size: a document type (whose entities it would expand), a
// start tag of more than MaxTemplateAttributes attributes (it checks each against all before
// it), or a text, tag or comment of more than MaxTemplateToken characters (it holds one whole).
// Markup is found as XML finds it; what is no XML the reader refuses anyway.
class Markup {
public:
    // `prologOnly`: only for a document type before the root element, in a part the reader is
    // not given.
    Markup(const QString &part, bool prologOnly) : part_(part), prologOnly_(prologOnly) {}

    void Look(QStringView text)
    {
        for (const QChar character : text) {
            if (prologOnly_ && prologEnded_)
                return;
            const char16_t c = character.unicode();
            if (++length_ > MaxTemplateToken && !prologOnly_)
                Fail(QStringLiteral("its part %1 holds a text or tag of more than %2 characters")
                         .arg(part_)
                         .arg(MaxTemplateToken),
                     part_);
            switch (state_) {
            case State::Text:
                if (c == u'<')
                    Begin(State::Open);
                else if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
                    prologEnded_ = true; // text before the root is no XML
                break;
            case State::Open:
                state_ = c == u'!'   ? State::Declaration
                         : c == u'?' ? State::Instruction
                         : c == u'/' ? State::EndTag
                                     : State::StartTag;
                prologEnded_ = prologEnded_ || state_ == State::StartTag;
                break;
            case State::Declaration: // after "<!": a comment, a CDATA section, or a declaration
                if (c != u'-' && c != u'[')
                    Fail(QStringLiteral("its part %1 declares a document type, which workbook parts do not")
                             .arg(part_),
                         part_);
                state_ = c == u'-' ? State::Comment : State::CData;
                break;
            case State::Comment:
                EndAfter(c, u'-', 2);
                break;
            case State::CData:
                EndAfter(c, u']', 2);
                break;
            case State::Instruction:
                EndAfter(c, u'?', 1);
                break;
            case State::EndTag:
                if (c == u'>')
                    Begin(State::Text);
                break;
            case State::StartTag:
                if (c == u'"' || c == u'\'') {
                    quote_ = c;
                    state_ = State::Quoted;
                } else if (c == u'=' && ++attributes_ > MaxTemplateAttributes) {
                    Fail(QStringLiteral("its part %1 has a tag of more than %2 attributes")
                             .arg(part_)
                             .arg(MaxTemplateAttributes),
                         part_);
                } else if (c == u'>') {
                    Begin(State::Text);
                }
                break;
            case State::Quoted:
                if (c == quote_)
                    state_ = State::StartTag;
                break;
            }
        }
    }
    // Whether the root element has begun (or something that is no XML).
    bool PrologEnded() const { return prologEnded_; }

private:
    enum class State { Text, Open, Declaration, Comment, CData, Instruction, EndTag, StartTag, Quoted };

    void Begin(State state)
    {
        state_ = state;
        length_ = 0;
        marks_ = 0;
        attributes_ = 0;
    }
    // Ends a comment ("-->"), a CDATA section ("]]>") or an instruction ("?>") on a ">" after
    // `count` marks.
    void EndAfter(char16_t c, char16_t mark, int count)
    {
        if (c == u'>' && marks_ >= count)
            Begin(State::Text);
        else
            marks_ = c == mark ? marks_ + 1 : 0;
    }

    QString part_;
    bool prologOnly_;
    State state_ = State::Text;
    qint64 length_ = 0; // of the token being read
    int marks_ = 0, attributes_ = 0;
    char16_t quote_ = 0;
    bool prologEnded_ = false;
};

// A part's bytes as text, in the encoding its first bytes show (UTF-8 unless a byte order mark
// or a first "<" says otherwise).
class PartText {
public:
    QString Decode(const QByteArray &piece)
    {
        if (!decoder_.isValid())
            decoder_ = QStringDecoder(
                QStringDecoder::encodingForData(piece, u'<').value_or(QStringDecoder::Utf8));
        return decoder_.decode(piece);
    }
    bool HasError() const { return decoder_.hasError(); }

private:
    QStringDecoder decoder_;
};

// An XML part read event by event as it unpacks. Every text is reported, also text of blanks
// only. A part nested deeper than MaxTemplateDepth is refused as soon as it does. The reader is
// given the part as text, looked at before (Markup): so it reads what was looked at, and follows
// no other encoding the part may declare (workbook parts are in UTF-8 or UTF-16).
class XmlIn {
public:
    XmlIn(Package &package, qsizetype index)
        : package_(package), part_(package.Parts()[index]), markup_(part_, false)
    {
        package.Open(index);
        reader_.setNamespaceProcessing(false); // names as the file writes them, prefixes and all
    }
    XmlIn(Package &package, const QString &part) : XmlIn(package, package.IndexOf(part)) {}

    QXmlStreamReader::TokenType Next()
    {
        for (;;) {
            const QXmlStreamReader::TokenType token = reader_.readNext();
            if (token == QXmlStreamReader::Invalid &&
                reader_.error() == QXmlStreamReader::PrematureEndOfDocumentError && !ended_) {
                const QByteArray piece = package_.Read();
                ended_ = piece.isEmpty();
                const QString text = text_.Decode(piece);
                if (text_.HasError())
                    Fail(QStringLiteral("the part %1 is not in UTF-8 or UTF-16").arg(part_), part_);
                markup_.Look(text);
                reader_.addData(text);
                continue;
            }
            if (token == QXmlStreamReader::Invalid)
                Fail(QStringLiteral("the part %1 is not readable XML: %2").arg(part_, reader_.errorString()), part_);
            if (token == QXmlStreamReader::StartElement && ++depth_ > MaxTemplateDepth)
                throw TemplateError(TemplateError::Kind::TooDeep, part_,
                                    QStringLiteral("its part %1 nests its elements more than %2 levels deep")
                                        .arg(part_)
                                        .arg(MaxTemplateDepth));
            if (token == QXmlStreamReader::EndElement)
                --depth_;
            if (token == QXmlStreamReader::EndDocument)
                while (!ended_ && !package_.Read().isEmpty()) {
                    // what follows the document is not read, but its check sum is
                }
            return token;
        }
    }

    const QXmlStreamReader &Reader() const { return reader_; }
    QXmlStreamReader::TokenType Token() const { return reader_.tokenType(); }
    QString Name() const { return reader_.qualifiedName().toString(); }
    bool Is(const QString &name) const { return reader_.qualifiedName() == name; }
    // The attribute of the element just started; null when it has none of the name.
    QString Attribute(const QString &name) const
    {
        const QXmlStreamAttributes attributes = reader_.attributes();
        return attributes.hasAttribute(name) ? attributes.value(name).toString() : QString();
    }
    // The elements open, with the one just started and without the one just ended: 1 on the
    // root element's level.
    int Depth() const { return depth_; }
    bool StartsChildOf(int level) const { return Token() == QXmlStreamReader::StartElement && depth_ == level + 1; }

private:
    Package &package_;
    QString part_;
    PartText text_;
    Markup markup_;
    QXmlStreamReader reader_;
    int depth_ = 0;
    bool ended_ = false;
};

// ---- the workbook's package ----

// The workbook written a part at a time, each part compressed as its bytes come (Begin, the
// bytes, End). A package that is not closed whole is removed.
class WorkbookPackage : public QIODevice {
public:
    explicit WorkbookPackage(const QString &fileName)
        : fileName_(fileName), zip_(zipOpen(QFile::encodeName(fileName).constData(), APPEND_STATUS_CREATE))
    {
        if (!zip_)
            throw WriteError(fileName, Reason(errno));
        const QDateTime now = QDateTime::currentDateTime();
        info_.tmz_date.tm_year = uInt(now.date().year());
        info_.tmz_date.tm_mon = uInt(now.date().month() - 1);
        info_.tmz_date.tm_mday = uInt(now.date().day());
        info_.tmz_date.tm_hour = uInt(now.time().hour());
        info_.tmz_date.tm_min = uInt(now.time().minute());
        info_.tmz_date.tm_sec = uInt(now.time().second());
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    ~WorkbookPackage() override
    {
        if (zip_) {
            zipClose(zip_, nullptr);
            QFile::remove(fileName_);
        }
    }

    void Begin(const QString &part)
    {
        errno = 0;
        Check(zipOpenNewFileInZip(zip_, part.toUtf8().constData(), &info_, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION) == ZIP_OK);
    }
    void End()
    {
        const bool flushed = Flush();
        errno = 0;
        Check(flushed && zipCloseFileInZip(zip_) == ZIP_OK);
    }
    void Close()
    {
        errno = 0;
        const bool closed = zipClose(zip_, nullptr) == ZIP_OK;
        KeepReason(closed);
        zip_ = nullptr;
        if (!closed)
            QFile::remove(fileName_);
        Check(closed);
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        pending_.append(data, size);
        return pending_.size() < PieceSize || Flush() ? size : -1;
    }

private:
    bool Flush()
    {
        errno = 0;
        const bool ok = failed_ == false &&
                        zipWriteInFileInZip(zip_, pending_.constData(), unsigned(pending_.size())) == ZIP_OK;
        KeepReason(ok);
        failed_ = !ok;
        pending_.clear();
        return ok;
    }
    // The system's reason of the first failure: minizip leaves errno set by the write that failed.
    void KeepReason(bool ok)
    {
        if (!ok && systemError_ == 0)
            systemError_ = errno;
    }
    static QString Reason(int systemError)
    {
        return systemError != 0 ? QString::fromLocal8Bit(std::strerror(systemError))
                                : QStringLiteral("the package cannot be written");
    }
    void Check(bool ok)
    {
        KeepReason(ok);
        if (!ok)
            throw WriteError(fileName_, Reason(systemError_));
    }

    QString fileName_;
    zipFile zip_;
    zip_fileinfo info_{};
    QByteArray pending_;
    bool failed_ = false;
    int systemError_ = 0;
};

// ---- XML events ----

using Attributes = std::vector<std::pair<QString, QString>>;

Attributes AttributesOf(const XmlIn &in)
{
    Attributes attributes;
    for (const QXmlStreamAttribute &a : in.Reader().attributes())
        attributes.emplace_back(a.qualifiedName().toString(), a.value().toString());
    return attributes;
}

const QString *Find(const Attributes &attributes, const QString &name)
{
    for (const auto &[key, value] : attributes)
        if (key == name)
            return &value;
    return nullptr;
}

QString ValueOf(const Attributes &attributes, const QString &name)
{
    const QString *value = Find(attributes, name);
    return value ? *value : QString();
}

// Sets the attribute in its place, or last when it is new.
void Set(Attributes &attributes, const QString &name, const QString &value)
{
    for (auto &[key, old] : attributes)
        if (key == name) {
            old = value;
            return;
        }
    attributes.emplace_back(name, value);
}

void Remove(Attributes &attributes, const QString &name)
{
    std::erase_if(attributes, [&](const auto &a) { return a.first == name; });
}

void WriteStart(QXmlStreamWriter &out, const QString &name, const Attributes &attributes)
{
    out.writeStartElement(name);
    for (const auto &[key, value] : attributes)
        out.writeAttribute(key, value);
}

QString PrefixOf(const QString &name)
{
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : name.left(colon + 1);
}

QString LocalName(const QString &name)
{
    return name.mid(name.indexOf(QLatin1Char(':')) + 1);
}

// Writes the event the reader stands on as it is. Text outside the root element, a document type
// and entity references are left out; the declaration is the writer's own.
void CopyEvent(const XmlIn &in, QXmlStreamWriter &out)
{
    const QXmlStreamReader &reader = in.Reader();
    switch (reader.tokenType()) {
    case QXmlStreamReader::StartElement:
        out.writeStartElement(reader.qualifiedName().toString());
        out.writeAttributes(reader.attributes()); // by their qualified names: no namespaces are processed
        break;
    case QXmlStreamReader::EndElement:
        out.writeEndElement();
        break;
    case QXmlStreamReader::Characters:
        if (in.Depth() == 0)
            break;
        if (reader.isCDATA())
            out.writeCDATA(reader.text().toString());
        else
            out.writeCharacters(reader.text().toString());
        break;
    case QXmlStreamReader::Comment:
        out.writeComment(reader.text().toString());
        break;
    case QXmlStreamReader::ProcessingInstruction:
        out.writeProcessingInstruction(reader.processingInstructionTarget().toString(),
                                       reader.processingInstructionData().toString());
        break;
    default:
        break;
    }
}

// Calls `each` for every event inside the element just started (also those of the elements it
// holds, unless `each` reads past them) and stops on its end.
template <typename Each>
void Inside(XmlIn &in, const Each &each)
{
    const int level = in.Depth();
    for (;;) {
        in.Next();
        if (in.Depth() < level)
            return;
        each();
    }
}

// What the element just started holds, and its end, copied as they are.
void CopyContent(XmlIn &in, QXmlStreamWriter &out)
{
    Inside(in, [&] { CopyEvent(in, out); });
    CopyEvent(in, out);
}

void CopyElement(XmlIn &in, QXmlStreamWriter &out)
{
    CopyEvent(in, out);
    CopyContent(in, out);
}

void SkipElement(XmlIn &in)
{
    Inside(in, [] {});
}

// Copies the part event by event: `element` is given each child of the root element and writes
// it (reading past it); `end` runs before the root's end is written.
void CopyPart(XmlIn &in, QXmlStreamWriter &out, const std::function<void(const QString &prefix)> &element,
              const std::function<void(const QString &prefix)> &end)
{
    QString prefix; // of the root element's name ("" or "x:"), under which its elements are found and made
    out.writeStartDocument(QStringLiteral("1.0"), true);
    while (in.Next() != QXmlStreamReader::EndDocument) {
        if (in.Token() == QXmlStreamReader::StartElement && in.Depth() == 1)
            prefix = PrefixOf(in.Name());
        if (in.StartsChildOf(1)) {
            element(prefix);
            continue;
        }
        if (in.Token() == QXmlStreamReader::EndElement && in.Depth() == 0)
            end(prefix);
        CopyEvent(in, out);
    }
    out.writeEndDocument();
}

// An element the schema puts among the first children of the root, made where it belongs when
// the template has none there: before the first child of the root's namespace that is not in
// `before` (or at the root's end), unless that child is the element. Children of other namespaces
// have no place in the schema's order, and decide nothing.
struct Placement {
    QString name;
    QStringList before;
    bool settled = false;

    // Whether the element is to be made before `child` (empty: the root's end), once.
    bool Due(const QString &child, const QString &prefix)
    {
        if (settled || (!child.isEmpty() && (PrefixOf(child) != prefix || before.contains(LocalName(child)))))
            return false;
        settled = true;
        return child != prefix + name;
    }
};

// ---- the package's parts ----

QString Folder(const QString &part)
{
    return part.left(part.lastIndexOf(QLatin1Char('/')) + 1);
}

QString RelsOf(const QString &part)
{
    return Folder(part) + QStringLiteral("_rels/") + part.mid(part.lastIndexOf(QLatin1Char('/')) + 1) +
           QStringLiteral(".rels");
}

struct Relationship {
    QString id, type, target; // target from the package's root
};

// The relationships of `source` that `wanted` keeps, in their order.
std::vector<Relationship> Relationships(Package &package, const QString &source,
                                        const std::function<bool(const Relationship &)> &wanted)
{
    std::vector<Relationship> found;
    const QString part = RelsOf(source);
    if (!package.Has(part))
        return found;
    XmlIn in(package, part);
    int count = 0;
    while (in.Next() != QXmlStreamReader::EndDocument) {
        if (in.Token() != QXmlStreamReader::StartElement || LocalName(in.Name()) != QLatin1String("Relationship"))
            continue;
        if (++count > MaxTemplateRelationships)
            Fail(QStringLiteral("its part %1 holds more than %2 relationships").arg(part).arg(MaxTemplateRelationships),
                 part);
        const Attributes a = AttributesOf(in);
        if (ValueOf(a, QStringLiteral("TargetMode")) == QLatin1String("External"))
            continue;
        const QString target = ValueOf(a, QStringLiteral("Target"));
        const Relationship r{ValueOf(a, QStringLiteral("Id")), ValueOf(a, QStringLiteral("Type")),
                             target.startsWith(QLatin1Char('/')) ? target.mid(1) : Folder(source) + target};
        if (wanted(r))
            found.push_back(r);
    }
    return found;
}

// The sheets of the workbook's first <sheets> and the active tab of its first workbook view.
void ReadSheets(Package &package, WorkbookOutline &outline)
{
    XmlIn in(package, outline.part);
    QString prefix;
    bool sheetsRead = false, viewsRead = false;
    while (in.Next() != QXmlStreamReader::EndDocument) {
        if (in.Token() == QXmlStreamReader::StartElement && in.Depth() == 1)
            prefix = PrefixOf(in.Name());
        if (!in.StartsChildOf(1))
            continue;
        const QString name = in.Name();
        if (name == prefix + QStringLiteral("sheets") && !sheetsRead) {
            sheetsRead = true;
            Inside(in, [&] {
                if (!in.StartsChildOf(2))
                    return;
                if (outline.sheets.size() == std::size_t(MaxTemplateSheets))
                    Fail(QStringLiteral("it lists more than %1 sheets").arg(MaxTemplateSheets));
                Sheet sheet{ValueOf(AttributesOf(in), QStringLiteral("name")), QString(), QString(), true};
                // its relationship: the attribute "id" in the relationships' namespace, whatever its prefix
                for (const auto &[key, value] : AttributesOf(in))
                    if (key.endsWith(QLatin1String(":id")) && sheet.relationship.isEmpty())
                        sheet.relationship = value;
                outline.sheets.push_back(sheet);
            });
        } else if (name == prefix + QStringLiteral("bookViews") && !viewsRead) {
            viewsRead = true;
            bool first = true;
            Inside(in, [&] {
                if (first && in.StartsChildOf(2) && in.Name() == prefix + QStringLiteral("workbookView")) {
                    first = false;
                    outline.activeTab = ValueOf(AttributesOf(in), QStringLiteral("activeTab")).toInt();
                }
            });
        } else {
            SkipElement(in);
        }
    }
}

WorkbookOutline ReadOutline(Package &package)
{
    WorkbookOutline outline;
    const auto office = Relationships(package, QString(), [](const Relationship &r) {
        return r.type.endsWith(QLatin1String("/officeDocument"));
    });
    if (office.empty())
        Fail(QStringLiteral("it has no workbook"));
    outline.part = office.front().target;
    if (!package.Has(outline.part))
        Fail(QStringLiteral("it has no workbook part"));
    ReadSheets(package, outline);
    if (outline.sheets.empty())
        Fail(QStringLiteral("it lists no worksheets"));
    std::set<QString> ids;
    for (const Sheet &sheet : outline.sheets)
        ids.insert(sheet.relationship);
    std::map<QString, Relationship> byId; // the last of an id counts
    for (const Relationship &r : Relationships(package, outline.part, [&](const Relationship &r) {
             return ids.count(r.id) || r.type.endsWith(QLatin1String("/calcChain"));
         })) {
        if (r.type.endsWith(QLatin1String("/calcChain")))
            outline.calcChain = r.target;
        if (ids.count(r.id))
            byId[r.id] = r;
    }
    for (Sheet &sheet : outline.sheets) {
        const auto found = byId.find(sheet.relationship);
        if (found != byId.end()) {
            sheet.part = found->second.target;
            sheet.worksheet = found->second.type.endsWith(QLatin1String("/worksheet"));
        }
    }
    return outline;
}

// Unpacks the part (so that a damaged one shows) and looks at it as the reader would be given it
// (`read`), or, when the copies take it as it is, for a document type before its root.
void CheckPart(Package &package, qsizetype index, bool read)
{
    package.Open(index);
    PartText text;
    Markup markup(package.Parts()[index], !read);
    for (QByteArray piece = package.Read(); !piece.isEmpty(); piece = package.Read())
        if (read || !markup.PrologEnded())
            markup.Look(text.Decode(piece));
}

// Unpacks every part, so that a damaged one is refused before anything is made of them, and finds
// each sheet's part.
void CheckParts(Package &package, const WorkbookOutline &outline)
{
    std::map<QString, QString> read{{ContentTypesPart, {}}, {RelsOf(QString()), {}}, {outline.part, {}},
                                    {RelsOf(outline.part), {}}}; // the parts the copies read, with their sheets
    for (const Sheet &sheet : outline.sheets) {
        if (!package.Has(sheet.part))
            Fail(QStringLiteral("its sheet \"%1\" cannot take cells").arg(sheet.name));
        const auto [other, added] = read.emplace(sheet.part, sheet.name);
        if (!added)
            Fail(QStringLiteral("its sheets \"%1\" and \"%2\" share one part").arg(other->second, sheet.name));
    }
    if (!package.Has(ContentTypesPart))
        Fail(QStringLiteral("it has no content types"));
    for (qsizetype i = 0; i < package.Parts().size(); ++i)
        CheckPart(package, i, read.count(package.Parts()[i]) > 0);
}

// ---- cells ----

QString ColumnName(int column)
{
    QString name;
    for (; column > 0; column = (column - 1) / 26)
        name.prepend(QChar(u'A' + (column - 1) % 26));
    return name;
}

QString CellName(int row, int column)
{
    return ColumnName(column) + QString::number(row);
}

// "BC12" -> column 55, row 12; 0 for what is not a cell name.
std::pair<int, int> ParseCell(const QString &name)
{
    static const QRegularExpression form(QStringLiteral("^\\$?([A-Z]{1,3})\\$?([0-9]{1,7})$"));
    const auto match = form.match(name);
    if (!match.hasMatch())
        return {0, 0};
    int column = 0;
    for (const QChar c : match.captured(1))
        column = column * 26 + (c.unicode() - 'A' + 1);
    return {match.captured(2).toInt(), column};
}

QString NumberText(const QVariant &value)
{
    if (value.typeId() == QMetaType::Double)
        return win::FloatToStr(value.toDouble());
    return QString::number(value.toLongLong());
}

// Events held back until the element they belong to is written, as XML text.
class HeldBack {
public:
    void Add(const XmlIn &in)
    {
        if (!writer_) {
            buffer_.setBuffer(&bytes_);
            buffer_.open(QIODevice::WriteOnly);
            writer_ = std::make_unique<QXmlStreamWriter>(&buffer_);
        }
        CopyEvent(in, *writer_);
    }
    // Writes them into the element `out` has just started.
    void WriteTo(QXmlStreamWriter &out)
    {
        if (bytes_.isEmpty())
            return;
        out.writeCharacters(QString()); // ends the start tag
        out.device()->write(bytes_);
    }

private:
    QByteArray bytes_;
    QBuffer buffer_;
    std::unique_ptr<QXmlStreamWriter> writer_;
};

// A worksheet copied with the cells written into it: they take their places among the template's
// rows and cells, the template's own cells are kept (its formulas without the results saved with
// them, so that every reader computes them from the cells written: a reader that keeps saved
// results, the file's request to recalculate notwithstanding, would show the template's old
// ones), the sheet is marked as the one shown first or not, and its dimension covers the cells.
class WorksheetCopy {
public:
    WorksheetCopy(XmlIn &in, QXmlStreamWriter &out, const Worksheet *cells, bool active, const QString &part)
        : in_(in), out_(out), cells_(cells ? cells->Cells() : NoCells()), next_(cells_.begin()), active_(active),
          part_(part)
    {
        for (const auto &[place, cell] : cells_) {
            const auto [row, column] = place;
            top_ = top_ ? std::min(top_, row) : row;
            left_ = left_ ? std::min(left_, column) : column;
            bottom_ = std::max(bottom_, row);
            right_ = std::max(right_, column);
            if (cell.fill || cell.bold || cell.border)
                throw ExcelError(QStringLiteral("The cells of a template keep the template's formats"));
        }
    }

    void Run()
    {
        CopyPart(in_, out_, [this](const QString &prefix) { Child(prefix); },
                 [this](const QString &prefix) {
                     if (views_.Due(QString(), prefix) && active_)
                         NewViews(prefix);
                     if (!cells_.empty() && !dataSeen_)
                         Fail(QStringLiteral("its worksheet %1 has no cells part").arg(part_), part_);
                 });
    }

private:
    using Cells = std::map<std::pair<int, int>, Cell>;
    static const Cells &NoCells()
    {
        static const Cells none;
        return none;
    }

    // A child of the worksheet: the first of each kind the copy changes, any other as it is.
    void Child(const QString &prefix)
    {
        if (prefix_ != prefix || rowName_.isEmpty()) {
            prefix_ = prefix;
            rowName_ = prefix + QStringLiteral("row");
            cellName_ = prefix + QStringLiteral("c");
            formulaName_ = prefix + QStringLiteral("f");
            valueName_ = prefix + QStringLiteral("v");
        }
        const QString name = in_.Name();
        if (views_.Due(name, prefix_) && active_)
            NewViews(prefix_);
        if (name == prefix_ + QStringLiteral("sheetViews") && !viewsSeen_) {
            viewsSeen_ = true;
            Views();
        } else if (name == prefix_ + QStringLiteral("dimension") && !dimensionSeen_ && !cells_.empty()) {
            dimensionSeen_ = true;
            Dimension();
        } else if (name == prefix_ + QStringLiteral("cols") && !colsSeen_) {
            colsSeen_ = true;
            Columns();
        } else if (name == prefix_ + QStringLiteral("sheetData") && !dataSeen_) {
            dataSeen_ = true;
            SheetData();
        } else {
            CopyElement(in_, out_);
        }
    }

    void NewViews(const QString &prefix)
    {
        out_.writeStartElement(prefix + QStringLiteral("sheetViews"));
        WriteStart(out_, prefix + QStringLiteral("sheetView"),
                   {{QStringLiteral("tabSelected"), QStringLiteral("1")}, {QStringLiteral("workbookViewId"), QStringLiteral("0")}});
        out_.writeEndElement();
        out_.writeEndElement();
    }

    // Every view of the sheet is selected, or none.
    void Views()
    {
        CopyEvent(in_, out_);
        Inside(in_, [&] {
            if (!in_.StartsChildOf(2)) {
                CopyEvent(in_, out_);
                return;
            }
            Attributes view = AttributesOf(in_);
            if (active_)
                Set(view, QStringLiteral("tabSelected"), QStringLiteral("1"));
            else
                Remove(view, QStringLiteral("tabSelected"));
            WriteStart(out_, in_.Name(), view);
            CopyContent(in_, out_);
        });
        CopyEvent(in_, out_);
    }

    void Dimension()
    {
        Attributes dimension = AttributesOf(in_);
        int top = top_, left = left_, bottom = bottom_, right = right_;
        const QStringList corners = ValueOf(dimension, QStringLiteral("ref")).split(QLatin1Char(':'));
        const auto first = ParseCell(corners.value(0)), last = ParseCell(corners.value(corners.size() - 1));
        if (first.first && last.first) {
            top = std::min(top, first.first);
            left = std::min(left, first.second);
            bottom = std::max(bottom, last.first);
            right = std::max(right, last.second);
        }
        Set(dimension, QStringLiteral("ref"), CellName(top, left) + QLatin1Char(':') + CellName(bottom, right));
        WriteStart(out_, in_.Name(), dimension);
        CopyContent(in_, out_);
    }

    // The style of each column written, from the first column range of the first <cols> that
    // holds it.
    void Columns()
    {
        CopyEvent(in_, out_);
        Inside(in_, [&] {
            if (in_.StartsChildOf(2)) {
                const Attributes range = AttributesOf(in_);
                const int min = ValueOf(range, QStringLiteral("min")).toInt();
                const int max = ValueOf(range, QStringLiteral("max")).toInt();
                for (const auto &[place, cell] : cells_)
                    if (min <= place.second && place.second <= max && !columnStyles_.count(place.second))
                        columnStyles_[place.second] = ValueOf(range, QStringLiteral("style"));
            }
            CopyEvent(in_, out_);
        });
        CopyEvent(in_, out_);
    }

    // The rows, each numbered by its "r" or else after the row before it, with the rows written
    // put in their places.
    void SheetData()
    {
        CopyEvent(in_, out_);
        int previous = 0;
        Inside(in_, [&] {
            if (!in_.StartsChildOf(2) || !in_.Is(rowName_)) {
                CopyEvent(in_, out_);
                return;
            }
            const QString r = in_.Attribute(QStringLiteral("r"));
            const int index = r.isNull() ? previous + 1 : r.toInt();
            previous = index;
            NewRowsBefore(index);
            if (next_ != cells_.end() && next_->first.first == index)
                Row(index, AttributesOf(in_));
            else
                KeptRow();
        });
        NewRowsBefore(INT_MAX);
        CopyEvent(in_, out_);
    }

    void KeptRow()
    {
        CopyEvent(in_, out_);
        Inside(in_, [&] {
            if (in_.StartsChildOf(3) && in_.Is(cellName_))
                KeptCell();
            else
                CopyEvent(in_, out_);
        });
        CopyEvent(in_, out_);
    }

    // A row of the template that takes cells: each cell numbered by its "r" or else after the
    // cell before it.
    void Row(int index, Attributes row)
    {
        Set(row, QStringLiteral("r"), QString::number(index));
        Remove(row, QStringLiteral("spans")); // a hint that may no longer hold
        const bool styled = ValueOf(row, QStringLiteral("customFormat")) == QLatin1String("1") &&
                            Find(row, QStringLiteral("s"));
        const QString rowStyle = ValueOf(row, QStringLiteral("s"));
        const auto style = [&](int column) { return styled ? rowStyle : columnStyles_[column]; };
        WriteStart(out_, in_.Name(), row);
        int previous = 0;
        Inside(in_, [&] {
            if (!in_.StartsChildOf(3)) {
                CopyEvent(in_, out_);
                return;
            }
            if (!in_.Is(cellName_)) {
                NewCellsBefore(index, INT_MAX, style);
                CopyEvent(in_, out_);
                return;
            }
            const QString r = in_.Attribute(QStringLiteral("r"));
            const int column = r.isNull() ? previous + 1 : ParseCell(r).second;
            previous = column;
            NewCellsBefore(index, column, style);
            if (next_ != cells_.end() && next_->first == std::make_pair(index, column))
                ReplacedCell(index, column, (next_++)->second);
            else
                KeptCell();
        });
        NewCellsBefore(index, INT_MAX, style);
        CopyEvent(in_, out_);
    }

    void NewRowsBefore(int index)
    {
        while (next_ != cells_.end() && next_->first.first < index) {
            const int row = next_->first.first;
            WriteStart(out_, rowName_, {{QStringLiteral("r"), QString::number(row)}});
            NewCellsBefore(row, INT_MAX, [&](int column) { return columnStyles_[column]; });
            out_.writeEndElement();
        }
    }

    // The cells written into the row before the given column, with the style a new cell takes
    // in the spreadsheet program: the row's, else the column's.
    void NewCellsBefore(int row, int column, const std::function<QString(int)> &style)
    {
        for (; next_ != cells_.end() && next_->first.first == row && next_->first.second < column; ++next_) {
            Attributes c;
            const QString s = style(next_->first.second);
            if (!s.isEmpty())
                c.emplace_back(QStringLiteral("s"), s);
            WriteCell(c, row, next_->first.second, next_->second);
        }
    }

    // A cell of the template kept; a formula (which comes first in a cell) loses its saved result.
    void KeptCell()
    {
        const QXmlStreamAttributes c = in_.Reader().attributes();
        HeldBack heldBack; // what comes before the cell's first element
        bool started = false, formula = false;
        const auto start = [&] {
            out_.writeStartElement(cellName_);
            for (const QXmlStreamAttribute &a : c)
                // a formula's cell loses the type of its saved result and its metadata
                if (!formula || (a.qualifiedName() != QLatin1String("t") && a.qualifiedName() != QLatin1String("vm")))
                    out_.writeAttribute(a);
            heldBack.WriteTo(out_);
            started = true;
        };
        Inside(in_, [&] {
            if (!started && in_.Token() != QXmlStreamReader::StartElement) {
                heldBack.Add(in_);
                return;
            }
            if (!started) {
                formula = in_.Is(formulaName_);
                start();
            }
            if (formula && in_.StartsChildOf(4) && in_.Is(valueName_))
                SkipElement(in_);
            else
                CopyEvent(in_, out_);
        });
        if (!started)
            start();
        CopyEvent(in_, out_);
    }

    // A cell of the template written over: its attributes stay but for its value's type and
    // metadata; a formula that other cells share cannot be written over.
    void ReplacedCell(int row, int column, const Cell &cell)
    {
        Attributes c = AttributesOf(in_);
        bool formulaSeen = false;
        Inside(in_, [&] {
            if (formulaSeen || !in_.StartsChildOf(4) || !in_.Is(formulaName_))
                return;
            formulaSeen = true;
            const Attributes f = AttributesOf(in_);
            const QString kind = ValueOf(f, QStringLiteral("t"));
            if ((kind == QLatin1String("shared") && Find(f, QStringLiteral("ref"))) || kind == QLatin1String("array"))
                Fail(QStringLiteral("its cell %1 holds a formula that other cells share")
                         .arg(ValueOf(c, QStringLiteral("r"))));
        });
        for (const QString &attribute : {QStringLiteral("t"), QStringLiteral("cm"), QStringLiteral("vm"), QStringLiteral("ph")})
            Remove(c, attribute);
        WriteCell(c, row, column, cell);
    }

    void WriteCell(Attributes c, int row, int column, const Cell &cell)
    {
        Set(c, QStringLiteral("r"), CellName(row, column));
        // an empty text empties the cell, as it does in the spreadsheet program
        const bool text = cell.formula.isEmpty() && cell.value.typeId() == QMetaType::QString;
        if (text && !cell.value.toString().isEmpty())
            Set(c, QStringLiteral("t"), QStringLiteral("inlineStr"));
        WriteStart(out_, cellName_, c);
        if (!cell.formula.isEmpty()) {
            out_.writeTextElement(formulaName_, StoredFormula(cell.formula));
            out_.writeTextElement(valueName_, NumberText(cell.value));
        } else if (text && !cell.value.toString().isEmpty()) {
            out_.writeStartElement(prefix_ + QStringLiteral("is"));
            out_.writeStartElement(prefix_ + QStringLiteral("t"));
            out_.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
            out_.writeCharacters(cell.value.toString());
            out_.writeEndElement();
            out_.writeEndElement();
        } else if (!text && cell.value.isValid()) {
            out_.writeTextElement(valueName_, NumberText(cell.value));
        }
        out_.writeEndElement();
    }

    XmlIn &in_;
    QXmlStreamWriter &out_;
    const Cells &cells_;
    Cells::const_iterator next_; // the first cell not written yet
    bool active_;
    QString part_, prefix_, rowName_, cellName_, formulaName_, valueName_;
    int top_ = 0, left_ = 0, bottom_ = 0, right_ = 0; // the corners of the cells written
    std::map<int, QString> columnStyles_;
    Placement views_{QStringLiteral("sheetViews"), {QStringLiteral("sheetPr"), QStringLiteral("dimension")}};
    bool viewsSeen_ = false, dimensionSeen_ = false, colsSeen_ = false, dataSeen_ = false;
};

// The workbook shows sheet `active` first and recalculates when opened, also when the template was
// saved for manual calculation.
void CopyWorkbook(XmlIn &in, QXmlStreamWriter &out, int active)
{
    Placement views{QStringLiteral("bookViews"), {QStringLiteral("fileVersion"), QStringLiteral("fileSharing"),
                                                  QStringLiteral("workbookPr"), QStringLiteral("workbookProtection")}};
    Placement calc{QStringLiteral("calcPr"),
                   {QStringLiteral("fileVersion"), QStringLiteral("fileSharing"), QStringLiteral("workbookPr"),
                    QStringLiteral("workbookProtection"), QStringLiteral("bookViews"), QStringLiteral("sheets"),
                    QStringLiteral("functionGroups"), QStringLiteral("externalReferences"),
                    QStringLiteral("definedNames")}};
    const QString activeTab = QString::number(active - 1);
    bool viewsSeen = false, calcSeen = false;
    const auto make = [&](const QString &child, const QString &prefix) {
        if (views.Due(child, prefix)) {
            out.writeStartElement(prefix + QStringLiteral("bookViews"));
            WriteStart(out, prefix + QStringLiteral("workbookView"), {{QStringLiteral("activeTab"), activeTab}});
            out.writeEndElement();
            out.writeEndElement();
        }
        if (calc.Due(child, prefix)) {
            WriteStart(out, prefix + QStringLiteral("calcPr"), {{QStringLiteral("fullCalcOnLoad"), QStringLiteral("1")}});
            out.writeEndElement();
        }
    };
    const auto element = [&](const QString &prefix) {
        const QString name = in.Name();
        make(name, prefix);
        if (name == prefix + QStringLiteral("bookViews") && !viewsSeen) {
            viewsSeen = true;
            CopyEvent(in, out);
            bool first = true;
            Inside(in, [&] {
                if (!first || !in.StartsChildOf(2)) {
                    CopyEvent(in, out);
                    return;
                }
                first = false;
                Attributes view = AttributesOf(in);
                Set(view, QStringLiteral("activeTab"), activeTab);
                if (ValueOf(view, QStringLiteral("firstSheet")).toInt() > active - 1)
                    Remove(view, QStringLiteral("firstSheet"));
                WriteStart(out, in.Name(), view);
                CopyContent(in, out);
            });
            CopyEvent(in, out);
        } else if (name == prefix + QStringLiteral("calcPr") && !calcSeen) {
            calcSeen = true;
            Attributes calcPr = AttributesOf(in);
            Set(calcPr, QStringLiteral("fullCalcOnLoad"), QStringLiteral("1"));
            if (ValueOf(calcPr, QStringLiteral("calcMode")) == QLatin1String("manual"))
                Remove(calcPr, QStringLiteral("calcMode"));
            WriteStart(out, name, calcPr);
            CopyContent(in, out);
        } else {
            CopyElement(in, out);
        }
    };
    CopyPart(in, out, element, [&](const QString &prefix) { make(QString(), prefix); });
}

// The template's content types with the workbook's main part that of a workbook, without the
// part `dropped`.
void CopyContentTypes(XmlIn &in, QXmlStreamWriter &out, const QString &workbook, const QString &dropped)
{
    const auto element = [&](const QString &) {
        Attributes type = AttributesOf(in);
        const QString part = ValueOf(type, QStringLiteral("PartName"));
        if (part == QLatin1Char('/') + workbook) {
            const QString contentType = ValueOf(type, QStringLiteral("ContentType"));
            if (contentType != TemplateType && contentType != WorkbookType)
                Fail(QStringLiteral("workbooks of the type %1 cannot be made from a template").arg(contentType));
            Set(type, QStringLiteral("ContentType"), WorkbookType);
            WriteStart(out, in.Name(), type);
            CopyContent(in, out);
        } else if (!dropped.isEmpty() && part == QLatin1Char('/') + dropped) {
            SkipElement(in);
        } else {
            CopyElement(in, out);
        }
    };
    CopyPart(in, out, element, [](const QString &) {});
}

void CopyWithoutRelationship(XmlIn &in, QXmlStreamWriter &out, const QString &type)
{
    const auto element = [&](const QString &) {
        if (ValueOf(AttributesOf(in), QStringLiteral("Type")).endsWith(type))
            SkipElement(in);
        else
            CopyElement(in, out);
    };
    CopyPart(in, out, element, [](const QString &) {});
}

// Writes the part at `index` of the template through `copy` into the workbook.
void WriteXml(Package &package, qsizetype index, WorkbookPackage &book,
              const std::function<void(XmlIn &, QXmlStreamWriter &)> &copy)
{
    XmlIn in(package, index);
    QXmlStreamWriter out(&book);
    copy(in, out);
}

void CopyRaw(Package &package, qsizetype index, WorkbookPackage &book)
{
    package.Open(index);
    for (QByteArray piece = package.Read(); !piece.isEmpty(); piece = package.Read())
        book.write(piece);
}

// The template copied into the workbook `fileName` with the cells of `sheets` written into its
// worksheets; the calculation chain, which names cells that may no longer hold formulas, goes
// (the spreadsheet program makes it anew).
void CopyTemplate(const TemplateInfo &checked, const std::vector<const Worksheet *> &sheets, int active,
                  const QString &fileName)
{
    const QFileInfo file(checked.fileName);
    const WorkbookOutline &outline = *checked.outline;
    if (file.size() != checked.size || file.lastModified() != checked.modified || sheets.size() != outline.sheets.size())
        Fail(QStringLiteral("it has changed while it was in use"));
    Package package(checked.fileName);
    std::map<QString, std::size_t> sheetOfPart;
    for (std::size_t i = 0; i < outline.sheets.size(); ++i) {
        const Sheet &sheet = outline.sheets[i];
        if (sheets[i] && !sheets[i]->Cells().empty() && !sheet.worksheet)
            Fail(QStringLiteral("its sheet \"%1\" cannot take cells").arg(sheet.name));
        sheetOfPart.emplace(sheet.part, i);
    }

    WorkbookPackage book(fileName);
    for (qsizetype i = 0; i < package.Parts().size(); ++i) {
        const QString &part = package.Parts()[i];
        if (!outline.calcChain.isEmpty() && part == outline.calcChain)
            continue;
        book.Begin(part);
        const auto sheet = sheetOfPart.find(part);
        if (part == outline.part)
            WriteXml(package, i, book, [&](XmlIn &in, QXmlStreamWriter &out) { CopyWorkbook(in, out, active); });
        else if (part == ContentTypesPart)
            WriteXml(package, i, book, [&](XmlIn &in, QXmlStreamWriter &out) {
                CopyContentTypes(in, out, outline.part, outline.calcChain);
            });
        else if (!outline.calcChain.isEmpty() && part == RelsOf(outline.part))
            WriteXml(package, i, book, [](XmlIn &in, QXmlStreamWriter &out) {
                CopyWithoutRelationship(in, out, QStringLiteral("/calcChain"));
            });
        else if (sheet != sheetOfPart.end())
            WriteXml(package, i, book, [&](XmlIn &in, QXmlStreamWriter &out) {
                WorksheetCopy(in, out, sheets[sheet->second], int(sheet->second) + 1 == active, part).Run();
            });
        else
            CopyRaw(package, i, book);
        book.End();
    }
    book.Close();
}

} // namespace

QString StoredFormula(const QString &formula)
{
    QString stored = formula.mid(1);
    bool quoted = false;
    for (QChar &c : stored) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted)
            c = c.toUpper();
    }
    return stored;
}

TemplateInfo ReadTemplate(const QString &templateFile)
{
    try {
        TemplateInfo info;
        info.fileName = templateFile;
        const QFileInfo file(templateFile);
        info.size = file.size();
        info.modified = file.lastModified();
        Package package(templateFile);
        auto outline = std::make_shared<const WorkbookOutline>(ReadOutline(package));
        CheckParts(package, *outline);
        for (const Sheet &sheet : outline->sheets)
            info.sheetNames << sheet.name;
        info.activeSheet = std::clamp(outline->activeTab + 1, 1, int(info.sheetNames.size()));
        info.outline = std::move(outline);
        return info;
    } catch (TemplateError &error) {
        error.SetFileName(templateFile);
        throw;
    }
}

void WriteFromTemplate(const TemplateInfo &checked, const std::vector<const Worksheet *> &sheets, int active,
                       const QString &fileName)
{
    try {
        CopyTemplate(checked, sheets, active, fileName);
    } catch (TemplateError &error) {
        error.SetFileName(checked.fileName);
        throw;
    }
}

} // namespace excel
