#include "details/detlist.h"

#include "details/importwindows.h"
#include "platform/win/sysutils.h"
#include "settings/settings.h"

#include <cmath>

void tDet::SetBandsFromString(const QString &s, const QString *articleName)
{
    QString rest = s + QLatin1Char(';');
    for (int edge = 0; edge < 5; ++edge) {
        const int end = rest.indexOf(QLatin1Char(';'));
        if (end < 0)
            break;
        int key = 0;
        if (win::TryStrToInt(rest.left(end), key))
            FPokr[std::size_t(edge)] = key;
        rest.remove(0, end + 1);
    }
    if (rest.isEmpty())
        return;
    // rest is "type;article;" plus the ";" added above. A type holding ";" is recognised by the
    // article name that follows it; otherwise the type ends at the first ";".
    const QString fields = rest.chopped(1);
    if (articleName) {
        const QString tail = QLatin1Char(';') + *articleName + QLatin1Char(';');
        if (fields.endsWith(tail)) {
            FType = fields.chopped(tail.size());
            return;
        }
    }
    FType = rest.left(rest.indexOf(QLatin1Char(';')));
}

bool tDet::SameAs(const tDet &other) const
{
    if (Fh != other.Fh || FLayer != other.FLayer || FPokr != other.FPokr)
        return false;
    for (std::size_t edge = 0; edge < 5; ++edge)
        if (!(std::fabs(FPokrLen[edge] - other.FPokrLen[edge]) < 2.0))
            return false;
    return FPovorot == other.FPovorot && FRotated == other.FRotated && Ftip == other.Ftip && Fx == other.Fx
        && Fy == other.Fy && FDSP == other.FDSP && FType == other.FType && FGroupName == other.FGroupName;
}

TAddHistory::~TAddHistory()
{
    // The rest of the chain goes first; done in a loop so that a long import cannot exhaust the stack.
    TAddHistory *next = FNext;
    FNext = nullptr;
    while (next) {
        TAddHistory *after = next->FNext;
        next->FNext = nullptr;
        next->FPrev = nullptr;
        delete next;
        next = after;
    }
    if (FPrev)
        FPrev->FNext = nullptr;
}

tDan::tDan()
{
    if (Settings.Pok.Ispokrbycolor)
        FColorBands = std::make_unique<QHash<int, int>>();
}

tDan::~tDan()
{
    FDets.clear();
    delete FHistory;
    FHistory = nullptr;
    FHistoryTail = nullptr;
}

namespace {

// A hash of everything SameAs compares exactly: equal details hash alike. The band lengths,
// compared with a tolerance, stay out.
std::size_t MergeHash(const tDet &d)
{
    const auto size = [](double value) { return value == 0 ? 0.0 : value; }; // -0 equals 0
    return qHashMulti(0, d.Fh, d.FLayer, d.FPokr[0], d.FPokr[1], d.FPokr[2], d.FPokr[3], d.FPokr[4], d.FPovorot,
                      d.FRotated, d.Ftip, size(d.Fx), size(d.Fy), d.FDSP, d.FType, d.FGroupName);
}

} // namespace

void tDan::BeginPlacements()
{
    FFirstNew = Count();
    FHeldBefore = 0;
    FMergeIndex.clear();
    FMergeFirst = FMergeEnd = FFirstNew;
}

void tDan::IndexForMerge(int index)
{
    FMergeIndex[MergeHash(Det(index))].push_back(index);
}

int tDan::FindLastEqual(const tDet &det)
{
    if (FMergeFirst != FFirstNew || FMergeEnd > Count()) {
        FMergeIndex.clear();
        FMergeFirst = FMergeEnd = FFirstNew;
    }
    for (; FMergeEnd < Count(); ++FMergeEnd)
        IndexForMerge(FMergeEnd);
    int equal = -1;
    const auto bucket = FMergeIndex.find(MergeHash(det));
    if (bucket != FMergeIndex.end())
        for (int i : bucket->second)
            if (i > equal && i >= FFirstNew && i < Count() && det.SameAs(Det(i)))
                equal = i;
    return equal;
}

tDet *tDan::PlaceDetail(std::unique_ptr<tDet> det, const QVariant &entity)
{
    // Merge: the last equal entry placed by this import.
    const int equal = FindLastEqual(*det);
    if (equal >= 0) {
        tDet &entry = Det(equal);
        ++entry.FAmount;
        AddHistory(&entry, entity);
        return &entry;
    }
    // Reuse: the first free entry of the whole list gives its numbers.
    if (FHeldBefore > Count())
        FHeldBefore = 0;
    for (std::size_t i = std::size_t(FHeldBefore); i < FDets.size(); ++i) {
        auto &slot = FDets[i];
        if (slot->FAmount > 0)
            continue;
        FHeldBefore = int(i) + 1;
        det->FCadNum = slot->FCadNum;
        det->FNum = slot->FNum;
        det->FAmount = 1;
        slot = std::move(det);
        if (int(i) >= FMergeFirst && int(i) < FMergeEnd)
            IndexForMerge(int(i)); // the slot now holds another detail
        AddHistory(slot.get(), entity);
        return slot.get();
    }
    FHeldBefore = Count();
    // New: the next drawing number, which is also its list number.
    ++FMaxCadNum;
    det->FCadNum = FMaxCadNum;
    det->FNum = FMaxCadNum;
    det->FAmount = 1;
    FDets.push_back(std::move(det));
    tDet *placed = FDets.back().get();
    AddHistory(placed, entity);
    return placed;
}

void tDan::UndoLastPlacement()
{
    TAddHistory *last = LastHistory();
    if (!last)
        return;
    --last->FOwner->FAmount;
    FHeldBefore = 0; // the entry may be free now, wherever it lies
    DeleteLastHistory();
}

TAddHistory *tDan::AddHistory(tDet *det, const QVariant &entity)
{
    auto *node = new TAddHistory;
    node->FOwner = det;
    node->FEntity = entity;
    if (TAddHistory *last = LastHistory()) {
        last->FNext = node;
        node->FPrev = last;
    } else {
        FHistory = node;
    }
    FHistoryTail = node;
    return node;
}

TAddHistory *tDan::LastHistory() const { return FHistoryTail; }

void tDan::DeleteLastHistory()
{
    TAddHistory *last = LastHistory();
    if (!last)
        return;
    FHistoryTail = last->FPrev;
    if (!last->FPrev)
        FHistory = nullptr;
    delete last;
}
