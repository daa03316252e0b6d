/*
 * Keeps the help file, the last request and an optional viewer in variables shared by the whole
 * program. A request goes to the viewer or, when none is set, to the desktop. Context numbers
 * travel separately, as a dynamic property of each object.
 */
#include "platform/vcl/help.h"
#include "platform/vcl/dialogs.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QObject>
#include <QUrl>
#include <QVariant>

namespace vcl {

namespace {

constexpr char kHelpContextProperty[] = "helpContext";

QString helpFile;
std::optional<HelpRequest> lastRequest;
std::function<void(const HelpRequest &)> viewer;

void OpenWithDesktop(const HelpRequest &request)
{
    // As the help viewer does, a file that is not there is reported with the viewer's own text.
    if (!QFileInfo(request.helpFile).isFile()) {
        ShowError(QStringLiteral("Cannot open the help file %1.").arg(request.helpFile));
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(request.helpFile));
}

} // namespace

void SetHelpContext(QObject *object, int context) { object->setProperty(kHelpContextProperty, context); }

// An object without the property gives an invalid QVariant, which reads as 0, the same as a null
// object.
int HelpContext(const QObject *object) { return object ? object->property(kHelpContextProperty).toInt() : 0; }

void SetApplicationHelpFile(const QString &fileName) { helpFile = fileName; }

QString ApplicationHelpFile() { return helpFile; }

void ShowHelpContext(const QString &file, int context)
{
    // Recorded before anything opens, so a request for a missing file is remembered too.
    lastRequest = HelpRequest{file, context};
    if (viewer)
        viewer(*lastRequest);
    else
        OpenWithDesktop(*lastRequest);
}

std::optional<HelpRequest> LastHelpRequest() { return lastRequest; }

void ClearLastHelpRequest() { lastRequest.reset(); }

void SetHelpViewer(std::function<void(const HelpRequest &)> newViewer) { viewer = std::move(newViewer); }

} // namespace vcl
