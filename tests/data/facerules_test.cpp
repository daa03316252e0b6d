/*
 * Checks what the band table TFaces and the sheet table TDSP do when a row is posted or a price is
 * typed, and how bands get into a TPokrList. Rows are typed through the tables' fields and posted,
 * then compared with the database, the dialogs shown and the table state. Posting cases save or
 * cancel their row before the next one starts. The price steps share one unsaved sheet, so each
 * builds on the values left by the step before. The list tests cover order, key lookup and the
 * limit of 256.
 */
#include "connectedmodules.h"
#include "data/pokrlist.h"
#include "platform/win/sysutils.h"

namespace {

using Values = std::vector<std::pair<const char *, QVariant>>;

void Fill(db::DataSet &dataSet, const Values &values)
{
    // Fields are set in the order given, which counts for sheets: typing a price can change the
    // other price, depending on the sides already entered.
    for (const auto &[name, value] : values)
        dataSet.FieldByName(QString::fromLatin1(name)).SetValue(value);
}

// Only the key is set; the other members keep the defaults of a new TPokrItem.
std::unique_ptr<TPokrItem> Band(int key)
{
    auto item = std::make_unique<TPokrItem>();
    item->FKey = key;
    return item;
}

} // namespace

TEST_F(ConnectedModules, BandsAndSheetsAreRefusedOrCompletedWhenPosted)
{
    OpenOrders();
    struct Case {
        const char *what;
        db::Table *table;
        Values typed;
        QString message; // empty: saved
        Values stored;   // the saved row as the table shows it
    };
    db::Table *bands = &faceData->TFaces;
    db::Table *sheets = &faceData->TDSP;
    const std::vector<Case> cases = {
        {"a band without a name", bands, {{"FHight", 1}}, LoadStr(msg::ErrEnterBandName), {}},
        {"a band of thickness -0.2", bands, {{"FName", "B"}, {"FHight", -0.2}}, LoadStr(msg::ErrBandThicknessNegative), {}},
        {"a band with only a name", bands, {{"FName", "B"}}, {},
         {{"FHight", 0.0}, {"FLineType", 0}, {"FCadColor", 0}, {"FPrice", 0.0}}},
        {"a band typed in full", bands,
         {{"FName", "B"}, {"FHight", 0.4}, {"FLineType", 2}, {"FCadColor", 30}, {"FPrice", 7.5}}, {},
         {{"FHight", 0.4}, {"FLineType", 2}, {"FCadColor", 30}, {"FPrice", 7.5}}},
        {"a sheet without a name", sheets, {{"FWidth", 2800}, {"FHeight", 2070}}, LoadStr(msg::ErrEnterMaterialName), {}},
        {"a sheet without a length", sheets, {{"FName", "S"}, {"FHeight", 2070}}, LoadStr(msg::ErrEnterSheetLength), {}},
        {"a sheet without a width", sheets, {{"FName", "S"}, {"FWidth", 2800}}, LoadStr(msg::ErrEnterSheetWidth), {}},
        {"Cutting3 number -3", sheets, {{"FName", "S"}, {"FWidth", 2800}, {"FHeight", 2070}, {"FCuttingNum", -3}}, {},
         {{"FCuttingNum", 1}, {"FPrice", 0.0}, {"FPricem", 0.0}}},
        {"Cutting3 number left empty, zero sides", sheets,
         {{"FName", "S"}, {"FWidth", 0}, {"FHeight", 0}, {"FPricem", 900.0}}, {},
         {{"FCuttingNum", QVariant()}, {"FPrice", 0.0}, {"FPricem", 900.0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        dialogs->shown.clear();
        c.table->Append();
        Fill(*c.table, c.typed);
        if (c.message.isEmpty()) {
            EXPECT_NO_THROW(c.table->Post());
            EXPECT_TRUE(dialogs->Texts().isEmpty());
            // After Post the table still stands on the saved row, so its key finds that row in the
            // query below.
            const QString key = F(*c.table, "FKey").AsString();
            for (const auto &[name, value] : c.stored) {
                SCOPED_TRACE(name);
                const QVariant inFile = ReadFaces(
                    QStringLiteral("select %1 from %2 where FKey = %3").arg(QLatin1String(name), c.table->TableName(), key));
                EXPECT_EQ(inFile.isNull(), value.isNull());
                if (!value.isNull())
                    EXPECT_DOUBLE_EQ(inFile.toDouble(), value.toDouble());
            }
        } else {
            EXPECT_THROW(c.table->Post(), win::SilentAbort);
            EXPECT_EQ(dialogs->Texts(), QStringList{c.message});
            // A refused post keeps the typed row open for correction. Cancel then drops it, so the
            // next Append starts with nothing pending.
            EXPECT_EQ(c.table->State(), db::DataSetState::Insert);
            c.table->Cancel();
        }
    }
}

TEST_F(ConnectedModules, TheTwoPricesOfASheetFollowEachOtherOnce)
{
    db::Table &sheets = faceData->TDSP;
    sheets.Open();
    sheets.Append();
    F(sheets, "FName").SetAsString(QStringLiteral("Oak"));
    struct Step {
        const char *field;
        double value;
        double price, perSquareMetre;
    };
    // Sides typed after a price change neither price.
    for (const Step &s : {Step{"FPrice", 100, 100, 0}, Step{"FWidth", 2800, 100, 0}, Step{"FHeight", 2070, 100, 0},
                          Step{"FPrice", 5796, 5796, 1000}, Step{"FPricem", 1200, 6955.2, 1200},
                          Step{"FPricem", 0, 0, 0}, Step{"FHeight", 0, 0, 0}, Step{"FPrice", 50, 50, 0},
                          Step{"FPricem", 10, 0, 10}}) {
        // The sides are in millimetres: 2800 x 2070 is 5.796 square metres, so a price of 5796
        // gives 1000 per square metre, and 1200 per square metre gives 6955.2. With a side missing
        // or zero there is no area to divide or multiply by, and the price not typed becomes 0.
        SCOPED_TRACE(testing::Message() << s.field << " := " << s.value);
        F(sheets, s.field).SetAsFloat(s.value);
        EXPECT_DOUBLE_EQ(F(sheets, "FPrice").AsFloat(), s.price);
        EXPECT_DOUBLE_EQ(F(sheets, "FPricem").AsFloat(), s.perSquareMetre);
        // The guard has to be down again after each assignment, not only at the end.
        EXPECT_FALSE(PriceEchoGuard);
    }
    EXPECT_TRUE(dialogs->shown.isEmpty());
}

TEST_F(ConnectedModules, TheBandListHoldsEveryBandInNameOrderAndLeavesTheTableAsItWas)
{
    // With the new band 6 and band 2 made visible, the filter FIsVisible=true matches exactly two
    // of the six rows.
    Faces({QStringLiteral("insert into TFaces (FKey, FName, FLineType, FCadColor, FHight, FPrice, FIsVisible) "
                          "values (6, 'ABS 2.5', 5, 250, 2.5, 40, 1)"),
           QStringLiteral("update TFaces set FIsVisible = 1 where FKey = 2")});
    struct Item {
        int key;
        QString name;
        int lineType, color, thickness;
    };
    // The order is by name, not by key. The thickness is a whole number here and loses its
    // fraction: 2.5 becomes 2.
    const std::vector<Item> expected = {{6, QStringLiteral("ABS 2.5"), 5, 250, 2},  {1, QStringLiteral("No band"), 0, 7, 0},
                                        {3, QStringLiteral("PVC"), 2, 3, 0},        {4, QStringLiteral("PVC 1mm"), 3, 5, 1},
                                        {2, QStringLiteral("PVC 2mm"), 1, 1, 2},    {5, QStringLiteral("PVC Alder"), 4, 30, 2}};
    db::Table &bands = faceData->TFaces;
    struct Case {
        const char *what;
        bool open, filtered;
    };
    for (const Case &c : {Case{"closed", false, false}, Case{"open", true, false},
                          Case{"open with the wizard's filter", true, true}, Case{"closed with the filter", false, true}}) {
        SCOPED_TRACE(c.what);
        // The table is closed first so that each case sets the filter and the open state from the
        // same start. The filter text is always set; only the Filtered flag puts it to work.
        bands.Close();
        bands.SetFilter(QStringLiteral("FIsVisible=true"));
        bands.SetFiltered(c.filtered);
        if (c.open)
            bands.Open();
        TPokrList list;
        list.Add(Band(77)); // cleared first
        faceData->ReadFaceList(list);
        // Stops the test on a wrong count, since the loop below uses the same index for the
        // expected entries.
        ASSERT_EQ(list.FCount(), int(expected.size()));
        for (int i = 0; i < list.FCount(); ++i) {
            SCOPED_TRACE(i);
            const TPokrItem &item = list.FItems(i);
            EXPECT_EQ(item.FKey, expected[i].key);
            EXPECT_EQ(item.FName, expected[i].name);
            EXPECT_EQ(item.FLineType, expected[i].lineType);
            EXPECT_EQ(item.FCadColor, expected[i].color);
            EXPECT_EQ(item.FHight, expected[i].thickness);
        }
        EXPECT_EQ(bands.Active(), c.open);
        EXPECT_EQ(bands.Filtered(), c.filtered);
        if (c.open)
            EXPECT_EQ(bands.RecordCount(), c.filtered ? 2 : 6);
        // Band 5 comes last by name, though band 6 was inserted after it.
        if (c.open && !c.filtered)
            EXPECT_EQ(F(bands, "FKey").AsInteger(), 5) << "on the last row";
        // Positions count from 0, and an unknown key also gives 0, the same answer as for the
        // first entry.
        EXPECT_EQ(list.IndexOfId(4), 3);
        EXPECT_EQ(list.IndexOfId(999), 0);
    }
}

TEST(BandList, PositionsOfKeysAndItsRoomOf256)
{
    TPokrList list;
    EXPECT_EQ(list.IndexOfId(1), 0) << "an empty list";
    const TPokrItem fresh;
    EXPECT_EQ(fresh.FKey, -1);
    EXPECT_EQ(fresh.FName, QStringLiteral("NoName"));
    EXPECT_EQ(fresh.FCadColor, 7);

    // The keys land at positions 0 to 3, with 5 stored twice because duplicates are accepted.
    for (int key : {5, 8, 5, 9})
        EXPECT_TRUE(list.Add(Band(key)));
    EXPECT_EQ(list.IndexOfId(5), 2) << "the last of two";
    EXPECT_EQ(list.IndexOfId(9), 3);
    EXPECT_THROW(list.FItems(4), std::out_of_range);

    // Four entries are in already, so 252 more fit. Their keys run from 10 to 261, which is why
    // position 255 holds key 261 below.
    for (int key = 10; list.FCount() < TPokrList::Room; ++key)
        ASSERT_TRUE(list.Add(Band(key)));
    // A full list refuses the entry by returning false and keeps its 256 entries as they were.
    EXPECT_FALSE(list.Add(Band(1000)));
    EXPECT_EQ(list.FCount(), 256);
    EXPECT_EQ(list.IndexOfId(1000), 0);
    EXPECT_EQ(list.FItems(255).FKey, 261);
    list.Clear();
    EXPECT_EQ(list.FCount(), 0);
    EXPECT_TRUE(list.Add(Band(3)));
}

TEST_F(ConnectedModules, ABandsTableLargerThanTheListFillsItsRoomInNameOrder)
{
    QStringList rows;
    // The number is padded to three digits so that name order equals number order; without it Z10
    // would sort before Z2. Together with the five sample bands this makes 265 rows, nine more
    // than the list can take.
    for (int i = 0; i < 260; ++i)
        rows << QStringLiteral("('Z%1', 0, 1, 1.0, 0)").arg(i, 3, 10, QLatin1Char('0'));
    Faces({QStringLiteral("insert into TFaces (FName, FLineType, FCadColor, FHight, FPrice) values ") + rows.join(',')});
    TPokrList list;
    faceData->ReadFaceList(list);
    EXPECT_EQ(list.FCount(), 256);
    EXPECT_EQ(list.FItems(0).FName, QStringLiteral("No band"));
    EXPECT_EQ(list.FItems(255).FName, QStringLiteral("Z250")) << "5 sample bands, then Z000..Z250";
    // The table was closed before the call, and reading must leave it closed.
    EXPECT_FALSE(faceData->TFaces.Active());
}
