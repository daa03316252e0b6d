#include "platform/acad/stepfile.h"

#include "platform/acad/acicolors.h"
#include "platform/acad/application.h"
#include "platform/acad/document.h"
#include "platform/acad/entities.h"
#include "platform/acad/occt.h"
#include "platform/win/sysutils.h"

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
#include <StepData_StepModel.hxx>
#include <StepRepr_MappedItem.hxx>
#include <StepRepr_NextAssemblyUsageOccurrence.hxx>
#include <StepRepr_Representation.hxx>
#include <StepRepr_RepresentationMap.hxx>
#include <StepRepr_RepresentationRelationship.hxx>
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
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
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
    ~XcafDocument()
    {
        win::IgnoreFailure<win::AnyFailure>("a destructor; the document is left to the end of the run",
                                            [this] { CloseXcafDocument(doc_); });
    }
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

// Deeper than any real model; OpenCASCADE's transfer, which follows assemblies by recursion,
// runs out of stack some thousands of levels down.
constexpr int kMaxNesting = 100;

// What contains what in the file: an assembly its components, a shape the shapes it is placed
// from or maps. Keys and values are the entities' numbers in the model.
QHash<int, QVector<int>> Containment(const Handle(StepData_StepModel) &model)
{
    QHash<int, QVector<int>> inner;
    const auto link = [&](const Handle(Standard_Transient) &outer, const Handle(Standard_Transient) &contained) {
        if (!outer.IsNull() && !contained.IsNull())
            inner[model->Number(outer)].append(model->Number(contained));
    };
    for (int i = 1; i <= model->NbEntities(); ++i) {
        const Handle(Standard_Transient) &entity = model->Value(i);
        if (const auto usage = Handle(StepRepr_NextAssemblyUsageOccurrence)::DownCast(entity)) {
            link(usage->RelatingProductDefinition(), usage->RelatedProductDefinition());
        } else if (const auto relation = Handle(StepRepr_RepresentationRelationship)::DownCast(entity)) {
            link(relation->Rep2(), relation->Rep1());
        } else if (const auto shape = Handle(StepRepr_Representation)::DownCast(entity)) {
            for (int k = 1; k <= shape->NbItems(); ++k)
                if (const auto mapped = Handle(StepRepr_MappedItem)::DownCast(shape->ItemsValue(k)))
                    if (!mapped->MappingSource().IsNull())
                        link(shape, mapped->MappingSource()->MappedRepresentation());
        }
    }
    return inner;
}

// A model in which something contains itself, or that is nested deeper than kMaxNesting, would
// end the program in the transfer; both break the format's own rules, so it is refused as
// damaged. Walks without recursion, whatever the file holds.
void CheckNesting(const Handle(StepData_StepModel) &model, const QString &name)
{
    const QHash<int, QVector<int>> inner = Containment(model);
    enum : char { kNew, kOpen, kDone };
    std::vector<char> state(model->NbEntities() + 1, kNew);
    std::vector<int> depth(model->NbEntities() + 1, 0); // levels below an entity
    for (int start = 1; start <= model->NbEntities(); ++start) {
        if (state[start] != kNew || !inner.contains(start))
            continue;
        std::vector<std::pair<int, int>> path{{start, 0}}; // entity, next of its contents
        state[start] = kOpen;
        while (!path.empty()) {
            const int entity = path.back().first;
            const QVector<int> contents = inner.value(entity);
            if (path.back().second < contents.size()) {
                const int next = contents[path.back().second++];
                if (state[next] == kOpen)
                    throw DrawingFileError(QStringLiteral("%1 is damaged: #%2 contains itself.")
                                               .arg(name)
                                               .arg(model->IdentLabel(model->Value(next))));
                if (state[next] == kNew) {
                    state[next] = kOpen;
                    path.push_back({next, 0});
                }
                continue;
            }
            for (int k : contents)
                depth[entity] = std::max(depth[entity], depth[k] + 1);
            if (depth[entity] > kMaxNesting)
                throw DrawingFileError(QStringLiteral("%1 is damaged: its assemblies are nested more than %2 levels deep.")
                                           .arg(name)
                                           .arg(kMaxNesting));
            state[entity] = kDone;
            path.pop_back();
        }
    }
}

