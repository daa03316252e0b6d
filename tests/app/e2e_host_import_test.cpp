// "Import from AutoCAD" from the program's main window against the stand-in drawing program
// running as a process of its own with the sample kitchen cabinet: the socket transport, the
// shipped databases and AutoLISP files, and the details grid checked against the drawing.
// Pictures of both windows go into the build folder's screenshots/ (the host's only under X:
// xvfb-run -a -s "-screen 0 1600x1000x24" env QT_QPA_PLATFORM=xcb build/tests/app/test_app
// --gtest_filter='E2eHost*').
#include "commandsupport.h"
#include "hostfixture.h"
#include "wizardsupport.h"
#include "cad/xdata.h"
#include "details/form2.h"
#include "details/wtodrawing.h"
#include "platform/automation/automation.h"
#include "platform/vcl/dbgrid.h"
#include "platform/win/x11windows.h"
#include "settings/language.h"
#include "support/gridcheck.h"
#include "support/windowscript.h"
#include "tools/acadhost/host_process.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QScreen>
#include <QTest>
#include <cmath>

namespace {

// The grid as the user sees it: number, length, width, quantity, thickness, the band names of
// edges 0..4, the band lengths, then layer, type, group and sheet material.
QStringList GridRows()
{
    return testsupport::RowTexts(*Form1->DBGrid3,
                                 {"FNum", "Fx", "Fy", "FAmount", "Fh", "Pokr0Name", "Pokr1Name", "Pokr2Name",
                                  "Pokr3Name", "Pokr4Name", "FPokrLen0", "FPokrLen1", "FPokrLen2", "FPokrLen3",
                                  "FPokrLen4", "FLayer", "FType", "FGroupName", "DSPName"},
                                 u'|');
}

// Drawing number and band string of each solid's extended data, in model-space order.
QStringList WrittenBack(const ax::Object &space)
{
    QStringList written;
    for (int i = 0; i < ax::ToInt(space.Get("Count")); ++i) {
        QVariant types, values;
        space.CallObject("Item", {i}).Call("GetXData", {QStringLiteral("Qarix"), ax::Out(types), ax::Out(values)});
        const ax::Int16Array codes = ax::ToInt16Array(types);
        const QVariantList data = ax::ToVariantList(values);
        const auto value = [&](int code) { return data.value(int(codes.indexOf(qint16(code)))).toString(); };
        written << value(1071) + QLatin1Char(' ') + value(1000);
    }
    return written;
}

QString ScreenshotPath(const char *name)
{
    const QString folder = QDir(qEnvironmentVariable("KORTELO_BUILD_DIR")).filePath(QStringLiteral("screenshots"));
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + QLatin1String(name);
}

// Under a real X display the host's own window can be photographed from here; offscreen it
// cannot. The host redraws its view a moment after the last call it served, so this waits until
// two pictures in a row agree.
void SaveHostWindowPicture(const char *name)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    quint64 id = 0;
    for (const win::TopLevelWindow &window : win::X11WindowSystem().TopLevelWindows())
        if (window.title.contains(QStringLiteral("cabinet")))
            id = window.id;
    ASSERT_NE(id, 0u);
    Form1->hide();
    QImage last;
    QImage shot;
    const bool settled = QTest::qWaitFor(
        [&] {
            last = shot;
            QTest::qWait(300);
            shot = QGuiApplication::primaryScreen()->grabWindow(WId(id)).toImage();
            return !last.isNull() && shot == last;
        },
        120000);
    EXPECT_TRUE(settled);
    EXPECT_TRUE(shot.save(ScreenshotPath(name)));
    Form1->show();
}

class E2eHostImport : public HostProgramFixture {};

// Edge bands come from the extended data where a panel has it (the sides and the door) and
// from the painted faces elsewhere; equal panels are one row; the 4 mm back is thinner than the
// default lower limit and is left out.
const QStringList sampleRows{
    "1|716|596|1|16|PVC Alder|PVC Alder|PVC Alder|PVC Alder|PVC Alder|716|676|596|556|63|Fronts|Foreside||Alder",
    "2|720|560|2|16|PVC|No band|No band|No band|No band|720|720|560|560|0|Carcass|Side of drawer unit||Alder",
    "3|568|560|2|16|PVC|No band|No band|No band|No band|568|568|560|560|0|Carcass|||Alder",
    "4|568|520|2|16|PVC 2mm|No band|No band|No band|No band|568|568|520|520|0|Carcass||Shelves|Alder",
};

