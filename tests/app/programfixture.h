#pragma once
// A temporary data folder and the program's long-lived objects, started and stopped as the
// program entry does, with every message box and file dialog scripted.
#include "app/mainwindow.h"
#include "app/program.h"
#include "commandsupport.h"
#include "data/database.h"
#include "data/facedata.h"
#include "platform/db/connection.h"
#include "platform/vcl/dialogs.h"
#include "platform/win/inifile.h"
#include "platform/win/sysutils.h"
#include "settings/messages.h"
#include "settings/settings.h"
#include "support/databases.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

class ProgramFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        oldDataHome_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dir.path().toUtf8());
        dataFolder = dir.path() + QStringLiteral("/kortelo/");
        Settings = tparam{};
    }

    void TearDown() override
    {
        program.reset();
        Settings = tparam{};
        InstallBuiltInMessages();
        if (oldDataHome_.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", oldDataHome_);
    }

    // A machine where the program has run before: faces.mdb in the data folder, the program
    // database elsewhere and named in kd.ini.
    void Install()
    {
        QDir().mkpath(dataFolder);
        facesPath = testsupport::CopyBuiltDatabase(QStringLiteral("faces.mdb"), dataFolder);
        basePath = testsupport::CopyBuiltDatabase(QStringLiteral("kortelo_base.mdb"), dir.path());
        win::IniFile ini(DataFile("kd.ini"));
        ini.WriteString(QStringLiteral("path"), QStringLiteral("kortelo_base"), basePath);
        ini.UpdateFile();
    }

    // Runs statements on the installed program database before the program opens it.
    void Prepare(const QStringList &statements)
    {
        db::Connection connection(QStringLiteral("prepare"));
        connection.SetDatabaseName(basePath);
        connection.Open();
        for (const QString &sql : statements)
            connection.Execute(sql);
    }

    // The sample order gets an article "Cabinet" (key 1) with these details: number, length,
    // width, and the turned flag, bands and band lengths of a panel measured as it lay (band
    // lengths in whole millimetres, as the program stores them).
    struct SampleDetail {
        int number;
        double length;
        double width;
    };
    void AddArticle(const QList<SampleDetail> &details)
    {
        QStringList statements{QStringLiteral(
            "insert into TUnits (FKey, FZakaz, FName, FAmount, UID) values (1, 2, 'Cabinet', 1, 0)")};
        for (const SampleDetail &d : details)
            statements << QStringLiteral("insert into TDetails (FUnits, FNum, Fx, Fy, FAmount, Fh, Ftip, FPovorot, "
                                         "FRotated, FLayer, FPokr0, FPokr1, FPokr2, FPokr3, FPokr4, FPokrLen0, "
                                         "FPokrLen1, FPokrLen2, FPokrLen3, FPokrLen4, FDSP, FType) values "
                                         "(1, %1, %2, %3, 1, 16, 3, 2, 2, '0', 2, 3, 4, 5, 1, %4, %4, %5, %5, 0, 1, "
                                         "'Shelf')")
                              .arg(d.number)
                              .arg(d.length)
                              .arg(d.width)
                              .arg(win::RoundHalfEven(d.length))
                              .arg(win::RoundHalfEven(d.width));
        Prepare(statements);
    }

    static void Damage(const QString &path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(4096, 'x'));
    }

    QString DataFile(const char *name) const { return dataFolder + QLatin1String(name); }

    // Keys go where a person's keys would go: one at a time to the widget with the focus (the
    // grid, then the cell editor its first key opened), Return last.
    static void TypeAndEnter(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    // Creates the long-lived objects and shows the main window, as the program entry does.
    void Start()
    {
        program = std::make_unique<TProgram>();
        Form1->show();
        QCoreApplication::processEvents();
    }

    // Closes the main window (when it is still open) and destroys the objects.
    void Stop()
    {
        if (Form1 && Form1->isVisible())
            Form1->close();
        program.reset();
    }

    QTemporaryDir dir;
    QString dataFolder;
    QString facesPath;
    QString basePath;
    vcl::ScopedDialogs dialogs;
    std::unique_ptr<TProgram> program;

private:
    QByteArray oldDataHome_;
};
