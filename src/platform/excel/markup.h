#pragma once
// The look-ahead scanner: a part's text looked at before the XML reader is given it.
#include <QString>
#include <QStringView>
#include <QtGlobal>

namespace excel::ooxml {

// A part's text looked at before the XML reader is given it, so that the reader never gets what
// would cost it more than the part's size: a document type (whose entities it would expand), a
// start tag of more than MaxTemplateAttributes attributes (it checks each against all before
// it), or a text, tag or comment of more than MaxTemplateToken characters (it holds one whole).
// Markup is found as XML finds it; what is no XML the reader refuses anyway. What it refuses
// throws TemplateError naming the part. Only the parts the reader is given are looked at.
class Markup {
public:
    explicit Markup(const QString &part) : part_(part) {}

    void Look(QStringView text);

private:
    enum class State { Text, Open, Declaration, Comment, CData, Instruction, EndTag, StartTag, Quoted };

    qsizetype NextMark(QStringView text, qsizetype from) const;
    void Count(qsizetype characters);
    void Begin(State state);
    void EndAfter(char16_t c, char16_t mark, int count);

    QString part_;
    State state_ = State::Text;
    qint64 length_ = 0; // of the token being read
    int marks_ = 0, attributes_ = 0;
    char16_t quote_ = 0;
    bool prologEnded_ = false;
};

} // namespace excel::ooxml