TEST_F(E2eHostImport, SampleCabinetThroughTheHostProcess)
{
    // Without the per-detail dialog, and with it as a new user has it, going on at every panel:
    // the door, both sides, bottom, top and both shelves reach it, the back does not.
    struct Case {
        bool askPerDetail;
        int dialogs;
        const char *picture;
    };
    for (const Case &c : {Case{false, 0, "e2e-mainwindow-after-import.png"}, Case{true, 7, nullptr}}) {
        SCOPED_TRACE(c.askPerDetail);
        hosttest::HostProcess host({hosttest::CopyOfSample(dir.path())}, QGuiApplication::platformName());
        ASSERT_TRUE(host.WaitForLine(QStringLiteral("ready "))) << host.Lines().join(u'\n').toStdString();

        StartForImport(c.askPerDetail, "Base 600");
        ASSERT_EQ(DataBase->TUnits.FieldByName("FName").AsString(), "Base 600");

        testsupport::WindowScript script;
        for (int i = 0; i < c.dialogs; ++i)
            script.Then<TForm2>("Form2", [](TForm2 &form) { QTest::mouseClick(form.Button1, Qt::LeftButton); });
        RunCommand(&TForm1::N3Click, TPlace::DataMenu);
        EXPECT_EQ(script.Pending(), 0);
        EXPECT_TRUE(Form1->isVisible());
        EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->Texts().join('|').toStdString();
        EXPECT_EQ(Text(GridRows()), Text(sampleRows));

        // The drawing now carries each panel's list number and its bands, type and article; the
        // back, left out, keeps the number -1. The article's new id is the one the drawing holds.
        const ax::Object document = ax::GetActiveObject(QStringLiteral("AutoCAD.Application")).GetObject("ActiveDocument");
        EXPECT_EQ(Text(WrittenBack(document.GetObject("ModelSpace"))),
                  Text({"2 3;1;1;1;1;Side of drawer unit;Base 600;", "2 3;1;1;1;1;Side of drawer unit;Base 600;",
                        "3 3;1;1;1;1;;Base 600;", "3 3;1;1;1;1;;Base 600;", "4 2;1;1;1;1;;Base 600;",
                        "4 2;1;1;1;1;;Base 600;", "-1 ", "1 5;5;5;5;5;Foreside;Base 600;"}));
        EXPECT_GT(DataBase->TUnits.FieldByName("UID").AsInteger(), 0);
        EXPECT_EQ(GetDrawingUid(document), DataBase->TUnits.FieldByName("UID").AsInteger());

        if (c.picture) {
            // Wide enough for a person to see the band columns.
            Form1->resize(1900, 400);
            QCoreApplication::processEvents();
            EXPECT_TRUE(Form1->grab().save(ScreenshotPath(c.picture)));
            SaveHostWindowPicture("e2e-acadhost-after-import.png");
        }
        Stop();
    }
}

