/*
 * Builds the STEP files that the tests open, and reads and writes files for them. The three model
 * writers start a new XCAF document, add named parts, place them in assemblies, and pass the
 * document to a shared function that exports and closes it. A part has to be added before it can
 * be placed, coloured or put on a layer, and the assemblies are updated before the export. Nesting
 * that loops or runs thousands of levels deep is written out as STEP text instead. Failures to
 * read or write are thrown as std::runtime_error.
 */
#include "stepmodel.h"

#include "platform/acad/occt.h"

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

// Sizes and moves are given in inches and scaled to the document's millimetres in Box and Moved.
constexpr double kInch = 25.4;

// One corner is at the origin and the box extends along the positive axes, so the expected bounds
// follow from its size and placement alone.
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
    // A face is judged by the low X of its bounding box. On a box 24 inches long the end face
    // starts near 609.6 while the other five start near 0, so the end face wins. A shape without
    // faces gives a null face.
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

// With makeAssembly false the shape is kept as one part and not split into components. The label
// returned is what placements, colours and layers are attached to.
TDF_Label AddPart(const Handle(XCAFDoc_ShapeTool) &shapes, const TopoDS_Shape &shape, const char *name)
{
    const TDF_Label label = shapes->AddShape(shape, /*makeAssembly=*/false);
    TDataStd_Name::Set(label, name);
    return label;
}

// Starts as an empty label and becomes an assembly once components are added to it.
TDF_Label NewAssembly(const Handle(XCAFDoc_ShapeTool) &shapes, const char *name)
{
    const TDF_Label label = shapes->NewShape();
    TDataStd_Name::Set(label, name);
    return label;
}

Handle(TDocStd_Document) NewDocument()
{
    // Keeps the library's own messages out of the test output.
    Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_PrinterOStream));
    Handle(TDocStd_Document) doc;
    XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", doc);
    // Declares the coordinates to be millimetres; the writer needs this to convert them when the
    // file's unit is another one.
    XCAFDoc_DocumentTool::SetLengthUnit(doc, 1.0, UnitsMethods_LengthUnit_Millimeter);
    return doc;
}

// Writes the document as STEP in the unit ("MM", "INCH") and closes it.
QString WriteDocument(const Handle(TDocStd_Document) &doc, const QString &path, const char *unit)
{
    // Has to run first: it registers the STEP parameters, and setting one that is not yet known
    // has no effect.
    STEPControl_Controller::Init();
    Interface_Static::SetCVal("write.step.unit", unit);
    STEPCAFControl_Writer writer;
    writer.SetColorMode(true);
    writer.SetNameMode(true);
    writer.SetLayerMode(true);
    // The file is written only if the transfer succeeded.
    const bool written = writer.Transfer(doc, STEPControl_AsIs) && writer.Write(QFile::encodeName(path).constData()) == IFSelect_RetDone;
    // The unit is a setting of the whole process, so it is put back before anything can throw;
    // otherwise the next export could come out in inches.
    Interface_Static::SetCVal("write.step.unit", "MM");
    // Closed before the result is checked, so a failed export does not leave the document open.
    acad::CloseXcafDocument(doc);
    if (!written)
        throw std::runtime_error("the STEP writer failed");
    return path;
}

} // namespace

