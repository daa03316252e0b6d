// The main window's commands on the solids of the running AutoCAD as a whole: group banding and
// set group (the window hides while the user works in AutoCAD), and "Paint edges", which starts
// a painting command in AutoCAD and leaves it running there.
#include "app/mainwindow.h"

#include "app/hiddenwhileinautocad.h"
#include "cad/acadobj.h"
#include "catalogs/wselectface.h"
#include "data/facedata.h"
#include "details/grouppokr.h"

namespace {

// Defines the AutoCAD command qx_drawface: the face colour of solid editing with the user's face
// picks, then itself again, so that the user paints face after face until cancelling.
QString DrawFaceDefinition(int colorIndex)
{
    return QStringLiteral("(defun c:qx_drawface () (command \"_solidedit\" \"_face\" \"_color\" pause \"\" \"")
         + QString::number(colorIndex) + QStringLiteral("\" \"_exit\" \"_exit\") (c:qx_drawface)) ");
}

const QString DrawFaceCommand = QStringLiteral("_.qx_drawface ");

} // namespace

void TForm1::ToolButton26Click()
{
    HiddenWhileInAutocad hidden(*this);
    TGroupPokr run;
}

void TForm1::ToolButton35Click()
{
    HiddenWhileInAutocad hidden(*this);
    SetGroupForSelectedSolids();
}

void TForm1::NTorColor()
{
    TWSelectFace &picker = SelectFaceForm();
    db::Query &faces = FaceData->QFaces;
    faces.Close();
    faces.SetSQL(QStringLiteral("select ") + picker.FieldList + QStringLiteral(" from TFaces"));
    faces.Open();
    if (picker.exec() != QDialog::Accepted) {
        faces.Close();
        return;
    }
    const int colorIndex = faces.FieldByName(QStringLiteral("FCadColor")).AsInteger();
    faces.Close();

    TAbstrAcadObj acad; // reports a missing AutoCAD and aborts silently
    acad.SendCommandAndWait(DrawFaceDefinition(colorIndex));
    acad.BringAcadToFront();
    // Not waited for: the user paints in AutoCAD while the program goes on.
    acad.SendCommand(DrawFaceCommand);
}
