// The two dialogs of group banding and set group, alone: pictures of them in English and in
// Russian for a person to look at (build folder, screenshots/groupbands-*.png and
// groupname-*.png; under xvfb-run with QT_QPA_PLATFORM=xcb for the desktop's own look).
#include "data/pokrlist.h"
#include "details/wgroupname.h"
#include "details/wsetgrouppokr.h"
#include "settings/language.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Builds the two group dialogs once per language, saves a picture of each in the build folder, and
// checks that the band captions fit and that the name dialog's title is translated. Environment
// variables give the source and build folders. The English pass has to come first, because the
// language module loaded for the Russian pass stays in force until the resets after the loop.
QString SourceFile(const char *path) { return qEnvironmentVariable("KORTELO_SOURCE_DIR") + u'/' + QLatin1String(path); }

TEST(GroupDialogs, PicturesInBothLanguages)
{
    TPokrList bands;
    for (const char *name : {"No band", "PVC 2mm", "PVC", "PVC 1mm", "PVC Alder"}) {
        auto item = std::make_unique<TPokrItem>();
        item->FName = QLatin1String(name);
        bands.Add(std::move(item));
    }
    const QDir folder(QDir(qEnvironmentVariable("KORTELO_BUILD_DIR")).filePath(QStringLiteral("screenshots")));
    ASSERT_TRUE(QDir().mkpath(folder.path()));
    QTemporaryDir program;
    // The program's file name is pointed into this temporary folder below, so the Russian module
    // lies beside the supposed program, whatever the test binary's own folder holds.
    ASSERT_TRUE(QFile::copy(SourceFile("resources/lang/kortelo.RUS"), program.filePath(QStringLiteral("kortelo.RUS"))));
    SetProgramFileName(program.filePath(QStringLiteral("kortelo")));
    for (const char *language : {"en", "ru"}) {
        SCOPED_TRACE(language);
        if (QLatin1String(language) == QLatin1String("ru"))
            ASSERT_NE(LoadLanguageResourceModule(1049), nullptr);
        // Both dialogs are built inside the loop, after the language is set, so each pass starts
        // with fresh captions and selections.
        TWSetGroupPokr bandsDialog;
        bandsDialog.FillBandCombos(bands);
        bandsDialog.CBLen->setCurrentIndex(0);
        // The edges get the entries 0, 1, 2, 0, 1, so the picture shows differing bands.
        for (std::size_t edge = 0; edge < 5; ++edge)
            bandsDialog.CBLenEdge[edge]->setCurrentIndex(int(edge % 3));
        bandsDialog.show();
        EXPECT_TRUE(bandsDialog.grab().save(folder.filePath(QStringLiteral("groupbands-%1.png").arg(language))));
        // Every caption fits its label.
        for (const QLabel *label : bandsDialog.findChildren<QLabel *>())
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->objectName().toStdString();
        TWGroupName nameDialog;
        nameDialog.show();
        EXPECT_TRUE(nameDialog.grab().save(folder.filePath(QStringLiteral("groupname-%1.png").arg(language))));
        EXPECT_EQ(nameDialog.windowTitle(), QLatin1String(language) == QLatin1String("ru") ? "Название группы" : "Group name");
    }
    // Both settings outlive the dialogs, so later tests in this process would otherwise get
    // Russian texts and a path into the deleted folder.
    SetResourceModule({});
    SetProgramFileName(QString());
}

} // namespace
