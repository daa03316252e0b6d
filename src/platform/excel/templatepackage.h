#pragma once
// What a template's package may hold, decided once for the check and for every copy: its size,
// its number of parts, and the names of its parts as the package format compares them.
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
// given size, and a part that unpacks to less is damaged). Every failure throws TemplateError
// (OldFormatError for the old binary format).
class TemplatePackage {
public:
    // `checked`: the stamp the file had when it was checked; a file that is no longer the same is
    // refused before anything of it is read.
    explicit TemplatePackage(const QString &fileName, const FileStamp *checked = nullptr);

    // Every entry in the package's order.
    const QStringList &Parts() const { return parts_; }
    bool Has(const QString &part) const { return index_.contains(part); }
    qsizetype IndexOf(const QString &part) const { return index_.value(part, -1); }
    FileStamp Stamp() const { return reader_.Stamp(); }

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
    QHash<QString, QString> folded_;  // each name by its ASCII letters in lower case
    qint64 total_ = 0;
};

} // namespace excel::ooxml
