#include "details/import.h"

#include <algorithm>

namespace {

int CompareNames(const QString &a, const QString &b)
{
    return QString::localeAwareCompare(a.toCaseFolded(), b.toCaseFolded());
}

// The distinct names, ascending; names differing only in case count once.
QStringList DistinctNames(const std::vector<TDetailForSort> &details, QString TDetailForSort::*name)
{
    QStringList names;
    for (const TDetailForSort &d : details) {
        const QString &value = d.*name;
        if (std::none_of(names.cbegin(), names.cend(), [&](const QString &n) { return CompareNames(n, value) == 0; }))
            names << value;
    }
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return CompareNames(a, b) < 0; });
    return names;
}

int PositionOf(const QStringList &names, const QString &name)
{
    for (int i = 0; i < names.size(); ++i)
        if (CompareNames(names[i], name) == 0)
            return i;
    return -1;
}

} // namespace

void SortDetailsForSort(std::vector<TDetailForSort> &details, bool byGroup, bool byLayer)
{
    std::vector<long long> keys(details.size(), 0);
    if (byGroup || byLayer) {
        const QStringList groups = byGroup ? DistinctNames(details, &TDetailForSort::Group) : QStringList();
        const QStringList layers = byLayer ? DistinctNames(details, &TDetailForSort::Layer) : QStringList();
        const long long layerBase = byLayer ? layers.size() + 2 : 0;
        const long long layerWeight = byLayer ? 1 : 0;
        const long long groupWeight = byGroup ? layerBase + 1 : 0;
        for (std::size_t i = 0; i < details.size(); ++i) {
            long long k = 0;
            if (byLayer)
                k = (layers.size() - PositionOf(layers, details[i].Layer)) * layerWeight;
            if (byGroup) {
                if (!details[i].Group.isEmpty())
                    k = (groups.size() - PositionOf(groups, details[i].Group) + 1) * groupWeight + k + layerBase;
                else
                    k = k + layerBase;
            }
            keys[i] = k;
        }
    }
    // Selection sort: the highest key, then the largest volume, comes to each position in turn.
    for (std::size_t p = 0; p < details.size(); ++p) {
        std::size_t best = p;
        long long refKey = 0;
        double refVolume = 0;
        for (std::size_t i = p; i < details.size(); ++i) {
            if (!details[i].Volume)
                continue;
            const double volume = *details[i].Volume;
            if (keys[i] > refKey || (keys[i] == refKey && volume > refVolume)) {
                best = i;
                refKey = keys[i];
                refVolume = volume;
            }
        }
        std::swap(details[p], details[best]);
        std::swap(keys[p], keys[best]);
    }
}
