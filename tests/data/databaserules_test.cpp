/*
 * Exercises the rules that run when orders, articles, details, detail types, bands and materials
 * are added, posted or deleted, and the queries that total an order's consumption. Each test
 * prepares rows with SQL through the fixture, works on the live tables and queries, then checks
 * dataset state, the dialogs shown and, where storage matters, the values read back from the file.
 * A refused operation surfaces as win::SilentAbort, with any explanation recorded by the dialogs
 * object. Most tests loop over a table of cases within one fixture, so rows, flags and recorded
 * dialogs carry over from case to case unless the loop resets them.
 */
#include "connectedmodules.h"
#include "platform/win/sysutils.h"
#include "support/locales.h"
#include <functional>
#include <optional>

namespace {

using Values = std::vector<std::pair<const char *, QVariant>>;

// Sets just the listed fields, in list order, on the record being edited. A field left out stays
// untouched, which lets a case tell a typed zero from a value that was not typed at all.
void Fill(db::DataSet &dataSet, const Values &values)
{
    for (const auto &[name, value] : values)
        dataSet.FieldByName(QString::fromLatin1(name)).SetValue(value);
}

} // namespace

// The new number is the highest FNum within the current article plus one, so gaps are not filled.
TEST_F(ConnectedModules, ANewDetailIsNumberedAfterTheHighestOfItsArticle)
{
    // Article 11 holds 7, 1 and 2, so its next number is 8; a count plus one would give 4. Article
    // 12's 30 is there to show that other articles are ignored, since the maximum over the whole
    // table would give 31. Article 10 has no details and starts at 1.
    Base({QStringLiteral("insert into TUnits (FKey, FZakaz, FName, FAmount, UID) values (10, 2, 'A', 1, 0)"),
          QStringLiteral("insert into TUnits (FKey, FZakaz, FName, FAmount, UID) values (11, 2, 'B', 1, 0)"),
          QStringLiteral("insert into TUnits (FKey, FZakaz, FName, FAmount, UID) values (12, 2, 'C', 1, 0)"),
          QStringLiteral("insert into TDetails (FUnits, FNum) values (11, 7), (11, 1), (11, 2), (12, 30)")});
    OpenOrders();
    db::Table &units = dataBase->TUnits;
    db::Table &details = dataBase->TDetails;
    struct Case {
        int article;
        bool bulk;
        QVariant number;
    };
    // The null QVariant in the last case means bulk mode leaves FNum unset even where a number
    // could be worked out.
    for (const Case &c : {Case{10, false, 1}, Case{11, false, 8}, Case{11, true, QVariant()}}) {
        SCOPED_TRACE(testing::Message() << "article " << c.article << (c.bulk ? ", bulk" : ""));
        // The current article decides which details are searched, so it has to be selected before
        // the append.
        ASSERT_TRUE(units.Locate(QStringLiteral("FKey"), c.article));
        dataBase->FBulkInsert = c.bulk;
        details.Append();
        EXPECT_EQ(F(details, "FNum").Value(), c.number);
        // Cancelling keeps the appended row out of the file, so the second run on article 11 still
        // finds 7 as its highest number.
        details.Cancel();
    }
}

