// The cutting-program export commands of the main window: every menu item and tool button
// reaches its export in the right mode, and the guards stop an export without details.
#include "platform/excel/excel.h"
#include "programfixture.h"
#include "platform/win/x11windows.h"
#include "support/databases.h"
#include "support/dbftables.h"
#include "support/xlsxreader.h"

#include <QSqlQuery>
#include <QToolButton>
#include <functional>

namespace {

class ExportCommands : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        Install();
        AddArticle({{1, 600, 400}});
        Prepare({"update TUnits set FAmount=3 where FKey=1"});
    }
    void Begin()
    {
        Start();
        Settings.Export.Correctface = false;
        Settings.Export.Addnametonum = false;
        Settings.Unit.Precision = 0;
        Settings.Tc3.Povorot = Settings.Dpl.Povorot = Settings.Astra.Povorot = 0;
    }
    QString Read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QStringLiteral("<missing>");
    }
};

TEST_F(ExportCommands, EveryCommandExportsTheOrderOrTheArticle)
{
    Begin();
    TForm1 &f = *Form1;
    const struct {
        std::function<void()> run;
        const char *file;
        const char *line; // %1 is the quantity: 3 for the order, 1 for the article
        int quantity;
    } cases[] = {
        {[&] { f.N6->trigger(); }, "a.tc3", "600 400 1 %1 0 Cabinet.1", 3},
        {[&] { f.MenuItem1->trigger(); }, "b.tc3", "600 400 1 %1 0 Cabinet.1", 3},
        {[&] { f.ToolButton24->click(); }, "c.tc3", "600 400 1 %1 0 Cabinet.1", 3},
        {[&] { f.Cutting31->trigger(); }, "d.tc3", "600 400 1 %1 0 Cabinet.1", 1},
        {[&] { f.Cutting32->trigger(); }, "e.tc3", "600 400 1 %1 0 Cabinet.1", 1},
        {[&] { f.ToolButton19->click(); }, "f.tc3", "600 400 1 %1 0 Cabinet.1", 1},
        {[&] { f.N21->trigger(); }, "a.txt", "Cabinet.1\t600\t/\\\t400\t\t*\t%1\t", 3},
        {[&] { f.MenuItem5->trigger(); }, "b.txt", "Cabinet.1\t600\t/\\\t400\t\t*\t%1\t", 3},
        {[&] { f.N33->trigger(); }, "c.txt", "Cabinet.1\t600\t/\\\t400\t\t*\t%1\t", 1},
        {[&] { f.N36->trigger(); }, "d.txt", "Cabinet.1\t600\t/\\\t400\t\t*\t%1\t", 1},
        {[&] { f.ExporttoBazisSoftcutting3->trigger(); }, "a.obl", "Cabinet.1\t600\t400\t%1\t", 3},
        {[&] { f.ExporttoBazisSoftcutting2->trigger(); }, "b.obl", "Cabinet.1\t600\t400\t%1\t", 3},
        {[&] { f.ExporttoBazisSoftcutting4->trigger(); }, "c.obl", "Cabinet.1\t600\t400\t%1\t", 1},
        {[&] { f.ExporttoBazisSoftcutting1->trigger(); }, "d.obl", "Cabinet.1\t600\t400\t%1\t", 1},
        {[&] { f.N51->trigger(); }, "e.txt", "Cabinet.1\t600\t400\t%1\t0\t1\t1\t1\t1", 3},
        {[&] { f.MenuItem3->trigger(); }, "f.txt", "Cabinet.1\t600\t400\t%1\t0\t1\t1\t1\t1", 3},
        {[&] { f.N52->trigger(); }, "g.txt", "Cabinet.1\t600\t400\t%1\t0\t1\t1\t1\t1", 1},
        {[&] { f.N50->trigger(); }, "h.txt", "Cabinet.1\t600\t400\t%1\t0\t1\t1\t1\t1", 1},
        {[&] { f.ExporttoCuttingOptimizationPro1->trigger(); }, "a.dbt", "600.000 400.000 %1 ", 3},
        {[&] { f.ExporttoCuttingOptimizationPro3->trigger(); }, "b.dbt", "600.000 400.000 %1 ", 3},
        {[&] { f.ExporttoCuttingOptimizationPro2->trigger(); }, "c.dbt", "600.000 400.000 %1 ", 1},
        {[&] { f.ExporttoCuttingOptimizationPro4->trigger(); }, "d.dbt", "600.000 400.000 %1 ", 1},
        {[&] { f.N34->trigger(); }, "a.axf", "dtl\tCabinet.1\t600\t400\t16\t0\t%1\t", 3},
        {[&] { f.MenuItem6->trigger(); }, "b.axf", "dtl\tCabinet.1\t600\t400\t16\t0\t%1\t", 3},
        {[&] { f.N35->trigger(); }, "c.axf", "dtl\tCabinet.1\t600\t400\t16\t0\t%1\t", 1},
        {[&] { f.N37->trigger(); }, "d.axf", "dtl\tCabinet.1\t600\t400\t16\t0\t%1\t", 1},
    };
    for (const auto &c : cases) {
        const QString path = dir.path() + QLatin1Char('/') + QLatin1String(c.file);
        dialogs->AnswerFile(path);
        c.run();
        EXPECT_TRUE(Read(path).contains(QString::fromLatin1(c.line).arg(c.quantity))) << c.file << ": "
                                                                                      << Read(path).toStdString();
    }
    EXPECT_EQ(dialogs->Texts(vcl::DialogKind::Error), QStringList());
    EXPECT_EQ(dialogs->PendingAnswers(), 0);
}

