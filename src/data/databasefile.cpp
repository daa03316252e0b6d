#include "data/databasefile.h"

#include "platform/win/sysutils.h"

void CheckProgramTables(const db::Connection &connection, const QStringList &tables)
{
    const QStringList present = connection.GetTableNames();
    QStringList missing;
    for (const QString &table : tables)
        if (!present.contains(table, Qt::CaseInsensitive))
            missing << table;
    if (missing.size() == tables.size())
        throw TNotProgramDatabase(FormatMsg(msg::ErrNotProgramDatabase, {connection.DatabaseName()}));
    // No upgrade makes a table: a file that lacks some is damaged or another program's, and its
    // missing tables are the reason, not an old version.
    if (!missing.isEmpty())
        throw db::Error(QStringLiteral("Cannot find table '%1'").arg(missing.join(QStringLiteral("', '"))));
}

QString ConnectFailureText(msg::Id message, const QString &path, const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const TNotProgramDatabase &) {
        return FormatMsg(msg::ErrNotProgramDatabase, {path});
    } catch (...) {
    }
    const QString reason = FailureReason(failure);
    return LoadStr(message) + QLatin1Char('\n') + path + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
}

QString FailureReason(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const db::Error &error) {
        return error.Message();
    } catch (const win::SilentAbort &) {
        return QString(); // a rule that refused has shown its message
    } catch (const std::exception &error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
    }
    return QString();
}

QString WithReason(const QString &message, const QString &reason)
{
    return reason.isEmpty() ? message : message + QLatin1Char('\n') + reason;
}