// Posting has three outcomes here: an empty row is discarded silently and the table returns to
// Browse, a partly filled row is refused with a message and stays in Insert, and a complete row
// gets defaults for its unset fields. Bulk mode bypasses all three.
TEST_F(ConnectedModules, ADetailIsDroppedRefusedOrCompletedWhenPosted)
{
    Base({QStringLiteral("insert into TUnits (FKey, FZakaz, FName, FAmount, UID) values (10, 2, 'A', 1, 0)")});
    OpenOrders();
    db::Table &details = dataBase->TDetails;
    // Expected when only length, width and quantity are typed. FPokrLen0 and FPokrLen1 follow Fx,
    // FPokrLen2 and FPokrLen3 follow Fy, and FPokrLen4 is 0.
    const Values defaults = {{"Fh", 16},        {"Ftip", 1},      {"FPovorot", 2},  {"FRotated", 2},
                             {"FLayer", "0"},   {"FPokr0", 1},    {"FPokr1", 1},    {"FPokr2", 1},
                             {"FPokr3", 1},     {"FPokr4", 1},    {"FPokrLen0", 600}, {"FPokrLen1", 600},
                             {"FPokrLen2", 400}, {"FPokrLen3", 400}, {"FPokrLen4", 0}, {"FDSP", 1}};
    struct Case {
        const char *what;
        bool bulk;
        Values typed;
        QString message; // empty: none
        db::DataSetState state;
        Values stored; // the new row in the file; empty: no row
    };
    // The three refusals fix the order of the checks: width is asked for when only Fx is given,
    // length when only Fy is given, and quantity once both are present. In the rounding cases
    // 600.5 becomes 600 and 601.5 becomes 602, because halves go to the even neighbour. A typed 0,
    // as in Fh or FPokrLen1, counts as a value and is not replaced by the default.
    const std::vector<Case> cases = {
        {"nothing typed", false, {}, {}, db::DataSetState::Browse, {}},
        {"only a length", false, {{"Fx", 600}}, LoadStr(msg::ErrEnterDetailWidth), db::DataSetState::Insert, {}},
        {"only a width", false, {{"Fy", 400}}, LoadStr(msg::ErrEnterDetailLength), db::DataSetState::Insert, {}},
        {"no quantity", false, {{"Fx", 600}, {"Fy", 400}}, LoadStr(msg::ErrEnterDetailQuantity),
         db::DataSetState::Insert, {}},
        {"the defaults, 600.5 rounding to the even 600", false, {{"Fx", 600.5}, {"Fy", 400}, {"FAmount", 2}}, {},
         db::DataSetState::Browse, defaults},
        {"typed values, zeros included, are kept; 601.5 and 399.5 round to even", false,
         {{"Fx", 601.5}, {"Fy", 399.5}, {"FAmount", 1}, {"Fh", 0}, {"FLayer", "Doors"}, {"FPokr2", 3}, {"FPokrLen1", 0},
          {"FDSP", 0}},
         {}, db::DataSetState::Browse,
         {{"Fh", 0}, {"FLayer", "Doors"}, {"FPokr2", 3}, {"FPokr3", 1}, {"FPokrLen0", 602}, {"FPokrLen1", 0},
          {"FPokrLen2", 400}, {"FDSP", 0}}},
        {"bulk writing stores the row as it is", true, {{"FAmount", 0}, {"FPokrLen4", 0}}, {}, db::DataSetState::Browse,
         {{"FNum", QVariant()}, {"FAmount", 0}, {"FPokrLen4", 0}, {"Fh", QVariant()}, {"FPokr0", QVariant()},
          {"FDSP", QVariant()}}},
    };
    // Running total of rows the earlier cases stored; each case is expected to add one row or
    // none.
    int rows = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        dataBase->FBulkInsert = c.bulk;
        dialogs->shown.clear();
        details.Append();
        Fill(details, c.typed);
        // An empty list covers both the dropped and the refused row, since Post throws the same
        // SilentAbort for each. The message and the state checked below tell them apart.
        if (c.stored.empty())
            EXPECT_THROW(details.Post(), win::SilentAbort);
        else
            EXPECT_NO_THROW(details.Post());
        EXPECT_EQ(dialogs->Texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(details.State(), c.state);
        // A refused row is still being inserted, so it is abandoned here to give the next case a
        // fresh one. The dropped row has already left Insert.
        if (details.State() == db::DataSetState::Insert)
            details.Cancel();
        rows += c.stored.empty() ? 0 : 1;
        EXPECT_EQ(ReadBase(QStringLiteral("select count(*) from TDetails")).toInt(), rows);
        EXPECT_EQ(details.RecordCount(), rows);
        if (!c.stored.empty()) {
            // After a successful post the table still stands on the new row, so its key finds the
            // same row in the file.
            const QString key = F(details, "FKey").AsString();
            for (const auto &[name, value] : c.stored) {
                SCOPED_TRACE(name);
                const QVariant inFile =
                    ReadBase(QStringLiteral("select %1 from TDetails where FKey = %2").arg(QLatin1String(name), key));
                // Nullness is compared first because a null and an empty string both turn into
                // empty text. Values are then compared as text, so the integer type the file
                // returns does not matter.
                EXPECT_EQ(inFile.isNull(), value.isNull());
                if (!value.isNull())
                    EXPECT_EQ(inFile.toString(), value.toString());
            }
        }
    }
}

