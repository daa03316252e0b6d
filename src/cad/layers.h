#pragma once
// The lock, freeze and on state of a drawing's layers, as a connection records them.
#include <QString>
#include <vector>

struct TLayer {
    QString Name;
    int Index = 0; // position in the document's layer collection when read
    bool Locked = false;
    bool Frozen = false;
    bool IsOn = false;
};

// A list of layer records whose capacity is fixed when it is made.
class TLayers {
public:
    explicit TLayers(int capacity);

    // Stores a copy; false (and nothing stored) when the list is full.
    bool Add(const TLayer &layer);
    void Clear();
    void Assign(const TLayers &source);
    // The first record whose name is exactly equal (case-sensitive); nullptr when absent.
    const TLayer *FindByName(const QString &name) const;
    int LockedCount() const;

    int Count() const { return int(FItems.size()); }
    int Capacity() const { return FCapacity; }
    const TLayer &Item(int i) const { return FItems.at(std::size_t(i)); }

private:
    int FCapacity;
    std::vector<TLayer> FItems;
};
