#pragma once
// Layers, line types and the text style of a drawing.
#include "platform/acad/object.h"

#include <QList>
#include <memory>

namespace acad {

class Document;

// An object owned by a drawing: reaches the application through it.
class DocumentObject : public AcadObject {
public:
    explicit DocumentObject(Document *document) : document_(document) {}
    Application *App() const override;
    Document *Doc() const { return document_; }
    void Detach() { document_ = nullptr; }

protected:
    // The drawing, raising when it has been closed.
    Document &RequireDoc() const;
    Document *document_;
};

class Layer : public DocumentObject {
public:
    Layer(Document *document, const QString &name) : DocumentObject(document), name_(name) {}
    QString ClassName() const override { return QStringLiteral("Layer"); }

    QString Name() const { return name_; }
    bool Lock() const { return lock_; }
    bool Freeze() const { return freeze_; }
    bool LayerOn() const { return on_; }
    int Color() const { return color_; }
    QString Linetype() const { return linetype_; }
    void SetLock(bool on);
    // Raises for the current layer, as the drawing program does.
    void SetFreeze(bool on);
    void SetLayerOn(bool on);
    void SetColor(int color);
    void SetLinetype(const QString &name);

protected:
    bool InvokeMember(ax::CallKind kind, const QString &member, QVariantList &args, QVariant &result) override;

private:
    // Before a change: the layer's state is kept for undo.
    void Changing();

    QString name_;
    bool lock_ = false, freeze_ = false, on_ = true;
    int color_ = 7;
    QString linetype_ = QStringLiteral("Continuous");
};

class Layers : public DocumentObject {
public:
    using DocumentObject::DocumentObject;
    QString ClassName() const override { return QStringLiteral("Layers"); }

    const QList<std::shared_ptr<Layer>> &Items() const { return items_; }
    // Without regard to case; nullptr when absent.
    std::shared_ptr<Layer> Find(const QString &name) const;
    // The layer of that name, added when absent.
    std::shared_ptr<Layer> Add(const QString &name);

protected:
    bool InvokeMember(ax::CallKind kind, const QString &member, QVariantList &args, QVariant &result) override;

private:
    QList<std::shared_ptr<Layer>> items_;
};

class Linetype : public DocumentObject {
public:
    Linetype(Document *document, const QString &name, const QString &description)
        : DocumentObject(document), name_(name), description_(description) {}
    QString ClassName() const override { return QStringLiteral("Linetype"); }
    QString Name() const { return name_; }
    QString Description() const { return description_; }

protected:
    bool InvokeMember(ax::CallKind kind, const QString &member, QVariantList &args, QVariant &result) override;

private:
    QString name_, description_;
};

class Linetypes : public DocumentObject {
public:
    using DocumentObject::DocumentObject;
    QString ClassName() const override { return QStringLiteral("Linetypes"); }

    const QList<std::shared_ptr<Linetype>> &Items() const { return items_; }
    std::shared_ptr<Linetype> Find(const QString &name) const;
    // Loads a line type from one of the standard line-type files ("acadiso.lin", "acad.lin").
    std::shared_ptr<Linetype> Load(const QString &name, const QString &fileName);
    // Adds a loaded line type as it is (reading a drawing file).
    std::shared_ptr<Linetype> AddLoaded(const QString &name, const QString &description);

protected:
    bool InvokeMember(ax::CallKind kind, const QString &member, QVariantList &args, QVariant &result) override;

private:
    QList<std::shared_ptr<Linetype>> items_;
};

class TextStyle : public DocumentObject {
public:
    TextStyle(Document *document, const QString &name) : DocumentObject(document), name_(name) {}
    QString ClassName() const override { return QStringLiteral("TextStyle"); }

    QString Name() const { return name_; }
    double Height() const { return height_; }
    void SetHeight(double height) { height_ = height; }
    QString FontFile() const { return fontFile_; }
    void SetFontFile(const QString &file) { fontFile_ = file; }

protected:
    bool InvokeMember(ax::CallKind kind, const QString &member, QVariantList &args, QVariant &result) override;

private:
    void Changing();

    QString name_;
    double height_ = 0;
    QString fontFile_ = QStringLiteral("txt.shx");
};

// Colour indices an entity or layer may take: 0 (by block) .. 256 (by layer).
bool IsColorIndex(int color);

} // namespace acad
