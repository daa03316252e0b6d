#include "app/languagewindows.h"
#include "data/database.h"
#include "data/facedata.h"
#include "platform/win/paths.h"
#include "settings/language.h"
#include "settings/messages.h"
#include "settings/settings.h"
#include "support/databases.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

} // namespace

TEST(LanguageFiles, EachHasEveryTextOfTheProgramAndNoOther)
{
    const TLanguageFile design = DesignLanguageFile();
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
        oldDataHome_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dir.filePath("home").toUtf8());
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
        if (oldDataHome_.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", oldDataHome_);
    }
    void Start()
    {
        LoadLanguageSetting();
        SwitchLanguage(Settings.Inter.Language);
        LoadKdIniSettings();
    }
    QTemporaryDir dir;
    QByteArray oldDataHome_;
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

    faceData.FaceConnect.SetDatabaseName(testsupport::CopyBuiltDatabase("faces.mdb", dir.path()));
    faceData.FaceConnect.Open();
    dataBase.ADOConnect.SetDatabaseName(testsupport::CopyBuiltDatabase("kortelo_base.mdb", dir.path()));
    dataBase.ADOConnect.Open();
    const auto read = [](db::Connection &connection, const QString &sql) {
        QSqlQuery query(connection.Database());
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
        return query.next() ? query.value(0).toString() : QString();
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
