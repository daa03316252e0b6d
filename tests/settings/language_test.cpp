/*
 * Checks the language files beside the program: which file a locale leads to, how its text is
 * parsed, and how a switch puts its texts into messages, open windows and the field labels of data
 * modules. SwitchLanguage finds and loads a file, makes it the module that LoadStr reads from, and
 * reapplies layouts by class and component name. The module in use, the program's file name and
 * Settings are global, so the fixture sets them up and puts them back for each test. Windows and
 * data modules built later take their texts from the module then in use.
 */
#include "platform/db/connection.h"
#include "platform/db/table.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/help.h"
#include "platform/win/ansi.h"
#include "settings/htmlform.h"
#include "settings/language.h"
#include "settings/messages.h"
#include "settings/settings.h"
#include "settings/wlanguage.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

// A window of the kind the program builds: components named as in its layouts.
class TTestForm : public THtmlForm {
    Q_OBJECT
public:
    // The texts given here are what the window shows when no file has an entry for them.
    // LoadLanguageLayout comes last, because entries such as "Label1.Caption" find their component
    // by its object name, so it must exist and be named by then.
    explicit TTestForm(QWidget *parent = nullptr) : THtmlForm(parent)
    {
        setObjectName("TestForm");
        setWindowTitle("Orders");
        Label1 = Named(new QLabel("Client:", this), "Label1");
        Button1 = Named(new QPushButton("Add", this), "Button1");
        Button1->setToolTip("Add an order");
        GroupBox1 = Named(new QGroupBox("Units:", this), "GroupBox1");
        ComboBox1 = Named(new QComboBox(GroupBox1), "ComboBox1");
        ComboBox1->addItems({"Left", "Right"});
        auto *bar = new QMenuBar(this);
        Menu1 = Named(bar->addMenu("File"), "File1");
        N1 = Named(Menu1->addAction("Exit"), "N1");
        Tool1 = Named(new QToolButton(this), "Tool1");
        // The button shows the text of its action, so translating N1 changes it too, and the file
        // needs no entry for Tool1.
        Tool1->setDefaultAction(N1);
        auto *tabs = new QTabWidget(this);
        TabSheet1 = Named(new QWidget, "TabSheet1");
        // The title belongs to the tab widget and not to the page, though the file names it by the
        // page, as TabSheet1.Caption.
        tabs->addTab(TabSheet1, "General");
        Child = new QDialog(this); // another window it owns: not part of this one's layout
        // The file has a text for Label2, so a search that went on into the child window would
        // show up here.
        Named(new QLabel("Child label", Child), "Label2");
        LoadLanguageLayout(*this);
    }
    template <class T>
    static T *Named(T *object, const char *name)
    {
        // Handing back the same pointer with its own type lets the constructor name a component
        // and store it in one step.
        object->setObjectName(name);
        return object;
    }
    QLabel *Label1;
    QPushButton *Button1;
    QGroupBox *GroupBox1;
    QComboBox *ComboBox1;
    QMenu *Menu1;
    QAction *N1;
    QToolButton *Tool1;
    QWidget *TabSheet1;
    QDialog *Child;
};

namespace {

class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Language files are looked for under this name, so "kortelo" in the temporary folder
        // leads to kortelo.RUS beside it.
        SetProgramFileName(dir.filePath("kortelo"));
        Settings = tparam{};
    }
    void TearDown() override
    {
        // Without a module the built-in English texts are in use again, so the next test does not
        // start with this one's language.
        SetResourceModule(nullptr);
        SetProgramFileName(QString());
        Settings = tparam{};
    }
    void Write(const QString &name, const QByteArray &bytes) const
    {
        // Closed on return, so the whole file is on disk before it is loaded.
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir dir;
};

// Some entries are there to be passed over: Label2 belongs to another window and Missing1 to none.
// The caption under [THtmlForm] is the base class's and has to give way to the one under
// [TTestForm]. In this raw string the \n in ComboBox1.Items is a backslash and a letter, which the
// parser turns into the line break between two items.
const QByteArray kRussianWindow = R"([Messages]
LanguageId=$419
ProductTitle=Кортело
HelpFile=kortelo_help_rus.chm
ErrAcadAccess=Ошибка доступа к AutoCAD!!!

[THtmlForm]
Caption=Базовое окно

