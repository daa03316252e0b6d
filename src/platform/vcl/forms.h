#pragma once
// What the toolkit's application object knows of the windows: the main window, and placing a
// window in the middle of another or of the screen.
#include <QWidget>

namespace vcl {

// The program's main window (none until the program sets it).
void SetMainForm(QWidget *window);
QWidget *MainForm();

// Left := owner's left + (owner's width - own width) div 2, top likewise; with no owner, the
// middle of the screen.
void CentreOn(QWidget &window, const QWidget *owner);
void CentreOnScreen(QWidget &window);
// The width of the screen the window is on (its available part).
int ScreenWidth(const QWidget &window);

} // namespace vcl
