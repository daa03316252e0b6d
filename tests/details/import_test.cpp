// The import run on stand-in drawings and the storing and loading of the list.
#include "cad/xdata.h"
#include "details/dettypes.h"
#include "importfixture.h"
#include "platform/db/datasource.h"
#include "platform/win/sysutils.h"
#include "support/filesizelimit.h"

#include <QSqlQuery>

namespace {

using namespace acad::fixtures;
using Keys = std::array<qint32, 5>;

class ImportRun : public ImportTest {
protected:
    // Lengths of the entries in list-number order.
    static std::vector<double> LengthsByNumber(const tDan &list)
    {
        // Pairs sort by number first, so the entries (2, 300) and (1, 500) give the lengths 500,
        // 300 whatever their places in the list.
        std::vector<std::pair<int, double>> numbered;
        for (int i = 0; i < list.Count(); ++i)
            numbered.emplace_back(list.Det(i).FNum, list.Det(i).Fx);
        std::sort(numbered.begin(), numbered.end());
        std::vector<double> lengths;
        for (const auto &n : numbered)
            lengths.push_back(n.second);
        return lengths;
    }
    // Runs any statement and gives the first column of the first row. Updates, inserts and empty
    // results give an invalid QVariant, so the same helper serves for changing the tables too.
    QVariant Base(const QString &sql)
    {
        QSqlQuery query(dataBase->ADOConnect.Database());
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
        return query.next() ? query.value(0) : QVariant();
    }
    // Each stored row of the article as "FNum:Fx:FAmount", by number.
    QStringList StoredRows()
    {
        QSqlQuery query(dataBase->ADOConnect.Database());
        // The article is the record TUnits stands on, so moving that cursor changes which rows are
        // returned.
        query.exec(QStringLiteral("select FNum, Fx, FAmount from TDetails where FUnits=%1 order by FNum")
                       .arg(dataBase->TUnits.FieldByName("FKey").AsInteger()));
        QStringList rows;
        while (query.next())
            rows << QStringLiteral("%1:%2:%3").arg(query.value(0).toInt()).arg(query.value(1).toDouble()).arg(query.value(2).toInt());
        return rows;
    }
    int ArticleUid() { return dataBase->TUnits.FieldByName("UID").AsInteger(); }
};

// The number follows group, then layer, when those settings are on, and falling volume within
// each. Width and thickness are equal here, so the longer solid has the larger volume.
TEST_F(ImportRun, TheReadingOrderGivesTheNumbers)
{
    struct Solid {
        double length; // names the solid; all are 250 wide and 16 thick
        const char *layer;
        const char *group; // nullptr: no group data
    };
    struct Case {
        const char *what;
        bool byGroup, byLayer;
        std::vector<Solid> solids;
        std::vector<double> order;
    };
    // In the second case group A gives 250 and b gives 800, so letter case does not count. Door
    // and door merge, with 400 before 300, and the ungrouped 900 comes last despite its volume. In
    // the last case group A goes before B, and inside A layer A (250) goes before Z (300).
    const Case cases[] = {
        {"largest volume first", false, false, {{250, "0", "A"}, {500, "0", nullptr}, {300, "0", nullptr}}, {500, 300, 250}},
        {"groups A, b, Door, then none; Door and door are one group", true, false,
         {{900, "0", nullptr}, {800, "0", "b"}, {300, "0", "Door"}, {400, "0", "door"}, {250, "0", "A"}},
         {250, 800, 400, 300, 900}},
        {"layers in name order", false, true, {{900, "Walls", nullptr}, {300, "base", nullptr}, {400, "base", nullptr}},
         {400, 300, 900}},
        {"group before layer", true, true, {{900, "A", "B"}, {300, "Z", "A"}, {250, "A", "A"}}, {250, 300, 900}},
    };
    for (const Case &c : cases) {
        // All cases share one drawing, so solids left from the case before would take numbers in
        // this one.
        for (const auto &e : Model().Entities())
            e->Delete();
        Settings.Cad.SortDetailsByGroup = c.byGroup;
        Settings.Cad.SortDetailsByLayer = c.byLayer;
        double y = 0;
        for (const Solid &s : c.solids) {
            const auto solid = AddPanel(s.length, 250, 16, {0, y += 1000, 0}, s.layer);
            // A solid without a group gets no group data at all, which is a different state from
            // an empty group name.
            if (s.group)
                SetXData(*solid, "Qarix_group", {{1000, s.group}});
        }
        tDan list;
        list.ImportFromDrawing();
        EXPECT_EQ(LengthsByNumber(list), c.order) << c.what;
    }
}

// The 700 panel has the larger volume and takes number 1. The two equal panels become one entry
// with amount 2, and both solids carry its number 2, so either one leads back to the same stored
// row.
TEST_F(ImportRun, EqualSolidsShareOneEntryAndItsNumber)
{
    const auto bigger = AddPanel(700, 400, 16);
    const auto first = AddPanel(600, 400, 16, {0, 1000, 0});
    const auto second = AddPanel(600, 400, 16, {0, 2000, 0});
    const auto list = ImportAndStore();
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->Det(1).FAmount, 2);
    EXPECT_EQ(XData(*bigger, "Qarix", 1071), QVariant(1));
    EXPECT_EQ(XData(*first, "Qarix", 1071), QVariant(2));
    EXPECT_EQ(XData(*second, "Qarix", 1071), QVariant(2));
    EXPECT_EQ(StoredRows(), (QStringList{"1:700:1", "2:600:2"}));
}

