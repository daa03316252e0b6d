#pragma once
// Pictures of windows for a person to look at, in the build folder's "screenshots" folder. Under
// a desktop (xvfb-run with a window manager and QT_QPA_PLATFORM=xcb) the picture is the screen's
// part under the window's frame, title bar included; elsewhere the window's own contents.
#include <QString>

class QWidget;

namespace testsupport {

// Saves build/screenshots/<name>.png; false when it could not be written.
bool SaveWindowPicture(QWidget &window, const QString &name);

} // namespace testsupport
