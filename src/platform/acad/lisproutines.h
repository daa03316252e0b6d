#pragma once
// The drawing routines behind the two shipped Lisp files. The files define the routines the
// program calls (qx_check_colors; rasstposall, vivtext, explodeforpokr) on top of these
// primitives, so a routine is callable only once its file has been loaded:
// - kortelo:check-colors handle: writes the solid's face colour list under the application
//   "Qarix2" (1000 "c0;c1;...;" in the order low X, high Y, high X, low Y, low Z, high Z, other).
// - kortelo:place-numbers underline align name common style detlist: one note "<name>.<number>"
//   per solid whose Qarix 1071 is a drawing number of detlist ((drawing number . list number) ...);
//   common = one note per number, align = notes in a column right of the solids, style 1 = a
//   multileader, otherwise a leader line and a text, underlined when asked.
// - kortelo:place-list text: the text as one multiline text at the origin.
// - kortelo:explode-for-bands: for every solid whose Qarix 1070 is k >= 0, a region per planar
//   face (with its outward normal) and lines along the other faces' edges (curved edges as
//   chords), each tagged (1001 "Qarix") (1070 k), with the solid's layer, colour and line type.
//   The solids stay.
namespace acad {

class CommandLine;

void DefineRoutinePrimitives(CommandLine &line);

} // namespace acad