TEST_F(ExportCommands, NothingHappensWithoutDetailsInTheCurrentArticle)
{
    // "A" sorts before "Cabinet" and is the current article.
    Prepare({"insert into TUnits (FKey, FZakaz, FName, FAmount, UID) values (5, 2, 'A', 1, 0)"});
    Begin();
    ASSERT_EQ(DataBase->TUnits.FieldByName(QStringLiteral("FName")).AsString(), "A");
    TForm1 &f = *Form1;
    for (QAction *item : {f.N6, f.Cutting31, f.N21, f.N33, f.ExporttoBazisSoftcutting3, f.ExporttoBazisSoftcutting4,
                          f.N51, f.N52, f.ExporttoCuttingOptimizationPro1, f.ExporttoCuttingOptimizationPro2, f.N34,
                          f.N35, f.Excel2, f.Excel3, f.gg1, f.tt1, f.TollekExport1, f.N2dp2, f.N2dp3,
                          f.WoodySawyer162, f.WoodySawyer163})
        item->trigger();
    EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->Texts().join('|').toStdString();
}

TEST_F(ExportCommands, TwoDPlaceProjectCommandsExportTheOrderOrTheArticle)
{
    struct NoWindows : win::WindowSystem {
        QList<win::TopLevelWindow> TopLevelWindows() override { return {}; }
        void SetForegroundWindow(quint64) override {}
    } noWindows;
    win::SetWindowSystem(&noWindows);
    Begin();
    Settings.Dlp.ExePath = testsupport::Make2DPlaceFolder(dir.path() + "/2dplace", {}, {});
    TForm1 &f = *Form1;
    const struct {
        QAction *item;
        const char *file;
        const char *quantity;
    } cases[] = {{f.N2dp2, "a", "3"}, {f.MenuItem4, "b", "3"}, {f.N2dp3, "c", "1"}, {f.N2dp1, "d", "1"}};
    for (const auto &c : cases) {
        const QString path = dir.path() + QLatin1Char('/') + QLatin1String(c.file);
        dialogs->AnswerFile(path + ".2dp");
        c.item->trigger();
        EXPECT_EQ(testsupport::ReadDbf(path + ".dbf"),
                  (QList<QStringList>{{"Cabinet.1", "600", "400", c.quantity, "0", "1", "2", "3", "4", "1"}}))
            << c.file;
    }
    win::SetWindowSystem(nullptr);
    EXPECT_EQ(dialogs->Texts(vcl::DialogKind::Error), QStringList());
}

