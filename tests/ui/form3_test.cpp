// The settings dialog: every control from kd.ini into the dialog and back, the checks of "Ok",
// the database paths and the lists a hand-edited kd.ini may put outside their items.
#include "ui/form3.h"
#include "uifixture.h"

#include "catalogs/wcadcolors.h"
#include "data/cadcolors.h"
#include "details/columnvalues.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/radiogroup.h"
#include "platform/vcl/spinedit.h"
#include "platform/win/inifile.h"
#include "platform/win/paths.h"
#include "ui/wparamselect.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

using Shown = std::function<QString(TForm3 &)>;
using Edit = std::function<void(TForm3 &)>;

// One kd.ini key: its value in the file, what its control shows, what the user does there and
// what "Ok" then stores.
struct Row {
    QString section;
    QString key;
    QString ini;
    Shown shown;     // none: another row's control shows it
    QString showing; // what shown gives
    Edit edit;       // none: nothing to do here
    // Equals ini where no control changes the key. Where edit is empty but another row's control
    // writes the key, it is that control's result.
    QString stored;
};

// Takes a pointer to member, so the table of rows can name a control before any dialog exists; the
// returned function is applied to the form once it is open. The helpers below work the same way.
Shown Checked(QCheckBox *TForm3::*box)
{
    return [box](TForm3 &f) { return QString::number(int((f.*box)->isChecked())); };
}
// click() toggles the box and runs its handlers as a user's click would, so the stored value is
// the opposite of the one in the file.
Edit Click(QCheckBox *TForm3::*box)
{
    return [box](TForm3 &f) { (f.*box)->click(); };
}
// Acts as a user's choice. Qt sends activated only for user interaction, not for setCurrentIndex,
// so it is emitted by hand. It is also the only sign of a choice when the picked item is the one
// already shown.
void Pick(QComboBox *combo, int index)
{
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}
Shown Index(QComboBox *TForm3::*combo)
{
    return [combo](TForm3 &f) { return QString::number((f.*combo)->currentIndex()); };
}
Edit PickIn(QComboBox *TForm3::*combo, int index)
{
    return [combo, index](TForm3 &f) { Pick(f.*combo, index); };
}
Shown SpinText(vcl::SpinEdit *TForm3::*spin)
{
    return [spin](TForm3 &f) { return (f.*spin)->text(); };
}
Edit SetSpin(vcl::SpinEdit *TForm3::*spin, int value)
{
    // Sets the value without leaving the control, so the check made on exit isn't part of this
    // edit.
    return [spin, value](TForm3 &f) { (f.*spin)->SetValue(value); };
}
Shown EditText(QLineEdit *TForm3::*edit)
{
    return [edit](TForm3 &f) { return (f.*edit)->text(); };
}
Edit SetText(QLineEdit *TForm3::*edit, const QString &text)
{
    return [edit, text](TForm3 &f) { (f.*edit)->setText(text); };
}

