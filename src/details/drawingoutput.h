#pragma once
// Showing one detail in the drawing and writing the current detail's bands back into its solids.
// Putting numbers and the list are members of tDan (detlist.h).

// Colours every solid carrying the drawing number red until the user presses Enter in AutoCAD.
void ShowDetailInDrawing(int cadNum);
// Writes the bands of the current details row into the band string of its solids.
void WriteBandsToDrawing();
