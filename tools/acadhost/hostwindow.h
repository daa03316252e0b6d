#pragma once
// The host's main window: the picture of model space, the layer list and the command line of
// the stand-in drawing program, with File new, open and save of its drawing files (a changed
// drawing is not given up without asking) and Edit undo. Its title is the application's caption,
// so programs that look for the drawing program's window find it.
#include <QElapsedTimer>
#include <QHash>
#include <QMainWindow>
#include <QTimer>
#include <memory>

class QAction;

namespace acad {
class Application;
class CommandLine;
class Document;
} // namespace acad

namespace acadhost {

class CommandPane;
class CommandQueue;
class DrawingView;
class InteractiveUser;
class LayerPanel;

class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    // Installs its command line and its user on the application.
    explicit HostWindow(std::shared_ptr<acad::Application> app, QWidget *parent = nullptr);
    ~HostWindow() override;

    // Opens a drawing file, or a STEP model (.step, .stp), as the active drawing; false (the
    // reason on the command line and in a message box unless quiet) when it cannot be read.
    bool OpenDrawing(const QString &path, bool quiet = false);
    // Refuses a STEP file name: models are only read.
    bool SaveDrawing(const QString &path);
    // Save writes the drawing's file; a new drawing or a model asks for a name (Save as).
    bool Save();
    bool SaveAs();
    // Before the drawing is given up: when it changed, asks "Save changes to <name>?" (Yes,
    // No, Cancel; Cancel the default). False when the user keeps it (Cancel, or no file chosen).
    bool MayDiscard();
    // File > New and File > Open: the drawing shown is replaced once MayDiscard agrees.
    void NewDrawing();
    void OpenFromMenu();
    // Edit > Undo: U on the command line, unless a question waits for an answer (a prompt of the
    // window's user or of a command of the command line).
    void Undo();
    // The file Save writes the active drawing to; empty for a new drawing or a model.
    QString DrawingFile() const;
    // Where File > Open and Save as start: the folder of the drawing's file or model, else (a new
    // drawing) the user's documents folder.
    QString DialogFolder() const;

    // Format > Multileader style: the text height of the drawing's multileader style.
    void SetMLeaderTextHeight(double height);

    // A line typed into the command line and Enter: the answer to the prompt that waits, or a
    // command. Escape: cancels the prompt that waits, or the running command.
    void Typed(const QString &text);
    void Escape();

    // Shows the drawing as it is now.
    void RefreshAll();
    // After a change from outside: the command line at once, the picture once the calls pause
    // (and while they go on, every few seconds).
    void ScheduleRefresh();
    // A program's call was served: counted in the status bar, the drawing shown soon.
    void CallServed();
    // A program went away (ended, died, dropped): the undo groups it left open end, so that U
    // works again and takes back what it did as one step.
    void ClientGone(quint64 client);

    acad::Application &App() const { return *app_; }
    acad::CommandLine &Line() const { return *line_; }
    CommandQueue &Commands() const { return *queue_; }
    DrawingView *View() const { return view_; }
    CommandPane *Pane() const { return pane_; }
    LayerPanel *Layers() const { return layers_; }
    InteractiveUser *User() const { return user_.get(); }

signals:
    // Every solid asked for got its mesh: `count` were made on the workers.
    void Shaded(int count);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void BuildMenus();
    bool OpenFailed(const QString &text, bool quiet);
    void AskMLeaderTextHeight();
    bool MayReplace();
    // Yes to replacing the file of that name.
    bool MayOverwrite(const QString &path);
    void Replaced(const std::shared_ptr<acad::Document> &previous);
    void ShowLineOutput();
    void ShowStatus();

    std::shared_ptr<acad::Application> app_;
    std::shared_ptr<acad::CommandLine> line_;
    std::shared_ptr<CommandQueue> queue_;
    std::shared_ptr<InteractiveUser> user_;
    DrawingView *view_;
    CommandPane *pane_;
    LayerPanel *layers_;
    std::shared_ptr<acad::Document> shown_;
    QAction *planView_ = nullptr, *isoView_ = nullptr;
    QHash<const acad::Document *, QString> files_;
    QHash<const acad::Document *, QString> models_; // the STEP file a drawing was read from
    int historyShown_ = 0, errorsShown_ = 0;
    QTimer refreshTimer_;
    QElapsedTimer refreshWaiting_; // since the first change the picture does not show yet
    QElapsedTimer statusShown_;
    qint64 callsServed_ = 0;
};

} // namespace acadhost
