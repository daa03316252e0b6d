#include "programfixture.h"

#include "app/languagewindows.h"
#include "settings/wlanguage.h"
#include "platform/vcl/help.h"
#include "data/database.h"
#include "data/facedata.h"
#include "platform/win/paths.h"
#include "settings/language.h"
#include "settings/messages.h"
#include "settings/settings.h"
#include "support/datamodules.h"
#include "support/environment.h"
#include "support/windowpicture.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QGroupBox>
#include <QHeaderView>
#include <QTreeView>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QScrollBar>
#include <QToolButton>
#include <QTimer>
#include <algorithm>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <optional>

namespace {

QString SourceFile(const QString &path) { return qEnvironmentVariable("KORTELO_SOURCE_DIR") + "/" + path; }
QString BuiltFile(const QString &path) { return qEnvironmentVariable("KORTELO_BUILD_DIR") + "/" + path; }

// The placeholders of a message and the literal "#13", in their order.
QStringList Placeholders(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("%[sdm]|#13"), QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    for (auto it = re.globalMatch(text); it.hasNext();)
        found.append(it.next().captured().toLower());
    return found;
}

QSet<QString> Keys(const TLayout &layout)
{
    QSet<QString> keys;
    for (const TLayoutText &text : layout)
        keys.insert(text.Key());
    return keys;
}

// What a language file lacks or has beyond the program's own texts.
QStringList Differences(const TLanguageFile &design, const TLanguageFile &file)
{
    QStringList problems;
    QStringList unknown;
    const MessageTable table = MessageTable::FromKeys(file.messages, &unknown);
    for (const QString &key : unknown)
        problems.append("message " + key + " is no entry of the table");
    for (int id = 0; id < msg::Count; ++id) {
        const QString key = msg::Key(msg::Id(id));
        const QString english = MessageTable::BuiltIn().Text(msg::Id(id));
        if (!table.Has(msg::Id(id)))
            problems.append("message " + key + " is missing");
        else if (table.Text(msg::Id(id)).isEmpty() != english.isEmpty())
            problems.append("message " + key + " is empty");
        else if (Placeholders(table.Text(msg::Id(id))) != Placeholders(english))
            problems.append("message " + key + " has other placeholders");
    }
    for (const QString &className : file.layoutOrder)
        if (!design.layouts.contains(className))
            problems.append("[" + className + "] names no window or data module");
    for (const QString &className : design.layoutOrder) {
        const QSet<QString> wanted = Keys(design.layouts.value(className));
        const QSet<QString> given = Keys(file.layouts.value(className));
        for (const QString &key : wanted - given)
            problems.append("[" + className + "] " + key + " is missing");
        for (const QString &key : given - wanted)
            problems.append("[" + className + "] " + key + " names no component text");
        for (const TLayoutText &text : file.layouts.value(className))
            if (text.text.isEmpty())
                problems.append("[" + className + "] " + text.Key() + " is empty");
    }
    return problems;
}

// A data folder of the test's own, for windows that read and write kd.ini.
class LanguageFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dataHome_.emplace("XDG_DATA_HOME", dir.path().toUtf8());
    }
    void TearDown() override { dataHome_.reset(); }
    QTemporaryDir dir;
    std::optional<testsupport::ScopedEnv> dataHome_;
};

} // namespace

