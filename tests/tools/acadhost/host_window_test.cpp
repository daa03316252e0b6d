// The host window in this process: what the picture shows where, and a person answering the
// drawing program's prompts with clicks, boxes and typing. Also writes screenshots of the sample
// drawing into the build folder.
#include "host_process.h"

#include "acadhost/commandpane.h"
#include "acadhost/drawingview.h"
#include "acadhost/hostsession.h"
#include "acadhost/hostwindow.h"
#include "acadhost/interactiveuser.h"
#include "acadhost/layerpanel.h"
#include "acadhost/renderer.h"

#include "platform/acad/acicolors.h"
#include "platform/acad/application.h"
#include "platform/acad/commandline.h"
#include "platform/acad/document.h"
#include "platform/acad/drawingfile.h"
#include "platform/acad/entities.h"
#include "platform/acad/errors.h"
#include "platform/acad/stepmodel.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QInputDialog>
#include <QMainWindow>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include "support/automationerrors.h"
#include "support/environment.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

using acadhost::DrawingView;
using acadhost::ViewKind;

namespace {

using testsupport::ErrorOf;

class HostWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = acad::Application::Create();
        window = std::make_unique<acadhost::HostWindow>(app);
        ASSERT_TRUE(window->OpenDrawing(hosttest::CopyOfSample(temp.path()), true));
        window->resize(1200, 800);
        window->show();
        QCoreApplication::processEvents();
        document = app->ActiveDocument();
    }

    DrawingView &View() { return *window->View(); }
    QString HandleAt(int index) { return document->ModelSpace().Entities().at(index)->Handle(); }
    QPoint Pixel(const ax::Point3 &p) { return View().View().ToScreen(p).toPoint(); }

    // Once a prompt of a command run from the event loop waits, `answer` is given from inside its
    // wait, as a person would.
    void WhenAsked(std::function<void()> answer)
    {
        auto *timer = new QTimer(window.get());
        QObject::connect(timer, &QTimer::timeout, [this, timer, answer] {
            if (window->User()->Waiting()) {
                timer->stop();
                timer->deleteLater();
                answer();
            }
        });
        timer->start(10);
    }

    // Runs `prompt` with `answer` given from inside its wait, as a person would.
    template <class Prompt>
    auto Answered(Prompt prompt, std::function<void()> answer)
    {
        QTimer::singleShot(0, window.get(), answer);
        return prompt();
    }

    QTemporaryDir temp;
    std::shared_ptr<acad::Application> app;
    std::unique_ptr<acadhost::HostWindow> window;
    std::shared_ptr<acad::Document> document;
};

} // namespace

TEST_F(HostWindowTest, TitleAndLayers)
{
    EXPECT_TRUE(window->windowTitle().contains(app->Caption()));
    EXPECT_TRUE(app->Caption().contains(QStringLiteral("cabinet")));
    acadhost::LayerPanel &layers = *window->Layers();
    ASSERT_EQ(layers.rowCount(), 4);
    EXPECT_EQ(layers.item(3, acadhost::LayerPanel::kName)->text(), QStringLiteral("Fronts"));

    // Switches act on the drawing; a refused one (freezing the current layer) stays off and
    // says why on the command line.
    layers.item(3, acadhost::LayerPanel::kLock)->setCheckState(Qt::Checked);
    EXPECT_TRUE(document->LayerTable().Find(QStringLiteral("Fronts"))->Lock());
    layers.item(0, acadhost::LayerPanel::kFreeze)->setCheckState(Qt::Checked);
    EXPECT_FALSE(document->LayerTable().Items().at(0)->Freeze());
    EXPECT_EQ(layers.item(0, acadhost::LayerPanel::kFreeze)->checkState(), Qt::Unchecked);
    EXPECT_EQ(window->Pane()->Lines().last(), QString::fromLatin1(acad::err::kCannotFreezeCurrent));
}

TEST_F(HostWindowTest, PictureShowsTheNearestFace)
{
    struct Case {
        ViewKind kind;
        const char *layerOff;
        ax::Point3 at;
        int entity; // index in model space, -1 for nothing
        acad::FacePosition side;
    };
    const Case cases[] = {
        {ViewKind::Plan, "", {300, 280, 720}, 3, acad::kHighZ},     // the top, not the shelves under it
        {ViewKind::Plan, "", {300, 562, 720}, 6, acad::kHighZ},     // the back panel's upper edge
        {ViewKind::Plan, "Carcass", {300, 280, 720}, -1, acad::kHighZ}, // nothing left there
        {ViewKind::Isometric, "", {300, -18, 360}, 7, acad::kLowY},  // the door's front
        {ViewKind::Isometric, "", {300, 20, 248}, 7, acad::kLowY},   // the door hides the shelf
        {ViewKind::Isometric, "Fronts", {300, 20, 248}, 4, acad::kLowY}, // the shelf's banded edge
        {ViewKind::Isometric, "", {600, 280, 360}, 1, acad::kHighX}, // the right side from outside
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2,%3,%4 off %5").arg(int(c.kind)).arg(c.at[0]).arg(c.at[1]).arg(c.at[2]).arg(c.layerOff).toStdString());
        for (const auto &layer : document->LayerTable().Items())
            layer->SetLayerOn(layer->Name() != QLatin1String(c.layerOff));
        View().SetKind(c.kind);
        View().Picture(); // fits the view to what is shown
        const acadhost::Hit hit = View().HitAt(Pixel(c.at));
        if (c.entity < 0) {
            EXPECT_TRUE(hit.IsNone());
            continue;
        }
        ASSERT_FALSE(hit.IsNone());
        const auto solid = std::dynamic_pointer_cast<acad::Solid3D>(document->ModelSpace().Entities().at(c.entity));
        EXPECT_EQ(solid->FacePositions().at(hit.face), int(c.side));
        // The hit names the solid by its place in the picture; the picture skips hidden layers.
        int shownIndex = 0;
        for (const auto &e : document->ModelSpace().Entities()) {
            if (e == solid)
                break;
            shownIndex += acadhost::IsVisible(*document, *e);
        }
        EXPECT_EQ(hit.entity, shownIndex);
    }
}

