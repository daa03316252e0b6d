#include "platform/excel/xmlcopy.h"

namespace excel::ooxml {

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

bool Placement::Due(QByteArrayView child, const QByteArray &prefix)
{
    if (settled || (!child.isEmpty() && (PrefixOf(child) != prefix || before.contains(LocalName(child)))))
        return false;
    settled = true;
    return child != prefix + name;
}

} // namespace excel::ooxml