TEST_F(ExportCommands, SawyerCommandsExportTheOrderOrTheArticle)
{
    Begin();
    Settings.Sawyer.Mdb = testsupport::CopyBuiltDatabase(QStringLiteral("woody.mdb"), dir.path());
    TForm1 &f = *Form1;
    const struct {
        QAction *item;
        int quantity;
    } cases[] = {{f.WoodySawyer162, 3}, {f.WoodySawyer163, 1}, {f.WoodySawyer1, 3}, {f.WoodySawyer161, 1}};
    for (const auto &c : cases) {
        c.item->trigger();
        db::Connection woody(QStringLiteral("WoodyCheck"));
        woody.SetDatabaseName(Settings.Sawyer.Mdb);
        woody.Open();
        QSqlQuery rows(woody.Database());
        ASSERT_TRUE(rows.exec(QStringLiteral("select Cipher, Qdet from Details")));
        ASSERT_TRUE(rows.next());
        EXPECT_EQ(rows.value(0).toString(), "Cabinet.1");
        EXPECT_EQ(rows.value(1).toInt(), c.quantity) << c.item->objectName().toStdString();
        EXPECT_FALSE(rows.next());
    }
    EXPECT_EQ(dialogs->Texts(), QStringList());
}

TEST_F(ExportCommands, ExcelCommandsReachTheirExports)
{
    Begin();
    for (int n = 0; n < TXlsSettings::Count; ++n)
        Settings.Xls[n] = n <= 7 ? n + 1 : n + 2;
    Settings.Xls.IsCaption = 1;
    QStringList opened, written;
    const excel::Opener previous = excel::SetOpener([&](const QString &fileName) {
        opened << fileName;
        written << fileName;
        return true;
    });
    TForm1 &f = *Form1;
    // Column and value that tell the export and its mode apart: the plain export's quantity
    // (column 5), the detailed layout's first column (code in the order, number in the article).
    const struct {
        QAction *item;
        QToolButton *button;
        int column;
        QVariant value;
    } cases[] = {{f.Excel2, f.ToolButton27, 5, 3.0},
                 {f.Excel3, f.ToolButton17, 5, 1.0},
                 {f.gg1, nullptr, 1, QStringLiteral("Cabinet.1")},
                 {f.tt1, nullptr, 1, 1.0}};
    for (const auto &c : cases) {
        opened.clear();
        c.item->trigger();
        if (c.button)
            c.button->click();
        ASSERT_EQ(opened.size(), c.button ? 2 : 1) << c.item->objectName().toStdString();
        for (const QString &file : opened)
            EXPECT_EQ(testsupport::ReadXlsx(file).sheets.at(0).Value(2, c.column), c.value)
                << c.item->objectName().toStdString();
    }
    // Without the template beside the program the template export fails with the message.
    opened.clear();
    f.TollekExport1->trigger();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(dialogs->Texts(), QStringList{"Failure to run Excel!!!"});
    excel::SetOpener(previous);
    for (const QString &file : written)
        QFile::remove(file);
}

