#pragma once
// A language file: the message table and the window texts of one interface language, as UTF-8
// text a translator edits with any editor. It is data only; nothing in it runs.
//
//   ; a comment
//   [Messages]
//   LanguageId=$419
//   ErrAcadAccess=Ошибка доступа к AutoCAD!!!
//   [TWLanguage]
//   Caption=Язык
//   Button2.Caption=Отмена
//   ComboBox1.Items=English\nРусский
//   [TDataBase]
//   TDetails.Fx.DisplayLabel=Длина
//
// [Messages] holds one text per entry of the message table, keyed by the entry's key. Every other
// section is the layout of one window or data module class: Component.Property=text, where the
// property is the part after the last "." and a key without "." is a property of the window
// itself. Properties: Caption, Hint, Items (the entries of a list, one per line), Lines,
// DisplayLabel. Texts are trimmed; "\n" is a line break, "\\" a backslash and "\s" a space that
// is kept at either end.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One text of a layout: a component's property. An empty component is the window itself.
struct TLayoutText {
    QString component;
    QString property;
    QString text;
    bool operator==(const TLayoutText &) const = default;
    // "Component.Property", or "Property" for the window itself.
    QString Key() const;
};

using TLayout = QList<TLayoutText>;

class TLanguageFile {
public:
    inline static const QString kMessagesSection = QStringLiteral("Messages");

    // Message texts by key, as written (keys are matched to entries without regard to case).
    QHash<QString, QString> messages;
    QStringList messageOrder;
    // Layouts by class name (exact case, as the program declares its classes).
    QHash<QString, TLayout> layouts;
    QStringList layoutOrder;

    // Reads the text of a file. Lines that cannot be understood are skipped and described in
    // problems ("line 12: ..."), as are keys given twice (the last one counts).
    static TLanguageFile Parse(const QString &text, QStringList *problems = nullptr);
    // Why a file could not be read: the system's reason, or the first line that is not UTF-8.
    struct ReadFailure {
        QString systemReason;
        int notUtf8Line = 0;
    };
    // The file read as UTF-8 (a byte-order mark is allowed); nothing when it cannot be read, and
    // then failure says why.
    static std::optional<TLanguageFile> Read(const QString &fileName, QStringList *problems = nullptr,
                                             ReadFailure *failure = nullptr);

    void SetMessage(const QString &key, const QString &text);
    void AddLayoutText(const QString &className, const TLayoutText &text);

    // The file's text, sections and keys in their order, texts escaped so Parse gives them back.
    QString ToText(const QString &headerComment = {}) const;
    // Writes ToText as UTF-8; throws win::FileError when it cannot.
    void Write(const QString &fileName, const QString &headerComment = {}) const;
};

QString EscapeLanguageText(const QString &text);
QString UnescapeLanguageText(const QString &text);
