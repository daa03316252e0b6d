#pragma once
// An import's world for tests: the stand-in drawing program running with its command line and a
// scripted user, both databases on fresh copies with an article "Kitchen", the settings of a
// fresh installation, scripted message boxes, a clock that makes waiting free, and scripted
// import windows.
#include "data/database.h"
#include "data/facedata.h"
#include "data/pokrlist.h"
#include "details/detlist.h"
#include "details/importwindows.h"
#include "platform/acad/application.h"
#include "platform/acad/commandline.h"
#include "platform/acad/document.h"
#include "platform/acad/entities.h"
#include "platform/acad/fixtures.h"
#include "platform/acad/scriptedinteraction.h"
#include "platform/vcl/dialogs.h"
#include "platform/win/clock.h"
#include "settings/settings.h"
#include "support/environment.h"

#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList &texts, std::ostream *out)
{
    *out << "{\n";
    for (const QString &text : texts)
        *out << "  \"" << text.toStdString() << "\"\n";
    *out << "}";
}

// What the user does in the detail properties dialog for one solid. Controls left unset show
// the detail as the dialog would fill them.
struct DialogAnswer {
    int result = TDetailDialog::GrainAlongLength;
    int step = 1;
    bool skip = false;
    std::optional<std::array<int, 5>> bands; // band keys chosen
    std::optional<std::array<QString, 5>> lengths;
    std::optional<QString> type;
};

class ScriptedImportWindows : public TImportWindows {
public:
    std::deque<DialogAnswer> answers;
    std::deque<int> bandPicks; // keys the band picker is closed on
    // What the dialog was shown: a copy of each detail, in order.
    std::vector<tDet> shownDetails;
    int dialogsCreated = 0;
    int bandCombosFilled = 0;
    std::vector<int> noBandColours;
    int bandPickerShown = 0;
    // Called while the dialog is open (to look at the drawing then).
    std::function<void()> whileShown;

    std::unique_ptr<TDetailDialog> CreateDetailDialog() override;
    void ShowNoBand(int colorIndex) override { noBandColours.push_back(colorIndex); }
    void SelectBand() override;
};

class ImportTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    acad::Document &Doc() const { return *running->ActiveDocument(); }
    acad::Block &Model() const { return Doc().ModelSpace(); }
    acad::Layer &Layer(const QString &name) const { return *Doc().LayerTable().Add(name); }
    // A solid in model space, moved so that its box starts at `corner`.
    std::shared_ptr<acad::Solid3D> AddSolid(const acad::Shape &shape, const ax::Point3 &corner = {0, 0, 0},
                                            const QString &layer = QStringLiteral("0"));
    // A panel of length x width x thickness lying flat.
    std::shared_ptr<acad::Solid3D> AddPanel(double length, double width, double thickness,
                                            const ax::Point3 &corner = {0, 0, 0},
                                            const QString &layer = QStringLiteral("0"));
    static void SetXData(acad::Entity &entity, const QString &app, const acad::XDataList &data);
    static QVariant XData(const acad::Entity &entity, const QString &app, int code);

    // Runs "Import from AutoCAD" on a new list named after the article and stores it.
    std::unique_ptr<tDan> ImportAndStore(bool loadFirst = false);

    int DetailRows();
    QStringList SentTexts() const;

    vcl::ScopedDialogs dialogs;
    win::ManualClock clock;
    QTemporaryDir dir;
    QString supportFolder;
    std::unique_ptr<TFaceData> faceData;
    std::unique_ptr<TDataBase> dataBase;
    acad::RunningApplication running;
    std::shared_ptr<acad::CommandLine> commandLine;
    std::shared_ptr<acad::ScriptedInteraction> user;
    ScriptedImportWindows windows;

private:
    tparam savedSettings_;
    std::optional<testsupport::ScopedEnv> dataHome_;
};
