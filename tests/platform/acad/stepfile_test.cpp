// A designer's own model from a STEP file: solids placed in millimetres, layers, face colours
// as colour indices, what is left out, and the files that cannot be brought in.
#include "stepmodel.h"

#include "platform/acad/acicolors.h"
#include "platform/acad/application.h"
#include "platform/acad/document.h"
#include "platform/acad/entities.h"
#include "platform/acad/stepfile.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(StepFile, NearestColourIndex)
{
    // Besides exact palette colours there are near ones: 250,10,5 still goes to red. 26,26,230 is
    // the door's blue of the cabinet model, 0.1, 0.1, 0.9 scaled to 255 and rounded.
    struct Case {
        QColor color;
        int index;
    } cases[] = {{QColor(255, 0, 0), 1},     {QColor(250, 10, 5), 1},    {QColor(0, 0, 255), 5},
                 {QColor(26, 26, 230), 5},   {QColor(255, 255, 255), 7}, {QColor(128, 128, 128), 8},
                 {QColor(51, 51, 51), 250},     {QColor(0, 255, 0), 3}};
    for (const Case &c : cases)
        EXPECT_EQ(acad::NearestAciColor(c.color), c.index) << c.color.name().toStdString();
}

TEST(StepFile, ModelInInchesComesInPlacedInMillimetres)
{
    QTemporaryDir temp;
    const QString path = acadtest::WriteStepModel(temp.path());
    // Makes sure the file really is in inches; with a file in millimetres the sizes below would
    // prove nothing about conversion.
    ASSERT_TRUE(acadtest::FileBytes(path).contains("CONVERSION_BASED_UNIT('INCH'"));

    auto app = acad::Application::Create();
    const auto before = app->ActiveDocument();
    acad::StepSummary summary;
    const auto doc = acad::OpenStep(*app, path, summary);
    // The model opens in a document of its own, which becomes the active one.
    EXPECT_EQ(app->ActiveDocument(), doc);
    EXPECT_NE(doc, before);
    EXPECT_EQ(doc->Name(), QStringLiteral("cabinet.step"));
    // The five solids are two shelves, the back, the door and the lid. The surface is the sheet
    // and the open shell is the tray without its top.
    EXPECT_EQ(summary.Text(QStringLiteral("cabinet.step")),
              QStringLiteral("Read 5 solids from cabinet.step; left out 2 shapes that are not solids: 1 surface, 1 open shell."));

    // Both shelves placed through the sub-assembly (the second turned a quarter about Z) on its
    // layer, the back on the file's layer, the door with only its red end face coloured (its own
    // blue is the solid's), the lid made a solid from its closed shell, on the cabinet's layer.
    struct Expected {
        // Low and high corner in millimetres. The first shelf is 24 x 12 x 0.75 inches, placed 10
        // up inside an assembly moved 30 along Y: Y runs from 30 * 25.4 = 762 to 42 * 25.4 =
        // 1066.8 and Z from 254 to 273.05. The turned shelf covers X 28 to 40 inches, which is
        // 711.2 to 1016.
        acad::Box3 box;
        const char *layer;
        // The third entry is the high X side, so the door's red end face shows as 1 there; 256
        // stands for by layer.
        const char *colors;
    } expected[] = {
        {{{0, 762, 254}, {609.6, 1066.8, 273.05}}, "Shelves", "256;256;256;256;256;256;"},
        {{{711.2, 762, 0}, {1016, 1371.6, 19.05}}, "Shelves", "256;256;256;256;256;256;"},
        {{{0, 0, 0}, {609.6, 6.35, 762}}, "Backs", "256;256;256;256;256;256;"},
        {{{0, -508, 0}, {609.6, -101.6, 19.05}}, "Cabinet", "256;256;1;256;256;256;"},
        {{{0, 0, 1016}, {254, 203.2, 1028.7}}, "Cabinet", "256;256;256;256;256;256;"},
    };
    const auto &entities = doc->ModelSpace().Entities();
    // Stops the test on a wrong count, since the loop indexes both lists together.
    ASSERT_EQ(entities.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const auto solid = std::dynamic_pointer_cast<acad::Solid3D>(entities[i]);
        ASSERT_TRUE(solid);
        const acad::Box3 box = solid->Bounds();
        // Inches and rotation leave rounding in the last digits, so the corners are compared with
        // a tolerance.
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(box.min[k], expected[i].box.min[k], 1e-6);
            EXPECT_NEAR(box.max[k], expected[i].box.max[k], 1e-6);
        }
        // Matters most for the lid, which is a bare shell in the model and has to come in as a
        // body with a volume.
        EXPECT_GT(solid->Volume(), 0);
        EXPECT_EQ(solid->LayerName(), QLatin1String(expected[i].layer));
        // The door's blue shows neither here nor in the list: the solid stays by layer and its
        // uncoloured faces read 256.
        EXPECT_EQ(solid->Color(), acad::kColorByLayer);
        EXPECT_EQ(solid->ColorList(), QLatin1String(expected[i].colors));
    }
    QStringList layers;
    for (const auto &layer : doc->LayerTable().Items()) {
        layers << layer->Name();
        EXPECT_EQ(layer->Color(), 7);
    }
    // After layer 0 the layers stand in the order in which the solids first need them.
    EXPECT_EQ(layers, (QStringList{"0", "Shelves", "Backs", "Cabinet"}));
}