TEST_F(HostWindowTest, PersonAnswersPrompts)
{
    acadhost::InteractiveUser &user = *window->User();
    acadhost::CommandPane &pane = *window->Pane();
    View().SetKind(ViewKind::Plan);
    const double pixel = 1 / View().View().Scale();
    auto type = [&pane](const QString &text) {
        pane.Input()->setText(text);
        QTest::keyClick(pane.Input(), Qt::Key_Return);
    };

    // A point: clicked on the ground, or typed.
    ax::Point3 p = Answered([&] { return user.GetPoint(QStringLiteral("Select insertion point:")); },
                              [&] { QTest::mouseClick(&View(), Qt::LeftButton, {}, Pixel({100, 200, 0})); });
    EXPECT_NEAR(p[0], 100, pixel);
    EXPECT_NEAR(p[1], 200, pixel);
    EXPECT_EQ(p[2], 0);
    p = Answered([&] { return user.GetPoint(QStringLiteral("Select insertion point:")); }, [&] { type(QStringLiteral("12.5,7")); });
    EXPECT_EQ(p[0], 12.5);
    EXPECT_EQ(p[1], 7);

    // A string, Enter, and Escape.
    EXPECT_EQ(Answered([&] { return user.GetString(true, QStringLiteral("Press Enter")); }, [&] { type(QStringLiteral("A 1")); }),
              QStringLiteral("A 1"));
    EXPECT_EQ(Answered([&] { return user.GetString(true, QStringLiteral("Press Enter")); }, [&] { type(QString()); }), QString());
    EXPECT_EQ(ErrorOf([&] {
                  Answered([&] { return user.GetString(true, QStringLiteral("Press Enter")); },
                           [&] { QTest::keyClick(pane.Input(), Qt::Key_Escape); });
              }),
              QString::fromLatin1(acad::err::kCancelled));
    // One prompt at a time.
    QString nested;
    Answered([&] { return user.GetString(true, QStringLiteral("Press Enter")); }, [&] {
        nested = ErrorOf([&] { user.GetPoint(QStringLiteral("Select insertion point:")); });
        type(QString());
    });
    EXPECT_EQ(nested, QString::fromLatin1(acad::err::kCallRejected));
    EXPECT_FALSE(user.Waiting());
}

TEST_F(HostWindowTest, PersonSelectsByClickAndBox)
{
    acadhost::InteractiveUser &user = *window->User();
    View().SetKind(ViewKind::Plan);
    auto drag = [this](const ax::Point3 &from, const ax::Point3 &to) {
        QTest::mousePress(&View(), Qt::LeftButton, {}, Pixel(from));
        QTest::mouseRelease(&View(), Qt::LeftButton, {}, Pixel(to));
    };
    auto enter = [this] { QTest::keyClick(&View(), Qt::Key_Return); };
    struct Case {
        const char *what;
        std::function<void()> act;
        QList<int> expected;
    };
    const Case cases[] = {
        // Left to right: only what lies wholly inside, the door strip in front.
        {"window", [&] { drag({-10, -25, 0}, {610, 5, 0}); enter(); }, {7}},
        // Right to left: whatever the box touches, the panels starting at the front as well.
        {"crossing", [&] { drag({610, 5, 0}, {-10, -25, 0}); enter(); }, {7, 0, 1, 2, 3}},
        {"click", [&] { QTest::mouseClick(&View(), Qt::LeftButton, {}, Pixel({300, 562, 720})); enter(); }, {6}},
        {"click twice", [&] {
             QTest::mouseClick(&View(), Qt::LeftButton, {}, Pixel({300, 562, 720}));
             QTest::mouseClick(&View(), Qt::LeftButton, {}, Pixel({300, 562, 720}));
             enter();
         }, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList selected = Answered([&] { return user.SelectEntities(QStringLiteral("Select objects:")); }, c.act);
        QStringList expected;
        for (int i : c.expected)
            expected.append(HandleAt(i));
        EXPECT_EQ(QSet<QString>(selected.begin(), selected.end()), QSet<QString>(expected.begin(), expected.end()));
    }
    EXPECT_EQ(ErrorOf([&] {
                  Answered([&] { return user.SelectEntities(QStringLiteral("Select objects:")); },
                           [&] { QTest::keyClick(&View(), Qt::Key_Escape); });
              }),
              QString::fromLatin1(acad::err::kCancelled));
}

TEST_F(HostWindowTest, SelectionShownIsThePickfirstSet)
{
    View().SetKind(ViewKind::Plan);
    const auto asSet = [](const QStringList &handles) { return QSet<QString>(handles.begin(), handles.end()); };
    const auto selected = [&] { return asSet(document->PickfirstHandles()); };
    // Idle: a click selects into the pick-first set, a box adds to it, and it shows.
    QTest::mouseClick(&View(), Qt::LeftButton, {}, Pixel({300, 562, 720}));
    EXPECT_EQ(selected(), QSet<QString>{HandleAt(6)});
    QTest::mousePress(&View(), Qt::LeftButton, {}, Pixel({-10, -25, 0}));
    QTest::mouseRelease(&View(), Qt::LeftButton, {}, Pixel({610, 5, 0}));
    EXPECT_EQ(selected(), (QSet<QString>{HandleAt(6), HandleAt(7)}));
    EXPECT_EQ(asSet(View().Selection()), selected());
    // Escape lets go of it.
    QTest::keyClick(&View(), Qt::Key_Escape);
    EXPECT_TRUE(document->PickfirstHandles().isEmpty());

    // A SELECT prompt's choice, typed as a point, becomes the pick-first set and stays shown.
    WhenAsked([this] {
        // The drawing a command runs in is not given up meanwhile.
        window->NewDrawing();
        EXPECT_EQ(app->ActiveDocument(), document);
        window->Typed(QStringLiteral("5000,5000,0"));
        EXPECT_TRUE(window->Pane()->Lines().contains(QStringLiteral("No object there.")));
        window->Typed(QStringLiteral("300,280,720"));
        window->Typed(QString());
    });
    window->Typed(QStringLiteral("_select"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window->User()->Waiting() && app->IsQuiescent(); }));
    EXPECT_EQ(document->PickfirstHandles(), QStringList{HandleAt(3)});
    EXPECT_EQ(View().Selection(), QStringList{HandleAt(3)});
    // A program lets go of it: the window shows nothing selected.
    document->Ref().GetObject("PickfirstSelectionSet").Call("Clear");
    EXPECT_TRUE(View().Selection().isEmpty());
}