// A shape that maps itself holds itself (the shape its mapped item, the item its map, the map the
// shape), which OpenCASCADE never frees: a refused model lets go of its maps.
void LetGoOfMaps(const Handle(StepData_StepModel) &model)
{
    for (int i = 1; i <= model->NbEntities(); ++i)
        if (const auto mapped = Handle(StepRepr_MappedItem)::DownCast(model->Value(i)))
            mapped->SetMappingSource(nullptr);
}

// Walks the model's assemblies down to its parts, placing each part's solids.
class ModelWalk {
public:
    ModelWalk(const Handle(TDocStd_Document) &doc, const QString &fileName, StepSummary &summary,
              std::vector<Piece> &pieces)
        : fileName_(fileName),
          shapes_(XCAFDoc_DocumentTool::ShapeTool(doc->Main())),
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
        // Without a layer of the file a part goes on the layer of the assembly that holds it, so
        // that twin panels of one assembly stay alike; a part at the top level goes on "0".
        if (partLayer.isEmpty() && !instances.isEmpty())
            partLayer = NameOf(instances.first().Father());
        if (partLayer.isEmpty())
            partLayer = QStringLiteral("0");

        const auto add = [&](const TopoDS_Shape &solid, const TopoDS_Shape &holder) {
            const int *own = subColors.Seek(holder);
            const int solidColor = own ? *own : partColor;
            const QString *layer = subLayers.Seek(holder);
            Place(solid, placement, subColors, solidColor, layer ? *layer : partLayer);
            // What cannot be measured would be left out of every list without a word.
            const QString unmeasurable = Wrap(pieces_.back().solid).Unmeasurable();
            if (!unmeasurable.isEmpty())
                throw DrawingFileError(QStringLiteral("%1 is damaged: part \"%2\": %3, which cannot be measured.")
                                           .arg(fileName_, OwnName(part), unmeasurable));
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
        // A face's colour counts only where it differs from its solid's: modelling programs give
        // every face the part's colour, and a repeated one would read as a painted edge.
        Piece piece;
        for (const Shape &face : Wrap(solid).Faces()) {
            const int *own = subColors.Seek(Native(face));
            piece.colors.append(own && *own != solidColor ? *own : -1);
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

    // The name the model gives a label, as it gives it.
    static QString OwnName(const TDF_Label &label)
    {
        Handle(TDataStd_Name) name;
        return label.FindAttribute(TDataStd_Name::GetID(), name) ? FromExtended(name->Get()) : QString();
    }

    static QString NameOf(const TDF_Label &label) { return LayerName(OwnName(label)); }

    QString fileName_;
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
        const Handle(StepData_StepModel) model = reader.ChangeReader().StepModel();
        try {
            CheckNesting(model, name);
        } catch (const DrawingFileError &) {
            LetGoOfMaps(model);
            throw;
        }
        // A file without shapes holds no solid; one whose shapes do not translate is damaged.
        if (reader.NbRootsForTransfer() > 0) {
            if (!reader.Transfer(xcaf.Doc()))
                throw DrawingFileError(QStringLiteral("%1 is damaged: its shapes cannot be read.").arg(name));
            ModelWalk(xcaf.Doc(), name, summary, pieces).Run();
        }
    } catch (const Standard_Failure &e) {
        throw DrawingFileError(QStringLiteral("%1 is damaged: %2").arg(name, QString::fromLocal8Bit(e.GetMessageString())));
    }
    if (pieces.empty())
        throw DrawingFileError(QStringLiteral("%1 holds no solid%2.").arg(name, summary.LeftOutText()));
    return pieces;
}

} // namespace

void CloseXcafDocument(const Handle(TDocStd_Document) &doc)
{
    const Handle(XCAFDoc_LayerTool) layers = XCAFDoc_DocumentTool::LayerTool(doc->Main());
    TDF_LabelSequence labels;
    layers->GetLayerLabels(labels);
    for (const TDF_Label &layer : labels)
        layers->RemoveLayer(layer);
    XCAFApp_Application::GetApplication()->Close(doc);
}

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
