#pragma once
// Helpers of the command-line and routine tests: readable QString output and the source folder.
#include "platform/acad/application.h"
#include "platform/acad/commandline.h"
#include "platform/acad/document.h"
#include "platform/acad/scriptedinteraction.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

// The shipped Lisp files, found from this file's place in the source tree.
inline QString ShippedLispFolder()
{
    return QDir(qEnvironmentVariable("KORTELO_SOURCE_DIR") + "/resources/acad").absolutePath();
}

// A drawing program with the command line and a scripted user.
struct Session {
    using Application = acad::Application;
    using Document = acad::Document;
    std::shared_ptr<Application> app = Application::Create();
    std::shared_ptr<acad::CommandLine> line = acad::InstallCommandLine(*app);
    std::shared_ptr<acad::ScriptedInteraction> user = acad::InstallScriptedUser(*app);
    Document &doc = *app->ActiveDocument();

    void Send(const QString &text) { doc.SendCommand(text); }
    QString Text(const char *name) const { return line->Variable(QLatin1String(name)).text(); }
    QString Printed(const char *name) const { return line->Variable(QLatin1String(name)).print(); }
    // Idle polls until the drawing program is idle, at most `limit`.
    int PollsUntilIdle(int limit = 50)
    {
        for (int polls = 1; polls <= limit; ++polls)
            if (app->PollQuiescent())
                return polls;
        return -1;
    }
    QString Errors() const { return line->Errors().join("\n"); }

    // Makes the shipped Lisp files loadable: their folder on the support path and trusted.
    void UseShippedFiles()
    {
        app->SetSupportPath(ShippedLispFolder());
        doc.SetVariable("TRUSTEDPATHS", ShippedLispFolder());
    }
};
