#include "programfixture.h"

#include "ui/about.h"

#include <QApplication>
#include <QPixmap>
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
