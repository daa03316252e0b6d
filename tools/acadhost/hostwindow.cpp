#include "acadhost/hostwindow.h"

#include "acadhost/commandpane.h"
#include "acadhost/commandqueue.h"
#include "acadhost/drawingview.h"
#include "acadhost/interactiveuser.h"
#include "acadhost/layerpanel.h"
#include "acadhost/mesher.h"

#include "platform/acad/application.h"
#include "platform/acad/commandline.h"
#include "platform/acad/document.h"
#include "platform/acad/drawingfile.h"
#include "platform/acad/entity.h"
#include "platform/acad/stepfile.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/win/paths.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDockWidget>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <algorithm>

namespace acadhost {

namespace {
const char *const kSaveFilter = "Drawings|*.json|All files|*";
const char *const kOpenFilter = "Drawings and models|*.json;*.step;*.stp|Drawings|*.json|STEP models|*.step;*.stp|All files|*";
// Calls from outside come in streams, and drawing a large drawing takes long: the picture follows
// once they pause, and while they go on only every few seconds, so that serving them gets most
// of the time.
constexpr int kQuietMs = 250;
constexpr int kStreamRepaintMs = 3000;
// The status line's figures change at most this often.
constexpr int kStatusMs = 250;
} // namespace

HostWindow::HostWindow(std::shared_ptr<acad::Application> app, QWidget *parent)
    : QMainWindow(parent),
      app_(std::move(app)),
      line_(std::make_shared<acad::CommandLine>()),
      queue_(std::make_shared<CommandQueue>(line_)),
      view_(new DrawingView(this)),
      pane_(new CommandPane(this)),
      layers_(new LayerPanel(this))
{
    setObjectName(QStringLiteral("AcadHostWindow"));
    user_ = std::make_shared<InteractiveUser>(view_, pane_);
    app_->SetCommandProcessor(queue_);
    app_->SetUserInteraction(user_);

    setCentralWidget(view_);
    auto *layerDock = new QDockWidget(tr("Layers"), this);
    layerDock->setObjectName(QStringLiteral("LayerDock"));
    layerDock->setWidget(layers_);
    addDockWidget(Qt::LeftDockWidgetArea, layerDock);
    auto *lineDock = new QDockWidget(tr("Command line"), this);
    lineDock->setObjectName(QStringLiteral("CommandDock"));
    lineDock->setWidget(pane_);
    addDockWidget(Qt::BottomDockWidgetArea, lineDock);
    BuildMenus();
    resizeDocks({layerDock}, {230}, Qt::Horizontal);
    resizeDocks({lineDock}, {170}, Qt::Vertical);

    connect(queue_.get(), &CommandQueue::Received, this, [this](const QString &text) { pane_->Append(QStringLiteral("Command: ") + text); });
    connect(queue_.get(), &CommandQueue::Ran, this, [this](const QString &error) {
        if (!error.isEmpty())
            pane_->Append(error);
        ScheduleRefresh();
    });
    connect(pane_, &CommandPane::Entered, this, &HostWindow::Typed);
    connect(pane_, &CommandPane::EscapePressed, this, &HostWindow::Escape);
    connect(view_, &DrawingView::EscapePressed, this, [this] {
        if (!user_->Waiting())
            Escape();
    });
    // A command that asks again and again (painting faces) shows what it did before each prompt.
    connect(user_.get(), &InteractiveUser::WaitingChanged, this, [this](bool waiting) {
        if (waiting)
            RefreshAll();
    });
    connect(layers_, &LayerPanel::Changed, view_, &DrawingView::Refresh);
    connect(layers_, &LayerPanel::Refused, pane_, &CommandPane::Append);
    connect(&view_->Meshes(), &Mesher::Arrived, this, &HostWindow::ScheduleRefresh);
    connect(&view_->Meshes(), &Mesher::AllArrived, this, &HostWindow::Shaded);
    refreshTimer_.setSingleShot(true);
    connect(&refreshTimer_, &QTimer::timeout, this, &HostWindow::RefreshAll);
    resize(1280, 800);
    RefreshAll();
}

HostWindow::~HostWindow()
{
    // The application may outlive the window; it must not call into a window that is gone.
    if (app_->User() == user_.get())
        app_->SetUserInteraction(nullptr);
}

void HostWindow::BuildMenus()
{
    QMenu *file = menuBar()->addMenu(tr("&File"));
    file->addAction(tr("&New"), QKeySequence::New, this, &HostWindow::NewDrawing);
    file->addAction(tr("&Open..."), QKeySequence::Open, this, &HostWindow::OpenFromMenu);
    file->addAction(tr("&Save"), QKeySequence::Save, this, &HostWindow::Save);
    file->addAction(tr("Save &as..."), QKeySequence::SaveAs, this, &HostWindow::SaveAs);
    file->addSeparator();
    file->addAction(tr("E&xit"), QKeySequence::Quit, this, &QWidget::close);

    QMenu *edit = menuBar()->addMenu(tr("&Edit"));
    edit->addAction(tr("&Undo"), QKeySequence::Undo, this, &HostWindow::Undo);

    QMenu *view = menuBar()->addMenu(tr("&View"));
    auto *kinds = new QActionGroup(this);
    // The choice is the drawing's current view, which the program's commands work in too.
    planView_ = view->addAction(tr("&Plan"), this, [this] { view_->SetKind(ViewKind::Plan); });
    isoView_ = view->addAction(tr("&Isometric"), this, [this] { view_->SetKind(ViewKind::Isometric); });
    for (QAction *a : {planView_, isoView_}) {
        a->setCheckable(true);
        kinds->addAction(a);
    }
    // A view from the file that neither choice is leaves both unchecked.
    kinds->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    view->addSeparator();
    QAction *shaded = view->addAction(tr("&Shaded"), this, [this](bool on) { view_->SetShaded(on); });
    shaded->setCheckable(true);
    shaded->setChecked(true);
    view->addAction(tr("Zoom &extents"), this, [this] { view_->ZoomExtents(); });

    QMenu *format = menuBar()->addMenu(tr("F&ormat"));
    format->addAction(tr("&Multileader style..."), this, &HostWindow::AskMLeaderTextHeight);
}

void HostWindow::AskMLeaderTextHeight()
{
    const auto document = app_->ActiveDocument();
    if (!document)
        return;
    bool ok = false;
    const double height = QInputDialog::getDouble(this, tr("Multileader style"), tr("Text height of multileaders:"),
                                                  document->MLeaderTextHeight(), 0.01, 1e6, 2, &ok);
    if (!ok)
        return;
    SetMLeaderTextHeight(height);
}

void HostWindow::SetMLeaderTextHeight(double height)
{
    const auto document = app_->ActiveDocument();
    if (!document || !acad::IsTextHeight(height))
        return;
    document->Changes().CommandStarts(QStringLiteral("MLEADERSTYLE"));
    document->SetMLeaderTextHeight(height);
    document->Changes().CommandEnds();
    pane_->Append(tr("Multileader text height %1").arg(height));
    RefreshAll();
}

bool HostWindow::OpenDrawing(const QString &path, bool quiet)
{
    std::shared_ptr<acad::Document> document;
    const bool model = acad::IsStepFileName(path);
    acad::StepSummary summary;
    try {
        const auto before = app_->ActiveDocument();
        document = model ? acad::OpenStep(*app_, path, summary) : acad::OpenDrawing(*app_, path);
        // The empty drawing the program starts with gives way to the first one opened.
        if (before && before != document && !files_.contains(before.get()) && before->ModelSpace().Count() == 0
            && app_->Documents().size() > 1)
            app_->CloseDocument(before);
    } catch (const acad::DrawingFileError &e) {
        return OpenFailed(e.Text(), quiet);
    } catch (const std::exception &e) {
        return OpenFailed(QString::fromLocal8Bit(e.what()), quiet);
    }
    // A model is only read: saving asks for a drawing file.
    if (model) {
        models_.insert(document.get(), QFileInfo(path).absoluteFilePath());
        pane_->Append(summary.Text(QFileInfo(path).fileName()));
    } else {
        files_.insert(document.get(), QFileInfo(path).absoluteFilePath());
        pane_->Append(tr("Opened %1").arg(QDir::toNativeSeparators(path)));
    }
    RefreshAll();
    view_->ZoomExtents();
    return true;
}

bool HostWindow::OpenFailed(const QString &text, bool quiet)
{
    pane_->Append(text);
    if (!quiet)
        QMessageBox::warning(this, windowTitle(), text);
    return false;
}

bool HostWindow::SaveDrawing(const QString &path)
{
    const auto document = app_->ActiveDocument();
    if (!document)
        return false;
    if (acad::IsStepFileName(path)) {
        const QString text = tr("Drawings are saved as .json files; a STEP model is never written.");
        pane_->Append(text);
        QMessageBox::warning(this, windowTitle(), text);
        return false;
    }
    try {
        acad::SaveDrawing(*document, path);
    } catch (const std::exception &e) {
        const QString text = QString::fromLocal8Bit(e.what());
        pane_->Append(text);
        QMessageBox::warning(this, windowTitle(), text);
        return false;
    }
    // The drawing lives in that file now: its name, the title and the next question say so.
    files_.insert(document.get(), QFileInfo(path).absoluteFilePath());
    models_.remove(document.get());
    document->SetName(QFileInfo(path).fileName());
    document->Changes().SetSaved();
    setWindowTitle(app_->Caption());
    pane_->Append(tr("Saved %1").arg(QDir::toNativeSeparators(path)));
    return true;
}

bool HostWindow::MayDiscard()
{
    const auto document = app_->ActiveDocument();
    if (!document || !document->Changes().Modified())
        return true;
    QMessageBox box(QMessageBox::Question, windowTitle(), tr("Save changes to %1?").arg(document->Name()),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("SaveChangesBox"));
    vcl::KeepTitleWhole(box); // the question is shorter than the drawing program's title
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes: return Save();
    case QMessageBox::No: return true;
    default: return false;
    }
}

