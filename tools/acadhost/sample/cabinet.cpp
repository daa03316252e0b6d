#include "acadhost/sample/cabinet.h"

#include "platform/acad/application.h"
#include "platform/acad/document.h"
#include "platform/acad/entities.h"
#include "platform/acad/fixtures.h"

namespace acadhost::sample {

namespace {

namespace fx = acad::fixtures;

// Band colours of the sample band catalogue: PVC 0.4 mm, PVC 2 mm, alder PVC 2 mm.
constexpr int kThinBand = 3;
constexpr int kThickBand = 1;
constexpr int kAlderBand = 30;
// An article code fits the program's ten characters; the types are from its list of detail types.
const char *const kArticle = "Base 600";
constexpr double kLabelHeight = 50;

struct Panel {
    const char *layer;
    acad::Shape shape;
};

std::shared_ptr<acad::Solid3D> Add(acad::Document &document, const QString &layer, const acad::Shape &shape)
{
    const auto solid = document.ModelSpace().AddSolid(shape);
    solid->SetLayer(layer);
    return solid;
}

// The data an import leaves on a panel: band keys of edges 0..4, type and article; drawing
// number; the panel's axes (the first across its thickness, the second the in-plane axis whose
// low and high ends hold its edges 0 and 1); the sheet material.
void Imported(acad::Solid3D &solid, const QString &bands, int number, const ax::Point3 &across,
              const ax::Point3 &along)
{
    solid.SetXData({
        {1001, QStringLiteral("Qarix")},
        {1000, bands},
        {1071, number},
        {1010, ax::FromPoint(across[0], across[1], across[2])},
        {1013, ax::FromPoint(along[0], along[1], along[2])},
        {1040, 1.0},
    });
}

void Grouped(acad::Solid3D &solid, const QString &group)
{
    solid.SetXData({{1001, QStringLiteral("Qarix_group")}, {1000, group}});
}

} // namespace

std::shared_ptr<acad::Document> BuildCabinet(acad::Application &app)
{
    const auto document = app.AddDocument();
    document->SetName(QStringLiteral("cabinet"));
    acad::Layers &layers = document->LayerTable();
    layers.Add(QStringLiteral("Carcass"))->SetColor(41);
    layers.Add(QStringLiteral("Back"))->SetColor(253);
    layers.Add(QStringLiteral("Fronts"))->SetColor(33);
    // Multileader labels as high as the program's labels (50), readable beside a 600 cabinet.
    document->SetMLeaderTextHeight(kLabelHeight);

    const QString carcass = QStringLiteral("Carcass");
    const acad::Shape side = fx::Upright(fx::Box(720, 560, 16), fx::Axis::X);
    const auto left = Add(*document, carcass, side);
    const auto right = Add(*document, carcass, fx::MovedTo(side, {584, 0, 0}));
    const auto bottom = Add(*document, carcass, fx::MovedTo(fx::Box(568, 560, 16), {16, 0, 0}));
    const auto top = Add(*document, carcass, fx::MovedTo(fx::Box(568, 560, 16), {16, 0, 704}));
    const acad::Shape shelf = fx::Box(568, 520, 16);
    const auto lower = Add(*document, carcass, fx::MovedTo(shelf, {16, 20, 240}));
    const auto upper = Add(*document, carcass, fx::MovedTo(shelf, {16, 20, 472}));
    Add(*document, QStringLiteral("Back"), fx::MovedTo(fx::Upright(fx::Box(720, 600, 4), fx::Axis::Y), {0, 560, 0}));
    const acad::Shape doorShape = fx::Upright(fx::RoundedPanel(716, 596, 16, 40, fx::kHighXHighY), fx::Axis::Y);
    const auto door = Add(*document, QStringLiteral("Fronts"), fx::MovedTo(doorShape, {2, -18, 2}));

    for (const auto &panel : {left, right, bottom, top})
        fx::PaintSide(*panel, acad::kLowY, kThinBand);
    for (const auto &panel : {lower, upper})
        fx::PaintSide(*panel, acad::kLowY, kThickBand);
    for (acad::FacePosition edge : {acad::kLowX, acad::kHighX, acad::kLowZ, acad::kHighZ, acad::kOtherFaces})
        fx::PaintSide(*door, edge, kAlderBand);

    const QString article = QString::fromLatin1(kArticle);
    // The sides are 16 thick along X, the door along Y.
    Imported(*left, QStringLiteral("3;1;1;1;1;Side of drawer unit;%1;").arg(article), 1, {1, 0, 0}, {0, 1, 0});
    Imported(*right, QStringLiteral("3;1;1;1;1;Side of drawer unit;%1;").arg(article), 1, {1, 0, 0}, {0, 1, 0});
    Imported(*door, QStringLiteral("5;5;5;5;5;Foreside;%1;").arg(article), 2, {0, 1, 0}, {1, 0, 0});
    Grouped(*lower, QStringLiteral("Shelves"));
    Grouped(*upper, QStringLiteral("Shelves"));
    return document;
}

} // namespace acadhost::sample
