#pragma once
// What a template's package may hold, decided once for the check and for every copy: its size,
// its number of parts, and the names of its parts.
#include "platform/excel/package.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace excel::ooxml {

// The template's package, read a part at a time. The sizes its directory gives are checked
// before anything is unpacked: a part larger than MaxTemplatePartSize, or parts larger than
// MaxTemplateSize together, are refused at once (minizip unpacks no more of a part than its
// given size). Every failure throws TemplateError (OldFormatError for the old binary format).
class TemplatePackage {
public:
    explicit TemplatePackage(const QString &fileName);

    // Every entry in the package's order.
    const QStringList &Parts() const { return parts_; }
    bool Has(const QString &part) const { return index_.contains(part); }
    qsizetype IndexOf(const QString &part) const { return index_.value(part, -1); }

    // Opens the entry at `index`: the next Read gives its first piece.
    void Open(qsizetype index);
    // The next piece of the open part; empty at its end, where its check sum is checked.
    QByteArray Read();

private:
    void Add(const PackageEntry &entry);

    PackageReader reader_;
    std::vector<PackageEntry> entries_;
    QStringList parts_;
    QHash<QString, qsizetype> index_; // of each name in parts_
    qint64 total_ = 0;
};

} // namespace excel::ooxml
