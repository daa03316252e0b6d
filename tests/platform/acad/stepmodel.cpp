#include "stepmodel.h"

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRep_Builder.hxx>
#include <Bnd_Box.hxx>
#include <BRepBndLib.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_PrinterOStream.hxx>
#include <Quantity_Color.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <STEPControl_Controller.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_LayerTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <gp_Pln.hxx>

#include <QDir>
#include <QFile>
#include <cmath>
#include <stdexcept>

namespace acadtest {

namespace {

constexpr double kInch = 25.4;

TopoDS_Shape Box(double x, double y, double z)
{
    return BRepPrimAPI_MakeBox(x * kInch, y * kInch, z * kInch).Shape();
}

gp_Trsf Moved(double x, double y, double z)
{
    gp_Trsf t;
    t.SetTranslation(gp_Vec(x * kInch, y * kInch, z * kInch));
    return t;
}

// The face of a shape lying furthest along +X.
TopoDS_Face HighXFace(const TopoDS_Shape &shape)
{
    TopoDS_Face best;
    double bestX = -1e300;
    for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next()) {
        Bnd_Box box;
        BRepBndLib::Add(it.Current(), box);
        double x0, y0, z0, x1, y1, z1;
        box.Get(x0, y0, z0, x1, y1, z1);
        if (x0 > bestX) {
            bestX = x0;
            best = TopoDS::Face(it.Current());
        }
    }
    return best;
}

TDF_Label AddPart(const Handle(XCAFDoc_ShapeTool) &shapes, const TopoDS_Shape &shape, const char *name)
{
    const TDF_Label label = shapes->AddShape(shape, /*makeAssembly=*/false);
    TDataStd_Name::Set(label, name);
    return label;
}

} // namespace

QString WriteStepModel(const QString &folder, const QString &name)
{
    Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_PrinterOStream));
    Handle(XCAFApp_Application) app = XCAFApp_Application::GetApplication();
    Handle(TDocStd_Document) doc;
    app->NewDocument("MDTV-XCAF", doc);
    XCAFDoc_DocumentTool::SetLengthUnit(doc, 1.0, UnitsMethods_LengthUnit_Millimeter);
    const Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(doc->Main());
    const Handle(XCAFDoc_ColorTool) colors = XCAFDoc_DocumentTool::ColorTool(doc->Main());
    const Handle(XCAFDoc_LayerTool) layers = XCAFDoc_DocumentTool::LayerTool(doc->Main());

    const TDF_Label cabinet = shapes->NewShape();
    TDataStd_Name::Set(cabinet, "Cabinet");
    const TDF_Label shelves = shapes->NewShape();
    TDataStd_Name::Set(shelves, "Shelves");
    const TDF_Label shelf = AddPart(shapes, Box(24, 12, 0.75), "Shelf");
    gp_Trsf turned;
    turned.SetRotation(gp_Ax1(gp::Origin(), gp::DZ()), M_PI / 2);
    shapes->AddComponent(shelves, shelf, TopLoc_Location(Moved(0, 0, 10)));
    shapes->AddComponent(shelves, shelf, TopLoc_Location(Moved(40, 0, 0) * turned));
    shapes->AddComponent(cabinet, shelves, TopLoc_Location(Moved(0, 30, 0)));

    const TDF_Label back = AddPart(shapes, Box(24, 0.25, 30), "Back");
    layers->SetLayer(back, "Backs");
    shapes->AddComponent(cabinet, back, TopLoc_Location());

    const TopoDS_Shape doorShape = Box(24, 16, 0.75);
    const TDF_Label door = AddPart(shapes, doorShape, "Door");
    colors->SetColor(door, Quantity_Color(0.1, 0.1, 0.9, Quantity_TOC_sRGB), XCAFDoc_ColorSurf);
    const TDF_Label end = shapes->AddSubShape(door, HighXFace(doorShape));
    colors->SetColor(end, Quantity_Color(1, 0, 0, Quantity_TOC_sRGB), XCAFDoc_ColorSurf);
    shapes->AddComponent(cabinet, door, TopLoc_Location(Moved(0, -20, 0)));

    const TopoDS_Shell lid = BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 40 * kInch), 10 * kInch, 8 * kInch, 0.5 * kInch).Shell();
    shapes->AddComponent(cabinet, AddPart(shapes, lid, "Lid<1>"), TopLoc_Location());

    const TopoDS_Shape sheet = BRepBuilderAPI_MakeFace(gp_Pln(), 0, 10 * kInch, 0, 10 * kInch).Shape();
    shapes->AddComponent(cabinet, AddPart(shapes, sheet, "Sheet"), TopLoc_Location(Moved(0, 0, 50)));

    // A box without its top: five faces that close nothing.
    TopoDS_Shell tray;
    BRep_Builder builder;
    builder.MakeShell(tray);
    const TopoDS_Shape trayBox = Box(10, 10, 2);
    for (TopExp_Explorer it(trayBox, TopAbs_FACE); it.More(); it.Next()) {
        Bnd_Box box;
        BRepBndLib::Add(it.Current(), box);
        double x0, y0, z0, x1, y1, z1;
        box.Get(x0, y0, z0, x1, y1, z1);
        if (z0 < 2 * kInch - 1)
            builder.Add(tray, it.Current());
    }
    shapes->AddComponent(cabinet, AddPart(shapes, tray, "Tray"), TopLoc_Location(Moved(0, 0, 60)));
    shapes->UpdateAssemblies();

    STEPControl_Controller::Init();
    Interface_Static::SetCVal("write.step.unit", "INCH");
    STEPCAFControl_Writer writer;
    writer.SetColorMode(true);
    writer.SetNameMode(true);
    writer.SetLayerMode(true);
    const QString path = QDir(folder).filePath(name);
    const bool written = writer.Transfer(doc, STEPControl_AsIs) && writer.Write(QFile::encodeName(path).constData()) == IFSelect_RetDone;
    Interface_Static::SetCVal("write.step.unit", "MM");
    app->Close(doc);
    if (!written)
        throw std::runtime_error("the STEP writer failed");
    return path;
}

QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

QString WriteFile(const QString &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
    return path;
}

} // namespace acadtest