// A cabinet with one case of each kind: a nested assembly, a part used twice, a part with its own
// layer, a coloured face, a closed shell, a lone surface and an open shell.
QString WriteStepModel(const QString &folder, const QString &name)
{
    const Handle(TDocStd_Document) doc = NewDocument();
    const Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(doc->Main());
    const Handle(XCAFDoc_ColorTool) colors = XCAFDoc_DocumentTool::ColorTool(doc->Main());
    const Handle(XCAFDoc_LayerTool) layers = XCAFDoc_DocumentTool::LayerTool(doc->Main());

    const TDF_Label cabinet = NewAssembly(shapes, "Cabinet");
    const TDF_Label shelves = NewAssembly(shapes, "Shelves");
    // Added once and placed twice below, so both shelves refer to the same part.
    const TDF_Label shelf = AddPart(shapes, Box(24, 12, 0.75), "Shelf");
    gp_Trsf turned;
    turned.SetRotation(gp_Ax1(gp::Origin(), gp::DZ()), M_PI / 2);
    shapes->AddComponent(shelves, shelf, TopLoc_Location(Moved(0, 0, 10)));
    // The product applies the right-hand factor first. The quarter turn takes the shelf from X
    // 0..24, Y 0..12 to X -12..0, Y 0..24, and the move then brings X to 28..40. In the other
    // order the move itself would be turned too.
    shapes->AddComponent(shelves, shelf, TopLoc_Location(Moved(40, 0, 0) * turned));
    shapes->AddComponent(cabinet, shelves, TopLoc_Location(Moved(0, 30, 0)));

    const TDF_Label back = AddPart(shapes, Box(24, 0.25, 30), "Back");
    // The layer is set on the part, so the back goes there and not on a layer named after its
    // assembly.
    layers->SetLayer(back, "Backs");
    shapes->AddComponent(cabinet, back, TopLoc_Location());

    const TopoDS_Shape doorShape = Box(24, 16, 0.75);
    const TDF_Label door = AddPart(shapes, doorShape, "Door");
    colors->SetColor(door, Quantity_Color(0.1, 0.1, 0.9, Quantity_TOC_sRGB), XCAFDoc_ColorSurf);
    // The face has to come from the very shape that was added as the door; a face of an equal box
    // built separately would not be found in it.
    const TDF_Label end = shapes->AddSubShape(door, HighXFace(doorShape));
    colors->SetColor(end, Quantity_Color(1, 0, 0, Quantity_TOC_sRGB), XCAFDoc_ColorSurf);
    shapes->AddComponent(cabinet, door, TopLoc_Location(Moved(0, -20, 0)));

    // Takes the shell of the box, closed but not a solid, to test that it is made into one.
    const TopoDS_Shell lid = BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 40 * kInch), 10 * kInch, 8 * kInch, 0.5 * kInch).Shell();
    shapes->AddComponent(cabinet, AddPart(shapes, lid, "Lid<1>"), TopLoc_Location());

    // A single flat face of 10 by 10 inches, which encloses nothing and is reported as a surface.
    const TopoDS_Shape sheet = BRepBuilderAPI_MakeFace(gp_Pln(), 0, 10 * kInch, 0, 10 * kInch).Shape();
    shapes->AddComponent(cabinet, AddPart(shapes, sheet, "Sheet"), TopLoc_Location(Moved(0, 0, 50)));

    // A box without its top: five faces that close nothing.
    TopoDS_Shell tray;
    BRep_Builder builder;
    // The shell has to be created before faces can be added to it.
    builder.MakeShell(tray);
    const TopoDS_Shape trayBox = Box(10, 10, 2);
    for (TopExp_Explorer it(trayBox, TopAbs_FACE); it.More(); it.Next()) {
        Bnd_Box box;
        BRepBndLib::Add(it.Current(), box);
        double x0, y0, z0, x1, y1, z1;
        box.Get(x0, y0, z0, x1, y1, z1);
        // The top face starts at 2 inches, 50.8 mm, above the limit of 49.8, and is skipped; the
        // bottom and the sides start near 0. The margin of 1 mm takes up the small gap included in
        // a bounding box.
        if (z0 < 2 * kInch - 1)
            builder.Add(tray, it.Current());
    }
    shapes->AddComponent(cabinet, AddPart(shapes, tray, "Tray"), TopLoc_Location(Moved(0, 0, 60)));
    // Brings the assembly shapes in line with the components added above before the document is
    // exported.
    shapes->UpdateAssemblies();

    return WriteDocument(doc, QDir(folder).filePath(name), "INCH");
}

