/*
 * Loads the detail type presets from the program database, or takes a ready list, and offers them
 * in a combo box with those of the wanted plane first. The combo's order differs from that of
 * FItems, so FOrder leads from a combo position back to the item. It describes only the combo
 * filled last, and FillCombo resets it on each call.
 */
#include "details/dettypes.h"

#include "data/database.h"

#include <QComboBox>

#include <algorithm>

TDetTypes::TDetTypes()
{
    db::Table &table = DataBase->TDetTypes;
    const bool wasOpen = table.Active();
    table.Open();
    auto value = [&table](const QString &name) { return table.FieldByName(name).AsInteger(); };
    for (table.First(); !table.Eof(); table.Next()) {
        TDetType type;
        type.FName = table.FieldByName(QStringLiteral("FName")).AsString();
        type.FKey = value(QStringLiteral("Fkey"));
        type.FPlane = value(QStringLiteral("FPlane"));
        type.FNapr = value(QStringLiteral("FNapr"));
        for (int edge = 0; edge < 5; ++edge)
            type.FPokr[std::size_t(edge)] = value(QStringLiteral("FPokr") + QString::number(edge));
        FItems.push_back(type);
    }
    if (!wasOpen)
        table.Close();
    ResetOrder();
}

TDetTypes::TDetTypes(std::vector<TDetType> items) : FItems(std::move(items))
{
    ResetOrder();
}

void TDetTypes::ResetOrder()
{
    FCount = int(FItems.size());
    // The ten spare slots keep positions valid when a combo already holds a few entries;
    // AddToCombo does not record a position beyond them.
    FOrderSize = FCount + 10;
    FOrder.assign(std::size_t(FOrderSize), -1);
}

int TDetTypes::AddToCombo(QComboBox *combo, int item)
{
    combo->addItem(FItems.at(std::size_t(item)).FName);
    const int position = combo->count() - 1;
    if (position < FOrderSize)
        FOrder[std::size_t(position)] = item;
    return position;
}

void TDetTypes::FillCombo(QComboBox *combo, int plane)
{
    combo->clear();
    // For planes 3, 1, 3 and a wanted plane 3 the combo shows items 0, 2, 1, and FOrder begins 0,
    // 2, 1.
    std::fill(FOrder.begin(), FOrder.end(), -1);
    if (plane != -1)
        for (int i = 0; i < FCount; ++i)
            if (FItems[std::size_t(i)].FPlane == plane)
                AddToCombo(combo, i);
    for (int i = 0; i < FCount; ++i)
        if (FItems[std::size_t(i)].FPlane != plane)
            AddToCombo(combo, i);
}
