// Names that would break a text export (formatting characters, control characters, characters
// windows-1251 lacks) written into every format, and BazisSoft materials of one name.
#include "export/astra.h"
#include "export/bazissoft.h"
#include "export/cutting3.h"
#include "export/marvold.h"
#include "export/optimizationpro.h"
#include "exportfixture.h"
#include "settings/messages.h"

#include <QDir>

namespace {

// These tests compare exports made after a renaming with exports of the untouched sample.
// ExportAll first writes the sample order into a base folder, then Rename puts one awkward name
// into the article, detail type, band, material and client records and ExportAll runs again. The
// expected text of a file is its base copy with the sample names replaced by the form the format
// should show, so a stray tab, line break or lost character shows up as a difference.
class ExportNames : public ExportFixture {
protected:
    // The sample's names of article K12, its detail type, its band, its material and the client.
    const QStringList sampleNames{"K12", "Door", "ABS 2", "Oak 16", "Client 1"};

    // The article code holds ten characters; an "A" in front keeps it before L7.
    static QString ArticleCode(const QString &name) { return ("A" + name).left(10); }

    // Writes the name into both databases by key with plain SQL, behind the back of the open
    // tables. They are therefore closed and opened again through OpenOrderTables; otherwise the
    // next export could still work from rows loaded before the update.
    void Rename(const QString &name)
    {
        // An apostrophe is doubled so that it stays inside the SQL literal: O'k becomes 'O''k'.
        const auto quoted = [](const QString &text) { return "'" + QString(text).replace("'", "''") + "'"; };
        Run(DataBase->ADOConnect, {"update TUnits set FName=" + quoted(ArticleCode(name)) + " where FKey=10",
                                   "update TDetails set FType=" + quoted(name) + " where FUnits=10 and FNum=3",
                                   "update TZakaz set FClient=" + quoted(name) + " where FKey=2"});
        Run(FaceData->FaceConnect, {"update TFaces set FName=" + quoted(name) + " where FKey=2",
                                    "update TDSP set FName=" + quoted(name) + " where FKey=1"});
        for (db::Table *table : {&FaceData->TFaces, &FaceData->TDSP, &DataBase->TDetails, &DataBase->TUnits,
                                 &DataBase->TZakaz})
            table->Close();
        testsupport::OpenOrderTables(*FaceData, *DataBase);
    }