QString WriteFurnitureModel(const QString &folder, const QString &name)
{
    const Handle(TDocStd_Document) doc = NewDocument();
    const Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(doc->Main());
    const Handle(XCAFDoc_ColorTool) colors = XCAFDoc_DocumentTool::ColorTool(doc->Main());
    const Quantity_Color grey(0.8, 0.8, 0.8, Quantity_TOC_sRGB);
    const Quantity_Color blue(0, 0, 1, Quantity_TOC_sRGB);
    // A part in the default grey that every one of its faces repeats; `blueFace` keeps its own.
    const auto panel = [&](const char *name, const TopoDS_Shape &shape, bool blueFace) {
        const TDF_Label part = AddPart(shapes, shape, name);
        colors->SetColor(part, grey, XCAFDoc_ColorSurf);
        // Looked up in the same shape that is walked below, so that IsSame can recognise the face.
        const TopoDS_Face high = HighXFace(shape);
        for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next()) {
            const bool own = blueFace && it.Current().IsSame(high);
            // Every face gets a label and a colour of its own, even where it repeats the part's
            // grey; that is what puts a style for each face in the file.
            colors->SetColor(shapes->AddSubShape(part, it.Current()), own ? blue : grey, XCAFDoc_ColorSurf);
        }
        return part;
    };
    // Cancels the scaling done by the helpers: 16 * mm is 16 / 25.4 inches, which Box turns back
    // into 16 millimetres.
    const double mm = 1 / kInch; // Box and Moved take inches
    const TDF_Label furniture = NewAssembly(shapes, "Furniture");
    const TDF_Label carcass = NewAssembly(shapes, "Carcass");
    const TDF_Label fronts = NewAssembly(shapes, "Fronts");
    shapes->AddComponent(carcass, panel("SideLeft", Box(16 * mm, 500 * mm, 720 * mm), false), TopLoc_Location());
    // 584 plus the panel's thickness of 16 is 600, the width of the door.
    shapes->AddComponent(carcass, panel("SideRight", Box(16 * mm, 500 * mm, 720 * mm), false),
                         TopLoc_Location(Moved(584 * mm, 0, 0)));
    shapes->AddComponent(fronts, panel("Door", Box(600 * mm, 16 * mm, 720 * mm), true),
                         TopLoc_Location(Moved(0, -20 * mm, 0)));
    shapes->AddComponent(furniture, carcass, TopLoc_Location());
    shapes->AddComponent(furniture, fronts, TopLoc_Location());
    // Placed in no assembly, so it stays a top-level part of its own next to the furniture.
    panel("Plinth", Box(600 * mm, 16 * mm, 100 * mm), false);
    shapes->UpdateAssemblies();
    return WriteDocument(doc, QDir(folder).filePath(name), "MM");
}

// Wraps one shelf in the given number of assemblies. Each wrapping moves its content one inch
// along X, so the total offset in inches equals the number of levels.
QString WriteNestedModel(const QString &folder, const QString &name, int levels)
{
    const Handle(TDocStd_Document) doc = NewDocument();
    const Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(doc->Main());
    TDF_Label inner = AddPart(shapes, Box(24, 12, 0.75), "Shelf");
    for (int level = 1; level <= levels; ++level) {
        // Numbered from the inside out: Level1 holds the shelf itself and the highest number is
        // the outermost assembly.
        const TDF_Label outer = NewAssembly(shapes, QStringLiteral("Level%1").arg(level).toUtf8().constData());
        shapes->AddComponent(outer, inner, TopLoc_Location(Moved(1, 0, 0)));
        inner = outer;
    }
    shapes->UpdateAssemblies();
    return WriteDocument(doc, QDir(folder).filePath(name), "MM");
}

