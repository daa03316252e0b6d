/*
 * Plays the user's part in an import and gives each test a world of its own. The dialog takes one
 * answer from the queue in ScriptedImportWindows at each showing and serves later queries from
 * that copy; the band picker takes keys from a second queue. An empty queue throws, so an
 * unexpected window cannot pass unnoticed. SetUp points the global settings, clock and import
 * windows at this fixture, and TearDown must undo that before the members are destroyed.
 */
#include "importfixture.h"

#include "platform/win/paths.h"
#include "platform/win/sysutils.h"
#include "support/datamodules.h"

#include <QDir>
#include <stdexcept>

namespace {

// The dialog as the user answers it: each showing takes the next answer of the script.
class ScriptedDetailDialog : public TDetailDialog {
public:
    explicit ScriptedDetailDialog(ScriptedImportWindows &windows) : windows_(windows) {}

    // Keeps only the address, so the list must stay alive for as long as EdgeBandPosition is
    // asked, and this must be called before it.
    void FillBandCombos(const TPokrList &bands) override
    {
        bands_ = &bands;
        ++windows_.bandCombosFilled;
    }
    void SetCurrentDetail(tDet *detail) override { current_ = detail; }
    int ShowModal() override
    {
        if (windows_.answers.empty())
            throw std::logic_error("The detail dialog was shown without a scripted answer");
        // Copied before the pop, so that the answer can still be read once the showing has ended.
        answer_ = windows_.answers.front();
        windows_.answers.pop_front();
        windows_.shownDetails.push_back(*current_);
        if (windows_.whileShown)
            windows_.whileShown();
        return answer_.result;
    }
    int Step() const override { return answer_.step; }
    bool SkipDetail() const override { return answer_.skip; }
    int EdgeBandPosition(int edge) const override
    {
        // The script names bands by key but the dialog reports a position in the list, so the key
        // is looked up; without scripted bands the detail's own key is used.
        const int key = answer_.bands ? (*answer_.bands)[std::size_t(edge)] : current_->FPokr[std::size_t(edge)];
        return bands_->IndexOfId(key);
    }
    QString EdgeLengthText(int edge) const override
    {
        if (answer_.lengths)
            return (*answer_.lengths)[std::size_t(edge)];
        return QString::number(win::RoundToInt(current_->FPokrLen[std::size_t(edge)]));
    }
    QString TypeText() const override { return answer_.type.value_or(current_->FType); }

private:
    ScriptedImportWindows &windows_;
    const TPokrList *bands_ = nullptr;
    tDet *current_ = nullptr;
    DialogAnswer answer_;
};

} // namespace

std::unique_ptr<TDetailDialog> ScriptedImportWindows::CreateDetailDialog()
{
    ++dialogsCreated;
    return std::make_unique<ScriptedDetailDialog>(*this);
}

void ScriptedImportWindows::SelectBand()
{
    ++bandPickerShown;
    if (bandPicks.empty())
        throw std::logic_error("The band picker was shown without a scripted pick");
    FaceData->QFaces.Locate(QStringLiteral("FKey"), bandPicks.front());
    bandPicks.pop_front();
}

void ImportTest::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    savedSettings_ = Settings;
    // Set before DataFolder() is called, so that a folder found through XDG_DATA_HOME lies in the
    // temporary directory.
    dataHome_.emplace("XDG_DATA_HOME", dir.path().toUtf8());
    Settings.DataPath = win::DataFolder();
    LoadKdIniSettings();
    Settings.Napr.Dlg = false;
    win::SetClock(&clock);

    testsupport::MakeDataModules(faceData, dataBase);
    testsupport::ConnectToFreshCopies(*faceData, *dataBase, dir.path());
    testsupport::OpenOrderTables(*faceData, *dataBase);
    dataBase->TmpDSP.Open();
    testsupport::AddArticle(*dataBase, QStringLiteral("Kitchen"));

    commandLine = acad::InstallCommandLine(*running.app);
    user = acad::InstallScriptedUser(*running.app);
    supportFolder = dir.path() + QStringLiteral("/support");
    QDir().mkpath(supportFolder);
    running->SetSupportPath(supportFolder);
    SetImportWindows(&windows);
    ASSERT_TRUE(dialogs->shown.isEmpty());
}

void ImportTest::TearDown()
{
    // windows and clock are members, so the global pointers to them are cleared before they die
    // with the fixture.
    SetImportWindows(nullptr);
    BandList.reset();
    testsupport::DropDataModules(faceData, dataBase);
    win::SetClock(nullptr);
    Settings = savedSettings_;
    dataHome_.reset();
}

std::shared_ptr<acad::Solid3D> ImportTest::AddSolid(const acad::Shape &shape, const ax::Point3 &corner,
                                                    const QString &layer)
{
    auto solid = Model().AddSolid(acad::fixtures::MovedTo(shape, corner));
    Layer(layer);
    solid->SetLayer(layer);
    return solid;
}

std::shared_ptr<acad::Solid3D> ImportTest::AddPanel(double length, double width, double thickness,
                                                    const ax::Point3 &corner, const QString &layer)
{
    return AddSolid(acad::fixtures::Box(length, width, thickness), corner, layer);
}

void ImportTest::SetXData(acad::Entity &entity, const QString &app, const acad::XDataList &data)
{
    // 1001 opens an application's section in extended data, so the name has to come before the
    // values.
    acad::XDataList all{{1001, app}};
    all += data;
    entity.SetXData(all);
}

// The last datum with the code wins: 1070=-1 followed by 1070=0 gives 0. Without a match the
// result is an invalid QVariant.
QVariant ImportTest::XData(const acad::Entity &entity, const QString &app, int code)
{
    QVariant value;
    for (const acad::XDatum &datum : entity.XData(app))
        if (datum.code == code)
            value = datum.value;
    return value;
}

std::unique_ptr<tDan> ImportTest::ImportAndStore(bool loadFirst)
{
    auto list = std::make_unique<tDan>();
    // Without loading, the list starts empty and only takes its name from the current TUnits row.
    if (loadFirst)
        list->LoadFromDatabase();
    else
        list->FName = dataBase->TUnits.FieldByName(QStringLiteral("FName")).AsString();
    list->ImportFromDrawing();
    list->SaveToDatabase();
    return list;
}

int ImportTest::DetailRows() { return dataBase->TDetails.RecordCount(); }

QStringList ImportTest::SentTexts() const
{
    QStringList texts;
    for (const acad::SentCommand &sent : Doc().SentCommands())
        texts << sent.text + (sent.waited ? QStringLiteral(" [wait]") : QString());
    return texts;
}
