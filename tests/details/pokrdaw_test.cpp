// The drawing wizard on a stand-in drawing: collecting the solids, the dialog, moving apart,
// number labels, band marks, and the layers and undo groups of its steps.
#include "cad/layers.h"
#include "cad/wlocklayers.h"
#include "cad/xdata.h"
#include "catalogs/editfaces.h"
#include "details/pokrdaw.h"
#include "details/wtodrawing.h"
#include "importfixture.h"
#include "support/datamodules.h"
#include "support/windowscript.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <cmath>
#include <deque>
#include <map>

namespace {

using testsupport::WindowScript;

// The plane offsets the test chooses: every plane at the middle unless told otherwise.
class FixedRandom : public TSectionRandom {
public:
    explicit FixedRandom(std::deque<int> values = {}) : values_(std::move(values)) {}
    void Seed() override { ++seeds; }
    int Next() override
    {
        if (values_.empty())
            return 2;
        const int value = values_.front();
        values_.pop_front();
        return value;
    }
    int seeds = 0;

private:
    std::deque<int> values_;
};

struct Row {
    int num;
    int cadNum;
};

const TVector3 AlongX{1, 0, 0};
const TVector3 AlongY{0, 1, 0};
const TVector3 AlongZ{0, 0, 1};

class WizardTest : public ImportTest {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        Settings.Font.Hight = 50;
        Settings.Font.Underline = false;
        Settings.Cad.Posstyle = 0;
    }

    // The article's rows in the details table.
    void StoreRows(const std::vector<Row> &rows)
    {
        tDan stored;
        for (const Row &r : rows) {
            auto det = std::make_unique<tDet>();
            det->FNum = r.num;
            det->FCadNum = r.cadNum;
            det->Fx = 600;
            det->Fy = 400;
            det->FAmount = 1;
            det->FDSP = 1;
            stored.FDets.push_back(std::move(det));
        }
        stored.SaveToDatabase();
    }

    // A solid with the program's data: drawing number (none below 0), band string, first axis
    // (the thickness direction) and second axis.
    std::shared_ptr<acad::Solid3D> Panel(const acad::Shape &shape, const ax::Point3 &corner, int cadNum,
                                         const QString &bands = QStringLiteral("1;1;1;1;1;;Kitchen;"),
                                         const TVector3 &axisA = AlongZ, const TVector3 &axisB = AlongX,
                                         const QString &layer = QStringLiteral("0"))
    {
        auto solid = AddSolid(shape, corner, layer);
        acad::XDataList data{{1000, bands}};
        if (cadNum >= 0)
            data.append({1071, cadNum});
        data.append({1010, QVariant::fromValue(ax::DoubleArray{axisA.X, axisA.Y, axisA.Z})});
        data.append({1013, QVariant::fromValue(ax::DoubleArray{axisB.X, axisB.Y, axisB.Z})});
        SetXData(*solid, XDataApp, data);
        return solid;
    }
    std::shared_ptr<acad::Solid3D> Flat(double length, double width, const ax::Point3 &corner, int cadNum,
                                        const QString &bands = QStringLiteral("1;1;1;1;1;;Kitchen;"))
    {
        return Panel(acad::fixtures::Box(length, width, 16), corner, cadNum, bands);
    }

    // A run on a drawing that belongs to the article.
    std::unique_ptr<tPokrDaw> NewRun()
    {
        SetDrawingArticleId(dataBase->TUnits.FieldByName("UID").AsInteger(), Doc().Ref());
        auto run = std::make_unique<tPokrDaw>();
        run->FRandom = std::make_unique<FixedRandom>();
        return run;
    }
    std::unique_ptr<tPokrDaw> Collected()
    {
        auto run = NewRun();
        run->CollectSolids();
        return run;
    }

    // The wizard dialog as the user leaves it.
    void ScriptDialog(bool move, bool numbers, bool bands, const QString &distance, bool ok = true)
    {
        script.Then<TWToDrawing>("WToDrawing", [=](TWToDrawing &form) {
            form.CheckBox1->setChecked(move);
            form.CheckBox2->setChecked(numbers);
            form.CheckBox3->setChecked(bands);
            form.Edit1->setText(distance);
            (ok ? form.Button2 : form.Button3)->click();
        });
    }