// The drawing wizard on the imported cabinet, one step per run as a user might go: the panels
// move apart, get their labels, then their band marks. Each run collects the drawing afresh.
TEST_F(E2eHostImport, WizardStepsOnTheImportedCabinet)
{
    hosttest::HostProcess host({hosttest::CopyOfSample(dir.path())}, QGuiApplication::platformName());
    ASSERT_TRUE(host.WaitForLine(QStringLiteral("ready "))) << host.Lines().join(u'\n').toStdString();
    StartForImport(false, "Base 600");
    RunCommand(&TForm1::N3Click, TPlace::DataMenu);
    ASSERT_EQ(Text(GridRows()), Text(sampleRows));

    const ax::Object space = ax::GetActiveObject(QStringLiteral("AutoCAD.Application"))
                                 .GetObject("ActiveDocument")
                                 .GetObject("ModelSpace");
    // Entity types in model-space order, and the colours of the band marks.
    const auto types = [&space] {
        QList<int> found;
        for (int i = 0; i < ax::ToInt(space.Get("Count")); ++i)
            found << ax::ToInt(space.CallObject("Item", {i}).Get("EntityType"));
        return found;
    };
    const auto lowCorners = [&space] {
        QStringList corners;
        for (int i = 0; i < 8; ++i) {
            QVariant low, high;
            space.CallObject("Item", {i}).Call("GetBoundingBox", {ax::Out(low), ax::Out(high)});
            const ax::Point3 p = ax::ToPoint(low);
            corners << QStringLiteral("%1,%2,%3").arg(p[0]).arg(p[1]).arg(p[2]);
        }
        return corners;
    };
    const QStringList before = lowCorners();

    struct Step {
        bool move, numbers, bands;
        const char *picture;
    } steps[] = {{true, false, false, "e2e-acadhost-wizard-1-apart.png"},
                 {false, true, false, "e2e-acadhost-wizard-2-numbers.png"},
                 {false, false, true, "e2e-acadhost-wizard-3-bands.png"}};
    for (const Step &step : steps) {
        SCOPED_TRACE(step.picture);
        RunWizardSteps(dialogs, step.move, step.numbers, step.bands);
        SaveHostWindowPicture(step.picture);
    }

    // The eight solids stay first; the panels moved apart; one label per numbered panel (the
    // back has none); the band marks follow.
    const QList<int> found = types();
    EXPECT_EQ(found.mid(0, 8), QList<int>(8, 3));
    EXPECT_NE(lowCorners(), before);
    EXPECT_EQ(found.count(32), 7);
    EXPECT_GT(found.count(28), 7 * 4);
    // The door, 16 thick along Y, the eighth panel of the run (index 7): its front and back go,
    // its four flat edge faces and the lines of its rounded corner stay, all in its band PVC
    // Alder, colour 30 and line type 4 (DASHDOT).
    QStringList regions;
    int cornerLines = 0, alongY = 0;
    for (int i = 8; i < found.size(); ++i) {
        const ax::Object piece = space.CallObject("Item", {i});
        QVariant codes, values;
        piece.Call("GetXData", {QStringLiteral("Qarix"), ax::Out(codes), ax::Out(values)});
        if (!codes.isValid() || ax::IsNull(codes))
            continue; // the labels
        const qsizetype tag = ax::ToInt16Array(codes).lastIndexOf(qint16(1070));
        if (tag < 0 || ax::ToVariantList(values).value(int(tag)).toInt() != 7)
            continue;
        const QString look = QStringLiteral("%1 %2").arg(ax::ToInt(piece.Get("Color"))).arg(ax::ToString(piece.Get("Linetype")));
        if (found[i] == 28) {
            const ax::Point3 n = ax::ToPoint(piece.Get("Normal"));
            regions << QStringLiteral("(%1,%2,%3) %4").arg(n[0]).arg(n[1]).arg(n[2]).arg(look);
        } else {
            ASSERT_EQ(found[i], 19);
            EXPECT_EQ(look, QStringLiteral("30 DASHDOT"));
            ++cornerLines;
            const ax::Point3 a = ax::ToPoint(piece.Get("StartPoint")), b = ax::ToPoint(piece.Get("EndPoint"));
            alongY += a[0] == b[0] && a[2] == b[2];
        }
    }
    regions.sort();
    EXPECT_EQ(Text(regions), Text({"(-1,0,0) 30 DASHDOT", "(0,0,-1) 30 DASHDOT", "(0,0,1) 30 DASHDOT", "(1,0,0) 30 DASHDOT"}));
    EXPECT_GT(cornerLines, 2);
    EXPECT_EQ(alongY, 2); // where the rounded corner meets the flat edges
    Stop();
}