TEST_F(ImportRun, OnlySolidsOfModelSpaceAndTheArticleIdAlways)
{
    // Neither a solid in paper space nor a region in model space becomes a detail. The empty
    // import still has to give the article an id and write the same id into the drawing.
    Doc().PaperSpace().AddSolid(Box(600, 400, 16));
    Model().AddRegion(acad::Shape(), {0, 0, 1});
    const auto list = ImportAndStore();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_GT(list->FUid, 0);
    EXPECT_EQ(GetDrawingUid(Doc().Ref()), list->FUid);
    EXPECT_EQ(ArticleUid(), list->FUid);
    EXPECT_EQ(DetailRows(), 0);
    EXPECT_TRUE(dialogs->shown.isEmpty());
}

TEST_F(ImportRun, ImportMoreAddsEarlierSolidsAgainWithNewNumbers)
{
    AddPanel(700, 400, 16);
    AddPanel(600, 400, 16, {0, 1000, 0});
    const int uid = ImportAndStore()->FUid;
    ASSERT_EQ(StoredRows(), (QStringList{"1:700:1", "2:600:1"}));

    // With true the stored rows stay and numbering goes on after the highest one. The same two
    // solids are added again as 3 and 4, under the article's existing id.
    const auto more = ImportAndStore(true);
    EXPECT_EQ(more->FUid, uid);
    EXPECT_EQ(GetDrawingUid(Doc().Ref()), uid);
    EXPECT_EQ(StoredRows(), (QStringList{"1:700:1", "2:600:1", "3:700:1", "4:600:1"}));

    // An article whose id is empty reads as 0: no new id, and 0 goes into the drawing.
    Base("update TUnits set UID=null");
    // The update went past the open dataset, which would still show the old id without a refresh.
    dataBase->TUnits.Refresh();
    const auto again = ImportAndStore(true);
    EXPECT_EQ(again->FUid, 0);
    EXPECT_EQ(GetDrawingUid(Doc().Ref()), 0);
    EXPECT_EQ(StoredRows().size(), 6);
}