    template <class Kind>
    QList<std::shared_ptr<Kind>> All() const
    {
        QList<std::shared_ptr<Kind>> found;
        for (const auto &entity : Model().Entities())
            if (auto item = std::dynamic_pointer_cast<Kind>(entity))
                found.append(item);
        return found;
    }
    static ax::Point3 Low(const acad::Entity &entity) { return entity.Bounds().min; }
    static QVariant Tag(const acad::Entity &entity) { return XData(entity, XDataApp, 1070); }

    WindowScript script;
};

// ---- collecting ----------------------------------------------------------------------------

TEST_F(WizardTest, CollectingReadsNumbersBandsAndThicknessAxes)
{
    // Drawing number 1 has two rows: the first one's list number counts.
    StoreRows({{5, 1}, {6, 1}, {7, 2}});
    Layer("Locked");
    struct Case {
        std::shared_ptr<acad::Solid3D> solid;
        int cadNum, num, thinAxis;
        std::array<int, 5> bands;
        QVariant tag; // the wizard's 1070 after collecting
    } cases[] = {
        {Flat(600, 400, {0, 0, 0}, 1, "2;3;x;5;4;Shelf;Kitchen;"), 1, 5, 2, {2, 3, 1, 5, 4}, {}},
        {Panel(acad::fixtures::Upright(acad::fixtures::Box(600, 400, 18), acad::fixtures::Axis::Y), {0, 0, 0}, 2,
               "3;3", AlongY, AlongX),
         2, 7, 1, {3, 3, 1, 1, 1}, {}},
        {Panel(acad::fixtures::Box(600, 400, 18), {0, 0, 0}, 9, "", {0.7, 0.7, 0}, AlongZ), 9, -1, 3, {1, 1, 1, 1, 1}, {}},
        // The thickness is what the box says along a world axis, not the axis itself.
        {Panel(acad::fixtures::Box(18, 400, 600), {0, 0, 0}, 2, "1;1;1;1;1;", AlongZ), 2, 7, 0, {1, 1, 1, 1, 1}, {}},
        {Flat(600, 400, {0, 0, 0}, -1), -1, -1, 2, {1, 1, 1, 1, 1}, qint16(-1)},
        {Panel(acad::fixtures::Box(600, 400, 18), {0, 0, 0}, -1, "1;1;1;1;1;", AlongZ, AlongX, "Locked"), -1, -1, 2,
         {1, 1, 1, 1, 1}, {}},
    };
    Doc().LayerTable().Find("Locked")->SetLock(true);
    auto run = Collected();
    ASSERT_TRUE(run->FAcadObj);
    ASSERT_EQ(run->FCount, int(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const tPokrDet &det = *run->FDets[i];
        EXPECT_EQ(det.FCadNum, cases[i].cadNum);
        EXPECT_EQ(det.FNum, cases[i].num);
        EXPECT_EQ(det.FThinAxis, cases[i].thinAxis);
        EXPECT_EQ(det.FPokr, cases[i].bands);
        EXPECT_EQ(Tag(*cases[i].solid), cases[i].tag);
    }
    EXPECT_EQ(SentTexts(), (QStringList{"_ucs _w ", "(load \"solidan18.fas\")  [wait]"}));
}

// ---- moving apart --------------------------------------------------------------------------

TEST_F(WizardTest, PushApartInLayersFromTheCentre)
{
    // Equal panels side by side along X (distance 10): x ranges and the expected moves.
    struct Case {
        std::vector<double> lows;
        std::vector<double> moves;
    } cases[] = {
        {{0, 20, 40, 60}, {-30, -20, 20, 30}},
        {{0, 20, 40}, {-20, 0, 20}},
        // The centre plane lies on a near face: pushed once, and the next plane is the next face.
        {{0, 30, 50}, {-20, 10, 20}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lows.size());
        for (const auto &entity : QList(Model().Entities()))
            entity->Delete();
        std::vector<std::shared_ptr<acad::Solid3D>> solids;
        for (double x : c.lows)
            solids.push_back(Panel(acad::fixtures::Box(10, 400, 600), {x, 0, 0}, -1, "", AlongX, AlongY));
        auto run = Collected();
        run->FDistance = 10;
        const int groups = Doc().UndoGroups();
        run->MoveDetailsApart();
        for (std::size_t i = 0; i < solids.size(); ++i)
            EXPECT_EQ(Low(*solids[i]), (ax::Point3{c.lows[i] + c.moves[i], 0, 0})) << i;
        EXPECT_EQ(Doc().UndoGroups(), groups + 1);
        EXPECT_EQ(Doc().UndoDepth(), 0);
        // The extents hold the old and the new places.
        EXPECT_EQ(run->FWorldMin.X, c.lows.front() + c.moves.front());
        EXPECT_EQ(run->FWorldMax.X, c.lows.back() + 10 + c.moves.back());
    }
}

// ---- the dialog ----------------------------------------------------------------------------

TEST_F(WizardTest, DialogChoosesTheSteps)
{
    StoreRows({{1, 1}});
    auto solid = Flat(600, 400, {0, 0, 0}, 1, "3;4;1;1;1;;Kitchen;");
    auto other = Flat(600, 400, {0, 0, 100}, 1);
    Settings.Pokr.Allignwidth = 10;
    const auto visibleBands = [this] {
        return testsupport::QueryValue(faceData->FaceConnect,
                                       "select group_concat(FKey) from (select FKey from TFaces where FIsVisible "
                                       "order by FKey)")
            .toString();
    };

    // Cancel: nothing moves or is marked, but the bands the panels use are marked visible.
    ScriptDialog(true, true, true, "25", false);
    NewRun()->Execute();
    EXPECT_EQ(Low(*other), (ax::Point3{0, 0, 100}));
    EXPECT_EQ(Doc().UndoGroups(), 0);
    EXPECT_EQ(Model().Count(), 2);
    EXPECT_EQ(Settings.Pokr.Allignwidth, 10);
    EXPECT_EQ(visibleBands(), "1,3,4");
    EXPECT_TRUE(faceData->TFaces.Active());

    // Ok without moving: the distance typed is not kept.
    ScriptDialog(false, false, false, "25");
    NewRun()->Execute();
    EXPECT_EQ(Settings.Pokr.Allignwidth, 10);
    EXPECT_EQ(Low(*other), (ax::Point3{0, 0, 100}));

    // The check boxes keep their states between runs; the distance comes from the settings.
    // A distance that is no whole number keeps the dialog open; moving keeps the distance.
    script.Then<TWToDrawing>("WToDrawing", [](TWToDrawing &form) {
        EXPECT_FALSE(form.CheckBox1->isChecked());
        EXPECT_FALSE(form.Edit1->isEnabled());
        EXPECT_FALSE(form.CheckBox3->isChecked());
        EXPECT_FALSE(form.Button1->isEnabled());
        EXPECT_EQ(form.Edit1->text(), "10");
        form.CheckBox1->click();
        EXPECT_TRUE(form.Edit1->isEnabled());
        form.CheckBox2->setChecked(false);
        form.CheckBox3->setChecked(false);
        form.Edit1->setText("2.5");
        form.Button2->click();
        EXPECT_TRUE(form.isVisible());
        form.Edit1->setText("25");
        form.Button2->click();
    });
    NewRun()->Execute();
    EXPECT_EQ(dialogs->Texts(), QStringList{"Value of details moving apart shall be an integer!"});
    EXPECT_EQ(Settings.Pokr.Allignwidth, 25);
    // Each is pushed twice: the next plane lies on its own near face.
    EXPECT_EQ(Low(*solid), (ax::Point3{0, 0, -50}));
    EXPECT_EQ(Low(*other), (ax::Point3{0, 0, 150}));
}

TEST_F(WizardTest, BandsButtonEditsTheArticleBandsOnly)
{
    StoreRows({{1, 1}});
    Flat(600, 400, {0, 0, 0}, 1, "3;4;1;3;1;;Kitchen;");
    script.Then<TWToDrawing>("WToDrawing", [this](TWToDrawing &form) {
        script.Then<TEditFaces>("EditFaces", [this](TEditFaces &editor) {
            EXPECT_EQ(faceData->TFaces.RecordCount(), 3);
            editor.Button1->click();
        });
        if (!form.CheckBox3->isChecked())
            form.CheckBox3->click();
        ASSERT_TRUE(form.Button1->isEnabled());
        form.Button1->click();
        EXPECT_FALSE(faceData->TFaces.Filtered());
        // With no band marked, the editor is not shown.
        faceData->TFaces.Close();
        faceData->FaceConnect.Execute("update TFaces set FIsVisible=0");
        form.Button1->click();
        form.Button3->click();
    });
    NewRun()->Execute();
    EXPECT_EQ(dialogs->Texts(), QStringList{"No band has been set for this article!"});
    EXPECT_TRUE(faceData->TFaces.Active());
}

// ---- number labels -------------------------------------------------------------------------

// A small cabinet in plan: two sides standing, a bottom and a top lying flat.
class LabelTest : public WizardTest {
protected:
    void SetUp() override
    {
        WizardTest::SetUp();
        StoreRows({{1, 1}, {2, 2}, {3, 3}, {4, 4}});
        using acad::fixtures::Axis;
        Panel(acad::fixtures::Upright(acad::fixtures::Box(300, 200, 16), Axis::X), {0, 0, 0}, 1, "", AlongX, AlongY);
        Panel(acad::fixtures::Upright(acad::fixtures::Box(300, 200, 16), Axis::X), {184, 0, 0}, 2, "", AlongX, AlongY);
        Flat(168, 200, {16, 0, 0}, 3);
        Flat(168, 200, {16, 0, 284}, 4);
    }
};

TEST_F(LabelTest, SidesAnchorsAndLeaders)
{
    auto run = Collected();
    run->MarkNumbers();
    // Side, anchor (the edge face's middle in the view) and section points per panel: the sides
    // are cut across Z only, the flat panels across X and Y.
    struct Expected {
        int side;
        TVector3 anchor;
        std::size_t points;
    } expected[] = {{1, {8, 200, 0}, 2}, {2, {192, 200, 0}, 2}, {0, {16, 100, 0}, 4}, {0, {16, 100, 0}, 4}};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(run->FDets[i]->FSide, expected[i].side);
        EXPECT_EQ(run->FDets[i]->FAnchor.X, expected[i].anchor.X);
        EXPECT_EQ(run->FDets[i]->FAnchor.Y, expected[i].anchor.Y);
        EXPECT_EQ(run->FDets[i]->FSectionPoints.size(), expected[i].points);
    }
    EXPECT_EQ(run->FSideTotals, (std::array<int, 4>{2, 1, 1, 0}));
    // Each panel's planes come from a fresh seed.
    EXPECT_EQ(static_cast<FixedRandom &>(*run->FRandom).seeds, 4);

    // Leaders from the anchors to the label points: the lower left group starts 2.5 text
    // heights below the middle, the upper groups one above it; no section piece is left.
    QStringList lines;
    for (const auto &line : All<acad::Line>())
        lines << QStringLiteral("%1,%2 -> %3,%4")
                     .arg(line->StartPoint()[0])
                     .arg(line->StartPoint()[1])
                     .arg(line->EndPoint()[0])
                     .arg(line->EndPoint()[1]);
    EXPECT_EQ(lines, (QStringList{"16,100 -> -50,-25", "16,100 -> -50,-100", "8,200 -> -50,150", "192,200 -> 250,150"}));
    QStringList texts;
    for (const auto &text : All<acad::Text>())
        texts << QStringLiteral("%1 at %2,%3 h%4")
                     .arg(text->TextString())
                     .arg(text->InsertionPoint()[0])
                     .arg(text->InsertionPoint()[1])
                     .arg(text->Height());
    // On the left the text ends at the label point: Kitchen.3 is 9 characters of 50.
    EXPECT_EQ(texts, (QStringList{"Kitchen.3 at -490,-25 h50", "Kitchen.4 at -490,-100 h50", "Kitchen.1 at -490,150 h50",
                                  "Kitchen.2 at 270,150 h50"}));
    EXPECT_TRUE(All<acad::Region>().isEmpty());
    EXPECT_EQ(Model().Count(), 4 + 4 + 4);
    EXPECT_EQ(Doc().UndoGroups(), 1);
    EXPECT_EQ(Doc().UndoDepth(), 0);
}

