#pragma once
// One drawing: its spaces, layers, line types, text style, dictionaries, system variables,
// view, pick-first selection, undo marks and the texts sent to its command line.
#include "platform/acad/dictionaries.h"
#include "platform/acad/layers.h"
#include "platform/acad/undolog.h"

#include <QHash>
#include <QMap>
#include <QStringList>
#include <cmath>
#include <memory>

namespace acad {

class Block;
class Entity;

// World to display maps of the preset views: plan (the identity) and south-east isometric (rows:
// the screen's right, its up and the direction towards the viewer).
ax::Matrix PlanView();
ax::Matrix SouthEastIsometricView();

// A text height the drawing accepts: finite and above 0.
inline bool IsTextHeight(double height) { return std::isfinite(height) && height > 0; }

// One text received by SendCommand; `waited` is set when the sender polled the idle state
// after it (the sender waited for it).
struct SentCommand {
    QString text;
    bool waited = false;
};

class Document : public AcadObject {
public:
    Document(Application *app, const QString &name);
    ~Document() override;
    void Init(); // makes the owned objects (needs shared_from_this)
    QString ClassName() const override { return QStringLiteral("Document"); }
    Application *App() const override { return app_; }
    void Detach();

    QString Name() const { return name_; }
    void SetName(const QString &name) { name_ = name; }

    Block &ModelSpace() const { return *modelSpace_; }
    Block &PaperSpace() const { return *paperSpace_; }
    std::shared_ptr<Block> ModelSpacePtr() const { return modelSpace_; }
    std::shared_ptr<Block> PaperSpacePtr() const { return paperSpace_; }
    // 1 = model space active, 0 = paper space active.
    int ActiveSpace() const { return activeSpace_; }
    void SetActiveSpace(int space);

    Layers &LayerTable() const { return *layers_; }
    std::shared_ptr<Layer> ActiveLayer() const { return activeLayer_; }
    void SetActiveLayer(const std::shared_ptr<Layer> &layer);
    Linetypes &LinetypeTable() const { return *linetypes_; }
    TextStyle &ActiveTextStyle() const { return *textStyle_; }
    Dictionaries &DictionaryTable() const { return *dictionaries_; }

    // Entities by handle (hex text); nullptr for an unknown or erased one.
    std::shared_ptr<Entity> EntityByHandle(const QString &handle) const;
    QString NewHandle();
    // The next handle number; kept in drawing files so handles are never reused.
    quint64 HandleSeed() const { return nextHandle_; }
    void SetHandleSeed(quint64 seed) { nextHandle_ = seed; }
    void RegisterEntity(const std::shared_ptr<Entity> &entity);
    void UnregisterEntity(const QString &handle);
    // Entries kept for erased entities (those no one holds any more are swept now and then).
    int ErasedKept() const { return int(erased_.size()); }

    // The longest text a system variable takes: Windows' own texts (a path, an environment
    // variable) end at 32,767 characters, and real system variables stay far below.
    static constexpr qsizetype kMaxVariableText = 32767;
    // System variables the stand-in knows ("TRUSTEDPATHS"); names without regard to case. A text
    // longer than kMaxVariableText is refused.
    QVariant GetVariable(const QString &name) const;
    void SetVariable(const QString &name, const QVariant &value);
    const QMap<QString, QVariant> &Variables() const { return variables_; }

    // World to display ("paper-space display") coordinates: an affine map, identity by default.
    const ax::Matrix &View() const { return view_; }
    void SetView(const ax::Matrix &worldToDisplay);
    // Translates a point (or a displacement) between world (0), user (1, always the world here),
    // display (2) and paper-space display (3) coordinates.
    ax::Point3 TranslateCoordinates(const ax::Point3 &point, int from, int to, bool displacement) const;

    // The multileader style: the height of multileader text that has none of its own.
    static constexpr double kDefaultMLeaderTextHeight = 2.5;
    double MLeaderTextHeight() const { return mleaderTextHeight_; }
    void SetMLeaderTextHeight(double height);

    // The current coordinate system is the world one unless a command says otherwise.
    bool IsWorldUcs() const { return worldUcs_; }
    void SetWorldUcs(bool world) { worldUcs_ = world; }

    QStringList PickfirstHandles() const { return pickfirst_; }
    void SetPickfirst(const QStringList &handles) { pickfirst_ = handles; }

    // The command line: logs the text and gives it to the application's command processor.
    void SendCommand(const QString &text);
    const QList<SentCommand> &SentCommands() const { return sent_; }
    void MarkLastSentWaited();
    void ClearSentCommands() { sent_.clear(); }
    // Errors a command processor let through; SendCommand never raises them.
    const QStringList &CommandErrors() const { return commandErrors_; }

    // Undo marks belong to the program that set them: `client` is its connection (0 in this
    // process), as ax::CallingClient gives it.
    void StartUndoMark(quint64 client = 0) { changes_.StartGroup(client); }
    void EndUndoMark(quint64 client = 0);
    // The client went away: its open groups end; false when it had none.
    bool EndUndoMarksOf(quint64 client) { return changes_.EndGroupsOf(client); }
    int UndoDepth() const { return changes_.GroupDepth(); }
    // Groups the programs closed themselves.
    int UndoGroups() const { return undoGroups_; }
    // EndUndoMark calls without an open group (the drawing program ignores them).
    int UnmatchedUndoEnds() const { return unmatchedUndoEnds_; }
    // The changes U and UNDO take back, and whether the drawing changed since it was opened or
    // saved.
    UndoLog &Changes() { return changes_; }
    const UndoLog &Changes() const { return changes_; }

protected:
    bool InvokeMember(ax::CallKind kind, const QString &member, QVariantList &args, QVariant &result) override;
    void CheckUsable() const override;

private:
    Application *app_;
    QString name_;
    std::shared_ptr<Block> modelSpace_, paperSpace_;
    int activeSpace_ = 1;
    std::shared_ptr<Layers> layers_;
    std::shared_ptr<Layer> activeLayer_;
    std::shared_ptr<Linetypes> linetypes_;
    std::shared_ptr<TextStyle> textStyle_;
    std::shared_ptr<Dictionaries> dictionaries_;
    std::shared_ptr<AcadObject> utility_;
    QHash<QString, std::shared_ptr<Entity>> entities_;
    QList<std::weak_ptr<Entity>> erased_;
    static constexpr qsizetype kErasedSweepMin = 64;
    qsizetype erasedSweepAt_ = kErasedSweepMin;
    quint64 nextHandle_ = 0x200;
    QMap<QString, QVariant> variables_;
    ax::Matrix view_ = ax::Matrix::Identity();
    double mleaderTextHeight_ = kDefaultMLeaderTextHeight;
    bool worldUcs_ = true;
    QStringList pickfirst_;
    QList<SentCommand> sent_;
    QStringList commandErrors_;
    int undoGroups_ = 0, unmatchedUndoEnds_ = 0;
    UndoLog changes_;
};

} // namespace acad
