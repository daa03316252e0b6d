/*
 * Keeps the state of one drawing and changes it under an undo log. The constructor only stores its
 * arguments; Init then makes the owned objects, which get a plain pointer back to the document,
 * and Detach cuts those pointers when the drawing goes away. The undoable setters here follow one
 * order: check the value, record how to restore the old one, then assign. Entities are found by
 * handle, and erased ones are remembered weakly so that Detach can still reach them. Automation
 * calls arrive at InvokeMember, whose table leads to the same setters.
 */
#include "platform/acad/document.h"

#include "platform/acad/application.h"
#include "platform/acad/drawingfile.h"
#include "platform/acad/entity.h"
#include "platform/acad/errors.h"
#include "platform/acad/vector3.h"
#include "platform/automation/remote.h"

#include <algorithm>
#include <cmath>

namespace acad {

using ax::CallKind;

namespace {

// The document's Utility: prompts through the application's user, and point translation.
class Utility : public DocumentObject {
public:
    using DocumentObject::DocumentObject;
    QString ClassName() const override { return QStringLiteral("Utility"); }

protected:
    bool InvokeMember(CallKind kind, const QString &member, QVariantList &args, QVariant &result) override
    {
        static const auto table = ax::Members<Utility>()
            .Method("TranslateCoordinates", [](Utility &self, QVariantList &a) {
                ax::RequireArgs(a, 4, 5);
                const ax::Point3 p = ax::ToPoint(a[0]);
                return ax::FromPoint(self.RequireDoc().TranslateCoordinates(p, ax::ToInt(a[1]), ax::ToInt(a[2]),
                                                                            ax::ToBool(a[3])));
            })
            // (base point, omitted here; prompt)
            .Method("GetPoint", [](Utility &self, QVariantList &a) {
                ax::RequireArgs(a, 0, 2);
                const QString prompt = ax::ToString(ax::Arg(a, 1));
                return ax::FromPoint(self.RequireDoc().App()->RequireUser().GetPoint(prompt));
            })
            // (allow blanks, prompt)
            .Method("GetString", [](Utility &self, QVariantList &a) {
                ax::RequireArgs(a, 1, 2);
                const bool allowBlanks = ax::ToBool(a[0]);
                return QVariant(self.RequireDoc().App()->RequireUser().GetString(allowBlanks, ax::ToString(ax::Arg(a, 1))));
            });
        return table.Invoke(*this, kind, member, args, result);
    }
};

} // namespace

Document::Document(Application *app, const QString &name) : app_(app), name_(name) {}

// Clients may still hold layers, entities or other children after the document is gone; detaching
// them here keeps them from using a dangling pointer.
Document::~Document()
{
    Detach();
}

void Document::Init()
{
    modelSpace_ = std::make_shared<Block>(this, true);
    paperSpace_ = std::make_shared<Block>(this, false);
    layers_ = std::make_shared<Layers>(this);
    // A drawing always needs a current layer, so layer 0 is made along with the table.
    activeLayer_ = layers_->Add(QStringLiteral("0"));
    linetypes_ = std::make_shared<Linetypes>(this);
    linetypes_->AddLoaded(QStringLiteral("ByBlock"), QString());
    linetypes_->AddLoaded(QStringLiteral("ByLayer"), QString());
    linetypes_->AddLoaded(QStringLiteral("Continuous"), QStringLiteral("Solid line"));
    textStyle_ = std::make_shared<TextStyle>(this, QStringLiteral("Standard"));
    dictionaries_ = std::make_shared<Dictionaries>(this);
    utility_ = std::make_shared<Utility>(this);
    // This map is also the list of known names: GetVariable and SetVariable refuse a name that is
    // not in it. The type stored here matters too, since SetVariable converts a new value to text
    // or to qint16 according to the type it finds.
    variables_.insert(QStringLiteral("TRUSTEDPATHS"), QString());
    variables_.insert(QStringLiteral("SECURELOAD"), QVariant::fromValue(qint16(1)));
    // Must stay last: what the setup above may have recorded is not a change for the user to undo.
    changes_.Reset();
}

void Document::Detach()
{
    // Cleared first; from here on CheckUsable raises the disconnected error.
    app_ = nullptr;
    // Without Init there are no owned objects, and the lines below would follow null pointers. The
    // destructor comes through here in that case too.
    if (!modelSpace_)
        return;
    for (Block *block : {modelSpace_.get(), paperSpace_.get()}) {
        for (const auto &e : block->Entities())
            e->Detach();
        block->Detach();
    }
    for (const auto &e : std::as_const(entities_))
        e->Detach();
    // Erased entities are in neither a space nor entities_, yet a client may hold one. lock()
    // gives null for those already freed.
    for (const auto &weak : std::as_const(erased_))
        if (auto e = weak.lock())
            e->Detach();
    for (const auto &l : layers_->Items())
        l->Detach();
    layers_->Detach();
    for (const auto &l : linetypes_->Items())
        l->Detach();
    linetypes_->Detach();
    textStyle_->Detach();
    for (const auto &d : dictionaries_->Items()) {
        for (const auto &r : d->Items())
            r->Detach();
        d->Detach();
    }
    dictionaries_->Detach();
    // The member has the base type because Utility is known only in this source file. Init stores
    // nothing else in it, so the static cast holds.
    std::static_pointer_cast<Utility>(utility_)->Detach();
}

void Document::CheckUsable() const
{
    if (!app_)
        throw ax::AutomationError(err::kDisconnected);
}

void Document::SetActiveSpace(int space)
{
    if (space != 0 && space != 1)
        throw ax::AutomationError(err::kInvalidInput);
    // The outer lambda copies the old value at the moment it is called, and the inner one it
    // returns writes that copy back. Recording after the assignment would therefore restore the
    // new value. The other setters use the same pattern.
    changes_.Record(&activeSpace_, [this] { return [this, old = activeSpace_] { activeSpace_ = old; }; });
    activeSpace_ = space;
}

void Document::SetActiveLayer(const std::shared_ptr<Layer> &layer)
{
    // contains compares pointers, so a layer of another drawing is refused even when it has the
    // same name.
    if (!layer || !layers_->Items().contains(layer))
        throw ax::AutomationError(err::kInvalidInput);
    if (layer->Freeze())
        throw ax::AutomationError(err::kFrozenLayerCurrent);
    changes_.Record(&activeLayer_, [this] { return [this, old = activeLayer_] { activeLayer_ = old; }; });
    activeLayer_ = layer;
}

std::shared_ptr<Entity> Document::EntityByHandle(const QString &handle) const
{
    // Handles are kept in upper case, so "2ab" finds the entity "2AB". An unknown handle gives a
    // null pointer.
    return entities_.value(handle.toUpper());
}

QString Document::NewHandle()
{
    // Hex digits without a prefix or padding: a new drawing starts at 0x200 with "200", and "209"
    // is followed by "20A".
    return QString::number(nextHandle_++, 16).toUpper();
}

void Document::RegisterEntity(const std::shared_ptr<Entity> &entity)
{
    entities_.insert(entity->Handle(), entity);
    bool ok = false;
    // Entities may bring their own handle, and the counter has to stay above it or NewHandle would
    // give it out again. With the counter at 0x200, registering "2F0" (752) moves it to 753, so
    // the next handle is "2F1". A handle that is not hex leaves the counter alone.
    const quint64 n = entity->Handle().toULongLong(&ok, 16);
    if (ok && n >= nextHandle_)
        nextHandle_ = n + 1;
}

void Document::UnregisterEntity(const QString &handle)
{
    // Erased entities may still be referenced; they are told when the drawing goes away.
    auto e = entities_.take(handle);
    if (!e)
        return;
    pickfirst_.removeAll(handle);
    // An entry outlives its entity and keeps the entity's memory taken: those no one holds any
    // more go whenever the list has doubled, so a long run of temporary entities leaves no trail.
    if (erased_.size() >= erasedSweepAt_) {
        // If 40 of 64 entries are still held, 24 go and the next sweep waits for 80 entries; if
        // only 10 are held, the limit stays at 64.
        erased_.removeIf([](const std::weak_ptr<Entity> &w) { return w.expired(); });
        erasedSweepAt_ = std::max<qsizetype>(kErasedSweepMin, 2 * erased_.size());
    }
    // Stored as a weak pointer, so the list does not keep the entity alive.
    erased_.append(e);
}

QVariant Document::GetVariable(const QString &name) const
{
    auto it = variables_.constFind(name.toUpper());
    if (it == variables_.constEnd())
        throw ax::AutomationError(err::kVariableUnknown);
    return *it;
}

void Document::SetVariable(const QString &name, const QVariant &value)
{
    const auto found = variables_.constFind(name.toUpper());
    // An unknown name raises the read-only error here, while GetVariable raises the
    // unknown-variable one.
    if (found == variables_.constEnd())
        throw ax::AutomationError(err::kVariableReadOnly);
    QVariant converted;
    if (found->metaType().id() == QMetaType::QString) {
        const QString text = ax::ToString(value);
        // The limit itself is allowed: 32,767 characters pass and 32,768 raise, before anything is
        // recorded.
        if (text.size() > kMaxVariableText)
            throw ax::AutomationError(QStringLiteral("%1: the text for %2 has %3 characters, at most %4")
                                          .arg(QString::fromLatin1(err::kVariableReadOnly), found.key())
                                          .arg(text.size())
                                          .arg(kMaxVariableText));
        converted = text;
    } else {
        converted = QVariant::fromValue(qint16(ax::ToInt(value)));
    }
    // Kept before the map is written to: an iterator taken earlier would write into the copy.
    changes_.Record(&variables_, [this] { return [this, old = variables_] { variables_ = old; }; }, [this] {
        // The undo step keeps the whole map, not just the changed variable, so its size is the sum
        // over all values.
        qsizetype bytes = 0;
        for (const QVariant &v : std::as_const(variables_))
            bytes += BytesOf(v);
        return bytes;
    });
    variables_[name.toUpper()] = converted;
}

ax::Matrix PlanView()
{
    return ax::Matrix::Identity();
}

ax::Matrix SouthEastIsometricView()
{
    // The rows are perpendicular unit vectors, so the view turns the drawing without scaling it.
    // The point (1, -1, 1) lies on the line to the viewer: the first two rows give 0 and the third
    // gives 3/√3, about 1.73. The last row stays that of the identity, as SetView demands.
    const double r2 = std::sqrt(2.0), r3 = std::sqrt(3.0), r6 = std::sqrt(6.0);
    ax::Matrix m = ax::Matrix::Identity();
    m.m[0] = {1 / r2, 1 / r2, 0, 0};
    m.m[1] = {-1 / r6, 1 / r6, 2 / r6, 0};
    m.m[2] = {1 / r3, -1 / r3, 1 / r3, 0};
    return m;
}

void Document::SetMLeaderTextHeight(double height)
{
    // Refuses zero, negative, infinite and NaN heights before the undo log hears of them.
    if (!IsTextHeight(height))
        throw ax::AutomationError(err::kInvalidInput);
    changes_.Record(&mleaderTextHeight_, [this] { return [this, old = mleaderTextHeight_] { mleaderTextHeight_ = old; }; });
    mleaderTextHeight_ = height;
}

void Document::SetView(const ax::Matrix &worldToDisplay)
{
    const auto &m = worldToDisplay.m;
    // The last row must be exactly 0, 0, 0, 1, and the linear part must be invertible because
    // TranslateCoordinates needs the way back from the display. A map that flattens z has
    // determinant 0 and is refused; so is a uniform scale of 0.00001, whose determinant is 1e-15.
    if (m[3][0] != 0 || m[3][1] != 0 || m[3][2] != 0 || m[3][3] != 1 || std::abs(LinearDeterminant(worldToDisplay)) < 1e-12)
        throw ax::AutomationError(err::kInvalidInput);
    changes_.Record(&view_, [this] { return [this, old = view_] { view_ = old; }; });
    view_ = worldToDisplay;
}

ax::Point3 Document::TranslateCoordinates(const ax::Point3 &point, int from, int to, bool displacement) const
{
    // Sorts the four systems into two groups, 0 and 1 as world and 2 and 3 as display, and raises
    // for any other number.
    auto isWorld = [](int system) {
        if (system < 0 || system > 3)
            throw ax::AutomationError(err::kInvalidInput);
        return system <= 1;
    };
    // Both numbers are checked before the shortcut below, so an invalid pair raises even when the
    // two are equal. Within a group, such as 2 to 3, the point comes back unchanged.
    const bool fromWorld = isWorld(from), toWorld = isWorld(to);
    if (fromWorld == toWorld)
        return point;
    // The choice yields a temporary matrix in both cases; binding it to a const reference keeps it
    // alive to the end of the function.
    const ax::Matrix &m = fromWorld ? view_ : InverseAffine(view_);
    // A displacement has no position, so the view's shift must not apply to it. Under a view that
    // only moves by (10, 0, 0), the point (1, 0, 0) becomes (11, 0, 0), while the displacement (1,
    // 0, 0) stays as it is.
    return displacement ? TransformVector(m, point) : TransformPoint(m, point);
}

void Document::SendCommand(const QString &text)
{
    // Logged before it runs, so the text is in the list even when there is no processor or the
    // command fails.
    sent_.append(SentCommand{text, false});
    CommandProcessor *commands = app_ ? app_->Commands() : nullptr;
    if (!commands)
        return;
    try {
        commands->Feed(*this, text);
    } catch (const std::exception &e) {
        // The sender gets no error; the message is kept for CommandErrors. CommandFailed builds
        // its what() text with toStdString, which is UTF-8, hence the decoding here.
        commandErrors_.append(QString::fromUtf8(e.what()));
    }
}

void Document::MarkLastSentWaited()
{
    if (!sent_.isEmpty())
        sent_.last().waited = true;
}

void Document::EndUndoMark(quint64 client)
{
    // Only the end that brings the depth back to 0 counts as a finished group. For start, start,
    // end, end the first end leaves depth 1 and the second adds one to undoGroups_.
    if (!changes_.EndGroup(client))
        ++unmatchedUndoEnds_;
    else if (changes_.GroupDepth() == 0)
        ++undoGroups_;
}

bool Document::InvokeMember(CallKind kind, const QString &member, QVariantList &args, QVariant &result)
{
    static const auto table = ax::Members<Document>()
        .Get("Name", [](Document &self) { return QVariant(self.name_); })
        .Get("Application", [](Document &self) { return ax::FromObject(self.app_->Ref()); })
        .Get("ModelSpace", [](Document &self) { return ax::FromObject(self.modelSpace_->Ref()); })
        .Get("PaperSpace", [](Document &self) { return ax::FromObject(self.paperSpace_->Ref()); })
        .Get("ActiveSpace", [](Document &self) { return QVariant(self.activeSpace_); })
        .Put("ActiveSpace", [](Document &self, const QVariant &v) { self.SetActiveSpace(ax::ToInt(v)); })
        .Get("Layers", [](Document &self) {
            // Asked before the table is handed out, so a busy application refuses the call here.
            self.app_->CheckNotBusy();
            return ax::FromObject(self.layers_->Ref());
        })
        .Get("ActiveLayer", [](Document &self) { return ax::FromObject(self.activeLayer_->Ref()); })
        .Put("ActiveLayer", [](Document &self, const QVariant &v) {
            auto target = ax::ToObject(v);
            // The automation value only gives a plain pointer, so the layer table is searched for
            // the shared pointer that owns it. An object that is not one of this drawing's layers
            // raises; SetActiveLayer then refuses a frozen one.
            for (const auto &l : self.layers_->Items())
                if (l.get() == target.Target()) {
                    self.SetActiveLayer(l);
                    return;
                }
            throw ax::AutomationError(err::kInvalidInput);
        })
        .Get("Linetypes", [](Document &self) { return ax::FromObject(self.linetypes_->Ref()); })
        .Get("ActiveTextStyle", [](Document &self) { return ax::FromObject(self.textStyle_->Ref()); })
        .Get("Dictionaries", [](Document &self) { return ax::FromObject(self.dictionaries_->Ref()); })
        .Get("Utility", [](Document &self) { return ax::FromObject(self.utility_->Ref()); })
        .Get("PickfirstSelectionSet", [](Document &self) {
            // Handles are resolved at the time of the call, and those without a registered entity
            // are left out. Each call makes a new set from this local list, so later changes to
            // pickfirst_ do not reach a set already given out.
            QList<std::shared_ptr<Entity>> items;
            for (const QString &h : std::as_const(self.pickfirst_))
                if (auto e = self.EntityByHandle(h))
                    items.append(e);
            return ax::FromObject(ax::Object(std::make_shared<SelectionSet>(SharedAs<Document>(&self), items)));
        })
        .Method("GetVariable", [](Document &self, QVariantList &a) {
            ax::RequireArgs(a, 1, 1);
            return self.GetVariable(ax::ToString(a[0]));
        })
        .Method("SetVariable", [](Document &self, QVariantList &a) {
            ax::RequireArgs(a, 2, 2);
            self.SetVariable(ax::ToString(a[0]), a[1]);
            return QVariant();
        })
        .Method("SendCommand", [](Document &self, QVariantList &a) {
            ax::RequireArgs(a, 1, 1);
            self.SendCommand(ax::ToString(a[0]));
            return QVariant();
        })
        // Writes a copy of the drawing in the stand-in's file form; the window's own file and
        // its question about unsaved changes stay as they were.
        .Method("SaveAs", [](Document &self, QVariantList &a) {
            ax::RequireArgs(a, 1, 1);
            try {
                SaveDrawing(self, ax::ToString(a[0]));
            } catch (const DrawingFileError &e) {
                // Turned into an automation error so that the calling program gets the text of the
                // file error.
                throw ax::AutomationError(e.Text());
            }
            return QVariant();
        })
        .Method("StartUndoMark", [](Document &self, QVariantList &a) {
            ax::RequireArgs(a, 0, 0);
            // The calling connection is passed along so that the group is tied to the program that
            // opened it.
            self.StartUndoMark(ax::CallingClient());
            return QVariant();
        })
        .Method("EndUndoMark", [](Document &self, QVariantList &a) {
            ax::RequireArgs(a, 0, 0);
            self.EndUndoMark(ax::CallingClient());
            return QVariant();
        });
    return table.Invoke(*this, kind, member, args, result);
}

} // namespace acad
