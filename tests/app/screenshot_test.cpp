#include "programfixture.h"

#include "ui/about.h"

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

// Pictures of the main window with a sample order, its articles and details, and of the About
// box, for a person to look at: build folder, mainwindow.png and about.png. Run under xvfb-run with QT_QPA_PLATFORM=xcb for the
// desktop's own look.
TEST_F(ProgramFixture, MainWindowPicture)
{
    Install();
    AddArticle({{1, 716, 560}, {2, 716, 560}, {3, 568, 560}, {4, 568, 300}, {5, 732, 120}, {6, 1200, 16.5}});
    Prepare({"update TDetails set FAmount = 2, FPokr0 = 2, FPokr2 = 3, FType = 'Side of shelf unit' where FNum <= 2",
             "update TDetails set FLayer = 'Carcass', FPokr1 = 1, FPokr3 = 1 where FNum > 4",
             "insert into TUnits (FZakaz, FName, FAmount, UID) values (2, 'Drawers', 2, 0)",
             "insert into TUnits (FZakaz, FName, FAmount, UID) values (2, 'Wardrobe', 1, 0)",
             "insert into TZakaz (FNum, FClient) values ('2', 'Petrov')"});
    Start();
    DataBase->TUnits.Locate("FName", "Cabinet");
    QCoreApplication::processEvents();
    const QString path = QDir(qEnvironmentVariable("KORTELO_BUILD_DIR")).filePath("mainwindow.png");
    ASSERT_TRUE(Form1->grab().save(path)) << path.toStdString();
    EXPECT_EQ(DataBase->TDetails.RecordCount(), 6);

    QTimer::singleShot(0, [] {
        auto *box = qobject_cast<TWAbout *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        const QString path = QDir(qEnvironmentVariable("KORTELO_BUILD_DIR")).filePath("about.png");
        EXPECT_TRUE(box->grab().save(path)) << path.toStdString();
        box->accept();
    });
    RunCommand(&TForm1::N23Click);
    Stop();
}

// Pictures of the whole screen after starts with the main window's saved place off every screen
// (far to the left; far to the right and a billion pixels high), for a person to look at: build
// folder, offscreen-left.png and offscreen-right.png. Run under xvfb-run with QT_QPA_PLATFORM=xcb.
TEST_F(ProgramFixture, WindowPlacedOffEveryScreenPicture)
{
    Install();
    const struct {
        const char *picture;
        QByteArray place;
    } cases[] = {
        {"offscreen-left.png", "[Form1]\nLeft=-5000\nTop=100\nWidth=700\nHeight=500\n"},
        {"offscreen-right.png", "[Form1]\nLeft=5000\nTop=0\nWidth=697\nHeight=1000000000\n"},
    };
    for (const auto &c : cases) {
        QFile file(DataFile("forms_properties.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.place);
        file.close();
        Start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
        QTest::qWait(300);
        QScreen *screen = Form1->screen();
        const QRect desktop = screen->virtualGeometry();
        const QPixmap picture = screen->grabWindow(0, desktop.x(), desktop.y(), desktop.width(), desktop.height());
        const QString path = QDir(qEnvironmentVariable("KORTELO_BUILD_DIR")).filePath(QLatin1String(c.picture));
        EXPECT_TRUE(picture.save(path)) << path.toStdString();
        Stop();
    }
}
