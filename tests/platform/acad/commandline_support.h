#pragma once
// Helpers of the command-line and routine tests: readable QString output and the source folder.
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

// The shipped Lisp files, found from this file's place in the source tree.
inline QString ShippedLispFolder()
{
    return QDir(QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + "/../../../resources/acad").absolutePath();
}
