// Templates copied into new workbooks: the package is read and written a part at a time with
// minizip, the parts the copy changes (the workbook, its worksheets, its relationships, the
// content types) pass through as streams of XML events, every other part is copied as it is. No
// part is held whole, so a template costs memory by the piece, whatever its size or content.
#include "platform/excel/ooxml.h"

#include "platform/excel/excel.h"
#include "platform/win/sysutils.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <libxml/parser.h>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unzip.h>
#include <utility>
#include <zip.h>

#ifndef LIBXML_SAX1_ENABLED
#error "Templates are read through libxml2's first (SAX1) events, which keep the attributes in their order"
#endif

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
constexpr int SliceSize = 16 * 1024; // of a piece's text given to the XML parser at once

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
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (prologOnly_ && prologEnded_)
                return;
            const qsizetype mark = NextMark(text, i); // what comes before only counts
            Count(mark - i);
            if (mark == text.size())
                return;
            i = mark;
            const char16_t c = text[i].unicode();
            Count(1);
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

    // The first character from `from` on that the state looks at (the others only count).
    qsizetype NextMark(QStringView text, qsizetype from) const
    {
        const auto first = [&](auto isMark) {
            while (from < text.size() && !isMark(text[from].unicode()))
                ++from;
            return from;
        };
        switch (state_) {
        case State::Text:
            return prologEnded_ ? first([](char16_t c) { return c == u'<'; }) : from;
        case State::EndTag:
            return first([](char16_t c) { return c == u'>'; });
        case State::StartTag:
            return first([](char16_t c) { return c == u'"' || c == u'\'' || c == u'=' || c == u'>'; });
        case State::Quoted:
            return first([quote = quote_](char16_t c) { return c == quote; });
        default:
            return from;
        }
    }
    // Counts characters of the token being read.
    void Count(qsizetype characters)
    {
        length_ += characters;
        if (length_ > MaxTemplateToken && !prologOnly_)
            Fail(QStringLiteral("its part %1 holds a text or tag of more than %2 characters")
                     .arg(part_)
                     .arg(MaxTemplateToken),
                 part_);
    }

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

// ---- XML read ----

enum class XmlToken { StartElement, EndElement, Characters, CData, Comment, ProcessingInstruction, EndDocument };

struct XmlAttribute {
    QByteArrayView name, value;
};

// Messages of the parser: its errors are told with the part instead.
void Silent(void *, const char *, ...) {}

// An XML part read event by event as it unpacks, by libxml2's push parser in its first (SAX1)
// form: names as the file writes them, prefixes and all, and the attributes in the file's order,
// namespace declarations among them. Every text is reported, also text of blanks only; a text or
// CDATA section the parser gives in pieces is one event. Names and texts are in UTF-8 and hold
// until the next event. A part nested deeper than MaxTemplateDepth is refused as soon as it does.
// The parser is given the part as text, looked at before (Markup), in UTF-8 whatever the part
// declares: so it reads what was looked at, and follows no other encoding the part may declare
// (workbook parts are in UTF-8 or UTF-16). Its own bounds are lifted: a template is held to the
// layer's, and told of them.
class XmlIn {
public:
    XmlIn(Package &package, qsizetype index)
        : package_(package), part_(package.Parts()[index]), markup_(part_, false),
          parser_(xmlCreatePushParserCtxt(&Events(), this, nullptr, 0, nullptr), xmlFreeParserCtxt)
    {
        if (!parser_)
            throw std::bad_alloc();
        // Without NOENT the first form hands an "&" of an attribute value over as "&#38;". It
        // expands only the predefined entities: no handler records a declared one.
        xmlCtxtUseOptions(parser_.get(), XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_IGNORE_ENC | XML_PARSE_HUGE);
        package.Open(index);
    }
    XmlIn(Package &package, const QString &part) : XmlIn(package, package.IndexOf(part)) {}
    XmlIn(const XmlIn &) = delete;
    XmlIn &operator=(const XmlIn &) = delete;

    XmlToken Next()
    {
        if (current_ >= 0 && Token() == XmlToken::EndDocument)
            return XmlToken::EndDocument;
        ++current_;
        while (current_ >= Whole()) {
            if (failure_)
                throw *failure_;
            Feed();
        }
        if (Token() == XmlToken::StartElement)
            ++depth_;
        if (Token() == XmlToken::EndElement)
            --depth_;
        return Token();
    }

