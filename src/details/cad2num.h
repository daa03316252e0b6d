#pragma once
// Drawing number to list number of an article's details, one pair per detail row.
#include <array>
#include <vector>

class TCad2NumMapper {
public:
    explicit TCad2NumMapper(int capacity);

    void Add(int cadNum, int num);
    // The element of array toArray at the first index whose element of array fromArray equals
    // value (array 0 holds drawing numbers, 1 list numbers); -1 when none.
    int Find(int value, int fromArray, int toArray) const;
    // The list number of a drawing number: the first pair wins; -1 when unknown.
    int Lookup(int cadNum) const { return Find(cadNum, 0, 1); }

    int FCapacity;
    int Count() const { return int(FMaps[0].size()); }

private:
    std::array<std::vector<int>, 2> FMaps;
};
