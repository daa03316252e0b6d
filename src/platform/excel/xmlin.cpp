#include "platform/excel/xmlin.h"

#include "platform/excel/templatepackage.h"

#include <algorithm>
#include <cstring>
#include <new>

#ifndef LIBXML_SAX1_ENABLED
#error "Templates are read through libxml2's first (SAX1) events, which keep the attributes in their order"
#endif

namespace excel::ooxml {

namespace {

constexpr int SliceSize = 16 * 1024; // of a piece's text given to the XML parser at once

// Messages of the parser: its errors are told with the part instead.
void Silent(void *, const char *, ...) {}

} // namespace

PushParser NewPushParser(xmlSAXHandler &events, void *context, int options)
{
    PushParser parser(xmlCreatePushParserCtxt(&events, context, nullptr, 0, nullptr), xmlFreeParserCtxt);
    if (!parser)
        throw std::bad_alloc();
    xmlCtxtUseOptions(parser.get(), XML_PARSE_NONET | options);
    return parser;
}

QString ParserError(xmlParserCtxtPtr parser)
{
    const xmlError *error = xmlCtxtGetLastError(parser);
    return error && error->message ? QString::fromUtf8(error->message).trimmed() : QString();
}

// ---- XmlIn ----

XmlIn::XmlIn(TemplatePackage &package, qsizetype index)
    : package_(package), part_(package.Parts()[index]), text_(part_), markup_(part_),
      // Without NOENT the first form hands an "&" of an attribute value over as "&#38;". It
      // expands only the predefined entities: no handler records a declared one.
      parser_(NewPushParser(Events(), this, XML_PARSE_NOENT | XML_PARSE_IGNORE_ENC | XML_PARSE_HUGE))
{
    package.Open(index);
}

XmlIn::XmlIn(TemplatePackage &package, const QString &part) : XmlIn(package, package.IndexOf(part)) {}

XmlToken XmlIn::Next()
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

QByteArrayView XmlIn::Attribute(QByteArrayView name) const
{
    for (qsizetype i = 0; i < Attributes(); ++i)
        if (AttributeAt(i).name == name)
            return AttributeAt(i).value;
    return QByteArrayView();
}

// The events whole so far: a text at the end may go on in the next piece.
qsizetype XmlIn::Whole() const
{
    const bool mayGoOn = !events_.empty() && IsText(events_.back().token) && !ended_;
    return qsizetype(events_.size()) - (mayGoOn ? 1 : 0);
}

// Gives the parser the next slice of the part's text, or its end, after the events read are
// dropped: each piece is looked at whole, and given in slices, so that the events of one are few.
void XmlIn::Feed()
{
    DropRead();
    if (given_ == utf8_.size()) {
        const QByteArray piece = package_.Read();
        const QString text = text_.Decode(piece);
        markup_.Look(text);
        utf8_ = text.toUtf8();
        given_ = 0;
        ended_ = piece.isEmpty();
    }
    const qsizetype slice = std::min<qsizetype>(utf8_.size() - given_, SliceSize);
    if (xmlParseChunk(parser_.get(), utf8_.constData() + given_, int(slice), ended_) != 0 && !failure_)
        failure_ = TemplateError(TemplateError::Kind::Unusable, part_,
                                 QStringLiteral("the part %1 is not readable XML: %2").arg(part_, ParserError(parser_.get())));
    given_ += slice;
    if (ended_ && !failure_)
        Add(XmlToken::EndDocument);
}

// Drops the events read and what they hold; a text that may go on stays, first.
void XmlIn::DropRead()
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

XmlIn::Event &XmlIn::Add(XmlToken token)
{
    events_.push_back(Event{token, {}, {}, 0, 0});
    return events_.back();
}

XmlIn::Span XmlIn::Store(const xmlChar *bytes, int size)
{
    const Span span{int(strings_.size()), size};
    strings_.append(reinterpret_cast<const char *>(bytes), std::size_t(size));
    return span;
}

XmlIn::Span XmlIn::Store(const xmlChar *text)
{
    return Store(text, int(std::strlen(reinterpret_cast<const char *>(text))));
}

// A text given in pieces is one event: its text is the last of the strings.
void XmlIn::AddText(XmlToken token, const xmlChar *text, int size)
{
    if (events_.empty() || events_.back().token != token)
        Add(token).text = Span{int(strings_.size()), 0};
    events_.back().text.size += Store(text, size).size;
}

// ---- the parser's events ----

void XmlIn::StartElement(void *context, const xmlChar *name, const xmlChar **attributes)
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

void XmlIn::EndElement(void *context, const xmlChar *)
{
    --Of(context).parsedDepth_;
    Of(context).Add(XmlToken::EndElement);
}

void XmlIn::Characters(void *context, const xmlChar *text, int size)
{
    Of(context).AddText(XmlToken::Characters, text, size);
}

void XmlIn::CData(void *context, const xmlChar *text, int size)
{
    Of(context).AddText(XmlToken::CData, text, size);
}

void XmlIn::Comment(void *context, const xmlChar *text)
{
    XmlIn &in = Of(context);
    in.Add(XmlToken::Comment).text = in.Store(text);
}

void XmlIn::Instruction(void *context, const xmlChar *target, const xmlChar *data)
{
    XmlIn &in = Of(context);
    Event &event = in.Add(XmlToken::ProcessingInstruction);
    event.name = in.Store(target);
    if (data)
        event.text = in.Store(data);
}

xmlSAXHandler &XmlIn::Events()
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

} // namespace excel::ooxml