// The view the user chose in the host is the one the wizard labels in: in the isometric view
// the labels face the viewer, and the panels lying one above the other (bottom, shelves, top),
// whose edges meet in plan, get leaders that end apart. Both forms of label; the multileaders
// take the sample's style height, readable at its scale.
// The user types U in the host: each of the wizard's steps is taken back whole, one by one, back
// to the drawing as the import left it (the drawings the host saves compared, all but the handle
// seed, which undo leaves where it is since handles are never given twice).
TEST_F(E2eHostImport, WizardStepsAreTakenBackOneByOneWithTheHostsUndo)
{
    hosttest::HostProcess host({QStringLiteral("--stdin"), hosttest::CopyOfSample(dir.path())},
                               QGuiApplication::platformName());
    ASSERT_TRUE(host.WaitForLine(QStringLiteral("ready "))) << host.Lines().join(u'\n').toStdString();
    StartForImport(false, "Base 600");
    RunCommand(&TForm1::N3Click, TPlace::DataMenu);
    ASSERT_EQ(Text(GridRows()), Text(sampleRows));

    const ax::Object document = ax::GetActiveObject(QStringLiteral("AutoCAD.Application")).GetObject("ActiveDocument");
    int saves = 0;
    const auto saved = [&](const QStringList &without = {}) {
        const QString path = dir.filePath(QStringLiteral("saved-%1.json").arg(++saves));
        document.Call("SaveAs", {path});
        return DrawingText(path, without);
    };
    int undone = 0;
    const auto typeU = [&] {
        host.Type("_u\n");
        EXPECT_TRUE(host.WaitForLines(QStringLiteral("Undone: "), ++undone));
        return host.Lines().filter(QStringLiteral("Undone: ")).value(undone - 1);
    };
    const auto runWizard = [&](bool move, bool numbers, bool bands) { RunWizardSteps(dialogs, move, numbers, bands); };

    const QString imported = saved();
    runWizard(true, false, false);
    const QString apart = saved();
    runWizard(false, true, false);
    const QString labelled = saved();
    const QStringList linetypes{QStringLiteral("linetypes")};
    const QString labelledButLinetypes = saved(linetypes);
    runWizard(false, false, true);
    EXPECT_NE(saved(), labelled);
    EXPECT_NE(labelled, apart);
    EXPECT_NE(apart, imported);

    // The band marks, then the line types that step loads before it opens its group.
    EXPECT_TRUE(typeU().endsWith(QStringLiteral("Undone: GROUP")));
    EXPECT_EQ(saved(linetypes), labelledButLinetypes);
    EXPECT_TRUE(typeU().endsWith(QStringLiteral("Undone: changes from a program")));
    EXPECT_EQ(saved(), labelled);
    EXPECT_TRUE(typeU().endsWith(QStringLiteral("Undone: GROUP")));
    EXPECT_EQ(saved(), apart);
    EXPECT_TRUE(typeU().endsWith(QStringLiteral("Undone: GROUP")));
    EXPECT_EQ(saved(), imported);
}

TEST_F(E2eHostImport, WizardLabelsFaceTheViewChosenInTheHost)
{
    const double r3 = std::sqrt(3.0);
    const ax::Point3 towardsViewer{1 / r3, -1 / r3, 1 / r3};
    const auto near = [](const ax::Point3 &a, const ax::Point3 &b) {
        return std::abs(a[0] - b[0]) < 1e-9 && std::abs(a[1] - b[1]) < 1e-9 && std::abs(a[2] - b[2]) < 1e-9;
    };
    struct Case {
        int posstyle;
        const char *picture;
    };
    for (const Case &c : {Case{0, "e2e-acadhost-wizard-iso-labels.png"}, Case{1, "e2e-acadhost-wizard-iso-multileaders.png"}}) {
        SCOPED_TRACE(c.posstyle);
        hosttest::HostProcess host({QStringLiteral("--stdin"), hosttest::CopyOfSample(dir.path())},
                                   QGuiApplication::platformName());
        ASSERT_TRUE(host.WaitForLine(QStringLiteral("ready "))) << host.Lines().join(u'\n').toStdString();
        host.Type("-view _seiso\n");
        ASSERT_TRUE(host.WaitForLine(QStringLiteral("-VIEW seiso"))) << host.Lines().join(u'\n').toStdString();

        StartForImport(false, "Base 600");
        RunCommand(&TForm1::N3Click, TPlace::DataMenu);
        ASSERT_EQ(Text(GridRows()), Text(sampleRows));
        Settings.Cad.Posstyle = c.posstyle;
        Settings.Font.Underline = false; // every line a label adds is its leader
        RunWizardSteps(dialogs, true, true, true);

        const ax::Object space = ax::GetActiveObject(QStringLiteral("AutoCAD.Application"))
                                     .GetObject("ActiveDocument")
                                     .GetObject("ModelSpace");
        QList<ax::Point3> leaderEnds;
        int labels = 0;
        for (int i = 8; i < ax::ToInt(space.Get("Count")); ++i) {
            const ax::Object entity = space.CallObject("Item", {i});
            const int type = ax::ToInt(entity.Get("EntityType"));
            QVariant codes, values;
            entity.Call("GetXData", {QStringLiteral("Qarix"), ax::Out(codes), ax::Out(values)});
            if (codes.isValid() && !ax::IsNull(codes))
                continue; // a band mark
            if (type == 32) {
                ++labels;
                EXPECT_TRUE(near(ax::ToPoint(entity.Get("Normal")), towardsViewer));
            } else if (type == 19) {
                leaderEnds << ax::ToPoint(entity.Get("StartPoint"));
            } else if (type == 47) {
                ++labels;
                EXPECT_EQ(ax::ToDouble(entity.Get("TextHeight")), 50);
                const ax::DoubleArray vertices = ax::ToDoubleArray(entity.Call("GetLeaderLineVertices", {0}));
                ASSERT_EQ(vertices.size(), 6);
                leaderEnds << ax::Point3{vertices[0], vertices[1], vertices[2]};
                // The leader lies in the view's plane.
                const ax::Point3 dogleg = ax::ToPoint(entity.Call("GetDoglegDirection", {0}));
                const ax::Point3 along{vertices[3] - vertices[0], vertices[4] - vertices[1], vertices[5] - vertices[2]};
                for (const ax::Point3 &d : {dogleg, along})
                    EXPECT_LT(std::abs(d[0] * towardsViewer[0] + d[1] * towardsViewer[1] + d[2] * towardsViewer[2]), 1e-9);
            }
        }
        EXPECT_EQ(labels, 7);
        ASSERT_EQ(leaderEnds.size(), 7);
        for (int i = 0; i < leaderEnds.size(); ++i)
            for (int j = i + 1; j < leaderEnds.size(); ++j)
                EXPECT_FALSE(near(leaderEnds[i], leaderEnds[j])) << i << " and " << j << " end at one point";
        SaveHostWindowPicture(c.picture);
        Stop();
    }
}