TEST_F(LabelTest, UnderlineAndMultileaders)
{
    struct Case {
        int posstyle;
        bool underline;
        int lines, texts, leaders;
    } cases[] = {{0, true, 8, 4, 0}, {1, false, 0, 0, 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.posstyle);
        for (const auto &entity : QList(Model().Entities()))
            if (!std::dynamic_pointer_cast<acad::Solid3D>(entity))
                entity->Delete();
        Settings.Cad.Posstyle = c.posstyle;
        Settings.Font.Underline = c.underline;
        Collected()->MarkNumbers();
        EXPECT_EQ(All<acad::Line>().size(), c.lines);
        EXPECT_EQ(All<acad::Text>().size(), c.texts);
        EXPECT_EQ(All<acad::MLeader>().size(), c.leaders);
    }
    // The multileader's arrow sits on the anchor; its other end lies left of the label point by
    // the text's width on the left side, at the label point on the right.
    const auto leaders = All<acad::MLeader>();
    ASSERT_EQ(leaders.size(), 4);
    EXPECT_EQ(leaders[0]->TextString(), "Kitchen.3");
    EXPECT_EQ(leaders[0]->Vertices(), (QList<ax::Point3>{{16, 100, 0}, {-500, -25, 0}}));
    EXPECT_EQ(leaders[0]->DoglegDirection(), (ax::Point3{-1, 0, 0}));
    EXPECT_EQ(leaders[3]->Vertices(), (QList<ax::Point3>{{192, 200, 0}, {250, 150, 0}}));
    EXPECT_EQ(leaders[3]->DoglegDirection(), (ax::Point3{1, 0, 0}));
}

