/*
 * Checks how kd.ini is loaded into the global Settings record and saved again. The fixture gives
 * each test an empty record and its own temporary folder, and Settings.DataPath has to be set
 * before any load or save, since it says where the file is. One list, KdIniKeys(), holds the
 * expected keys, defaults and order; FileOf() turns it into file bytes, and its getters read the
 * record after a load. Further tests cover files altered by users, the language read alone,
 * database paths, and files that are too large or cannot be written.
 */
#include "platform/vcl/dialogs.h"
#include "platform/win/ansi.h"
#include "platform/win/inifile.h"
#include "platform/win/paths.h"
#include "platform/win/sysutils.h"
#include "settings/settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QVariant>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Shared ground for the tests: Write() puts the file in place as raw bytes and Bytes() reads it
// back, so line ends and encodings are compared exactly.
class KdIni : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The record is global to the process, so it is emptied before the path is set; the other
        // way round the path would be lost.
        Settings = tparam{};
        // The file name is appended directly to this path, so the slash at the end is needed.
        Settings.DataPath = dir.path() + "/";
    }
    // Clears DataPath as well, so that nothing run later points at a folder that is about to be
    // removed.
    void TearDown() override { Settings = tparam{}; }
    void Write(const QByteArray &bytes) const
    {
        // Opening for writing alone empties an existing file, so a second Write() replaces the
        // first. Without text mode no line end is changed.
        QFile f(Settings.DataPath + "kd.ini");
        // A failure here leaves only this method; the calling test goes on, with the failure
        // recorded.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray Bytes() const
    {
        QFile f(Settings.DataPath + "kd.ini");
        // A missing file and an empty one both give an empty array.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A fresh folder for each test, deleted with its contents when the fixture is destroyed.
    QTemporaryDir dir;
};

// One key of kd.ini: where it is, its default, another value, and the record value it fills.
struct Key {
    QString section;
    QString key;
    QVariant byDefault;
    QVariant other;
    // Reads the record when it is called and not when the list is made, so one list serves before
    // and after a load.
    std::function<QVariant()> value;
};

// Gives a value in the spelling the file uses.
QString FileText(const QVariant &v)
{
    // QVariant would turn a boolean into "true" or "false", while a save writes 1 or 0.
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? "1" : "0";
    return v.toString();
}

// Every key in the order in which a save writes it, with its default for the English table.
QList<Key> KdIniKeys()
{
    const QString documents = win::DocumentsFolder();
    // Wraps a getter of any result type so that its value comes back as a QVariant and can be
    // compared with the expected ones.
    const auto V = [](auto getter) { return std::function<QVariant()>([getter] { return QVariant(getter()); }); };
    QList<Key> keys;
    // Of these 21 keys three have a default other than 0: key 0 has 5, key 1 has 28 and key 20 has
    // 50. The other values, 100 to 120, are all different, so a value read into the wrong place
    // shows.
    for (int i = 0; i <= 20; ++i) {
        const int def = i == 0 ? 5 : i == 1 ? 28 : i == 20 ? 50 : 0;
        // The index is captured by value, because the getter runs long after the loop has ended.
        keys.append({"hight", QString::number(i), def, 100 + i, V([i] { return Settings.Hight.at(i); })});
    }
    // The two xls flags are compared with 0 because the record holds -1 for true, which would not
    // equal a boolean.
    keys += QList<Key>{
        {"volume", "min", 60000, 1234, V([] { return Settings.Volume.Min; })},
        {"txt", "IsStyleDialog", true, false, V([] { return Settings.Txt.IsStyleDialog; })},
        {"txt", "forceTxtShx", false, true, V([] { return Settings.Txt.ForceTxtShx; })},
        {"xls", "IsCaption", true, false, V([] { return Settings.Xls.IsCaption != 0; })},
        {"xls", "IsXlsPokrColor", false, true, V([] { return Settings.Xls.IsXlsPokrColor != 0; })},
    };
    // The defaults leave out 9: keys 0 to 7 give 1 to 8, and keys 8 to 19 give 10 to 21.
    for (int n = 0; n <= 19; ++n)
        keys.append({"xls", QString::number(n), n <= 7 ? n + 1 : n + 2, 30 + n, V([n] { return Settings.Xls[n]; })});
    // Sections such as dpl, astra and cad come up more than once because the list follows the
    // order of saving; FileOf() gathers their keys. The names are compared byte for byte, so dpl
    // and dlp, or pokr, pok and pkr, are separate sections.
    keys += QList<Key>{
        {"napr", "dlg", true, false, V([] { return Settings.Napr.Dlg; })},
        {"napr", "auto", true, false, V([] { return Settings.Napr.Auto; })},
        {"font", "underline", true, false, V([] { return Settings.Font.Underline; })},
        {"font", "hight", 50, 35, V([] { return Settings.Font.Hight; })},
        {"delta", "value", 4, 9, V([] { return Settings.Delta.Value; })},
        {"cad", "vivspis", true, false, V([] { return Settings.Cad.Vivspis; })},
        {"tc3", "povorot", 0, 2, V([] { return Settings.Tc3.Povorot; })},
        {"tc3", "path", documents, "/x/tc3/", V([] { return Settings.Tc3.Path; })},
        {"dpl", "path", documents, "/x/dpl/", V([] { return Settings.Dpl.Path; })},
        {"dpl", "path2", documents, "/x/dpl2/", V([] { return Settings.Dpl.Path2; })},
        {"optimizationPro", "path", documents, "/x/opt/", V([] { return Settings.OptimizationPro.Path; })},
        {"mrv", "path", documents, "/x/mrv/", V([] { return Settings.Mrv.Path; })},
        {"astra", "path", documents, "/x/astra/", V([] { return Settings.Astra.Path; })},
        {"bazis", "path", documents, "/x/bazis/", V([] { return Settings.Bazis.Path; })},
        {"dpl", "povorot", 1, 2, V([] { return Settings.Dpl.Povorot; })},
        {"dlp", "exepath", "C:\\Program Files\\Elecran\\2D-Place\\", "/opt/place/", V([] { return Settings.Dlp.ExePath; })},
        {"astra", "povorot", 0, 3, V([] { return Settings.Astra.Povorot; })},
        {"export", "correctface", false, true, V([] { return Settings.Export.Correctface; })},
        {"export", "addnametonum", false, true, V([] { return Settings.Export.Addnametonum; })},
        {"select", "iscolor", true, false, V([] { return Settings.Select.Iscolor; })},
        {"unit", "precision", 0, 2, V([] { return Settings.Unit.Precision; })},
        {"cad", "posall", false, true, V([] { return Settings.Cad.Posall; })},
        {"cad", "posstyle", 0, 1, V([] { return Settings.Cad.Posstyle; })},
        {"pokr", "allignwidth", 10, 15, V([] { return Settings.Pokr.Allignwidth; })},
        {"pok", "ispokrbycolor", false, true, V([] { return Settings.Pok.Ispokrbycolor; })},
        {"pkr", "priority", 0, 1, V([] { return Settings.Pkr.Priority; })},
        {"dettypes", "usepokr", false, true, V([] { return Settings.Dettypes.Usepokr; })},
        {"template", "vivspis", "%4% %5%x%6% %7% pcs.", "%2% - %7%", V([] { return Settings.Template.Vivspis; })},
        {"sawyer", "mdb", "C:\\Program Files\\InteAr Ltd\\Woody 2.0\\DB\\Woody.mdb", "/w/a.mdb", V([] { return Settings.Sawyer.Mdb; })},
        {"sawyer", "mdw", "C:\\Program Files\\InteAr Ltd\\Woody 2.0\\DB\\Woody.mdw", "/w/a.mdw", V([] { return Settings.Sawyer.Mdw; })},
        {"dettype", "empty", false, true, V([] { return Settings.Dettype.Empty; })},
        {"AcTable", "CaptionHeight", 100, 0, V([] { return Settings.AcTable.CaptionHeight; })},
        {"AcTable", "RowHight", 80, 81, V([] { return Settings.AcTable.RowHight; })},
        {"AcTable", "TitleHight", 120, 121, V([] { return Settings.AcTable.TitleHight; })},
    };
    // Headings of the first four columns as the English table gives them; the columns after these
    // start with an empty heading.
    const char *captions[] = {"Detail", "Length", "Width", "Quantity"};
    // Covers 26 columns with four keys apiece. By default columns 0 to 3 hold the values 4 to 7
    // and the rest hold 0. The remainder by 9 keeps the other alignment within 0 to 8, since 9 is
    // refused on reading.
    for (int i = 0; i <= 25; ++i) {
        const QString n = QString::number(i);
        keys += QList<Key>{
            {"AcTable", "ColValue" + n, i <= 3 ? i + 4 : 0, i + 1, V([i] { return Settings.AcTable.Columns.at(i).Value; })},
            {"AcTable", "ColWidth" + n, 500, 600 + i, V([i] { return Settings.AcTable.Columns.at(i).Width; })},
            {"AcTable", "ColCaption" + n, i <= 3 ? captions[i] : "", "Heading " + n, V([i] { return Settings.AcTable.Columns.at(i).Caption; })},
            {"AcTable", "ColAllign" + n, 3, i % 9, V([i] { return Settings.AcTable.Columns.at(i).Allign; })},
        };
    }
    keys += QList<Key>{
        {"cad", "selcolor", 1, 7, V([] { return Settings.Cad.Selcolor; })},
        {"cad", "sortDetailsByGroup", false, true, V([] { return Settings.Cad.SortDetailsByGroup; })},
        {"cad", "sortDetailsByLayer", false, true, V([] { return Settings.Cad.SortDetailsByLayer; })},
        {"inter", "language", 1033, 1049, V([] { return Settings.Inter.Language; })},
        {"personal", "ExportDll", "", "/x/my export.so", V([] { return Settings.Personal.ExportDll; })},
    };
    return keys;
}

// The text of a file holding these keys: sections in the order of their first key.
QByteArray FileOf(const QList<Key> &keys, bool byDefault)
{
    // Keeps the sections in the order they first appear; the map below sorts its keys and would
    // give them alphabetically.
    QStringList sections;
    QMap<QString, QStringList> lines;
    for (const Key &k : keys) {
        if (!sections.contains(k.section))
            sections.append(k.section);
        // The first use of a section creates its empty list, so no separate step is needed for a
        // new one.
        lines[k.section].append(k.key + "=" + FileText(byDefault ? k.byDefault : k.other));
    }
    QString text;
    // Lines end in CR LF and an empty line closes each section, the last one included. The
    // comparison with the saved bytes depends on this.
    for (const QString &s : sections)
        text += "[" + s + "]\r\n" + lines[s].join("\r\n") + "\r\n\r\n";
    return text.toLatin1();
}

} // namespace

