// The Marvold, BazisSoft, 2D-Place text, CuttingOptimizationPro and Astra exports of the sample
// order (see exportfixture.h).
#include "export/astra.h"
#include "export/bazissoft.h"
#include "export/marvold.h"
#include "export/optimizationpro.h"
#include "exportfixture.h"
#include "platform/win/sysutils.h"
#include "support/filesizelimit.h"
#include "support/locales.h"

#include <QDir>
#include <QLocale>
#include <functional>

namespace {

using TextExports = ExportFixture;

// Opens the material query of the order or of the current article for as long as it lives.
struct OpenMaterials {
    // The whole order uses VZDSP with the order key 2. A single article uses VUDSP with the key of
    // the current TUnits row, so SelectArticle has to be called before this object is made.
    explicit OpenMaterials(bool wholeOrder) : query(wholeOrder ? DataBase->VZDSP : DataBase->VUDSP)
    {
        // Closed before the parameter is set, so that Open runs the query with the new value.
        query.Close();
        if (wholeOrder)
            query.SetParam(QStringLiteral("pzakaz"), 2);
        else
            query.SetParam(QStringLiteral("punit"), DataBase->TUnits.FieldByName(QStringLiteral("FKey")).AsInteger());
        query.Open();
    }
    ~OpenMaterials() { query.Close(); }
    // A reference to the shared query in DataBase, not a query of its own: two of these objects
    // for the same scope would close and reopen each other's rows.
    db::Query &query;
};

TEST_F(TextExports, MarvoldLearnsTheBandKindsPerMaterialAlongTheOrder)
{
    dialogs->AnswerFile(Path("order.txt"));
    ExportMarvold(saveDialog, true);
    // L7.1's band "ABS 1" is a third band of Oak 16: no mark, its name nowhere.
    EXPECT_EQ(Read(Path("order.txt")),
              Lines({"Order Name:\tClient 1\t\t\t\t\t\t\t\t\t", "Номер заказа:\t2024-17\t\t\t\t\t\t\t\t\t",
                     "K12.3\t600\t//\t400\t\\\t*\t6\tOak 16\t\tABS 2\tABS 0.4",
                     "K12.5\t500\t\t300\t\t*\t3\tWhite 18\t\t\t",
                     "L7.1\t700\t\t350\t\t*\t8\tOak 16\t\tABS 2\tABS 0.4"}));
    // The folder is remembered, without the file name.
    EXPECT_EQ(Settings.Mrv.Path, dir.path());
    EXPECT_EQ(dialogs->shown.last().file.filterIndex, 1);
}

TEST_F(TextExports, MarvoldArticleLearnsFromItsOwnDetails)
{
    // With L7 exported alone, ABS 1 is the first band met with Oak 16, so it now gets the mark "/"
    // that it lacks in the export of the whole order.
    SelectArticle("L7");
    dialogs->AnswerFile(Path("l7.txt"));
    ExportMarvold(saveDialog, false);
    const QStringList lines = Read(Path("l7.txt")).split("\r\n");
    // Two heading lines, one detail and the empty piece after the last line break make four.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[2], "L7.1\t700\t/\t350\t\t*\t4\tOak 16\t\tABS 1\t");
}

TEST_F(TextExports, BazisSoftWritesOneFilePerMaterialOrTheChosenFile)
{
    Settings.Export.Addnametonum = true;
    // For a whole order the answer supplies just the beginning of the names: both endings are
    // stripped, whatever their case, and the material is added, giving "a_Oak 16.obl".
    dialogs->AnswerFile(Path("a.OBL.obl"));
    {
        OpenMaterials materials(true);
        ExportBazisSoft(saveDialog, materials.query, true);
    }
    EXPECT_EQ(Read(Path("a_Oak 16.obl")),
              Lines({"Материал\tOak 16\t", "K12.3 Door\t600\t400\t6\t", "L7.1 Shelf\t700\t350\t8\t"}));
    // K12.5 has no type, so the space that separates number and type ends the field.
    EXPECT_EQ(Read(Path("a_White 18.obl")), Lines({"Материал\tWhite 18\t", "K12.5 \t500\t300\t3\t"}));
    EXPECT_FALSE(QFile::exists(Path("a.OBL.obl")));
    EXPECT_EQ(Settings.Bazis.Path, dir.path());

    // The article is selected before OpenMaterials is made, because its constructor reads the
    // current article.
    SelectArticle("L7");
    dialogs->AnswerFile(Path("l7.obl"));
    {
        OpenMaterials materials(false);
        ExportBazisSoft(saveDialog, materials.query, false);
    }
    // A single article goes into the chosen file itself, with the detail's own quantity of 4
    // instead of the 8 of the whole order.
    EXPECT_EQ(Read(Path("l7.obl")), Lines({"Материал\tOak 16\t", "L7.1 Shelf\t700\t350\t4\t"}));
    // The two material files of the order and the file of the article.
    EXPECT_EQ(QDir(dir.path()).entryList({"*.obl"}).size(), 3);
}

TEST_F(TextExports, BazisSoftMaterialFileStaysInTheChosenFolder)
{
    EXPECT_EQ(BazisSoftMaterialFile("/x/order12.obl", "Oak 16"), "/x/order12_Oak 16.obl");
    EXPECT_EQ(BazisSoftMaterialFile("/x/a.OBL.obl", "W"), "/x/a_W.obl");
    // A material name holding a path separator of either kind is refused with an exception, since
    // it could lead out of the chosen folder.
    EXPECT_THROW(BazisSoftMaterialFile("/x/a.obl", "../../etc/x"), win::FileError);
    EXPECT_THROW(BazisSoftMaterialFile("/x/a.obl", "a\\b"), win::FileError);
}

TEST_F(TextExports, TwoDPlaceTextFlagsTheBandedEdges)
{
    // This value is written as the fifth column of each line; the four columns after it are the
    // edge flags. L7.1 has one band and so a single 1 among them.
    Settings.Dpl.Povorot = 1;
    dialogs->AnswerFile(Path("order.txt"));
    Export2DPlaceText(saveDialog, true);
    EXPECT_EQ(Read(Path("order.txt")), Lines({"K12.3\t600\t400\t6\t1\t1\t1\t1\t0", "K12.5\t500\t300\t3\t1\t0\t0\t0\t0",
                                              "L7.1\t700\t350\t8\t1\t0\t1\t0\t0"}));
    EXPECT_EQ(Settings.Dpl.Path, dir.path());
}

TEST_F(TextExports, CuttingOptimizationProWritesElevenLinesPerDetail)
{
    // German would write a decimal comma. The expected lines have a point, as in 500.250, so the
    // format must not follow the default locale.
    QLocale::setDefault(QLocale(QLocale::German));
    dialogs->AnswerFile(Path("order.dbt"));
    ExportCuttingOptimizationPro(saveDialog, true);
    // The default locale is shared by the whole process and is put back before the checks.
    QLocale::setDefault(QLocale::c());
    // The third line is the number of details. A detail then takes a line of size, quantity and
    // material, a "0", its code, four band names and four band thicknesses, eleven in all; a bare
    // edge gives an empty name and the thickness "0".
    EXPECT_EQ(Read(Path("order.dbt")),
              Lines({"3", "1", "3",
                     "600.000 400.000 6 Oak 16", "0", "K12.3", "ABS 2", "", "ABS 2", "ABS 0.4", "2.000", "0", "2.000", "0.400",
                     "500.250 300.000 3 White 18", "0", "K12.5", "", "", "", "", "0", "0", "0", "0",
                     "700.000 350.000 8 Oak 16", "0", "L7.1", "ABS 1", "", "", "", "1.000", "0", "0", "0",
                     "Client 1", "[null]", "[null]", "[null]"}));
    EXPECT_EQ(dialogs->shown.last().file.filterIndex, 7);

    SelectArticle("K12");
    dialogs->AnswerFile(Path("k12.dbt"));
    ExportCuttingOptimizationPro(saveDialog, false);
    // For one article the count falls to 2 and the quantity is 2, not the 6 of the order.
    EXPECT_EQ(Read(Path("k12.dbt")).split("\r\n").mid(0, 4), QStringList({"3", "1", "2", "600.000 400.000 2 Oak 16"}));
}

TEST_F(TextExports, AstraTextGroupsRunsOfAMaterialPerArticle)
{
    // Appears between thickness and quantity in the dtl lines, as the 2 in "16, 2, 6".
    Settings.Astra.Povorot = 2;
    dialogs->AnswerFile(Path("cut.XML")); // not exactly ".xml": the text form
    ExportAstra(saveDialog, true);
    // Oak 16 opens two blocks: a block ends when the material changes, and L7 starts its own even
    // though K12 used the same material. A detail with a band gets four band columns, empty for
    // bare edges, while K12.5 without bands ends after its quantity.
    EXPECT_EQ(Read(Path("cut.XML")),
              Lines({"ord_begin\t2024-17\tClient 1", "mat_begin\tOak 16", "dtl\tK12.3\t600\t400\t16\t2\t6\tABS 2\tABS 2\tABS 0.4\t",
                     "mat_end", "mat_begin\tWhite 18", "dtl\tK12.5\t500\t300\t16\t2\t3", "mat_end", "mat_begin\tOak 16",
                     "dtl\tL7.1\t700\t350\t16\t2\t8\tABS 1\t\t\t", "mat_end", "ord_end"}));
    EXPECT_EQ(Settings.Astra.Path, dir.path());
}

TEST_F(TextExports, AstraXmlUsesTheLocaleDecimalSeparator)
{
    SelectArticle("K12");
    saveDialog.fileName = QStringLiteral("last.xml");
    dialogs->AnswerFile(Path("k12.xml"));
    // Unlike the CuttingOptimizationPro file, this one follows the default locale, so 500.25 is
    // written as "500,25".
    QLocale::setDefault(QLocale(QLocale::German));
    ExportAstra(saveDialog, false);
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(dialogs->shown.last().file.fileName, "last.xml"); // the name of the previous use is offered
    // The part number is the detail number alone, with the article in "assembly". A part with a
    // band lists four edges, the bare one with an empty name; a part without bands has no child
    // elements.
    EXPECT_EQ(Read(Path("k12.xml")).toStdString(), std::string(
              "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
              "<data><data_order name=\"2024-17\"><list_materials>"
              "<material name=\"Oak 16\" type=\"Material\"><list_parts>"
              "<part number=\"3\" length=\"600\" width=\"400\" thick=\"16\" quantity=\"2\" fibre=\"0\" assembly=\"K12\">"
              "<adge name=\"ABS 2\"/><adge name=\"ABS 2\"/><adge name=\"ABS 0.4\"/><adge name=\"\"/></part>"
              "</list_parts></material><material name=\"White 18\" type=\"Material\"><list_parts>"
              "<part number=\"5\" length=\"500,25\" width=\"300\" thick=\"16\" quantity=\"1\" fibre=\"0\" assembly=\"K12\"/>"
              "</list_parts></material></list_materials></data_order></data>\r\n"));
}

TEST_F(TextExports, AstraXmlFailureIsReported)
{
    // The folder "missing" does not exist, so the file cannot be created.
    dialogs->AnswerFile(Path("missing/x.xml"));
    ExportAstra(saveDialog, true);
    EXPECT_EQ(dialogs->Texts(vcl::DialogKind::Message), QStringList{"Export failed!"});
}

// An export over a file of an earlier one on a disk that runs full: the earlier file stays as it
// was, never cut short, and the user is told which file and why.
TEST_F(TextExports, AFullDiskKeepsTheEarlierExportFile)
{
    const testsupport::ScopedCLocale english(LC_MESSAGES, "C"); // the system's reasons read in English
    const QString path = Path("order.txt");
    const QByteArray earlier = "an earlier export\r\n";
    struct Case {
        const char *what;
        std::function<void()> run;
        QString message; // shown by the export itself; empty: its error goes to the command
    };
    const Case cases[] = {
        {"Marvold", [&] { ExportMarvold(saveDialog, true); }, {}},
        {"2D-Place text", [&] { Export2DPlaceText(saveDialog, true); }, {}},
        {"CuttingOptimizationPro", [&] { ExportCuttingOptimizationPro(saveDialog, true); }, {}},
        {"Astra XML", [&] { ExportAstraXml(path, true); }, "Export failed!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each case, so that every export starts from the same earlier file.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(earlier);
        file.close();
        dialogs->shown.clear();
        // The Astra XML case passes its path directly and opens no dialog, so an answer queued for
        // it would be left unused.
        if (c.message.isEmpty())
            dialogs->AnswerFile(path);
        QString error;
        {
            // The limit equals the 19 bytes of the earlier file, so that much can still be written
            // but a complete export cannot. The block ends the limit before the checks run.
            const testsupport::FileSizeLimit full(earlier.size());
            try {
                c.run();
            } catch (const win::FileError &e) {
                // The text exports let their file error out to the caller, so it is caught here;
                // the XML export reports the failure itself, and the error stays empty.
                error = e.Message();
            }
        }
        if (c.message.isEmpty())
            EXPECT_EQ(error.toStdString(), ("Cannot create file \"" + path + "\". File too large").toStdString());
        else
            EXPECT_EQ(dialogs->Texts(vcl::DialogKind::Message), QStringList{c.message});
        EXPECT_EQ(Bytes(path), earlier);
    }
}

} // namespace
