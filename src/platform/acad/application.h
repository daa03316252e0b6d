#pragma once
// The stand-in drawing program's application object: its drawings, version, support folders,
// idle state, and the two seams to a person (command line, prompts).
#include "platform/acad/interaction.h"
#include "platform/acad/object.h"

#include <QList>
#include <QStringList>
#include <memory>

namespace acad {

class Document;

// What tests inject: the n-th call (counted from now, 1-based) of a member fails with a text.
struct InjectedFailure {
    QString member; // "Member" or "Class.Member", without regard to case
    int nth = 1;
    QString text;
    int calls = 0;
};

class Application : public AcadObject {
public:
    static constexpr const char *kProgId = "AutoCAD.Application";
    static constexpr const char *kDefaultVersion = "19.1s (LMS Tech)";

    static std::shared_ptr<Application> Create();
    ~Application() override;

    QString ClassName() const override { return QStringLiteral("Application"); }
    Application *App() const override { return const_cast<Application *>(this); }

    // Drawings. A new application has one empty drawing, which is active.
    const QList<std::shared_ptr<Document>> &Documents() const { return documents_; }
    std::shared_ptr<Document> AddDocument();
    // The active drawing, nullptr when none is open.
    std::shared_ptr<Document> ActiveDocument() const { return active_; }
    void SetActiveDocument(const std::shared_ptr<Document> &document);
    void CloseDocument(const std::shared_ptr<Document> &document);

    QString Version() const { return version_; }
    void SetVersion(const QString &version) { version_ = version; }
    // The main window's title; the host's window shows it.
    QString Caption() const;
    QString SupportPath() const { return supportPath_; }
    void SetSupportPath(const QString &path) { supportPath_ = path; }

    // Seams, replaceable at any time. Without a command processor, SendCommand only logs;
    // without a user, every prompt raises.
    void SetCommandProcessor(std::shared_ptr<CommandProcessor> processor) { commands_ = std::move(processor); }
    CommandProcessor *Commands() const { return commands_.get(); }
    void SetUserInteraction(std::shared_ptr<UserInteraction> user) { user_ = std::move(user); }
    UserInteraction *User() const { return user_.get(); }
    // The prompts of Utility: raise when nobody answers.
    UserInteraction &RequireUser() const;

    bool IsQuiescent() const { return !commands_ || !commands_->IsBusy(); }
    // A user's command runs: the document list, the active document and the layers refuse calls.
    void SetUserCommandActive(bool active) { userCommandActive_ = active; }
    bool UserCommandActive() const { return userCommandActive_; }
    void CheckNotBusy() const;
    // Guards tests against an endless idle poll: after this many polls in a row that found the
    // program busy, the poll raises. 0 = no limit (the default, as in real use).
    void SetBusyPollLimit(int polls) { busyPollLimit_ = polls; }
    // Called by the idle-state object on every read.
    bool PollQuiescent();

    // Failure injection and the log of member calls ("Class.Member"; off until switched on).
    void InjectFailure(const QString &member, int nth, const QString &text);
    void ClearInjectedFailures() { failures_.clear(); }
    void SetCallLogging(bool on) { logCalls_ = on; }
    const QStringList &CallLog() const { return callLog_; }
    void ClearCallLog() { callLog_.clear(); }
    void BeforeCall(const QString &className, const QString &member);

    // Registers this application as the running "AutoCAD.Application" of this process.
    void Register();
    void Revoke();

protected:
    bool InvokeMember(ax::CallKind kind, const QString &member, QVariantList &args, QVariant &result) override;

private:
    Application() = default;

    QList<std::shared_ptr<Document>> documents_;
    std::shared_ptr<Document> active_;
    int drawingCounter_ = 0;
    QString version_ = QString::fromLatin1(kDefaultVersion);
    QString supportPath_;
    std::shared_ptr<CommandProcessor> commands_;
    std::shared_ptr<UserInteraction> user_;
    bool userCommandActive_ = false;
    int busyPollLimit_ = 0;
    int busyPolls_ = 0;
    QList<InjectedFailure> failures_;
    bool logCalls_ = false;
    QStringList callLog_;
    std::shared_ptr<AcadObject> documentsObject_, preferences_;
};

// Registers an application for the scope of a test and revokes it at the end.
class RunningApplication {
public:
    RunningApplication();
    ~RunningApplication();
    RunningApplication(const RunningApplication &) = delete;
    RunningApplication &operator=(const RunningApplication &) = delete;
    Application &operator*() const { return *app; }
    Application *operator->() const { return app.get(); }
    std::shared_ptr<Application> app;
};

} // namespace acad