TEST_F(KdIni, FirstStartGivesEveryDefaultAndWritesEveryKeyInOrder)
{
    // No file has been written yet, so whatever the record holds afterwards comes from the
    // defaults.
    LoadKdIniSettings();
    for (const Key &k : KdIniKeys())
        EXPECT_EQ(k.value(), k.byDefault) << "[" << k.section.toStdString() << "] " << k.key.toStdString();
    // Written as plain numbers, apart from the formula in KdIniKeys(), to pin the step over 9: key
    // 8 gives 10 and key 18 gives 20.
    EXPECT_EQ(Settings.Xls[8], 10);
    EXPECT_EQ(Settings.Xls[18], 20);
    EXPECT_EQ(Settings.Xls.IsCaption, -1); // all bits set
    EXPECT_EQ(Settings.Template.Vivspis, "%4% %5%x%6% %7% pcs.");
    EXPECT_TRUE(Bytes().isEmpty()); // reading writes nothing

    SaveKdIniSettings();
    // Compares whole files, so a missing or extra key, a changed order or another line end fails
    // here.
    EXPECT_EQ(Bytes(), FileOf(KdIniKeys(), true));
}

TEST_F(KdIni, EveryKeyIsReadIntoItsValueAndWrittenBack)
{
    // One list is enough for both directions, as its getters look at the record anew each time.
    const QList<Key> keys = KdIniKeys();
    // The file holds the second set of values, so a key that was not read would be left at its
    // default and be noticed.
    Write(FileOf(keys, false));
    LoadKdIniSettings();
    for (const Key &k : keys)
        EXPECT_EQ(k.value(), k.other) << "[" << k.section.toStdString() << "] " << k.key.toStdString();
    // The file says 1 and the record holds -1. The getter in the list hides this difference, so it
    // is checked here.
    EXPECT_EQ(Settings.Xls.IsXlsPokrColor, -1);
    SaveKdIniSettings();
    EXPECT_EQ(Bytes(), FileOf(keys, false));
}

