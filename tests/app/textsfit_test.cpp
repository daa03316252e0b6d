// Texts that fit, in English and in Russian: every window is as wide as its title needs, and the
// main window first opens wide enough for the columns of its three grids. Pictures of each go
// into build/screenshots (under xvfb-run with a window manager and QT_QPA_PLATFORM=xcb, with the
// window's frame and title).
#include "programfixture.h"

#include "app/languagewindows.h"
#include "platform/vcl/dblookupcombo.h"
#include "platform/vcl/forms.h"
#include "settings/language.h"
#include "settings/layouts.h"
#include "support/windowpicture.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QSet>

namespace {

QString BuiltFile(const QString &path) { return qEnvironmentVariable("KORTELO_BUILD_DIR") + "/" + path; }

// The title bar's text ("Language — Kortelo") in the title bar's font, drawn bold, with at least
// room for a close button on either side of it.
int TitleNeeds(const QWidget &window)
{
    QString title = window.windowTitle();
    if (!title.endsWith(QGuiApplication::applicationDisplayName()))
        title += QStringLiteral(" — ") + QGuiApplication::applicationDisplayName();
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(title) + 2 * metrics.height();
}

// Each column of the grid is as wide as its heading, as the header measures it, and as the text
// of each of its cells.
void ExpectColumnsFitTheirTexts(const vcl::DBGrid &grid)
{
    SCOPED_TRACE(grid.objectName().toStdString());
    const QFontMetrics metrics(grid.font());
    for (int column = 0; column < grid.ColumnCount(); ++column) {
        if (grid.isColumnHidden(column))
            continue;
        const int width = grid.columnWidth(column);
        EXPECT_GE(width, grid.horizontalHeader()->sectionSizeHint(column)) << grid.ColumnTitleText(column).toStdString();
        for (int row = 0; row < grid.model()->rowCount(); ++row) {
            const QString text = grid.model()->index(row, column).data().toString();
            EXPECT_GE(width, metrics.horizontalAdvance(text) + 4) << text.toStdString();
        }
    }
}

// Each lookup list shows every name of its list whole, however long the longest: the band dialogs
// are made at start-up, before the bands' database opens.
void ExpectLookupsShowTheirTextWhole(const QWidget &window)
{
    for (vcl::DBLookupComboBox *combo : window.findChildren<vcl::DBLookupComboBox *>()) {
        EXPECT_GT(combo->count(), 5) << combo->objectName().toStdString();
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = false;
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        for (int row = 0; row < combo->count(); ++row)
            EXPECT_GE(field.width(), combo->fontMetrics().horizontalAdvance(combo->itemText(row)))
                << combo->objectName().toStdString() << ": " << combo->itemText(row).toStdString();
    }
}

// Where the grid's last column ends, and whether the grid shows it.
bool ShowsEveryColumn(const vcl::DBGrid &grid) { return grid.horizontalHeader()->length() <= grid.viewport()->width(); }

// The program with the Russian and English files beside it, started in English or in Russian.
class TextsFit : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        ASSERT_TRUE(QDir().mkpath(dir.filePath("program")));
        SetProgramFileName(dir.filePath("program/kortelo"));
        for (const char *file : {"kortelo.RUS", "kortelo.ENU"})
            ASSERT_TRUE(QFile::copy(BuiltFile(QStringLiteral("src/app/") + file), dir.filePath("program/") + file));
    }
    void TearDown() override
    {
        Stop();
        SetResourceModule(nullptr);
        SetProgramFileName(QString());
        ProgramFixture::TearDown();
    }
    void StartIn(int language)
    {
        Install();
        AddArticle({{1, 716, 560}, {2, 716, 560}, {3, 568, 560}, {4, 568, 300}});
        // Sizes shown to the hundredth, in the user's decimal separator.
        Prepare({"update TDetails set Fx = Fx + 0.5, Fy = Fy + 0.25"});
        Prepare({"insert into TUnits (FZakaz, FName, FAmount, UID) values (2, 'Drawers', 12, 0)"});
        // A band with a long name, as a user may add one.
        db::Connection faces(QStringLiteral("faces"));
        faces.SetDatabaseName(facesPath);
        faces.Open();
        faces.Execute("insert into TFaces (FName, FLineType, FCadColor, FHight, FPrice) "
                      "values ('PVC Alder 2 mm, matt, for the doors', 1, 1, 2, 30)");
        win::IniFile ini(DataFile("kd.ini"));
        ini.WriteInteger("inter", "language", language);
        ini.WriteInteger("unit", "precision", 2);
        ini.UpdateFile();
        Start();
        DataBase->TUnits.Locate("FName", "Cabinet");
        QCoreApplication::processEvents();
    }
    static const char *Name(int language) { return language == 1049 ? "ru" : "en"; }
};

