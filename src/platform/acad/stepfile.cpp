#include "platform/acad/stepfile.h"

#include "platform/acad/acicolors.h"
#include "platform/acad/application.h"
#include "platform/acad/document.h"
#include "platform/acad/entities.h"
#include "platform/acad/occt.h"

#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepLib.hxx>
#include <BRep_Tool.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_PrinterOStream.hxx>
#include <NCollection_DataMap.hxx>
#include <Quantity_Color.hxx>
#include <STEPCAFControl_Reader.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_HSequenceOfExtendedString.hxx>
#include <TDF_ChildIterator.hxx>
#include <TDF_LabelSequence.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ShapeMapHasher.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_LayerTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <vector>

namespace acad {

namespace {

// One solid of the model as it goes into the drawing.
struct Piece {
    TopoDS_Shape solid;  // placed, in millimetres
    QVector<int> colors; // per face in the order of Shape::Faces, -1 for none
    QString layer;
};

QString Plural(int n, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

QString FromExtended(const TCollection_ExtendedString &text)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text.ToExtString()), text.Length());
}

// A name the drawing takes as a layer name: the characters it refuses become "_".
QString LayerName(const QString &name)
{
    static const QRegularExpression refused(QStringLiteral("[<>/\\\\\":;?*|,=`]"));
    QString clean = name;
    clean.replace(refused, QStringLiteral("_"));
    return clean.trimmed();
}

// OpenCASCADE reports its progress on standard output, where the drawing program writes its
// command line; while a file is read, nobody needs to see it.
class QuietOpenCascade {
public:
    QuietOpenCascade()
    {
        const Handle(Message_Messenger) &messenger = Message::DefaultMessenger();
        for (Message_SequenceOfPrinters::Iterator it(messenger->Printers()); it.More(); it.Next())
            if (it.Value()->IsKind(STANDARD_TYPE(Message_PrinterOStream)))
                removed_.Append(it.Value());
        messenger->RemovePrinters(STANDARD_TYPE(Message_PrinterOStream));
    }
    ~QuietOpenCascade()
    {
        for (Message_SequenceOfPrinters::Iterator it(removed_); it.More(); it.Next())
            Message::DefaultMessenger()->AddPrinter(it.Value());
    }

private:
    Message_SequenceOfPrinters removed_;
};

// An XCAF document for the time of one read.
class XcafDocument {
public:
    XcafDocument()
    {
        XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", doc_);
        // Whatever the file's unit, lengths arrive in millimetres.
        XCAFDoc_DocumentTool::SetLengthUnit(doc_, 1.0, UnitsMethods_LengthUnit_Millimeter);
    }
    ~XcafDocument() { XCAFApp_Application::GetApplication()->Close(doc_); }
    Handle(TDocStd_Document) &Doc() { return doc_; }

private:
    Handle(TDocStd_Document) doc_;
};

bool StartsAsStep(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DrawingFileError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    QByteArray head = file.read(256);
    if (head.startsWith("\xEF\xBB\xBF"))
        head.remove(0, 3);
    return head.trimmed().startsWith("ISO-10303-21");
}

// Walks the model's assemblies down to its parts, placing each part's solids.
class ModelWalk {
public:
    ModelWalk(const Handle(TDocStd_Document) &doc, StepSummary &summary, std::vector<Piece> &pieces)
        : shapes_(XCAFDoc_DocumentTool::ShapeTool(doc->Main())),
          colors_(XCAFDoc_DocumentTool::ColorTool(doc->Main())),
          layers_(XCAFDoc_DocumentTool::LayerTool(doc->Main())),
          summary_(summary),
          pieces_(pieces)
    {
    }

    void Run()
    {
        TDF_LabelSequence roots;
        shapes_->GetFreeShapes(roots);
        for (const TDF_Label &root : roots)
            Walk(root, TopLoc_Location(), {});
    }

private:
    using ShapeColors = NCollection_DataMap<TopoDS_Shape, int, TopTools_ShapeMapHasher>;
    using ShapeLayers = NCollection_DataMap<TopoDS_Shape, QString, TopTools_ShapeMapHasher>;

    // `instances`: the instances the walk went through, the innermost first.
    void Walk(const TDF_Label &label, const TopLoc_Location &placement, QList<TDF_Label> instances)
    {
        if (XCAFDoc_ShapeTool::IsReference(label)) {
            TDF_Label part;
            if (!XCAFDoc_ShapeTool::GetReferredShape(label, part))
                return;
            instances.prepend(label);
            Walk(part, placement * XCAFDoc_ShapeTool::GetLocation(label), instances);
        } else if (XCAFDoc_ShapeTool::IsAssembly(label)) {
            TDF_LabelSequence components;
            XCAFDoc_ShapeTool::GetComponents(label, components);
            for (const TDF_Label &component : components)
                Walk(component, placement, instances);
        } else {
            ReadPart(label, placement, instances);
        }
    }