TEST_F(KdIni, FilesAsTheyComeFromUsers)
{
    const QString heading = QString::fromUtf8("Деталь");
    // One file as found on a user's disk, the value it must give, and a piece of the file after
    // the next save.
    struct Case {
        const char *name;
        QByteArray file;
        std::function<QVariant()> value;
        QVariant expected;
        QByteArray savedLine; // a line the save must hold, when given
    };
    // A number out of range, or one that cannot be read, falls back to the default and is not cut
    // to the nearest limit: precision 7 becomes 0 and colour 250 becomes 1. A leading "$" marks
    // hexadecimal, so $419 is 4*256 + 16 + 9 = 1049. A save keeps the file's own encoding and its
    // spelling of names, and drops blanks around the equals sign. The last case passes a length
    // because its zero bytes would otherwise end the text.
    const Case cases[] = {
        {"dlg 2 is true", "[napr]\ndlg=2\n", [] { return QVariant(Settings.Napr.Dlg); }, true, "dlg=1"},
        {"dlg 0 is false", "[napr]\ndlg=0\n", [] { return QVariant(Settings.Napr.Dlg); }, false, "dlg=0"},
        {"dlg yes is the default", "[napr]\ndlg=yes\n", [] { return QVariant(Settings.Napr.Dlg); }, true, "dlg=1"},
        {"language in hexadecimal", "[inter]\nlanguage=$419\n", [] { return QVariant(Settings.Inter.Language); }, 1049, "language=1049"},
        {"other letter case", "[NAPR]\nDLG=0\n[actable]\ncolcaption2=Breite\n",
         [] { return QVariant(Settings.AcTable.Columns.at(2).Caption); }, "Breite", "[NAPR]\r\nDLG=0\r\nauto=1\r\n"},
        {"windows-1251 text", "[AcTable]\nColCaption0=" + win::ToAnsi(heading) + "\n",
         [] { return QVariant(Settings.AcTable.Columns.at(0).Caption); }, heading, "ColCaption0=" + win::ToAnsi(heading)},
        {"UTF-8 as editors on Linux save it", "[AcTable]\nColCaption0=" + heading.toUtf8() + "\n",
         [] { return QVariant(Settings.AcTable.Columns.at(0).Caption); }, heading, "ColCaption0=" + heading.toUtf8()},
        {"byte-order mark", "\xEF\xBB\xBF[AcTable]\r\nColCaption0=" + heading.toUtf8() + "\r\n",
         [] { return QVariant(Settings.AcTable.Columns.at(0).Caption); }, heading, "ColCaption0=" + heading.toUtf8()},
        {"damaged line skipped", "[font]\n\x01\x02 garbage\nhight 70\nhight=70\n", [] { return QVariant(Settings.Font.Hight); }, 70, "hight=70"},
        {"unknown keys survive", "[napr]\nold=kept as it was\n[retired]\nx = 1\n", [] { return QVariant(Settings.Napr.Dlg); }, true,
         "[retired]\r\nx=1"},
        {"too big a number", "[hight]\n20=99999999999\n", [] { return QVariant(Settings.Hight.at(20)); }, 50, "20=50"},
        {"precision beyond 2", "[unit]\nprecision=7\n", [] { return QVariant(Settings.Unit.Precision); }, 0, "precision=0"},
        {"alignment beyond the choices", "[AcTable]\nColAllign5=9\n", [] { return QVariant(Settings.AcTable.Columns.at(5).Allign); }, 3, "ColAllign5=3"},
        {"colour outside the table", "[cad]\nselcolor=250\n", [] { return QVariant(Settings.Cad.Selcolor); }, 1, "selcolor=1"},
        {"negative style", "[cad]\nposstyle=-1\n", [] { return QVariant(Settings.Cad.Posstyle); }, 0, "posstyle=0"},
        {"not text at all", QByteArray("\x00\xFF\x13[napr\x00]dlg=0\x98\x99", 13), [] { return QVariant(Settings.Napr.Dlg); }, true, "dlg=1"},
    };
    for (const Case &c : cases) {
        // Emptied for each case, or a value left by the previous one could pass for a correct
        // read. This clears the path too, so the next line has to set it again.
        Settings = tparam{};
        Settings.DataPath = dir.path() + "/";
        Write(c.file);
        LoadKdIniSettings();
        EXPECT_EQ(c.value(), c.expected) << c.name;
        SaveKdIniSettings();
        // An empty piece is contained in any file, so a case may leave it out. The whole file is
        // printed on failure, as the piece alone would not explain much.
        EXPECT_TRUE(Bytes().contains(c.savedLine)) << c.name << "\n" << Bytes().constData();
    }
    // The one key the first case leaves unknown is still there.
    Write("[napr]\nold=kept as it was\n");
    LoadKdIniSettings();
    SaveKdIniSettings();
    // The unknown key keeps its place and its text, while the keys the section lacked are added
    // after it in the order of saving.
    EXPECT_TRUE(Bytes().startsWith("[napr]\r\nold=kept as it was\r\ndlg=1\r\nauto=1\r\n"));
}

