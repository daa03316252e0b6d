/*
 * Looks up and adds named dictionaries and the records in them, stores typed data in a record, and
 * answers automation calls for all three classes. A call enters through InvokeMember, which hands
 * the member name to a table of lambdas; the adding and setting ones check the argument count and
 * go on to the public C++ methods. Changes are reported to the document's undo log, reached
 * through RequireDoc. Names match without regard to case, and adding a name that exists returns
 * the object already there.
 */
#include "platform/acad/dictionaries.h"

#include "platform/acad/document.h"
#include "platform/acad/errors.h"

namespace acad {

using ax::CallKind;

void XRecord::SetData(const QList<XDatum> &data)
{
    // The whole list is converted before anything is touched, so a value that raises halfway
    // leaves data_ and the undo log as they were.
    QList<XDatum> checked;
    for (const XDatum &d : data)
        checked.append(XDatum{d.code, CoerceDatum(RecordDataKind(d.code), d.value)});
    // Has to come before the assignment: both lambdas read this record, and the log needs the old
    // data, not the new.
    RequireDoc().Changes().Record(this, [this] { return KeepStateOf(*this); }, [this] { return BytesOf(data_); });
    data_ = checked;
}

bool XRecord::InvokeMember(CallKind kind, const QString &member, QVariantList &args, QVariant &result)
{
    // Built on the first call and shared by all records, which is why the lambdas take the record
    // as self and capture nothing.
    static const auto table = ax::Members<XRecord>()
        .Get("Name", [](XRecord &self) { return QVariant(self.name_); })
        .Method("GetXRecordData", [](XRecord &self, QVariantList &a) {
            ax::RequireArgs(a, 2, 2);
            // The codes and values go back to the caller through its two arguments; the return
            // value stays empty.
            ToArrays(self.data_, a[0], a[1]);
            return QVariant();
        })
        .Method("SetXRecordData", [](XRecord &self, QVariantList &a) {
            ax::RequireArgs(a, 2, 2);
            self.SetData(FromArrays(a[0], a[1], RecordDataKind));
            return QVariant();
        });
    return table.Invoke(*this, kind, member, args, result);
}

std::shared_ptr<XRecord> Dictionary::Find(const QString &name) const
{
    for (const auto &r : items_)
        if (r->Name().compare(name, Qt::CaseInsensitive) == 0)
            return r;
    return nullptr;
}

std::shared_ptr<XRecord> Dictionary::AddXRecord(const QString &name)
{
    // The trim serves only this test. A name with outer spaces is stored with them and differs
    // from the one without.
    if (name.trimmed().isEmpty())
        throw ax::AutomationError(err::kInvalidInput);
    // Nothing is recorded in this case, and the record keeps the spelling it was first added with.
    if (auto existing = Find(name))
        return existing;
    auto record = std::make_shared<XRecord>(document_, name);
    items_.append(record);
    RequireDoc().Changes().RecordAdded(shared_from_this(), items_, record);
    return record;
}

bool Dictionary::InvokeMember(CallKind kind, const QString &member, QVariantList &args, QVariant &result)
{
    static const auto table = ax::Members<Dictionary>()
        .Get("Name", [](Dictionary &self) { return QVariant(self.name_); })
        .Get("Count", [](Dictionary &self) { return QVariant(int(self.items_.size())); })
        .Method("Item", [](Dictionary &self, QVariantList &a) {
            ax::RequireArgs(a, 1, 1);
            // Only a text argument is a name: "0" looks for a record called 0, while the number 0
            // takes the first record.
            if (a[0].metaType().id() == QMetaType::QString) {
                auto record = self.Find(a[0].toString());
                if (!record)
                    throw ax::AutomationError(err::kKeyNotFound);
                return ax::FromObject(record->Ref());
            }
            const int i = ax::ToInt(a[0]);
            // With three records 0 to 2 are accepted, and 3 or -1 raises.
            if (i < 0 || i >= self.items_.size())
                throw ax::AutomationError(err::kInvalidIndex);
            return ax::FromObject(self.items_[i]->Ref());
        })
        .Method("AddXRecord", [](Dictionary &self, QVariantList &a) {
            ax::RequireArgs(a, 1, 1);
            return ax::FromObject(self.AddXRecord(ax::ToString(a[0]))->Ref());
        });
    return table.Invoke(*this, kind, member, args, result);
}

std::shared_ptr<Dictionary> Dictionaries::Find(const QString &name) const
{
    for (const auto &d : items_)
        if (d->Name().compare(name, Qt::CaseInsensitive) == 0)
            return d;
    return nullptr;
}

std::shared_ptr<Dictionary> Dictionaries::Add(const QString &name)
{
    if (name.trimmed().isEmpty())
        throw ax::AutomationError(err::kInvalidInput);
    if (auto existing = Find(name))
        return existing;
    auto dictionary = std::make_shared<Dictionary>(document_, name);
    items_.append(dictionary);
    // shared_from_this needs this object to be owned by a shared_ptr already, as Document::Init
    // makes it.
    RequireDoc().Changes().RecordAdded(shared_from_this(), items_, dictionary);
    return dictionary;
}

bool Dictionaries::InvokeMember(CallKind kind, const QString &member, QVariantList &args, QVariant &result)
{
    static const auto table = ax::Members<Dictionaries>()
        .Get("Count", [](Dictionaries &self) { return QVariant(int(self.items_.size())); })
        .Method("Item", [](Dictionaries &self, QVariantList &a) {
            ax::RequireArgs(a, 1, 1);
            // Text is a name and anything else an index, as in Dictionary's Item, with separate
            // errors for a missing name and an index out of range.
            if (a[0].metaType().id() == QMetaType::QString) {
                auto dictionary = self.Find(a[0].toString());
                if (!dictionary)
                    throw ax::AutomationError(err::kKeyNotFound);
                return ax::FromObject(dictionary->Ref());
            }
            const int i = ax::ToInt(a[0]);
            if (i < 0 || i >= self.items_.size())
                throw ax::AutomationError(err::kInvalidIndex);
            return ax::FromObject(self.items_[i]->Ref());
        })
        .Method("Add", [](Dictionaries &self, QVariantList &a) {
            ax::RequireArgs(a, 1, 1);
            return ax::FromObject(self.Add(ax::ToString(a[0]))->Ref());
        });
    return table.Invoke(*this, kind, member, args, result);
}

} // namespace acad
