// The host brings in a designer's own STEP model: from its command line as a process a program
// attaches to, and from its window, where a file it cannot bring in leaves the drawing as it was.
#include "host_process.h"
#include "platform/acad/stepmodel.h"

#include "acadhost/commandpane.h"
#include "acadhost/drawingview.h"
#include "acadhost/hostwindow.h"

#include "platform/acad/application.h"
#include "platform/acad/document.h"
#include "platform/acad/entity.h"
#include "platform/automation/automation.h"
#include "platform/automation/remote.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using hosttest::HostProcess;

namespace {

TEST(HostStepModel, ProgramSeesTheModelsSolidsLayersAndFaceColours)
{
    QTemporaryDir temp;
    const QString model = acadtest::WriteStepModel(temp.path());
    HostProcess host({model});
    ASSERT_TRUE(host.WaitForLine(QStringLiteral("ready "))) << host.Lines().join(u'\n').toStdString();
    EXPECT_TRUE(host.Lines().contains(
        QStringLiteral("Read 5 solids from cabinet.step; left out 2 shapes that are not solids: 1 surface, 1 open shell.")))
        << host.Lines().join(u'\n').toStdString();
    ax::SetActiveObjectResolver(ax::ConnectToRunningServer);
    const ax::Object app = ax::GetActiveObject(QStringLiteral("AutoCAD.Application"));
    EXPECT_TRUE(ax::ToString(app.Get("Caption")).contains(QStringLiteral("cabinet.step")));
    const ax::Object document = app.GetObject("ActiveDocument");

    // Sizes in millimetres with the placements applied; layers from the file, else the assembly.
    struct Expected {
        ax::DoubleArray low, high;
        const char *layer;
    } expected[] = {
        {{0, 762, 254}, {609.6, 1066.8, 273.05}, "Shelves"}, {{711.2, 762, 0}, {1016, 1371.6, 19.05}, "Shelves"},
        {{0, 0, 0}, {609.6, 6.35, 762}, "Backs"},            {{0, -508, 0}, {609.6, -101.6, 19.05}, "Cabinet"},
        {{0, 0, 1016}, {254, 203.2, 1028.7}, "Cabinet"},
    };
    const ax::Object space = document.GetObject("ModelSpace");
    ASSERT_EQ(ax::ToInt(space.Get("Count")), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const ax::Object solid = space.CallObject("Item", {i});
        EXPECT_EQ(ax::ToInt(solid.Get("EntityType")), 3);
        EXPECT_EQ(ax::ToString(solid.Get("Layer")), QLatin1String(expected[i].layer));
        QVariant low, high;
        solid.Call("GetBoundingBox", {ax::Out(low), ax::Out(high)});
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(ax::ToDoubleArray(low)[k], expected[i].low[k], 1e-6);
            EXPECT_NEAR(ax::ToDoubleArray(high)[k], expected[i].high[k], 1e-6);
        }
    }
    const ax::Object layers = document.GetObject("Layers");
    ASSERT_EQ(ax::ToInt(layers.Get("Count")), 4);
    EXPECT_EQ(ax::ToInt(layers.CallObject("Item", {QStringLiteral("Cabinet")}).Get("Color")), 7);

    // The door's colours as the import reads them: red at high X, its own blue being the
    // solid's, by layer elsewhere.
    const QString routines = QStringLiteral(KORTELO_SOURCE_PATH "/resources/acad");
    app.GetObject("Preferences").GetObject("Files").Put("SupportPath", routines);
    document.Call("setVariable", {QStringLiteral("TRUSTEDPATHS"), routines});
    const ax::Object door = space.CallObject("Item", {3});
    document.Call("SendCommand", {QStringLiteral("(load \"solidan18.fas\") ")});
    document.Call("SendCommand", {QStringLiteral("(qx_check_colors \"%1\") ").arg(ax::ToString(door.Get("Handle")))});
    bool idle = false;
    for (int poll = 0; poll < 2000 && !idle; ++poll)
        idle = ax::ToBool(app.CallObject("GetAcadState").Get("IsQuiescent"));
    ASSERT_TRUE(idle);
    QVariant types, values;
    door.Call("GetXData", {QStringLiteral("Qarix2"), ax::Out(types), ax::Out(values)});
    EXPECT_EQ(ax::ToVariantList(values).value(1).toString(), QStringLiteral("256;256;1;256;256;256;"));
}

// A model holding itself ended the host; it is refused and the host serves an empty drawing.
TEST(HostStepModel, ModelHoldingItselfIsRefusedAndTheHostServesOn)
{
    QTemporaryDir temp;
    const QString model = acadtest::WriteFile(temp.path(), QStringLiteral("loop.step"),
                                              acadtest::HandMadeNesting(3, acadtest::Nesting::AssemblyHoldsItsHolder));
    HostProcess host({model});
    ASSERT_TRUE(host.WaitForLine(QStringLiteral("ready "))) << host.Lines().join(u'\n').toStdString();
    EXPECT_TRUE(host.Lines().contains(QStringLiteral("loop.step is damaged: #102 contains itself.")))
        << host.Lines().join(u'\n').toStdString();
}

TEST(HostStepModel, ModelIsNeverWrittenAndBadFilesLeaveTheDrawing)
{
    QTemporaryDir temp;
    const QString model = acadtest::WriteStepModel(temp.path());
    const QByteArray text = acadtest::FileBytes(model);
    const auto write = [&temp](const char *name, const QByteArray &bytes) {
        return acadtest::WriteFile(temp.path(), QLatin1String(name), bytes);
    };

    auto app = acad::Application::Create();
    acadhost::HostWindow window(app);
    ASSERT_TRUE(window.OpenDrawing(hosttest::CopyOfSample(temp.path()), true));
    const auto sample = app->ActiveDocument();
    ASSERT_FALSE(window.DrawingFile().isEmpty());
    const int entities = sample->ModelSpace().Count();

    struct Case {
        QString path;
        const char *message;
    } cases[] = {
        {write("cut.step", text.left(text.size() / 2)), "cut.step is damaged"},
        {write("notes.stp", "Shelf 600 x 400, two of them\n"), "notes.stp is not a STEP file."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_FALSE(window.OpenDrawing(c.path, true));
        EXPECT_TRUE(window.Pane()->Lines().last().startsWith(QLatin1String(c.message)))
            << window.Pane()->Lines().last().toStdString();
        EXPECT_EQ(app->ActiveDocument(), sample);
        EXPECT_EQ(sample->ModelSpace().Count(), entities);
        EXPECT_EQ(app->Documents().size(), 1);
    }

    // The model opened: Save has no file to write to, so it asks for a drawing file's name.
    ASSERT_TRUE(window.OpenDrawing(model, true));
    EXPECT_NE(app->ActiveDocument(), sample);
    EXPECT_EQ(app->ActiveDocument()->ModelSpace().Count(), 5);
    EXPECT_TRUE(window.DrawingFile().isEmpty());

    // A picture of the model as the host shows it, into the build folder.
    window.resize(1200, 800);
    window.show();
    window.View()->SetKind(acadhost::ViewKind::Isometric);
    window.View()->ZoomExtents();
    const QString folder = QStringLiteral(KORTELO_BUILD_PATH "/screenshots");
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(window.grab().toImage().save(folder + QStringLiteral("/acadhost-step-model.png")));
}

} // namespace