// Fills Settings.Inter and must leave the rest of the record alone.
TEST_F(KdIni, LanguageSettingReadsOnlyTheLanguage)
{
    Write("[inter]\nlanguage=$419\n[font]\nhight=70\n");
    LoadLanguageSetting();
    EXPECT_EQ(Settings.Inter.Language, 1049);
    // Neither the file's 70 nor the default 50 may appear: the record still holds the 0 it was
    // emptied to. In the same way dlg stays false although its default is true.
    EXPECT_EQ(Settings.Font.Hight, 0);
    EXPECT_FALSE(Settings.Napr.Dlg);

    // The record still holds 1049 from the first call, so getting 1033 now shows that a missing
    // file sets the default and does not leave the old value standing.
    QFile::remove(Settings.DataPath + "kd.ini");
    LoadLanguageSetting();
    EXPECT_EQ(Settings.Inter.Language, 1033);
}

TEST_F(KdIni, ExportLibraryChosenNowIsThereAtTheNextStart)
{
    // Comes first so that the save below writes proper defaults for the other keys and not the
    // values of an empty record.
    LoadKdIniSettings();
    Settings.Personal.ExportDll = "/home/u/exports/myexp.so";
    SaveKdIniSettings();
    // Stands for a restart: the record is forgotten and only the file can bring the value back.
    Settings = tparam{};
    Settings.DataPath = dir.path() + "/";
    LoadKdIniSettings();
    EXPECT_EQ(Settings.Personal.ExportDll, "/home/u/exports/myexp.so");
}

