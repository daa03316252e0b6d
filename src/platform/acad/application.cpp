/*
 * Implements the automation objects of a drawing application: the application itself, its document
 * collection, its preferences and its state. A caller's request arrives at InvokeMember by name
 * and is looked up in a table per class, whose entries work on the object passed as self. Create
 * builds the application with its helper objects and a first drawing. Callers may keep references
 * to the parts for longer than the application lives, so its destructor cuts their pointers back
 * to it. While a user command is active, access to the drawings is refused, but the state can
 * still be polled.
 */
#include "platform/acad/application.h"

#include "platform/acad/document.h"
#include "platform/acad/errors.h"

namespace acad {

namespace {

using ax::CallKind;

// Objects that hang off the application itself.
class AppObject : public AcadObject {
public:
    explicit AppObject(Application *app) : app_(app) {}
    Application *App() const override { return app_; }
    void Detach() { app_ = nullptr; }

protected:
    // Does not own: the application holds these objects through shared pointers, and a shared
    // pointer back would keep both alive for good. Null after Detach.
    Application *app_;
};

class DocumentsObject : public AppObject {
public:
    using AppObject::AppObject;
    QString ClassName() const override { return QStringLiteral("Documents"); }

protected:
    bool InvokeMember(CallKind kind, const QString &member, QVariantList &args, QVariant &result) override
    {
        // Built once, at the first call, and shared by all objects of the class; the entries
        // therefore capture nothing and reach the object through self.
        static const auto table = ax::Members<DocumentsObject>()
            .Get("Count", [](DocumentsObject &self) {
                self.app_->CheckNotBusy();
                return QVariant(int(self.app_->Documents().size()));
            })
            .Method("Item", [](DocumentsObject &self, QVariantList &a) {
                ax::RequireArgs(a, 1, 1);
                self.app_->CheckNotBusy();
                const auto &docs = self.app_->Documents();
                // A text argument is a drawing name, compared without regard to case; anything
                // else is converted to an index.
                if (a[0].metaType().id() == QMetaType::QString) {
                    for (const auto &d : docs)
                        if (d->Name().compare(a[0].toString(), Qt::CaseInsensitive) == 0)
                            return ax::FromObject(d->Ref());
                    throw ax::AutomationError(err::kKeyNotFound);
                }
                const int i = ax::ToInt(a[0]);
                // Indices count from 0: with two open drawings 0 and 1 are valid, and 2 raises the
                // error.
                if (i < 0 || i >= docs.size())
                    throw ax::AutomationError(err::kInvalidIndex);
                return ax::FromObject(docs[i]->Ref());
            })
            // The template argument is accepted and not used: a new drawing is empty.
            .Method("Add", [](DocumentsObject &self, QVariantList &a) {
                ax::RequireArgs(a, 0, 1);
                self.app_->CheckNotBusy();
                return ax::FromObject(self.app_->AddDocument()->Ref());
            });
        return table.Invoke(*this, kind, member, args, result);
    }
};

class FilesObject : public AppObject {
public:
    using AppObject::AppObject;
    QString ClassName() const override { return QStringLiteral("PreferencesFiles"); }

protected:
    bool InvokeMember(CallKind kind, const QString &member, QVariantList &args, QVariant &result) override
    {
        static const auto table = ax::Members<FilesObject>()
            .Get("SupportPath", [](FilesObject &self) { return QVariant(self.app_->SupportPath()); })
            .Put("SupportPath", [](FilesObject &self, const QVariant &v) { self.app_->SetSupportPath(ax::ToString(v)); });
        return table.Invoke(*this, kind, member, args, result);
    }
};

class PreferencesObject : public AppObject {
public:
    explicit PreferencesObject(Application *app) : AppObject(app) {}
    QString ClassName() const override { return QStringLiteral("Preferences"); }
    // Must run before Files is read or DetachAll is called, as both use files_ unchecked.
    void Init() { files_ = std::make_shared<FilesObject>(app_); }
    // A caller may hold the Files object by itself, so it has to lose its pointer too.
    void DetachAll()
    {
        Detach();
        files_->Detach();
    }

protected:
    bool InvokeMember(CallKind kind, const QString &member, QVariantList &args, QVariant &result) override
    {
        static const auto table = ax::Members<PreferencesObject>()
            .Get("Files", [](PreferencesObject &self) { return ax::FromObject(self.files_->Ref()); });
        return table.Invoke(*this, kind, member, args, result);
    }

private:
    std::shared_ptr<FilesObject> files_;
};

// The answer of GetAcadState: reading IsQuiescent polls the application's idle state. The
// caller may keep it longer than the application lives.
class StateObject : public AcadObject {
public:
    explicit StateObject(std::weak_ptr<Application> app) : app_(std::move(app)) {}
    QString ClassName() const override { return QStringLiteral("State"); }
    // The lock lasts only for this call, so the returned pointer does not keep the application
    // alive; it is null once the application is gone.
    Application *App() const override { return app_.lock().get(); }

protected:
    bool InvokeMember(CallKind kind, const QString &member, QVariantList &args, QVariant &result) override
    {
        static const auto table = ax::Members<StateObject>()
            .Get("IsQuiescent", [](StateObject &self) { return QVariant(self.App()->PollQuiescent()); });
        return table.Invoke(*this, kind, member, args, result);
    }

private:
    std::weak_ptr<Application> app_;
};

} // namespace

std::shared_ptr<Application> Application::Create()
{
    std::shared_ptr<Application> app(new Application());
    app->documentsObject_ = std::make_shared<DocumentsObject>(app.get());
    // Kept under its own type until Init has run, since preferences_ is not declared with that
    // type and the destructor has to cast it back.
    auto preferences = std::make_shared<PreferencesObject>(app.get());
    preferences->Init();
    app->preferences_ = preferences;
    app->AddDocument();
    return app;
}

Application::~Application()
{
    for (const auto &d : documents_)
        d->Detach();
    // The casts hold because Create stores exactly these types.
    std::static_pointer_cast<DocumentsObject>(documentsObject_)->Detach();
    std::static_pointer_cast<PreferencesObject>(preferences_)->DetachAll();
}

std::shared_ptr<Document> Application::AddDocument()
{
    // Counts drawings made, not drawings open: CloseDocument leaves it alone, so the name of a
    // closed drawing is not given out again.
    ++drawingCounter_;
    auto document = std::make_shared<Document>(this, QStringLiteral("Drawing%1.dwg").arg(drawingCounter_));
    // Comes before the append, so a drawing whose Init throws never gets into the list.
    document->Init();
    documents_.append(document);
    active_ = document;
    return document;
}

void Application::SetActiveDocument(const std::shared_ptr<Document> &document)
{
    active_ = document;
}

void Application::CloseDocument(const std::shared_ptr<Document> &document)
{
    // Removed first, so that the choice of a new active drawing below cannot fall on the one being
    // closed.
    documents_.removeAll(document);
    // Closing the active drawing activates the last in the list, the newest still open, or none.
    // Closing another one leaves the active drawing as it is.
    if (active_ == document)
        active_ = documents_.isEmpty() ? nullptr : documents_.last();
    document->Detach();
}

QString Application::Caption() const
{
    return QStringLiteral("AutoCAD stand-in - [%1]").arg(active_ ? active_->Name() : QString());
}

UserInteraction &Application::RequireUser() const
{
    if (!user_)
        throw ax::AutomationError(err::kNoUser);
    return *user_;
}

// Called by the members that lead to drawings. Version, Caption and GetAcadState do without it, so
// a caller can still ask for the state during a user command.
void Application::CheckNotBusy() const
{
    if (userCommandActive_)
        throw ax::AutomationError(err::kCallRejected);
}

bool Application::PollQuiescent()
{
    // Done before the state is read, so a poll that finds the application busy counts as waiting
    // too.
    if (active_)
        active_->MarkLastSentWaited();
    const bool quiet = IsQuiescent();
    if (quiet) {
        busyPolls_ = 0;
        return true;
    }
    // With a limit of 3, three busy polls in a row return false and the fourth throws. Only a
    // quiet poll resets the count, so further busy polls keep throwing. A limit of 0 or less means
    // no limit.
    if (busyPollLimit_ > 0 && ++busyPolls_ > busyPollLimit_)
        throw ax::AutomationError(err::kStillBusy);
    return false;
}

void Application::InjectFailure(const QString &member, int nth, const QString &text)
{
    // The count starts at 0 here, so nth is reckoned from the injection on, with 1 for the next
    // matching call.
    failures_.append(InjectedFailure{member, nth, text, 0});
}

void Application::BeforeCall(const QString &className, const QString &member)
{
    const QString qualified = className + QLatin1Char('.') + member;
    // Logged ahead of the failure check, so a call that is made to fail appears in the log as
    // well.
    if (logCalls_)
        callLog_.append(qualified);
    for (InjectedFailure &f : failures_) {
        // An entry with a dot, such as "Documents.Add", matches that class alone; a bare "Add"
        // matches the member in any class.
        const bool matches = f.member.contains(QLatin1Char('.'))
                                 ? f.member.compare(qualified, Qt::CaseInsensitive) == 0
                                 : f.member.compare(member, Qt::CaseInsensitive) == 0;
        // Only matching calls are counted, and equality makes the entry fire once: with nth 2 the
        // second call fails and the third goes through. The throw ends the loop, so entries after
        // this one do not count that call.
        if (matches && ++f.calls == f.nth)
            throw ax::AutomationError(f.text);
    }
}

void Application::Register()
{
    ax::RegisterActiveObject(QString::fromLatin1(kProgId), Ref());
}

void Application::Revoke()
{
    ax::RevokeActiveObject(QString::fromLatin1(kProgId));
}

bool Application::InvokeMember(ax::CallKind kind, const QString &member, QVariantList &args, QVariant &result)
{
    static const auto table = ax::Members<Application>()
        .Get("ActiveDocument", [](Application &self) {
            self.CheckNotBusy();
            if (!self.active_)
                throw ax::AutomationError(err::kNoDocument);
            return ax::FromObject(self.active_->Ref());
        })
        .Get("Documents", [](Application &self) { return ax::FromObject(self.documentsObject_->Ref()); })
        .Get("Version", [](Application &self) { return QVariant(self.version_); })
        .Get("Caption", [](Application &self) { return QVariant(self.Caption()); })
        .Get("Name", [](Application &) { return QVariant(QStringLiteral("AutoCAD")); })
        .Get("Preferences", [](Application &self) { return ax::FromObject(self.preferences_->Ref()); })
        .Method("GetAcadState", [](Application &self, QVariantList &a) {
            ax::RequireArgs(a, 0, 0);
            return ax::FromObject(ax::Object(std::make_shared<StateObject>(SharedAs<Application>(&self))));
        });
    return table.Invoke(*this, kind, member, args, result);
}

RunningApplication::RunningApplication() : app(Application::Create())
{
    app->Register();
}

RunningApplication::~RunningApplication()
{
    // Runs before the member app is released, so the registration is withdrawn while the
    // application still exists.
    app->Revoke();
}

} // namespace acad