TEST_F(LanguageFiles, EachHasEveryTextOfTheProgramAndNoOther)
{
    QStringList unnamed;
    const TLanguageFile design = DesignLanguageFile(BuiltFile("src/app"), &unnamed);
    // Every text of a window is on a named component, or no language file can carry it.
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join("\n").toStdString();
    struct Case {
        QString file;
        QString languageId;
    };
    const QList<Case> cases = {
        {SourceFile("resources/lang/kortelo.RUS"), "$419"},
        {BuiltFile("src/app/kortelo.RUS"), "$419"},
        {BuiltFile("src/app/kortelo.ENU"), "$409"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        QStringList problems;
        const std::optional<TLanguageFile> file = TLanguageFile::Read(c.file, &problems);
        ASSERT_TRUE(file.has_value());
        problems += Differences(design, *file);
        EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
        EXPECT_EQ(file->messages.value("LanguageId"), c.languageId);
    }
    // The English file is the program's own texts, word for word.
    const auto english = TLanguageFile::Read(BuiltFile("src/app/kortelo.ENU"));
    ASSERT_TRUE(english.has_value());
    EXPECT_EQ(english->messages, design.messages);
    EXPECT_EQ(english->layouts, design.layouts);
}

// Start-up with [inter] language 1049: the language is switched before the rest of kd.ini is read
// and before the data modules exist.
class RussianStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dataHome_.emplace("XDG_DATA_HOME", dir.filePath("home").toUtf8());
        Settings = tparam{};
        Settings.DataPath = win::DataFolder();
        QFile kd(Settings.DataPath + "kd.ini");
        ASSERT_TRUE(kd.open(QIODevice::WriteOnly));
        kd.write("[inter]\nlanguage=1049\n");
        kd.close();
        ASSERT_TRUE(QDir().mkpath(dir.filePath("program")));
        SetProgramFileName(dir.filePath("program/kortelo"));
    }
    void TearDown() override
    {
        DataBase = nullptr;
        FaceData = nullptr;
        SetResourceModule(nullptr);
        SetProgramFileName(QString());
        Settings = tparam{};
        dataHome_.reset();
    }
    void Start()
    {
        LoadLanguageSetting();
        SwitchLanguage(Settings.Inter.Language);
        LoadKdIniSettings();
    }
    QTemporaryDir dir;
    std::optional<testsupport::ScopedEnv> dataHome_;
};

TEST_F(RussianStart, DefaultsAndDatabaseNamesComeFromTheRussianFile)
{
    ASSERT_TRUE(QFile::copy(SourceFile("resources/lang/kortelo.RUS"), dir.filePath("program/kortelo.RUS")));
    Start();
    EXPECT_EQ(Settings.Inter.Language, 1049);
    const QStringList headings = {Settings.AcTable.Columns[0].Caption, Settings.AcTable.Columns[1].Caption,
                                  Settings.AcTable.Columns[2].Caption, Settings.AcTable.Columns[3].Caption};
    EXPECT_EQ(headings, QStringList({"Деталь", "Длина", "Ширина", "Количество"}));
    EXPECT_TRUE(Settings.Template.Vivspis.endsWith("шт.")) << Settings.Template.Vivspis.toStdString();

    // The modules are made after the switch and take its labels; their first connect writes the
    // default names in Russian.
    TFaceData faceData;
    TDataBase dataBase(faceData);
    FaceData = &faceData;
    DataBase = &dataBase;
    EXPECT_EQ(dataBase.TDetails.FieldByName("Fx").DisplayLabel(), "Длина");
    EXPECT_EQ(faceData.TFaces.FieldByName("FName").DisplayLabel(), "Наименование");

    testsupport::ConnectToFreshCopies(faceData, dataBase, dir.path());
    const auto read = [](db::Connection &connection, const QString &sql) {
        return testsupport::QueryValue(connection, sql).toString();
    };
    EXPECT_EQ(read(faceData.FaceConnect, "select FName from TFaces where FKey=1"), "Без кромки");
    EXPECT_EQ(read(faceData.FaceConnect, "select FName from TDSP where FKey=1"), "Ольха");
    EXPECT_EQ(read(dataBase.ADOConnect, "select FName from TDetTypes where FKey=6"), "Полка");
}

TEST_F(RussianStart, WithoutTheFileTheProgramStaysEnglishAndKeepsTheSetting)
{
    Start();
    EXPECT_EQ(Settings.Inter.Language, 1049);
    EXPECT_EQ(Settings.AcTable.Columns[0].Caption, "Detail");
    EXPECT_EQ(LoadStr(msg::ErrAcadAccess), "Errors than access to AutoCAD!!!");
    SaveKdIniSettings();
    QFile kd(Settings.DataPath + "kd.ini");
    ASSERT_TRUE(kd.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kd.readAll().contains("language=1049"));
}