    XmlToken Token() const { return Current().token; }
    // The element's name, or the processing instruction's target.
    QByteArrayView Name() const { return View(Current().name); }
    bool Is(QByteArrayView name) const { return Name() == name; }
    // The characters, the comment, or the processing instruction's data (null when it has none).
    QByteArrayView Text() const { return View(Current().text); }
    qsizetype Attributes() const { return Current().attributes; }
    XmlAttribute AttributeAt(qsizetype i) const
    {
        const auto &[name, value] = attributes_[std::size_t(Current().firstAttribute + i)];
        return {View(name), View(value)};
    }
    // The attribute of the element just started; null when it has none of the name.
    QByteArrayView Attribute(QByteArrayView name) const
    {
        for (qsizetype i = 0; i < Attributes(); ++i)
            if (AttributeAt(i).name == name)
                return AttributeAt(i).value;
        return QByteArrayView();
    }
    // The elements open, with the one just started and without the one just ended: 1 on the
    // root element's level.
    int Depth() const { return depth_; }
    bool StartsChildOf(int level) const { return Token() == XmlToken::StartElement && depth_ == level + 1; }

private:
    struct Span {
        int offset = -1, size = 0; // in strings_; -1: null
    };
    struct Event {
        XmlToken token;
        Span name, text;
        int firstAttribute = 0, attributes = 0;
    };

    const Event &Current() const { return events_[std::size_t(current_)]; }
    QByteArrayView View(Span span) const
    {
        return span.offset < 0 ? QByteArrayView() : QByteArrayView(strings_.data() + span.offset, span.size);
    }

    // The events whole so far: a text at the end may go on in the next piece.
    qsizetype Whole() const
    {
        const bool mayGoOn = !events_.empty() && IsText(events_.back().token) && !ended_;
        return qsizetype(events_.size()) - (mayGoOn ? 1 : 0);
    }
    static bool IsText(XmlToken token) { return token == XmlToken::Characters || token == XmlToken::CData; }

    // Gives the parser the next slice of the part's text, or its end, after the events read are
    // dropped: each piece is looked at whole, and given in slices, so that the events of one are few.
    void Feed()
    {
        DropRead();
        if (given_ == utf8_.size()) {
            const QByteArray piece = package_.Read();
            const QString text = text_.Decode(piece);
            if (text_.HasError())
                Fail(QStringLiteral("the part %1 is not in UTF-8 or UTF-16").arg(part_), part_);
            markup_.Look(text);
            utf8_ = text.toUtf8();
            given_ = 0;
            ended_ = piece.isEmpty();
        }
        const qsizetype slice = std::min<qsizetype>(utf8_.size() - given_, SliceSize);
        if (xmlParseChunk(parser_.get(), utf8_.constData() + given_, int(slice), ended_) != 0 && !failure_) {
            const xmlError *error = xmlCtxtGetLastError(parser_.get());
            const QString reason = error && error->message ? QString::fromUtf8(error->message).trimmed() : QString();
            failure_ = TemplateError(TemplateError::Kind::Unusable, part_,
                                     QStringLiteral("the part %1 is not readable XML: %2").arg(part_, reason));
        }
        given_ += slice;
        if (ended_ && !failure_)
            Add(XmlToken::EndDocument);
    }
    // Drops the events read and what they hold; a text that may go on stays, first.
    void DropRead()
    {
        if (current_ < qsizetype(events_.size())) {
            Event text = events_.back();
            strings_.erase(0, std::size_t(text.text.offset));
            text.text.offset = 0;
            events_.assign(1, text);
        } else {
            events_.clear();
            strings_.clear();
        }
        attributes_.clear();
        current_ = 0;
    }

    Event &Add(XmlToken token)
    {
        events_.push_back(Event{token, {}, {}, 0, 0});
        return events_.back();
    }
    Span Store(const xmlChar *bytes, int size)
    {
        const Span span{int(strings_.size()), size};
        strings_.append(reinterpret_cast<const char *>(bytes), std::size_t(size));
        return span;
    }
    Span Store(const xmlChar *text) { return Store(text, int(std::strlen(reinterpret_cast<const char *>(text)))); }

    // ---- the parser's events ----