namespace {

// Answers the next modal dialog of that kind from inside its wait, as a person would: it looks
// for one now and then, so several answers can wait in turn.
template <class Dialog>
void AnswerNext(std::function<void(Dialog &)> answer)
{
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            answer(*dialog);
        }
    });
    timer->start(10);
}

// Types the whole path into the dialog's name box and accepts: selectFile alone may be overtaken
// by the dialog's late reading of its folder, which then accepts the name it offered. That name,
// once selected in the list, also wins over a new name typed while the name box has no focus (a
// person typing gives it the focus; a test cannot be sure to): the list lets go of it first.
void ChooseFile(QFileDialog &files, const QString &path)
{
    auto *name = files.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    auto *list = files.findChild<QListView *>(QStringLiteral("listView"));
    ASSERT_TRUE(name && list);
    list->selectionModel()->clearSelection();
    name->setText(path);
    QMetaObject::invokeMethod(&files, "accept");
}

// The question's text, with " [Cancel]" when Cancel is its default, and the button clicked.
void Answer(QMessageBox::StandardButton which, std::shared_ptr<QString> text)
{
    AnswerNext<QMessageBox>([which, text](QMessageBox &box) {
        *text = box.text() + (box.defaultButton() == box.button(QMessageBox::Cancel) ? " [Cancel]" : "");
        box.button(which)->click();
    });
}

} // namespace

TEST_F(HostWindowTest, EditUndoTakesBackWhatTheUserDid)
{
    View().SetKind(ViewKind::Isometric);
    const auto door = std::dynamic_pointer_cast<acad::Solid3D>(document->ModelSpace().Entities().at(7));
    const QString colours = door->ColorList();
    acadhost::LayerPanel &layers = *window->Layers();
    layers.item(1, acadhost::LayerPanel::kLock)->setCheckState(Qt::Checked);
    const auto locked = document->LayerTable().Items().at(1);
    ASSERT_TRUE(locked->Lock());
    WhenAsked([this] { window->Typed(QStringLiteral("300,-18,360")); });
    window->Typed(QStringLiteral("(command \"_solidedit\" \"_face\" \"_color\" pause \"\" \"30\" \"_exit\" \"_exit\")"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window->User()->Waiting() && app->IsQuiescent(); }));
    ASSERT_NE(door->ColorList(), colours);

    // Edit > Undo (Ctrl+Z): the painting goes, then the lock the user set in the layer list.
    QAction *undo = nullptr;
    for (QAction *action : window->findChildren<QAction *>())
        if (action->shortcut() == QKeySequence(QKeySequence::Undo))
            undo = action;
    ASSERT_NE(undo, nullptr);
    undo->trigger();
    ASSERT_TRUE(QTest::qWaitFor([this] { return app->IsQuiescent(); }));
    EXPECT_EQ(door->ColorList(), colours);
    EXPECT_TRUE(locked->Lock());
    undo->trigger();
    ASSERT_TRUE(QTest::qWaitFor([this] { return app->IsQuiescent(); }));
    EXPECT_FALSE(locked->Lock());
    window->RefreshAll();
    EXPECT_EQ(layers.item(1, acadhost::LayerPanel::kLock)->checkState(), Qt::Unchecked);
}

TEST_F(HostWindowTest, AChangedDrawingIsNotGivenUpWithoutAsking)
{
    const auto text = std::make_shared<QString>();
    // Unchanged: closing asks nothing.
    EXPECT_FALSE(document->Changes().Modified());
    document->ModelSpace().Entities().at(0)->SetColor(3);
    EXPECT_TRUE(document->Changes().Modified());

    // Cancel (the default) keeps the window and the drawing.
    Answer(QMessageBox::Cancel, text);
    EXPECT_FALSE(window->close());
    EXPECT_EQ(*text, QStringLiteral("Save changes to cabinet.json? [Cancel]"));
    EXPECT_TRUE(window->isVisible());
    Answer(QMessageBox::Cancel, text);
    window->NewDrawing();
    EXPECT_EQ(app->ActiveDocument(), document);

    // Yes saves it to its file; it is unchanged then and New asks nothing more.
    Answer(QMessageBox::Yes, text);
    window->NewDrawing();
    EXPECT_NE(app->ActiveDocument(), document);
    EXPECT_FALSE(app->Documents().contains(document));
    const auto other = acad::Application::Create();
    EXPECT_EQ(acad::OpenDrawing(*other, temp.filePath(QStringLiteral("cabinet.json")))->ModelSpace().Entities().at(0)->Color(), 3);

    // File > Open: the file first, then the question; No gives the new drawing up.
    const auto drawn = app->ActiveDocument();
    drawn->ModelSpace().AddLine({0, 0, 0}, {10, 0, 0});
    const QString modelFile = acadtest::WriteStepModel(temp.path());
    AnswerNext<QFileDialog>([&](QFileDialog &files) {
        ChooseFile(files, modelFile);
    });
    Answer(QMessageBox::No, text);
    window->OpenFromMenu();
    EXPECT_EQ(*text, QStringLiteral("Save changes to %1? [Cancel]").arg(drawn->Name()));
    EXPECT_FALSE(app->Documents().contains(drawn));

    // A STEP model changed: Yes asks for a drawing file's name and saves it there.
    const auto model = app->ActiveDocument();
    ASSERT_EQ(model->Name(), QStringLiteral("cabinet.step"));
    model->ModelSpace().Entities().at(0)->SetColor(5);
    Answer(QMessageBox::Yes, text);
    const QString saved = temp.filePath(QStringLiteral("model.json"));
    // After the question, the save dialog offers the model's name as a drawing file.
    AnswerNext<QFileDialog>([&](QFileDialog &files) {
        EXPECT_EQ(files.selectedFiles().value(0).section(u'/', -1), QStringLiteral("cabinet.json"));
        ChooseFile(files, saved);
    });
    EXPECT_TRUE(window->close());
    EXPECT_EQ(*text, QStringLiteral("Save changes to cabinet.step? [Cancel]"));
    ASSERT_TRUE(QFileInfo::exists(saved));
    EXPECT_EQ(acad::OpenDrawing(*other, saved)->ModelSpace().Entities().at(0)->Color(), 5);
    EXPECT_FALSE(model->Changes().Modified());
}