// The real main window with a language file beside the program.
class MainWindowLanguage : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        ASSERT_TRUE(QDir().mkpath(dir.filePath("program")));
        SetProgramFileName(dir.filePath("program/kortelo"));
        Russian();
        ASSERT_TRUE(QFile::copy(BuiltFile("src/app/kortelo.ENU"), dir.filePath("program/kortelo.ENU")));
    }
    void TearDown() override
    {
        Stop();
        SetResourceModule(nullptr);
        SetProgramFileName(QString());
        ProgramFixture::TearDown();
    }
    static QString RussianFile() { return SourceFile("resources/lang/kortelo.RUS"); }
    // The Russian file beside the program, without the sections and lines that start with any of
    // leaveOut.
    void Russian(const QList<QByteArray> &leaveOut = {})
    {
        QFile source(RussianFile());
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        QByteArray text;
        bool skipSection = false;
        for (const QByteArray &line : source.readAll().split('\n')) {
            if (line.startsWith('['))
                skipSection = leaveOut.contains(line);
            const bool dropped = std::any_of(leaveOut.begin(), leaveOut.end(),
                                             [&line](const QByteArray &l) { return !l.startsWith('[') && line.startsWith(l); });
            if (!skipSection && !dropped)
                text += line + '\n';
        }
        QFile target(dir.filePath("program/kortelo.RUS"));
        ASSERT_TRUE(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
        target.write(text);
    }
    QString DetailsHeading(const char *field) const { return Form1->DBGrid3->ColumnTitleText(Form1->DBGrid3->FindColumn(field)); }
    QByteArray KdIni() const
    {
        QFile kd(DataFile("kd.ini"));
        return kd.open(QIODevice::ReadOnly) ? kd.readAll() : QByteArray();
    }
};

// Records what had happened by the time the main window was hidden and shown again.
class ShowWatcher : public QObject {
public:
    explicit ShowWatcher(QString kdIni) : kdIni_(std::move(kdIni)) {}
    QStringList events;
    bool eventFilter(QObject *, QEvent *event) override
    {
        const auto state = [this] {
            QFile kd(kdIni_);
            const bool saved = kd.open(QIODevice::ReadOnly) && kd.readAll().contains("language=1049");
            return QString("base %1, faces %2, kd.ini %3")
                .arg(DataBase->ADOConnect.Connected() ? "open" : "closed")
                .arg(FaceData->FaceConnect.Connected() ? "open" : "closed")
                .arg(saved ? "Russian" : "not Russian");
        };
        if (event->type() == QEvent::Hide)
            events << "hide: " + state();
        else if (event->type() == QEvent::Show)
            events << "show: " + state();
        return false;
    }

private:
    QString kdIni_;
};