TEST_F(KdIni, DatabasePathsAreWrittenAtOnceAndSurviveSaves)
{
    // Neither of these folders exists yet, so the first path written has to create them. A save of
    // the settings does not do so, as SavingIntoAMissingFolderFails shows.
    Settings.DataPath = dir.path() + "/new/folder/";
    // With no file to read, the fallback passed by the caller comes back.
    EXPECT_EQ(ReadKdIniPath(kFacesDbPathKey, "/default/faces.mdb"), "/default/faces.mdb");
    WriteKdIniPath(kFacesDbPathKey, "/data/faces.mdb");
    WriteKdIniPath(kMainDbPathKey, "/data/kortelo_base.mdb");
    // The two paths are not part of the record, so this load and save must carry them over as keys
    // already in the file.
    LoadKdIniSettings();
    SaveKdIniSettings();
    // The fallback is empty here, so a path lost in the save cannot be mistaken for one that was
    // kept.
    EXPECT_EQ(ReadKdIniPath(kFacesDbPathKey, ""), "/data/faces.mdb");
    EXPECT_EQ(ReadKdIniPath(kMainDbPathKey, ""), "/data/kortelo_base.mdb");
}

// A file larger than the program reads is never written back from its start: every write of
// kd.ini leaves it as it is, and the user is told once.
TEST_F(KdIni, AFileReadInPartIsToldOnceAndLeftAsItIs)
{
    QByteArray bytes = "[comments]\n";
    const QByteArray comment = "; " + QByteArray(1000, 'x') + "\n";
    // Adds comment lines of 1003 bytes until the size is above the bound, which puts the section
    // added after the loop beyond the part that is read.
    while (bytes.size() <= win::IniFile::kReadBound)
        bytes += comment;
    bytes += "[napr]\ndlg=0\n";
    Write(bytes);
    // Has to exist before the load, so that the message is collected for the test from the first
    // call on.
    vcl::ScopedDialogs dialogs;
    LoadKdIniSettings();
    EXPECT_TRUE(Settings.Napr.Dlg); // not read: the default
    // This save, the path written next and the second save are three separate chances to overwrite
    // the file or to repeat the message.
    SaveKdIniSettings();
    WriteKdIniPath(kFacesDbPathKey, "/data/faces.mdb");
    SaveKdIniSettings();
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both arrays, more than 16 MiB
    // each, on a failure.
    EXPECT_TRUE(Bytes() == bytes);
    // A list of exactly one text: neither the load nor the three writes may add a second.
    EXPECT_EQ(dialogs->Texts(), QStringList({"File " + Settings.DataPath + "kd.ini is larger than 16 MiB. Only its beginning "
                                             "has been read, and the program does not save it: changes to the settings it "
                                             "holds are not kept."}));
}

TEST_F(KdIni, SavingIntoAMissingFolderFails)
{
    Settings.DataPath = dir.path() + "/missing/";
    // The failure reaches the caller as an exception, so code that saves the settings must be
    // ready to catch it.
    EXPECT_THROW(SaveKdIniSettings(), win::FileError);
}
