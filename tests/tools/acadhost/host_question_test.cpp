// The drawing program's question about a changed drawing is as wide as its title, the drawing
// program's own, which is longer than the question. A picture of it goes into build/screenshots
// (under xvfb-run with a window manager and QT_QPA_PLATFORM=xcb, with its frame and title).
#include "host_process.h"

#include "acadhost/hostwindow.h"
#include "platform/acad/application.h"
#include "platform/acad/document.h"
#include "platform/acad/entity.h"
#include "platform/vcl/qttranslation.h"
#include "support/windowpicture.h"

#include <QApplication>
#include <QFontDatabase>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(HostQuestion, TheQuestionAboutAChangedDrawingShowsItsTitleWhole)
{
    // In English and with Qt's texts in Russian, as a user with a Russian desktop sees it.
    const struct {
        QLocale qtTexts;
        const char *picture;
    } cases[] = {{QLocale::c(), "acadhost-save-changes"}, {QLocale(QLocale::Russian, QLocale::Russia), "acadhost-save-changes-ru"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.picture);
        vcl::UseQtTranslation(c.qtTexts);
        QTemporaryDir temp;
        const auto app = acad::Application::Create();
        acadhost::HostWindow window(app);
        ASSERT_TRUE(window.OpenDrawing(hosttest::CopyOfSample(temp.path()), true));
        window.show();
        app->ActiveDocument()->ModelSpace().Entities().at(0)->SetColor(3);

        QString title;
        int width = 0;
        int needs = 0;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
            font.setBold(true);
            const QFontMetrics metrics(font);
            width = box->width();
            needs = metrics.horizontalAdvance(title) + 2 * metrics.height();
            EXPECT_TRUE(testsupport::SaveWindowPicture(*box, QString::fromLatin1(c.picture)));
            box->button(QMessageBox::Cancel)->click();
        });
        window.NewDrawing();
        EXPECT_EQ(title, QStringLiteral("AutoCAD stand-in - [cabinet.json]"));
        EXPECT_GE(width, needs);
    }
    vcl::UseQtTranslation(QLocale::c());
}

} // namespace
