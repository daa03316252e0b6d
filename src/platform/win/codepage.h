#pragma once
// Text in a code page the program does not use for its own files (another program's tables),
// by its Windows number: windows-1251 through our own table (ansi.h), UTF-8 (65001) through Qt,
// every other through the C library's iconv, as Qt converts no other without ICU.
#include <QByteArray>
#include <QString>
#include <memory>

namespace win {

class CodePage {
public:
    // Null when the system cannot convert the code page.
    static std::unique_ptr<CodePage> Find(int number);
    ~CodePage();
    CodePage(const CodePage &) = delete;
    CodePage &operator=(const CodePage &) = delete;

    int Number() const { return number_; }
    // A byte or sequence the code page does not define reads as U+FFFD.
    QString Decode(const QByteArray &bytes) const;
    // Characters the code page lacks become '?'. With a limit, the whole characters that fit in
    // that many bytes: a character of several bytes is never cut.
    QByteArray Encode(const QString &text, qsizetype maxBytes = -1) const;

private:
    CodePage(int number, void *decoder, void *encoder) : number_(number), decoder_(decoder), encoder_(encoder) {}
    QByteArray EncodeOne(QStringView character) const;

    int number_;
    void *decoder_; // iconv_t, null for windows-1251 and UTF-8
    void *encoder_;
};

} // namespace win
