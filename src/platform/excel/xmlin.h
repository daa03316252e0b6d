#pragma once
// The XML reader: a part of the template read event by event as it unpacks, and the set-up of
// libxml2's push parser that the read-back of written workbooks shares.
#include "platform/excel/excel.h"
#include "platform/excel/markup.h"
#include "platform/excel/parttext.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <libxml/parser.h>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace excel::ooxml {

class TemplatePackage;

using PushParser = std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)>;
// A push parser that gives its events to `events` with `context`, read with `options`
// (XML_PARSE_...), never from the network.
PushParser NewPushParser(xmlSAXHandler &events, void *context, int options);
// What the parser last found wrong, in its words.
QString ParserError(xmlParserCtxtPtr parser);

enum class XmlToken { StartElement, EndElement, Characters, CData, Comment, ProcessingInstruction, EndDocument };

struct XmlAttribute {
    QByteArrayView name, value;
};

// An XML part read event by event as it unpacks, by libxml2's push parser in its first (SAX1)
// form: names as the file writes them, prefixes and all, and the attributes in the file's order,
// namespace declarations among them. Every text is reported, also text of blanks only; a text or
// CDATA section the parser gives in pieces is one event. Names and texts are in UTF-8 and hold
// until the next event. A part nested deeper than MaxTemplateDepth is refused as soon as it does.
// The parser is given the part as text (PartText), looked at before (Markup), in UTF-8, and told
// to ignore the encoding declared: so it reads what was looked at. Its own bounds are lifted: a
// template is held to the layer's, and told of them.
class XmlIn {
public:
    XmlIn(TemplatePackage &package, qsizetype index);
    XmlIn(TemplatePackage &package, const QString &part);
    XmlIn(const XmlIn &) = delete;
    XmlIn &operator=(const XmlIn &) = delete;

    XmlToken Next();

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
    QByteArrayView Attribute(QByteArrayView name) const;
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
    qsizetype Whole() const;
    static bool IsText(XmlToken token) { return token == XmlToken::Characters || token == XmlToken::CData; }
    void Feed();
    void DropRead();
    Event &Add(XmlToken token);
    Span Store(const xmlChar *bytes, int size);
    Span Store(const xmlChar *text);
    void AddText(XmlToken token, const xmlChar *text, int size);

    // the parser's events
    static XmlIn &Of(void *context) { return *static_cast<XmlIn *>(context); }
    static void StartElement(void *context, const xmlChar *name, const xmlChar **attributes);
    static void EndElement(void *context, const xmlChar *);
    static void Characters(void *context, const xmlChar *text, int size);
    static void CData(void *context, const xmlChar *text, int size);
    static void Comment(void *context, const xmlChar *text);
    static void Instruction(void *context, const xmlChar *target, const xmlChar *data);
    static xmlSAXHandler &Events();

    TemplatePackage &package_;
    QString part_;
    PartText text_;
    Markup markup_;
    PushParser parser_;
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

} // namespace excel::ooxml
