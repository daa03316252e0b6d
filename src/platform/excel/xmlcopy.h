#pragma once
// XML events passed from the reader to the writer: the pieces both copies are made of.
#include "platform/excel/xmlin.h"
#include "platform/excel/xmlout.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace excel::ooxml {

// An element's attributes as the file has them, in UTF-8: what a copy changes or holds back.
using Attributes = std::vector<std::pair<std::string, std::string>>;

Attributes AttributesOf(const XmlIn &in);
const std::string *Find(const Attributes &attributes, std::string_view name);
QString ValueOf(const Attributes &attributes, std::string_view name);
// Sets the attribute in its place, or last when it is new.
void Set(Attributes &attributes, std::string_view name, const QString &value);
void Remove(Attributes &attributes, std::string_view name);

void WriteStart(XmlOut &out, QByteArrayView name, const Attributes &attributes);
void WriteTextElement(XmlOut &out, QByteArrayView name, const QString &text);

// "x:" of "x:row", "" of "row".
QByteArray PrefixOf(QByteArrayView name);
QByteArrayView LocalName(QByteArrayView name);

// Writes the event the reader stands on as it is. Text outside the root element is left out; the
// declaration is the writer's own.
void CopyEvent(const XmlIn &in, XmlOut &out);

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
void CopyContent(XmlIn &in, XmlOut &out);
void CopyElement(XmlIn &in, XmlOut &out);
void SkipElement(XmlIn &in);

// Copies the part event by event: `element` is given each child of the root element and writes
// it (reading past it); `end` runs before the root's end is written.
void CopyPart(XmlIn &in, XmlOut &out, const std::function<void(const QByteArray &prefix)> &element,
              const std::function<void(const QByteArray &prefix)> &end);

// An element the schema puts among the first children of the root, made where it belongs when
// the template has none there: before the first child of the root's namespace that is not in
// `before` (or at the root's end), unless that child is the element. Children of other namespaces
// have no place in the schema's order, and decide nothing.
struct Placement {
    QByteArray name;
    QByteArrayList before;
    bool settled = false;

    // Whether the element is to be made before `child` (empty: the root's end), once.
    bool Due(QByteArrayView child, const QByteArray &prefix);
};

} // namespace excel::ooxml
