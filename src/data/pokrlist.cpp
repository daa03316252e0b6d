/*
 * Keeps owned items packed from position 0 in a fixed-size array; because null items are refused
 * on the way in, each position below the count holds an item.
 */
#include "data/pokrlist.h"
#include <stdexcept>

std::unique_ptr<TPokrList> BandList;

TPokrItem &TPokrList::FItems(int i) const
{
    if (i < 0 || i >= count_)
        throw std::out_of_range("band list position " + std::to_string(i) + " of " + std::to_string(count_));
    return *items_[i];
}

bool TPokrList::Add(std::unique_ptr<TPokrItem> item)
{
    if (!item)
        throw std::invalid_argument("no band item to add");
    if (count_ >= Room)
        return false;
    items_[count_++] = std::move(item);
    return true;
}

void TPokrList::Clear()
{
    // Slots from the count upwards are already null, so resetting the filled part is enough.
    for (int i = 0; i < count_; ++i)
        items_[i].reset();
    count_ = 0;
}

int TPokrList::IndexOfId(int key) const
{
    int index = 0;
    for (int i = 0; i < count_; ++i)
        if (items_[i]->FKey == key)
            index = i;
    return index;
}
