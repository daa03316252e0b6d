/*
 * Builds the AutoLISP texts that drive AutoCAD as plain strings; LoadLispFile also sends one of
 * them. File names, handles and article names pass through LispString, while AppendTextCommand
 * takes a piece that was escaped beforehand. Two AutoLISP variables on AutoCAD's side carry state
 * from one text to the next, qx_detlist and tt: each is reset by its Clear text and then extended
 * piece by piece, and PlaceTextCommand hands over the finished tt.
 */
#include "cad/lisproutines.h"

#include "cad/acadobj.h"
#include "platform/win/sysutils.h"

QString LispEscape(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : win::BlankControlCharacters(text)) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}

// Data that then goes into an AutoLISP string needs LispEscape after this, because AutoLISP takes
// off one level of backslashes: "{" becomes "\{" here and "\\{" there.
QString MTextEscape(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : win::BlankControlCharacters(text)) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}'))
            escaped += QLatin1Char('\\');
        // A caret would join the next character into a control code.
        if (c == QLatin1Char('^'))
            escaped += QStringLiteral("\\U+005E");
        else
            escaped += c;
    }
    return escaped;
}

QString LispString(const QString &text) { return QLatin1Char('"') + LispEscape(text) + QLatin1Char('"'); }

QString LispLoadExpression(const QString &fileName)
{
    return QStringLiteral("(load ") + LispString(fileName) + QStringLiteral(") ");
}

QString CheckColorsCommand(const QString &handle)
{
    return QStringLiteral("(qx_check_colors ") + LispString(handle) + QStringLiteral(") ");
}

QString ClearDetListCommand() { return QStringLiteral("(setq qx_detlist (list)) "); }

// cons puts the new pair in front, so the list ends up in reverse order: adding 1, 2 and then 1, 3
// gives ((1 . 3) (1 . 2)).
QString AddToDetListCommand(int drawingNumber, int listNumber)
{
    return QStringLiteral("(setq qx_detlist (cons (cons %1 %2) qx_detlist)) ").arg(drawingNumber).arg(listNumber);
}

QString RasstposallCommand(bool underline, bool withList, const QString &articleName, bool allPositions, int style)
{
    // Joined piece by piece: a "%1" in the article name must stay text.
    const QString blank = QStringLiteral(" ");
    return QStringLiteral("(rasstposall ") + QString::number(underline ? 1 : 0) + blank +
           QString::number(withList ? 1 : 0) + blank + LispString(articleName) + blank +
           QString::number(allPositions ? 1 : 0) + blank + QString::number(style) + QStringLiteral(") ");
}

QString ClearTextCommand() { return QStringLiteral("(setq tt \"\") "); }

// tt must already be a string, since strcat fails on nil; ClearTextCommand therefore goes first.
QString AppendTextCommand(const QString &lispPiece)
{
    return QStringLiteral("(setq tt (strcat tt \"") + lispPiece + QStringLiteral("\")) ");
}

QString PlaceTextCommand() { return QStringLiteral("(vivtext tt) "); }

QString ExplodeForBandsCommand() { return QStringLiteral("(explodeforpokr) "); }


void LoadLispFile(TAbstrAcadObj &acad, const QString &fileName, bool wait)
{
    // The copy comes first: the load expression carries the same fileName, not the path of the
    // copy, so AutoCAD has to find it by its own search.
    acad.CopyToSupportPath(fileName, 2, true);
    if (wait)
        acad.SendCommandAndWait(LispLoadExpression(fileName));
    else
        acad.SendCommand(LispLoadExpression(fileName));
}
