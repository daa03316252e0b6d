#pragma once
// The band list: a copy of every band of faces.mdb kept in memory for the detail dialogs while
// AutoCAD has the focus. Position i of the list is position i of their band choice lists.
#include <QString>
#include <array>
#include <memory>

class TPokrItem {
public:
    int FKey = -1;
    QString FName = QStringLiteral("NoName");
    int FLineType = 0;
    int FCadColor = 7;
    int FHight = 0; // whole mm
};

class TPokrList {
public:
    static constexpr int Room = 256;

    TPokrList() = default;
    TPokrList(const TPokrList &) = delete;
    TPokrList &operator=(const TPokrList &) = delete;

    int FCount() const { return count_; }
    // Item i, 0 <= i < FCount(); throws std::out_of_range outside.
    TPokrItem &FItems(int i) const;

    // Takes the item to position FCount(). A full list does not take it (the item is freed) and
    // returns false.
    bool Add(std::unique_ptr<TPokrItem> item);
    void Clear();
    // Position of the band with the key (the last one should a key occur twice); 0 when no band
    // has it, so a missing key selects the first band of a list.
    int IndexOfId(int key) const;

private:
    std::array<std::unique_ptr<TPokrItem>, Room> items_;
    int count_ = 0;
};

// The band list of the running import or group banding; they create, fill and free it.
extern std::unique_ptr<TPokrList> BandList;
