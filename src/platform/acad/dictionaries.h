/*
 * Three levels of automation objects hold a drawing's named data: a Dictionaries table owns
 * Dictionary objects, and each of these owns XRecord objects with a list of coded values. The
 * owners keep their children in lists of shared pointers in the order of adding, and
 * Document::Detach walks the Items lists to detach them all.
 */
#pragma once
// Named dictionaries of a drawing and their XRecords.
#include "platform/acad/layers.h"
#include "platform/acad/xdata.h"

namespace acad {

class XRecord : public DocumentObject {
public:
    XRecord(Document *document, const QString &name) : DocumentObject(document), name_(name) {}
    QString ClassName() const override { return QStringLiteral("XRecord"); }

    QString Name() const { return name_; }
    // A reference to the live list: a later SetData changes what it shows.
    const QList<XDatum> &Data() const { return data_; }
    // Values are stored in the type their code calls for; raises for a code it cannot hold.
    void SetData(const QList<XDatum> &data);

protected:
    bool InvokeMember(ax::CallKind kind, const QString &member, QVariantList &args, QVariant &result) override;

private:
    QString name_;
    // Written by SetData, so the values here have been through its conversion.
    QList<XDatum> data_;
};

class Dictionary : public DocumentObject {
public:
    Dictionary(Document *document, const QString &name) : DocumentObject(document), name_(name) {}
    QString ClassName() const override { return QStringLiteral("Dictionary"); }

    QString Name() const { return name_; }
    // Read access only; new records go in through AddXRecord, which keeps names unique and records
    // the change.
    const QList<std::shared_ptr<XRecord>> &Items() const { return items_; }
    std::shared_ptr<XRecord> Find(const QString &name) const;
    // The record of that name, added when absent.
    std::shared_ptr<XRecord> AddXRecord(const QString &name);

protected:
    bool InvokeMember(ax::CallKind kind, const QString &member, QVariantList &args, QVariant &result) override;

private:
    QString name_;
    QList<std::shared_ptr<XRecord>> items_;
};

class Dictionaries : public DocumentObject {
public:
    using DocumentObject::DocumentObject;
    QString ClassName() const override { return QStringLiteral("Dictionaries"); }

    const QList<std::shared_ptr<Dictionary>> &Items() const { return items_; }
    std::shared_ptr<Dictionary> Find(const QString &name) const;
    std::shared_ptr<Dictionary> Add(const QString &name);

protected:
    bool InvokeMember(ax::CallKind kind, const QString &member, QVariantList &args, QVariant &result) override;

private:
    // Names are unique without regard to case as long as entries come in through Add.
    QList<std::shared_ptr<Dictionary>> items_;
};

} // namespace acad
