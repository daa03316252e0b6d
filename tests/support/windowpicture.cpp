#include "support/windowpicture.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace testsupport {

bool SaveWindowPicture(QWidget &window, const QString &name)
{
    const QDir folder(qEnvironmentVariable("KORTELO_BUILD_DIR") + QStringLiteral("/screenshots"));
    if (!folder.mkpath(QStringLiteral(".")))
        return false;
    QPixmap picture;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // The window manager frames the window and draws its title a moment after it shows.
        QTest::qWait(400);
        const QRect frame = window.frameGeometry();
        picture = window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    } else {
        picture = window.grab();
    }
    return picture.save(folder.filePath(name + QStringLiteral(".png")));
}

} // namespace testsupport