    void ReadPart(const TDF_Label &part, const TopLoc_Location &placement, const QList<TDF_Label> &instances)
    {
        const TopoDS_Shape shape = XCAFDoc_ShapeTool::GetShape(part);
        if (shape.IsNull())
            return;
        // Colours and layers given to faces and solids of the part.
        ShapeColors subColors;
        ShapeLayers subLayers;
        for (TDF_ChildIterator it(part); it.More(); it.Next()) {
            if (!XCAFDoc_ShapeTool::IsSubShape(it.Value()))
                continue;
            const TopoDS_Shape sub = XCAFDoc_ShapeTool::GetShape(it.Value());
            const int color = ColorOf(it.Value());
            if (color >= 0)
                subColors.Bind(sub, color);
            const QString layer = LayerOf(it.Value());
            if (!layer.isEmpty())
                subLayers.Bind(sub, layer);
        }
        int partColor = ColorOf(part);
        QString partLayer = LayerOf(part);
        for (const TDF_Label &instance : instances) {
            if (partColor < 0)
                partColor = ColorOf(instance);
            if (partLayer.isEmpty())
                partLayer = LayerOf(instance);
        }
        if (partLayer.isEmpty())
            partLayer = NameOf(part);
        if (partLayer.isEmpty())
            partLayer = QStringLiteral("0");

        const auto add = [&](const TopoDS_Shape &solid, const TopoDS_Shape &holder) {
            const int *own = subColors.Seek(holder);
            const int solidColor = own ? *own : partColor;
            const QString *layer = subLayers.Seek(holder);
            Place(solid, placement, subColors, solidColor, layer ? *layer : partLayer);
        };
        for (TopExp_Explorer it(shape, TopAbs_SOLID); it.More(); it.Next())
            add(it.Current(), it.Current());
        for (TopExp_Explorer it(shape, TopAbs_SHELL, TopAbs_SOLID); it.More(); it.Next()) {
            const TopoDS_Shell &shell = TopoDS::Shell(it.Current());
            if (BRep_Tool::IsClosed(shell)) {
                TopoDS_Solid solid = BRepBuilderAPI_MakeSolid(shell).Solid();
                BRepLib::OrientClosedSolid(solid);
                add(solid, shell);
            } else if (Count(shell, TopAbs_FACE) == 1) {
                ++summary_.surfaces;
            } else {
                ++summary_.openShells;
            }
        }
        summary_.surfaces += Count(shape, TopAbs_FACE, TopAbs_SHELL);
        summary_.wires += Count(shape, TopAbs_WIRE, TopAbs_FACE) + Count(shape, TopAbs_EDGE, TopAbs_WIRE);
        summary_.points += Count(shape, TopAbs_VERTEX, TopAbs_EDGE);
    }

    void Place(const TopoDS_Shape &solid, const TopLoc_Location &placement, const ShapeColors &subColors,
               int solidColor, const QString &layer)
    {
        Piece piece;
        for (const Shape &face : Wrap(solid).Faces()) {
            const int *own = subColors.Seek(Native(face));
            piece.colors.append(own ? *own : solidColor);
        }
        // Placements are rigid motions; anything else is applied to a copy of the geometry.
        const gp_Trsf &motion = placement.Transformation();
        if (placement.IsIdentity())
            piece.solid = solid;
        else if (std::abs(motion.ScaleFactor() - 1) < 1e-9 && !motion.IsNegative())
            piece.solid = solid.Moved(placement);
        else
            piece.solid = BRepBuilderAPI_Transform(solid, motion, /*copy=*/true).Shape();
        piece.layer = layer;
        pieces_.push_back(std::move(piece));
        ++summary_.solids;
    }

    static int Count(const TopoDS_Shape &shape, TopAbs_ShapeEnum kind, TopAbs_ShapeEnum avoid = TopAbs_SHAPE)
    {
        int n = 0;
        for (TopExp_Explorer it(shape, kind, avoid); it.More(); it.Next())
            ++n;
        return n;
    }