// Turned details are stored with their edges in another order, and loading must undo exactly that.
// With FPovorot 1 the stored places 0 to 4 take the edges 3, 2, 0, 1, 4, so the keys 2 3 4 5 1
// become 5 4 2 3 1. With FPovorot 2 the order stays.
TEST_F(ImportRun, StoringAndLoadingPermuteTheEdgesOfATurnedDetail)
{
    tDan list;
    auto add = [&list](int num, int povorot, int amount) {
        auto d = std::make_unique<tDet>();
        d->FNum = d->FCadNum = num;
        d->FPovorot = povorot;
        d->FAmount = amount;
        d->Fx = 600.5;
        d->Fy = 400;
        d->FPokr = {2, 3, 4, 5, 1};
        // Band lengths are stored as whole numbers, with halves going to the even neighbour: 12.5
        // gives 12, 13.5 gives 14 and 12.4 gives 12. Fx keeps its fraction.
        d->FPokrLen = {12.5, 13.5, 12.4, 40, 7};
        d->FGroupName = "G";
        d->FType = "Side";
        d->FLayer = "Walls";
        d->FDSP = 2;
        list.FDets.push_back(std::move(d));
    };
    add(5, 1, 2); // turned
    add(3, 2, 1);
    add(3, 2, 1); // the same number twice is stored as it is
    add(7, 2, 0); // a free entry gets no row
    list.FUid = 4711;
    list.SaveToDatabase();
    EXPECT_FALSE(dataBase->FBulkInsert);
    EXPECT_EQ(ArticleUid(), 4711);

    QSqlQuery rows(dataBase->ADOConnect.Database());
    // Descending order puts the turned detail 5 first, ahead of the two rows numbered 3.
    rows.exec("select FNum, FPokr0, FPokr1, FPokr2, FPokr3, FPokr4, FPokrLen0, FPokrLen1, FPokrLen2, FPokrLen3, "
              "FPokrLen4, Fx, FCadNum, FGroupName from TDetails order by FNum desc");
    QStringList stored;
    while (rows.next()) {
        QStringList row;
        for (int i = 0; i < 14; ++i)
            row << rows.value(i).toString();
        stored << row.join(' ');
    }
    EXPECT_EQ(stored, (QStringList{"5 5 4 2 3 1 40 12 12 14 7 600.5 5 G", "3 2 3 4 5 1 12 14 12 40 7 600.5 3 G",
                                   "3 2 3 4 5 1 12 14 12 40 7 600.5 3 G"}));

    // A grid may have left the table sorted by another field. Loading must set its own index
    // again, since the list takes its order from it: 3, 3, 5.
    dataBase->TDetails.SetIndexFieldNames("Fx");
    tDan loaded;
    loaded.LoadFromDatabase();
    EXPECT_EQ(dataBase->TDetails.IndexFieldNames(), "FUnits;FNum");
    ASSERT_EQ(loaded.Count(), 3);
    EXPECT_EQ(loaded.FUid, 4711);
    // The highest number is 5 and not 7, because the free entry 7 was never stored.
    EXPECT_EQ(loaded.FMaxCadNum, 5);
    EXPECT_EQ(loaded.FUnitKey, dataBase->TUnits.FieldByName("FKey").AsInteger());
    const tDet &turned = loaded.Det(2);
    EXPECT_EQ(turned.FNum, 5);
    EXPECT_EQ(turned.FPokr, (Keys{2, 3, 4, 5, 1}));
    EXPECT_EQ(turned.FPokrLen, (std::array<double, 5>{12, 14, 12, 40, 7}));
    EXPECT_EQ(turned.FAmount, 2);
    EXPECT_EQ(turned.FType, "Side");
    EXPECT_EQ(turned.FLayer, "Walls");
    EXPECT_EQ(turned.FDSP, 2);
    EXPECT_EQ(turned.DSPCutNum, 2);
    EXPECT_EQ(loaded.Det(0).FPokr, (Keys{2, 3, 4, 5, 1}));
}

// Storing or loading four rows must reach a bound view as one dataSetChanged, with no signal for a
// single row, or the view would do its work again for each row.
TEST_F(ImportRun, AViewOfTheDetailsFollowsAStoreAndALoadOnceAtTheirEnd)
{
    tDan list;
    for (int num = 1; num <= 4; ++num) {
        auto d = std::make_unique<tDet>();
        d->FNum = d->FCadNum = num;
        d->FAmount = 1;
        d->Fx = 100.0 * num;
        d->Fy = 50;
        list.FDets.push_back(std::move(d));
    }
    // A grid bound to the details table would lay itself out again at every signal.
    db::DataSource view(&dataBase->TDetails);
    int shown = 0;
    int rowSignals = 0;
    QObject::connect(&view, &db::DataSource::dataSetChanged, [&] { ++shown; });
    QObject::connect(&view, &db::DataSource::scrolled, [&] { ++rowSignals; });
    QObject::connect(&view, &db::DataSource::recordChanged, [&] { ++rowSignals; });
    QObject::connect(&view, &db::DataSource::stateChanged, [&] { ++rowSignals; });
    struct Step {
        const char *what;
        std::function<void()> run;
        // The record the table stands on afterwards: the last one after a store, the first one
        // after a load.
        int recNo;
    };
    const std::vector<Step> steps = {
        {"store", [&] { list.SaveToDatabase(); }, 4},
        {"load", [] { tDan().LoadFromDatabase(); }, 1},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        // Both counters start from zero in each step, so the signals of the store do not count
        // towards the load.
        shown = rowSignals = 0;
        step.run();
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(rowSignals, 0);
        EXPECT_EQ(dataBase->TDetails.RecordCount(), 4);
        EXPECT_EQ(dataBase->TDetails.RecNo(), step.recNo);
    }
    EXPECT_EQ(StoredRows(), (QStringList{"1:100:1", "2:200:1", "3:300:1", "4:400:1"}));
}

