/*
 * Runs a part's text through a state machine and throws as soon as it meets something the XML
 * reader must not be given. For each step in Look, NextMark skips to the next character the
 * current state cares about, Count adds the skipped ones to the token's length, and the switch
 * picks the next state. State, length, attribute count and open quote last between calls, so a tag
 * may be split over two pieces; each part therefore needs a Markup of its own, fed in order.
 */
#include "platform/excel/markup.h"

#include "platform/excel/excel.h"

namespace excel::ooxml {

namespace {

// The texts begin with "its part" because TemplateError::SetFileName later puts the template's
// name before them.
[[noreturn]] void Refuse(const QString &text, const QString &part)
{
    throw TemplateError(TemplateError::Kind::Unusable, part, text);
}

} // namespace

void Markup::Look(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype mark = NextMark(text, i); // what comes before only counts
        Count(mark - i);
        if (mark == text.size())
            return;
        i = mark;
        const char16_t c = text[i].unicode();
        // Counted before the switch, so the mark that ends a token still belongs to it: a text of
        // 1,048,575 characters and its "<" just reach the limit.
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
                Refuse(QStringLiteral("its part %1 declares a document type, which workbook parts do not").arg(part_),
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
            // Inside quotes "=" and ">" are plain text, so a value neither adds attributes nor
            // ends the tag. The state changes without Begin, which keeps the tag's length and
            // attribute count running through its values.
            if (c == u'"' || c == u'\'') {
                quote_ = c;
                state_ = State::Quoted;
            } else if (c == u'=' && ++attributes_ > MaxTemplateAttributes) {
                Refuse(QStringLiteral("its part %1 has a tag of more than %2 attributes")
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

// The first character from `from` on that the state looks at (the others only count). Inline, as
// are the helpers below: they run for every character looked at.
inline qsizetype Markup::NextMark(QStringView text, qsizetype from) const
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
    // Comments, CDATA sections and instructions end on marks standing side by side, so each
    // character must be seen: a skipped one would not reset marks_.
    default:
        return from;
    }
}

// Counts characters of the token being read.
inline void Markup::Count(qsizetype characters)
{
    length_ += characters;
    if (length_ > MaxTemplateToken)
        Refuse(QStringLiteral("its part %1 holds a text or tag of more than %2 characters")
                   .arg(part_)
                   .arg(MaxTemplateToken),
               part_);
}

inline void Markup::Begin(State state)
{
    state_ = state;
    length_ = 0;
    marks_ = 0;
    attributes_ = 0;
}

// Ends a comment ("-->"), a CDATA section ("]]>") or an instruction ("?>") on a ">" after
// `count` marks.
inline void Markup::EndAfter(char16_t c, char16_t mark, int count)
{
    // At the end of "]]]>" marks_ is 3, at least the 2 needed, and the section ends; in "]]a>" the
    // "a" sets it back to 0 and the section goes on.
    if (c == u'>' && marks_ >= count)
        Begin(State::Text);
    else
        marks_ = c == mark ? marks_ + 1 : 0;
}

} // namespace excel::ooxml