TEST_F(WizardTest, LeadersOfOneSideDoNotCross)
{
    // Shelves on the upper left listed from the top down: in list order the labels, which stack
    // upwards from the middle, would have their leaders cross.
    std::vector<Row> rows;
    for (int i = 0; i < 5; ++i) {
        rows.push_back({i + 1, i + 1});
        Flat(100, 30, {0, 400 - 60.0 * i, 0}, i + 1);
    }
    StoreRows(rows);
    Flat(100, 30, {800, 0, 0}, -1); // widens the arrangement to the right and down
    auto run = Collected();
    run->MarkNumbers();
    std::vector<std::shared_ptr<acad::Line>> side1;
    for (const auto &line : All<acad::Line>())
        if (line->EndPoint()[1] > (run->FViewMinFlat.Y + run->FViewMaxFlat.Y) / 2 && line->EndPoint()[0] < 0)
            side1.push_back(line);
    ASSERT_GE(side1.size(), 3u);
    const auto point = [](const ax::Point3 &p) { return TVector3{p[0], p[1], 0}; };
    for (std::size_t i = 0; i < side1.size(); ++i)
        for (std::size_t j = i + 1; j < side1.size(); ++j)
            EXPECT_FALSE(SegmentsCross(point(side1[i]->StartPoint()), point(side1[i]->EndPoint()),
                                       point(side1[j]->StartPoint()), point(side1[j]->EndPoint())))
                << i << " " << j;
    // The label nearest the middle went to the lowest shelf of the group, not to the first listed.
    QStringList upperLeft;
    for (const auto &text : All<acad::Text>())
        if (text->InsertionPoint()[0] < 0 && text->InsertionPoint()[1] > 215)
            upperLeft << text->TextString();
    EXPECT_EQ(upperLeft, (QStringList{"Kitchen.4", "Kitchen.3", "Kitchen.2", "Kitchen.1"}));
}

