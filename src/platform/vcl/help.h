#pragma once
// Context help: help context numbers on widgets and menu items, the application's help file,
// and showing a topic of it. Every request is remembered, so tests can check which topic a key
// press asked for.
#include <QString>
#include <functional>
#include <optional>

class QObject;

namespace vcl {

// 0 means none. Widgets and menu items (QAction) carry the number as a property.
void SetHelpContext(QObject *object, int context);
int HelpContext(const QObject *object);

// The application's help file (full path); the language switch sets it.
void SetApplicationHelpFile(const QString &fileName);
QString ApplicationHelpFile();

struct HelpRequest {
    QString helpFile;
    int context = 0;
};

// Shows the help file at a context. The desktop's viewer opens the file when it exists (it
// cannot be told the topic); a missing file is one error message that names it.
void ShowHelpContext(const QString &helpFile, int context);
std::optional<HelpRequest> LastHelpRequest();
void ClearLastHelpRequest();

// Replaces what opens the help file (tests); an empty function restores the desktop viewer.
void SetHelpViewer(std::function<void(const HelpRequest &)> viewer);

} // namespace vcl
