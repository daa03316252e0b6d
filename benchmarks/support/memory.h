#pragma once
// The process's resident memory as Linux tells it in /proc/self/status.
#include <QByteArray>
#include <QFile>

namespace bench {

// In KiB: "VmRSS:" what the process holds now, "VmHWM:" its peak; -1 where it is not told.
inline long ResidentKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLong();
    return -1;
}

} // namespace bench
