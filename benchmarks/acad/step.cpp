// What bringing in a designer's STEP model costs in the drawing stand-in, next to OpenCASCADE's
// bare XCAF read of the same file (read and transfer into an XCAF document), in the same run; and
// the drawing stand-in's memory while it opens the model again and again, each time closing the
// one before, as the drawing program's File > Open does.
//   bench_acad_step [panels=1000] [rounds=3] [opens=20]
#include "../support/memory.h"

#include "platform/acad/application.h"
#include "platform/acad/document.h"
#include "platform/acad/entity.h"
#include "platform/acad/occt.h"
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
#include <XCAFDoc_LayerTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// A model of `count` panels of a cabinet maker's sizes, each its own part on a grid and on one of
// four layers, every part coloured and every fifth with a differently coloured end face, as
// modelling programs export them.
void WriteModel(const QString &path, int count)
{
    Handle(TDocStd_Document) doc;
    XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", doc);
    const Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(doc->Main());
    const Handle(XCAFDoc_ColorTool) colors = XCAFDoc_DocumentTool::ColorTool(doc->Main());
    const Handle(XCAFDoc_LayerTool) layers = XCAFDoc_DocumentTool::LayerTool(doc->Main());
    const TDF_Label assembly = shapes->NewShape();
    for (int i = 0; i < count; ++i) {
        const TopoDS_Shape panel = BRepPrimAPI_MakeBox(300 + i % 7 * 50, 200 + i % 5 * 40, 16 + i % 3).Shape();
        const TDF_Label part = shapes->AddShape(panel, false);
        TDataStd_Name::Set(part, TCollection_ExtendedString(("Panel " + std::to_string(i % 12)).c_str()));
        colors->SetColor(part, Quantity_Color(0.8, 0.7, 0.5, Quantity_TOC_sRGB), XCAFDoc_ColorSurf);
        layers->SetLayer(part, TCollection_ExtendedString(("Layer " + std::to_string(i % 4)).c_str()));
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
    writer.SetLayerMode(true);
    if (!writer.Transfer(doc, STEPControl_AsIs) || writer.Write(QFile::encodeName(path).constData()) != IFSelect_RetDone) {
        std::fprintf(stderr, "writing the model failed\n");
        std::exit(1);
    }
    acad::CloseXcafDocument(doc);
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
    acad::CloseXcafDocument(doc);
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

// The stand-in's resident memory (KiB) after each of `opens` opens of the model into one
// application, each closing the drawing opened before.
std::vector<long> Reopened(const QString &path, int opens)
{
    auto app = acad::Application::Create();
    std::vector<long> resident;
    for (int i = 0; i < opens; ++i) {
        const auto before = app->ActiveDocument();
        acad::StepSummary summary;
        acad::OpenStep(*app, path, summary);
        app->CloseDocument(before);
        resident.push_back(bench::ResidentKiB("VmRSS:"));
    }
    return resident;
}

} // namespace

int main(int argc, char **argv)
{
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const int opens = argc > 3 ? std::max(2, std::atoi(argv[3])) : 20;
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

    // The first opens fill the allocator's and the library's caches; what comes after would be
    // what each open keeps.
    const std::vector<long> resident = Reopened(path, opens);
    const int settled = std::min(4, opens - 1);
    std::printf("opened %d times, each closing the one before: resident after open 1: %.1f MiB, %d: %.1f MiB, "
                "%d: %.1f MiB\n",
                opens, resident.front() / 1024.0, settled + 1, resident[settled] / 1024.0, opens,
                resident.back() / 1024.0);
    std::printf("growth per open after open %d: %8.1f KiB\n", settled + 1,
                double(resident.back() - resident[settled]) / (opens - 1 - settled));
    return solids == count ? 0 : 1;
}