TEST_F(HostWindowTest, PersonPicksFaces)
{
    acadhost::InteractiveUser &user = *window->User();
    View().SetKind(ViewKind::Isometric);
    const acad::FacePick pick = Answered([&] { return user.PickFace(QStringLiteral("Select faces:")); },
                                         [&] { QTest::mouseClick(&View(), Qt::LeftButton, {}, Pixel({300, -18, 360})); });
    const auto door = std::dynamic_pointer_cast<acad::Solid3D>(document->ModelSpace().Entities().at(7));
    EXPECT_EQ(pick.handle, door->Handle());
    ASSERT_GE(pick.face, 0);
    EXPECT_EQ(door->FacePositions().at(pick.face), int(acad::kLowY));
    // Enter ends the face selection.
    const acad::FacePick done = Answered([&] { return user.PickFace(QStringLiteral("Select faces:")); },
                                         [&] { QTest::keyClick(&View(), Qt::Key_Return); });
    EXPECT_TRUE(done.handle.isEmpty());
    // A typed point picks what a click at its place picks; a point beside every solid, nothing.
    const acad::FacePick typed = Answered([&] { return user.PickFace(QStringLiteral("Select faces:")); }, [&] {
        window->Typed(QStringLiteral("5000,5000,0"));
        EXPECT_TRUE(user.Waiting());
        window->Typed(QStringLiteral("300,-18,360"));
    });
    EXPECT_EQ(typed.handle, pick.handle);
    EXPECT_EQ(typed.face, pick.face);
    EXPECT_TRUE(window->Pane()->Lines().contains(QStringLiteral("No face of a solid there.")));
}

TEST_F(HostWindowTest, Screenshots)
{
    const QString folder = QStringLiteral(KORTELO_BUILD_PATH "/screenshots");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const auto &[kind, name] : {std::pair{ViewKind::Plan, "plan"}, std::pair{ViewKind::Isometric, "iso"}}) {
        View().SetKind(kind);
        const QImage shot = window->grab().toImage();
        EXPECT_TRUE(shot.save(QStringLiteral("%1/acadhost-%2.png").arg(folder, QLatin1String(name))));
    }
    // What is selected while no prompt waits (the pick-first set) shows highlighted.
    View().SetKind(ViewKind::Plan);
    document->SetPickfirst({HandleAt(3), HandleAt(7)});
    window->RefreshAll();
    EXPECT_TRUE(window->grab().toImage().save(folder + QStringLiteral("/acadhost-plan-selected.png")));
    document->SetPickfirst({});
    View().SetKind(ViewKind::Isometric);
    // With the door's layer off, the shelves and their banded edges show.
    document->LayerTable().Find(QStringLiteral("Fronts"))->SetLayerOn(false);
    window->RefreshAll();
    EXPECT_TRUE(window->grab().toImage().save(folder + QStringLiteral("/acadhost-iso-open.png")));
}

namespace {

QAction *MenuAction(QMainWindow &window, const QString &text)
{
    for (QAction *action : window.findChildren<QAction *>())
        if (action->text().remove(u'&') == text)
            return action;
    return nullptr;
}

} // namespace

// The view the person chooses is the drawing's current view: the one point translation gives,
// kept in the drawing file and shown again when it is opened; a view typed on the command line
// turns the picture and the menu too.
TEST_F(HostWindowTest, ViewChoiceIsTheDrawingsViewAndIsSaved)
{
    QAction *plan = MenuAction(*window, QStringLiteral("Plan"));
    QAction *iso = MenuAction(*window, QStringLiteral("Isometric"));
    ASSERT_TRUE(plan && iso);
    EXPECT_TRUE(plan->isChecked());
    iso->trigger();
    EXPECT_EQ(document->View(), acad::SouthEastIsometricView());
    const ax::Point3 up = document->TranslateCoordinates({0, 0, 1}, 0, 3, true);
    EXPECT_NEAR(up[0], 0, 1e-12);
    EXPECT_NEAR(up[1], 2 / std::sqrt(6.0), 1e-12);
    EXPECT_TRUE(iso->isChecked());

    const QString path = temp.filePath(QStringLiteral("iso.json"));
    ASSERT_TRUE(window->SaveDrawing(path));
    {
        const auto otherApp = acad::Application::Create();
        acadhost::HostWindow other(otherApp);
        ASSERT_TRUE(other.OpenDrawing(path, true));
        EXPECT_EQ(otherApp->ActiveDocument()->View(), acad::SouthEastIsometricView());
        other.View()->Picture();
        EXPECT_EQ(other.View()->Kind(), ViewKind::Isometric);
        EXPECT_TRUE(MenuAction(other, QStringLiteral("Isometric"))->isChecked());
    }

    window->Typed(QStringLiteral("-view _top"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return document->View() == acad::PlanView(); }));
    window->RefreshAll();
    View().Picture();
    EXPECT_EQ(View().Kind(), ViewKind::Plan);
    EXPECT_TRUE(plan->isChecked());
    EXPECT_FALSE(iso->isChecked());
}

