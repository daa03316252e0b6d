#pragma once
// The order in which an import reads the solids.
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

// One solid while the solids are sorted.
struct TDetailForSort {
    QVariant Solid;
    QString Layer;
    QString Group;                 // empty when the solid has none
    std::optional<double> Volume;  // none when it could not be read
};

// Orders the solids: by group (groups in ascending name order, solids without one last), within
// a group by layer (ascending), within one key larger volume first. Names are compared without
// regard to case. With neither setting only the volume counts, and a solid whose volume could not
// be read is never chosen ahead of another.
void SortDetailsForSort(std::vector<TDetailForSort> &details, bool byGroup, bool byLayer);