// The drawing a command still runs in is not given up.
bool HostWindow::MayReplace()
{
    if (app_->IsQuiescent())
        return true;
    pane_->Append(tr("A command is running in this drawing: finish it or press Escape first."));
    return false;
}

void HostWindow::NewDrawing()
{
    if (!MayReplace() || !MayDiscard())
        return;
    const auto previous = app_->ActiveDocument();
    app_->AddDocument();
    Replaced(previous);
}

void HostWindow::OpenFromMenu()
{
    if (!MayReplace())
        return;
    vcl::FileDialogOptions dialog;
    dialog.title = tr("Open drawing");
    dialog.filter = QString::fromLatin1(kOpenFilter);
    dialog.initialDir = DialogFolder();
    const QString path = vcl::OpenFileDialog(dialog);
    if (path.isEmpty() || !MayDiscard())
        return;
    const auto previous = app_->ActiveDocument();
    if (OpenDrawing(path))
        Replaced(previous);
}

// The window shows one drawing: the one it showed before is closed.
void HostWindow::Replaced(const std::shared_ptr<acad::Document> &previous)
{
    if (previous && previous != app_->ActiveDocument() && app_->Documents().contains(previous)) {
        files_.remove(previous.get());
        models_.remove(previous.get());
        app_->CloseDocument(previous);
    }
    RefreshAll();
    view_->ZoomExtents();
}