// The multileader style's text height: set by the command or the menu, kept in the drawing
// file, and the height multileader text is drawn at (unless a leader has its own).
TEST_F(HostWindowTest, MultileaderTextTakesTheStyleHeight)
{
    EXPECT_EQ(document->MLeaderTextHeight(), 50); // the sample's, readable at its size
    const auto leader = std::make_shared<acad::MLeader>(document.get(), QList<ax::Point3>{{700, 100, 0}, {800, 200, 0}});
    document->ModelSpace().Add(leader);
    leader->Ref().Put(QStringLiteral("TextString"), QStringLiteral("Base 600.1"));
    View().SetKind(ViewKind::Plan);
    // Pixels of the picture that differ from the one without text, in one framing: the person
    // zoomed out once, so that texts of any height leave the view where it is.
    const QImage bare = [&] {
        leader->Ref().Put(QStringLiteral("TextString"), QString());
        window->RefreshAll();
        View().Picture();
        QWheelEvent zoomOut(QPointF(View().width() / 2.0, View().height() / 2.0), View().mapToGlobal(View().rect().center()),
                            {}, {0, -360}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&View(), &zoomOut);
        const QImage picture = View().Picture();
        leader->Ref().Put(QStringLiteral("TextString"), QStringLiteral("Base 600.1"));
        return picture;
    }();
    const auto textPixels = [&] {
        window->RefreshAll();
        const QImage &picture = View().Picture();
        int n = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                n += picture.pixel(x, y) != bare.pixel(x, y);
        return n;
    };

    const int atSample = textPixels();
    EXPECT_GT(atSample, 0);
    window->Typed(QStringLiteral("mleaderstyle 2.5"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return document->MLeaderTextHeight() == 2.5; }));
    EXPECT_LT(textPixels() * 20, atSample); // hardly a dot at this scale
    EXPECT_EQ(leader->TextHeight(), 2.5);

    QTimer::singleShot(0, window.get(), [] {
        auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->doubleValue(), 2.5);
        dialog->setDoubleValue(100);
        dialog->accept();
    });
    MenuAction(*window, QStringLiteral("Multileader style..."))->trigger();
    EXPECT_EQ(document->MLeaderTextHeight(), 100);
    EXPECT_GT(textPixels(), atSample);
    leader->Ref().Put(QStringLiteral("TextHeight"), 50.0); // its own height wins
    EXPECT_EQ(textPixels(), atSample);

    // A height that is none is refused and changes nothing.
    window->Typed(QStringLiteral("mleaderstyle -1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Line().Errors().join(u'\n').contains(QStringLiteral("MLEADERSTYLE")); }));
    EXPECT_EQ(document->MLeaderTextHeight(), 100);

    const QString path = temp.filePath(QStringLiteral("styled.json"));
    ASSERT_TRUE(window->SaveDrawing(path));
    const auto otherApp = acad::Application::Create();
    const auto reopened = acad::OpenDrawing(*otherApp, path);
    EXPECT_EQ(reopened->MLeaderTextHeight(), 100);
    const auto copy = std::dynamic_pointer_cast<acad::MLeader>(reopened->ModelSpace().Entities().last());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->TextHeight(), 50);
}

// While a program's undo group is open, what the person does in the window (a layer switch, a
// view, the multileader style) belongs to that group, as a typed command does: one U takes back
// the program's step whole, never part of it.
TEST_F(HostWindowTest, WindowActionsInsideAProgramsUndoGroupBelongToIt)
{
    const ax::Object program = document->Ref();
    const auto door = document->ModelSpace().Entities().at(7);
    const int colour = door->Color();
    const auto carcass = document->LayerTable().Items().at(1);
    program.Call(QStringLiteral("StartUndoMark"));
    door->Ref().Put(QStringLiteral("Color"), 1);
    window->Layers()->item(1, acadhost::LayerPanel::kLock)->setCheckState(Qt::Checked);
    MenuAction(*window, QStringLiteral("Isometric"))->trigger();
    window->SetMLeaderTextHeight(80);
    door->Ref().Put(QStringLiteral("Color"), 2);
    program.Call(QStringLiteral("EndUndoMark"));
    ASSERT_TRUE(carcass->Lock());

    window->Typed(QStringLiteral("_u"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return app->IsQuiescent(); }));
    EXPECT_EQ(window->Line().History().filter(QStringLiteral("Undone: ")), QStringList{QStringLiteral("Undone: GROUP")});
    EXPECT_EQ(door->Color(), colour);
    EXPECT_FALSE(carcass->Lock());
    EXPECT_EQ(document->View(), acad::PlanView());
    EXPECT_EQ(document->MLeaderTextHeight(), 50);
}

// Edit > Undo while a command asks a question does nothing (it would answer it), and the question
// shows in the command field until it is answered.
TEST_F(HostWindowTest, EditUndoWaitsWhileAQuestionIsAsked)
{
    window->Typed(QStringLiteral("-view _seiso"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return document->View() == acad::SouthEastIsometricView(); }));
    window->Typed(QStringLiteral("undo"));
    const QString question = QStringLiteral("Enter the number of operations to undo <1>:");
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Pane()->Prompt() == question; }));

    MenuAction(*window, QStringLiteral("Undo"))->trigger();
    // The command line takes what it is sent in order: whatever Undo sent comes before the answer.
    window->Typed(QStringLiteral("1"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return app->IsQuiescent(); }));
    EXPECT_TRUE(window->Line().Errors().isEmpty()) << window->Line().Errors().join(u'\n').toStdString();
    EXPECT_EQ(window->Line().History().filter(QStringLiteral("Undone: ")), QStringList{QStringLiteral("Undone: -VIEW")});
    EXPECT_EQ(document->View(), acad::PlanView());
    EXPECT_EQ(window->Pane()->Prompt(), QStringLiteral("Command:"));
}