TEST(StepFile, FacesRepeatingTheirPartsColourStayByLayerAndPartsGoOnTheirAssemblysLayer)
{
    QTemporaryDir temp;
    // The model has four panels of six faces, so one style per face makes at least 24.
    const QString path = acadtest::WriteFurnitureModel(temp.path());
    // As FreeCAD writes it: a style for every face, the part's grey repeated.
    ASSERT_GE(acadtest::FileBytes(path).count("STYLED_ITEM"), 24);

    auto app = acad::Application::Create();
    acad::StepSummary summary;
    const auto doc = acad::OpenStep(*app, path, summary);
    // Each solid's low X and Y, layer and colour list.
    QStringList solids;
    // One string per solid lets a single comparison cover the number, the order, the place, the
    // layer and the colours.
    for (const auto &entity : doc->ModelSpace().Entities()) {
        const auto solid = std::dynamic_pointer_cast<acad::Solid3D>(entity);
        ASSERT_TRUE(solid);
        EXPECT_EQ(solid->Color(), acad::kColorByLayer);
        const acad::Box3 box = solid->Bounds();
        solids << QStringLiteral("%1 %2 %3 %4")
                      .arg(box.min[0], 0, 'f', 1)
                      .arg(box.min[1], 0, 'f', 1)
                      .arg(solid->LayerName(), solid->ColorList());
    }
    // The door's one blue face differs from the part's grey and keeps its index 5, while the
    // repeated grey leaves 256. The last solid is the plinth, which no assembly holds, so it lands
    // on layer 0.
    EXPECT_EQ(solids, (QStringList{"0.0 0.0 Carcass 256;256;256;256;256;256;", "584.0 0.0 Carcass 256;256;256;256;256;256;",
                                   "0.0 -20.0 Fronts 256;256;5;256;256;256;", "0.0 0.0 0 256;256;256;256;256;256;"}))
        << solids.join(u'\n').toStdString();
}

TEST(StepFile, ModelNestedToTheLimitOpens)
{
    QTemporaryDir temp;
    auto app = acad::Application::Create();
    acad::StepSummary summary;
    // 100 levels is the deepest nesting accepted; the test below has 101 refused.
    const auto doc = acad::OpenStep(*app, acadtest::WriteNestedModel(temp.path(), "nested.step", 100), summary);
    ASSERT_EQ(doc->ModelSpace().Count(), 1);
    // Each level moves what it holds by one inch along X, so the shelf ends up at 100 * 25.4 =
    // 2540. A placement lost at one level would show as 25.4 too little.
    EXPECT_NEAR(doc->ModelSpace().Entities().front()->Bounds().min[0], 100 * 25.4, 1e-6);
    // The layer comes from the assembly that holds the part directly, not from the outermost one.
    EXPECT_EQ(doc->ModelSpace().Entities().front()->LayerName(), QStringLiteral("Level1"));
}