[TTestForm]
Caption=Заказы
Label1.Caption=Заказчик:
Button1.Caption=Добавить
Button1.Hint=Добавить заказ
GroupBox1.Caption=Изделия:
ComboBox1.Items=Слева\nСправа
File1.Caption=Файл
N1.Caption=Выход
TabSheet1.Caption=Общие
Label2.Caption=Чужая метка
Missing1.Caption=Нет такого
)";

} // namespace

TEST(LanguageFileName, FollowsTheProgramsName)
{
    struct Case {
        QString program;
        int locale;
        QStringList expected;
    };
    // Only the last extension is replaced, so "kortelo.tar.bin" gives "kortelo.tar.ENU", and the
    // dot in the folder "kortelo-1.0" is not taken for one. The three-letter name comes first. An
    // unknown locale or an empty program name gives no candidates.
    const QList<Case> cases = {
        {"/opt/kortelo/kortelo", 1049, {"/opt/kortelo/kortelo.RUS", "/opt/kortelo/kortelo.RU"}},
        {"/opt/kortelo/kortelo.bin", 1049, {"/opt/kortelo/kortelo.RUS", "/opt/kortelo/kortelo.RU"}},
        {"/opt/kortelo/kortelo.tar.bin", 1033, {"/opt/kortelo/kortelo.tar.ENU", "/opt/kortelo/kortelo.tar.EN"}},
        {"/opt/kortelo-1.0/kortelo", 1049, {"/opt/kortelo-1.0/kortelo.RUS", "/opt/kortelo-1.0/kortelo.RU"}},
        {"/opt/kortelo/kortelo", 12345, {}},
        {"", 1049, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LanguageFileCandidates(c.program, c.locale), c.expected) << c.program.toStdString() << " " << c.locale;
}

TEST_F(LanguageTest, LoadsTheThreeLetterFileElseTheTwoLetterOne)
{
    struct Case {
        const char *name;
        QStringList files; // file name -> its LanguageId is the file's name
        int locale;
        QString loaded; // the file that was loaded, empty for none
    };
    const QList<Case> cases = {
        {"three letters", {"kortelo.RUS", "kortelo.RU"}, 1049, "kortelo.RUS"},
        {"two letters when three are missing", {"kortelo.RU"}, 1049, "kortelo.RU"},
        {"letter case of the name does not matter", {"kortelo.rus"}, 1049, "kortelo.rus"},
        {"neither", {"kortelo.ENU"}, 1049, ""},
        {"a locale without a name", {"kortelo.RUS"}, 4242, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row has its own folder, so no file of an earlier row can be found.
        QTemporaryDir folder;
        SetProgramFileName(folder.filePath("kortelo"));
        for (const QString &file : c.files) {
            QFile f(folder.filePath(file));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // The file's own name serves as its LanguageId, so LoadStr tells below which of the
            // files was loaded.
            f.write("[Messages]\nLanguageId=" + file.toUtf8() + "\n");
        }
        const TLanguageModule module = LoadLanguageResourceModule(c.locale);
        EXPECT_EQ(module != nullptr, !c.loaded.isEmpty());
        // "$409" is the built-in value, which shows that no file is in use.
        EXPECT_EQ(LoadStr(msg::LanguageId), c.loaded.isEmpty() ? QString("$409") : c.loaded);
        // Loading also puts the module in use, and a row that finds no file would otherwise still
        // read the texts of the row before.
        SetResourceModule(nullptr);
    }
}

TEST_F(LanguageTest, SwitchKeepsTheSettingWhenNoFileLoads)
{
    struct Case {
        const char *name;
        bool fileBeside;
        int locale;
        bool switched;
        int languageAfter;
        QString title;
        QString helpFile;
    };
    // The setting follows only a switch that succeeds: the second row asks for 1049, finds no file
    // and stays at 1033. The title and help file must then be the English ones, although the first
    // row had the Russian ones.
    const QList<Case> cases = {
        {"Russian file beside the program", true, 1049, true, 1049, "Кортело", "kortelo_help_rus.chm"},
        {"no Russian file", false, 1049, false, 1033, "Kortelo", "kortelo_help_eng.chm"},
        {"English while English is in use", true, 1033, false, 1033, "Kortelo", "kortelo_help_eng.chm"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The file of the first row would make the second row's switch succeed.
        QFile::remove(dir.filePath("kortelo.RUS"));
        if (c.fileBeside)
            Write("kortelo.RUS", kRussianWindow);
        Settings.Inter.Language = 1033;
        EXPECT_EQ(SwitchLanguage(c.locale), c.switched);
        EXPECT_EQ(Settings.Inter.Language, c.languageAfter);
        EXPECT_EQ(QGuiApplication::applicationDisplayName(), c.title);
        EXPECT_EQ(vcl::ApplicationHelpFile(), dir.filePath(c.helpFile));
        SetResourceModule(nullptr);
    }
}

TEST_F(LanguageTest, SwitchReappliesTextsToExistingWindowsByName)
{
    // Built before the file is written, so it starts with its English texts and only the switch
    // can change them.
    TTestForm form;
    Write("kortelo.RUS", kRussianWindow);
    ASSERT_TRUE(SwitchLanguage(1049));

    EXPECT_EQ(form.windowTitle(), "Заказы"); // the class's own layout after its base class's
    EXPECT_EQ(form.Label1->text(), "Заказчик:");
    EXPECT_EQ(form.Button1->text(), "Добавить");
    EXPECT_EQ(form.Button1->toolTip(), "Добавить заказ");
    EXPECT_EQ(form.GroupBox1->title(), "Изделия:");
    EXPECT_EQ(form.Menu1->title(), "Файл");
    EXPECT_EQ(form.N1->text(), "Выход");
    EXPECT_EQ(form.Tool1->text(), "Выход"); // through its menu item
    auto *tabs = form.findChild<QTabWidget *>();
    EXPECT_EQ(tabs->tabText(0), "Общие");
    EXPECT_EQ(form.ComboBox1->itemText(1), "Справа");
    // Another window the form owns keeps its texts: its components are not the form's.
    EXPECT_EQ(form.Child->findChild<QLabel *>("Label2")->text(), "Child label");

    // Messages come from the file; an entry it lacks reads as empty text.
    EXPECT_EQ(LoadStr(msg::ErrAcadAccess), "Ошибка доступа к AutoCAD!!!");
    EXPECT_EQ(LoadStr(msg::ErrReadData), "");
    // A window made now takes the language in use when it is built.
    TTestForm later;
    EXPECT_EQ(later.Label1->text(), "Заказчик:");
}

TEST_F(LanguageTest, SwitchingToTheLanguageInUseReloadsNothing)
{
    Write("kortelo.RUS", kRussianWindow);
    ASSERT_TRUE(SwitchLanguage(1049));
    TTestForm form;
    // This text is in no file, so a reload would show by putting "Заказчик:" back.
    form.Label1->setText("set at run time");
    EXPECT_FALSE(SwitchLanguage(1049));
    EXPECT_EQ(form.Label1->text(), "set at run time");
}

TEST_F(LanguageTest, AWindowWithoutALayoutKeepsItsTexts)
{
    // The file is sound and the switch succeeds, but it has no section for TTestForm, so
    // ReloadComponentResources returns false and touches no text.
    Write("kortelo.RUS", "[Messages]\nLanguageId=$419\n[TOtherForm]\nCaption=Другое\n");
    TTestForm form;
    ASSERT_TRUE(SwitchLanguage(1049));
    EXPECT_FALSE(ReloadComponentResources(form));
    EXPECT_EQ(form.windowTitle(), "Orders");
    EXPECT_EQ(form.Label1->text(), "Client:");
}

TEST_F(LanguageTest, AnotherFileReplacesTheOneInUse)
{
    Write("kortelo.RUS", kRussianWindow);
    // Only Label1 has a text here, so the other components show what a second switch does with
    // entries the new file lacks.
    Write("kortelo.ENU", "[Messages]\nLanguageId=$409\nErrAcadAccess=Errors than access to AutoCAD!!!\n"
                         "[TTestForm]\nLabel1.Caption=Client:\n");
    TTestForm form;
    ASSERT_TRUE(SwitchLanguage(1049));
    ASSERT_TRUE(SwitchLanguage(1033));
    EXPECT_EQ(Settings.Inter.Language, 1033);
    EXPECT_EQ(form.Label1->text(), "Client:");
    // A component without an entry keeps what it shows, even from the language before, whereas a
    // message without one reads as empty.
    EXPECT_EQ(form.Button1->text(), "Добавить"); // the English file has no text for it
    EXPECT_EQ(LoadStr(msg::ErrAcadAccess), "Errors than access to AutoCAD!!!");
    // The identifier is hexadecimal: $409 is 1033, as $419 is 1049.
    EXPECT_EQ(CurrentLanguageId(), 1033);
}

TEST_F(LanguageTest, DataModulesTakeFieldLabels)
{
    db::Connection connection("LanguageTestConnection");
    db::Table details(connection, "TDetails");
    // Both references are used to the end of the test, so a field must keep its address when the
    // table gets another one.
    db::Field &length = details.AddField("Fx", db::FieldType::Float).SetDisplayLabel("Length");
    db::Field &key = details.AddField("FKey", db::FieldType::AutoInc);
    int reloaded = 0;
    Write("kortelo.RUS", "[Messages]\nLanguageId=$419\n[TDataBase]\nTDetails.Fx.DisplayLabel=Длина\n");

    {
        TDataModuleTexts module("TDataBase", {&details}, [&reloaded] { ++reloaded; });
        // Only Fx was given a label of its own. FKey shows its field name and is not listed as a
        // text to translate.
        EXPECT_EQ(module.Texts(), (TLayout{{"TDetails.Fx", "DisplayLabel", "Length"}}));
        ASSERT_TRUE(SwitchLanguage(1049));
        EXPECT_EQ(length.DisplayLabel(), "Длина");
        EXPECT_EQ(key.DisplayLabel(), "FKey");
        // The count is 1 after the switch, so building the module with the built-in texts in use
        // did not run the callback.
        EXPECT_EQ(reloaded, 1);
    }
    // A module made while the language is in use takes it at once; a gone one is not reloaded.
    length.SetDisplayLabel("Length");
    TDataModuleTexts again("TDataBase", {&details}, [&reloaded] { ++reloaded; });
    EXPECT_EQ(length.DisplayLabel(), "Длина");
    // One more call, from building the second module. The first one is gone and adds none.
    EXPECT_EQ(reloaded, 2);
    // A module leaves the list when it is destroyed; otherwise this would be 2.
    EXPECT_EQ(DataModuleTexts().size(), 1u);
}

TEST(LanguageFileText, EscapesSurviveAWriteAndARead)
{
    // Each text needs some care in a file of lines: a line break, a backslash, blanks at the ends
    // that a plain read would trim, no text at all. "back\\nslash" holds a real backslash before
    // an n, which must not come back as a line break.
    const QList<QString> texts = {"plain", "two\nlines", "Sheets\\Types.DBF", " leading and trailing ",
                                  "Warning!#13%s", "back\\nslash", ""};
    TLanguageFile file;
    for (int i = 0; i < texts.size(); ++i)
        file.SetMessage(QString("Key%1").arg(i), texts[i]);
    file.AddLayoutText("TForm1", {"N53", "Caption", "Change language"});
    // An empty component name stands for the window itself, whose entry is just "Caption".
    file.AddLayoutText("TForm1", {"", "Caption", "Kortelo"});
    // The component name has a dot of its own, so "TDetails.Fx.DisplayLabel" has to be split at
    // the last one.
    file.AddLayoutText("TDataBase", {"TDetails.Fx", "DisplayLabel", "Length"});
    QStringList problems;
    const TLanguageFile read = TLanguageFile::Parse(file.ToText("a comment"), &problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
    EXPECT_EQ(read.messages, file.messages);
    EXPECT_EQ(read.layouts, file.layouts);
    // A translator's backslash that is no escape stays as written.
    EXPECT_EQ(UnescapeLanguageText("%sSheets\\Borders.dbf"), "%sSheets\\Borders.dbf");
}

TEST(LanguageFileText, ReportsLinesItCannotUse)
{
    const QString text = "ErrAcadAccess=before any section\n"
                         "[Messages\n"
                         "[Messages]\n"
                         "no equals sign\n"
                         "Pcs=шт.\n"
                         "pcs=twice\n"
                         "[TForm1]\n"
                         ".Caption=no component\n"
                         "N53.Caption = Сменить язык \n";
    QStringList problems;
    const TLanguageFile file = TLanguageFile::Parse(text, &problems);
    EXPECT_EQ(problems.size(), 5) << problems.join("; ").toStdString();
    EXPECT_TRUE(problems.filter("line 1:").size() == 1 && problems.filter("line 4:").size() == 1
                && problems.filter("line 6:").size() == 1 && problems.filter("line 8:").size() == 1)
        << problems.join("; ").toStdString();
    // The second entry is reported as a duplicate, yet its value is the one kept.
    EXPECT_EQ(file.messages.value("pcs"), "twice");
    // Blanks around the equals sign and at the end of the line are dropped, so a writer has to
    // escape those that belong to a text.
    EXPECT_EQ(file.layouts.value("TForm1"), (TLayout{{"N53", "Caption", "Сменить язык"}}));
}

TEST_F(LanguageTest, AFileThatIsNoTextDoesNotLoad)
{
    // The bytes FF and FE occur in no UTF-8 text. They are in the third line, which the message
    // has to name.
    Write("kortelo.RUS", QByteArray("[Messages]\nLanguageId=$419\nPcs=\xff\xfe\n"));
    vcl::ScopedDialogs dialogs;
    EXPECT_FALSE(SwitchLanguage(1049));
    EXPECT_EQ(LoadStr(msg::LanguageId), "$409");
    EXPECT_EQ(dialogs->Texts().join('|').toStdString(),
              ("Failure to read the language file " + dir.filePath("kortelo.RUS") + ":\nits text is not UTF-8 (line 3).").toStdString());
}

// A file saved in windows-1251 is said once, naming it and its first line that is not UTF-8; the
// language in use stays, also when it is Russian and the English file is the one spoilt.
TEST_F(LanguageTest, AFileThatIsNotUtf8IsToldOnceAndTheLanguageStays)
{
    const QString russian = QString::fromUtf8("[Messages]\nLanguageId=$419\n; Русский\nPcs=шт.\n");
    Write("kortelo.RUS", win::ToAnsi(russian));
    vcl::ScopedDialogs dialogs;
    EXPECT_FALSE(SwitchLanguage(1049));
    // The second try fails as the first did, but adds no further dialog.
    EXPECT_FALSE(SwitchLanguage(1049));
    EXPECT_EQ(LoadStr(msg::Pcs), "pcs.");
    EXPECT_EQ(dialogs->Texts().join('|').toStdString(),
              ("Failure to read the language file " + dir.filePath("kortelo.RUS") + ":\nits text is not UTF-8 (line 3).").toStdString());

    ASSERT_TRUE(QFile::remove(dir.filePath("kortelo.RUS")));
    // The real Russian file is needed because the failure message below has to come out in
    // Russian. The runner must set KORTELO_SOURCE_DIR, or the copy fails and the test stops here.
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("KORTELO_SOURCE_DIR") + "/resources/lang/kortelo.RUS", dir.filePath("kortelo.RUS")));
    Write("kortelo.ENU", win::ToAnsi(QString::fromUtf8("[Messages]\nLanguageId=$409\nPcs=pcs. ©\n")));
    ASSERT_TRUE(SwitchLanguage(1049));
    EXPECT_FALSE(SwitchLanguage(1033));
    EXPECT_EQ(CurrentLanguageId(), 1049);
    // One text from the first part and one from this one. The ASSERT guards the index 1 used next.
    ASSERT_EQ(dialogs->Texts().size(), 2);
    EXPECT_EQ(dialogs->Texts()[1].toStdString(), ("Не удалось прочитать файл языка " + dir.filePath("kortelo.ENU")
                                                  + ":\nего текст не в кодировке UTF-8 (строка 3).").toStdString());
}

TEST_F(LanguageTest, LanguageDialogSelectsTheLanguageInUse)
{
    struct Case {
        const char *name;
        QByteArray file; // empty: the built-in texts
        int selected;
    };
    // $419 is 1049 and selects the second entry. $407 is 1031, which the dialog does not list, and
    // "Russian" is no number, so both fall back to the first entry, English.
    const QList<Case> cases = {
        {"built-in", "", 0},
        {"Russian", "[Messages]\nLanguageId=$419\n", 1},
        {"a language the dialog does not offer", "[Messages]\nLanguageId=$407\n", 0},
        {"an identifier that is no number", "[Messages]\nLanguageId=Russian\n", 0},
    };
    TWLanguage dialog;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetResourceModule(c.file.isEmpty() ? nullptr
                                           : std::make_shared<const TLanguageFile>(TLanguageFile::Parse(QString::fromUtf8(c.file))));
        // The wrong entry is chosen first, so FormShow has to change it for the check to pass.
        dialog.ComboBox1->setCurrentIndex(c.selected == 0 ? 1 : 0);
        dialog.FormShow();
        EXPECT_EQ(dialog.ComboBox1->currentIndex(), c.selected);
        EXPECT_EQ(dialog.GetSelectedLCID(), c.selected == 1 ? 1049 : 1033);
    }
    EXPECT_EQ(dialog.ComboBox1->count(), 2);
    EXPECT_EQ(TWLanguage::IndexToLCID(1), 1049);
    EXPECT_EQ(TWLanguage::IndexToLCID(0), 1033);
    // -1 is what a combo box gives when nothing is selected, and it counts as English.
    EXPECT_EQ(TWLanguage::IndexToLCID(-1), 1033);
}

#include "language_test.moc"