// Ctrl+Z in the command field while a question waits takes back only what was typed for it,
// never the command that asked it nor what the field held before; Enter then takes the default.
TEST_F(HostWindowTest, CommandFieldUndoKeepsToTheQuestionsAnswer)
{
    QLineEdit *field = window->Pane()->Input();
    field->setFocus();
    struct Case {
        const char *what;
        std::function<void()> ask;
    };
    const Case cases[] = {
        {"typed in the field", [&] {
             QTest::keyClicks(field, QStringLiteral("undo"));
             QTest::keyClick(field, Qt::Key_Return);
             // Ctrl+Z at once, before the command has run and asked.
             QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
         }},
        {"sent by a program while the person typed and took it back", [&] {
             QTest::keyClicks(field, QStringLiteral("1"));
             QTest::keyClick(field, Qt::Key_Backspace);
             document->SendCommand(QStringLiteral("_undo "));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        window->Typed(QStringLiteral("-view _seiso"));
        ASSERT_TRUE(QTest::qWaitFor([this] { return document->View() == acad::SouthEastIsometricView(); }));
        c.ask();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->Pane()->Prompt() == QStringLiteral("Enter the number of operations to undo <1>:"); }));

        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(field->text(), QString());
        QTest::keyClicks(field, QStringLiteral("2"));
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(field->text(), QString());
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(field->text(), QString());

        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([this] { return window->Pane()->Prompt() == QStringLiteral("Command:"); }));
        EXPECT_TRUE(window->Line().Errors().isEmpty()) << window->Line().Errors().join(u'\n').toStdString();
        EXPECT_EQ(document->View(), acad::PlanView());
    }
}

// The file dialogs start in the folder of the drawing (or model) shown, and in the user's
// documents folder for a new drawing; a model saved as a drawing file is named by that file.
TEST_F(HostWindowTest, FileDialogsStartInTheDrawingsFolder)
{
    const QString home = temp.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Documents")));
    const testsupport::ScopedHome scopedHome(home);
    const QString models = temp.filePath(QStringLiteral("models"));
    ASSERT_TRUE(QDir().mkpath(models));
    const QString modelFile = acadtest::WriteStepModel(models);
    const auto folderOf = [](QFileDialog &files) { return QDir(files.directory()).canonicalPath(); };
    const QString screenshots = QStringLiteral(KORTELO_BUILD_PATH "/screenshots");
    ASSERT_TRUE(QDir().mkpath(screenshots));

    // The sample's folder: File > Open there opens the model.
    auto shown = std::make_shared<QString>();
    AnswerNext<QFileDialog>([&](QFileDialog &files) {
        *shown = folderOf(files);
        ChooseFile(files, modelFile);
    });
    window->OpenFromMenu();
    EXPECT_EQ(*shown, QDir(temp.path()).canonicalPath());
    ASSERT_EQ(app->ActiveDocument()->Name(), QStringLiteral("cabinet.step"));

    // The model's folder, and its name as a drawing file there.
    app->ActiveDocument()->ModelSpace().Entities().at(0)->SetColor(5);
    const QString saved = models + QStringLiteral("/kitchen.json");
    AnswerNext<QFileDialog>([&](QFileDialog &files) {
        *shown = QFileInfo(files.selectedFiles().value(0)).absoluteFilePath();
        EXPECT_TRUE(files.grab().toImage().save(screenshots + QStringLiteral("/acadhost-save-dialog.png")));
        ChooseFile(files, saved);
    });
    ASSERT_TRUE(window->Save());
    EXPECT_EQ(*shown, QDir(models).absoluteFilePath(QStringLiteral("cabinet.json")));
    EXPECT_EQ(app->ActiveDocument()->Name(), QStringLiteral("kitchen.json"));
    EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("[kitchen.json]"))) << window->windowTitle().toStdString();
    EXPECT_EQ(window->DrawingFile(), saved);
    app->ActiveDocument()->ModelSpace().Entities().at(0)->SetColor(6);
    const auto text = std::make_shared<QString>();
    AnswerNext<QMessageBox>([&](QMessageBox &box) {
        *text = box.text();
        EXPECT_TRUE(box.grab().toImage().save(screenshots + QStringLiteral("/acadhost-save-question-json.png")));
        box.button(QMessageBox::Cancel)->click();
    });
    window->NewDrawing();
    EXPECT_EQ(*text, QStringLiteral("Save changes to kitchen.json?"));

    // A new drawing: the documents folder.
    Answer(QMessageBox::No, text);
    window->NewDrawing();
    AnswerNext<QFileDialog>([&](QFileDialog &files) {
        *shown = folderOf(files);
        files.reject();
    });
    window->OpenFromMenu();
    EXPECT_EQ(*shown, QDir(home + QStringLiteral("/Documents")).canonicalPath());
}

