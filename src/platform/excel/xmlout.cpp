#include "platform/excel/xmlout.h"

#include "platform/excel/package.h"

#include <QByteArray>
#include <string_view>

namespace excel::ooxml {

namespace {

constexpr std::size_t PieceSize = 64 * 1024;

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

} // namespace

void XmlOut::StartDocument()
{
    bytes_ += R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
}

void XmlOut::EndDocument()
{
    while (!opened_.empty())
        End();
    bytes_ += '\n';
    if (book_)
        book_->Write(Held());
    bytes_.clear();
}

void XmlOut::Start(QByteArrayView name)
{
    EndStartTag();
    opened_.push_back(names_.size());
    Put(names_, name);
    bytes_ += '<';
    Put(bytes_, name);
    inStartTag_ = true;
}

void XmlOut::Attribute(QByteArrayView name, QByteArrayView value)
{
    bytes_ += ' ';
    Put(bytes_, name);
    bytes_ += "=\"";
    AppendEscaped(bytes_, value, true);
    bytes_ += '"';
}

void XmlOut::End()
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

void XmlOut::Characters(QByteArrayView text)
{
    EndStartTag();
    AppendEscaped(bytes_, text, false);
    Pass();
}

void XmlOut::CData(QByteArrayView text)
{
    EndStartTag();
    bytes_ += "<![CDATA[";
    Put(bytes_, text.toByteArray().replace("]]>", "]]]]><![CDATA[>"));
    bytes_ += "]]>";
    Pass();
}

void XmlOut::Comment(QByteArrayView text)
{
    EndStartTag();
    bytes_ += "<!--";
    Put(bytes_, text);
    bytes_ += "-->";
    Pass();
}

void XmlOut::Instruction(QByteArrayView target, QByteArrayView data)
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

void XmlOut::Written(QByteArrayView xml)
{
    if (xml.isEmpty())
        return;
    EndStartTag();
    Put(bytes_, xml);
    Pass();
}

void XmlOut::EndStartTag()
{
    if (inStartTag_)
        bytes_ += '>';
    inStartTag_ = false;
}

// Passes the bytes on to the workbook by the piece.
void XmlOut::Pass()
{
    if (book_ && bytes_.size() >= PieceSize) {
        book_->Write(Held());
        bytes_.clear();
    }
}

} // namespace excel::ooxml
