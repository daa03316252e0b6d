#pragma once
// The details of one article while a drawing command runs: the detail record, the details list
// with its numbering, its colour cache and the undo history of an import.
#include "cad/vectors.h"
#include "platform/automation/automation.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

// One panel detail. Field names mirror the columns of the details table.
class TAbstrAcadObj;
class TTemporaryEntities;

// AutoCAD's entity type of a 3D solid, of a line and of a region.
inline constexpr int SolidEntityType = 3;
inline constexpr int LineEntityType = 19;
inline constexpr int RegionEntityType = 28;
class TDetailDialog;

class tDet {
public:
    qint32 FAmount = 1;   // quantity; 0 or less marks a free entry
    qint32 Ftip = 1;      // box axis of the thickness: 1 X, 2 Y, 3 Z
    qint32 FPovorot = 2;  // 2 as measured, 1 turned (length and width exchanged)
    qint32 FNum = 0;      // list number
    qint32 FCadNum = 0;   // drawing number (code 1071 of the solid)
    qint32 Fh = 16;       // thickness, whole millimetres
    double Fx = 0;        // length
    double Fy = 0;        // width
    qint32 FDSP = 1;      // sheet material key
    qint32 DSPCutNum = 1; // the material's Cutting3 number, filled by loading only
    qint32 FRotated = 2;  // 1 measured on an aligned copy, 2 as the solid lies
    QString FLayer = QStringLiteral("0");
    std::array<qint32, 5> FPokr{1, 1, 1, 1, 1}; // band key of edges 0..4
    std::array<double, 5> FPokrLen{};           // banded length of edges 0..4
    QString FType;
    QString FGroupName;

    // Reads a band string ("k0;k1;k2;k3;k4;type;article;") into FPokr and FType. Parts that are
    // not integers leave their edge as it was; the type is left alone when no sixth part exists.
    // When the article name the string was written with is given and the text after the keys
    // ends with it, the type is everything before it, so a type holding ";" comes back whole.
    void SetBandsFromString(const QString &s, const QString *articleName = nullptr);
    // The merge rule of an import: equal in everything but quantity and numbers.
    bool SameAs(const tDet &other) const;
    // The band key of table edge 0..3 (and 4 when not turned); -1 for any other edge. A turned
    // detail keeps its list edges 3, 2, 0, 1 at table edges 0..3.
    int GetBand(int edge) const;
    // The banded length of the table edge by the same mapping, rounded halves to even; 0 for an
    // edge the detail does not have.
    int GetBandValue(int edge) const;
};

// One node of an import's undo chain. Destroying a node destroys the rest of the chain after it.
class TAddHistory {
public:
    TAddHistory() = default;
    ~TAddHistory();
    TAddHistory(const TAddHistory &) = delete;
    TAddHistory &operator=(const TAddHistory &) = delete;

    TAddHistory *FNext = nullptr; // owned
    TAddHistory *FPrev = nullptr;
    tDet *FOwner = nullptr;       // the entry that received the solid; not owned
    QVariant FEntity;             // the solid whose reading made the placement
};

// The details list of one article.
class tDan {
public:
    tDan();
    ~tDan();
    tDan(const tDan &) = delete;
    tDan &operator=(const tDan &) = delete;

    qint32 FFirstNew = 0;           // entries held when the current import began
    TAddHistory *FHistory = nullptr; // head of the undo chain, owned
    // Band key by AutoCAD colour number; present only when bands by colour were on at creation.
    std::unique_ptr<QHash<int, int>> FColorBands;
    qint32 FUid = -1;        // the article's unique id; -1 none yet
    qint32 FMaxCadNum = 0;   // highest drawing number handed out
    qint32 FUnitKey = 0;     // the article's key, set by loading
    std::vector<std::unique_ptr<tDet>> FDets;
    QString FName;           // article name
    // Set when the last import ended with a failure: the list holds only part of the drawing, and
    // storing it over the article's rows needs the user's consent. FImportDatabaseFailed tells a
    // failure of a database from one of AutoCAD.
    bool FImportFailed = false;
    bool FImportDatabaseFailed = false;

    int Count() const { return int(FDets.size()); }
    tDet &Det(int i) const { return *FDets.at(std::size_t(i)); }