// The README's first walk through, as a new user does it: "+" under Units and the code typed,
// the import going on at every panel, four rows without the back; with the thickness limit
// lowered, the back too.
TEST_F(E2eHostImport, TheReadmeWalkThrough)
{
    hosttest::HostProcess host({hosttest::CopyOfSample(dir.path())}, QGuiApplication::platformName());
    ASSERT_TRUE(host.WaitForLine(QStringLiteral("ready "))) << host.Lines().join(u'\n').toStdString();
    Install();
    Start();
    Form1->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1, 120000));
    ASSERT_EQ(DataBase->TZakaz.FieldByName("FNum").AsString(), "1");

    QTest::mouseClick(qobject_cast<QToolButton *>(CommandComponent(&TForm1::ToolButton13Click, TPlace::ArticlesBar)), Qt::LeftButton);
    TypeAndEnter(QStringLiteral("Base 600"));

    struct Case {
        int thinnest; // [hight] 0; 0: as a new user has it
        int panels;   // "Next>>" presses
        QStringList rows;
    };
    const Case cases[] = {
        {0, 7,
         {"1|716|596|1|16|PVC Alder|PVC Alder|PVC Alder|PVC Alder|PVC Alder|716|676|596|556|63|Fronts|Foreside||Alder",
          "2|720|560|2|16|PVC|No band|No band|No band|No band|720|720|560|560|0|Carcass|Side of drawer unit||Alder",
          "3|568|560|2|16|No band|No band|No band|No band|No band|568|568|560|560|0|Carcass|||Alder",
          "4|568|520|2|16|No band|No band|No band|No band|No band|568|568|520|520|0|Carcass||Shelves|Alder"}},
        {4, 8, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.thinnest);
        if (c.thinnest) {
            Stop();
            win::IniFile ini(DataFile("kd.ini"));
            ASSERT_EQ(ini.ReadInteger(QStringLiteral("hight"), QStringLiteral("0"), -1), 5);
            ini.WriteInteger(QStringLiteral("hight"), QStringLiteral("0"), c.thinnest);
            ini.UpdateFile();
            Start();
            ASSERT_TRUE(DataBase->TUnits.Locate(QStringLiteral("FName"), QStringLiteral("Base 600")));
        }
        testsupport::WindowScript script;
        for (int i = 0; i < c.panels; ++i)
            script.Then<TForm2>("Form2", [](TForm2 &form) { QTest::mouseClick(form.Button1, Qt::LeftButton); });
        RunCommand(&TForm1::N3Click);
        EXPECT_EQ(script.Pending(), 0);
        EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->Texts().join('|').toStdString();
        if (!c.rows.isEmpty())
            EXPECT_EQ(Text(GridRows()), Text(c.rows));
        else
            EXPECT_TRUE(GridRows().join(u'\n').contains(QStringLiteral("|4|"))) << Text(GridRows());
    }
    Stop();
}