// Appending a detail while its article is still unposted makes the article's own rules run first,
// and a refusal there stops the detail as well.
TEST_F(ConnectedModules, ANewDetailOfANewArticleFollowsTheArticlesRules)
{
    OpenOrders();
    db::Table &units = dataBase->TUnits;
    units.Append();
    EXPECT_EQ(F(units, "FAmount").AsInteger(), 1);

    // The detail's insert posts the new article first, which wants its code.
    EXPECT_THROW(dataBase->TDetails.Append(), win::SilentAbort);
    EXPECT_EQ(dialogs->Texts(), QStringList{LoadStr(msg::ErrEnterArticleCode)});
    // The refusal leaves both tables usable: the article is still being inserted and can be
    // corrected, and no half-made detail exists.
    EXPECT_EQ(units.State(), db::DataSetState::Insert);
    EXPECT_EQ(dataBase->TDetails.State(), db::DataSetState::Browse);

    F(units, "FName").SetAsString(QStringLiteral("A1"));
    // With the code filled in, the same call now posts the article, which gives the detail a key
    // to refer to, and numbering starts at 1.
    dataBase->TDetails.Append();
    EXPECT_EQ(units.State(), db::DataSetState::Browse);
    EXPECT_EQ(F(units, "UID").Value(), QVariant(0));
    EXPECT_EQ(F(dataBase->TDetails, "FUnits").AsInteger(), F(units, "FKey").AsInteger());
    EXPECT_EQ(F(dataBase->TDetails, "FNum").AsInteger(), 1);
}

// An article can be appended when an order exists or is being entered; a pending order is posted
// first so that the article can take its key.
TEST_F(ConnectedModules, AnArticleNeedsAnOrder)
{
    struct Case {
        const char *what;
        QStringList prepare;
        bool pendingOrder; // an order typed but not yet posted
        bool refused;
    };
    for (const Case &c : {Case{"no order at all", {QStringLiteral("delete from TZakaz")}, false, true},
                          Case{"a new order not yet posted", {QStringLiteral("delete from TZakaz")}, true, false},
                          Case{"the sample order", {}, false, false}}) {
        SCOPED_TRACE(c.what);
        // Closed before the statements run, so the table is not left open over order rows that
        // they delete; OpenOrders then starts from the changed file.
        dataBase->TZakaz.Close();
        Base(c.prepare);
        dialogs->shown.clear();
        OpenOrders();
        if (c.pendingOrder) {
            dataBase->TZakaz.Append();
            F(dataBase->TZakaz, "FNum").SetAsString(QStringLiteral("17"));
        }
        db::Table &units = dataBase->TUnits;
        if (c.refused) {
            EXPECT_THROW(units.Append(), win::SilentAbort);
            EXPECT_EQ(dialogs->Texts(), QStringList{LoadStr(msg::ErrNoOrderForArticle)});
            EXPECT_EQ(units.State(), db::DataSetState::Browse);
            EXPECT_EQ(units.RecordCount(), 0);
        } else {
            units.Append();
            EXPECT_TRUE(dialogs->Texts().isEmpty());
            // Browse shows that appending the article also posted the pending order, and the next
            // check ties the article to that order's key.
            EXPECT_EQ(dataBase->TZakaz.State(), db::DataSetState::Browse);
            EXPECT_EQ(F(units, "FZakaz").AsInteger(), F(dataBase->TZakaz, "FKey").AsInteger());
            units.Cancel();
        }
    }
}