TEST_F(TextsFit, TheMainWindowFirstOpensWideEnoughForItsGrids)
{
    for (const int language : {1033, 1049}) {
        SCOPED_TRACE(Name(language));
        StartIn(language);
        // Orders and articles show every column whole, unless the screen is too small and the
        // left pane got half the window; the articles' quantity shows whole in Russian too.
        const bool narrowed = Form1->Panel1->width() >= Form1->width() / 2 - Form1->Splitter1->handleWidth();
        for (const vcl::DBGrid *grid : {Form1->DBGrid1, Form1->DBGrid2}) {
            EXPECT_TRUE(narrowed || ShowsEveryColumn(*grid)) << grid->objectName().toStdString();
            ExpectColumnsFitTheirTexts(*grid);
        }
        const int quantity = Form1->DBGrid2->FindColumn("FAmount");
        EXPECT_LE(Form1->DBGrid2->columnViewportPosition(quantity) + Form1->DBGrid2->columnWidth(quantity),
                  Form1->DBGrid2->viewport()->width());
        ExpectColumnsFitTheirTexts(*Form1->DBGrid3);
        // The details too, unless the screen has no room for them; the window lies on the screen.
        const QRect area = Form1->screen()->availableGeometry();
        EXPECT_TRUE(ShowsEveryColumn(*Form1->DBGrid3) || Form1->frameGeometry().width() > area.width() * 9 / 10)
            << Form1->width();
        EXPECT_TRUE(area.contains(Form1->geometry())) << Form1->x() << "," << Form1->y();
        EXPECT_TRUE(testsupport::SaveWindowPicture(*Form1, QStringLiteral("mainwindow-first-%1").arg(Name(language))));

        // A kept size stays as the user left it.
        Form1->resize(640, 480);
        Stop();
        SetResourceModule(nullptr);
        Start();
        EXPECT_EQ(Form1->size(), QSize(640, 480));
        Stop();
        SetResourceModule(nullptr);
        QFile::remove(DataFile("forms_properties.ini"));
    }
}

// Every window of the program, in English and after a switch to Russian at run time: the long-lived
// windows the program made and the windows made when they are needed.
TEST_F(TextsFit, EveryWindowIsAsWideAsItsTitle)
{
    StartIn(1033);
    QSet<QString> made;
    for (const int language : {1033, 1049}) {
        SCOPED_TRACE(Name(language));
        if (language == 1049)
            Form1->ChangeLanguage(1049);
        QList<QWidget *> windows;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window != Form1 && !TFormTexts(*window).ClassChain().isEmpty())
                windows << window;
        std::vector<std::unique_ptr<QWidget>> owned;
        for (const TTranslatedWindow &listed : TranslatedWindows()) {
            const bool exists = std::any_of(windows.begin(), windows.end(), [&](QWidget *w) {
                return TFormTexts(*w).ClassChain().constLast() == listed.className;
            });
            if (!exists && listed.className != QLatin1String("TForm1")) {
                owned.push_back(listed.create());
                windows << owned.back().get();
            }
        }
        for (QWidget *window : windows) {
            const QString name = TFormTexts(*window).ClassChain().constLast();
            SCOPED_TRACE(name.toStdString());
            made.insert(name);
            // The bands as the program has them while the user works (the wizard's window closes
            // them when it shows).
            if (!FaceData->TFaces.Active())
                FaceData->TFaces.Open();
            window->show();
            QCoreApplication::processEvents();
            EXPECT_GE(window->width(), TitleNeeds(*window)) << window->windowTitle().toStdString();
            if (name == QLatin1String("TWSetPokr") || name == QLatin1String("TWSetTypePokr"))
                ExpectLookupsShowTheirTextWhole(*window);
            EXPECT_TRUE(testsupport::SaveWindowPicture(*window, QStringLiteral("%1-%2").arg(name, Name(language))));
            window->hide();
        }
    }
    EXPECT_EQ(made.size(), qsizetype(TranslatedWindows().size() - 1));
}

} // namespace