// Save as adds the drawing's extension to a name typed without it, so that File > Open, which
// shows drawings by it, finds the file.
TEST_F(HostWindowTest, SaveAsAddsTheDrawingsExtension)
{
    struct Case {
        const char *typed;
        const char *saved;
    };
    const Case cases[] = {
        {"kitchen", "kitchen.json"},
        {"hall.json", "hall.json"},
        {"Hall.JSON", "Hall.JSON"},
        {"plan.v2", "plan.v2.json"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        AnswerNext<QFileDialog>([&](QFileDialog &files) { ChooseFile(files, temp.filePath(QLatin1String(c.typed))); });
        ASSERT_TRUE(window->SaveAs());
        EXPECT_EQ(window->DrawingFile(), temp.filePath(QLatin1String(c.saved)));
        EXPECT_TRUE(QFileInfo(temp.filePath(QLatin1String(c.saved))).isFile());
    }
    EXPECT_FALSE(QFileInfo::exists(temp.filePath(QStringLiteral("kitchen"))));
    EXPECT_FALSE(QFileInfo::exists(temp.filePath(QStringLiteral("plan.v2"))));

    // The file the added extension names is replaced only after a Yes.
    const QString taken = temp.filePath(QStringLiteral("shelf.v1.json"));
    QFile file(taken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kept");
    file.close();
    const auto text = std::make_shared<QString>();
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        AnswerNext<QFileDialog>([&](QFileDialog &files) { ChooseFile(files, temp.filePath(QStringLiteral("shelf.v1"))); });
        Answer(answer, text);
        EXPECT_EQ(window->SaveAs(), answer == QMessageBox::Yes);
        EXPECT_TRUE(text->startsWith(QStringLiteral("shelf.v1.json "))) << text->toStdString();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll() == "kept", answer == QMessageBox::No);
        file.close();
    }
    EXPECT_EQ(window->DrawingFile(), taken);
}

// Zoom extents keeps texts and multileader labels whole in the picture, whichever way they run
// from where they stand.
TEST_F(HostWindowTest, ZoomExtentsShowsTextsWhole)
{
    const QString label = QStringLiteral("Side of drawer unit, left, 716 x 560");
    const auto leader = [&](ax::Point3 at, ax::Point3 dogleg) {
        auto made = std::make_shared<acad::MLeader>(document.get(), QList<ax::Point3>{at, at});
        made->Ref().Call(QStringLiteral("SetDoglegDirection"), {0, ax::FromPoint(dogleg)});
        made->Ref().Put(QStringLiteral("TextString"), label);
        return std::shared_ptr<acad::Entity>(made);
    };
    QString manyLines = label;
    for (int i = 1; i <= 30; ++i)
        manyLines += QStringLiteral("\\P%1").arg(i);
    struct Case {
        const char *name;
        std::function<std::shared_ptr<acad::Entity>()> make;
        ViewKind kind;
    };
    const Case cases[] = {
        {"leader-right", [&] { return leader({300, 280, 720}, {1, 0, 0}); }, ViewKind::Plan},
        {"leader-left", [&] { return leader({300, 280, 720}, {-1, 0, 0}); }, ViewKind::Plan},
        // From the cabinet's corner furthest right in the picture, the text running on outwards.
        {"leader-iso", [&] { return leader({600, 560, 720}, {1, 0, 0}); }, ViewKind::Isometric},
        // Many lines run further down than a text's own box guesses.
        {"mtext-lines", [&] { return std::make_shared<acad::MText>(document.get(), ax::Point3{0, 0, 0}, 0.0, manyLines); }, ViewKind::Plan},
    };
    const QString folder = QStringLiteral(KORTELO_BUILD_PATH "/screenshots");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QRgb red = acad::AciColor(1).rgb();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto entity = c.make();
        if (auto *text = dynamic_cast<acad::TextEntity *>(entity.get()))
            text->SetHeight(80);
        document->ModelSpace().Add(entity);
        entity->SetColor(1);
        View().SetKind(c.kind);
        View().ZoomExtents();
        const QImage &picture = View().Picture();
        const int border = picture.width() / 25;
        int inside = 0, atTheEdge = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (picture.pixel(x, y) == red)
                    (x < border || y < border || x >= picture.width() - border || y >= picture.height() - border ? atTheEdge : inside)++;
        EXPECT_GT(inside, 100);
        EXPECT_EQ(atTheEdge, 0);
        EXPECT_TRUE(window->grab().toImage().save(QStringLiteral("%1/acadhost-extents-%2.png").arg(folder, QLatin1String(c.name))));
        entity->Delete();
    }
}

// The points zoom extents fits are exactly those an entity is drawn through, whatever way a view
// looks: a line's ends, a face's corners, a leader's vertices and the corners of each line of text
// as laid out, not the corners of their boxes, which stand out of the picture in isometric.
TEST_F(HostWindowTest, ExtentPointsAreWhatIsDrawn)
{
    for (const auto &entity : document->ModelSpace().Entities())
        entity->Delete();
    // Texts 70 high take one world unit for a pixel of the picture's 100-pixel font.
    const double height = 70;
    QFont font;
    font.setPixelSize(100);
    const QFontMetricsF metrics(font);
    // The corners of a line of text whose baseline starts at `start`, running along `x`, `y` up.
    const auto textCorners = [&](ax::Point3 start, ax::Point3 x, ax::Point3 y, const QString &line) {
        QList<ax::Point3> corners;
        for (const double along : {0.0, metrics.horizontalAdvance(line)})
            for (const double up : {metrics.ascent(), -metrics.descent()})
                corners << acad::Plus(start, acad::Plus(acad::Times(x, along), acad::Times(y, up)));
        return corners;
    };
    const ax::Point3 east{1, 0, 0}, north{0, 1, 0}, west{-1, 0, 0};
    const double lineStep = 1.667 * height; // from baseline to baseline

    struct Case {
        const char *name;
        std::shared_ptr<acad::Entity> entity;
        QList<ax::Point3> points;
    };
    std::vector<Case> cases;
    cases.push_back({"line", std::make_shared<acad::Line>(document.get(), ax::Point3{10, 20, 30}, ax::Point3{110, -20, 60}),
                     {{10, 20, 30}, {110, -20, 60}}});
    const std::array<ax::Point3, 4> slanted{{{0, 0, 0}, {100, 50, 0}, {100, 50, 80}, {0, 0, 80}}};
    cases.push_back({"face", std::make_shared<acad::Face3D>(document.get(), slanted), {slanted.begin(), slanted.end()}});

    auto text = std::make_shared<acad::Text>(document.get(), QStringLiteral("Door"), ax::Point3{10, 20, 5}, height);
    text->Ref().Put(QStringLiteral("Rotation"), M_PI / 2); // the baseline runs north, up is west
    cases.push_back({"text", text, textCorners({10, 20, 5}, north, west, QStringLiteral("Door"))});

    auto mtext = std::make_shared<acad::MText>(document.get(), ax::Point3{0, 0, 0}, 0.0, QStringLiteral("Side\\PTop"));
    mtext->SetHeight(height); // hangs from its insertion point, a line under the other
    cases.push_back({"mtext", mtext,
                     textCorners({0, -height, 0}, east, north, QStringLiteral("Side"))
                         + textCorners({0, -height - lineStep, 0}, east, north, QStringLiteral("Top"))});

    // The text ends a quarter of its height before the last vertex, its middle level with it.
    auto leader = std::make_shared<acad::MLeader>(document.get(), QList<ax::Point3>{{0, 0, 0}, {200, 100, 0}});
    leader->Ref().Put(QStringLiteral("TextString"), QStringLiteral("Panel.1"));
    leader->Ref().Put(QStringLiteral("TextHeight"), height);
    leader->Ref().Call(QStringLiteral("SetDoglegDirection"), {0, ax::FromPoint(west)});
    const double width = metrics.horizontalAdvance(QStringLiteral("Panel.1"));
    cases.push_back({"leader", leader,
                     QList<ax::Point3>{{0, 0, 0}, {200, 100, 0}}
                         + textCorners({200 - height / 4 - width, 100 - height / 2, 0}, east, north, QStringLiteral("Panel.1"))});

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        document->ModelSpace().Add(c.entity);
        const QList<ax::Point3> points = acadhost::Renderer::ExtentPoints(*document);
        c.entity->Delete();
        ASSERT_EQ(points.size(), c.points.size());
        for (const ax::Point3 &expected : c.points) {
            const bool found = std::any_of(points.begin(), points.end(), [&](const ax::Point3 &p) {
                return acad::Length(acad::Minus(p, expected)) < 1e-9;
            });
            EXPECT_TRUE(found) << expected[0] << "," << expected[1] << "," << expected[2];
        }
    }
}