// ---- band marks ----------------------------------------------------------------------------

TEST_F(WizardTest, BandMarksColourTheEdgesAndDropTheCaps)
{
    StoreRows({{1, 1}, {2, 2}});
    // Edges 0..3 of a flat panel: low Y, high Y, low X, high X.
    auto marked = Flat(600, 400, {0, 0, 0}, 1, "2;3;4;5;1;Shelf;Kitchen;");
    auto unnumbered = Flat(600, 400, {0, 0, 100}, -1, "2;2;2;2;2;");
    // As the wizard dialog marks them: the line types of these bands are loaded.
    faceData->FaceConnect.Execute("update TFaces set FIsVisible=1");
    auto run = Collected();
    run->MarkBands();

    // Four side faces per marked panel; the two caps along the first axis are gone.
    const auto regions = All<acad::Region>();
    ASSERT_EQ(regions.size(), 4);
    QStringList looks;
    for (const auto &region : regions)
        looks << QStringLiteral("%1,%2,%3 colour %4 %5")
                     .arg(region->Normal()[0] + 0.0)
                     .arg(region->Normal()[1] + 0.0)
                     .arg(region->Normal()[2] + 0.0)
                     .arg(region->Color())
                     .arg(region->Linetype());
    looks.sort();
    EXPECT_EQ(looks, (QStringList{"-1,0,0 colour 5 DOT", "0,-1,0 colour 1 Continuous", "0,1,0 colour 3 DASHED",
                                  "1,0,0 colour 30 DASHDOT"}));
    for (const auto &region : regions)
        EXPECT_EQ(Tag(*region), QVariant(qint16(0)));
    EXPECT_EQ(Tag(*marked), QVariant(qint16(0)));
    EXPECT_EQ(Tag(*unnumbered), QVariant(qint16(-1)));
    EXPECT_EQ(Doc().UndoGroups(), 1);
    EXPECT_EQ(Doc().UndoDepth(), 0);
    EXPECT_FALSE(faceData->TFaces.Filtered());
    EXPECT_TRUE(faceData->TFaces.Active());
}