// Tests take one of two ways in: through kd.ini with WriteKdIni, or by setting the global Settings
// directly. Open then builds a new dialog from them. "Ok" puts the values back into Settings, and
// SaveKdIniSettings takes them to the file; the two database paths go to the file without it.
class SettingsDialog : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // Both export libraries exist on disk, so changing from one to the other brings no warning
        // about a missing file.
        library = MakeFile(QStringLiteral("export.dll"));
        otherLibrary = MakeFile(QStringLiteral("other.dll"));
    }

    // Creates an empty file and returns its path. The tests need it only to exist, even where it
    // stands in for a database.
    QString MakeFile(const QString &name)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        return path;
    }

    // Every key of kd.ini the dialog edits, none at its default.
    std::vector<Row> Rows() const
    {
        // Order matters: CheckBox7 is clicked before CheckBox10, because checking CheckBox10
        // unchecks CheckBox7, and a later click would start from the wrong state. Edit3 carries
        // two keys: "16,18" is stored as 16 in [hight] 1 and 18 in 2. The mdw path follows the mdb
        // one: "/data/x.1/woody" has no extension, so ".mdw" is added, and the dot in the folder
        // name must not be taken for one. The template is shown with names and stored with codes.
        std::vector<Row> rows = {
            {"napr", "dlg", "0", Checked(&TForm3::CheckBox1), "0", Click(&TForm3::CheckBox1), "1"},
            {"select", "iscolor", "1", Checked(&TForm3::CheckBox7), "1", Click(&TForm3::CheckBox7), "0"},
            {"cad", "selcolor", "30", [](TForm3 &f) { return QString::number(f.ChosenColor()); }, "30", {}, "30"},
            {"napr", "auto", "0", Checked(&TForm3::AutoTextureCheck), "0", Click(&TForm3::AutoTextureCheck), "1"},
            {"dettype", "empty", "1", Checked(&TForm3::CheckNotifyEmptyDetailType), "1",
             Click(&TForm3::CheckNotifyEmptyDetailType), "0"},
            {"dettypes", "usepokr", "1", Checked(&TForm3::TypePokr), "1", Click(&TForm3::TypePokr), "0"},
            {"pok", "ispokrbycolor", "0", Checked(&TForm3::CheckBox10), "0", Click(&TForm3::CheckBox10), "1"},
            {"pkr", "priority", "1", Index(&TForm3::ComboBox24), "1", PickIn(&TForm3::ComboBox24, 0), "0"},
            {"cad", "sortDetailsByGroup", "1", Checked(&TForm3::isSortByGroup), "1", Click(&TForm3::isSortByGroup), "0"},
            {"cad", "sortDetailsByLayer", "1", Checked(&TForm3::isSortByLayer), "1", Click(&TForm3::isSortByLayer), "0"},
            {"unit", "precision", "2", Index(&TForm3::ComboBox21), "2", PickIn(&TForm3::ComboBox21, 1), "1"},
            {"delta", "value", "10", SpinText(&TForm3::DeltaEdit), "10", SetSpin(&TForm3::DeltaEdit, 12), "12"},
            {"hight", "0", "7", SpinText(&TForm3::SpinEdit1), "7", SetSpin(&TForm3::SpinEdit1, 3), "3"},
            {"hight", "20", "44", SpinText(&TForm3::SpinEdit2), "44", SetSpin(&TForm3::SpinEdit2, 60), "60"},
            {"hight", "1", "12", EditText(&TForm3::Edit3), "12,30", SetText(&TForm3::Edit3, "16,18"), "16"},
            {"hight", "2", "30", {}, {}, {}, "18"},
            {"volume", "min", "1000", SpinText(&TForm3::SpinEdit4), "1000", SetSpin(&TForm3::SpinEdit4, 2500), "2500"},
            {"xls", "IsCaption", "0", Checked(&TForm3::CheckBox4), "0", Click(&TForm3::CheckBox4), "1"},
            {"xls", "IsXlsPokrColor", "1", Checked(&TForm3::IsExcelPorkColor), "1", Click(&TForm3::IsExcelPorkColor), "0"},
            {"tc3", "povorot", "2", Index(&TForm3::ComboBox6), "2", PickIn(&TForm3::ComboBox6, 1), "1"},
            {"dpl", "povorot", "0", Index(&TForm3::ComboBox9), "0", PickIn(&TForm3::ComboBox9, 2), "2"},
            {"astra", "povorot", "3", Index(&TForm3::ComboBox22), "3", PickIn(&TForm3::ComboBox22, 1), "1"},
            {"export", "addnametonum", "1", Checked(&TForm3::CheckBox9), "1", Click(&TForm3::CheckBox9), "0"},
            {"export", "correctface", "1", Checked(&TForm3::CheckBox6), "1", Click(&TForm3::CheckBox6), "0"},
            {"dlp", "exepath", "/opt/place/", EditText(&TForm3::DplPath), "/opt/place/",
             SetText(&TForm3::DplPath, "/srv/place/"), "/srv/place/"},
            {"sawyer", "mdb", "/data/w.mdb", EditText(&TForm3::woody_mdb), "/data/w.mdb",
             SetText(&TForm3::woody_mdb, "/data/x.1/woody"), "/data/x.1/woody"},
            {"sawyer", "mdw", "/data/w.mdw", {}, {}, {}, "/data/x.1/woody.mdw"},
            {"font", "hight", "70", SpinText(&TForm3::SpinEdit3), "70", SetSpin(&TForm3::SpinEdit3, 90), "90"},
            {"font", "underline", "0", Checked(&TForm3::CheckBox2), "0", Click(&TForm3::CheckBox2), "1"},
            {"cad", "vivspis", "0", Checked(&TForm3::CheckBox3), "0", Click(&TForm3::CheckBox3), "1"},
            {"txt", "IsStyleDialog", "0", Checked(&TForm3::CheckBox5), "0", Click(&TForm3::CheckBox5), "1"},
            {"txt", "forceTxtShx", "1", Checked(&TForm3::ForceTxtShx), "1", Click(&TForm3::ForceTxtShx), "0"},
            {"cad", "posall", "1", Checked(&TForm3::CheckBox8), "1", Click(&TForm3::CheckBox8), "0"},
            {"cad", "posstyle", "1", [](TForm3 &f) { return QString::number(f.NoteStyleRadioGroup->ItemIndex()); }, "1",
             [](TForm3 &f) { f.NoteStyleRadioGroup->Button(0)->click(); }, "0"},
            {"template", "vivspis", "%3%-%5% x %6%", EditText(&TForm3::TemplateEdit), "%No.%-%Length% x %Width%",
             SetText(&TForm3::TemplateEdit, "%width%/%Length% %Article%"), "%6%/%5% %2%"},
            {"AcTable", "TitleHight", "150", SpinText(&TForm3::SpinEditTitle), "150", SetSpin(&TForm3::SpinEditTitle, 0), "0"},
            {"AcTable", "CaptionHeight", "90", SpinText(&TForm3::SpinEditCaption), "90",
             SetSpin(&TForm3::SpinEditCaption, 110), "110"},
            {"AcTable", "RowHight", "70", SpinText(&TForm3::SpinEditRows), "70", SetSpin(&TForm3::SpinEditRows, 60), "60"},
            {"personal", "ExportDll", library, EditText(&TForm3::Edit1), library, SetText(&TForm3::Edit1, otherLibrary),
             otherLibrary},
        };
        // Gives the columns different numbers, so two mixed up controls would show. Column 0 shows
        // 3 and is then set to 23, column 19 shows 22 and is set to 4; both ways stay within the
        // 24 items of the list.
        for (int n = 0; n < TForm3::XlsItemCount; ++n) {
            // Captured by value in the lambdas, which run long after this loop has ended.
            const auto at = std::size_t(n);
            rows.push_back({"xls", QString::number(n), QString::number(n + 3),
                            [at](TForm3 &f) { return QString::number(f.XlsColumn[at]->currentIndex()); },
                            QString::number(n + 3), [at, n](TForm3 &f) { Pick(f.XlsColumn[at], 23 - n); },
                            QString::number(23 - n)});
        }
        // The remainders keep the indexes inside the lists: values run from 0 to 29, alignments
        // from 0 to 8. Column 0 goes from value 1 to 2 and column 8 from alignment 8 to 3, so the
        // pick differs from what was shown.
        for (int i = 0; i < TForm3::TableColumnCount; ++i) {
            const auto at = std::size_t(i);
            const QString n = QString::number(i);
            rows.push_back({"AcTable", "ColValue" + n, QString::number(i % 29 + 1),
                            [at](TForm3 &f) { return QString::number(f.cValue[at]->currentIndex()); },
                            QString::number(i % 29 + 1), [at, i](TForm3 &f) { Pick(f.cValue[at], (i + 2) % 30); },
                            QString::number((i + 2) % 30)});
            rows.push_back({"AcTable", "ColWidth" + n, QString::number(300 + i),
                            [at](TForm3 &f) { return f.eWidth[at]->text(); }, QString::number(300 + i),
                            [at, i](TForm3 &f) { f.eWidth[at]->SetValue(700 + i); }, QString::number(700 + i)});
            rows.push_back({"AcTable", "ColCaption" + n, "Col " + n, [at](TForm3 &f) { return f.eCaption[at]->text(); },
                            "Col " + n, [at, n](TForm3 &f) { f.eCaption[at]->setText("Head " + n); }, "Head " + n});
            rows.push_back({"AcTable", "ColAllign" + n, QString::number(i % 9),
                            [at](TForm3 &f) { return QString::number(f.cAllign[at]->currentIndex()); },
                            QString::number(i % 9), [at, i](TForm3 &f) { Pick(f.cAllign[at], (i + 4) % 9); },
                            QString::number((i + 4) % 9)});
        }
        return rows;
    }

    void WriteKdIni(const std::vector<Row> &rows)
    {
        win::IniFile ini(KdIniFileName());
        for (const Row &row : rows)
            ini.WriteString(row.section, row.key, row.ini);
        // The file has to be written before the settings are loaded from it; the dialog then gets
        // its values from Settings, not from this object.
        ini.UpdateFile();
        LoadKdIniSettings();
    }

    static QString KdIni(const QString &section, const QString &key)
    {
        return win::IniFile(KdIniFileName()).ReadString(section, key, QStringLiteral("<none>"));
    }

    // The raw bytes of the file, for comparing it as a whole; empty if it can't be opened.
    static QByteArray KdIniText()
    {
        QFile file(KdIniFileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Opens the dialog as the program does; user works in it and closes it.
    int Open(const std::function<void(TForm3 &)> &user)
    {
        // A new form for each opening, so nothing but the stored settings carries over from one
        // opening to the next.
        TForm3 form;
        return RunModal(form, [&] { user(form); });
    }

    QString library, otherLibrary;
};

TEST_F(SettingsDialog, EveryControlFromKdIniIntoTheDialogAndBack)
{
    const std::vector<Row> rows = Rows();
    WriteKdIni(rows);
    const int result = Open([&](TForm3 &f) {
        // All the controls are checked before the first edit, because an edit can change another
        // row's control.
        for (const Row &row : rows)
            if (row.shown)
                EXPECT_EQ(row.shown(f), row.showing) << row.section.toStdString() << " " << row.key.toStdString();
        for (const Row &row : rows)
            if (row.edit)
                row.edit(f);
        f.Button1->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    // "Ok" leaves these values in Settings; without this call the file would still hold the ones
    // written at the start.
    SaveKdIniSettings();
    for (const Row &row : rows)
        EXPECT_EQ(KdIni(row.section, row.key), row.stored) << row.section.toStdString() << " " << row.key.toStdString();
    // No message may have come up: the typed numbers are within range and the new export library
    // exists.
    EXPECT_EQ(dialogs->Texts(), QStringList());
}

TEST_F(SettingsDialog, OkWithoutChangesLeavesKdIniAsItWas)
{
    std::vector<Row> rows = Rows();
    // Substitution by colour and highlighting by colour both set: the one change "Ok" makes.
    for (Row &row : rows)
        if (row.key == "ispokrbycolor")
            row.ini = "1";
    WriteKdIni(rows);
    {
        win::IniFile ini(KdIniFileName());
        // Names the databases already in use, so the dialog finds its path edits unchanged and
        // "Ok" has nothing to write for them.
        ini.WriteString("path", kMainDbPathKey, dataBase->ADOConnect.DatabaseName());
        ini.WriteString("path", kFacesDbPathKey, faceData->FaceConnect.DatabaseName());
        ini.UpdateFile();
    }
    // Brings the file into the form the program itself writes, so later differences in the text
    // can come only from the dialog.
    SaveKdIniSettings();
    // Read before the dialog opens and given the one expected change by hand; its text is what the
    // file must equal at the end.
    win::IniFile expected(KdIniFileName());
    expected.WriteBool("select", "iscolor", false);

    Open([](TForm3 &f) {
        EXPECT_FALSE(f.CheckBox7->isChecked());
        f.Button1->click();
    });
    SaveKdIniSettings();
    for (const Row &row : rows)
        EXPECT_EQ(KdIni(row.section, row.key), row.key == "iscolor" ? "0" : row.ini)
            << row.section.toStdString() << " " << row.key.toStdString();
    // Comparing the whole text also catches keys that were added, dropped or moved, which the
    // check key by key above can't see.
    EXPECT_EQ(QString::fromLatin1(KdIniText()), expected.Text());
    EXPECT_EQ(dialogs->Texts(), QStringList());
}

TEST_F(SettingsDialog, CancelAfterChangingEveryControlLeavesTheRecord)
{
    const std::vector<Row> rows = Rows();
    WriteKdIni(rows);
    // Saved once before the text is taken, so that the save after cancelling is compared with
    // output of the same kind.
    SaveKdIniSettings();
    const QByteArray before = KdIniText();
    // Both ways out have to reject. The second round starts from the same record, because the
    // first must have left it alone.
    for (const bool closeBox : {false, true}) {
        const int result = Open([&](TForm3 &f) {
            for (const Row &row : rows)
                if (row.edit)
                    row.edit(f);
            if (closeBox)
                f.close();
            else
                f.Button2->click();
        });
        EXPECT_EQ(result, QDialog::Rejected);
        SaveKdIniSettings();
        EXPECT_EQ(KdIniText(), before);
    }
}

TEST_F(SettingsDialog, ExcludedThicknessList)
{
    // Fills the 19 places Hight[1] to Hight[19]; one more number is refused as a wrong format.
    const QString nineteen = "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19";
    const QString notPositive = "Thickness of material cannot be negative or zero.";
    const QString wrongFormat = "Wrong format of line: \n Line shall contain only integers separated by commas.";
    // Blanks around a number are accepted and an empty text clears the list, while an empty item
    // between or after commas is an error. Each kind of message comes once: "-1,0,x" has two
    // numbers that aren't positive, yet gives one such message and then the one about the format.
    const struct {
        QString typed;
        QStringList messages;
        QList<int> stored; // [hight] 1..; the rest 0; empty: nothing stored
    } cases[] = {
        {"28,18", {}, {28, 18}},
        {"", {}, {0}},
        {" 7 ,9", {}, {7, 9}},
        {nineteen, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {nineteen + ",20", {wrongFormat}, {}},
        {"5,,7", {wrongFormat}, {}},
        {"5;7", {wrongFormat}, {}},
        {"5,x", {wrongFormat}, {}},
        {"5,", {wrongFormat}, {}},
        {"5,-3", {notPositive}, {}},
        {"0", {notPositive}, {}},
        {"-1,0,x", {notPositive, wrongFormat}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // What kd.ini had: 28, 0, 0, 18 shows compacted.
        Settings.Hight.fill(0);
        // The gap between places 1 and 4 is deliberate: the edit shows "28,18", and storing that
        // text moves 18 to place 2.
        Settings.Hight[1] = 28;
        Settings.Hight[4] = 18;
        dialogs->shown.clear();
        const int result = Open([&](TForm3 &f) {
            EXPECT_EQ(f.Edit3->text(), "28,18");
            f.Edit3->setText(c.typed);
            f.Button1->click();
            // An "Ok" that is refused keeps the dialog open, and it then has to be cancelled for
            // RunModal to return.
            EXPECT_EQ(f.isVisible(), !c.messages.isEmpty());
            if (f.isVisible())
                f.Button2->click();
        });
        EXPECT_EQ(dialogs->Texts(), c.messages);
        EXPECT_EQ(result, c.messages.isEmpty() ? QDialog::Accepted : QDialog::Rejected);
        for (int i = 1; i <= 19; ++i) {
            // If refused, the old places 1 and 4 must still hold 28 and 18. If accepted, the
            // numbers are packed from place 1 and the rest is 0: for "28,18" place 2 is 18 and
            // place 4 becomes 0.
            const int expected = c.stored.isEmpty() ? (i == 1 ? 28 : i == 4 ? 18 : 0) : c.stored.value(i - 1, 0);
            EXPECT_EQ(Settings.Hight[i], expected) << i;
        }
    }
}

TEST_F(SettingsDialog, TemplateShowsNamesAndStoresCodes)
{
    QStringList names;
    GetTableValueNames(names);
    const QString standard = Settings.Template.Vivspis;
    // The conversions below are written out for this default, so the test stops here if it is
    // another one.
    ASSERT_EQ(standard, "%4% %5%x%6% %7% pcs.");
    EXPECT_EQ(TemplateCodesToNames(standard, names), "%Note% %Length%x%Width% %Q-ty% pcs.");
    EXPECT_EQ(TemplateNamesToCodes(TemplateCodesToNames(standard, names), names), standard);
    // Names are matched without regard to case. What isn't a known name between percent signs
    // stays as typed, and so do typed numbers, which are not names.
    const struct {
        QString typed;
        QString stored;
    } cases[] = {
        {"%LENGTH%x%width%", "%5%x%6%"},
        {"%No.% / %Article%", "%3% / %2%"},           // "No." is also the line number's name (27)
        {"%Unknown% %Empty% %Not display%", "%Unknown% %Empty% %Not display%"},
        {"%0% %1% %30%", "%0% %1% %30%"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TemplateNamesToCodes(c.typed, names), c.stored) << c.typed.toStdString();

    // Two headings made equal: both codes show that name, and a changed template stores the
    // lower code; an untouched one stays as stored.
    dataBase->TDetails.FieldByName("Fy").SetDisplayLabel("Length");
    for (const bool touch : {false, true}) {
        Settings.Template.Vivspis = "%6% %5% %27%";
        Open([&](TForm3 &f) {
            EXPECT_EQ(f.TemplateEdit->text(), "%Length% %Length% %No.%");
            // A blank at the end is enough to make the text differ from the one shown. The whole
            // template is then converted again, so %6% turns into %5% and %27% into %3%, and the
            // blank is kept.
            if (touch)
                f.TemplateEdit->setText(f.TemplateEdit->text() + " ");
            f.Button1->click();
        });
        EXPECT_EQ(Settings.Template.Vivspis, touch ? "%5% %5% %3% " : "%6% %5% %27%");
    }
}

TEST_F(SettingsDialog, ParameterChooserInsertsANameAtTheCaret)
{
    Open([](TForm3 &f) {
        // The chooser exists while the settings dialog does, and an ASSERT is needed because the
        // next line dereferences it.
        ASSERT_NE(WParamSelect, nullptr);
        QTableWidget &grid = *WParamSelect->StringGrid1;
        // Row 0 is "Article", code 2, and row 3 is "Length", code 5: the row is the code less 2.
        EXPECT_EQ(grid.rowCount(), 28);
        EXPECT_EQ(grid.item(0, 0)->text(), "Article");
        EXPECT_EQ(grid.item(3, 0)->text(), "Length");
        f.TemplateEdit->setText("a-XY-b");
        // Selects "XY", two characters from position 2, which the inserted name has to replace.
        f.TemplateEdit->setSelection(2, 2);
        // Queued before Button4Click, which doesn't return until the chooser closes; the timer
        // fires inside the chooser's own event loop.
        QTimer::singleShot(0, [&grid] {
            grid.setCurrentCell(3, 0);
            emit grid.cellDoubleClicked(3, 0); // a double click acts as "Ok"
        });
        f.Button4Click();
        EXPECT_EQ(f.TemplateEdit->text(), "a-%Length%-b");
        WParamSelect->resize(300, 400);
        // The column must follow the window when it is resized, leaving 20 pixels of the grid's
        // width free.
        EXPECT_EQ(grid.columnWidth(0), grid.width() - 20);
        f.Button1->click();
    });
    EXPECT_EQ(WParamSelect, nullptr); // gone with the dialog
    EXPECT_EQ(Settings.Template.Vivspis, "a-%5%-b");
}

TEST_F(SettingsDialog, SubstitutionByColourUnchecksHighlighting)
{
    // A hand-edited file can set both options at once; the dialog resolves that on opening, in
    // favour of substitution.
    Settings.Pok.Ispokrbycolor = true;
    Settings.Select.Iscolor = true;
    Open([](TForm3 &f) {
        EXPECT_FALSE(f.CheckBox7->isChecked());
        EXPECT_TRUE(f.ComboBox24->isEnabled());
        // Unchecking CheckBox10 first lets CheckBox7 be checked. Checking CheckBox10 again must
        // then take that away, and ComboBox24 is enabled only along with CheckBox10.
        f.CheckBox10->click();
        EXPECT_FALSE(f.ComboBox24->isEnabled());
        f.CheckBox7->click();
        f.CheckBox10->click();
        EXPECT_FALSE(f.CheckBox7->isChecked());
        f.Button1->click();
    });
    EXPECT_FALSE(Settings.Select.Iscolor);
    EXPECT_TRUE(Settings.Pok.Ispokrbycolor);
}

TEST_F(SettingsDialog, HighlightColourFromThePickerStartsAtTheStoredColour)
{
    TWCADColors &picker = vcl::MadeOnFirstUse(WCADColors);
    // Queues the answer to the picker and has to be called before ColorPanel0Click, which shows
    // the picker and waits for it. The first check tells with which colour the picker opened.
    const auto pick = [&picker](int expectedStart, int chosen) {
        QTimer::singleShot(0, [&picker, expectedStart, chosen] {
            EXPECT_EQ(picker.Edit1->text(), QString::number(expectedStart));
            picker.Edit1->SetValue(chosen);
            picker.accept();
        });
    };
    // 400 and -1 lie outside the colour table, so the panel shows colour 0 for them and the picker
    // starts at 0; 30 is used as it is.
    for (const auto &[stored, swatch] : {std::pair{30, 30}, std::pair{400, 0}, std::pair{-1, 0}}) {
        Settings.Cad.Selcolor = stored;
        Open([&](TForm3 &f) {
            EXPECT_EQ(f.ColorPanel0->palette().color(QPalette::Window), CadColor(swatch));
            pick(IsCadColorIndex(stored) ? stored : 0, 50);
            f.ColorPanel0Click();
            EXPECT_EQ(f.ChosenColor(), 50);
            EXPECT_EQ(f.ColorPanel0->palette().color(QPalette::Window), CadColor(50));
            pick(IsCadColorIndex(stored) ? stored : 0, 60); // from the stored colour again
            f.ColorPanel0Click();
            f.Button2->click();
        });
        // Two colours were picked, but the dialog was cancelled, so the setting must not have
        // moved.
        EXPECT_EQ(Settings.Cad.Selcolor, stored);
        // Untouched, a colour outside the table is stored as it was.
        Open([](TForm3 &f) { f.Button1->click(); });
        EXPECT_EQ(Settings.Cad.Selcolor, stored);
    }
    Open([&](TForm3 &f) {
        // After the loop Selcolor still holds -1, so the picker starts at 0. This time "Ok"
        // follows, and the picked 77 replaces the value.
        pick(0, 77); // the last stored colour, -1, is outside the table
        f.ColorPanel0Click();
        f.Button1->click();
    });
    EXPECT_EQ(Settings.Cad.Selcolor, 77);
}

TEST_F(SettingsDialog, ListsKeepAValueOutsideTheirItemsUnlessTheUserPicks)
{
    // One value outside the list for four kinds of control: an Excel column, the radio group, a
    // table column's value and its alignment.
    const auto setOutside = [] {
        Settings.Xls[3] = 40;
        Settings.Cad.Posstyle = 5;
        Settings.AcTable.Columns[0].Value = 99;
        Settings.AcTable.Columns[1].Allign = -2;
    };
    setOutside();
    Open([](TForm3 &f) {
        // The controls fall back to their first item, but that is display only: "Ok" has to write
        // the old numbers back.
        EXPECT_EQ(f.XlsColumn[3]->currentIndex(), 0);
        EXPECT_EQ(f.NoteStyleRadioGroup->ItemIndex(), 0);
        EXPECT_EQ(f.cValue[0]->currentIndex(), 0);
        EXPECT_EQ(f.cAllign[1]->currentIndex(), 0);
        f.Button1->click();
    });
    EXPECT_EQ(Settings.Xls[3], 40);
    EXPECT_EQ(Settings.Cad.Posstyle, 5);
    EXPECT_EQ(Settings.AcTable.Columns[0].Value, 99);
    EXPECT_EQ(Settings.AcTable.Columns[1].Allign, -2);

    Open([](TForm3 &f) {
        // The index doesn't change here, so only the activated signal tells the dialog that the
        // user chose this item; 40 then becomes 0.
        Pick(f.XlsColumn[3], 0); // the shown first item, picked
        f.NoteStyleRadioGroup->Button(1)->click();
        Pick(f.cValue[0], 4);
        f.Button1->click();
    });
    EXPECT_EQ(Settings.Xls[3], 0);
    EXPECT_EQ(Settings.Cad.Posstyle, 1);
    EXPECT_EQ(Settings.AcTable.Columns[0].Value, 4);
    // Not picked, so it keeps -2 although the same "Ok" replaced the other three: the choice is
    // tracked control by control.
    EXPECT_EQ(Settings.AcTable.Columns[1].Allign, -2);
}

TEST_F(SettingsDialog, LeavingASpinEditBoundsItsValue)
{
    // Sets the inner line edit directly. Keystrokes would pass through its input checks, which
    // could keep a value outside the range from being entered at all.
    const auto type = [](vcl::SpinEdit *spin, const QString &text) { spin->findChild<QLineEdit *>()->setText(text); };
    Open([&](TForm3 &f) {
        // SpinEdit3, for example, takes 1 to 2000: a typed 2500 gives the message and becomes
        // 2000. The table's heights and widths are bounded without a message, so 20000 in
        // SpinEditTitle silently becomes 10000 and an empty width becomes 1.
        const struct {
            vcl::SpinEdit *spin;
            QString typed;
            QString message; // empty: none
            QString after;
        } cases[] = {
            {f.SpinEdit3, "0", "Value shall be at least 1.", "1"},
            {f.SpinEdit3, "2500", "Maximal value shall be 2000.", "2000"},
            {f.SpinEdit3, "1500", "", "1500"},
            {f.DeltaEdit, "", "Need integer value", "0"},
            {f.DeltaEdit, "-", "Need integer value", "0"},
            {f.SpinEdit1, "10000", "Maximal value shall be 9999.", "9999"},
            {f.SpinEdit2, "-4", "Value shall be at least 0.", "0"},
            {f.SpinEdit4, "999999999", "", "999999999"},
            {f.SpinEditRows, "0", "", "1"},
            {f.SpinEditTitle, "20000", "", "10000"},
            {f.eWidth[25], "0", "", "1"},
            {f.eWidth[0], "", "", "1"},
        };
        for (const auto &c : cases) {
            dialogs->shown.clear();
            // Clears what the case before left in the same control.
            c.spin->SetValue(0);
            type(c.spin, c.typed);
            // Calls the exit handler directly, so these cases don't depend on the focus; the real
            // focus change is tried once after the loop.
            f.SpinEdit1Exit(*c.spin);
            EXPECT_EQ(dialogs->Texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message})
                << c.spin->objectName().toStdString() << " " << c.typed.toStdString();
            EXPECT_EQ(c.spin->text(), c.after) << c.spin->objectName().toStdString() << " " << c.typed.toStdString();
        }
        // Moving the focus away within the dialog is leaving.
        dialogs->shown.clear();
        // A control on a hidden page can't take the focus, and without an active window the
        // application reports no focus widget, so both are arranged first.
        f.PageControl1->setCurrentWidget(f.TabSheet3);
        QApplication::setActiveWindow(&f);
        f.SpinEdit3->setFocus();
        // The focus may sit on the spin edit or on the line edit inside it; either will do.
        ASSERT_TRUE(f.SpinEdit3->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == f.SpinEdit3);
        type(f.SpinEdit3, "3000");
        f.CheckBox2->setFocus();
        EXPECT_EQ(dialogs->Texts(), QStringList{"Maximal value shall be 2000."});
        EXPECT_EQ(f.SpinEdit3->text(), "2000");
        f.Button2->click();
    });
}

// The top of every range can be typed, also the ten digits of "Cubic capacity less than:".
TEST_F(SettingsDialog, TheTopOfEveryRangeCanBeTyped)
{
    Open([&](TForm3 &f) {
        const auto spins = f.findChildren<vcl::SpinEdit *>();
        // Guards the loop: if the search found few or no spin edits, the checks below would pass
        // without testing much.
        EXPECT_GE(spins.size(), 32);
        for (vcl::SpinEdit *spin : spins) {
            spin->findChild<QLineEdit *>()->clear();
            // Real keystrokes this time, so a limit on length or a check on partial input that is
            // too tight for the largest value would show.
            QTest::keyClicks(spin, QString::number(spin->MaxValue()));
            EXPECT_EQ(spin->text(), QString::number(spin->MaxValue())) << spin->objectName().toStdString();
            f.SpinEdit1Exit(*spin);
        }
        f.Button1->click();
    });
    // One followed by nine zeros, which still fits a 32-bit int (at most 2147483647).
    EXPECT_EQ(Settings.Volume.Min, 1000000000);
    EXPECT_EQ(Settings.AcTable.Columns[25].Width, 100000);
    EXPECT_EQ(dialogs->Texts(), QStringList());
}

TEST_F(SettingsDialog, DatabasePathsAreWrittenAtOnceOnlyForAnotherExistingFile)
{
    // Taken from the open connections, so these are the files really in use.
    const QString base = dataBase->ADOConnect.DatabaseName();
    const QString faces = faceData->FaceConnect.DatabaseName();
    const QString otherBase = MakeFile("other_base.mdb");
    const QString otherFaces = MakeFile("other_faces.mdb");
    const QString missing = dir.filePath("missing.mdb");
    const QString restart = "To use different database, please re-start the program.";
    const struct {
        QString base, faces; // what the user leaves in the two edits
        QStringList messages;
        QString storedBase, storedFaces;
    } cases[] = {
        {base, faces, {}, base, faces},
        {otherBase, faces, {restart}, otherBase, faces},
        {base, otherFaces, {restart}, base, otherFaces},
        {otherBase, otherFaces, {restart, restart}, otherBase, otherFaces},
        {missing, faces, {"File " + missing + " does not exist. The database path is not changed."}, base, faces},
        {"", "", {}, base, faces},
        {QFileInfo(base).path() + "//" + QFileInfo(base).fileName(), faces, {}, base, faces},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.base.toStdString() + " " + c.faces.toStdString());
        // Each case may have written other paths to the file, so both are set back before the
        // next.
        WriteKdIniPath(kMainDbPathKey, base);
        WriteKdIniPath(kFacesDbPathKey, faces);
        dialogs->shown.clear();
        Open([&](TForm3 &f) {
            EXPECT_EQ(f.kortelo_db->text(), base);
            EXPECT_EQ(f.face_db->text(), faces);
            f.kortelo_db->setText(c.base);
            f.face_db->setText(c.faces);
            f.Button1->click();
        });
        EXPECT_EQ(dialogs->Texts(), c.messages);
        // Read without SaveKdIniSettings before it: "Ok" itself must have written the paths.
        EXPECT_EQ(KdIni("path", kMainDbPathKey), c.storedBase);
        EXPECT_EQ(KdIni("path", kFacesDbPathKey), c.storedFaces);
    }
}

TEST_F(SettingsDialog, DatabasePathEditsShowTheDefaultsOrNothing)
{
    // No [path] keys: the user's own files in the data folder, never the originals beside the
    // program.
    const QString defaultBase = win::DataFolder() + "kortelo_base.mdb";
    const QString defaultFaces = win::DataFolder() + "faces.mdb";
    // The first round needs both files absent, so any copies in the data folder are removed.
    QFile::remove(defaultBase);
    QFile::remove(defaultFaces);
    // Absent comes first, since the second round creates the files. A default path is shown only
    // if its file exists.
    for (const bool present : {false, true}) {
        if (present) {
            QFile::copy(dataBase->ADOConnect.DatabaseName(), defaultBase);
            QFile::copy(faceData->FaceConnect.DatabaseName(), defaultFaces);
        }
        Open([&](TForm3 &f) {
            EXPECT_EQ(f.kortelo_db->text(), present ? defaultBase : QString());
            EXPECT_EQ(f.face_db->text(), present ? defaultFaces : QString());
            f.Button1->click();
        });
        // A default that is merely shown must not be written: the keys stay absent after "Ok".
        EXPECT_EQ(KdIni("path", kFacesDbPathKey), "<none>");
        EXPECT_EQ(KdIni("path", kMainDbPathKey), "<none>");
    }
    EXPECT_EQ(dialogs->Texts(), QStringList());
}

TEST_F(SettingsDialog, MissingExportLibraryIsAWarningOnly)
{
    const QString missing = dir.filePath("none.dll");
    const struct {
        QString stored, typed;
        QStringList messages;
    } cases[] = {
        {library, missing, {"Warning!#13Failure to find file " + missing}},
        {missing, missing, {}}, // as stored: no warning
        {library, "", {}},
        {library, otherLibrary, {}},
    };
    for (const auto &c : cases) {
        Settings.Personal.ExportDll = c.stored;
        dialogs->shown.clear();
        Open([&](TForm3 &f) {
            f.Edit1->setText(c.typed);
            f.Button1->click();
        });
        EXPECT_EQ(dialogs->Texts(), c.messages) << c.typed.toStdString();
        EXPECT_EQ(Settings.Personal.ExportDll, c.typed);
    }
    // With a wrong thickness list both show and nothing is stored.
    Settings.Personal.ExportDll = library;
    dialogs->shown.clear();
    // The wrong list blocks "Ok" as a whole, so the export path, which alone would only bring a
    // warning, isn't stored either.
    Open([&](TForm3 &f) {
        f.Edit1->setText(missing);
        f.Edit3->setText("x");
        f.Button1->click();
        f.Button2->click();
    });
    EXPECT_EQ(dialogs->Texts().size(), 2);
    EXPECT_EQ(Settings.Personal.ExportDll, library);
}

TEST_F(SettingsDialog, PathButtonsFillTheirEdits)
{
    Open([&](TForm3 &f) {
        // The file dialog starts in the folder of the path in the edit. For "/nowhere/x.dll" it
        // starts in the program's folder, as it does for the empty database path, while an empty
        // woody path gives no folder. An empty choice stands for a cancelled dialog and leaves the
        // edit alone. Button5 keeps only the folder: "/srv/2d/Place.exe" becomes "/srv/2d/".
        const struct {
            QPushButton *button;
            QLineEdit *edit;
            QString start;  // the text before
            int filter;     // the filter shown first
            QString shown;  // as the dialog lists it
            QString folder; // where the dialog starts
            QString chosen;
            QString result;
        } cases[] = {
            {f.Button3, f.Edit1, library, 1, "dll Librarys (*.dll *.so)", dir.path() + "/", otherLibrary, otherLibrary},
            {f.Button3, f.Edit1, "/nowhere/x.dll", 1, "dll Librarys (*.dll *.so)", win::ProgramFolder(), "", "/nowhere/x.dll"},
            {f.Button7, f.kortelo_db, "", 4, "Kortelo Database (kortelo_base.mdb) (kortelo_base.mdb)", win::ProgramFolder(), library, library},
            {f.Button8, f.face_db, library, 5, "Bands DataBase (faces.mdb) (faces.mdb)", dir.path() + "/", otherLibrary, otherLibrary},
            {f.Button5, f.DplPath, "/opt/place/", 2, "2D-Place Program(Place.exe) (Place.exe)", "/opt/place/", "/srv/2d/Place.exe", "/srv/2d/"},
            {f.Button6, f.woody_mdb, "/db/woody.mdb", 3, "Woody DataBase (woody.mdb) (woody.mdb)", "/db/", "/other/woody.mdb", "/other/woody.mdb"},
            {f.Button6, f.woody_mdb, "", 3, "Woody DataBase (woody.mdb) (woody.mdb)", "", "/other/woody.mdb", "/other/woody.mdb"},
        };
        for (const auto &c : cases) {
            dialogs->shown.clear();
            c.edit->setText(c.start);
            // The answer has to be ready before the click, which opens the file dialog and uses
            // it.
            dialogs->AnswerFile(c.chosen);
            c.button->click();
            ASSERT_EQ(dialogs->shown.size(), 1);
            EXPECT_EQ(dialogs->shown[0].file.filterIndex, c.filter) << c.button->objectName().toStdString();
            // The filter index counts from 1 and the list from 0. value() gives an empty string
            // for an index outside the list, so a wrong index fails the comparison instead of
            // reading past the end.
            EXPECT_EQ(vcl::QtFileFilters(dialogs->shown[0].file.filter).value(c.filter - 1), c.shown);
            EXPECT_EQ(dialogs->shown[0].file.initialDir, c.folder) << c.button->objectName().toStdString();
            EXPECT_EQ(c.edit->text(), c.result) << c.button->objectName().toStdString();
        }
        f.Button2->click();
    });
}

TEST_F(SettingsDialog, ExcelLabelsAndValueNamesShowTheCurrentHeadings)
{
    // Changed before the dialog is built, so the labels and lists made in it must pick up the new
    // heading.
    dataBase->TDetails.FieldByName("Fx").SetDisplayLabel("Long side");
    Open([&](TForm3 &f) {
        EXPECT_EQ(f.XlsLabel[0]->text(), "No.:");
        EXPECT_EQ(f.XlsLabel[1]->text(), "Name:");
        EXPECT_EQ(f.XlsLabel[2]->text(), "Long side:");
        EXPECT_EQ(f.XlsLabel[19]->text(), dataBase->TDetails.FieldByName("FGroupName").DisplayLabel() + ":");
        // The item's index is the code used in templates: 5 is the heading of Fx. Item 28 is made
        // from the same heading with "-band" added, so it has to change along with it.
        EXPECT_EQ(f.cValue[7]->itemText(5), "Long side");
        EXPECT_EQ(f.cValue[7]->itemText(28), "Long side-band");
        EXPECT_EQ(f.cAllign[25]->count(), 9);
        EXPECT_EQ(f.XlsColumn[0]->count(), 24);
        EXPECT_EQ(f.XlsColumn[0]->itemText(23), "W");
        f.Button2->click();
    });
}

TEST_F(SettingsDialog, HelpContextsOfThePages)
{
    // The form is never shown here; the help numbers and tab captions can be read without that.
    TForm3 f;
    // Controls inside a page give that page's number. The form gives 6, and so do Button1 and the
    // edits of the database paths.
    const struct {
        QWidget *control;
        int context;
    } cases[] = {{&f, 6},        {f.Edit3, 7},        {f.XlsColumn[19], 8}, {f.TemplateEdit, 9},
                 {f.woody_mdb, 10}, {f.eCaption[25], 11}, {f.kortelo_db, 6},   {f.Button1, 6}};
    for (const auto &c : cases)
        EXPECT_EQ(f.HelpContextOf(c.control), c.context) << c.control->objectName().toStdString();
    const QStringList tabs = {"General", "Microsoft Excel", "Cutting programs", "AutoCad", "AutoCAD tables", "Data"};
    for (int page = 0; page < tabs.size(); ++page)
        EXPECT_EQ(f.PageControl1->tabText(page), tabs[page]);
}

TEST_F(SettingsDialog, EscapeDoesNotCloseTheDialog)
{
    Open([](TForm3 &f) {
        // QDialog by default rejects on Escape, so the form has to stop the key itself. sendEvent
        // delivers it at once, so the check right after it already sees the outcome.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&f, &escape);
        EXPECT_TRUE(f.isVisible());
        f.Button2->click();
    });
}

} // namespace
