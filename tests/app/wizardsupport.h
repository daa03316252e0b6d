#pragma once
// The drawing wizard run from the main window as the user runs it, and a saved drawing's text for
// comparing drawings.
#include "commandsupport.h"
#include "details/wtodrawing.h"
#include "platform/vcl/dialogs.h"
#include "support/windowscript.h"

#include <QCheckBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

// Runs the wizard with the chosen steps; no message may come up.
inline void RunWizardSteps(vcl::ScopedDialogs &dialogs, bool move, bool numbers, bool bands)
{
    testsupport::WindowScript script;
    script.Then<TWToDrawing>("WToDrawing", [=](TWToDrawing &form) {
        form.CheckBox1->setChecked(move);
        form.CheckBox2->setChecked(numbers);
        form.CheckBox3->setChecked(bands);
        form.Edit1->setText(QStringLiteral("100"));
        QTest::mouseClick(form.Button2, Qt::LeftButton);
    });
    RunCommand(&TForm1::N38Click, TPlace::DataMenu);
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->Texts().join('|').toStdString();
}

// A saved drawing file's text but for the handle seed (handles are never given twice, so undo
// leaves the seed where it is) and the parts named.
inline QString DrawingText(const QString &path, const QStringList &without = {})
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
    for (const QString &key : QStringList{QStringLiteral("handseed")} + without)
        json.remove(key);
    return QString::fromUtf8(QJsonDocument(json).toJson());
}