TEST_F(WizardTest, TurnedPanelSortsItsPiecesInItsOwnAxes)
{
    StoreRows({{1, 1}});
    // Standing, its thickness along A turned 30 degrees off X, its length upright: edges 0 and
    // 1 are its long sides, 2 and 3 its bottom and top.
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    const TVector3 a{c, s, 0};
    Panel(acad::fixtures::TurnedAboutZ(acad::fixtures::Upright(acad::fixtures::Box(600, 400, 16),
                                                               acad::fixtures::Axis::X),
                                       30),
          {100, 100, 0}, 1, "2;3;4;5;1;", a, AlongZ);
    Collected()->MarkBands();
    // The in-plane direction across the length, as the panel's second flat axis.
    const TVector3 across{-s, c, 0};
    std::map<QString, int> colours;
    for (const auto &region : All<acad::Region>()) {
        const TVector3 n{region->Normal()[0], region->Normal()[1], region->Normal()[2]};
        const QString side = DotProduct(n, AlongZ) < -0.9 ? "bottom"
                             : DotProduct(n, AlongZ) > 0.9 ? "top"
                             : DotProduct(n, across) < -0.9 ? "low side"
                             : DotProduct(n, across) > 0.9 ? "high side"
                                                            : "other";
        colours[side] = region->Color();
    }
    EXPECT_EQ(colours, (std::map<QString, int>{{"low side", 1}, {"high side", 3}, {"bottom", 5}, {"top", 30}}));
    // The flat copies made for measuring are gone again.
    EXPECT_EQ(Model().Count(), 1 + 4);
}

TEST_F(WizardTest, SecondRunMarksOnlyItsOwnPieces)
{
    StoreRows({{1, 1}, {2, 2}});
    auto marked = Flat(600, 400, {0, 0, 0}, 1, "2;3;4;5;1;");
    auto dropped = Flat(300, 200, {0, 0, 100}, 2, "5;5;5;5;5;");
    Collected()->MarkBands();
    QStringList first;
    for (const auto &region : All<acad::Region>())
        first << QStringLiteral("%1 %2").arg(region->Handle()).arg(region->Color());
    ASSERT_EQ(first.size(), 8);

    // The second panel's number is no longer the article's: its solid keeps the first run's
    // tag 1 but is not marked now, so it must not be broken up, nor may the first run's pieces
    // count as this run's.
    acad::XDataList data = dropped->XData(XDataApp);
    for (acad::XDatum &datum : data)
        if (datum.code == 1071)
            datum.value = 9;
    dropped->SetXData(data);
    // The panel moved since: its old marks must not widen its edges now.
    marked->Move({0, 0, 0}, {1000, 0, 0});
    Collected()->MarkBands();
    EXPECT_EQ(Tag(*dropped), QVariant(qint16(-1)));
    QStringList both;
    for (const auto &region : All<acad::Region>())
        both << QStringLiteral("%1 %2").arg(region->Handle()).arg(region->Color());
    ASSERT_EQ(both.size(), 12);
    EXPECT_EQ(both.mid(0, 8), first);
    // The new pieces look like the first run's pieces of that panel.
    QStringList firstColours, newColours;
    for (int i = 0; i < 4; ++i) {
        firstColours << first[i].section(' ', 1);
        newColours << both[8 + i].section(' ', 1);
    }
    EXPECT_EQ(newColours, firstColours);
}

