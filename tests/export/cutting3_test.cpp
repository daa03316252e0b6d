// The Cutting3 export and the frame every cutting-program export shares.
#include "export/cutting3.h"
#include "exportfixture.h"

#include <QDir>
#include <QLocale>

namespace {

class Cutting3Export : public ExportFixture {
protected:
    // Runs the export with the material query of the order or of the current article.
    void Export(bool wholeOrder)
    {
        db::Query &materials = wholeOrder ? DataBase->VZDSP : DataBase->VUDSP;
        materials.Close();
        if (wholeOrder)
            materials.SetParam(QStringLiteral("pzakaz"), 2);
        else
            materials.SetParam(QStringLiteral("punit"), DataBase->TUnits.FieldByName(QStringLiteral("FKey")).AsInteger());
        materials.Open();
        ExportCutting3(saveDialog, materials, wholeOrder);
        materials.Close();
    }
};

TEST(Cutting3SheetCount, RoundsTheAreaAndDividesByTwiceTheSheet)
{
    const struct {
        double area;
        int width, height, k, expected;
    } cases[] = {
        {5.2, 2800, 2070, 1, 2},  // 15 div 11 + 1
        {2.5, 2800, 2070, 1, 1},  // 2.5 rounds to 2
        {3.5, 2800, 2070, 1, 2},  // 3.5 rounds to 4: 12 div 11 + 1
        {5.2, 2800, 2070, 3, 5},  // an article of quantity 3: 45 div 11 + 1
        {5.2, 0, 0, 1, 1},        // no sheet size: no divisor
        {40, 600, 800, 1, 1},     // a sheet under half a square metre likewise
    };
    for (const auto &c : cases)
        EXPECT_EQ(Cutting3SheetCount(c.area, c.width, c.height, c.k), c.expected) << c.area << " k=" << c.k;
}

TEST_F(Cutting3Export, OrderMultipliesQuantitiesAndWalksEveryArticle)
{
    Settings.Tc3.Povorot = 1;
    QLocale::setDefault(QLocale(QLocale::German)); // a decimal comma changes nothing
    dialogs->AnswerFile(Path("order.tc3"));
    Export(true);
    QLocale::setDefault(QLocale::c());

    EXPECT_EQ(Read(Path("order.tc3")), Lines({"[Material]", "2750 1830 1 1 0 0 0 0 0 Oak 16",
                                              "2800 2070 7 1 0 0 0 0 0 White 18", "[Detail]", "600 400 1 6 1 K12.3",
                                              "500.25 300 7 3 1 K12.5", "700 350 1 8 1 L7.1"}));
    EXPECT_EQ(DataBase->TUnits.FieldByName(QStringLiteral("FName")).AsString(), "K12"); // back on the article it started on
    const vcl::FileDialogOptions &asked = dialogs->shown.last().file;
    EXPECT_EQ(asked.filterIndex, 2);
    EXPECT_EQ(asked.defaultExt, "tc3");
    EXPECT_EQ(Settings.Tc3.Path, dir.path() + "/");
}

TEST_F(Cutting3Export, ArticleKeepsItsOwnQuantitiesAndLabelsWithTheType)
{
    Settings.Export.Addnametonum = true;
    SelectArticle("K12");
    dialogs->AnswerFile(Path("k12.tc3"));
    Export(false);
    // Sheets of the article times its quantity 3: 0.48 m2 rounds to 0, 0.15 m2 to 0.
    EXPECT_EQ(Read(Path("k12.tc3")), Lines({"[Material]", "2750 1830 1 1 0 0 0 0 0 Oak 16",
                                            "2800 2070 7 1 0 0 0 0 0 White 18", "[Detail]", "600 400 1 2 0 K12.3 Door",
                                            "500.25 300 7 1 0 K12.5 "}));
}

TEST_F(Cutting3Export, WritesWindows1251WithCrLf)
{
    SelectArticle("K12");
    DataBase->TUnits.Edit();
    DataBase->TUnits.FieldByName(QStringLiteral("FName")).SetAsString(QStringLiteral("Шкаф"));
    DataBase->TUnits.Post();
    dialogs->AnswerFile(Path("k12.tc3"));
    Export(false);
    EXPECT_EQ(Bytes(Path("k12.tc3")), QByteArray("[Material]\r\n2750 1830 1 1 0 0 0 0 0 Oak 16\r\n"
                                                 "2800 2070 7 1 0 0 0 0 0 White 18\r\n[Detail]\r\n"
                                                 "600 400 1 2 0 \xd8\xea\xe0\xf4.3\r\n500.25 300 7 1 0 \xd8\xea\xe0\xf4.5\r\n"));
}

TEST_F(Cutting3Export, CancelWritesNothingAndKeepsTheFolder)
{
    Settings.Tc3.Path = QStringLiteral("/old/");
    dialogs->AnswerFile(QString());
    Export(true);
    EXPECT_EQ(Settings.Tc3.Path, "/old/");
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.tc3"}).isEmpty());
}

TEST_F(Cutting3Export, UnwritableFileRaisesAndKeepsTheNewFolder)
{
    dialogs->AnswerFile(Path("missing/x.tc3"));
    EXPECT_THROW(Export(true), win::FileError);
    EXPECT_EQ(Settings.Tc3.Path, dir.path() + "/missing/");
}

} // namespace
