/*
 * Tests the dialog functions along two paths. In the first, a ScopedDialogs stands in for the
 * user: answers are queued ahead, the free functions take them, and the texts shown are read back
 * afterwards. In the second, QtDialogs opens real modal boxes, and a callback posted just before
 * each blocking call works the box from inside its event loop. That order matters, because the
 * call does not return until something closes the box.
 */
#include "platform/vcl/dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

// Questions and file dialogs use up answers, while messages and errors do not: six dialogs are
// shown here against four answers, and none is left pending.
TEST(Dialogs, ScriptRecordsAndAnswers)
{
    vcl::ScopedDialogs dialogs;
    dialogs->Answer(true);
    dialogs->Answer(false);
    dialogs->AnswerFile("/tmp/chosen.mdb");
    // A null name plays the user cancelling: SaveFileDialog then gives an empty name, as a
    // rejected real dialog does in RealFileDialogs.
    dialogs->AnswerFile(QString());

    vcl::ShowMessage("Failure to find file x");
    EXPECT_TRUE(vcl::MessageYesNo("Confirm delete order 7"));
    EXPECT_FALSE(vcl::MessageYesNo("Confirm delete article A"));
    vcl::ShowError("Errors than access to AutoCAD!!!");
    EXPECT_EQ(vcl::OpenFileDialog({"Open", "Kortelo DB (kortelo_base.mdb)|*.mdb", 1, "/tmp", {}, "mdb"}), "/tmp/chosen.mdb");
    EXPECT_EQ(vcl::SaveFileDialog({"Save", {}, 1, {}, "out.txt", {}}), "");

    EXPECT_EQ(dialogs->Texts(), QStringList({"Failure to find file x", "Confirm delete order 7", "Confirm delete article A",
                                             "Errors than access to AutoCAD!!!", "Open", "Save"}));
    EXPECT_EQ(dialogs->Texts(vcl::DialogKind::Question), QStringList({"Confirm delete order 7", "Confirm delete article A"}));
    EXPECT_EQ(dialogs->Texts(vcl::DialogKind::Error), QStringList({"Errors than access to AutoCAD!!!"}));
    // Dialogs are recorded in the order shown, counted from 0: the message, two questions and the
    // error take 0 to 3, so the open dialog is 4 and the save dialog 5.
    EXPECT_EQ(dialogs->shown[4].kind, vcl::DialogKind::OpenFile);
    EXPECT_EQ(dialogs->shown[4].file.initialDir, "/tmp");
    EXPECT_EQ(dialogs->shown[5].file.fileName, "out.txt");
    EXPECT_EQ(dialogs->PendingAnswers(), 0);
}

// A dialog that finds no answer of its own kind throws, lists its text in unanswered and leaves
// the other answers alone. The file name survives the failed question and goes to "Open"; the Yes
// survives "Open again" and is the one answer still pending.
TEST(Dialogs, UnscriptedQuestionsFailLoudly)
{
    vcl::ScopedDialogs dialogs;
    EXPECT_THROW(vcl::MessageYesNo("Go on?"), vcl::UnscriptedDialog);
    dialogs->AnswerFile("/tmp/a");
    EXPECT_THROW(vcl::MessageYesNo("Yes or no?"), vcl::UnscriptedDialog); // a file answer is no Yes
    dialogs->Answer(true);
    EXPECT_EQ(vcl::OpenFileDialog({"Open"}), "/tmp/a");
    EXPECT_THROW(vcl::OpenFileDialog({"Open again"}), vcl::UnscriptedDialog);
    EXPECT_EQ(dialogs->unanswered, QStringList({"Go on?", "Yes or no?", "Open again"}));
    EXPECT_EQ(dialogs->PendingAnswers(), 1);
}