// Each deletion asks a question naming the record, with No as the default button. Answering No
// aborts the delete and keeps the row.
TEST_F(ConnectedModules, OrdersAndArticlesAreDeletedOnlyAfterYes)
{
    Base({QStringLiteral("insert into TUnits (FKey, FZakaz, FName, FAmount, UID) values (10, 2, 'Kitchen', 1, 0)")});
    OpenOrders();
    struct Case {
        db::Table *table;
        QString question;
        bool yes;
    };
    const QString askArticle = FormatMsg(msg::AskDeleteArticle, {QStringLiteral("Kitchen")});
    const QString askOrder = FormatMsg(msg::AskDeleteOrder, {QStringLiteral("1")});
    // Pins the literal wording, so that a message whose placeholder was not filled in could not
    // match on both sides of the later comparison.
    ASSERT_EQ(askOrder, QStringLiteral("Confirm delete order 1"));
    // The declined deletions come first, while both records still exist. The article is then
    // deleted before the order it belongs to, so each accepted deletion still has its own record
    // to remove.
    for (const Case &c : {Case{&dataBase->TUnits, askArticle, false}, Case{&dataBase->TZakaz, askOrder, false},
                          Case{&dataBase->TUnits, askArticle, true}, Case{&dataBase->TZakaz, askOrder, true}}) {
        SCOPED_TRACE(c.question.toStdString() + (c.yes ? ": Yes" : ": No"));
        dialogs->shown.clear();
        // The reply is set in advance because the question appears inside Delete.
        dialogs->Answer(c.yes);
        const int before = c.table->RecordCount();
        if (c.yes)
            EXPECT_NO_THROW(c.table->Delete());
        else
            EXPECT_THROW(c.table->Delete(), win::SilentAbort);
        // An assertion that stops the test, since the checks below index the first dialog.
        ASSERT_EQ(dialogs->shown.size(), 1);
        EXPECT_EQ(dialogs->shown[0].kind, vcl::DialogKind::Question);
        EXPECT_EQ(dialogs->shown[0].text, c.question);
        EXPECT_EQ(dialogs->shown[0].defaultButton, vcl::DefaultButton::No);
        EXPECT_EQ(c.table->RecordCount(), before - (c.yes ? 1 : 0));
    }
}

// A type without a name is refused and stays in Insert, so the same record can be completed and
// posted. Codes left unset are stored as -1, while typed ones are kept, including 0.
TEST_F(ConnectedModules, ADetailTypeNeedsItsNameAndItsCodesDefaultToAny)
{
    db::Table &types = dataBase->TDetTypes;
    types.Open();
    const char *codes[] = {"FPlane", "FNapr", "FPokr0", "FPokr1", "FPokr2", "FPokr3", "FPokr4"};

    types.Append();
    F(types, "FPlane").SetAsInteger(3);
    EXPECT_THROW(types.Post(), win::SilentAbort);
    EXPECT_EQ(dialogs->Texts(), QStringList{LoadStr(msg::ErrEnterDetailType)});
    EXPECT_EQ(types.State(), db::DataSetState::Insert);

    F(types, "FName").SetAsString(QStringLiteral("Door"));
    F(types, "FPokr0").SetAsInteger(0);
    types.Post();
    for (const char *code : codes) {
        SCOPED_TRACE(code);
        // FPlane was typed before the refused post and is expected to survive it. FPokr0 was typed
        // as 0, which must not be mistaken for an unset code and turned into -1.
        const int expected = QLatin1String(code) == QLatin1String("FPlane") ? 3 : QLatin1String(code) == QLatin1String("FPokr0") ? 0 : -1;
        EXPECT_EQ(ReadBase(QStringLiteral("select %1 from TDetTypes where FName = 'Door'").arg(QLatin1String(code))).toInt(),
                  expected);
    }
}

