// What bringing in a designer's STEP model costs in the drawing stand-in, next to OpenCASCADE's
// bare XCAF read of the same file (read and transfer into an XCAF document), in the same run.
//   bench_acad_step [panels=1000] [rounds=3]
#include "platform/acad/application.h"
#include "platform/acad/document.h"
#include "platform/acad/entity.h"
#include "platform/acad/stepfile.h"

#include <BRepPrimAPI_MakeBox.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_PrinterOStream.hxx>
#include <Quantity_Color.hxx>
#include <STEPCAFControl_Reader.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <STEPControl_Controller.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// A model of `count` panels of a cabinet maker's sizes, each its own part on a grid, every
// part coloured and every fifth with a differently coloured end face, as modelling programs
// export them.
void WriteModel(const QString &path, int count)
{
    Handle(TDocStd_Document) doc;
    XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", doc);
    const Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(doc->Main());
    const Handle(XCAFDoc_ColorTool) colors = XCAFDoc_DocumentTool::ColorTool(doc->Main());
    const TDF_Label assembly = shapes->NewShape();
    for (int i = 0; i < count; ++i) {
        const TopoDS_Shape panel = BRepPrimAPI_MakeBox(300 + i % 7 * 50, 200 + i % 5 * 40, 16 + i % 3).Shape();
        const TDF_Label part = shapes->AddShape(panel, false);
        TDataStd_Name::Set(part, TCollection_ExtendedString(("Panel " + std::to_string(i % 12)).c_str()));
        colors->SetColor(part, Quantity_Color(0.8, 0.7, 0.5, Quantity_TOC_sRGB), XCAFDoc_ColorSurf);
        if (i % 5 == 0) {
            TopExp_Explorer face(panel, TopAbs_FACE);
            colors->SetColor(shapes->AddSubShape(part, face.Current()), Quantity_Color(1, 0, 0, Quantity_TOC_sRGB),
                             XCAFDoc_ColorSurf);
        }
        gp_Trsf place;
        place.SetTranslation(gp_Vec(i % 25 * 800.0, i / 25 * 800.0, 0));
        shapes->AddComponent(assembly, part, TopLoc_Location(place));
    }
    shapes->UpdateAssemblies();
    STEPCAFControl_Writer writer;
    writer.SetColorMode(true);
    writer.SetNameMode(true);
    if (!writer.Transfer(doc, STEPControl_AsIs) || writer.Write(QFile::encodeName(path).constData()) != IFSelect_RetDone) {
        std::fprintf(stderr, "writing the model failed\n");
        std::exit(1);
    }
    XCAFApp_Application::GetApplication()->Close(doc);
}

// OpenCASCADE's bare XCAF read; returns the number of top-level shapes.
int BareRead(const QString &path)
{
    Handle(TDocStd_Document) doc;
    XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", doc);
    STEPCAFControl_Reader reader;
    reader.SetColorMode(true);
    reader.SetNameMode(true);
    reader.SetLayerMode(true);
    if (reader.ReadFile(QFile::encodeName(path).constData()) != IFSelect_RetDone || !reader.Transfer(doc)) {
        std::fprintf(stderr, "the bare read failed\n");
        std::exit(1);
    }
    TDF_LabelSequence roots;
    XCAFDoc_DocumentTool::ShapeTool(doc->Main())->GetFreeShapes(roots);
    XCAFApp_Application::GetApplication()->Close(doc);
    return roots.Length();
}

// The stand-in's open; returns the number of solids in model space.
int StandIn(const QString &path)
{
    auto app = acad::Application::Create();
    acad::StepSummary summary;
    const auto doc = acad::OpenStep(*app, path, summary);
    return doc->ModelSpace().Count();
}

} // namespace

int main(int argc, char **argv)
{
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_PrinterOStream));
    QTemporaryDir temp;
    const QString path = temp.filePath(QStringLiteral("panels.step"));
    WriteModel(path, count);

    double bestBare = 1e300, bestStandIn = 1e300;
    int solids = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        BareRead(path);
        bestBare = std::min(bestBare, timer.nsecsElapsed() / 1e6);
        timer.restart();
        solids = StandIn(path);
        bestStandIn = std::min(bestStandIn, timer.nsecsElapsed() / 1e6);
    }
    std::printf("panels: %d (%lld bytes of STEP), rounds: %d (best round shown)\n", count,
                static_cast<long long>(QFile(path).size()), rounds);
    std::printf("bare XCAF read:    %8.1f ms\n", bestBare);
    std::printf("drawing stand-in:  %8.1f ms (%d solids in model space)\n", bestStandIn, solids);
    std::printf("stand-in / bare:   %8.2f\n", bestStandIn / bestBare);
    return solids == count ? 0 : 1;
}
