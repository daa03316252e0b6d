#include "data/databasefile.h"

void CheckProgramTables(const db::Connection &connection, const QStringList &tables)
{
    const QStringList present = connection.GetTableNames();
    for (const QString &table : tables)
        if (present.contains(table, Qt::CaseInsensitive))
            return;
    throw TNotProgramDatabase(FormatMsg(msg::ErrNotProgramDatabase, {connection.DatabaseName()}));
}

QString ConnectFailureText(msg::Id message, const QString &path, const std::exception_ptr &failure)
{
    QString reason;
    try {
        std::rethrow_exception(failure);
    } catch (const TNotProgramDatabase &) {
        return FormatMsg(msg::ErrNotProgramDatabase, {path});
    } catch (const db::Error &error) {
        reason = error.Message();
    } catch (const std::exception &error) {
        reason = QString::fromLocal8Bit(error.what());
    } catch (...) {
    }
    return LoadStr(message) + QLatin1Char('\n') + path + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
}
