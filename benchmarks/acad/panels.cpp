// What reading one panel costs in the drawing stand-in, reached by member name as the program
// reaches it (copy, world box, mid-thickness section, explode, then deleting what it made),
// next to the bare OpenCASCADE calls that do the same geometric work, in the same run.
//   bench_acad_panels [panels=500] [rounds=3]
#include "platform/acad/application.h"
#include "platform/acad/document.h"
#include "platform/acad/entities.h"
#include "platform/acad/fixtures.h"
#include "platform/acad/occt.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_Common.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Pln.hxx>

#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>

using namespace acad::fixtures;

namespace {

// The shapes cycle through five outlines by `i % 5`, so any count that is a multiple of five holds
// each outline equally often, and the same count gives the same panels on every run.
QList<acad::Shape> Panels(int count)
{
    QList<acad::Shape> shapes;
    for (int i = 0; i < count; ++i) {
        acad::Shape s;
        switch (i % 5) {
        case 0: s = Box(600, 400, 16); break;
        case 1: s = RoundedPanel(600, 400, 16, 20, kLowXLowY); break;
        case 2: s = LPanel(720, 560, 18, 200, 150); break;
        case 3: s = ChamferedPanel(500, 300, 16, 30, kHighXHighY); break;
        default: s = TurnedAboutZ(Box(600, 400, 16), 30); break;
        }
        // Twenty panels to a row at a pitch of 800: `i / 20` divides as integers before the
        // conversion to double, so panel 47 is an L panel (47 % 5 = 2) moved to x = 7 * 800 =
        // 5600, y = 2 * 800 = 1600.
        shapes.append(s.Moved({double(i % 20) * 800, double(i / 20) * 800, 0}));
    }
    return shapes;
}

// The stand-in, through the automation layer. Returns the number of pieces seen.
long StandIn(const QList<ax::Object> &solids, const ax::Object &)
{
    long pieces = 0;
    for (const ax::Object &solid : solids) {
        ax::Object copy = solid.CallObject("Copy");
        QVariant lo, hi;
        copy.Call("GetBoundingBox", {ax::Out(lo), ax::Out(hi)});
        const ax::Point3 a = ax::ToPoint(lo), b = ax::ToPoint(hi);
        // A panel lying from z = 0 to z = 16 is cut at z = 8.
        const double mid = (a[2] + b[2]) / 2;
        // Three corners of the box at the same height span a horizontal plane. Taken in this order
        // (towards low x, then towards high y) they give it a normal along -Z, the direction the
        // bare version passes to its plane.
        ax::Object section = copy.CallObject(
            "SectionSolid", {ax::FromPoint(b[0], a[1], mid), ax::FromPoint(a[0], a[1], mid), ax::FromPoint(b[0], b[1], mid)});
        // The section outlives its explosion, so the pieces, the section and the copy are each
        // deleted; otherwise the drawing would grow with every panel and later rounds would run on
        // a fuller one.
        for (const QVariant &v : section.Call("Explode").toList()) {
            ax::Object piece = ax::ToObject(v);
            if (piece.Get("EntityType").toInt() == 19)
                piece.Get("Length");
            piece.Call("Delete");
            ++pieces;
        }
        section.Call("Delete");
        copy.Call("Delete");
    }
    return pieces;
}

// The same geometric work with bare OpenCASCADE calls.
long Bare(const QList<acad::Shape> &shapes)
{
    long pieces = 0;
    for (const acad::Shape &shape : shapes) {
        // Locating a shape at its own location gives a second handle on the same underlying
        // geometry, so this copy costs next to nothing.
        const TopoDS_Shape copy = acad::Native(shape).Located(acad::Native(shape).Location());
        Bnd_Box box;
        // The two flags leave out triangulation and shape tolerances, so the box fits the geometry
        // itself.
        BRepBndLib::AddOptimal(copy, box, false, false);
        double x0, y0, z0, x1, y1, z1;
        box.Get(x0, y0, z0, x1, y1, z1);
        // The cutter extends this far each way from the box's centre, while no point of the
        // section lies further off than half the diagonal. For a 600 x 400 x 16 box the diagonal
        // is about 721.3, so reach is 722.3 against a need of 360.7.
        const double reach = gp_Pnt(x0, y0, z0).Distance(gp_Pnt(x1, y1, z1)) + 1;
        const gp_Pln plane(gp_Pnt((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2), gp_Dir(0, 0, -1));
        const TopoDS_Face cutter = BRepBuilderAPI_MakeFace(plane, -reach, reach, -reach, reach);
        BRepAlgoAPI_Common common(copy, cutter);
        for (TopExp_Explorer f(common.Shape(), TopAbs_FACE); f.More(); f.Next()) {
            const TopoDS_Face &face = TopoDS::Face(f.Current());
            // Only the outer wire is walked, edge by edge in connected order; a plain box's
            // section counts four pieces.
            for (BRepTools_WireExplorer e(BRepTools::OuterWire(face), face); e.More(); e.Next()) {
                BRepAdaptor_Curve curve(e.Current());
                if (curve.GetType() == GeomAbs_Line)
                    BRep_Tool::Pnt(TopExp::FirstVertex(e.Current(), true))
                        .Distance(BRep_Tool::Pnt(TopExp::LastVertex(e.Current(), true)));
                ++pieces;
            }
        }
    }
    return pieces;
}

} // namespace

int main(int argc, char **argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 500;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const QList<acad::Shape> shapes = Panels(count);

    acad::RunningApplication running;
    running->SetCallLogging(false);
    ax::Object model = ax::GetActiveObject("AutoCAD.Application").GetObject("ActiveDocument").GetObject("ModelSpace");
    QList<ax::Object> solids;
    for (const acad::Shape &s : shapes)
        solids.append(running->ActiveDocument()->ModelSpace().AddSolid(s)->Ref());

    double bestBare = 1e300, bestStandIn = 1e300;
    long barePieces = 0, standInPieces = 0;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        barePieces = Bare(shapes);
        // Nanoseconds to microseconds, then per panel: 50,000,000 ns over 500 panels is 100 us.
        bestBare = std::min(bestBare, t.nsecsElapsed() / 1e3 / count);
        t.restart();
        standInPieces = StandIn(solids, model);
        bestStandIn = std::min(bestStandIn, t.nsecsElapsed() / 1e3 / count);
    }
    std::printf("panels: %d, rounds: %d (best round shown)\n", count, rounds);
    std::printf("bare OpenCASCADE:  %8.1f us per panel (%ld section pieces)\n", bestBare, barePieces);
    std::printf("drawing stand-in:  %8.1f us per panel (%ld section pieces)\n", bestStandIn, standInPieces);
    // The two best times may come from different rounds.
    std::printf("stand-in / bare:   %8.2f (goal: below 1.5)\n", bestStandIn / bestBare);
    return 0;
}