TEST_F(ImportRun, AFailedStoreKeepsTheStoredRows)
{
    AddPanel(500, 400, 16);
    const int uid = ImportAndStore()->FUid;
    ASSERT_EQ(StoredRows(), QStringList{"1:500:1"});
    // The trigger is made after the first store and fails only for number 2. By volume the new
    // list is 700, 600, 500, so the 600 row is the one refused, and both the removal of the old
    // row and the insert of the 700 row must be undone.
    Base("create trigger Injected before insert on TDetails when new.FNum = 2 begin select raise(abort, 'injected'); end");

    // The new list's first row would be written before its second fails.
    AddPanel(700, 400, 16, {0, 1000, 0});
    AddPanel(600, 400, 16, {0, 2000, 0});
    const auto list = ImportAndStore();
    // The failure concerns only the tables: the list in memory still holds all three details.
    EXPECT_EQ(list->Count(), 3);
    // The database's reason on a line of its own.
    EXPECT_EQ(dialogs->Texts(), QStringList{"Failure to modify details table!\ninjected"});
    EXPECT_EQ(StoredRows(), QStringList{"1:500:1"});
    EXPECT_EQ(ArticleUid(), uid);
    EXPECT_EQ(DetailRows(), 1);
    // The flag must be lowered on the failing path as well as on the successful one.
    EXPECT_FALSE(dataBase->FBulkInsert);
}

TEST_F(ImportRun, AStoreReplacesRowsAddedBehindTheWindowsBack)
{
    for (double length : {900.0, 800.0})
        AddPanel(length, 400, 16, {0, length * 2, 0});
    ImportAndStore();
    ASSERT_EQ(StoredRows(), (QStringList{"1:900:1", "2:800:1"}));

    // Another copy of the program stores its own rows of the article, and a row of another
    // article, after this window loaded the article's details.
    const int article = dataBase->TUnits.FieldByName("FKey").AsInteger();
    {
        db::Connection other(QStringLiteral("other copy"));
        other.SetDatabaseName(dataBase->ADOConnect.DatabaseName());
        other.Open();
        for (int num : {1, 2})
            other.Execute(QStringLiteral("insert into TDetails (FUnits, FNum, Fx, Fy, FAmount) values (:u, :n, 300, 200, 1)"),
                          {{"u", article}, {"n", num}});
        // A row under another article's key shows that the store clears only its own article.
        other.Execute(QStringLiteral("insert into TDetails (FUnits, FNum, Fx, Fy, FAmount) values (:u, 1, 100, 100, 1)"),
                      {{"u", article + 1000}});
    }
    // The open table still shows the two rows it knew, while the database now holds four for this
    // article. A store that deleted only the rows it can see would leave the two of length 300
    // behind.
    ASSERT_EQ(dataBase->TDetails.RecordCount(), 2);

    ImportAndStore();
    EXPECT_EQ(StoredRows(), (QStringList{"1:900:1", "2:800:1"}));
    EXPECT_EQ(dataBase->TDetails.RecordCount(), 2);
    EXPECT_EQ(Base(QStringLiteral("select count(*) from TDetails where FUnits=%1").arg(article + 1000)).toInt(), 1);
}

