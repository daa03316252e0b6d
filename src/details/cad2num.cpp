#include "details/cad2num.h"


TCad2NumMapper::TCad2NumMapper(int capacity) : FCapacity(capacity)
{
    for (auto &map : FMaps)
        map.reserve(std::size_t(capacity > 0 ? capacity : 0));
}

void TCad2NumMapper::Add(int cadNum, int num)
{
    // The capacity is the article's row count; a caller that finds more rows still gets them mapped.
    FMaps[0].push_back(cadNum);
    FMaps[1].push_back(num);
}

int TCad2NumMapper::Find(int value, int fromArray, int toArray) const
{
    const auto &from = FMaps.at(std::size_t(fromArray));
    const auto &to = FMaps.at(std::size_t(toArray));
    for (std::size_t i = 0; i < from.size(); ++i)
        if (from[i] == value)
            return to[i];
    return -1;
}
