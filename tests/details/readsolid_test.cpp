// Reading solids of stand-in drawings: sizes, filters, band lengths, layers, colours, the
// dialog step, the extended data written back, and what a failure leaves behind.
#include "cad/acadobj.h"
#include "cad/lisproutines.h"
#include "cad/wlocklayers.h"
#include "details/readsolid.h"
#include "importfixture.h"

#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <cmath>

namespace {

using namespace acad::fixtures;
using Lengths = std::array<double, 5>;
using Keys = std::array<qint32, 5>;

class ReadSolid : public ImportTest {
protected:
    void ClearDrawing()
    {
        const auto entities = Model().Entities();
        for (const auto &e : entities)
            e->Delete();
    }
    std::unique_ptr<tDan> Import()
    {
        auto list = std::make_unique<tDan>();
        list->FName = QStringLiteral("Kitchen");
        list->ImportFromDrawing();
        return list;
    }
    static void ExpectLengths(const tDet &d, const Lengths &expected, const char *what)
    {
        for (std::size_t edge = 0; edge < 5; ++edge)
            EXPECT_NEAR(d.FPokrLen[edge], expected[edge], 0.05) << what << " edge " << edge;
    }
};

TEST_F(ReadSolid, PanelsOfTheDrawing)
{
    struct Case {
        const char *what;
        std::function<acad::Shape()> shape;
        int precision;
        int entries;
        int ftip, fh;
        double fx, fy;
        Lengths lengths;
    };
    const Case cases[] = {
        {"flat", [] { return Box(600, 400, 16); }, 0, 1, 3, 16, 600, 400, {600, 600, 400, 400, 0}},
        {"upright along X", [] { return Upright(Box(600, 400, 16), Axis::X); }, 0, 1, 1, 16, 600, 400,
         {600, 600, 400, 400, 0}},
        {"back panel along Y", [] { return Upright(Box(720, 560, 18), Axis::Y); }, 0, 1, 2, 18, 720, 560,
         {720, 720, 560, 560, 0}},
        {"cube below the volume limit", [] { return Box(16, 16, 16); }, 0, 0},
        {"precision 1", [] { return Box(600.04, 399.96, 15.96); }, 1, 1, 3, 16, 600.0, 400.0,
         {600.04, 600.04, 399.96, 399.96, 0}},
        {"16.5 rounds to 16", [] { return Box(600, 400, 16.5); }, 0, 1, 3, 16, 600, 400, {600, 600, 400, 400, 0}},
        {"17.5 rounds to 18", [] { return Box(600, 400, 17.5); }, 0, 1, 3, 18, 600, 400, {600, 600, 400, 400, 0}},
        {"thickness 28 excluded", [] { return Box(600, 400, 28); }, 0, 0},
        {"thickness 4 too thin", [] { return Box(600, 400, 4); }, 0, 0},
        {"thickness 51 too thick", [] { return Box(600, 400, 51); }, 0, 0},
        {"50000 cubic mm", [] { return Box(100, 50, 10); }, 0, 0},
        {"60000 cubic mm", [] { return Box(100, 60, 10); }, 0, 1, 3, 10, 100, 60, {100, 100, 60, 60, 0}},
        {"corner rounded at 20", [] { return RoundedPanel(600, 400, 16, 20, kLowXLowY); }, 0, 1, 3, 16, 600, 400,
         {580, 600, 380, 400, 10 * M_PI}},
        {"corner rounded at 3", [] { return RoundedPanel(600, 400, 16, 3, kLowXLowY); }, 0, 1, 3, 16, 600, 400,
         {597, 600, 397, 400, 0}},
    };
    for (const Case &c : cases) {
        ClearDrawing();
        Settings.Unit.Precision = c.precision;
        const auto solid = AddSolid(c.shape(), {100, 200, 300});
        const int before = Model().Count();
        const auto list = Import();
        ASSERT_EQ(list->Count(), c.entries) << c.what;
        EXPECT_EQ(Model().Count(), before) << c.what << ": nothing is left in the drawing";
        if (c.entries == 0) {
            EXPECT_EQ(XData(*solid, "Qarix", 1071), QVariant(-1)) << c.what;
            continue;
        }
        const tDet &d = list->Det(0);
        EXPECT_EQ(d.Ftip, c.ftip) << c.what;
        EXPECT_EQ(d.Fh, c.fh) << c.what;
        EXPECT_DOUBLE_EQ(d.Fx, c.fx) << c.what;
        EXPECT_DOUBLE_EQ(d.Fy, c.fy) << c.what;
        EXPECT_EQ(d.FRotated, 2) << c.what;
        ExpectLengths(d, c.lengths, c.what);
    }
    EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->Texts().join("\n").toStdString();
}

TEST_F(ReadSolid, WritesTheWholeListBackAndMeasuresTurnedPanelsOnACopy)
{
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    const auto turned = AddSolid(TurnedAboutZ(Box(600, 400, 16), 30), {0, 0, 0});
    SetXData(*turned, "Qarix", {{1000, "2;3;1;1;1;Side;Old;"}, {1071, 7}, {1010, QVariant::fromValue(ax::DoubleArray{c, s, 0})},
                                {1013, QVariant::fromValue(ax::DoubleArray{-2 * s, 2 * c, 0})}, {1040, 3.0}, {1070, 5}});
    SetXData(*turned, "Qarix_group", {{1000, "Doors"}});
    const int before = Model().Count();
    const auto list = Import();
    ASSERT_EQ(list->Count(), 1);
    const tDet &d = list->Det(0);
    EXPECT_EQ(d.FRotated, 1);
    EXPECT_EQ(d.Ftip, 3);
    EXPECT_NEAR(d.Fx, 600, 1e-6);
    EXPECT_NEAR(d.Fy, 400, 1e-6);
    EXPECT_EQ(d.FPokr, (Keys{2, 3, 1, 1, 1}));
    EXPECT_EQ(d.FType, "Side");
    EXPECT_EQ(d.FDSP, 3);
    EXPECT_EQ(d.FGroupName, "Doors");
    ExpectLengths(d, {600, 600, 400, 400, 0}, "turned");
    EXPECT_EQ(Model().Count(), before) << "the aligned copy is gone";

    // One list of six items; the old 1070 is dropped, the group data stays.
    const acad::XDataList written = turned->XData("Qarix");
    ASSERT_EQ(written.size(), 6);
    EXPECT_EQ(written[0], (acad::XDatum{1001, "Qarix"}));
    EXPECT_EQ(written[1], (acad::XDatum{1000, "2;3;1;1;1;Side;Kitchen;"}));
    EXPECT_EQ(written[2], (acad::XDatum{1071, 1}));
    EXPECT_EQ(written[3].code, 1010);
    EXPECT_EQ(written[4].code, 1013);
    const auto b = written[4].value.value<ax::DoubleArray>();
    ASSERT_EQ(b.size(), 3);
    EXPECT_NEAR(b[0], -s, 1e-12);
    EXPECT_NEAR(b[1], c, 1e-12);
    EXPECT_EQ(written[5], (acad::XDatum{1040, 3.0}));
    EXPECT_EQ(XData(*turned, "Qarix_group", 1000), QVariant("Doors"));
}

} // namespace