    // Every text format and the Astra XML of the whole order into folder/.
    void ExportAll(const QString &folder)
    {
        QDir().mkpath(folder);
        const auto file = [&folder](const char *name) { return folder + QLatin1Char('/') + QLatin1String(name); };
        // The answer has to be queued before its export runs, because the export takes its file
        // from the dialog.
        dialogs->AnswerFile(file("marvold.txt"));
        ExportMarvold(saveDialog, true);
        dialogs->AnswerFile(file("place.txt"));
        Export2DPlaceText(saveDialog, true);
        dialogs->AnswerFile(file("pro.dbt"));
        ExportCuttingOptimizationPro(saveDialog, true);
        dialogs->AnswerFile(file("astra.txt"));
        ExportAstra(saveDialog, true);
        // The same function as the call before; the .xml ending of the answer is what selects the
        // XML form.
        dialogs->AnswerFile(file("astra.xml"));
        ExportAstra(saveDialog, true);
        db::Query &materials = DataBase->VZDSP;
        // The material query is closed before its parameter changes, so that Open runs it for the
        // order with key 2, the one Rename changes too.
        materials.Close();
        materials.SetParam(QStringLiteral("pzakaz"), 2);
        materials.Open();
        dialogs->AnswerFile(file("cut.tc3"));
        ExportCutting3(saveDialog, materials, true);
        materials.Close();
    }
};

TEST_F(ExportNames, EveryFormatShowsTheNameAsOneFieldOnOneLine)
{
    // The BazisSoft test shows what this setting does: "K12.3 Door" in place of "K12.3".
    Settings.Export.Addnametonum = true;
    ExportAll(Path("base"));
    const QStringList files = QDir(Path("base")).entryList(QDir::Files);
    // The list drives the comparison loop below, so an export that wrote no file would go
    // unchecked without this count: five text files and one XML.
    ASSERT_EQ(files.size(), 6);

    const struct {
        QString name;
        QString text, article;       // in the text formats
        QString xml, xmlArticle;     // in the XML
    } cases[] = {
        {"K{1}\\P2", "K{1}\\P2", "AK{1}\\P2", "K{1}\\P2", "AK{1}\\P2"},
        {"Say \"hi\" \\ ok", "Say \"hi\" \\ ok", "ASay \"hi\" ", "Say &quot;hi&quot; \\ ok", "ASay &quot;hi&quot; "},
        {"a^b", "a^b", "Aa^b", "a^b", "Aa^b"},
        {"a\rb\nc\td", "a b c d", "Aa b c d", "a&#13;b&#10;c&#9;d", "Aa&#13;b&#10;c&#9;d"},
        {"Ель 木", "Ель ?", "AЕль ?", "Ель &#26408;", "AЕль &#26408;"},
    };
    for (const auto &c : cases) {
        Rename(c.name);
        // The index of the case names its folder, x0 to x4, so no case reads files of another.
        const QString folder = Path("x") + QString::number(&c - cases);
        dialogs->shown.clear();
        ExportAll(folder);
        QStringList messages;
        for (const QString &name : files) {
            const bool xml = name.endsWith(".xml");
            QString expected = Read(Path("base") + "/" + name);
            int replaced = 0;
            for (const QString &sample : sampleNames) {
                const QString shown = sample == "K12" ? (xml ? c.xmlArticle : c.article) : (xml ? c.xml : c.text);
                // Counted before the replacement, while the sample name can still be found. The
                // one name with a "?" holds a single such character, so occurrences of the name
                // equal characters replaced. The XML forms have no "?", so the XML file adds no
                // message.
                if (shown.contains('?'))
                    replaced += expected.count(sample);
                expected.replace(sample, shown);
            }
            EXPECT_EQ(Read(folder + "/" + name).toStdString(), expected.toStdString()) << name.toStdString();
            if (replaced > 0)
                messages << FormatMsg(msg::MsgCharactersReplaced, {replaced});
        }
        // One message after each export that replaced characters.
        QStringList sorted = dialogs->Texts(vcl::DialogKind::Message);
        // The expected messages follow the directory listing and the shown ones follow the order
        // of calls in ExportAll, so both are sorted before they are compared.
        sorted.sort();
        messages.sort();
        EXPECT_EQ(sorted, messages) << c.text.toStdString();
    }
}

TEST_F(ExportNames, BazisSoftMaterialsOfOneNameGetFilesOfTheirOwn)
{
    // Materials 1 and 3 now share a name that holds both a tab and a character windows-1251 lacks.
    Run(FaceData->FaceConnect, {"update TDSP set FName='Oak\t木' where FKey in (1, 3)"});
    dialogs->AnswerFile(Path("a.obl"));
    db::Query &materials = DataBase->VZDSP;
    materials.Close();
    materials.SetParam(QStringLiteral("pzakaz"), 2);
    materials.Open();
    ExportBazisSoft(saveDialog, materials, true);
    materials.Close();
    QStringList files = QDir(dir.path()).entryList({"*.obl"});
    files.sort();
    // In file names the tab becomes a space while 木 is kept. The two names would then be equal, so
    // the file of material 3 gets "_3" and does not overwrite the first.
    EXPECT_EQ(files, QStringList({"a_Oak 木.obl", "a_Oak 木_3.obl"}));
    EXPECT_EQ(Read(dir.filePath("a_Oak 木.obl")), Lines({"Материал\tOak ?\t", "K12.3\t600\t400\t6\t", "L7.1\t700\t350\t8\t"}));
    EXPECT_EQ(Read(dir.filePath("a_Oak 木_3.obl")), Lines({"Материал\tOak ?\t", "K12.5\t500\t300\t3\t"}));
    // One message covers both files: one character replaced in each heading makes 2. The tab
    // turned into a space is not counted.
    EXPECT_EQ(dialogs->Texts(vcl::DialogKind::Message), QStringList{FormatMsg(msg::MsgCharactersReplaced, {2})});
}

} // namespace