    // The nearest colour index of a label's surface colour (else its general colour), -1 for none.
    int ColorOf(const TDF_Label &label) const
    {
        Quantity_Color color;
        if (!colors_->GetColor(label, XCAFDoc_ColorSurf, color) && !colors_->GetColor(label, XCAFDoc_ColorGen, color))
            return -1;
        Standard_Real r, g, b;
        color.Values(r, g, b, Quantity_TOC_sRGB);
        return NearestAciColor(QColor::fromRgbF(float(qBound(0.0, r, 1.0)), float(qBound(0.0, g, 1.0)),
                                                float(qBound(0.0, b, 1.0))));
    }

    // The first of the file's layers a label is on, empty for none.
    QString LayerOf(const TDF_Label &label) const
    {
        Handle(TColStd_HSequenceOfExtendedString) names = new TColStd_HSequenceOfExtendedString;
        layers_->GetLayers(label, names);
        for (int i = 1; i <= names->Length(); ++i) {
            const QString name = LayerName(FromExtended(names->Value(i)));
            if (!name.isEmpty())
                return name;
        }
        return {};
    }

    static QString NameOf(const TDF_Label &label)
    {
        Handle(TDataStd_Name) name;
        return label.FindAttribute(TDataStd_Name::GetID(), name) ? LayerName(FromExtended(name->Get())) : QString();
    }

    Handle(XCAFDoc_ShapeTool) shapes_;
    Handle(XCAFDoc_ColorTool) colors_;
    Handle(XCAFDoc_LayerTool) layers_;
    StepSummary &summary_;
    std::vector<Piece> &pieces_;
};

std::vector<Piece> ReadModel(const QString &path, StepSummary &summary)
{
    const QString name = QFileInfo(path).fileName();
    if (!StartsAsStep(path))
        throw DrawingFileError(QStringLiteral("%1 is not a STEP file.").arg(name));
    QuietOpenCascade quiet;
    std::vector<Piece> pieces;
    try {
        XcafDocument xcaf;
        STEPCAFControl_Reader reader;
        reader.SetColorMode(true);
        reader.SetNameMode(true);
        reader.SetLayerMode(true);
        if (reader.ReadFile(QFile::encodeName(path).constData()) != IFSelect_RetDone)
            throw DrawingFileError(QStringLiteral("%1 is damaged: it is not whole STEP text.").arg(name));
        // A file without shapes holds no solid; one whose shapes do not translate is damaged.
        if (reader.NbRootsForTransfer() > 0) {
            if (!reader.Transfer(xcaf.Doc()))
                throw DrawingFileError(QStringLiteral("%1 is damaged: its shapes cannot be read.").arg(name));
            ModelWalk(xcaf.Doc(), summary, pieces).Run();
        }
    } catch (const Standard_Failure &e) {
        throw DrawingFileError(QStringLiteral("%1 is damaged: %2").arg(name, QString::fromLocal8Bit(e.GetMessageString())));
    }
    if (pieces.empty())
        throw DrawingFileError(QStringLiteral("%1 holds no solid%2.").arg(name, summary.LeftOutText()));
    return pieces;
}

} // namespace

QString StepSummary::Text(const QString &fileName) const
{
    return QStringLiteral("Read %1 from %2%3.").arg(Plural(solids, "solid", "solids"), fileName, LeftOutText());
}

QString StepSummary::LeftOutText() const
{
    if (LeftOut() == 0)
        return {};
    QStringList kinds;
    if (surfaces)
        kinds << Plural(surfaces, "surface", "surfaces");
    if (openShells)
        kinds << Plural(openShells, "open shell", "open shells");
    if (wires)
        kinds << Plural(wires, "wire", "wires");
    if (points)
        kinds << Plural(points, "point", "points");
    return QStringLiteral("; left out %1 that are not solids: %2")
        .arg(Plural(LeftOut(), "shape", "shapes"), kinds.join(QStringLiteral(", ")));
}

bool IsStepFileName(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("step") || suffix == QLatin1String("stp");
}

std::shared_ptr<Document> OpenStep(Application &app, const QString &path, StepSummary &summary)
{
    summary = StepSummary();
    const std::vector<Piece> pieces = ReadModel(path, summary);
    return AddDocumentFromFile(app, path, [&pieces](Document &doc) {
        for (const Piece &piece : pieces) {
            doc.LayerTable().Add(piece.layer);
            auto solid = doc.ModelSpace().AddSolid(Wrap(piece.solid));
            solid->SetLayer(piece.layer);
            for (int i = 0; i < piece.colors.size() && i < solid->FaceCount(); ++i)
                if (piece.colors[i] >= 0)
                    solid->SetFaceColor(i, piece.colors[i]);
        }
    });
}

} // namespace acad
