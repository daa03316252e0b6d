/*
 * Lists top-level windows and activates one of them over Xlib. Each call opens its own Connection,
 * works through it and closes it on return, so no X state lives between calls. Both operations
 * prefer the properties a window manager publishes on the root window and fall back to plain X
 * requests without them. Callers reach the system through one replaceable pointer.
 */
#include "platform/win/x11windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>

namespace win {

namespace {

// A window may vanish between listing and reading it; such errors are not the caller's concern.
int IgnoreXError(Display *, XErrorEvent *) { return 0; }

// One display connection for the length of a call. Xlib's error handler is global to the process,
// so it is swapped only while the connection is open and the earlier one is put back. Callers must
// check display before they use any other method.
class Connection {
public:
    explicit Connection(const QString &name)
    {
        const QByteArray bytes = name.toLocal8Bit();
        display = XOpenDisplay(name.isEmpty() ? nullptr : bytes.constData());
        if (display)
            previousHandler = XSetErrorHandler(IgnoreXError);
    }
    ~Connection()
    {
        if (!display)
            return;
        // Sends the buffered requests and waits for their replies, so that late errors still meet
        // the ignoring handler; Xlib's default one would end the process.
        XSync(display, False);
        XSetErrorHandler(previousHandler);
        XCloseDisplay(display);
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // True asks only for an existing atom: None means that no client has used the name yet, so no
    // window can carry such a property.
    Atom AtomIfKnown(const char *name) const { return XInternAtom(display, name, True); }

    // A 32-bit list property of a window; empty when it is missing or of another type.
    QList<unsigned long> ListProperty(Window window, Atom property, Atom type) const
    {
        QList<unsigned long> result;
        if (property == None)
            return result;
        Atom actualType = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        // The length counts 32-bit units, so at most 4 MiB are read. On a type mismatch the call
        // still succeeds but returns no items, hence the check of actualType.
        if (XGetWindowProperty(display, window, property, 0, 1L << 20, False, type, &actualType, &format, &count,
                               &after, &data) == Success &&
            data && actualType == type && format == 32) {
            // Xlib hands out format 32 items as C longs, 8 bytes each on 64-bit Linux, so a cast
            // to a 32-bit type would misread the list.
            const auto *items = reinterpret_cast<const unsigned long *>(data);
            for (unsigned long i = 0; i < count; ++i)
                result.append(items[i]);
        }
        // Xlib may allocate data even when the type or format was refused, so it is freed outside
        // the check.
        if (data)
            XFree(data);
        return result;
    }

    // Prefers the UTF-8 title and falls back to the older WM_NAME, read as Latin-1. A window with
    // neither gives an empty title.
    QString Title(Window window) const
    {
        const Atom netName = AtomIfKnown("_NET_WM_NAME");
        const Atom utf8 = AtomIfKnown("UTF8_STRING");
        if (netName != None && utf8 != None) {
            Atom actualType = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char *data = nullptr;
            QString title;
            bool found = false;
            if (XGetWindowProperty(display, window, netName, 0, 1L << 16, False, utf8, &actualType, &format, &count,
                                   &after, &data) == Success &&
                data && actualType == utf8 && format == 8) {
                title = QString::fromUtf8(reinterpret_cast<const char *>(data), int(count));
                found = true;
            }
            if (data)
                XFree(data);
            // Tested by found, not by the text: a UTF-8 title that is present but empty counts and
            // stops the fallback.
            if (found)
                return title;
        }
        char *name = nullptr;
        QString title;
        if (XFetchName(display, window, &name) && name)
            title = QString::fromLatin1(name);
        if (name)
            XFree(name);
        return title;
    }

    Display *display = nullptr;

private:
    XErrorHandler previousHandler = nullptr;
};

} // namespace

X11WindowSystem::X11WindowSystem(const QString &displayName) : displayName_(displayName) {}

QList<TopLevelWindow> X11WindowSystem::TopLevelWindows()
{
    QList<TopLevelWindow> windows;
    Connection x(displayName_);
    if (!x.display)
        return windows;
    const Window root = DefaultRootWindow(x.display);

    // A window manager keeps the list of its clients from the bottom to the top; without one the
    // root's children are the top-level windows, also from the bottom.
    QList<unsigned long> ids = x.ListProperty(root, x.AtomIfKnown("_NET_CLIENT_LIST_STACKING"), XA_WINDOW);
    if (ids.isEmpty()) {
        Window rootReturn = 0, parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(x.display, root, &rootReturn, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count; ++i)
                ids.append(children[i]);
        }
        if (children)
            XFree(children);
    }
    // Both sources run from bottom to top, while callers expect the front window first: 3, 7, 9
    // becomes 9, 7, 3.
    std::reverse(ids.begin(), ids.end());
    for (unsigned long id : ids)
        windows.append({quint64(id), x.Title(Window(id))});
    return windows;
}

void X11WindowSystem::SetForegroundWindow(quint64 id)
{
    Connection x(displayName_);
    if (!x.display || id == 0)
        return;
    const Window root = DefaultRootWindow(x.display);
    const Window window = Window(id);
    const Atom active = x.AtomIfKnown("_NET_ACTIVE_WINDOW");
    const QList<unsigned long> supported = x.ListProperty(root, x.AtomIfKnown("_NET_SUPPORTED"), XA_ATOM);
    if (active != None && supported.contains(active)) {
        // Ask the window manager, as a pager would, so that it does not refuse the request.
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = active;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;
        event.xclient.data.l[1] = CurrentTime;
        // Goes to the root window with the substructure masks, because the window manager selects
        // those events there; the target is named inside the event.
        XSendEvent(x.display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    } else {
        XRaiseWindow(x.display, window);
        // X refuses the focus to a window that is not viewable; that error is ignored like the
        // others.
        XSetInputFocus(x.display, window, RevertToParent, CurrentTime);
    }
}

namespace {
X11WindowSystem x11System;
WindowSystem *currentSystem = &x11System;
} // namespace

WindowSystem &CurrentWindowSystem() { return *currentSystem; }

// The pointer is not owned, so a replacement must outlive its use here.
void SetWindowSystem(WindowSystem *system) { currentSystem = system ? system : &x11System; }

} // namespace win