// Zoom extents fills the view as much in isometric as in plan: a drawing labelled as the program
// labels details (a multileader from each panel's middle, in the view's plane, its text running
// outwards) spans most of the picture across its larger side.
TEST_F(HostWindowTest, ZoomExtentsFillsTheViewInEveryView)
{
    const auto solids = document->ModelSpace().Entities();
    acad::Box3 cabinet = solids.first()->Bounds();
    for (const auto &solid : solids)
        cabinet.Add(solid->Bounds());
    for (const ViewKind kind : {ViewKind::Plan, ViewKind::Isometric}) {
        SCOPED_TRACE(int(kind));
        View().SetKind(kind);
        const ax::Matrix &view = document->View();
        QList<std::shared_ptr<acad::Entity>> labels;
        for (const auto &solid : solids) {
            const ax::Point3 middle = solid->Bounds().Center();
            // Panels left of the cabinet's middle are labelled to the left.
            const ax::Point3 right{view.m[0][0], view.m[0][1], view.m[0][2]};
            const double side = acad::Dot(acad::Minus(middle, cabinet.Center()), right) < 0 ? -1 : 1;
            auto leader = std::make_shared<acad::MLeader>(document.get(), QList<ax::Point3>{{0, 0, 0}, {side * 250, 150, 0}});
            document->ModelSpace().Add(leader);
            leader->Ref().Put(QStringLiteral("TextString"), QStringLiteral("Panel.%1").arg(labels.size() + 1));
            leader->Ref().Call(QStringLiteral("SetDoglegDirection"), {0, ax::FromPoint({side, 0, 0})});
            // Built flat in the view's axes, then turned into the view's plane at the panel's middle.
            ax::Matrix placement = ax::Matrix::Identity();
            for (int r = 0; r < 3; ++r)
                placement.m[r] = {view.m[0][r], view.m[1][r], view.m[2][r], middle[r]};
            leader->Ref().Call(QStringLiteral("TransformBy"), {ax::FromMatrix(placement)});
            labels.append(leader);
        }
        View().ZoomExtents();
        const QImage &picture = View().Picture();
        QRect drawn;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (picture.pixel(x, y) != acadhost::Renderer::Background().rgb())
                    drawn |= QRect(x, y, 1, 1);
        const double across = std::max(double(drawn.width()) / picture.width(), double(drawn.height()) / picture.height());
        EXPECT_GT(across, 0.78);
        EXPECT_LE(across, 0.85);
        for (const auto &label : labels)
            label->Delete();
    }
}

// A host whose folder of the sockets cannot be used opens all the same and says why over its
// window, in a box and on its command line.
TEST(HostSessionWindow, AnUnusableSocketFolderIsToldOverTheWindow)
{
    QTemporaryDir temp;
    const QString taken = temp.filePath(QStringLiteral("kortelo-taken"));
    QFile file(taken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const testsupport::ScopedEnv forced("KORTELO_AUTOMATION_DIR", QFile::encodeName(taken));
    acadhost::HostSession session;
    QString error;
    ASSERT_TRUE(session.Start(hosttest::CopyOfSample(temp.path()), error)) << error.toStdString();
    EXPECT_FALSE(session.Serving());
    session.Window().resize(1200, 800);
    QCoreApplication::processEvents();
    auto *box = session.Window().findChild<QMessageBox *>(QStringLiteral("NotServing"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->text().startsWith(taken + QStringLiteral(", the folder of the automation sockets, is a file or a link of ")))
        << box->text().toStdString();
    EXPECT_EQ(session.Window().Pane()->Lines().last(), box->text());

    const QString folder = QStringLiteral(KORTELO_BUILD_PATH "/screenshots");
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(session.Window().grab().toImage().save(folder + QStringLiteral("/acadhost-not-serving.png")));
    EXPECT_TRUE(box->grab().toImage().save(folder + QStringLiteral("/acadhost-not-serving-box.png")));
}
