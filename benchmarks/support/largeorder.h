#pragma once
// A large order for the benchmarks: copies of the shipped databases (the target defines
// KORTELO_DATABASE_DIR) and the shipped order filled with many details.
#include "platform/db/connection.h"

#include <QDir>
#include <QFile>
#include <QString>

namespace bench {

// A fresh copy each time: a copy left by an earlier round is replaced.
inline QString CopyDatabase(const QString &name, const QString &folder)
{
    const QString target = QDir(folder).filePath(name);
    QFile::remove(target);
    QFile::copy(QDir(QStringLiteral(KORTELO_DATABASE_DIR)).filePath(name), target);
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

// An order of `articles` articles sharing `details` details, each of its own size and type.
inline void FillOrder(db::Connection &connection, int details, int articles)
{
    connection.BeginTrans();
    connection.Execute(QStringLiteral("update TZakaz set FNum='B-1', FClient='Bench' where FKey=2"));
    for (int a = 0; a < articles; ++a)
        connection.Execute(QStringLiteral("insert into TUnits (FKey, FZakaz, FName, FAmount) values (%1, 2, 'A%1', 2)")
                               .arg(100 + a));
    for (int i = 0; i < details; ++i)
        connection.Execute(
            QStringLiteral("insert into TDetails (FUnits, FNum, Fx, Fy, FAmount, Fh, FPovorot, FPokr0, FPokr1, FPokr2, "
                           "FPokr3, FPokr4, FDSP, FType) values (%1, %2, %3, %4, 2, 16, 2, 2, 1, 3, 1, 1, %5, 'T%2')")
                .arg(100 + i % articles)
                .arg(i / articles + 1)
                .arg(300 + i % 1500)
                .arg(200 + i % 700)
                .arg(1 + i % 3));
    connection.CommitTrans();
}

} // namespace bench
