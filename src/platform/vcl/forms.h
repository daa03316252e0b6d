#pragma once
// What the toolkit's application object knows of the windows: the main window, placing a
// window in the middle of another or of the screen, the form's lifecycle and the windows made
// on first use.
#include <QDialog>
#include <QWidget>
#include <optional>

namespace vcl {

// The toolkit's form: a dialog window with the two events of its lifecycle. FormShow runs each
// time the program shows the window (not when it is restored from the task bar), before it
// appears; FormClose when it is about to close (Ok, Cancel, Escape, the close box), with result()
// the result it closes with, which FormClose may change. Both run inside the command boundary: an
// error shows its message (a silent abort none), and one from FormClose keeps the window open.
class TForm : public QDialog {
public:
    // The window keeps its title whole (KeepTitleWhole).
    explicit TForm(QWidget *parent = nullptr);
    void done(int result) override;

protected:
    virtual void FormShow() {}
    virtual void FormClose() {}
    void showEvent(QShowEvent *event) override;
    // FormClose inside the boundary: true when the window may close.
    bool CloseQuery();
};

// The window kept in a global: made on first use when the program has not made it yet.
template <class Form>
Form &MadeOnFirstUse(Form *&global)
{
    if (!global)
        global = new Form;
    return *global;
}

// The program's main window (none until the program sets it).
void SetMainForm(QWidget *window);
QWidget *MainForm();

// Left := owner's left + (owner's width - own width) div 2, top likewise; with no owner, the
// middle of the screen.
void CentreOn(QWidget &window, const QWidget *owner);
void CentreOnScreen(QWidget &window);
// The width of the screen the window is on (its available part).
int ScreenWidth(const QWidget &window);

// Fixes the window's size: its design size, or more where its contents need more (the texts of
// another language, long names in its lists), within its screen's width.
void FixSize(QWidget &window, QSize design);

// Gives the window that size, or as much of it as its screen has room for inside the frame a
// window manager puts around it (title bar and borders), and moves it in where it would reach
// past the screen's edge.
void FitOnScreen(QWidget &window, QSize size);

// Where a window's frame (title bar and borders) goes that would have this corner and size, its
// title bar `titleBarHeight` high, among screens of these available areas: nothing (it stays)
// while enough of its title bar to take hold of lies on one of them, and with no screens;
// otherwise the frame on the screen nearest to its title bar, at most as large as that screen,
// moved only as far as it takes.
std::optional<QRect> PlaceOnScreens(QPoint corner, QSize size, int titleBarHeight, const QList<QRect> &screens);
// Places the window so among the screens there are (a saved place from another set of screens).
void KeepOnScreen(QWidget &window);

// The width a window needs for its title bar to show its title whole: the title in the title
// bar's font, bold as window managers draw it, and room for the frame's icon and buttons; at
// most the screen's width.
int TitleBarWidth(const QWidget &window);
// Keeps the window at least that wide whenever it shows and whenever its title changes while it
// is shown (a language switch, another drawing): its layout gets that width as a minimum of its
// own, so a layout that fixes the window's size to its contents keeps it too, and a window of a
// fixed or least width of its own is widened.
void KeepTitleWhole(QWidget &window);

} // namespace vcl
