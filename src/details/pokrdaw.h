#pragma once
// The drawing wizard: one run over the current article's solids in the running AutoCAD. It
// collects the solids of model space, shows the wizard dialog, and does the chosen steps, each
// one AutoCAD undo group: moving the panels apart, number labels beside them and band marks on
// their edge faces.
#include "cad/vectors.h"
#include "details/cad2num.h"
#include "platform/automation/automation.h"

#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <random>
#include <vector>

class TAbstrAcadObj;
class TLayers;

// One piece of a panel made for the band marks, with its box in the panel's own axes.
struct TPokrFace {
    ax::Object Entity;
    TVector3 FlatMin;
    TVector3 FlatMax;
};

// The offsets r = 0..3 of the section planes of the number labels, drawn anew for every plane
// and seeded afresh before each panel's planes. Tests put a fixed sequence in its place.
class TSectionRandom {
public:
    virtual ~TSectionRandom() = default;
    // From the high-resolution clock.
    virtual void Seed();
    virtual int Next();

private:
    std::mt19937 generator_;
};

// One collected 3D solid.
class tPokrDet {
public:
    // Up to five band keys from the band string; a field that is no integer leaves its key at 1.
    void SetBandsFromString(const QString &text);
    // Sorts the panel's pieces into its edges: cap faces go, the others take their edge's band.
    void DrawDetailEdges(TAbstrAcadObj &acad);
    // The colour and line type of the band on the entity; a band not in the table changes nothing.
    static void SetEntityBandStyle(const ax::Object &entity, int bandKey);

    TVector3 FBoxMin, FBoxMax;
    TVector3 FAxisA, FAxisB;
    ax::Object FSolid;
    QString FLayer; // the solid's layer when collected
    int FCadNum = -1;
    int FNum = -1;
    int FSide = -1;
    std::array<int, 4> FQuadCounts{};
    TVector3 FAnchor;
    std::array<int, 5> FPokr{1, 1, 1, 1, 1};
    TVector3 FOffset;
    // World axis of the thickness: 0 X, 1 Y, 2 Z; 3 when the first axis is no world axis.
    int FThinAxis = 0;
    std::vector<TVector3> FSectionPoints;
    std::vector<TPokrFace> FParts;
};

// One run of the wizard, made by the main window's command for the current article.
class tPokrDaw {
public:
    // Reads the current article row and maps its details' drawing numbers to list numbers.
    tPokrDaw();
    ~tPokrDaw();
    tPokrDaw(const tPokrDaw &) = delete;
    tPokrDaw &operator=(const tPokrDaw &) = delete;

    // The whole run: collect, ask, do the chosen steps. A failure inside a step reaches the
    // caller after the step has given the layers back and closed its undo group.
    void Execute();

    void LoadNumberMapper();
    void CollectSolids();
    void AddDetail(const ax::Object &solid);
    void AddBoxToExtents(const TVector3 &min, const TVector3 &max);

    // Step 1.
    void MoveDetailsApart();
    void PlaceApart(TVector3 plane, const TVector3 &direction);
    // Applies the offsets collected by the pushes.
    void MoveDetail();

    // Step 2.
    void MarkNumbers();
    void CollectSectionPoints(tPokrDet &det);
    void PlaceNumberLabel(int side);
    void AddNumberMark(const QString &text, const TVector3 &anchor, const TVector3 &normal, const TVector3 &v,
                       const TVector3 &textPoint, const TVector3 &q);
    void AddNumberLeader(const QString &text, const TVector3 &anchor, const TVector3 &v, const TVector3 &q);

    // Step 3.
    void MarkBands();

    TCad2NumMapper FMapper{0};
    int FUid = 0;
    TVector3 FWorldMin, FWorldMax;
    TVector3 FViewMin, FViewMax;
    TVector3 FViewMinFlat, FViewMaxFlat;
    std::vector<std::unique_ptr<tPokrDet>> FDets;
    int FCount = 0;
    int FDistance = 0;
    double FTextHeight = 0;
    std::unique_ptr<TAbstrAcadObj> FAcadObj;
    std::array<int, 4> FSideTotals{};
    QString FName;
    std::unique_ptr<TLayers> FLayerStates;
    std::unique_ptr<TSectionRandom> FRandom;

private:
    // Runs a step's work inside its undo group; however the work ends, the layers get their
    // recorded states back and the group is closed.
    void RunStep(const std::function<void()> &work);
    // The step's layers: the run's snapshot when there is one, else the unlock offer (recording
    // the snapshot when asked).
    void PrepareStepLayers(bool record);
    // Tags the panels to mark with their index; every other tagged solid loses its tag.
    void TagSolidsForBands();
    bool LockedNow(const QString &layer) const;

    bool FHasWorldBox = false;
    bool FHasViewBox = false;
};