TEST_F(WizardTest, AnEarlierTagOnALayerKeptLockedIsCleared)
{
    StoreRows({{1, 1}});
    Layer("Carcass");
    auto kept = Panel(acad::fixtures::Box(600, 400, 16), {0, 0, 0}, 1, "2;3;4;5;1;", AlongZ, AlongX, "Carcass");
    acad::XDataList data = kept->XData(XDataApp);
    data.append({1070, qint16(0)}); // marked by an earlier run
    kept->SetXData(data);
    Doc().LayerTable().Find("Carcass")->SetLock(true);
    script.Then<TWLockLayers>("WLockLayers", [](TWLockLayers &form) {
        for (int i = 0; i < form.CheckListBox1->count(); ++i)
            form.CheckListBox1->item(i)->setCheckState(Qt::Unchecked);
        form.Button1->click();
    });
    Collected()->MarkBands();
    // The solid the user keeps locked is not broken up.
    EXPECT_EQ(Tag(*kept), QVariant(qint16(-1)));
    EXPECT_TRUE(All<acad::Region>().isEmpty());
    EXPECT_TRUE(Doc().LayerTable().Find("Carcass")->Lock());
}

// ---- failures inside a step ----------------------------------------------------------------

TEST_F(WizardTest, AFailingStepGivesTheLayersBackAndClosesItsGroup)
{
    StoreRows({{1, 1}, {2, 2}});
    Layer("Carcass");
    Flat(600, 400, {0, 0, 0}, 1, "2;3;4;5;1;");
    Panel(acad::fixtures::Box(600, 400, 16), {0, 0, 100}, 2, "2;2;2;2;2;", AlongZ, AlongX, "Carcass");
    struct Case {
        const char *member;
        void (tPokrDaw::*step)();
    } cases[] = {{"3DSolid.Move", &tPokrDaw::MoveDetailsApart},
                 {"SectionSolid", &tPokrDaw::MarkNumbers},
                 {"SetXData", &tPokrDaw::MarkBands},
                 {"Region.Delete", &tPokrDaw::MarkBands}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.member);
        Doc().LayerTable().Find("Carcass")->SetLock(true);
        auto run = Collected();
        run->FDistance = 10;
        // The user unlocks the locked layer for the step.
        script.Then<TWLockLayers>("WLockLayers", [](TWLockLayers &form) { form.Button1->click(); });
        running->InjectFailure(c.member, 1, "Injected failure");
        const int groups = Doc().UndoGroups();
        EXPECT_THROW(((*run).*c.step)(), ax::AutomationError);
        running->ClearInjectedFailures();
        EXPECT_EQ(script.Pending(), 0);
        EXPECT_TRUE(Doc().LayerTable().Find("Carcass")->Lock());
        EXPECT_EQ(Doc().UndoDepth(), 0);
        EXPECT_EQ(Doc().UndoGroups(), groups + 1);
        EXPECT_FALSE(faceData->TFaces.Filtered());
        EXPECT_TRUE(faceData->TFaces.Active());
    }
    EXPECT_EQ(Doc().UnmatchedUndoEnds(), 0);
}

TEST_F(WizardTest, LaterStepsReuseTheFirstStepsLayers)
{
    StoreRows({{1, 1}});
    Layer("Carcass");
    auto solid = Panel(acad::fixtures::Box(600, 400, 16), {0, 0, 0}, 1, "2;3;4;5;1;", AlongZ, AlongX, "Carcass");
    Flat(600, 400, {0, 0, 100}, -1);
    Doc().LayerTable().Find("Carcass")->SetLock(true);
    // Asked once per run; the layer stays unlocked for every step and is locked again after each.
    ScriptDialog(true, true, true, "10");
    script.Then<TWLockLayers>("WLockLayers", [](TWLockLayers &form) { form.Button1->click(); });
    NewRun()->Execute();
    EXPECT_EQ(script.shown, (QStringList{"WToDrawing", "WLockLayers"}));
    EXPECT_TRUE(Doc().LayerTable().Find("Carcass")->Lock());
    EXPECT_EQ(Low(*solid), (ax::Point3{0, 0, -20}));
    EXPECT_EQ(All<acad::Text>().size(), 1);
    EXPECT_EQ(All<acad::Region>().size(), 4);
    EXPECT_EQ(Doc().UndoGroups(), 3);
    EXPECT_EQ(Doc().UndoDepth(), 0);
}

} // namespace
