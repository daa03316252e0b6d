#pragma once
// Detail types: named presets of plane, grain and per-edge band rule that the detail properties
// dialog offers. A detail stores the type's name, not its key.
#include <QString>
#include <array>
#include <vector>

class QComboBox;

// Plane codes equal the thickness axis of a detail lying in that plane: 1 YZ, 2 XZ, 3 XY;
// grain codes 0 X, 1 Y, 2 Z; -1 "Differentially" for both. Band rules: 0 the current main band,
// 1 the current secondary band, anything else "No band".
struct TDetType {
    QString FName;
    int FKey = 0;
    int FPlane = -1;
    int FNapr = -1;
    std::array<int, 5> FPokr{-1, -1, -1, -1, -1};
};

class TDetTypes {
public:
    // Every row of the program database's detail types table, in its order (by name); the
    // table is given its former open state back.
    TDetTypes();
    explicit TDetTypes(std::vector<TDetType> items);

    // Adds the item's name to the combo and remembers which item sits at the new position.
    int AddToCombo(QComboBox *combo, int item);
    // The types of the given plane first, then all others, each part in list order.
    void FillCombo(QComboBox *combo, int plane);

    std::vector<TDetType> FItems;
    int FCount = 0;
    // Combo position -> item index of the combo filled last; -1 no item.
    std::vector<int> FOrder;
    int FOrderSize = 10;

private:
    void ResetOrder();
};
