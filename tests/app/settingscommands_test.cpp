// The settings commands of the main window: the settings dialog and kd.ini after it, and a
// heading changed in the column headings dialog wherever the headings show.
#include "platform/excel/excel.h"
#include "platform/vcl/spinedit.h"
#include "programfixture.h"
#include "settings/language.h"
#include "support/locales.h"
#include "support/xlsxreader.h"
#include "ui/form3.h"
#include "ui/wcolumntitles.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

class SettingsCommands : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        Install();
        AddArticle({{1, 600, 400}});
    }
    // Runs the command; user works in the modal window it shows.
    template <class Window>
    void Run(TForm1::Handler command, const std::function<void(Window &)> &user)
    {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto *window = qobject_cast<Window *>(QApplication::activeModalWidget());
            ASSERT_NE(window, nullptr);
            ran = true;
            user(*window);
        });
        RunCommand(command);
        EXPECT_TRUE(ran);
    }
    QString KdIni(const char *section, const char *key)
    {
        return win::IniFile(DataFile("kd.ini")).ReadString(section, key, "<none>");
    }
};

TEST_F(SettingsCommands, KdIniIsWrittenAfterOkAndAfterCancel)
{
    Start();
    Settings.Delta.Value = 9; // not yet in kd.ini
    Run<TForm3>(&TForm1::N9Click, [](TForm3 &f) {
        f.SpinEdit3->SetValue(75);
        f.Button2->click();
    });
    EXPECT_EQ(KdIni("delta", "value"), "9");
    EXPECT_EQ(KdIni("font", "hight"), "50");
    Run<TForm3>(&TForm1::N9Click, [](TForm3 &f) {
        f.SpinEdit3->SetValue(75);
        f.Button1->click();
    });
    EXPECT_EQ(Settings.Font.Hight, 75);
    EXPECT_EQ(KdIni("font", "hight"), "75");
    Stop();
    Start();
    EXPECT_EQ(Settings.Font.Hight, 75);
    EXPECT_EQ(Settings.Delta.Value, 9);
    Stop();
}

// The details list shows the sizes at the precision chosen, in the user's decimal separator.
TEST_F(SettingsCommands, PrecisionChosenInTheDialogShowsAtOnce)
{
    const testsupport::ScopedLocale russian(QLocale(QLocale::Russian, QLocale::Russia));
    Prepare({"update TDetails set Fx = 600.25"});
    Start();
    EXPECT_EQ(DataBase->TDetails.FieldByName("Fx").DisplayText(), "600");
    Run<TForm3>(&TForm1::N9Click, [](TForm3 &f) {
        f.ComboBox21->setCurrentIndex(2);
        emit f.ComboBox21->activated(2);
        f.Button1->click();
    });
    EXPECT_EQ(DataBase->TDetails.FieldByName("Fx").DisplayText(), "600,25");
    Stop();
}

TEST_F(SettingsCommands, ChangedHeadingShowsEverywhereAndIsKept)
{
    Start();
    Run<TWColumnTitles>(&TForm1::N47Click, [](TWColumnTitles &f) {
        EXPECT_EQ(f.windowTitle(), "Setting of the look of table of details");
        const qsizetype row = f.Fields.indexOf(&DataBase->TDetails.FieldByName("Fx"));
        ASSERT_GE(row, 0);
        f.Edits[row]->setText("Long side");
        f.Button2->click();
    });
    vcl::DBGrid &grid = *Form1->DBGrid3;
    EXPECT_EQ(grid.ColumnTitleText(grid.FindColumn("Fx")), "Long side");

    // The settings dialog: the Excel item's label, the value names, the template by name.
    Settings.Template.Vivspis = "%5%";
    Run<TForm3>(&TForm1::N9Click, [](TForm3 &f) {
        EXPECT_EQ(f.XlsLabel[2]->text(), "Long side:");
        EXPECT_EQ(f.cValue[0]->itemText(5), "Long side");
        EXPECT_EQ(f.TemplateEdit->text(), "%Long side%");
        f.Button2->click();
    });

    // The Excel export's headings.
    Settings.Xls.IsCaption = -1;
    QStringList opened;
    const excel::Opener previous = excel::SetOpener([&](const QString &fileName) {
        opened << fileName;
        return excel::Answered(true);
    });
    RunCommand(&TForm1::ToolButton17Click, TPlace::UnitMenu);
    excel::SetOpener(previous);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(testsupport::ReadXlsx(opened[0]).sheets.at(0).Value(1, Settings.Xls[2]), QVariant(QStringLiteral("Long side")));
    QFile::remove(opened[0]);

    // Kept through columns.ini for the next start.
    Stop();
    Start();
    EXPECT_EQ(DataBase->TDetails.FieldByName("Fx").DisplayLabel(), "Long side");
    Stop();
}

} // namespace

namespace {

// Pictures of every page of the settings dialog and of the headings dialog, in English and in
// Russian, for a person to look at: build folder, screenshots/settings-<language>-<page>.png and
// screenshots/columntitles-<language>.png (under xvfb-run with QT_QPA_PLATFORM=xcb for the
// desktop's own look).
class SettingsPictures : public SettingsCommands {
protected:
    void SetUp() override
    {
        SettingsCommands::SetUp();
        ASSERT_TRUE(QDir().mkpath(dir.filePath("program")));
        SetProgramFileName(dir.filePath("program/kortelo"));
        const QString source = qEnvironmentVariable("KORTELO_SOURCE_DIR") + "/resources/lang/kortelo.RUS";
        ASSERT_TRUE(QFile::copy(source, dir.filePath("program/kortelo.RUS")));
    }
    void TearDown() override
    {
        Stop();
        SetResourceModule(nullptr);
        SetProgramFileName(QString());
        SettingsCommands::TearDown();
    }
};

TEST_F(SettingsPictures, EveryPageInBothLanguages)
{
    QDir folder(qEnvironmentVariable("KORTELO_BUILD_DIR"));
    ASSERT_TRUE(folder.mkpath(QStringLiteral("screenshots")));
    folder.cd(QStringLiteral("screenshots"));
    for (const auto &[language, name] : {std::pair{1033, "en"}, std::pair{1049, "ru"}}) {
        win::IniFile ini(DataFile("kd.ini"));
        ini.WriteInteger("inter", "language", language);
        ini.UpdateFile();
        Start();
        Run<TForm3>(&TForm1::N9Click, [&, name = QString::fromLatin1(name)](TForm3 &f) {
            for (int page = 0; page < f.PageControl1->count(); ++page) {
                f.PageControl1->setCurrentIndex(page);
                QCoreApplication::processEvents();
                const QString file = folder.filePath(QStringLiteral("settings-%1-%2.png").arg(name).arg(page + 1));
                EXPECT_TRUE(f.grab().save(file)) << file.toStdString();
            }
            f.Button2->click();
        });
        Run<TWColumnTitles>(&TForm1::N47Click, [&, name = QString::fromLatin1(name)](TWColumnTitles &f) {
            QCoreApplication::processEvents();
            const QString file = folder.filePath(QStringLiteral("columntitles-%1.png").arg(name));
            EXPECT_TRUE(f.grab().save(file)) << file.toStdString();
            f.Button1->click();
        });
        Stop();
    }
}

} // namespace
