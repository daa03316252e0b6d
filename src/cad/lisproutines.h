#pragma once
// The program's side of its two AutoLISP files: their names, the texts that load them and call
// their routines, and the escaping of data placed inside AutoLISP strings. Every text ends with
// one blank, AutoCAD's Enter.
#include <QString>

class TAbstrAcadObj;

inline const QString SolidanFile = QStringLiteral("solidan18.fas"); // qx_check_colors
inline const QString VstposFile = QStringLiteral("vstpos9.fas");    // rasstposall, vivtext, explodeforpokr

// Every backslash and double quote gets a backslash in front; control characters (a CR would end
// AutoCAD's input, a TAB or LF split it) become blanks; nothing else changes.
QString LispEscape(const QString &text);
// Data for a multiline text or a table cell, which read "\", "{", "}" and "^" as formatting:
// each of them written so that it shows as itself; control characters become blanks.
QString MTextEscape(const QString &text);
// The text as an AutoLISP string literal: quoted and escaped.
QString LispString(const QString &text);

// (load "<file>")
QString LispLoadExpression(const QString &fileName);
// (qx_check_colors "<handle>")
QString CheckColorsCommand(const QString &handle);
// (setq qx_detlist (list))
QString ClearDetListCommand();
// (setq qx_detlist (cons (cons <drawing number> <list number>) qx_detlist))
QString AddToDetListCommand(int drawingNumber, int listNumber);
// (rasstposall <underline> <list too> "<article name>" <all positions> <style>)
QString RasstposallCommand(bool underline, bool withList, const QString &articleName, bool allPositions, int style);
// (setq tt "")
QString ClearTextCommand();
// (setq tt (strcat tt "<piece>")): the piece is already AutoLISP string text (escaped data,
// with the multiline text codes the caller puts in), so it goes in unchanged.
QString AppendTextCommand(const QString &lispPiece);
// (vivtext tt)
QString PlaceTextCommand();
// (explodeforpokr)
QString ExplodeForBandsCommand();


// Puts the file from the program's folder where AutoCAD may load it, then sends its load
// expression, waiting for AutoCAD to finish when asked.
void LoadLispFile(TAbstrAcadObj &acad, const QString &fileName, bool wait);
