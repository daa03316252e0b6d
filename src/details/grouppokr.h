#pragma once
// Group name and group banding: two commands on the solids the user selects in AutoCAD. Set group
// writes a group name into every selected solid; group banding marks the edges of the selected
// details with coloured faces, lets the user choose one band per edge and writes the chosen keys
// into every selected detail's band string, for the next import to take.
#include "cad/vectors.h"
#include "platform/automation/automation.h"

#include <QString>
#include <array>
#include <memory>
#include <vector>

class TAbstrAcadObj;

using TEdgeKeys = std::array<int, 5>;

// One selected solid of a group-banding run.
class TGroupPokrDet {
public:
    explicit TGroupPokrDet(ax::Object solid);

    // Axes (Qarix 1010 and 1013), band keys and type (Qarix 1000).
    void ReadXData();
    // The aligned copy when the solid lies askew, and four faces 5 thicknesses outside its box,
    // beside edges 0..3 in their colours. Nothing on a locked layer (FLocked).
    void DrawFaces(TAbstrAcadObj &acad);
    // Deletes the faces and the copy; a failure ends this detail's deletions quietly.
    void DeleteFaces();
    // Writes "k0;k1;k2;k3;k4;type;" as the band string; false when AutoCAD refused it.
    bool WriteXData(const TEdgeKeys &keys);

    ax::Object FSolid;
    TVector3 FFirstAxis;
    TVector3 FSecondAxis;
    TVector3 BoxMin;
    TVector3 BoxMax;
    ax::Object FCopy;
    TEdgeKeys FPokr{1, 1, 1, 1, 1};
    std::array<ax::Object, 4> FFaces;
    bool FLocked = false;
    QString FText;
};

// One group-banding run: creating it runs the whole command.
class TGroupPokr {
public:
    TGroupPokr();
    ~TGroupPokr();
    TGroupPokr(const TGroupPokr &) = delete;
    TGroupPokr &operator=(const TGroupPokr &) = delete;

    int FCount = 0;
    std::vector<std::unique_ptr<TGroupPokrDet>> FDets;
    std::unique_ptr<TAbstrAcadObj> FAcadObj;
    TEdgeKeys FCommon{};
    TEdgeKeys FChosen{};

private:
    void Run();
    void CollectSolids();
    // The faces, the dialog and the writing (unless every detail lies on a locked layer).
    void ChooseAndWrite();
    void WriteChosenBands();
    // Faces and copies go, the band list goes, the layers get their states back when asked.
    void EndRun(bool layersAsked);
};

// A band key no detail has shown yet.
inline constexpr int NoKeySeen = -2;

// Folds one detail's keys into the run's shared keys: an edge takes the first key seen and
// becomes "No band" (key 1) when details differ.
void MergeBands(TGroupPokr &run, const TEdgeKeys &keys);

// Asks for a group name and writes it into every selected solid (Qarix_group).
void SetGroupForSelectedSolids();