TEST_F(E2eHostImport, MainWindowAfterTheImportShowsHeadingsAndCodesWholeInBothLanguages)
{
    // The language files beside a program of our own.
    const QString program = dir.path() + QStringLiteral("/program/");
    QDir().mkpath(program);
    const QString built = QDir(qEnvironmentVariable("KORTELO_BUILD_DIR")).filePath(QStringLiteral("src/app/"));
    for (const char *file : {"kortelo.ENU", "kortelo.RUS"})
        ASSERT_TRUE(QFile::copy(built + QLatin1String(file), program + QLatin1String(file)));
    SetProgramFileName(program + QStringLiteral("kortelo"));
    const struct Restore {
        ~Restore()
        {
            SetResourceModule(nullptr);
            SetProgramFileName(QString());
        }
    } restore;

    struct Case {
        int locale;
        const char *client; // the sample order's client in that language
        const char *picture;
    };
    for (const Case &c : {Case{1033, "Sample", "e2e-mainwindow-english.png"},
                          Case{1049, "Образец", "e2e-mainwindow-russian.png"}}) {
        SCOPED_TRACE(c.locale);
        hosttest::HostProcess host({hosttest::CopyOfSample(dir.path())}, QGuiApplication::platformName());
        ASSERT_TRUE(host.WaitForLine(QStringLiteral("ready "))) << host.Lines().join(u'\n').toStdString();
        Install();
        win::IniFile ini(DataFile("kd.ini"));
        ini.WriteBool(QStringLiteral("napr"), QStringLiteral("dlg"), false);
        ini.WriteInteger(QStringLiteral("inter"), QStringLiteral("language"), c.locale);
        ini.UpdateFile();
        Prepare({"insert into TUnits (FKey, FZakaz, FName, FAmount, UID) values (1, 2, 'Base 600', 1, 0)"});
        Start();
        ASSERT_EQ(DataBase->TZakaz.FieldByName("FClient").AsString(), QString::fromUtf8(c.client));

        RunCommand(&TForm1::N3Click);
        EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->Texts().join('|').toStdString();
        EXPECT_EQ(DataBase->TDetails.RecordCount(), 4);
        // Wide enough for a person to see every column.
        const int left = std::max(Form1->DBGrid1->FittingWidth(), Form1->DBGrid2->FittingWidth()) + 40;
        const int right = Form1->DBGrid3->FittingWidth() + 40;
        Form1->resize(left + right, 420);
        Form1->Splitter1->setSizes({left, right});
        QCoreApplication::processEvents();
        for (vcl::DBGrid *grid : {Form1->DBGrid1, Form1->DBGrid2, Form1->DBGrid3})
            testsupport::ExpectNothingCut(*grid);
        EXPECT_TRUE(Form1->grab().save(ScreenshotPath(c.picture)));
        Stop();
    }
}

// The drawing program goes away while the user works through the panels: the import ends at
// once with one message that blames AutoCAD, not the drawing, and what was read is offered.
TEST_F(E2eHostImport, TheHostKilledDuringAnImportEndsItWithOneMessage)
{
    hosttest::HostProcess host({hosttest::CopyOfSample(dir.path())});
    ASSERT_TRUE(host.WaitForLine(QStringLiteral("ready "))) << host.Lines().join(u'\n').toStdString();
    StartForImport(true, "Base 600");

    // The door, read first, is stored; the host goes while the user looks at the second panel.
    testsupport::WindowScript script;
    script.Then<TForm2>("Form2", [](TForm2 &form) { QTest::mouseClick(form.Button1, Qt::LeftButton); });
    script.Then<TForm2>("Form2", [&host](TForm2 &form) {
        host.Kill();
        QTest::mouseClick(form.Button1, Qt::LeftButton);
    });
    dialogs->Answer(true);
    RunCommand(&TForm1::N3Click);
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_EQ(dialogs->Texts(),
              (QStringList{"Errors than access to AutoCAD!!!",
                           "The import was broken off by an AutoCAD error and read only part of the drawing.\n"
                           "Replace the stored details of the article with the 1 details read?"}));
    EXPECT_EQ(Text(GridRows()), Text({sampleRows[0]}));
    Stop();
}

} // namespace