TEST(StepFile, FilesThatCannotBeBroughtInChangeNothing)
{
    QTemporaryDir temp;
    // The sound cabinet file, cut in half below to make a damaged one.
    const QByteArray text = acadtest::FileBytes(acadtest::WriteStepModel(temp.path()));
    const auto write = [&temp](const char *name, const QByteArray &bytes) {
        return acadtest::WriteFile(temp.path(), QLatin1String(name), bytes);
    };
    // The furniture model with the first coordinate of a point made 1e300: the point of the first
    // placement of a part, of the first line or of the first plane. (A vertex's own point is mended
    // from its edges by the reader.)
    const QByteArray furniture = acadtest::FileBytes(acadtest::WriteFurnitureModel(temp.path()));
    const auto withFar = [&furniture](const char *what) {
        // Gives the first captured group of the first match, so calls can be nested to follow one
        // entity number to the next.
        const auto reference = [&furniture](const QString &pattern) {
            return QRegularExpression(pattern).match(QString::fromLatin1(furniture)).captured(1);
        };
        QString point;
        // Goes from the transformation to its second placement and from there to that placement's
        // point. The plane branch takes the same last step, while a line names its point directly.
        if (QLatin1String(what) == "placement")
            point = reference("#" + reference(R"(ITEM_DEFINED_TRANSFORMATION\('','',#\d+,#(\d+)\))")
                              + R"( = AXIS2_PLACEMENT_3D\('',#(\d+))");
        else if (QLatin1String(what) == "curve")
            point = reference(R"(LINE\('',#(\d+),)");
        else
            point = reference("#" + reference(R"(PLANE\('',#(\d+)\))") + R"( = AXIS2_PLACEMENT_3D\('',#(\d+))");
        QString text = QString::fromLatin1(furniture);
        // The pattern has a single group, so \11 is read as group 1 followed by the digit 1. A
        // point written (0.,0.,0.) becomes (1.E+300,0.,0.) and its other coordinates stay.
        text.replace(QRegularExpression("(#" + point + R"( = CARTESIAN_POINT\('',\()[^,]+)"), "\\11.E+300");
        return text.toLatin1();
    };
    // A well-formed file with no data, which must be told apart from a file that is not STEP at
    // all.
    const QByteArray empty = "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
                             "FILE_NAME('empty','',(''),(''),'','','');\nFILE_SCHEMA(('AUTOMOTIVE_DESIGN'));\n"
                             "ENDSEC;\nDATA;\nENDSEC;\nEND-ISO-10303-21;\n";

    struct Case {
        QString path;
        // Compared as the start of the message, so an entry may stop before the part that varies,
        // as with "Cannot read".
        const char *message;
    } cases[] = {
        {write("notes.step", "Shelf 600 x 400, two of them\n"), "notes.step is not a STEP file."},
        {write("cut.step", text.left(text.size() / 2)), "cut.step is damaged"},
        {write("empty.stp", empty), "empty.stp holds no solid."},
        {temp.filePath(QStringLiteral("missing.step")), "Cannot read"},
        // Each of these ended the program.
        {write("loop.step", acadtest::HandMadeNesting(3, acadtest::Nesting::AssemblyHoldsItsHolder)),
         "loop.step is damaged: #102 contains itself."},
        {write("mapped.step", acadtest::HandMadeNesting(3, acadtest::Nesting::ShapeMapsItself)),
         "mapped.step is damaged: #104 contains itself."},
        {write("deep.step", acadtest::HandMadeNesting(6000, acadtest::Nesting::Chain)),
         "deep.step is damaged: its assemblies are nested more than 100 levels deep."},
        {acadtest::WriteNestedModel(temp.path(), "nested.step", 101),
         "nested.step is damaged: its assemblies are nested more than 100 levels deep."},
        // Left out of the lists without a word.
        {write("placement.step", withFar("placement")),
         "placement.step is damaged: part \"SideLeft\": a placement holds 1e+300, which cannot be measured."},
        {write("curve.step", withFar("curve")),
         "curve.step is damaged: part \"SideLeft\": a curve holds 1e+300, which cannot be measured."},
        {write("surface.step", withFar("surface")),
         "surface.step is damaged: part \"SideLeft\": a surface holds 1e+300, which cannot be measured."},
    };
    auto app = acad::Application::Create();
    const auto before = app->ActiveDocument();
    // Gives the open document something to lose: one entity must still be there after each
    // failure.
    before->ModelSpace().AddSolid(acad::Shape());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        acad::StepSummary summary;
        try {
            acad::OpenStep(*app, c.path, summary);
            // Reached when the file opens without an exception, which is itself a failure of the
            // case.
            ADD_FAILURE() << "opened";
        } catch (const acad::DrawingFileError &e) {
            EXPECT_TRUE(e.Text().startsWith(QLatin1String(c.message))) << e.Text().toStdString();
        }
        // A document begun for the file must not stay open, and the one that was active has to
        // remain so.
        EXPECT_EQ(app->Documents().size(), 1);
        EXPECT_EQ(app->ActiveDocument(), before);
        EXPECT_EQ(before->ModelSpace().Count(), 1);
    }
}

} // namespace
