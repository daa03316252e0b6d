#pragma once
// The XML writer: the parts a copy changes, written a piece at a time into the workbook.
#include <QByteArrayView>
#include <cstddef>
#include <string>
#include <vector>

namespace excel::ooxml {

class PackageWriter;

// XML written in UTF-8 as a stream of events into a part of the workbook, a piece at a time, or
// held (without a package). Names are written as given; an element without content is closed as
// empty ("<row/>"); markup characters and carriage returns are escaped, in an attribute's value
// also tabs and line feeds, and characters XML cannot hold are left out.
// (libxml2's xmlTextWriter would write a line end after the declaration, so pages would not keep
// the bytes they have, and it passes control characters through into a part no reader opens.)
class XmlOut {
public:
    explicit XmlOut(PackageWriter *book = nullptr) : book_(book) {}

    void StartDocument();
    void EndDocument();
    void Start(QByteArrayView name);
    void Attribute(QByteArrayView name, QByteArrayView value);
    void End();
    void Characters(QByteArrayView text);
    void CData(QByteArrayView text);
    void Comment(QByteArrayView text);
    // `data` null: the instruction has none.
    void Instruction(QByteArrayView target, QByteArrayView data);
    // XML written by another XmlOut, as content of the element open.
    void Written(QByteArrayView xml);
    // What is held (without a package).
    QByteArrayView Held() const { return QByteArrayView(bytes_.data(), qsizetype(bytes_.size())); }

private:
    static void Put(std::string &to, QByteArrayView bytes) { to.append(bytes.data(), std::size_t(bytes.size())); }
    void EndStartTag();
    void Pass();

    PackageWriter *book_;
    std::string bytes_;
    std::string names_;               // of the elements open, one after another
    std::vector<std::size_t> opened_; // where each begins in names_
    bool inStartTag_ = false;
};

} // namespace excel::ooxml
