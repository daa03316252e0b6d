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

// A model as FreeCAD writes it, in millimetres: the assembly "Furniture" holding "Carcass" (the
// twin panels "SideLeft" and "SideRight", 16 x 500 x 720 at x 0 and 584) and "Fronts" (the
// "Door", 600 x 16 x 720 at y -20), and the part "Plinth" (600 x 16 x 100) at the top level. Every
// part and every face of it is in the default grey (0.8, 0.8, 0.8), except the pure blue high X
// face of the door. No layers.
QString WriteFurnitureModel(const QString &folder, const QString &name = QStringLiteral("furniture.step"));

// A 24 x 12 x 0.75 inch shelf placed through `levels` nested assemblies, each moving it one inch
// along X.
QString WriteNestedModel(const QString &folder, const QString &name, int levels);

// STEP text written by hand, of assemblies without geometry nested `levels` deep, and in a loop:
// the innermost assembly holding the one that holds it, or its shape holding a copy of itself.
enum class Nesting { Chain, AssemblyHoldsItsHolder, ShapeMapsItself };
QByteArray HandMadeNesting(int levels, Nesting loop);

// A file's bytes, and bytes written into the folder as `name` (its path returned), for the files
// that cannot be brought in. Both throw std::runtime_error when the file cannot be used.
QByteArray FileBytes(const QString &path);
QString WriteFile(const QString &folder, const QString &name, const QByteArray &bytes);

} // namespace acadtest