TEST(Dialogs, FiltersInQtForm)
{
    struct Case { const char *filter; QStringList expected; };
    // A filter is pairs of label and masks split by bars. The label stays whole, even with
    // parentheses of its own, and the masks follow in parentheses with spaces for semicolons, so
    // "*.dll;*.DLL" ends as "(*.dll *.DLL)". A label without a bar after it gives no filter.
    const Case cases[] = {
        {"Kortelo DB (kortelo_base.mdb)|*.mdb", {"Kortelo DB (kortelo_base.mdb) (*.mdb)"}},
        {"dll Librarys|*.dll;*.DLL|2D-Place Program(Place.exe)|Place.exe",
         {"dll Librarys (*.dll *.DLL)", "2D-Place Program(Place.exe) (Place.exe)"}},
        {"", {}},
        {"no masks", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(vcl::QtFileFilters(c.filter), c.expected) << c.filter;
}

namespace {

// Runs the action on the modal dialog as soon as it is up.
void OnModal(std::function<void(QWidget *)> action)
{
    // The zero timer fires only once an event loop runs, which is the one the modal call starts,
    // so OnModal has to come before that call. The action is captured by value because this
    // function has returned by then; locals the action refers to are still alive, as their owner
    // is waiting in the modal call.
    QTimer::singleShot(0, [action] {
        QWidget *modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        action(modal);
    });
}

} // namespace

TEST(Dialogs, RealBoxesAnswerOnlyYesAsYes)
{
    using vcl::DefaultButton;
    // The default button decides what Return does and nothing else: Escape gives false even where
    // Yes is the default, and a click on Yes gives true even where No is.
    struct Case { const char *name; DefaultButton defaultButton; std::function<void(QMessageBox *)> act; bool expected; };
    const Case cases[] = {
        {"Yes", DefaultButton::Yes, [](QMessageBox *b) { b->button(QMessageBox::Yes)->click(); }, true},
        {"No", DefaultButton::Yes, [](QMessageBox *b) { b->button(QMessageBox::No)->click(); }, false},
        {"Escape", DefaultButton::Yes, [](QMessageBox *b) { QTest::keyClick(b, Qt::Key_Escape); }, false},
        {"Enter", DefaultButton::Yes, [](QMessageBox *b) { QTest::keyClick(b, Qt::Key_Return); }, true},
        // A question that throws stored rows away: Return keeps them.
        {"Enter on a destructive question", DefaultButton::No, [](QMessageBox *b) { QTest::keyClick(b, Qt::Key_Return); }, false},
        {"Yes on a destructive question", DefaultButton::No, [](QMessageBox *b) { b->button(QMessageBox::Yes)->click(); }, true},
    };
    vcl::QtDialogs real;
    for (const Case &c : cases) {
        // Filled in by the callback while MessageYesNo blocks, so it is read only after that call;
        // a callback that never reached the box leaves it empty and fails the comparison.
        QString shownText;
        OnModal([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            ASSERT_NE(box, nullptr);
            shownText = box->text();
            c.act(box);
        });
        EXPECT_EQ(real.MessageYesNo("Put the table anyway?", c.defaultButton), c.expected) << c.name;
        EXPECT_EQ(shownText, "Put the table anyway?") << c.name;
    }
}

TEST(Dialogs, RealFileDialogs)
{
    QTemporaryDir dir;
    vcl::QtDialogs real;
    OnModal([](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); });
    EXPECT_EQ(real.OpenFile({"Open", "Kortelo DB (kortelo_base.mdb)|*.mdb", 1, dir.path()}), "");

    QString shownFilter;
    OnModal([&](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        ASSERT_NE(dialog, nullptr);
        // Read while the dialog is still up, since accepting it ends the SaveFile call that shows
        // it.
        shownFilter = dialog->selectedNameFilter();
        dialog->selectFile("report");
        // accept is protected in QFileDialog but public in QDialog; through the base pointer the
        // call still reaches the file dialog's own override.
        static_cast<QDialog *>(dialog)->accept();
    });
    // The filter index counts from 1, so 2 picks "Lists|*.lst". The name typed has no extension,
    // and "lst" completes "report" to "report.lst".
    const QString saved = real.SaveFile({"Save", "Text|*.txt|Lists|*.lst", 2, dir.path(), {}, "lst"});
    EXPECT_EQ(saved, dir.path() + "/report.lst");
    EXPECT_EQ(shownFilter, "Lists (*.lst)");
}

namespace {

// The lines a box's label shows its text in, as the label lays it out at its width.
QStringList ShownLines(const QLabel &label)
{
    QTextLayout layout(label.text(), label.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    // A line's length is settled only when its width is set, so that must happen before the next
    // createLine, which goes on from where this line ended and turns invalid when the text is used
    // up.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(label.contentsRect().width());
        // U+2060 is the word joiner, an invisible character that forbids a break. It is taken out
        // so that a line can be compared with the plain path.
        lines << label.text().mid(line.textStart(), line.textLength()).remove(QChar(0x2060)).trimmed();
    }
    layout.endLayout();
    return lines;
}

} // namespace

// A message naming a folder shows the path on one line, wherever the line would otherwise end in
// it, and what the user copies of the box is the text as given.
TEST(Dialogs, RealBoxesKeepAPathOnOneLine)
{
    const QString path = QStringLiteral("/home/anna-maria/Documents/Kortelo");
    QStringList texts;
    // Each round adds five characters, which moves the path along the line so that the natural
    // break falls at different points in it. The head starts at 63 characters and stops after 108,
    // giving ten texts.
    for (QString head = QStringLiteral("The workbooks were written, but the desktop could not open them"); head.size() < 110;
         head += QStringLiteral(" then"))
        texts << head + QStringLiteral("; the files are in ") + path;
    texts << QStringLiteral("Книги записаны, но рабочий стол не смог их открыть; файлы лежат в ") + path + QStringLiteral(".");
    vcl::QtDialogs real;
    QApplication::clipboard()->clear();
    for (const QString &text : texts) {
        for (const bool question : {false, true}) {
            SCOPED_TRACE(text.toStdString() + (question ? " (a question)" : ""));
            QStringList lines;
            QString copied;
            OnModal([&](QWidget *w) {
                auto *label = w->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
                ASSERT_NE(label, nullptr);
                lines = ShownLines(*label);
                // The user copies from the box in front.
                w->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(w));
                // The length comes from the label's own text, which may hold more characters than
                // the text given; the copy must still equal the latter.
                label->setSelection(0, int(label->text().size()));
                label->setFocus();
                QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
                copied = QApplication::clipboard()->text();
                // Closes the box and so ends the blocking call; everything wanted from the label
                // has been read by now.
                qobject_cast<QDialog *>(w)->reject();
            });
            if (question)
                real.MessageYesNo(text, vcl::DefaultButton::No);
            else
                real.ShowMessage(text, vcl::DialogKind::Message);
            EXPECT_GT(lines.size(), 1) << "the text fits on one line and shows nothing";
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString &line) { return line.contains(path); }))
                << lines.join(" | ").toStdString();
            EXPECT_EQ(copied, text);
        }
    }
}
