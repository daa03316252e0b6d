#pragma once
// A designer's model as a modelling program exports it, written with OpenCASCADE's own STEP
// writer in inches: a cabinet assembly holding a sub-assembly with two placed instances of one
// shelf, a back on the layer "Backs", a door coloured (0.1, 0.1, 0.9) with its high X end face
// pure red, a lid that is only a closed shell (part "Lid<1>"), a flat sheet and an open tray.
#include <QByteArray>
#include <QString>

namespace acadtest {

// Writes the model into the folder as `name` and returns its path.
QString WriteStepModel(const QString &folder, const QString &name = QStringLiteral("cabinet.step"));

// A file's bytes, and bytes written into the folder as `name` (its path returned), for the files
// that cannot be brought in. Both throw std::runtime_error when the file cannot be used.
QByteArray FileBytes(const QString &path);
QString WriteFile(const QString &folder, const QString &name, const QByteArray &bytes);

} // namespace acadtest