void HostWindow::Undo()
{
    // While a question waits, U would be taken as its answer.
    const auto document = app_->ActiveDocument();
    if (document && !user_->Waiting() && !line_->Asking())
        document->SendCommand(QStringLiteral("_u "));
}

QString HostWindow::DrawingFile() const
{
    const auto document = app_->ActiveDocument();
    return document ? files_.value(document.get()) : QString();
}

QString HostWindow::DialogFolder() const
{
    const auto document = app_->ActiveDocument();
    const QString file = document ? files_.value(document.get(), models_.value(document.get())) : QString();
    if (!file.isEmpty())
        return QFileInfo(file).absolutePath();
    const QString documents = win::DocumentsFolder();
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

bool HostWindow::Save()
{
    const QString path = DrawingFile();
    return path.isEmpty() ? SaveAs() : SaveDrawing(path);
}

bool HostWindow::SaveAs()
{
    const auto document = app_->ActiveDocument();
    if (!document)
        return false;
    vcl::FileDialogOptions dialog;
    dialog.title = tr("Save drawing");
    dialog.filter = QString::fromLatin1(kSaveFilter);
    dialog.initialDir = DialogFolder();
    // A model is offered under its own name as a drawing file.
    dialog.fileName = QDir(DialogFolder()).filePath(QFileInfo(document->Name()).completeBaseName() + QStringLiteral(".json"));
    // A name typed without one gets the drawing's extension, so that File > Open shows the file.
    dialog.defaultExt = QStringLiteral("json");
    QString path = vcl::SaveFileDialog(dialog);
    if (path.isEmpty())
        return false;
    // So does a name with another one ("plan.v2"); the dialog asked only about the name typed.
    if (QFileInfo(path).suffix().compare(QLatin1String("json"), Qt::CaseInsensitive) != 0) {
        path += QStringLiteral(".json");
        if (QFileInfo::exists(path) && !MayOverwrite(path))
            return false;
    }
    return SaveDrawing(path);
}

bool HostWindow::MayOverwrite(const QString &path)
{
    // The file dialog's own question, in Qt's words and language.
    const QString text = QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
                             .arg(QFileInfo(path).fileName());
    return QMessageBox::warning(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

void HostWindow::CallServed()
{
    ++callsServed_;
    ScheduleRefresh();
}

void HostWindow::ClientGone(quint64 client)
{
    for (const auto &document : app_->Documents())
        if (document->EndUndoMarksOf(client))
            pane_->Append(tr("A program went away inside its undo group; the group ends here."));
}

void HostWindow::ScheduleRefresh()
{
    ShowLineOutput();
    // What the view shows is out of date at once (a picture asked for now is drawn anew); the
    // screen follows with the timer.
    view_->Outdated();
    if (!refreshWaiting_.isValid())
        refreshWaiting_.start();
    refreshTimer_.start(int(std::clamp<qint64>(kStreamRepaintMs - refreshWaiting_.elapsed(), 0, kQuietMs)));
    if (!statusShown_.isValid() || statusShown_.elapsed() >= kStatusMs)
        ShowStatus();
}

void HostWindow::ShowStatus()
{
    statusShown_.start();
    QStringList parts;
    if (callsServed_ > 0)
        parts << tr("Calls served: %1").arg(callsServed_);
    const Mesher &meshes = view_->Meshes();
    if (meshes.Waiting() > 0)
        parts << tr("Shading solids: %1 of %2").arg(meshes.Asked() - meshes.Waiting()).arg(meshes.Asked());
    statusBar()->showMessage(parts.join(QStringLiteral("; ")));
}

void HostWindow::RefreshAll()
{
    refreshTimer_.stop();
    refreshWaiting_.invalidate();
    const auto active = app_->ActiveDocument();
    if (active != shown_) {
        shown_ = active;
        view_->SetDocument(active);
        layers_->SetDocument(active);
    } else {
        view_->DrawingChanged();
        layers_->Refresh();
    }
    const ViewKind kind = active ? KindOf(active->View()) : ViewKind::Plan;
    planView_->setChecked(kind == ViewKind::Plan);
    isoView_->setChecked(kind == ViewKind::Isometric);
    setWindowTitle(app_->Caption());
    ShowLineOutput();
    ShowStatus();
}

void HostWindow::ShowLineOutput()
{
    const QStringList &history = line_->History();
    for (; historyShown_ < history.size(); ++historyShown_)
        pane_->Append(history[historyShown_]);
    const QStringList &errors = line_->Errors();
    for (; errorsShown_ < errors.size(); ++errorsShown_)
        pane_->Append(errors[errorsShown_]);
    // The window's user's own prompt shows while it waits.
    if (!user_->Waiting())
        pane_->ShowPrompt(line_->Prompt());
}

void HostWindow::Typed(const QString &text)
{
    if (user_->Waiting()) {
        user_->AnswerText(text);
        return;
    }
    const auto document = app_->ActiveDocument();
    if (!document)
        return;
    // Typed text ends with Enter, which the command line reads as a blank. A bare Enter takes
    // the default answer of a command's question; at "Command:" it does nothing.
    if (!text.trimmed().isEmpty())
        document->SendCommand(text + u' ');
    else if (line_->Asking())
        document->SendCommand(QStringLiteral(" "));
}

void HostWindow::Escape()
{
    if (user_->Waiting()) {
        user_->Cancel();
        return;
    }
    line_->Escape();
    // The command's changes are one step; Escape also lets go of what is selected.
    if (const auto document = app_->ActiveDocument())
        document->Changes().CommandEnds();
    view_->ClearSelection();
    pane_->Append(QStringLiteral("*Cancel*"));
    RefreshAll();
}

void HostWindow::closeEvent(QCloseEvent *event)
{
    if (!MayDiscard()) {
        event->ignore();
        return;
    }
    // A prompt waiting for an answer must not keep the host alive.
    user_->Cancel();
    event->accept();
}

} // namespace acadhost
