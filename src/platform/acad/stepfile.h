#pragma once
// A designer's own model brought in from a STEP file (the exchange format every modelling
// program writes): each solid becomes a 3D solid of model space, in millimetres, placed as in
// the model's assemblies, on a layer named after the file's layer or the assembly holding the
// part, with the colours of faces coloured unlike their solid as the nearest colour indices.
// Shapes that are no solids are left out and counted.
#include "platform/acad/drawingfile.h"

#include <QString>
#include <memory>

namespace acad {

class Application;
class Document;

// What was read and what was left out.
struct StepSummary {
    int solids = 0;
    int surfaces = 0;   // faces, and open shells of one face
    int openShells = 0; // open shells of several faces
    int wires = 0;      // edges and wires
    int points = 0;     // vertices
    int LeftOut() const { return surfaces + openShells + wires + points; }
    // One line: how many solids were read from the file and what was left out, and why.
    QString Text(const QString &fileName) const;
    // "; left out n shapes that are not solids: ..." when something was left out.
    QString LeftOutText() const;
};

// True for a file name ending in .step or .stp, without regard to case.
bool IsStepFileName(const QString &path);

// Opens a STEP file as a new document of the application, which becomes the active one and
// takes the file's name. Raises DrawingFileError, leaving the documents as they were, for a
// file that cannot be read, is no STEP file, is damaged (also where something in it contains
// itself or assemblies nest too deep), or holds no solid.
std::shared_ptr<Document> OpenStep(Application &app, const QString &path, StepSummary &summary);

} // namespace acad