// The exports walk the articles and details without the grids following each row, and the
// grids stay on the rows they were on.
TEST_F(ExportCommands, ExportsLeaveTheGridsWhereTheyWere)
{
    Prepare({"insert into TUnits (FKey, FZakaz, FName, FAmount, UID) values (5, 2, 'Box', 2, 0)",
             "insert into TDetails (FUnits, FNum, Fx, Fy, FAmount, Fh, FDSP) values (5, 1, 300, 200, 1, 16, 1)",
             "insert into TDetails (FUnits, FNum, Fx, Fy, FAmount, Fh, FDSP) values (5, 2, 310, 210, 1, 16, 1)",
             "insert into TDetails (FUnits, FNum, Fx, Fy, FAmount, Fh, FDSP) values (1, 2, 500, 300, 1, 16, 1)",
             "insert into TDetails (FUnits, FNum, Fx, Fy, FAmount, Fh, FDSP) values (1, 3, 400, 200, 1, 16, 1)"});
    Begin();
    const excel::Opener previous = excel::SetOpener([](const QString &fileName) {
        QFile::remove(fileName);
        return true;
    });
    TForm1 &f = *Form1;
    ASSERT_TRUE(DataBase->TUnits.Locate(QStringLiteral("FName"), QStringLiteral("Cabinet")));
    DataBase->TDetails.SetRecNo(2);
    QCoreApplication::processEvents();
    const int articleRow = f.DBGrid2->currentIndex().row();
    ASSERT_EQ(articleRow, DataBase->TUnits.RecNo() - 1);
    ASSERT_EQ(f.DBGrid3->currentIndex().row(), 1);
    int moves = 0;
    for (db::DataSource *source : {&DataBase->SUnits, &DataBase->SDetails})
        QObject::connect(source, &db::DataSource::scrolled, f.DBGrid3, [&] { ++moves; });
    const struct {
        QAction *item;
        const char *file; // empty for the spreadsheets
    } cases[] = {{f.N6, "a.tc3"},    {f.Cutting31, "b.tc3"},
                 {f.N21, "a.txt"},   {f.N33, "b.txt"},
                 {f.ExporttoBazisSoftcutting3, "a.obl"}, {f.ExporttoBazisSoftcutting4, "b.obl"},
                 {f.N51, "c.txt"},   {f.N52, "d.txt"},
                 {f.ExporttoCuttingOptimizationPro1, "a.dbt"}, {f.ExporttoCuttingOptimizationPro2, "b.dbt"},
                 {f.N34, "a.axf"},   {f.N35, "b.axf"},
                 {f.Excel2, ""},     {f.Excel3, ""},
                 {f.gg1, ""},        {f.tt1, ""}};
    for (const auto &c : cases) {
        if (*c.file)
            dialogs->AnswerFile(dir.path() + QLatin1Char('/') + QLatin1String(c.file));
        moves = 0;
        c.item->trigger();
        QCoreApplication::processEvents();
        const std::string name = c.item->objectName().toStdString();
        EXPECT_EQ(moves, 0) << name;
        EXPECT_EQ(DataBase->TUnits.FieldByName(QStringLiteral("FName")).AsString(), "Cabinet") << name;
        EXPECT_EQ(DataBase->TDetails.RecNo(), 2) << name;
        EXPECT_EQ(f.DBGrid2->currentIndex().row(), articleRow) << name;
        EXPECT_EQ(f.DBGrid3->currentIndex().row(), 1) << name;
    }
    excel::SetOpener(previous);
    EXPECT_EQ(dialogs->Texts(vcl::DialogKind::Error), QStringList());
}

} // namespace

// The personal export commands call the library with the current keys, the order command also
// without articles, the article command only with one.
TEST_F(ExportCommands, PersonalExportCallsTheLibraryWithTheCurrentKeys)
{
    const QString log = dir.path() + QStringLiteral("/calls.log");
    qputenv("KORTELO_TEST_EXPORT_LOG", QFile::encodeName(log));
    Begin();
    Settings.Personal.ExportDll = QStringLiteral(KORTELO_TEST_USEREXPORT);
    TForm1 &f = *Form1;
    f.N45->trigger();
    f.N46->trigger();
    dialogs->Answer(true);
    f.ToolButton14->click(); // deleting the only article leaves the order empty
    f.N46->trigger();
    f.N45->trigger();
    qunsetenv("KORTELO_TEST_EXPORT_LOG");
    EXPECT_EQ(Read(log), QStringLiteral("ExportZakaz 2 1\nExportUnit 2 1\nExportZakaz 2 0\n"));
    EXPECT_EQ(dialogs->Texts(vcl::DialogKind::Error), QStringList());
}