// The names follow the language identifier of the installed message table.
TEST_F(ConnectedModules, BandRuleNamesComeInTheInterfaceLanguage)
{
    MessageTable russian = MessageTable::BuiltIn();
    // Only the language identifier differs from the built-in table, so it alone switches the names
    // to Russian.
    russian.Set(msg::LanguageId, QStringLiteral("$419"));
    struct Case {
        const char *what;
        std::optional<MessageTable> table;
        QStringList names; // by code 0, 1, -1
    };
    const std::vector<Case> cases = {
        {"English", std::nullopt, {QStringLiteral("Main band"), QStringLiteral("Secondary band"), QStringLiteral("No band")}},
        {"Russian", russian,
         {QStringLiteral("Основная кромка"), QStringLiteral("Дополнительная кромка"), QStringLiteral("Без кромки")}},
    };
    db::Query &names = dataBase->TDetTypePokr;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.table)
            InstallMessages(*c.table);
        else
            InstallBuiltInMessages();
        // Reopened after the messages are installed, so the names checked are those built under
        // the language now in force.
        names.Close();
        names.Open();
        QStringList byCode;
        // Rows are looked up by code, so the test does not depend on the order in which the query
        // returns them.
        for (int code : {0, 1, -1}) {
            ASSERT_TRUE(names.Locate(QStringLiteral("FKey"), code));
            byCode << F(names, "FName").AsString();
        }
        EXPECT_EQ(byCode, c.names);
        EXPECT_EQ(names.RecordCount(), 3);
    }
}

// Ids keep rising above whatever key is already in TUID, and the working row is removed
// afterwards.
TEST_F(ConnectedModules, NewUIDHandsOutIncreasingIdsAndLeavesTUIDEmpty)
{
    Base({QStringLiteral("insert into TUID (FKey, Fnum) values (40, -1)")}); // an interrupted earlier call
    const int first = dataBase->NewUID();
    const int second = dataBase->NewUID();
    EXPECT_GT(first, 40);
    EXPECT_GT(second, first);
    // Zero rows means that the leftover row 40 was cleared too, not just the rows these two calls
    // made.
    EXPECT_EQ(ReadBase(QStringLiteral("select count(*) from TUID")).toInt(), 0);
    EXPECT_FALSE(dataBase->TUID.Active());

    // With its table gone, NewUID must report the database error to the caller instead of
    // returning some id.
    Base({QStringLiteral("drop table TUID")});
    EXPECT_THROW(dataBase->NewUID(), db::Error);
}

