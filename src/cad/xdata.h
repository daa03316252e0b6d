#pragma once
// The program's data inside the drawing: one value of an entity's extended data at a time, the
// axis vectors of a detail solid, the article id in the drawing's dictionary "Qx_dict", and the
// check that the drawing belongs to the article a command writes.
#include "cad/vectors.h"
#include "platform/automation/automation.h"
#include "settings/messages.h"

#include <QString>
#include <QVariant>
#include <memory>

class TAbstrAcadObj;

// Extended-data applications of the program.
inline const QString XDataApp = QStringLiteral("Qarix");
inline const QString XDataGroupApp = QStringLiteral("Qarix_group");
inline const QString XDataColorsApp = QStringLiteral("Qarix2");

// Extended-data type codes.
enum XDataCode : qint16 {
    XdString = 1000,
    XdAppName = 1001,
    XdPoint = 1010,
    XdDirection = 1013,
    XdReal = 1040,
    XdInt16 = 1070,
    XdInt32 = 1071,
};

// The value of the last entry with the code in the entity's extended data of the application;
// Null when there is none or the data cannot be read. Never raises.
QVariant GetXDataValue(const ax::Object &entity, const QString &app, int code);
// Replaces the last entry with the code (never the application name at index 0), else appends
// one, else writes a fresh list. Raises when AutoCAD refuses the write.
void SetXDataValue(const ax::Object &entity, const QString &app, int code, const QVariant &value);
// The detail's axes from "Qarix" 1010 and 1013 (the second normalised); zero vectors when absent.
void GetDetailXDataVectors(const ax::Object &entity, TVector3 &first, TVector3 &second);

// One application's extended data of an entity, read once, so that several of its values can be
// read and one written back without asking AutoCAD again. Empty when the entity has none or the
// data cannot be read.
struct TXDataList {
    ax::Int16Array types;
    QVariantList values;
};
// Never raises.
TXDataList ReadXDataList(const ax::Object &entity, const QString &app);
// As GetXDataValue, from the list.
QVariant XDataValue(const TXDataList &list, int code);
// The list with the value set as SetXDataValue sets it.
TXDataList WithXDataValue(TXDataList list, const QString &app, int code, const QVariant &value);
// Writes the whole list of its application; raises when AutoCAD refuses the write.
void WriteXDataList(const ax::Object &entity, const TXDataList &list);
// As GetDetailXDataVectors, from the entity's "Qarix" list.
void DetailXDataVectors(const TXDataList &qarix, TVector3 &first, TVector3 &second);

// Up to five band keys and the type field of a band string "k0;k1;k2;k3;k4;type;article;".
// Slots of missing or unreadable fields, and the type when there is none, keep their values.
void SplitBandString(const QString &text, int (&keys)[5], QString &rest);

// The article id stored in the drawing; -1 when it has none. Never raises.
int GetDrawingUid(const ax::Object &document);
// Stores the article id as the one datum of XRecord "uid" in "Qx_dict"; raises on AutoCAD failures.
void SetDrawingArticleId(int articleId, const ax::Object &document);

// When the drawing's article id differs from the article's, asks the Yes/No question of the
// entry (its first line says the drawing belongs to another article); true to go on.
bool ConfirmDrawingArticle(TAbstrAcadObj &acad, int articleId, msg::Id question);
// A connection for the drawing wizard after that check ("continue anyway?"), or nullptr when the
// user declined or the check failed. A failing connection raises as its creation does.
std::unique_ptr<TAbstrAcadObj> CheckDrawingArticle(int articleId);