QByteArray HandMadeNesting(int levels, Nesting loop)
{
    // Assemblies A0..An-1 without geometry, each A(k) holding A(k-1) (entities 100 + 11k on).
    QByteArray text = "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
                      "FILE_NAME('nested','',(''),(''),'','','');\n"
                      "FILE_SCHEMA(('AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }'));\nENDSEC;\nDATA;\n"
                      "#1=APPLICATION_PROTOCOL_DEFINITION('international standard','automotive_design',2000,#2);\n"
                      "#2=APPLICATION_CONTEXT('core data for automotive mechanical design processes');\n"
                      "#3=PRODUCT_CONTEXT('',#2,'mechanical');\n#4=PRODUCT_DEFINITION_CONTEXT('part definition',#2,'design');\n"
                      "#5=AXIS2_PLACEMENT_3D('',#6,#7,#8);\n#6=CARTESIAN_POINT('',(0.,0.,0.));\n"
                      "#7=DIRECTION('',(0.,0.,1.));\n#8=DIRECTION('',(1.,0.,0.));\n"
                      "#9=(GEOMETRIC_REPRESENTATION_CONTEXT(3) GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT((#13)) "
                      "GLOBAL_UNIT_ASSIGNED_CONTEXT((#10,#11,#12)) REPRESENTATION_CONTEXT('',''));\n"
                      "#10=(LENGTH_UNIT() NAMED_UNIT(*) SI_UNIT(.MILLI.,.METRE.));\n"
                      "#11=(NAMED_UNIT(*) PLANE_ANGLE_UNIT() SI_UNIT($,.RADIAN.));\n"
                      "#12=(NAMED_UNIT(*) SI_UNIT($,.STERADIAN.) SOLID_ANGLE_UNIT());\n"
                      "#13=UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(1.E-07),#10,'distance_accuracy_value','');\n";
    // Each level owns 11 numbers: 0 to 5 for its product and shape, 6 to 10 for holding the level
    // below. The product definition of level 0 is 100 + 0 + 2 = #102 and the shape of level 1 is
    // 100 + 11 + 4 = #115.
    const auto id = [](int level, int k) { return QByteArray::number(100 + 11 * level + k); };
    // `outer` holds `inner`: the usage, its placement and the relation of their shapes.
    const auto holds = [&](int outer, int inner, const QByteArray &first) {
        // Takes five numbers in a row starting at `first`, which must be free. From slot 6 of a
        // level these are slots 6 to 10, up to the edge of the next level's range.
        const int n = first.toInt();
        const QByteArray p = "#" + first, q = "#" + QByteArray::number(n + 1), r = "#" + QByteArray::number(n + 2),
                         t = "#" + QByteArray::number(n + 3), c = "#" + QByteArray::number(n + 4);
        // The usage links the product definitions, slot 2, while the relation below links the
        // shapes, slot 4; both have to name the same pair of levels.
        text += p + "=NEXT_ASSEMBLY_USAGE_OCCURRENCE('" + first + "','','',#" + id(outer, 2) + ",#" + id(inner, 2) + ",$);\n";
        text += q + "=PRODUCT_DEFINITION_SHAPE('','',#" + first + ");\n";
        text += r + "=(REPRESENTATION_RELATIONSHIP('','',#" + id(inner, 4) + ",#" + id(outer, 4)
                + ") REPRESENTATION_RELATIONSHIP_WITH_TRANSFORMATION(" + t + ") SHAPE_REPRESENTATION_RELATIONSHIP());\n";
        // Both placements are #5, so nothing is moved; the nesting is all that counts here.
        text += t + "=ITEM_DEFINED_TRANSFORMATION('','',#5,#5);\n";
        text += c + "=CONTEXT_DEPENDENT_SHAPE_REPRESENTATION(" + r + "," + q + ");\n";
    };
    for (int level = 0; level < levels; ++level) {
        const QByteArray name = "A" + QByteArray::number(level);
        text += "#" + id(level, 0) + "=PRODUCT('" + name + "','" + name + "','',(#3));\n";
        text += "#" + id(level, 1) + "=PRODUCT_DEFINITION_FORMATION('','',#" + id(level, 0) + ");\n";
        text += "#" + id(level, 2) + "=PRODUCT_DEFINITION('design','',#" + id(level, 1) + ",#4);\n";
        text += "#" + id(level, 3) + "=PRODUCT_DEFINITION_SHAPE('','',#" + id(level, 2) + ");\n";
        // With ShapeMapsItself the innermost shape holds a copy of itself.
        const QByteArray items = level == 0 && loop == Nesting::ShapeMapsItself ? "#5,#90" : "#5";
        text += "#" + id(level, 4) + "=SHAPE_REPRESENTATION('',(" + items + "),#9);\n";
        text += "#" + id(level, 5) + "=SHAPE_DEFINITION_REPRESENTATION(#" + id(level, 3) + ",#" + id(level, 4) + ");\n";
        // Level 0 holds nothing, so the chain ends there unless a loop is asked for.
        if (level > 0)
            holds(level, level - 1, id(level, 6));
    }
    // A1 already holds A0, and here A0 is made to hold A1, which closes the circle. At least two
    // levels are needed, or the entities of A1 would not exist. Numbers 80 to 84 lie below the
    // range of the levels.
    if (loop == Nesting::AssemblyHoldsItsHolder)
        holds(0, 1, "80");
    // The mapped item #90 is listed in the shape of level 0, #104, and its map #91 points back to
    // #104, so the shape contains itself.
    if (loop == Nesting::ShapeMapsItself)
        text += "#90=MAPPED_ITEM('',#91,#5);\n#91=REPRESENTATION_MAP(#5,#" + id(0, 4) + ");\n";
    return text + "ENDSEC;\nEND-ISO-10303-21;\n";
}

// Throws when the file cannot be opened, so a missing model is not mistaken for an empty one.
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
    // A short write counts as a failure too. The file is closed when the function returns, so the
    // caller can open the path at once.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
    return path;
}

} // namespace acadtest