    static XmlIn &Of(void *context) { return *static_cast<XmlIn *>(context); }
    static void StartElement(void *context, const xmlChar *name, const xmlChar **attributes)
    {
        XmlIn &in = Of(context);
        if (++in.parsedDepth_ > MaxTemplateDepth) {
            in.failure_ = TemplateError(TemplateError::Kind::TooDeep, in.part_,
                                        QStringLiteral("its part %1 nests its elements more than %2 levels deep")
                                            .arg(in.part_)
                                            .arg(MaxTemplateDepth));
            xmlStopParser(in.parser_.get());
            return;
        }
        Event &event = in.Add(XmlToken::StartElement);
        event.name = in.Store(name);
        event.firstAttribute = int(in.attributes_.size());
        for (; attributes && attributes[0]; attributes += 2, ++event.attributes)
            in.attributes_.emplace_back(in.Store(attributes[0]), in.Store(attributes[1]));
    }
    static void EndElement(void *context, const xmlChar *)
    {
        --Of(context).parsedDepth_;
        Of(context).Add(XmlToken::EndElement);
    }
    static void Characters(void *context, const xmlChar *text, int size)
    {
        Of(context).AddText(XmlToken::Characters, text, size);
    }
    static void CData(void *context, const xmlChar *text, int size)
    {
        Of(context).AddText(XmlToken::CData, text, size);
    }
    // A text given in pieces is one event: its text is the last of the strings.
    void AddText(XmlToken token, const xmlChar *text, int size)
    {
        if (events_.empty() || events_.back().token != token)
            Add(token).text = Span{int(strings_.size()), 0};
        events_.back().text.size += Store(text, size).size;
    }
    static void Comment(void *context, const xmlChar *text)
    {
        XmlIn &in = Of(context);
        in.Add(XmlToken::Comment).text = in.Store(text);
    }
    static void Instruction(void *context, const xmlChar *target, const xmlChar *data)
    {
        XmlIn &in = Of(context);
        Event &event = in.Add(XmlToken::ProcessingInstruction);
        event.name = in.Store(target);
        if (data)
            event.text = in.Store(data);
    }
    static xmlSAXHandler &Events()
    {
        static xmlSAXHandler events = [] {
            xmlSAXHandler handler{};
            handler.initialized = 1; // the first form, which knows no namespaces
            handler.startElement = StartElement;
            handler.endElement = EndElement;
            handler.characters = Characters;
            handler.ignorableWhitespace = Characters;
            handler.cdataBlock = CData;
            handler.comment = Comment;
            handler.processingInstruction = Instruction;
            handler.warning = Silent;
            handler.error = Silent;
            handler.fatalError = Silent;
            return handler;
        }();
        return events;
    }

    Package &package_;
    QString part_;
    PartText text_;
    Markup markup_;
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> parser_;
    QByteArray utf8_;     // the text of the piece read last
    qsizetype given_ = 0; // of it to the parser
    std::string strings_; // the names and texts of the events
    std::vector<std::pair<Span, Span>> attributes_;
    std::vector<Event> events_;
    qsizetype current_ = -1; // in events_
    int depth_ = 0, parsedDepth_ = 0;
    bool ended_ = false;
    std::optional<TemplateError> failure_; // told once the events before it are read
};

// ---- the workbook's package ----

// The workbook written a part at a time, each part compressed as its bytes come (Begin, Write,
// End). A package that is not closed whole is removed.
class WorkbookPackage {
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
    }
    ~WorkbookPackage()
    {
        if (zip_) {
            zipClose(zip_, nullptr);
            QFile::remove(fileName_);
        }
    }
    WorkbookPackage(const WorkbookPackage &) = delete;
    WorkbookPackage &operator=(const WorkbookPackage &) = delete;

    void Begin(const QString &part)
    {
        errno = 0;
        Check(zipOpenNewFileInZip(zip_, part.toUtf8().constData(), &info_, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION) == ZIP_OK);
    }
    void Write(QByteArrayView bytes)
    {
        errno = 0;
        Check(zipWriteInFileInZip(zip_, bytes.data(), unsigned(bytes.size())) == ZIP_OK);
    }
    void End()
    {
        errno = 0;
        Check(zipCloseFileInZip(zip_) == ZIP_OK);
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

private:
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
    int systemError_ = 0;
};

// ---- XML written ----

