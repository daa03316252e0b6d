#pragma once
// The one error the data layer throws: database failures and misuse alike, with a readable text.
#include <QString>
#include <stdexcept>

namespace db {

class Error : public std::runtime_error {
public:
    // `resultCode` is the database's own code of the failure (SQLite's result code), 0 for a
    // failure of this layer or its caller.
    explicit Error(const QString &message, int resultCode = 0)
        : std::runtime_error(message.toStdString()), message_(message), resultCode_(resultCode) {}
    const QString &Message() const { return message_; }
    int ResultCode() const { return resultCode_; }
    // The file itself failed: it cannot be opened, read or written (no room, no right, damaged,
    // not a database, held by another program). No statement would have done better.
    bool IsFileFailure() const;

private:
    QString message_;
    int resultCode_;
};

// A stored value the layer cannot hold as the one number the database reads it as: a text in a
// number column that SQLite reads as another number or none ('600,5' is 600 in its sums), or a
// fraction in a whole-number column. Its message names the data set, the row and the field.
class DamagedValue : public Error {
public:
    using Error::Error;
};

} // namespace db
