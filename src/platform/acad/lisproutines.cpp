/*
 * Implements four drawing routines as built-in functions of the Lisp interpreter.
 * DefineRoutinePrimitives ties them to one command line, and a call then checks its argument
 * count, records itself on that line and works on the line's current document. Extended data on
 * the solids links the steps: numbering selects solids by their 1071 value and exploding by their
 * 1070 value, both under "Qarix", while the colour check writes under "Qarix2". Arguments rejected
 * here end in a LispError; otherwise a Lisp value goes back to the caller.
 */
#include "platform/acad/lisproutines.h"

#include "platform/acad/commandline.h"
#include "platform/acad/document.h"
#include "platform/acad/entities.h"
#include "platform/acad/occt.h"

#include <BRepAdaptor_Curve.hxx>
#include <GCPnts_QuasiUniformDeflection.hxx>
#include <TopoDS.hxx>

#include <optional>

namespace acad {

namespace {

// Text height of the notes and the list when the current style leaves it open.
constexpr double DefaultTextHeight = 2.5;
// Largest distance of a chord from the curved edge it stands for, in drawing units.
constexpr double ChordDeflection = 0.5;

// The value of the last entry with the code in the entity's data of the application.
std::optional<int> LastInteger(const Entity &entity, const QString &app, int code)
{
    // Stays empty when no entry has the code, which callers must tell apart from a stored 0. With
    // two 1070 entries, 5 and then 7, the result is 7.
    std::optional<int> value;
    for (const XDatum &d : entity.XData(app))
        if (d.code == code)
            value = d.value.toInt();
    return value;
}

// Returns a list of its own rather than a view of the space, so ExplodeForBands can add pieces
// while it walks the solids. Erased solids are left out here, and callers do not test for them
// again.
QList<std::shared_ptr<Solid3D>> Solids(const Block &space)
{
    QList<std::shared_ptr<Solid3D>> result;
    for (const auto &entity : space.Entities())
        if (auto solid = std::dynamic_pointer_cast<Solid3D>(entity); solid && !solid->IsErased())
            result.append(solid);
    return result;
}

double TextHeight(const Document &document)
{
    const double height = document.ActiveTextStyle().Height();
    return height > 0 ? height : DefaultTextHeight;
}

LispValue CheckColors(CommandLine &line, const LispArgs &args)
{
    LispInterpreter::CheckCount(args, 1, 1);
    const QString handle = LispInterpreter::StringArg(args[0]);
    // Recorded before the look-up, so a call whose handle finds no solid is on record too.
    line.RecordRoutineCall(QStringLiteral("qx_check_colors"), args);
    // The cast gives null both for an unknown handle and for an entity of another kind, so the two
    // cases end in the same error.
    const auto solid = std::dynamic_pointer_cast<Solid3D>(line.CurrentDocument().EntityByHandle(handle));
    if (!solid)
        throw LispError(QStringLiteral("bad argument value: no 3D solid has the handle ") + handle);
    const QString colors = solid->ColorList();
    solid->SetXData({{1001, QStringLiteral("Qarix2")}, {1000, colors}});
    return LispValue::String(colors);
}

// One detail number of the list: the drawing number its solids carry and the number to show.
struct DetailNumber {
    int cadNum = 0;
    int num = 0;
};

// Turns ((12 . 2) (11 . 1)) into the entries 11/1 and 12/2. nil is a proper list and gives no
// entries. Testing isList first makes a dotted list fail with a listp message instead of the "bad
// list" error of items().
QList<DetailNumber> ReadDetailList(const LispValue &list)
{
    if (!list.isList())
        throw LispError(QStringLiteral("bad argument type: listp ") + list.print());
    QList<DetailNumber> numbers;
    for (const LispValue &pair : list.items()) {
        // A two-element list such as (12 2) is a cons as well and passes this test, but its cdr is
        // the list (2), not the number 2.
        if (pair.type() != LispValue::Type::Cons)
            throw LispError(QStringLiteral("bad argument type: consp ") + pair.print());
        numbers.append({LispInterpreter::IntegerArg(pair.car()), LispInterpreter::IntegerArg(pair.cdr())});
    }
    // The list was built by pushing each pair on its front: the first detail is last.
    std::reverse(numbers.begin(), numbers.end());
    return numbers;
}

// The options of one PlaceNumbers call. PlaceNote reads underline, multileader and height; align
// and common are used by PlaceNumbers itself, to choose positions and to limit the matches.
struct NoteStyle {
    bool underline = false;
    bool align = false;
    bool common = false;
    bool multileader = false;
    double height = DefaultTextHeight;
};

void PlaceNote(Document &document, const NoteStyle &style, const QString &text, const ax::Point3 &anchor,
               const ax::Point3 &at)
{
    Block &space = document.ModelSpace();
    const double h = style.height;
    if (style.multileader) {
        const ax::Object leader = space.Ref().CallObject(
            QStringLiteral("AddMLeader"),
            {QVariant::fromValue(ax::DoubleArray{anchor[0], anchor[1], anchor[2], at[0], at[1], at[2]}), 0});
        // "\L" underlines a multileader's text.
        leader.Put(QStringLiteral("TextString"), style.underline ? QStringLiteral("\\L") + text : text);
        // The multileader carries both its line and its text, so nothing else is drawn for this
        // note.
        return;
    }
    space.AddLine(anchor, at);
    space.AddText(text, at, h);
    if (style.underline) {
        const double y = at[1] - h / 4;
        space.AddLine({at[0], y, at[2]}, {at[0] + text.size() * h, y, at[2]});
    }
}

// Works in two passes, because the column of aligned notes can only be placed once the boxes of
// all matching solids are known. Returns the number of notes, or nil when no solid matches.
LispValue PlaceNumbers(CommandLine &line, const LispArgs &args)
{
    LispInterpreter::CheckCount(args, 6, 6);
    line.RecordRoutineCall(QStringLiteral("rasstposall"), args);
    NoteStyle style;
    style.underline = LispInterpreter::IntegerArg(args[0]) != 0;
    style.align = LispInterpreter::IntegerArg(args[1]) != 0;
    const QString name = LispInterpreter::StringArg(args[2]);
    style.common = LispInterpreter::IntegerArg(args[3]) != 0;
    // Only the value 1 selects a multileader; any other integer gives a line and a text.
    style.multileader = LispInterpreter::IntegerArg(args[4]) == 1;
    const QList<DetailNumber> numbers = ReadDetailList(args[5]);

    Document &document = line.CurrentDocument();
    style.height = TextHeight(document);
    struct Note {
        QString text;
        Box3 box;
    };
    QList<Note> notes;
    const QList<std::shared_ptr<Solid3D>> solids = Solids(document.ModelSpace());
    // The detail numbers form the outer loop, so the notes, and with them the rows of the column,
    // follow the detail list and not the order of the solids in the drawing.
    for (const DetailNumber &number : numbers) {
        for (const auto &solid : solids) {
            // A solid without a 1071 entry gives an empty optional, which is unequal to every
            // integer, so it is skipped even for drawing number 0.
            if (LastInteger(*solid, QStringLiteral("Qarix"), 1071) != number.cadNum)
                continue;
            notes.append({name + QLatin1Char('.') + QString::number(number.num), solid->Bounds()});
            if (style.common)
                break;
        }
    }
    // Has to come before the box is started from the first note.
    if (notes.isEmpty())
        return LispValue();

    // Aligned notes stand in one column right of all the numbered solids, from their top down.
    Box3 all = notes.first().box;
    for (const Note &note : notes)
        for (int k = 0; k < 3; ++k) {
            all.min[k] = std::min(all.min[k], note.box.min[k]);
            all.max[k] = std::max(all.max[k], note.box.max[k]);
        }
    const double h = style.height;
    for (int i = 0; i < notes.size(); ++i) {
        const ax::Point3 anchor = notes[i].box.Center();
        // With height 2.5 and a top right corner at (100, 80), the aligned notes stand at x 105
        // and y 80, 76.25, 72.5 and so on. Unaligned ones sit one text height right of and above
        // their own solid's centre. Either way the note keeps the z of that centre.
        const ax::Point3 at = style.align ? ax::Point3{all.max[0] + 2 * h, all.max[1] - i * 1.5 * h, anchor[2]}
                                          : ax::Point3{anchor[0] + h, anchor[1] + h, anchor[2]};
        PlaceNote(document, style, notes[i].text, anchor, at);
    }
    return LispValue::Integer(qint32(notes.size()));
}

LispValue PlaceList(CommandLine &line, const LispArgs &args)
{
    LispInterpreter::CheckCount(args, 1, 1);
    const QString text = LispInterpreter::StringArg(args[0]);
    line.RecordRoutineCall(QStringLiteral("vivtext"), args);
    Document &document = line.CurrentDocument();
    const auto mtext = document.ModelSpace().AddMText({0, 0, 0}, 0, text);
    mtext->SetHeight(TextHeight(document));
    return LispValue::String(text);
}

// Points along a curved edge, its ends included, no farther than the deflection from it.
QList<ax::Point3> ChordPoints(const Shape &edge)
{
    BRepAdaptor_Curve curve(TopoDS::Edge(Native(edge)));
    GCPnts_QuasiUniformDeflection sampler(curve, ChordDeflection);
    QList<ax::Point3> points;
    // Without at least two samples there is no chord to draw, so the edge is replaced by the
    // straight line between its ends.
    if (!sampler.IsDone() || sampler.NbPoints() < 2)
        return {edge.StartPoint(), edge.EndPoint()};
    // The sampler counts its points from 1 up to and including NbPoints.
    for (int i = 1; i <= sampler.NbPoints(); ++i)
        points.append(FromXYZ(sampler.Value(i).XYZ()));
    return points;
}

// A piece of the solid, tagged with the detail index before it joins the solid's space with
// the solid's layer, colour and line type (as the drawing program makes pieces of an entity).
void AddTaggedPiece(const Solid3D &solid, const std::shared_ptr<Entity> &piece, int index)
{
    piece->SetXData({{1001, QStringLiteral("Qarix")}, {1070, QVariant::fromValue(qint16(index))}});
    solid.AddPiece(piece);
}

// Returns the number of pieces made, regions and lines together, which is 0 when no solid
// qualifies.
LispValue ExplodeForBands(CommandLine &line, const LispArgs &args)
{
    LispInterpreter::CheckCount(args, 0, 0);
    line.RecordRoutineCall(QStringLiteral("explodeforpokr"), args);
    Document &document = line.CurrentDocument();
    int pieces = 0;
    for (const auto &solid : Solids(document.ModelSpace())) {
        const std::optional<int> index = LastInteger(*solid, QStringLiteral("Qarix"), 1070);
        // The empty case must be tested before the value is read. Index 0 is valid; only negative
        // ones are passed over.
        if (!index || *index < 0)
            continue;
        for (int f = 0; f < solid->FaceCount(); ++f) {
            const FaceInfo info = solid->DescribeFace(f);
            if (info.planar) {
                AddTaggedPiece(*solid, std::make_shared<Region>(&document, solid->Face(f), info.normal), *index);
                ++pieces;
                continue;
            }
            // Edges are taken face by face with no check for ones already drawn, so an edge
            // between two non-planar faces yields lines from both.
            for (const Shape &edge : solid->Face(f).Edges()) {
                const QList<ax::Point3> points =
                    edge.Curve() == CurveKind::Line ? QList<ax::Point3>{edge.StartPoint(), edge.EndPoint()} : ChordPoints(edge);
                // Starts at 1 because each line joins a point to the one before it: a straight
                // edge gives one line, five sampled points give four.
                for (int i = 1; i < points.size(); ++i) {
                    AddTaggedPiece(*solid, std::make_shared<Line>(&document, points[i - 1], points[i]), *index);
                    ++pieces;
                }
            }
        }
    }
    return LispValue::Integer(pieces);
}

} // namespace

void DefineRoutinePrimitives(CommandLine &line)
{
    LispInterpreter &lisp = line.Lisp();
    const auto define = [&](const char *name, LispValue (*routine)(CommandLine &, const LispArgs &)) {
        // The stored function outlives this call. It copies the routine pointer, a parameter that
        // is gone once define returns, but refers to the command line itself, which must therefore
        // exist for as long as the built-in can be called.
        lisp.DefineBuiltin(QLatin1String(name), [&line, routine](LispInterpreter &, const LispArgs &args) { return routine(line, args); });
    };
    define("kortelo:check-colors", CheckColors);
    define("kortelo:place-numbers", PlaceNumbers);
    define("kortelo:place-list", PlaceList);
    define("kortelo:explode-for-bands", ExplodeForBands);
}

} // namespace acad
