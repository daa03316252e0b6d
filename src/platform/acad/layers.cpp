/*
 * Implements a drawing's layers, line types and text style, which C++ code can call directly and
 * automation can reach by member name. InvokeMember passes the name to a table whose entries read
 * a field, change it or call a C++ method of the class. A change that restricts its input checks
 * it first, then has the document's change recorder keep the old state, and assigns last. The two
 * collections hold their items by shared pointer and find them by name without regard to case. A
 * layer refers to its line type by name, checked against the document's line type table when it is
 * set.
 */
#include "platform/acad/layers.h"

#include "platform/acad/application.h"
#include "platform/acad/document.h"
#include "platform/acad/errors.h"

#include <QRegularExpression>

namespace acad {

using ax::CallKind;

// Wider than what a layer itself accepts: 0 and 256 pass here, but Layer::SetColor refuses both.
bool IsColorIndex(int color)
{
    return color >= 0 && color <= 256;
}

Application *DocumentObject::App() const
{
    // After Detach this gives nullptr, while RequireDoc throws in the same state.
    return document_ ? document_->App() : nullptr;
}

Document &DocumentObject::RequireDoc() const
{
    // Detach clears the pointer while others may still hold the object. Members that need the
    // drawing come through here, so such a holder gets an automation error instead of a null
    // dereference.
    if (!document_)
        throw ax::AutomationError(err::kDisconnected);
    return *document_;
}

// --- Layer ----------------------------------------------------------------------------------

void Layer::Changing()
{
    // Without a document there is no recorder, so the layer still changes, only unrecorded.
    // TextStyle::Changing throws in that case.
    if (document_)
        document_->Changes().Record(this, [this] { return KeepStateOf(*this); });
}

void Layer::SetLock(bool on)
{
    // Old and new values are not compared, so setting the value the layer already has is recorded
    // as well.
    Changing();
    lock_ = on;
}

void Layer::SetFreeze(bool on)
{
    // Only freezing is refused; thawing is open to the current layer too. The test stands before
    // Changing, so a refused call leaves nothing in the change record.
    if (on && document_ && document_->ActiveLayer().get() == this)
        throw ax::AutomationError(err::kCannotFreezeCurrent);
    Changing();
    freeze_ = on;
}

void Layer::SetLayerOn(bool on)
{
    // Unlike freezing, switching off is allowed for the current layer.
    Changing();
    on_ = on;
}

void Layer::SetColor(int color)
{
    // A layer needs a colour of its own, so 0 (by block) and 256 (by layer) are refused, while 1
    // and 255 are the outermost values that pass.
    if (color < 1 || color > 255)
        throw ax::AutomationError(err::kInvalidInput);
    Changing();
    color_ = color;
}

void Layer::SetLinetype(const QString &name)
{
    // The line type must already be in the drawing's table; nothing is loaded from here. ByLayer
    // and ByBlock are refused even when the table holds them, because they are references to
    // another object's line type.
    auto linetype = RequireDoc().LinetypeTable().Find(name);
    if (!linetype || name.compare(QLatin1String("ByLayer"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("ByBlock"), Qt::CaseInsensitive) == 0)
        throw ax::AutomationError(err::kKeyNotFound);
    Changing();
    // Keeps the table's spelling, not the caller's: setting "dashed" stores "DASHED" if that is
    // how the table has it.
    linetype_ = linetype->Name();
}

bool Layer::InvokeMember(CallKind kind, const QString &member, QVariantList &args, QVariant &result)
{
    // Built on the first call and shared by all layers, so the entries capture nothing and get
    // their layer as `self`. Name has no Put entry. The Put entries use the public setters, which
    // gives automation the same checks and change records as C++ callers.
    static const auto table = ax::Members<Layer>()
        .Get("Name", [](Layer &self) { return QVariant(self.name_); })
        .Get("Lock", [](Layer &self) { return QVariant(self.lock_); })
        .Put("Lock", [](Layer &self, const QVariant &v) { self.SetLock(ax::ToBool(v)); })
        .Get("Freeze", [](Layer &self) { return QVariant(self.freeze_); })
        .Put("Freeze", [](Layer &self, const QVariant &v) { self.SetFreeze(ax::ToBool(v)); })
        .Get("LayerOn", [](Layer &self) { return QVariant(self.on_); })
        .Put("LayerOn", [](Layer &self, const QVariant &v) { self.SetLayerOn(ax::ToBool(v)); })
        .Get("Color", [](Layer &self) { return QVariant(self.color_); })
        .Put("Color", [](Layer &self, const QVariant &v) { self.SetColor(ax::ToInt(v)); })
        .Get("Linetype", [](Layer &self) { return QVariant(self.linetype_); })
        .Put("Linetype", [](Layer &self, const QVariant &v) { self.SetLinetype(ax::ToString(v)); });
    return table.Invoke(*this, kind, member, args, result);
}

// --- Layers ---------------------------------------------------------------------------------

std::shared_ptr<Layer> Layers::Find(const QString &name) const
{
    // A linear search that returns the first match. Names stay unique because Add looks here
    // before it appends.
    for (const auto &l : items_)
        if (l->Name().compare(name, Qt::CaseInsensitive) == 0)
            return l;
    return nullptr;
}

std::shared_ptr<Layer> Layers::Add(const QString &name)
{
    // Adding "walls" when "WALLS" exists returns the existing layer. Nothing is recorded then, and
    // the name check below is not reached.
    if (auto existing = Find(name))
        return existing;
    // The trimmed text serves only for the blank test. The name is stored as given, so " A" and
    // "A" are two different layers.
    if (name.trimmed().isEmpty() || name.contains(QRegularExpression(QStringLiteral("[<>/\\\\\":;?*|,=`]"))))
        throw ax::AutomationError(err::kInvalidInput);
    auto layer = std::make_shared<Layer>(document_, name);
    items_.append(layer);
    // shared_from_this requires that the collection itself is owned by a shared_ptr; one made on
    // the stack would throw here.
    RequireDoc().Changes().RecordAdded(shared_from_this(), items_, layer);
    return layer;
}

bool Layers::InvokeMember(CallKind kind, const QString &member, QVariantList &args, QVariant &result)
{
    static const auto table = ax::Members<Layers>()
        .Get("Count", [](Layers &self) { return QVariant(int(self.items_.size())); })
        .Method("Item", [](Layers &self, QVariantList &a) {
            ax::RequireArgs(a, 1, 1);
            // The argument's type decides the lookup: the string "0" is searched as a name, while
            // the number 0 is the first position.
            if (a[0].metaType().id() == QMetaType::QString) {
                auto layer = self.Find(a[0].toString());
                if (!layer)
                    throw ax::AutomationError(err::kKeyNotFound);
                return ax::FromObject(layer->Ref());
            }
            const int i = ax::ToInt(a[0]);
            // Positions start at 0, so with a Count of 3 the valid ones are 0 to 2.
            if (i < 0 || i >= self.items_.size())
                throw ax::AutomationError(err::kInvalidIndex);
            return ax::FromObject(self.items_[i]->Ref());
        })
        .Method("Add", [](Layers &self, QVariantList &a) {
            ax::RequireArgs(a, 1, 1);
            return ax::FromObject(self.Add(ax::ToString(a[0]))->Ref());
        });
    return table.Invoke(*this, kind, member, args, result);
}

// --- line types -----------------------------------------------------------------------------

bool Linetype::InvokeMember(CallKind kind, const QString &member, QVariantList &args, QVariant &result)
{
    static const auto table = ax::Members<Linetype>()
        .Get("Name", [](Linetype &self) { return QVariant(self.name_); })
        .Get("Description", [](Linetype &self) { return QVariant(self.description_); });
    return table.Invoke(*this, kind, member, args, result);
}

namespace {

// Plain literals, so the table builds no strings in advance; Linetypes::Load converts the one
// entry it matches.
struct StandardLinetype {
    const char *name;
    const char *description;
};

// The line types of the standard line-type files.
const StandardLinetype kStandardLinetypes[] = {
    {"BORDER", "Border __ __ . __ __ . __ __ . __ __ . __ __ ."},
    {"BORDER2", "Border (.5x) __.__.__.__.__.__.__.__.__.__.__."},
    {"BORDERX2", "Border (2x) ____  ____  .  ____  ____  .  ___"},
    {"CENTER", "Center ____ _ ____ _ ____ _ ____ _ ____ _ ____"},
    {"CENTER2", "Center (.5x) ___ _ ___ _ ___ _ ___ _ ___ _ ___"},
    {"CENTERX2", "Center (2x) ________  __  ________  __  _____"},
    {"DASHDOT", "Dash dot __ . __ . __ . __ . __ . __ . __ . __"},
    {"DASHDOT2", "Dash dot (.5x) _._._._._._._._._._._._._._._."},
    {"DASHDOTX2", "Dash dot (2x) ____  .  ____  .  ____  .  ___"},
    {"DASHED", "Dashed __ __ __ __ __ __ __ __ __ __ __ __ __ _"},
    {"DASHED2", "Dashed (.5x) _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _"},
    {"DASHEDX2", "Dashed (2x) ____  ____  ____  ____  ____  ___"},
    {"DIVIDE", "Divide ____ . . ____ . . ____ . . ____ . . ____"},
    {"DIVIDE2", "Divide (.5x) __..__..__..__..__..__..__..__.._"},
    {"DIVIDEX2", "Divide (2x) ________  .  .  ________  .  .  _"},
    {"DOT", "Dot . . . . . . . . . . . . . . . . . . . . . . . ."},
    {"DOT2", "Dot (.5x) ........................................"},
    {"DOTX2", "Dot (2x) .  .  .  .  .  .  .  .  .  .  .  .  ."},
    {"HIDDEN", "Hidden __ __ __ __ __ __ __ __ __ __ __ __ __ __"},
    {"HIDDEN2", "Hidden (.5x) _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _"},
    {"HIDDENX2", "Hidden (2x) ____ ____ ____ ____ ____ ____ ____"},
    {"PHANTOM", "Phantom ______  __  __  ______  __  __  ______"},
    {"PHANTOM2", "Phantom (.5x) ___ _ _ ___ _ _ ___ _ _ ___ _ _"},
    {"PHANTOMX2", "Phantom (2x) ____________    ____    ____    _"},
    {"ZIGZAG", "Zig zag /\\/\\/\\/\\/\\/\\/\\/\\/\\/\\/\\/\\/\\/\\/\\/\\/\\/"},
    {"BATTING", "Batting SSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSS"},
    {"FENCELINE1", "Fenceline circle ----0-----0----0-----0----0-----0--"},
    {"FENCELINE2", "Fenceline square ----[]-----[]----[]-----[]----[]---"},
    {"TRACKS", "Tracks -|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-"},
    {"GAS_LINE", "Gas line ----GAS----GAS----GAS----GAS----GAS----GAS--"},
    {"HOT_WATER_SUPPLY", "Hot water supply ---- HW ---- HW ---- HW ----"},
};

} // namespace

std::shared_ptr<Linetype> Linetypes::Find(const QString &name) const
{
    for (const auto &l : items_)
        if (l->Name().compare(name, Qt::CaseInsensitive) == 0)
            return l;
    return nullptr;
}

std::shared_ptr<Linetype> Linetypes::AddLoaded(const QString &name, const QString &description)
{
    // Unlike Load, an existing name is no error here: the present line type is returned and the
    // new description is dropped.
    if (auto existing = Find(name))
        return existing;
    auto linetype = std::make_shared<Linetype>(document_, name, description);
    items_.append(linetype);
    RequireDoc().Changes().RecordAdded(shared_from_this(), items_, linetype);
    return linetype;
}

std::shared_ptr<Linetype> Linetypes::Load(const QString &name, const QString &fileName)
{
    // Cuts the path down to its last part for either kind of separator: "C:/support\acad.lin"
    // becomes "support\acad.lin", then "acad.lin".
    const QString file = fileName.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    // No file is opened. The name only has to be one of these two, and both are served from
    // kStandardLinetypes.
    if (file.compare(QLatin1String("acadiso.lin"), Qt::CaseInsensitive) != 0
        && file.compare(QLatin1String("acad.lin"), Qt::CaseInsensitive) != 0)
        throw ax::AutomationError(QStringLiteral("Error loading file %1").arg(fileName));
    // Has to come before AddLoaded, which would quietly return the existing line type instead of
    // reporting the duplicate.
    if (Find(name))
        throw ax::AutomationError(err::kDuplicateName);
    // The table's spelling is passed on, so loading "hidden2" adds "HIDDEN2".
    for (const StandardLinetype &s : kStandardLinetypes)
        if (name.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0)
            return AddLoaded(QString::fromLatin1(s.name), QString::fromLatin1(s.description));
    throw ax::AutomationError(err::kLinetypeNotFound);
}

bool Linetypes::InvokeMember(CallKind kind, const QString &member, QVariantList &args, QVariant &result)
{
    static const auto table = ax::Members<Linetypes>()
        .Get("Count", [](Linetypes &self) { return QVariant(int(self.items_.size())); })
        .Method("Item", [](Linetypes &self, QVariantList &a) {
            ax::RequireArgs(a, 1, 1);
            if (a[0].metaType().id() == QMetaType::QString) {
                auto linetype = self.Find(a[0].toString());
                if (!linetype)
                    throw ax::AutomationError(err::kKeyNotFound);
                return ax::FromObject(linetype->Ref());
            }
            const int i = ax::ToInt(a[0]);
            if (i < 0 || i >= self.items_.size())
                throw ax::AutomationError(err::kInvalidIndex);
            return ax::FromObject(self.items_[i]->Ref());
        })
        .Method("Load", [](Linetypes &self, QVariantList &a) {
            ax::RequireArgs(a, 2, 2);
            // The loaded line type is not handed back to automation; a caller fetches it
            // afterwards through Item.
            self.Load(ax::ToString(a[0]), ax::ToString(a[1]));
            return QVariant();
        });
    return table.Invoke(*this, kind, member, args, result);
}

// --- text style -----------------------------------------------------------------------------

void TextStyle::Changing()
{
    // Must run before the field is assigned, since the state to keep is the one before the change.
    RequireDoc().Changes().Record(this, [this] { return KeepStateOf(*this); });
}

bool TextStyle::InvokeMember(CallKind kind, const QString &member, QVariantList &args, QVariant &result)
{
    static const auto table = ax::Members<TextStyle>()
        .Get("Name", [](TextStyle &self) { return QVariant(self.name_); })
        .Get("Height", [](TextStyle &self) { return QVariant(self.height_); })
        .Put("Height", [](TextStyle &self, const QVariant &v) {
            const double h = ax::ToDouble(v);
            // Zero is allowed and is also the initial height; only negative values are refused,
            // before anything is recorded.
            if (h < 0)
                throw ax::AutomationError(err::kInvalidInput);
            self.Changing();
            self.height_ = h;
        })
        .Get("fontFile", [](TextStyle &self) { return QVariant(self.fontFile_); })
        .Put("fontFile", [](TextStyle &self, const QVariant &v) {
            self.Changing();
            self.fontFile_ = ax::ToString(v);
        });
    return table.Invoke(*this, kind, member, args, result);
}

} // namespace acad