// Text or an attribute's value as XML holds it, appended to `out`: the markup characters and
// carriage returns escaped (in a value also the tabs and line ends, which a reader would make
// spaces), the characters XML cannot hold left out.
void AppendEscaped(std::string &out, QByteArrayView text, bool value)
{
    qsizetype copied = 0; // the bytes before this one are in `out`, or left out
    const auto replace = [&](qsizetype at, qsizetype size, std::string_view with) {
        out.append(text.data() + copied, std::size_t(at - copied));
        out.append(with);
        copied = at + size;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '<')
            replace(i, 1, "&lt;");
        else if (c == '>')
            replace(i, 1, "&gt;");
        else if (c == '&')
            replace(i, 1, "&amp;");
        else if (c == '"')
            replace(i, 1, "&quot;");
        else if (value && c == '\t')
            replace(i, 1, "&#9;");
        else if (value && c == '\n')
            replace(i, 1, "&#10;");
        else if (c == '\r') // a reader makes a line end of it, also in text
            replace(i, 1, "&#13;");
        else if (uchar(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
            replace(i, 1, "");
        else if (c == '\xEF' && (text.sliced(i).startsWith("\xEF\xBF\xBE") ||
                                 text.sliced(i).startsWith("\xEF\xBF\xBF")))
            replace(i, 3, ""); // U+FFFE, U+FFFF
    }
    out.append(text.data() + copied, std::size_t(text.size() - copied));
}

// XML written in UTF-8 as a stream of events into a part of the workbook, a piece at a time, or
// held (without a package). Names are written as given; an element without content is closed as
// empty ("<row/>").
class XmlOut {
public:
    explicit XmlOut(WorkbookPackage *book = nullptr) : book_(book) {}

    void StartDocument() { bytes_ += R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"; }
    void EndDocument()
    {
        while (!opened_.empty())
            End();
        bytes_ += '\n';
        if (book_)
            book_->Write(Held());
        bytes_.clear();
    }
    void Start(QByteArrayView name)
    {
        EndStartTag();
        opened_.push_back(names_.size());
        Put(names_, name);
        bytes_ += '<';
        Put(bytes_, name);
        inStartTag_ = true;
    }
    void Attribute(QByteArrayView name, QByteArrayView value)
    {
        bytes_ += ' ';
        Put(bytes_, name);
        bytes_ += "=\"";
        AppendEscaped(bytes_, value, true);
        bytes_ += '"';
    }
    void End()
    {
        if (opened_.empty())
            return;
        if (inStartTag_) {
            bytes_ += "/>";
            inStartTag_ = false;
        } else {
            bytes_ += "</";
            bytes_.append(names_, opened_.back());
            bytes_ += '>';
        }
        names_.resize(opened_.back());
        opened_.pop_back();
        Pass();
    }
    void Characters(QByteArrayView text)
    {
        EndStartTag();
        AppendEscaped(bytes_, text, false);
        Pass();
    }
    void CData(QByteArrayView text)
    {
        EndStartTag();
        bytes_ += "<![CDATA[";
        Put(bytes_, text.toByteArray().replace("]]>", "]]]]><![CDATA[>"));
        bytes_ += "]]>";
        Pass();
    }
    void Comment(QByteArrayView text)
    {
        EndStartTag();
        bytes_ += "<!--";
        Put(bytes_, text);
        bytes_ += "-->";
        Pass();
    }
    // `data` null: the instruction has none.
    void Instruction(QByteArrayView target, QByteArrayView data)
    {
        EndStartTag();
        bytes_ += "<?";
        Put(bytes_, target);
        if (!data.isNull()) {
            bytes_ += ' ';
            Put(bytes_, data);
        }
        bytes_ += "?>";
        Pass();
    }
    // XML written by another XmlOut, as content of the element open.
    void Written(QByteArrayView xml)
    {
        if (xml.isEmpty())
            return;
        EndStartTag();
        Put(bytes_, xml);
        Pass();
    }
    // What is held (without a package).
    QByteArrayView Held() const { return QByteArrayView(bytes_.data(), qsizetype(bytes_.size())); }

private:
    static void Put(std::string &to, QByteArrayView bytes) { to.append(bytes.data(), std::size_t(bytes.size())); }
    void EndStartTag()
    {
        if (inStartTag_)
            bytes_ += '>';
        inStartTag_ = false;
    }
    // Passes the bytes on to the workbook by the piece.
    void Pass()
    {
        if (book_ && bytes_.size() >= std::size_t(PieceSize)) {
            book_->Write(Held());
            bytes_.clear();
        }
    }

    WorkbookPackage *book_;
    std::string bytes_;
    std::string names_;                // of the elements open, one after another
    std::vector<std::size_t> opened_; // where each begins in names_
    bool inStartTag_ = false;
};

// ---- XML events ----

// An element's attributes as the file has them, in UTF-8: what a copy changes or holds back.
using Attributes = std::vector<std::pair<std::string, std::string>>;

Attributes AttributesOf(const XmlIn &in)
{
    Attributes attributes;
    for (qsizetype i = 0; i < in.Attributes(); ++i) {
        const XmlAttribute a = in.AttributeAt(i);
        attributes.emplace_back(std::string(a.name.data(), std::size_t(a.name.size())),
                                std::string(a.value.data(), std::size_t(a.value.size())));
    }
    return attributes;
}

const std::string *Find(const Attributes &attributes, std::string_view name)
{
    for (const auto &[key, value] : attributes)
        if (key == name)
            return &value;
    return nullptr;
}

QString ValueOf(const Attributes &attributes, std::string_view name)
{
    const std::string *value = Find(attributes, name);
    return value ? QString::fromStdString(*value) : QString();
}

// Sets the attribute in its place, or last when it is new.
void Set(Attributes &attributes, std::string_view name, const QString &value)
{
    for (auto &[key, old] : attributes)
        if (key == name) {
            old = value.toStdString();
            return;
        }
    attributes.emplace_back(name, value.toStdString());
}

void Remove(Attributes &attributes, std::string_view name)
{
    std::erase_if(attributes, [&](const auto &a) { return a.first == name; });
}

void WriteStart(XmlOut &out, QByteArrayView name, const Attributes &attributes)
{
    out.Start(name);
    for (const auto &[key, value] : attributes)
        out.Attribute(QByteArrayView(key.data(), qsizetype(key.size())),
                      QByteArrayView(value.data(), qsizetype(value.size())));
}

void WriteTextElement(XmlOut &out, QByteArrayView name, const QString &text)
{
    out.Start(name);
    out.Characters(text.toUtf8());
    out.End();
}

// "x:" of "x:row", "" of "row".
QByteArray PrefixOf(QByteArrayView name)
{
    return name.first(name.indexOf(':') + 1).toByteArray();
}

QByteArrayView LocalName(QByteArrayView name)
{
    return name.sliced(name.indexOf(':') + 1);
}

// Writes the event the reader stands on as it is. Text outside the root element is left out; the
// declaration is the writer's own.
void CopyEvent(const XmlIn &in, XmlOut &out)
{
    switch (in.Token()) {
    case XmlToken::StartElement:
        out.Start(in.Name());
        for (qsizetype i = 0; i < in.Attributes(); ++i)
            out.Attribute(in.AttributeAt(i).name, in.AttributeAt(i).value);
        break;
    case XmlToken::EndElement:
        out.End();
        break;
    case XmlToken::Characters:
        if (in.Depth() > 0)
            out.Characters(in.Text());
        break;
    case XmlToken::CData:
        out.CData(in.Text());
        break;
    case XmlToken::Comment:
        out.Comment(in.Text());
        break;
    case XmlToken::ProcessingInstruction:
        out.Instruction(in.Name(), in.Text());
        break;
    case XmlToken::EndDocument:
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
void CopyContent(XmlIn &in, XmlOut &out)
{
    Inside(in, [&] { CopyEvent(in, out); });
    CopyEvent(in, out);
}

void CopyElement(XmlIn &in, XmlOut &out)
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
void CopyPart(XmlIn &in, XmlOut &out, const std::function<void(const QByteArray &prefix)> &element,
              const std::function<void(const QByteArray &prefix)> &end)
{
    QByteArray prefix; // of the root element's name ("" or "x:"), under which its elements are found and made
    out.StartDocument();
    while (in.Next() != XmlToken::EndDocument) {
        if (in.Token() == XmlToken::StartElement && in.Depth() == 1)
            prefix = PrefixOf(in.Name());
        if (in.StartsChildOf(1)) {
            element(prefix);
            continue;
        }
        if (in.Token() == XmlToken::EndElement && in.Depth() == 0)
            end(prefix);
        CopyEvent(in, out);
    }
    out.EndDocument();
}

// An element the schema puts among the first children of the root, made where it belongs when
// the template has none there: before the first child of the root's namespace that is not in
// `before` (or at the root's end), unless that child is the element. Children of other namespaces
// have no place in the schema's order, and decide nothing.
struct Placement {
    QByteArray name;
    QByteArrayList before;
    bool settled = false;

    // Whether the element is to be made before `child` (empty: the root's end), once.
    bool Due(QByteArrayView child, const QByteArray &prefix)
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
    while (in.Next() != XmlToken::EndDocument) {
        if (in.Token() != XmlToken::StartElement || LocalName(in.Name()) != "Relationship")
            continue;
        if (++count > MaxTemplateRelationships)
            Fail(QStringLiteral("its part %1 holds more than %2 relationships").arg(part).arg(MaxTemplateRelationships),
                 part);
        const Attributes a = AttributesOf(in);
        if (ValueOf(a, "TargetMode") == QLatin1String("External"))
            continue;
        const QString target = ValueOf(a, "Target");
        const Relationship r{ValueOf(a, "Id"), ValueOf(a, "Type"),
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
    QByteArray prefix;
    bool sheetsRead = false, viewsRead = false;
    while (in.Next() != XmlToken::EndDocument) {
        if (in.Token() == XmlToken::StartElement && in.Depth() == 1)
            prefix = PrefixOf(in.Name());
        if (!in.StartsChildOf(1))
            continue;
        const QByteArray name = in.Name().toByteArray();
        if (name == prefix + "sheets" && !sheetsRead) {
            sheetsRead = true;
            Inside(in, [&] {
                if (!in.StartsChildOf(2))
                    return;
                if (outline.sheets.size() == std::size_t(MaxTemplateSheets))
                    Fail(QStringLiteral("it lists more than %1 sheets").arg(MaxTemplateSheets));
                const Attributes attributes = AttributesOf(in);
                Sheet sheet{ValueOf(attributes, "name"), QString(), QString(), true};
                // its relationship: the attribute "id" in the relationships' namespace, whatever its prefix
                for (const auto &[key, value] : attributes)
                    if (key.ends_with(":id") && sheet.relationship.isEmpty())
                        sheet.relationship = QString::fromStdString(value);
                outline.sheets.push_back(sheet);
            });
        } else if (name == prefix + "bookViews" && !viewsRead) {
            viewsRead = true;
            bool first = true;
            Inside(in, [&] {
                if (first && in.StartsChildOf(2) && in.Is(prefix + "workbookView")) {
                    first = false;
                    outline.activeTab = ValueOf(AttributesOf(in), "activeTab").toInt();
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
    void Add(const XmlIn &in) { CopyEvent(in, held_); }
    // Writes them into the element `out` has just started.
    void WriteTo(XmlOut &out) const { out.Written(held_.Held()); }

private:
    XmlOut held_;
};

// A worksheet copied with the cells written into it: they take their places among the template's
// rows and cells, the template's own cells are kept (its formulas without the results saved with
// them, so that every reader computes them from the cells written: a reader that keeps saved
// results, the file's request to recalculate notwithstanding, would show the template's old
// ones), the sheet is marked as the one shown first or not, and its dimension covers the cells.
class WorksheetCopy {
public:
    WorksheetCopy(XmlIn &in, XmlOut &out, const Worksheet *cells, bool active, const QString &part)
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
        CopyPart(in_, out_, [this](const QByteArray &prefix) { Child(prefix); },
                 [this](const QByteArray &prefix) {
                     if (views_.Due({}, prefix) && active_)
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
    void Child(const QByteArray &prefix)
    {
        if (prefix_ != prefix || rowName_.isEmpty()) {
            prefix_ = prefix;
            rowName_ = prefix + "row";
            cellName_ = prefix + "c";
            formulaName_ = prefix + "f";
            valueName_ = prefix + "v";
        }
        const QByteArray name = in_.Name().toByteArray();
        if (views_.Due(name, prefix_) && active_)
            NewViews(prefix_);
        if (name == prefix_ + "sheetViews" && !viewsSeen_) {
            viewsSeen_ = true;
            Views();
        } else if (name == prefix_ + "dimension" && !dimensionSeen_ && !cells_.empty()) {
            dimensionSeen_ = true;
            Dimension();
        } else if (name == prefix_ + "cols" && !colsSeen_) {
            colsSeen_ = true;
            Columns();
        } else if (name == prefix_ + "sheetData" && !dataSeen_) {
            dataSeen_ = true;
            SheetData();
        } else {
            CopyElement(in_, out_);
        }
    }

    void NewViews(const QByteArray &prefix)
    {
        out_.Start(prefix + "sheetViews");
        WriteStart(out_, prefix + "sheetView",
                   {{"tabSelected", "1"}, {"workbookViewId", "0"}});
        out_.End();
        out_.End();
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
                Set(view, "tabSelected", QStringLiteral("1"));
            else
                Remove(view, "tabSelected");
            WriteStart(out_, in_.Name(), view);
            CopyContent(in_, out_);
        });
        CopyEvent(in_, out_);
    }

    void Dimension()
    {
        Attributes dimension = AttributesOf(in_);
        int top = top_, left = left_, bottom = bottom_, right = right_;
        const QStringList corners = ValueOf(dimension, "ref").split(QLatin1Char(':'));
        const auto first = ParseCell(corners.value(0)), last = ParseCell(corners.value(corners.size() - 1));
        if (first.first && last.first) {
            top = std::min(top, first.first);
            left = std::min(left, first.second);
            bottom = std::max(bottom, last.first);
            right = std::max(right, last.second);
        }
        Set(dimension, "ref", CellName(top, left) + QLatin1Char(':') + CellName(bottom, right));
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
                const int min = ValueOf(range, "min").toInt();
                const int max = ValueOf(range, "max").toInt();
                for (const auto &[place, cell] : cells_)
                    if (min <= place.second && place.second <= max && !columnStyles_.count(place.second))
                        columnStyles_[place.second] = ValueOf(range, "style");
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
            const QByteArrayView r = in_.Attribute("r");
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
        Set(row, "r", QString::number(index));
        Remove(row, "spans"); // a hint that may no longer hold
        const bool styled = ValueOf(row, "customFormat") == QLatin1String("1") &&
                            Find(row, "s");
        const QString rowStyle = ValueOf(row, "s");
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
            const QByteArrayView r = in_.Attribute("r");
            const int column = r.isNull() ? previous + 1 : ParseCell(QString::fromUtf8(r)).second;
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
            WriteStart(out_, rowName_, {{"r", std::to_string(row)}});
            NewCellsBefore(row, INT_MAX, [&](int column) { return columnStyles_[column]; });
            out_.End();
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
                Set(c, "s", s);
            WriteCell(c, row, next_->first.second, next_->second);
        }
    }

    // A cell of the template kept; a formula (which comes first in a cell) loses its saved result.
    void KeptCell()
    {
        Attributes c = AttributesOf(in_);
        HeldBack heldBack; // what comes before the cell's first element
        bool started = false, formula = false;
        const auto start = [&] {
            if (formula) { // a formula's cell loses the type of its saved result and its metadata
                Remove(c, "t");
                Remove(c, "vm");
            }
            WriteStart(out_, cellName_, c);
            heldBack.WriteTo(out_);
            started = true;
        };
        Inside(in_, [&] {
            if (!started && in_.Token() != XmlToken::StartElement) {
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
            const QString kind = ValueOf(f, "t");
            if ((kind == QLatin1String("shared") && Find(f, "ref")) || kind == QLatin1String("array"))
                Fail(QStringLiteral("its cell %1 holds a formula that other cells share")
                         .arg(ValueOf(c, "r")));
        });
        for (const char *attribute : {"t", "cm", "vm", "ph"})
            Remove(c, attribute);
        WriteCell(c, row, column, cell);
    }

    void WriteCell(Attributes c, int row, int column, const Cell &cell)
    {
        Set(c, "r", CellName(row, column));
        // an empty text empties the cell, as it does in the spreadsheet program
        const bool text = cell.formula.isEmpty() && cell.value.typeId() == QMetaType::QString;
        if (text && !cell.value.toString().isEmpty())
            Set(c, "t", QStringLiteral("inlineStr"));
        WriteStart(out_, cellName_, c);
        if (!cell.formula.isEmpty()) {
            WriteTextElement(out_, formulaName_, StoredFormula(cell.formula));
            WriteTextElement(out_, valueName_, NumberText(cell.value));
        } else if (text && !cell.value.toString().isEmpty()) {
            out_.Start(prefix_ + "is");
            out_.Start(prefix_ + "t");
            out_.Attribute("xml:space", "preserve");
            out_.Characters(cell.value.toString().toUtf8());
            out_.End();
            out_.End();
        } else if (!text && cell.value.isValid()) {
            WriteTextElement(out_, valueName_, NumberText(cell.value));
        }
        out_.End();
    }

    XmlIn &in_;
    XmlOut &out_;
    const Cells &cells_;
    Cells::const_iterator next_; // the first cell not written yet
    bool active_;
    QString part_;
    QByteArray prefix_, rowName_, cellName_, formulaName_, valueName_;
    int top_ = 0, left_ = 0, bottom_ = 0, right_ = 0; // the corners of the cells written
    std::map<int, QString> columnStyles_;
    Placement views_{"sheetViews", {"sheetPr", "dimension"}};
    bool viewsSeen_ = false, dimensionSeen_ = false, colsSeen_ = false, dataSeen_ = false;
};

// The workbook shows sheet `active` first and recalculates when opened, also when the template was
// saved for manual calculation.
void CopyWorkbook(XmlIn &in, XmlOut &out, int active)
{
    Placement views{"bookViews", {"fileVersion", "fileSharing", "workbookPr", "workbookProtection"}};
    Placement calc{"calcPr",
                   {"fileVersion", "fileSharing", "workbookPr", "workbookProtection", "bookViews", "sheets",
                    "functionGroups", "externalReferences", "definedNames"}};
    const QString activeTab = QString::number(active - 1);
    bool viewsSeen = false, calcSeen = false;
    const auto make = [&](QByteArrayView child, const QByteArray &prefix) {
        if (views.Due(child, prefix)) {
            out.Start(prefix + "bookViews");
            WriteStart(out, prefix + "workbookView", {{"activeTab", activeTab.toStdString()}});
            out.End();
            out.End();
        }
        if (calc.Due(child, prefix)) {
            WriteStart(out, prefix + "calcPr", {{"fullCalcOnLoad", "1"}});
            out.End();
        }
    };
    const auto element = [&](const QByteArray &prefix) {
        const QByteArray name = in.Name().toByteArray();
        make(name, prefix);
        if (name == prefix + "bookViews" && !viewsSeen) {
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
                Set(view, "activeTab", activeTab);
                if (ValueOf(view, "firstSheet").toInt() > active - 1)
                    Remove(view, "firstSheet");
                WriteStart(out, in.Name(), view);
                CopyContent(in, out);
            });
            CopyEvent(in, out);
        } else if (name == prefix + "calcPr" && !calcSeen) {
            calcSeen = true;
            Attributes calcPr = AttributesOf(in);
            Set(calcPr, "fullCalcOnLoad", QStringLiteral("1"));
            if (ValueOf(calcPr, "calcMode") == QLatin1String("manual"))
                Remove(calcPr, "calcMode");
            WriteStart(out, name, calcPr);
            CopyContent(in, out);
        } else {
            CopyElement(in, out);
        }
    };
    CopyPart(in, out, element, [&](const QByteArray &prefix) { make({}, prefix); });
}

// The template's content types with the workbook's main part that of a workbook, without the
// part `dropped`.
void CopyContentTypes(XmlIn &in, XmlOut &out, const QString &workbook, const QString &dropped)
{
    const auto element = [&](const QByteArray &) {
        Attributes type = AttributesOf(in);
        const QString part = ValueOf(type, "PartName");
        if (part == QLatin1Char('/') + workbook) {
            const QString contentType = ValueOf(type, "ContentType");
            if (contentType != TemplateType && contentType != WorkbookType)
                Fail(QStringLiteral("workbooks of the type %1 cannot be made from a template").arg(contentType));
            Set(type, "ContentType", WorkbookType);
            WriteStart(out, in.Name(), type);
            CopyContent(in, out);
        } else if (!dropped.isEmpty() && part == QLatin1Char('/') + dropped) {
            SkipElement(in);
        } else {
            CopyElement(in, out);
        }
    };
    CopyPart(in, out, element, [](const QByteArray &) {});
}

void CopyWithoutRelationship(XmlIn &in, XmlOut &out, const QString &type)
{
    const auto element = [&](const QByteArray &) {
        if (ValueOf(AttributesOf(in), "Type").endsWith(type))
            SkipElement(in);
        else
            CopyElement(in, out);
    };
    CopyPart(in, out, element, [](const QByteArray &) {});
}

// Writes the part at `index` of the template through `copy` into the workbook.
void WriteXml(Package &package, qsizetype index, WorkbookPackage &book,
              const std::function<void(XmlIn &, XmlOut &)> &copy)
{
    XmlIn in(package, index);
    XmlOut out(&book);
    copy(in, out);
}

void CopyRaw(Package &package, qsizetype index, WorkbookPackage &book)
{
    package.Open(index);
    for (QByteArray piece = package.Read(); !piece.isEmpty(); piece = package.Read())
        book.Write(piece);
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
            WriteXml(package, i, book, [&](XmlIn &in, XmlOut &out) { CopyWorkbook(in, out, active); });
        else if (part == ContentTypesPart)
            WriteXml(package, i, book, [&](XmlIn &in, XmlOut &out) {
                CopyContentTypes(in, out, outline.part, outline.calcChain);
            });
        else if (!outline.calcChain.isEmpty() && part == RelsOf(outline.part))
            WriteXml(package, i, book, [](XmlIn &in, XmlOut &out) {
                CopyWithoutRelationship(in, out, QStringLiteral("/calcChain"));
            });
        else if (sheet != sheetOfPart.end())
            WriteXml(package, i, book, [&](XmlIn &in, XmlOut &out) {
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