    // Starts the placements of an import: the entries held now stay out of its merges.
    void BeginPlacements();
    // Places a freshly measured detail: merged into an equal entry of this import, put in place
    // of a free entry, or appended with the next number. Returns the entry that stands for the
    // solid now (det itself or the equal entry).
    tDet *PlaceDetail(std::unique_ptr<tDet> det, const QVariant &entity);
    // Takes the last placement back; the entry stays, with one less.
    void UndoLastPlacement();

    // The thickness and volume filter of the settings.
    bool AcceptDetail(const tDet &det) const;

    TAddHistory *AddHistory(tDet *det, const QVariant &entity);
    TAddHistory *LastHistory() const;
    void DeleteLastHistory();

    // Reads the solids of the drawing's model space into the list (see import.cpp). Reports its
    // own failures; only a missing AutoCAD ends it with the silent abort, after its message.
    void ImportFromDrawing();
    // Puts the solids in reading order: by the sort settings, else by volume.
    void SortSolids(std::vector<ax::Object> &solids);
    void SortSolidsByVolume(std::vector<ax::Object> &solids);

    // Reads one solid into the list (see readsolid.cpp). False only when the user interrupted
    // the import; step becomes the dialog's step when the dialog was shown.
    bool ReadSolid(const ax::Object &solid, TAbstrAcadObj &acad, int &step);
    // Explodes the section (and its sub-regions), adds the lines inside the four edge boxes to
    // the band lengths of edges 0..3 and deletes every piece.
    void SumSectionEdges(const ax::Object &section, tDet &det, const std::array<TVector3, 8> &boxes,
                         TTemporaryEntities &temporary);
    // Band keys of the five edges from a colour list of the measured entity's faces.
    void SetBandsFromColors(tDet &det, const QString &colors);
    // The band of an AutoCAD colour: asked of the bands table once per colour and list.
    int BandKeyByCadColor(int colour);

    // The current article's rows of the details table (see storing.cpp).
    void LoadFromDatabase();
    // Replaces the current article's rows by the entries with a quantity, in one transaction.
    void SaveToDatabase();

    // The text of column value code `code` for the detail at `index` (see columnvalues.cpp);
    // never empty: an empty text becomes one blank.
    void GetColumnText(int index, int code, QString &text) const;
    // One line of the details list: every placeholder %2%..%29% of the template replaced. For a
    // multiline text each column text is escaped (MTextEscape); the template's own codes stay.
    void FillListTemplate(const QString &listTemplate, int index, QString &line, bool forMText = false) const;

    // Writing into the drawing (see drawingoutput.cpp and actable.cpp). Each opens and frees its
    // own connection and reports its own failures.
    void PutNumbersToDrawing();
    void PutListToDrawing();
    void PutListToTable();
    // Offers to switch the current text style's font file to txt.shx.
    void CheckTextStyleFont(TAbstrAcadObj &acad);

private:
    // Frees what only the walk needed.
    void EndRun();
    // The dialog step of reading a solid: the faces beside the edges, the highlight, the
    // dialog itself; the turn it asks for. Returns the dialog's result.
    int AskDetail(tDet &det, const ax::Object &solid, const ax::Object &measured, const TVector3 &min,
                  const TVector3 &max, TAbstrAcadObj &acad, TTemporaryEntities &temporary);
    // The bands, lengths, material and type the user chose in the dialog.
    void TakeDialogChoices(tDet &det) const;
    // Replaces the solid's whole "Qarix" list by the entry's number, bands, type, the article
    // name, the axes and the material.
    void WriteBack(const ax::Object &solid, const tDet &entry, const TVector3 &axisA, const TVector3 &axisB) const;
    // The dialog of an import that asks for each detail; none otherwise.
    std::unique_ptr<TDetailDialog> FDialog;

    // The last entry of this import equal to det (SameAs), or -1; found through the index.
    int FindLastEqual(const tDet &det);
    void IndexForMerge(int index);
    // Entries of this import by a hash of what SameAs compares exactly, so that a merge need
    // not compare with every entry. Covers entries FMergeFirst..FMergeEnd-1.
    std::unordered_map<std::size_t, std::vector<int>> FMergeIndex;
    int FMergeFirst = -1;
    int FMergeEnd = 0;
    // The last node of the undo chain, so that a placement need not walk the chain.
    TAddHistory *FHistoryTail = nullptr;
    // Entries before this index held a quantity when the search for a free entry passed them, and
    // only an undo frees one during an import: the next search starts here, not at the first entry.
    int FHeldBefore = 0;
};
