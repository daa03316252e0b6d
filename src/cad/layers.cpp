/*
 * Keeps layer records in the order they were added, up to a fixed capacity; lookups and counts are
 * plain scans of that list.
 */
#include "cad/layers.h"

TLayers::TLayers(int capacity) : FCapacity(capacity < 0 ? 0 : capacity) { FItems.reserve(std::size_t(FCapacity)); }

bool TLayers::Add(const TLayer &layer)
{
    if (Count() >= FCapacity)
        return false;
    FItems.push_back(layer);
    return true;
}

void TLayers::Clear() { FItems.clear(); }

void TLayers::Assign(const TLayers &source)
{
    Clear();
    // Add applies this list's own capacity: five records copied into a list made for three leave
    // the first three.
    for (const TLayer &layer : source.FItems)
        Add(layer);
}

const TLayer *TLayers::FindByName(const QString &name) const
{
    for (const TLayer &layer : FItems)
        if (layer.Name == name)
            return &layer;
    return nullptr;
}

int TLayers::LockedCount() const
{
    int count = 0;
    for (const TLayer &layer : FItems)
        if (layer.Locked)
            ++count;
    return count;
}