TEST_F(MainWindowLanguage, ChangeLanguageToRussianAndBack)
{
    Install();
    AddArticle({{1, 716, 560}});
    Start();
    ASSERT_TRUE(DataBase->ADOConnect.Connected());
    // A pending edit is posted before the connections close.
    DataBase->TUnits.Edit();
    DataBase->TUnits.FieldByName("FNote").SetAsString("edited");

    ShowWatcher watcher(DataFile("kd.ini"));
    Form1->installEventFilter(&watcher);
    QTimer::singleShot(0, [] {
        WLanguage->ComboBox1->setCurrentIndex(1);
        WLanguage->accept();
    });
    RunCommand(&TForm1::N53Click);
    Form1->removeEventFilter(&watcher);

    EXPECT_EQ(watcher.events, QStringList({"hide: base closed, faces closed, kd.ini not Russian",
                                             "show: base closed, faces closed, kd.ini Russian"}));
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_TRUE(DataBase->ADOConnect.Connected() && FaceData->FaceConnect.Connected());
    EXPECT_TRUE(KdIni().contains("language=1049")) << KdIni().toStdString();
    EXPECT_EQ(DataBase->TUnits.FieldByName("FNote").AsString(), "edited");
    EXPECT_EQ(Form1->findChild<QAction *>("N53")->text(), "Сменить язык");
    EXPECT_EQ(Form1->GroupBox1->title(), "Заказы:");
    EXPECT_EQ(Form1->findChild<QToolButton *>("ToolButton11")->toolTip(), "Добавить заказ");
    EXPECT_EQ(DetailsHeading("Fx"), "Длина");
    EXPECT_EQ(LoadStr(msg::ErrAcadAccess), "Ошибка доступа к AutoCAD!!!");
    EXPECT_EQ(vcl::ApplicationHelpFile(), win::ProgramFolder() + "kortelo_help_rus.chm");

    // The language in use again: nothing is reloaded and the window is not hidden.
    Form1->findChild<QAction *>("N53")->setText("set at run time");
    Form1->installEventFilter(&watcher);
    watcher.events.clear();
    Form1->ChangeLanguage(1049);
    Form1->removeEventFilter(&watcher);
    EXPECT_TRUE(watcher.events.isEmpty());
    EXPECT_EQ(Form1->findChild<QAction *>("N53")->text(), "set at run time");

    Form1->ChangeLanguage(1033);
    EXPECT_EQ(Settings.Inter.Language, 1033);
    EXPECT_EQ(Form1->findChild<QAction *>("N53")->text(), "Change language");
    EXPECT_EQ(Form1->GroupBox1->title(), "Orders:");
    EXPECT_EQ(DetailsHeading("Fx"), "Length");
    EXPECT_EQ(LoadStr(msg::ErrAcadAccess), "Errors than access to AutoCAD!!!");
    EXPECT_TRUE(DataBase->ADOConnect.Connected());
}

namespace {

// Every column of the window's lists shows its heading whole, and every column but the first
// (names may be cut) what its rows show: no column narrower than either, and the columns within
// the list's width.
void ExpectColumnsWhole(const QWidget &window)
{
    for (const QTreeView *view : window.findChildren<QTreeView *>()) {
        if (!view->isVisible())
            continue;
        const QHeaderView *header = view->header();
        for (int i = 0; i < header->count(); ++i) {
            if (header->isSectionHidden(i))
                continue;
            const QString heading = header->model()->headerData(i, Qt::Horizontal).toString();
            SCOPED_TRACE(heading.toStdString());
            EXPECT_GE(header->sectionSize(i), header->sectionSizeHint(i));
            if (i != header->logicalIndex(0))
                EXPECT_GE(header->sectionSize(i), static_cast<const QAbstractItemView *>(view)->sizeHintForColumn(i));
        }
        EXPECT_LE(header->length(), view->viewport()->width());
        EXPECT_FALSE(view->horizontalScrollBar()->isVisible());
    }
}

// A file dialog lists its folder a moment after it shows: until every entry is in its list.
void WaitForTheFiles(QDialog &dialog)
{
    auto *files = qobject_cast<QFileDialog *>(&dialog);
    auto *view = dialog.findChild<QTreeView *>();
    if (!files || !view)
        return;
    const int entries = int(files->directory().entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
    QElapsedTimer waited;
    waited.start();
    while (view->model()->rowCount(view->rootIndex()) < entries && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    for (int i = 0; i < 10; ++i) // what the rows show comes with them; the columns follow
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The texts of the push buttons of the modal window that `show` opens, without "&", in the
// order of the alphabet ("No | Yes"); the window is then closed as Escape closes it. With a name,
// a picture of it goes into build/screenshots.
QString ButtonsOf(const std::function<void()> &show, const char *picture = nullptr)
{
    QStringList texts;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QCoreApplication::processEvents(); // as laid out when it first shows
        WaitForTheFiles(*dialog);
        for (const QPushButton *button : dialog->findChildren<QPushButton *>())
            if (button->isVisible())
                texts << button->text().remove('&');
        ExpectColumnsWhole(*dialog);
        if (picture)
            EXPECT_TRUE(testsupport::SaveWindowPicture(*dialog, picture));
        dialog->reject();
    });
    show();
    texts.sort();
    return texts.join(" | ");
}

} // namespace

// Qt's own texts follow the program's language: the buttons of a question and of the save dialog
// as the program shows them (pictures of both for a person to look at).
TEST_F(MainWindowLanguage, QtTextsFollowTheLanguage)
{
    Install();
    Start();
    const struct {
        int language;
        const char *question;
        const char *saveDialog;
        const char *questionPicture;
        const char *saveDialogPicture;
    } cases[] = {
        {1049, "Да | Нет", "Отмена | Сохранить", "question_ru", "savedialog_ru"},
        {1033, "No | Yes", "Cancel | Save", "question_en", "savedialog_en"},
    };
    vcl::QtDialogs real;
    // A folder as the drawing program's save dialog shows it: a drawing and a model.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const auto &[name, size] : {std::pair{"cabinet.json", 33280}, std::pair{"kitchen.step", 1250000}}) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, ' '));
    }
    vcl::FileDialogOptions save;
    save.initialDir = folder.path();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        Form1->ChangeLanguage(c.language);
        const QString question = FormatMsg(msg::AskDeleteOrder, {"1"});
        EXPECT_EQ(ButtonsOf([&] { real.MessageYesNo(question, vcl::DefaultButton::No); }, c.questionPicture), c.question);
        EXPECT_EQ(ButtonsOf([&] { real.SaveFile(save); }, c.saveDialogPicture), c.saveDialog);
    }
}

