/*
 * Checks the detail record, the list that gathers details during an import, the number mapper and
 * the type combo, without a drawing or a database. Most tests run a table of cases, each on a
 * fresh object. The placement tests follow a detail into tDan, where it is merged into an equal
 * entry, takes over a free one or is added with the next number, and the undo test walks the
 * history of such placements backwards. The colour cache test changes the global Settings and puts
 * them back.
 */
#include "details/cad2num.h"
#include "details/detlist.h"
#include "details/dettypes.h"
#include "settings/settings.h"

#include <QComboBox>
#include <functional>
#include <gtest/gtest.h>

namespace {

using Keys = std::array<qint32, 5>;

TEST(DetailRecord, NewDetailHasTheDefaults)
{
    const tDet d;
    EXPECT_EQ(d.FAmount, 1);
    EXPECT_EQ(d.Fh, 16);
    EXPECT_EQ(d.FPovorot, 2);
    EXPECT_EQ(d.FRotated, 2);
    EXPECT_EQ(d.Ftip, 1);
    EXPECT_EQ(d.FDSP, 1);
    EXPECT_EQ(d.DSPCutNum, 1);
    EXPECT_EQ(d.FLayer, "0");
    EXPECT_EQ(d.FPokr, (Keys{1, 1, 1, 1, 1}));
    EXPECT_EQ(d.FPokrLen, (std::array<double, 5>{}));
    EXPECT_TRUE(d.FType.isEmpty());
    EXPECT_TRUE(d.FGroupName.isEmpty());
    EXPECT_EQ(d.FNum, 0);
    EXPECT_EQ(d.FCadNum, 0);
}

TEST(DetailRecord, BandStringParsing)
{
    // The first five fields are band keys. One that is missing or is not a number leaves the old
    // key: in "5;x;7;8;9;..." the second key stays 2. The type follows the keys and is replaced
    // only when the text reaches that far.
    struct Case {
        const char *text;
        const char *article; // nullptr: no article name given
        Keys keys;
        const char *type;
    };
    // Every case starts from keys 2,2,2,2,2 and type "Old".
    const Case cases[] = {
        {"5;7", nullptr, {5, 7, 2, 2, 2}, "Old"},
        {"5;x;7;8;9;Shelf;Cabinet;", nullptr, {5, 2, 7, 8, 9}, "Shelf"},
        {"1;2;3;4;5", nullptr, {1, 2, 3, 4, 5}, "Old"},
        {"", nullptr, {2, 2, 2, 2, 2}, "Old"},
        {"9", nullptr, {9, 2, 2, 2, 2}, "Old"},
        {"1;12;1;1;1;Side;Kitchen;", "Kitchen", {1, 12, 1, 1, 1}, "Side"},
        // Names holding ";": the keys never shift, and the type comes back whole when the
        // article name it was written with is known.
        {"3;4;5;6;7;Door;left;Kitchen;", "Kitchen", {3, 4, 5, 6, 7}, "Door;left"},
        {"3;4;5;6;7;Door;Kit;chen;", "Kit;chen", {3, 4, 5, 6, 7}, "Door"},
        {"3;4;5;6;7;Door;left;;", "", {3, 4, 5, 6, 7}, "Door;left"},
        {"3;4;5;6;7;Door;left;Other;", "Kitchen", {3, 4, 5, 6, 7}, "Door"},
        {"3;4;5;6;7;;Kitchen;", "Kitchen", {3, 4, 5, 6, 7}, ""},
    };
    for (const Case &c : cases) {
        tDet d;
        // The starting values differ from the defaults of a new detail, so a field left alone can
        // be told from one that was reset.
        d.FPokr = {2, 2, 2, 2, 2};
        d.FType = "Old";
        const QString article = c.article ? QString::fromUtf8(c.article) : QString();
        // A null pointer and an empty name are different input. With an empty name the ending ";;"
        // is matched and the type is "Door;left"; with no name, or one that does not match the
        // ending, the type stops at its first semicolon.
        d.SetBandsFromString(QString::fromUtf8(c.text), c.article ? &article : nullptr);
        EXPECT_EQ(d.FPokr, c.keys) << c.text;
        EXPECT_EQ(d.FType, QString::fromUtf8(c.type)) << c.text;
    }
}

TEST(DetailRecord, MergeRule)
{
    // Band lengths may differ by less than 2, while the other compared sizes, keys and texts must
    // be equal, even to the case of letters. Quantity and numbers do not count.
    struct Case {
        const char *what;
        std::function<void(tDet &)> change;
        bool same;
    };
    const Case cases[] = {
        {"band length 1.999 apart", [](tDet &d) { d.FPokrLen[2] += 1.999; }, true},
        {"band length 2.0 apart", [](tDet &d) { d.FPokrLen[2] += 2.0; }, false},
        {"length 600.01", [](tDet &d) { d.Fx = 600.01; }, false},
        {"layer case", [](tDet &d) { d.FLayer = "walls"; }, false},
        {"type case", [](tDet &d) { d.FType = "side"; }, false},
        {"group", [](tDet &d) { d.FGroupName = "B"; }, false},
        {"band key", [](tDet &d) { d.FPokr[4] = 3; }, false},
        {"thickness", [](tDet &d) { d.Fh = 18; }, false},
        {"turned", [](tDet &d) { d.FPovorot = 1; }, false},
        {"aligned copy", [](tDet &d) { d.FRotated = 1; }, false},
        {"thickness axis", [](tDet &d) { d.Ftip = 1; }, false},
        {"material", [](tDet &d) { d.FDSP = 2; }, false},
        {"numbers and quantity",
         [](tDet &d) {
             d.FAmount = 5;
             d.FNum = 9;
             d.FCadNum = 9;
             d.DSPCutNum = 4;
         },
         true},
    };
    for (const Case &c : cases) {
        tDet a;
        a.Fx = 600;
        a.Fy = 400;
        // Set away from the default 1, because the thickness axis case changes it to 1 and would
        // otherwise change nothing.
        a.Ftip = 3;
        a.FLayer = "Walls";
        a.FType = "Side";
        a.FGroupName = "A";
        a.FPokrLen = {600, 600, 400, 400, 0};
        tDet b = a;
        c.change(b);
        EXPECT_EQ(a.SameAs(b), c.same) << c.what;
        // Compared the other way round too, as the answer must not depend on which detail is
        // asked.
        EXPECT_EQ(b.SameAs(a), c.same) << c.what;
    }
}

// The second side is fixed at 400 and the rest are defaults, so two panels are equal exactly when
// their lengths are.
std::unique_ptr<tDet> Panel(double length, int amount = 1)
{
    auto d = std::make_unique<tDet>();
    d->Fx = length;
    d->Fy = 400;
    d->FAmount = amount;
    return d;
}

// A list as loading leaves it: entries numbered 1..n, drawing numbers 1..n.
void Load(tDan &list, std::initializer_list<std::pair<double, int>> entries)
{
    for (const auto &[length, amount] : entries) {
        auto d = Panel(length, amount);
        d->FNum = d->FCadNum = list.Count() + 1;
        list.FDets.push_back(std::move(d));
        list.FMaxCadNum = list.Count();
    }
    // Marks where this import begins. Entries before this index count as stored: they may be
    // reused when their amount is 0, but are not merged into.
    list.FFirstNew = list.Count();
}

TEST(DetailsList, PlacementMergesReusesOrNumbers)
{
    struct Expect {
        int index;
        int amount;
        int num;
        int cadNum;
    };
    struct Case {
        const char *what;
        std::initializer_list<std::pair<double, int>> loaded;
        std::vector<double> earlier; // entries of this import before the detail under test
        double length;
        Expect entry;
        int count;
        int maxCadNum;
    };
    // In the second case the stored entries have numbers 1 to 4 and the earlier ones 5 to 7. Both
    // index 4 and index 6 hold a 600; the later one takes the detail, so its amount becomes 2 and
    // the count stays 7.
    const Case cases[] = {
        {"stored entries are never merged", {{500, 1}, {600, 1}, {700, 1}}, {}, 600, {3, 1, 4, 4}, 4, 4},
        {"the last equal entry of this import wins", {{100, 1}, {200, 1}, {300, 1}, {400, 1}},
         {600, 700, 600}, 600, {6, 2, 7, 7}, 7, 7},
        {"a free stored entry gives its numbers", {{500, 1}, {700, 1}, {600, 0}}, {}, 650, {2, 1, 3, 3}, 3, 3},
        {"an empty list numbers from 1", {}, {}, 600, {0, 1, 1, 1}, 1, 1},
    };
    for (const Case &c : cases) {
        tDan list;
        Load(list, c.loaded);
        // These are pushed past FFirstNew by hand, so the list treats them as entries of the
        // current import.
        for (double length : c.earlier) {
            auto d = Panel(length);
            d->FNum = d->FCadNum = ++list.FMaxCadNum;
            list.FDets.push_back(std::move(d));
        }
        tDet *placed = list.PlaceDetail(Panel(c.length), QVariant(42));
        // The result is compared by address: it must be the entry inside the list, not the panel
        // passed in, which a merge does not keep.
        ASSERT_EQ(placed, &list.Det(c.entry.index)) << c.what;
        EXPECT_EQ(placed->FAmount, c.entry.amount) << c.what;
        EXPECT_EQ(placed->FNum, c.entry.num) << c.what;
        EXPECT_EQ(placed->FCadNum, c.entry.cadNum) << c.what;
        EXPECT_EQ(list.Count(), c.count) << c.what;
        EXPECT_EQ(list.FMaxCadNum, c.maxCadNum) << c.what;
        ASSERT_NE(list.LastHistory(), nullptr);
        EXPECT_EQ(list.LastHistory()->FOwner, placed) << c.what;
        EXPECT_EQ(list.LastHistory()->FEntity, QVariant(42)) << c.what;
    }

    // A free stored entry takes the first 600; it lies before this import's entries, so the
    // second 600 is not merged into it.
    tDan list;
    // The amount 0 makes this single stored entry free, and FFirstNew becomes 1.
    Load(list, {{500, 0}});
    tDet *first = list.PlaceDetail(Panel(600), QVariant());
    EXPECT_EQ(first, &list.Det(0));
    EXPECT_EQ(first->FCadNum, 1);
    tDet *second = list.PlaceDetail(Panel(600), QVariant());
    EXPECT_EQ(second, &list.Det(1));
    EXPECT_EQ(second->FCadNum, 2);
}

TEST(DetailsList, UndoTakesPlacementsBack)
{
    tDan list;
    list.UndoLastPlacement(); // nothing to undo
    EXPECT_EQ(list.LastHistory(), nullptr);

    // After these three placements the amounts are 2 and 1, with a history of three records, the
    // newest first.
    tDet *first = list.PlaceDetail(Panel(600), QVariant(1));
    list.PlaceDetail(Panel(600), QVariant(2)); // merged into the first
    tDet *second = list.PlaceDetail(Panel(700), QVariant(3));
    ASSERT_EQ(first->FAmount, 2);

    // Undo lowers the amount by one and drops the newest history record, but does not remove the
    // entry from the list.
    list.UndoLastPlacement(); // the new entry stays, free
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(second->FAmount, 0);
    // An equal entry wins over the free one.
    EXPECT_EQ(list.PlaceDetail(Panel(600), QVariant(5)), first);
    EXPECT_EQ(first->FAmount, 3);
    // The first call takes back entity 5 (3 to 2), the second entity 2 (2 to 1), which leaves only
    // the record of entity 1.
    list.UndoLastPlacement();
    list.UndoLastPlacement(); // the merge
    EXPECT_EQ(first->FAmount, 1);
    EXPECT_EQ(list.LastHistory()->FEntity, QVariant(1));
    EXPECT_EQ(list.LastHistory()->FPrev, nullptr);

    // The next different detail takes the free entry and its numbers.
    tDet *third = list.PlaceDetail(Panel(800), QVariant(4));
    EXPECT_EQ(third, &list.Det(1));
    EXPECT_EQ(third->FCadNum, 2);
    EXPECT_EQ(list.FMaxCadNum, 2);
    EXPECT_EQ(list.LastHistory()->FPrev->FEntity, QVariant(1));
    // The reused entry is merged into like any other of this import.
    EXPECT_EQ(list.PlaceDetail(Panel(800), QVariant(6)), third);
    EXPECT_EQ(third->FAmount, 2);
    list.UndoLastPlacement();

    // These two take back entities 4 and 1, which empties the history.
    list.UndoLastPlacement();
    list.UndoLastPlacement();
    EXPECT_EQ(list.FHistory, nullptr);
    EXPECT_EQ(first->FAmount, 0);
}

TEST(DetailsList, ColourCacheOnlyWithBandsByColour)
{
    // Settings is shared by the tests, so the old value is kept and restored. The flag is read
    // when a tDan is built, hence a new list for each value.
    const auto saved = Settings.Pok.Ispokrbycolor;
    Settings.Pok.Ispokrbycolor = true;
    EXPECT_NE(tDan().FColorBands, nullptr);
    Settings.Pok.Ispokrbycolor = false;
    EXPECT_EQ(tDan().FColorBands, nullptr);
    Settings.Pok.Ispokrbycolor = saved;
    const tDan list;
    EXPECT_EQ(list.FUid, -1);
    EXPECT_EQ(list.FMaxCadNum, 0);
}

TEST(NumberMapper, FirstPairWins)
{
    TCad2NumMapper mapper(2);
    mapper.Add(7, 1);
    mapper.Add(3, 2);
    mapper.Add(7, 5); // beyond the capacity, still mapped
    EXPECT_EQ(mapper.Lookup(7), 1);
    EXPECT_EQ(mapper.Lookup(3), 2);
    EXPECT_EQ(mapper.Lookup(-1), -1);
    // The later pair (7, 5) is hidden from Lookup by the first one for 7, but a search by its
    // second number still finds it.
    EXPECT_EQ(mapper.Find(5, 1, 0), 7);
    EXPECT_EQ(mapper.Count(), 3);
}

TEST(DetailTypes, ComboListsTheDetailsPlaneFirst)
{
    struct Case {
        std::vector<TDetType> types;
        int plane;
        QStringList shown;
        std::vector<int> order;
    };
    // The last number is the plane, and -1 stands for no plane. For plane 3, Shelf and Top come
    // first in their own order and Side follows, so the positions are 0, 2, 1.
    const TDetType shelf{"Shelf", 1, 3}, side{"Side", 2, 1}, top{"Top", 3, 3}, any{"Any", 4, -1};
    const Case cases[] = {
        {{}, 3, {}, {}},
        {{shelf, side, top}, 3, {"Shelf", "Top", "Side"}, {0, 2, 1}},
        {{shelf, side, top}, 1, {"Side", "Shelf", "Top"}, {1, 0, 2}},
        {{any, shelf, side}, -1, {"Shelf", "Side"}, {1, 2}},
    };
    QComboBox combo;
    // An old item shows whether FillCombo empties the combo before filling it, also when there are
    // no types.
    combo.addItem("left over");
    for (const Case &c : cases) {
        TDetTypes types(c.types);
        types.FillCombo(&combo, c.plane);
        QStringList shown;
        for (int i = 0; i < combo.count(); ++i)
            shown << combo.itemText(i);
        EXPECT_EQ(shown, c.shown);
        std::vector<int> order = c.order;
        // Unused places at the end of FOrder hold -1, so the expected order is padded to the same
        // size.
        order.resize(std::size_t(types.FOrderSize), -1);
        EXPECT_EQ(types.FOrder, order);
    }
}

} // namespace
