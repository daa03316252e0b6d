#pragma once
// What a database file must hold for its data module, and what the user is told when a
// connect fails.
#include "platform/db/connection.h"
#include "settings/messages.h"

#include <exception>

// A file that holds none of its module's tables: an empty file, or another program's database.
class TNotProgramDatabase : public db::Error {
public:
    using db::Error::Error;
};

// Refuses, with TNotProgramDatabase, a file that holds none of `tables`, and with a db::Error
// naming them a file that lacks some: such a file is neither an old version nor ever upgraded
// into.
void CheckProgramTables(const db::Connection &connection, const QStringList &tables);

// The text for a connect that failed with `failure`: a file that is not the program's gets a
// message of its own naming it; any other failure `message`, then the file and the database's
// own reason on a line of their own.
QString ConnectFailureText(msg::Id message, const QString &path, const std::exception_ptr &failure);

// The database's own reason for a failure (the text of the error), empty when it has none.
QString FailureReason(const std::exception_ptr &failure);

// The message with the reason on a line of its own; the message alone when there is no reason.
QString WithReason(const QString &message, const QString &reason);
