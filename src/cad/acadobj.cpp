/*
 * Drives the running AutoCAD over automation for one drawing command. The constructor attaches,
 * picks the active drawing and takes two layer snapshots: FLayers, which ReadLayers refreshes, and
 * FSavedLayers, which keeps the states found at connection. A command can then unlock layers, send
 * command text, load line types and afterwards put layer states back. The file-copying half walks
 * AutoCAD's support folders and, from the version that has trusted folders, keeps that list in
 * step with where a file was put.
 */
#include "cad/acadobj.h"

#include "cad/linetypes.h"
#include "cad/wlocklayers.h"
#include "platform/automation/remote.h"
#include "platform/vcl/dialogs.h"
#include "platform/win/clock.h"
#include "platform/win/paths.h"
#include "platform/win/sysutils.h"
#include "platform/win/x11windows.h"
#include "settings/messages.h"

#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPlainTextEdit>
#include <stdexcept>

namespace {

// Empty entries are kept: "a;;b" gives three parts and an empty path gives one empty part, so a
// caller that walks folders must skip them.
QStringList SplitPath(const QString &path) { return path.split(QLatin1Char(';')); }

// path + ";" (unless empty or already ending with one) + entry.
QString AppendPathEntry(const QString &path, const QString &entry)
{
    // An empty path gets no leading separator, since SplitPath would turn that into an empty
    // entry. "a" plus "b" gives "a;b", and so does "a;" plus "b".
    if (path.isEmpty() || path.endsWith(QLatin1Char(';')))
        return path + entry;
    return path + QLatin1Char(';') + entry;
}

QString WithoutTrailingSeparator(QString folder)
{
    // The size check keeps the root folder "/" from being cut down to an empty string.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

// Copies through a temporary file beside the destination, so an older copy is replaced only
// once the new one is complete.
bool CopyFileReplacing(const QString &source, const QString &destination, bool overwrite)
{
    if (QFileInfo::exists(destination) && !overwrite)
        return false;
    const QString temporary = destination + QStringLiteral(".kortelo-copy");
    // QFile::copy refuses to write over an existing file, so a temporary left by an interrupted
    // run would block each later copy.
    QFile::remove(temporary);
    if (!QFile::copy(source, temporary))
        return false;
    // QFile::rename does not replace an existing file either, so the old copy has to go first. If
    // it cannot be removed, the temporary is dropped and the caller sees a refusal.
    if (QFileInfo::exists(destination) && !QFile::remove(destination)) {
        QFile::remove(temporary);
        return false;
    }
    if (!QFile::rename(temporary, destination)) {
        QFile::remove(temporary);
        return false;
    }
    return true;
}

} // namespace

bool IsUserCancel(const std::exception &failure)
{
    // The pointer form of dynamic_cast yields null for any other exception type, so those count as
    // real failures. The text must match exactly.
    const auto *error = dynamic_cast<const ax::AutomationError *>(&failure);
    return error && error->Text() == UserCancelledText;
}

// Compares character by character: "18.2s (LMS Tech)" comes before "19.1s (LMS Tech)" because 8
// sorts before 9. An equal version is not before, so TrustedPathsVersion itself already takes the
// trusted-folder route.
bool VersionBefore(const QString &version, const QString &reference) { return version < reference; }

// Works in two stages, each with its own message: attaching to AutoCAD, then reading the drawing.
// An abort raised in a handler is not caught by the handlers beside it, so the user sees one
// message for a failed attach.
TAbstrAcadObj::TAbstrAcadObj()
{
    try {
        // A drawing program that is there but busy (opening a large drawing) is waited for.
        const ax::ScopedBusyServerWait busy([](const std::function<bool()> &settled) {
            return vcl::WaitWithCancel(LoadStr(msg::MsgAcadBusy), settled);
        });
        FAcad = ax::GetActiveObject(AcadProgId);
    } catch (const ax::AttachCancelled &) {
        win::Abort(); // the user gave up waiting: nothing more to say
    } catch (const std::exception &) {
        vcl::ShowMessage(LoadStr(msg::ErrAcadNotFound));
        win::Abort();
    }
    try {
        try {
            FDoc = FAcad.GetObject(QStringLiteral("ActiveDocument"));
        } catch (const ax::AutomationError &) {
            // No drawing is open: work in a new one.
            FDoc = FAcad.GetObject(QStringLiteral("Documents"))
                       .CallObject(QStringLiteral("Add"), {QStringLiteral("New Document")});
        }
        // A missing model space is reported but does not end the connection; the layers are still
        // read.
        try {
            FModelSpace = FDoc.GetObject(QStringLiteral("ModelSpace"));
        } catch (const ax::AutomationError &e) {
            vcl::ShowMessage(e.Text());
        }
        // The capacity is the layer count at this moment, so layers added to the drawing later can
        // exceed it; ReadLayers reports those.
        FLayers = std::make_unique<TLayers>(ax::ToInt(FDoc.GetObject(QStringLiteral("Layers")).Get(QStringLiteral("Count"))));
        ReadLayers();
        FSavedLayers =
            std::make_unique<TLayers>(ax::ToInt(FDoc.GetObject(QStringLiteral("Layers")).Get(QStringLiteral("Count"))));
        // Copied after ReadLayers has filled FLayers. Later refreshes change only FLayers, so this
        // copy still holds the states to return to.
        FSavedLayers->Assign(*FLayers);
    } catch (const ax::AutomationError &) {
        vcl::ShowMessage(LoadStr(msg::ErrAcadNotReady));
        win::Abort();
    }
}

TAbstrAcadObj::~TAbstrAcadObj() = default;

// Rebuilds FLayers from the drawing, which invalidates every TLayer pointer obtained from it
// before. Index records the position in AutoCAD's collection, which other methods use to reach the
// layer again.
void TAbstrAcadObj::ReadLayers()
{
    if (!FLayers)
        return;
    FLayers->Clear();
    const ax::Object layers = FDoc.GetObject(QStringLiteral("Layers"));
    const int count = ax::ToInt(layers.Get(QStringLiteral("Count")));
    QStringList dropped;
    for (int i = 0; i < count; ++i) {
        const ax::Object layer = layers.CallObject(QStringLiteral("Item"), {i});
        TLayer record;
        record.Name = ax::ToString(layer.Get(QStringLiteral("Name")));
        record.Index = i;
        record.Locked = ax::ToBool(layer.Get(QStringLiteral("Lock")));
        record.Frozen = ax::ToBool(layer.Get(QStringLiteral("Freeze")));
        record.IsOn = ax::ToBool(layer.Get(QStringLiteral("LayerOn")));
        if (!FLayers->Add(record))
            dropped << record.Name;
    }
    // Layers made after the connection do not fit; say so once per command, not on every refresh.
    if (!dropped.isEmpty() && !FLayerOverflowShown) {
        FLayerOverflowShown = true;
        vcl::ShowMessage(FormatMsg(msg::ErrAddLayer, {dropped.join(QStringLiteral(", "))}));
    }
}

// Writes the states of FSavedLayers back by recorded position, so it relies on the layer order
// being the same as at connection. The closing ReadLayers brings FLayers in line with the restored
// drawing.
void TAbstrAcadObj::RestoreLayerStates()
{
    if (!FSavedLayers)
        return;
    const ax::Object layers = FDoc.GetObject(QStringLiteral("Layers"));
    const QString activeName = ax::ToString(FDoc.GetObject(QStringLiteral("ActiveLayer")).Get(QStringLiteral("Name")));
    for (int i = 0; i < FSavedLayers->Count(); ++i) {
        const TLayer &record = FSavedLayers->Item(i);
        const ax::Object layer = layers.CallObject(QStringLiteral("Item"), {record.Index});
        layer.Put(QStringLiteral("Lock"), record.Locked);
        // AutoCAD cannot freeze the current layer.
        if (ax::ToString(layer.Get(QStringLiteral("Name"))) != activeName)
            layer.Put(QStringLiteral("Freeze"), record.Frozen);
        layer.Put(QStringLiteral("LayerOn"), record.IsOn);
    }
    ReadLayers();
}

// Puts locks back to the values of the last ReadLayers, not those of FSavedLayers. Layers are
// matched by name, so one that FLayers does not hold is left as it is.
void TAbstrAcadObj::RestoreLayerLocks()
{
    if (!FLayers)
        return;
    const ax::Object layers = FDoc.GetObject(QStringLiteral("Layers"));
    const int count = ax::ToInt(layers.Get(QStringLiteral("Count")));
    for (int i = 0; i < count; ++i) {
        const ax::Object layer = layers.CallObject(QStringLiteral("Item"), {i});
        if (const TLayer *record = FLayers->FindByName(ax::ToString(layer.Get(QStringLiteral("Name")))))
            layer.Put(QStringLiteral("Lock"), record->Locked);
    }
}

// Offers the locked layers of FLayers in a list, all ticked, and unlocks those still ticked when
// the window closes. With nothing locked, no window appears.
void TAbstrAcadObj::AskUnlockLayers()
{
    if (!FLayers || FLayers->LockedCount() == 0)
        return;
    TWLockLayers &form = vcl::MadeOnFirstUse(WLockLayers);
    form.Memo1->clear();
    form.Memo1->appendPlainText(LoadStr(msg::LockedLayersInfo));
    form.Memo1->appendPlainText(LoadStr(msg::LockedLayersOnlyUnlocked));
    const ax::Object layers = FDoc.GetObject(QStringLiteral("Layers"));
    if (ax::ToBool(FDoc.GetObject(QStringLiteral("ActiveLayer")).Get(QStringLiteral("Lock"))))
        form.Memo1->appendPlainText(LoadStr(msg::LockedLayersCurrentUnlocked));

    form.CheckListBox1->clear();
    for (int i = 0; i < FLayers->Count(); ++i) {
        const TLayer &record = FLayers->Item(i);
        if (!record.Locked)
            continue;
        auto *item = new QListWidgetItem(record.Name, form.CheckListBox1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    // However the window is closed, the marked layers are unlocked.
    form.exec();

    for (int i = 0; i < form.CheckListBox1->count(); ++i) {
        const QListWidgetItem *item = form.CheckListBox1->item(i);
        if (item->checkState() != Qt::Checked)
            continue;
        // The record gives the position to address in AutoCAD. Its pointer stays valid here
        // because FLayers is not reread until the loop is over.
        if (const TLayer *record = FLayers->FindByName(item->text()))
            layers.CallObject(QStringLiteral("Item"), {record->Index}).Put(QStringLiteral("Lock"), false);
    }
    // The current layer is unlocked even if the user cleared its tick.
    const ax::Object active = FDoc.GetObject(QStringLiteral("ActiveLayer"));
    if (ax::ToBool(active.Get(QStringLiteral("Lock"))))
        active.Put(QStringLiteral("Lock"), false);
    ReadLayers();
}

QString TAbstrAcadObj::GetAcadVersion() const { return ax::ToString(FAcad.Get(QStringLiteral("Version"))); }

void TAbstrAcadObj::BringAcadToFront()
{
    // An empty caption would be contained in every title and bring an arbitrary window forward,
    // hence the early return.
    const QString caption = ax::ToString(FAcad.Get(QStringLiteral("Caption")));
    if (caption.isEmpty())
        return;
    win::WindowSystem &windows = win::CurrentWindowSystem();
    for (const win::TopLevelWindow &window : windows.TopLevelWindows()) {
        // Titles are read into a buffer of 255 characters with its terminator.
        if (window.title.left(254).contains(caption)) {
            windows.SetForegroundWindow(window.id);
            return;
        }
    }
}

void TAbstrAcadObj::SendCommand(const QString &text) { FDoc.Call(QStringLiteral("SendCommand"), {text}); }

void TAbstrAcadObj::SendCommandAndWait(const QString &text)
{
    SendCommand(text);
    win::Clock &clock = win::CurrentClock();
    const qint64 start = clock.NowMs();
    // 20 minutes make 1,200,000 ms. The idle state is tested before the limit, so a command that
    // finishes by the last poll still succeeds.
    const qint64 limit = qint64(CommandWaitLimitMinutes) * 60 * 1000;
    for (;;) {
        // The program's windows stay painted while the user works in AutoCAD.
        clock.Wait(CommandPollMs);
        if (ax::ToBool(FAcad.CallObject(QStringLiteral("GetAcadState")).Get(QStringLiteral("IsQuiescent"))))
            return;
        if (clock.NowMs() - start >= limit)
            throw ax::AutomationError(LoadStr(msg::ErrAcadNotReady));
    }
}

// The underscores select the English command names in a localised AutoCAD, and the trailing space
// acts as Enter.
void TAbstrAcadObj::SetWorldUcs() { SendCommand(QStringLiteral("_ucs _w ")); }

void TAbstrAcadObj::EnsureLineTypeLoaded(int number)
{
    if (number < 1)
        return;
    const QString name = GetLineTypeName(number);
    const QString localName = GetLineTypeLocalName(number);
    const ax::Object lineTypes = FDoc.GetObject(QStringLiteral("LineTypes"));
    const int count = ax::ToInt(lineTypes.Get(QStringLiteral("Count")));
    // Either name counts as loaded, because the drawing may hold the line type under its localised
    // name.
    for (int i = 0; i < count; ++i) {
        const QString loaded = ax::ToString(lineTypes.CallObject(QStringLiteral("Item"), {i}).Get(QStringLiteral("Name")));
        if (loaded == name || loaded == localName)
            return;
    }
    const QString file = QStringLiteral("acadiso.lin");
    try {
        lineTypes.Call(QStringLiteral("Load"), {name, file});
    } catch (const ax::AutomationError &) {
        win::IgnoreFailure<ax::AutomationError>(
            "neither name is known to AutoCAD: the band draws in the current line type",
            [&] { lineTypes.Call(QStringLiteral("Load"), {localName, file}); });
    }
}

// Stops at the first folder that takes the file. With overwrite false, a folder already holding
// the file refuses it and the walk goes on to the next.
bool TAbstrAcadObj::CopyPass(const QString &source, const QString &fileName, bool onlyTrusted, bool overwrite,
                             bool addTrusted)
{
    const ax::Object files =
        FAcad.GetObject(QStringLiteral("Preferences")).GetObject(QStringLiteral("Files"));
    const QString supportPath = ax::ToString(files.Get(QStringLiteral("SupportPath")));
    for (const QString &folder : SplitPath(supportPath)) {
        if (folder.isEmpty())
            continue;
        if (onlyTrusted && !IsTrustedPath(folder))
            continue;
        const QString destination =
            folder.endsWith(QLatin1Char('/')) ? folder + fileName : folder + QLatin1Char('/') + fileName;
        bool took = false;
        if (destination == source)
            took = true; // the program's folder is itself a support folder
        else
            took = CopyFileReplacing(source, destination, overwrite);
        if (!took)
            continue;
        if (addTrusted)
            AddTrustedPath(folder);
        return true;
    }
    return false;
}

// Mode 3 makes one pass and ignores its result. Mode 2 reports a failed copy and falls back to
// registering the program's own folder.
void TAbstrAcadObj::CopyToSupportPath(const QString &fileName, int mode, bool overwrite)
{
    const QString source = win::ProgramFolder() + fileName;
    if (mode == 3) {
        CopyPass(source, fileName, false, overwrite, true);
        return;
    }
    if (mode != 2)
        throw std::invalid_argument("CopyToSupportPath: mode 2 or 3");

    bool done;
    if (VersionBefore(GetAcadVersion(), TrustedPathsVersion))
        done = CopyPass(source, fileName, false, overwrite, false);
    else
        done = CopyPass(source, fileName, true, overwrite, false) || CopyPass(source, fileName, false, overwrite, true);
    if (done)
        return;

    const ax::Object files = FAcad.GetObject(QStringLiteral("Preferences")).GetObject(QStringLiteral("Files"));
    const QString supportPath = ax::ToString(files.Get(QStringLiteral("SupportPath")));
    QString folders = supportPath;
    folders.replace(QLatin1Char(';'), QLatin1Char('\n'));
    vcl::ShowMessage(FormatMsg(msg::ErrCopyToSupportPath, {source, folders}));

    // AutoCAD then finds the file in the program's folder itself.
    const QString programFolder = WithoutTrailingSeparator(win::ProgramFolder());
    // The check keeps repeated failures from adding the same folder again.
    if (!SplitPath(supportPath).contains(programFolder))
        files.Put(QStringLiteral("SupportPath"), AppendPathEntry(supportPath, programFolder));
    AddTrustedPath(programFolder);
}

bool TAbstrAcadObj::IsTrustedPath(const QString &folder)
{
    const QString trusted =
        ax::ToString(FDoc.Call(QStringLiteral("getVariable"), {QStringLiteral("TRUSTEDPATHS")}));
    // Compares whole entries, so a folder inside a trusted one does not match.
    return SplitPath(trusted).contains(folder);
}

void TAbstrAcadObj::AddTrustedPath(const QString &folder)
{
    if (VersionBefore(GetAcadVersion(), TrustedPathsVersion) || IsTrustedPath(folder))
        return;
    const QString trusted =
        ax::ToString(FDoc.Call(QStringLiteral("getVariable"), {QStringLiteral("TRUSTEDPATHS")}));
    FDoc.Call(QStringLiteral("setVariable"), {QStringLiteral("TRUSTEDPATHS"), AppendPathEntry(trusted, folder)});
}
