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
}

tDet *tDan::PlaceDetail(std::unique_ptr<tDet> det, const QVariant &entity)
{
    // Merge: the last equal entry placed by this import.
    int equal = -1;
    for (int i = FFirstNew; i < Count(); ++i)
        if (det->SameAs(Det(i)))
            equal = i;
    if (equal >= 0) {
        tDet &entry = Det(equal);
        ++entry.FAmount;
        AddHistory(&entry, entity);
        return &entry;
    }
    // Reuse: the first free entry of the whole list gives its numbers.
    for (auto &slot : FDets) {
        if (slot->FAmount > 0)
            continue;
        det->FCadNum = slot->FCadNum;
        det->FNum = slot->FNum;
        det->FAmount = 1;
        slot = std::move(det);
        AddHistory(slot.get(), entity);
        return slot.get();
    }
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
    return node;
}

TAddHistory *tDan::LastHistory() const
{
    TAddHistory *node = FHistory;
    while (node && node->FNext)
        node = node->FNext;
    return node;
}

void tDan::DeleteLastHistory()
{
    TAddHistory *last = LastHistory();
    if (!last)
        return;
    if (!last->FPrev)
        FHistory = nullptr;
    delete last;
}
