/*
 * Checks the about box and the help commands through the running main window. Commands are run as
 * the user would run them, while UrlCatcher takes the web and mail addresses that would otherwise
 * reach the desktop, so a test can compare what was opened. Each test installs and starts the
 * program first and stops it at the end.
 */
#include "commandsupport.h"
#include "programfixture.h"

#include "platform/vcl/help.h"
#include "platform/win/paths.h"
#include "ui/about.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Receives the addresses the desktop would open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Qt calls the handler by its name, so the string "Open" has to match the slot below.
    UrlCatcher()
    {
        for (const char *scheme : {"https", "mailto"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "Open");
    }
    // Qt keeps the handlers for the whole process; left registered, they would outlive this object
    // and reach into the next test.
    ~UrlCatcher() override
    {
        for (const char *scheme : {"https", "mailto"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    QList<QUrl> opened;

public slots:
    void Open(const QUrl &url) { opened << url; }
};

using AboutBox = ProgramFixture;

} // namespace

TEST_F(AboutBox, ShowsLogoVersionAndLinksCentredOverTheMainWindow)
{
    Install();
    Start();
    QCoreApplication::setApplicationVersion("2.5.1");
    Form1->move(100, 80);
    Form1->resize(700, 560);
    UrlCatcher urls;

    bool seen = false;
    // Queued before the command because the box is modal and RunCommand returns only once it
    // closes; the timer fires inside the box's own event loop. A failed ASSERT leaves just this
    // lambda, hence the check of seen afterwards.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<TWAbout *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = true;
        EXPECT_EQ(box->windowTitle(), "About Kortelo");
        EXPECT_EQ(box->LName->text(), "Version 2.5.1");
        ASSERT_FALSE(box->Image1->pixmap().isNull());
        // The 360 x 96 logo fits the box's width, in proportion.
        EXPECT_EQ(box->Image1->pixmap().width(), 261);
        // Integer division gives 96 * 261 / 360 = 69 where the exact height is 69.6, so a
        // tolerance of 1 accepts rounding either way.
        EXPECT_NEAR(box->Image1->pixmap().height(), 96 * 261 / 360, 1);
        EXPECT_EQ(box->x(), 100 + (700 - box->width()) / 2);
        EXPECT_EQ(box->y(), 80 + (560 - box->height()) / 2);

        // A link turns blue under the mouse, black again when it leaves, and opens when pressed.
        for (TLinkLabel *link : {box->LURL, box->Label3, box->LMail, box->Label4}) {
            QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
            QApplication::sendEvent(link, &enter);
            EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(link, &leave);
            EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::black));
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(link, &press);
        }
        // Ends the modal loop, which lets RunCommand return.
        box->Button1->click();
    });
    RunCommand(&TForm1::N23Click);

    EXPECT_TRUE(seen);
    ASSERT_EQ(urls.opened.size(), 4);
    // The addresses arrive in the order in which the loop pressed the labels: LURL, Label3, LMail,
    // Label4.
    EXPECT_EQ(urls.opened[0].toString(), LoadStr(msg::MakerWebPage));
    EXPECT_EQ(urls.opened[1].toString(), LoadStr(msg::MakerWebPage2));
    EXPECT_EQ(urls.opened[2].toString(), LoadStr(msg::MakerMail));
    EXPECT_EQ(urls.opened[3].toString(), LoadStr(msg::MakerMail2));
    EXPECT_TRUE(dialogs->Texts().isEmpty());
    QCoreApplication::setApplicationVersion(QString());
    Stop();
}

TEST_F(AboutBox, HelpOpensTheTopicOfTheFocusedPlaceAndBugReportItsPage)
{
    Install();
    Start();
    UrlCatcher urls;
    vcl::SetHelpViewer([](const vcl::HelpRequest &) {});
    // Forgets earlier requests, so the one read below can only come from this command.
    vcl::ClearLastHelpRequest();
    Form1->activateWindow();
    Form1->DBGrid3->setFocus();
    RunCommand(&TForm1::N22Click);
    const auto request = vcl::LastHelpRequest();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->helpFile, win::ProgramFolder() + "kortelo_help_eng.chm");
    EXPECT_EQ(request->context, 2);
    // An empty function takes the test's do-nothing viewer out again.
    vcl::SetHelpViewer({});

    RunCommand(&TForm1::N15Click);
    EXPECT_EQ(urls.opened, QList<QUrl>{QUrl(LoadStr(msg::BugReportPage))});
    Stop();
}

TEST_F(AboutBox, HelpWithoutItsFileSaysSoOnce)
{
    Install();
    Start();
    UrlCatcher urls;
    const QString helpFile = win::ProgramFolder() + "kortelo_help_eng.chm";
    // The test rests on the file being absent; with it in place there would be no error to expect.
    ASSERT_FALSE(QFile::exists(helpFile));
    Form1->activateWindow();
    Form1->DBGrid1->setFocus();
    for (const char *how : {"menu", "F1"}) {
        SCOPED_TRACE(how);
        // Cleared on each pass, so the count of 1 below holds for the menu and for F1 separately.
        dialogs->shown.clear();
        if (how == std::string("menu"))
            RunCommand(&TForm1::N22Click);
        else
            QTest::keyClick(Form1->DBGrid1, Qt::Key_F1);
        EXPECT_EQ(dialogs->Texts(vcl::DialogKind::Error), QStringList{"Cannot open the help file " + helpFile + "."});
        EXPECT_EQ(dialogs->shown.size(), 1);
    }
    EXPECT_TRUE(urls.opened.isEmpty());
    Stop();
}

#include "about_test.moc"