// One detail is complete when the error comes, so the user is asked before a partial list replaces
// the full one. Refusing keeps the three rows and the old id, agreeing leaves only 1:900:1.
TEST_F(ImportRun, AnImportBrokenOffByAutoCadIsStoredOnlyWhenTheUserAgrees)
{
    for (double length : {900.0, 800.0, 700.0})
        AddPanel(length, 400, 16, {0, length * 2, 0});
    const int uid = ImportAndStore()->FUid;
    const QStringList full{"1:900:1", "2:800:1", "3:700:1"};
    ASSERT_EQ(StoredRows(), full);

    const QString question = "The import was broken off by an AutoCAD error and read only part of the drawing.\n"
                             "Replace the stored details of the article with the 1 details read?";
    struct Case {
        bool yes;
        QStringList rows;
    };
    // The refusal runs first, because agreeing replaces the full list that the refusal expects to
    // find unchanged.
    for (const Case &c : {Case{false, full}, Case{true, {"1:900:1"}}}) {
        dialogs->shown.clear();
        dialogs->Answer(c.yes);
        running->InjectFailure("3DSolid.Layer", 2, "Injected");
        const auto list = ImportAndStore();
        running->ClearInjectedFailures();
        EXPECT_EQ(dialogs->Texts(), (QStringList{"Errors than access to AutoCAD!!!", question}));
        EXPECT_EQ(dialogs->shown.last().defaultButton, vcl::DefaultButton::No); // Return keeps the stored list
        EXPECT_EQ(StoredRows(), c.rows);
        EXPECT_EQ(ArticleUid(), c.yes ? list->FUid : uid);
    }
}