TEST_F(MainWindowLanguage, MissingTextsOfTheFile)
{
    struct Case {
        const char *name;
        QList<QByteArray> leaveOut;
        QString menuItem;   // N53 after the switch
        QString message;    // ErrConnectBaseDb after the switch
        QString heading;    // the details' length column
    };
    const QList<Case> cases = {
        {"complete", {}, "Сменить язык", "Не удалось подключиться к базе данных kortelo_base.mdb!", "Длина"},
        {"no entry", {"ErrConnectBaseDb="}, "Сменить язык", "", "Длина"},
        {"no layout of the main window", {"[TForm1]"}, "Change language", "Не удалось подключиться к базе данных kortelo_base.mdb!", "Длина"},
        {"no layout of the program database", {"[TDataBase]"}, "Сменить язык", "Не удалось подключиться к базе данных kortelo_base.mdb!", "Length"},
    };
    Install();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Russian(c.leaveOut);
        Start();
        Form1->ChangeLanguage(1049);
        EXPECT_EQ(Form1->findChild<QAction *>("N53")->text(), c.menuItem);
        EXPECT_EQ(LoadStr(msg::ErrConnectBaseDb), c.message);
        EXPECT_EQ(DetailsHeading("Fx"), c.heading);
        Stop();
        SetResourceModule(nullptr);
        QFile::remove(DataFile("kd.ini"));
        Install();
    }
}

// A picture of the main window in Russian for a person to look at: build folder,
// mainwindow_ru.png (under xvfb-run with QT_QPA_PLATFORM=xcb for the desktop's own look).
TEST_F(MainWindowLanguage, RussianMainWindowPicture)
{
    Install();
    AddArticle({{1, 716, 560}, {2, 716, 560}, {3, 568, 560}, {4, 568, 300}});
    win::IniFile ini(DataFile("kd.ini"));
    ini.WriteInteger("inter", "language", 1049);
    ini.UpdateFile();
    Start();
    EXPECT_EQ(Form1->findChild<QAction *>("N53")->text(), "Сменить язык");
    // Windows made after the main window switched come up in Russian.
    EXPECT_EQ(WLanguage->windowTitle(), "Язык");
    DataBase->TUnits.Locate("FName", "Cabinet");
    QCoreApplication::processEvents();
    const QString path = QDir(qEnvironmentVariable("KORTELO_BUILD_DIR")).filePath("mainwindow_ru.png");
    ASSERT_TRUE(Form1->grab().save(path)) << path.toStdString();
}

TEST_F(MainWindowLanguage, EveryWindowTheProgramMakesIsInTheLanguageList)
{
    Install();
    Start();
    QStringList listed;
    for (const TTranslatedWindow &window : TranslatedWindows())
        listed << window.className;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        const QStringList chain = TFormTexts(*window).ClassChain();
        if (!chain.isEmpty())
            EXPECT_TRUE(listed.contains(chain.last())) << chain.last().toStdString();
    }
}