// A small order checked by hand. Bands: 2 "PVC 2mm" at 25 per r/m, 3 "PVC" at 8.5. Materials:
// 1 Alder 2750 x 1830 at 4529.25 a sheet (900 per sq.m), 3 Beech 2800 x 2070 at 5796 (1000),
// 4 a sheet 2750 x 0 at 1000 (no price per sq.m).
TEST_F(ConnectedModules, StatisticsSumBandsAndSheetsOfAnArticleAndOfAnOrder)
{
    // With a height of 0 the sheet has no area to divide its price by; the expected price per
    // square metre is 0, and so is the sum.
    Faces({QStringLiteral("insert into TDSP (FKey, FName, FWidth, FHeight, FPrice) values (4, 'Strip', 2750, 0, 1000)")});
    const QString detail = QStringLiteral(
        "insert into TDetails (FUnits, FNum, Fx, Fy, FAmount, FPokr0, FPokr1, FPokr2, FPokr3, FPokr4, FPokrLen0, FPokrLen1, "
        "FPokrLen2, FPokrLen3, FPokrLen4, FDSP) values ");
    Base({QStringLiteral("insert into TZakaz (FKey, FNum) values (3, '2')"),
          QStringLiteral("insert into TUnits (FKey, FZakaz, FName, FAmount, UID) values (10, 2, 'A', 1, 0), "
                         "(11, 2, 'B', 3, 0), (12, 3, 'C', 1, 0)"),
          // A: 2450 of band 2; 600 + 2 x (800 + 800) of band 3; 2450 x 600 Beech, 2 x 800 x 300 Alder.
          detail + QStringLiteral("(10, 1, 2450, 600, 1, 2, 1, 3, 1, 1, 2450, 2450, 600, 600, 0, 3)"),
          detail + QStringLiteral("(10, 2, 800, 300, 2, 3, 3, 1, 1, 1, 800, 800, 300, 300, 0, 1)"),
          // B, three of them: 1000 of band 2; 1000 x 500 Beech, 2 x 500 x 500 of the strip.
          detail + QStringLiteral("(11, 1, 1000, 500, 1, 2, 1, 1, 1, 1, 1000, 1000, 500, 500, 0, 3)"),
          detail + QStringLiteral("(11, 2, 500, 500, 2, 1, 1, 1, 1, 1, 500, 500, 500, 500, 0, 4)"),
          // C, in another order.
          detail + QStringLiteral("(12, 1, 1000, 1000, 1, 2, 1, 1, 1, 1, 1000, 1000, 1000, 1000, 0, 3)")});
    struct Row {
        int key;
        double amount, price, sum;
    };
    struct Case {
        db::Query *query;
        const char *param;
        int value;
        std::vector<Row> rows;
    };
    // Band 2 in order 2 is 2.45 from A plus 3 x 1.0 from B, which is 5.45 m and costs 136.25 at
    // 25. Beech is 1.47 + 3 x 0.5 = 2.97 sq.m, costing 2970 at 1000. Article 11 alone still shows
    // 1.0 and 0.5, because its quantity of 3 is applied only at order level. C uses band 2 and
    // Beech as well, so order 3 leaking in would change both totals.
    const std::vector<Case> cases = {
        {&dataBase->VUKromka, "punit", 10, {{2, 2.45, 25, 61.25}, {3, 3.8, 8.5, 32.3}}},
        {&dataBase->VUKromka, "punit", 11, {{2, 1.0, 25, 25}}},
        {&dataBase->VZKromka, "pzakaz", 2, {{2, 5.45, 25, 136.25}, {3, 3.8, 8.5, 32.3}}},
        {&dataBase->VUDSP, "punit", 10, {{1, 0.48, 900, 432}, {3, 1.47, 1000, 1470}}},
        {&dataBase->VUDSP, "punit", 11, {{3, 0.5, 1000, 500}, {4, 0.5, 0, 0}}},
        {&dataBase->VZDSP, "pzakaz", 2, {{1, 0.48, 900, 432}, {3, 2.97, 1000, 2970}, {4, 1.5, 0, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query->Name().toStdString() + " " + std::to_string(c.value));
        // The band and material queries name their key, amount and price columns differently;
        // FSumma is common to both.
        const bool bands = c.query == &dataBase->VUKromka || c.query == &dataBase->VZKromka;
        c.query->Close();
        c.query->SetParam(QString::fromLatin1(c.param), c.value);
        c.query->Open();
        ASSERT_EQ(c.query->RecordCount(), int(c.rows.size()));
        // Rows are compared by position, so the queries must return them in ascending key order.
        for (const Row &row : c.rows) {
            SCOPED_TRACE(row.key);
            EXPECT_EQ(F(*c.query, bands ? "FPokr" : "FDsp").AsInteger(), row.key);
            EXPECT_NEAR(F(*c.query, bands ? "FPokrLen" : "FDspAmount").AsFloat(), row.amount, 1e-9);
            EXPECT_NEAR(F(*c.query, bands ? "FPokrPrice" : "FPrice").AsFloat(), row.price, 1e-9);
            EXPECT_NEAR(F(*c.query, "FSumma").AsFloat(), row.sum, 1e-9);
            c.query->Next();
        }
    }
    // The locale is fixed because the decimal separator in display text depends on it. VZDSP was
    // the last query run and stands on its final row, the strip, whose zero sum must appear as
    // 0.00.
    const testsupport::ScopedLocale point(QLocale::c());
    EXPECT_EQ(F(dataBase->VZDSP, "FSumma").DisplayText(), QStringLiteral("0.00"));
}

// Band 1 cannot be deleted at all, and other bands and materials cannot while a detail refers to
// them. Unused ones go without a message.
TEST_F(ConnectedModules, BandsAndMaterialsThatDetailsUseAreNeverDeleted)
{
    // Band 2 sits only in FPokr4, the last of the five band fields, so a search that stopped
    // earlier would miss it. Band 1 is used here too, yet the message expected for it is that it
    // is not removable, so that rule takes precedence over the one for bands in use.
    Base({QStringLiteral("insert into TDetails (FUnits, FNum, FPokr0, FPokr1, FPokr2, FPokr3, FPokr4, FDSP) "
                         "values (99, 1, 1, 1, 1, 1, 2, 3)")});
    OpenOrders();
    db::Table &bands = faceData->TFaces;
    db::Table &sheets = faceData->TDSP;
    struct Case {
        const char *what;
        std::function<void()> rules;
    };
    // The setups run in order on the same modules: the second installs the editors' rules and the
    // third removes them. Removal must leave the modules' own protection working, and while both
    // are present a refusal must still show just one message.
    const std::vector<Case> setups = {
        {"the modules' own rules", [] {}},
        {"the main window's editors open",
         [&] {
             InstallBandsDeletionRule(*dataBase, *faceData);
             InstallSheetsDeletionRule(*dataBase, *faceData);
         }},
        {"and closed again",
         [&] {
             RemoveBandsDeletionRule(*faceData);
             RemoveSheetsDeletionRule(*faceData);
         }},
    };
    int spare = 100;
    for (const Case &setup : setups) {
        SCOPED_TRACE(setup.what);
        setup.rules();
        // The spare rows are really deleted in each round, so every setup gets a new key: 101,
        // 102, then 103.
        ++spare;
        Faces({QStringLiteral("insert into TFaces (FKey, FName) values (%1, 'Spare')").arg(spare),
               QStringLiteral("insert into TDSP (FKey, FName, FWidth, FHeight) values (%1, 'Spare', 1, 1)").arg(spare)});
        // The spare rows were inserted by SQL behind the open tables, which need a refresh before
        // Locate can find them.
        bands.Refresh();
        sheets.Refresh();
        struct Deletion {
            db::Table *table;
            int key;
            QString message; // empty: deleted without one
        };
        for (const Deletion &d : {Deletion{&bands, 1, LoadStr(msg::ErrBandNotRemovable)},
                                  Deletion{&bands, 2, LoadStr(msg::ErrBandInUse)}, Deletion{&bands, spare, {}},
                                  Deletion{&sheets, 3, LoadStr(msg::ErrMaterialInUse)}, Deletion{&sheets, spare, {}}}) {
            SCOPED_TRACE(d.table->Name().toStdString() + " " + std::to_string(d.key));
            dialogs->shown.clear();
            ASSERT_TRUE(d.table->Locate(QStringLiteral("FKey"), d.key));
            if (d.message.isEmpty())
                EXPECT_NO_THROW(d.table->Delete());
            else
                EXPECT_THROW(d.table->Delete(), win::SilentAbort);
            EXPECT_EQ(dialogs->Texts(), d.message.isEmpty() ? QStringList() : QStringList{d.message});
            // Checks the file itself, so a refused deletion must have left the stored row in place
            // and an accepted one must have removed it.
            EXPECT_EQ(ReadFaces(QStringLiteral("select count(*) from %1 where FKey = %2").arg(d.table->TableName()).arg(d.key)).toInt(),
                      d.message.isEmpty() ? 0 : 1);
        }
    }
}