// A database that cannot be written is told as what it is, with its file and its own reason,
// and the question that follows does not blame AutoCAD.
TEST_F(ImportRun, ADatabaseFailureIsToldAsOneAndNotAsAnAutoCadError)
{
    AddPanel(900, 400, 16);
    const QString path = dataBase->ADOConnect.DatabaseName();
    const QString question = "The import was broken off by a database failure and read only part of the drawing.\n"
                             "Replace the stored details of the article with the 0 details read?";
    struct Case {
        const char *what;
        std::function<std::shared_ptr<void>()> fault; // the fault lasts as long as what it gives
        QString reason;
    };
    const Case cases[] = {
        {"read-only file",
         [this] {
             dataBase->ADOConnect.Execute(QStringLiteral("pragma query_only = 1"));
             // A shared_ptr calls its deleter even when it holds a null pointer, so writing is
             // allowed again as soon as the last copy is gone.
             return std::shared_ptr<void>(nullptr, [this](void *) {
                 dataBase->ADOConnect.Execute(QStringLiteral("pragma query_only = 0"));
             });
         },
         "attempt to write a readonly database"},
        {"full disk", [] { return std::make_shared<testsupport::FileSizeLimit>(0); }, "disk I/O error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        dialogs->shown.clear();
        dialogs->Answer(false);
        {
            // The fault ends with this block, before the stored rows are checked.
            const auto fault = c.fault();
            ImportAndStore();
        }
        EXPECT_EQ(dialogs->Texts(), (QStringList{"Database error in the file " + path + ":\n" + c.reason, question}));
        EXPECT_TRUE(StoredRows().isEmpty());
    }
}

TEST_F(ImportRun, ClosedDetailsTable)
{
    // With the table closed, both loading and storing report their failure and change nothing: the
    // list keeps its id 5, and the article does not receive it. No database reason follows either
    // message.
    dataBase->TDetails.Close();
    tDan list;
    list.FUid = 5;
    list.LoadFromDatabase();
    EXPECT_EQ(list.FUid, 5);
    list.SaveToDatabase();
    EXPECT_EQ(dialogs->Texts(), (QStringList{"Failure to read data!", "Failure to modify details table!"}));
    EXPECT_NE(ArticleUid(), 5);
}

TEST_F(ImportRun, NoAutoCadEndsSilentlyAfterItsMessage)
{
    running->Revoke();
    tDan list;
    // The message has already been shown when the exception leaves the import, so a caller must
    // not report it a second time.
    EXPECT_THROW(list.ImportFromDrawing(), win::SilentAbort);
    EXPECT_EQ(dialogs->Texts(), QStringList{"Cannot find AutoCAD that has been already started!!!"});
    running->Register();
}

// The solid's text separates its fields with semicolons: five bands, the type, then the name
// Kitchen. A type with a semicolon of its own adds a field, so the type has to be read as
// everything between the fifth field and the last.
TEST_F(ImportRun, ATypeHoldingASemicolonSurvivesTheNextImport)
{
    const auto solid = AddPanel(600, 400, 16);
    Settings.Napr.Dlg = true;
    DialogAnswer answer;
    answer.bands = std::array<int, 5>{2, 3, 4, 5, 1};
    answer.type = "Door;left";
    windows.answers = {answer};
    ImportAndStore();
    EXPECT_EQ(XData(*solid, "Qarix", 1000), QVariant("2;3;4;5;1;Door;left;Kitchen;"));

    // Without the dialog, the second import can take bands and type only from the text on the
    // solid.
    Settings.Napr.Dlg = false;
    const auto again = ImportAndStore();
    ASSERT_EQ(again->Count(), 1);
    EXPECT_EQ(again->Det(0).FPokr, (Keys{2, 3, 4, 5, 1}));
    EXPECT_EQ(again->Det(0).FType, "Door;left");
    EXPECT_EQ(XData(*solid, "Qarix", 1000), QVariant("2;3;4;5;1;Door;left;Kitchen;"));
}

TEST_F(ImportRun, EachSolidsDataIsAskedForOnceWhileItIsRead)
{
    // Nothing else changes a solid's data while it is read: reading it once per application
    // spares AutoCAD (a process of its own) a round trip per value.
    Settings.Pok.Ispokrbycolor = false;
    const auto plain = AddPanel(600, 400, 16);
    const auto stored = AddPanel(500, 300, 16, {0, 1000, 0});
    // The solid already has bands, type, an old number 7 and the value 2.0, which comes back as
    // FDSP. The import must keep all but the number, which it replaces with the new one.
    SetXData(*stored, "Qarix", {{1000, "2;3;4;5;1;Door;Kitchen;"}, {1071, 7}, {1040, 2.0}});
    running->SetCallLogging(true);
    const auto list = ImportAndStore();
    running->SetCallLogging(false);
    // Four calls for two solids, so two for each, however many values are taken from the data.
    EXPECT_EQ(running->CallLog().count(QStringLiteral("3DSolid.GetXData")), 4) << running->CallLog().join('|').toStdString();
    ASSERT_EQ(list->Count(), 2);
    // The entry is found by its type, so this check does not depend on the order of the list.
    const tDet &door = list->Det(0).FType == "Door" ? list->Det(0) : list->Det(1);
    EXPECT_EQ(door.FPokr, (Keys{2, 3, 4, 5, 1}));
    EXPECT_EQ(door.FDSP, 2);
    EXPECT_EQ(XData(*stored, "Qarix", 1071), QVariant(door.FCadNum));
    EXPECT_EQ(XData(*plain, "Qarix", 1000), QVariant("1;1;1;1;1;;Kitchen;"));
}

// The constructor opens the closed table, copies the types and closes it again. Aaa is inserted
// last yet expected first, as name order would have it.
TEST_F(ImportRun, DetailTypesComeFromTheTable)
{
    Base("insert into TDetTypes (FName) values ('Aaa')"); // empty codes read as 0
    ASSERT_FALSE(dataBase->TDetTypes.Active());
    const TDetTypes types;
    EXPECT_FALSE(dataBase->TDetTypes.Active());
    EXPECT_EQ(types.FCount, Base("select count(*) from TDetTypes").toInt());
    EXPECT_EQ(types.FOrderSize, types.FCount + 10);
    // Guards the access to the first item below and makes sure that there is another type besides
    // the new one.
    ASSERT_GT(types.FCount, 1);
    EXPECT_EQ(types.FItems[0].FName, "Aaa");
    EXPECT_EQ(types.FItems[0].FPlane, 0);
    EXPECT_EQ(types.FItems[0].FPokr, (std::array<int, 5>{0, 0, 0, 0, 0}));
    // Looked up by key, because the added type shifts the positions of the others.
    const auto top = std::find_if(types.FItems.begin(), types.FItems.end(),
                                  [](const TDetType &t) { return t.FKey == 3; });
    ASSERT_NE(top, types.FItems.end());
    EXPECT_EQ(top->FPlane, 3);
    EXPECT_EQ(top->FNapr, 0);
    EXPECT_EQ(top->FPokr, (std::array<int, 5>{0, 1, 1, 1, -1}));
}

} // namespace
