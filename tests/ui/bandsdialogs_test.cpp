// "Set bands" and "Substitute different bands" driven through their controls, with what they
// leave in the details table and the working record.
#include "platform/vcl/dbedit.h"
#include "settings/language.h"
#include "platform/vcl/dblookupcombo.h"
#include "ui/bandsketch.h"
#include "ui/wsetpokr.h"
#include "ui/wsettypepokr.h"
#include "uifixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

using Keys = std::array<QVariant, 5>;

// Both fixtures here keep their dialog inside the lifetime of the base fixture's data. This one
// writes the current row of TDetails, lets a test work the dialog on it, and reads the row back
// after a refresh.
class SetBandsTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        form = std::make_unique<TWSetPokr>();
    }
    void TearDown() override
    {
        // The dialog goes first, in the reverse order of SetUp. Left to the unique_ptr, it would
        // be destroyed only with the fixture object, after UiTest::TearDown has already run.
        form.reset();
        UiTest::TearDown();
    }
    // Puts the five band keys into FPokr0 to FPokr4 of the current row. Index 4 is the cammed
    // edge, 0 to 3 are the straight ones. The post leaves the table out of edit, so an Edit state
    // seen later comes from the dialog.
    void SetRow(const Keys &keys)
    {
        db::Table &details = dataBase->TDetails;
        details.Edit();
        for (int edge = 0; edge < 5; ++edge)
            details.FieldByName(QStringLiteral("FPokr%1").arg(edge)).SetValue(keys[std::size_t(edge)]);
        details.Post();
    }
    // The row as the file holds it.
    std::vector<QVariant> StoredRow()
    {
        db::Table &details = dataBase->TDetails;
        details.Refresh();
        std::vector<QVariant> row;
        // Takes the whole row and not just the bands, so a cancelled dialog that touched any other
        // field shows up in the comparison too.
        for (const db::Field *field : details.Fields())
            row.push_back(field->Value());
        return row;
    }
    std::array<int, 5> StoredKeys()
    {
        dataBase->TDetails.Refresh();
        std::array<int, 5> keys{};
        // toInt() turns a null into 0, so the result doesn't tell an empty key from a stored 0.
        for (int edge = 0; edge < 5; ++edge)
            keys[std::size_t(edge)] = Value(dataBase->TDetails, QStringLiteral("FPokr%1").arg(edge)).toInt();
        return keys;
    }
    void Click(int toolButton)
    {
        // The cases number the buttons from 1 as their names do, so button 9 is ToolButton[8].
        QTest::mouseClick(form->ToolButton.at(std::size_t(toolButton - 1)), Qt::LeftButton);
    }

    std::unique_ptr<TWSetPokr> form;
};

TEST_F(SetBandsTest, RowButtons)
{
    const QVariant null;
    struct Case {
        int button;
        Keys before;
        std::array<int, 5> after;
    };
    // Odd buttons 1, 3, 5, 7 and 9 copy key 0, 1, 2, 3 or 4 to all five edges. Even ones copy
    // within a pair: 2 takes key 0 to 1, 4 takes 1 to 0, 6 takes 2 to 3, 8 takes 3 to 2. With
    // 2,3,4,5,1 button 6 gives 2,3,4,4,1. A source that is null or 0 is copied as key 1, "No
    // band".
    const Case cases[] = {
        {1, {2, 3, 4, 5, 1}, {2, 2, 2, 2, 2}},
        {3, {2, 3, 4, 5, 1}, {3, 3, 3, 3, 3}},
        {5, {2, 3, 4, 5, 1}, {4, 4, 4, 4, 4}},
        {7, {2, 3, 4, 5, 1}, {5, 5, 5, 5, 5}},
        {9, {2, 3, 4, 5, 4}, {4, 4, 4, 4, 4}}, // the cammed edge's band on the straight ones too
        {2, {2, 3, 4, 5, 1}, {2, 2, 4, 5, 1}},
        {4, {2, 3, 4, 5, 1}, {3, 3, 4, 5, 1}},
        {6, {2, 3, 4, 5, 1}, {2, 3, 4, 4, 1}},
        {8, {2, 3, 4, 5, 1}, {2, 3, 5, 5, 1}},
        // An empty or 0 key is "No band", never key 0.
        {9, {2, 3, 4, 5, null}, {1, 1, 1, 1, 1}},
        {1, {0, 3, 4, 5, 2}, {1, 1, 1, 1, 1}},
        {2, {null, 3, 4, 5, 2}, {1, 1, 4, 5, 2}},
        {6, {2, 3, 0, 5, 2}, {2, 3, 0, 1, 2}}, // only the opposite edge changes
    };
    // Read once before the loop: the buttons may change bands only, so this length has to come
    // through every case unaltered.
    const QVariant lengthsBefore = Value(dataBase->TDetails, QStringLiteral("FPokrLen2"));
    for (const Case &c : cases) {
        // The same dialog object serves all the cases, so the row is set afresh to keep one case
        // from building on the result of another.
        SetRow(c.before);
        const int result = RunModal(*form, [&] {
            Click(c.button);
            // The tool button only changes the row in edit; storing it is left to Button1.
            EXPECT_EQ(dataBase->TDetails.State(), db::DataSetState::Edit);
            QTest::mouseClick(form->Button1, Qt::LeftButton);
        });
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(StoredKeys(), c.after) << "ToolButton" << c.button;
        EXPECT_EQ(Value(dataBase->TDetails, QStringLiteral("FPokrLen2")), lengthsBefore);
    }
}

TEST_F(SetBandsTest, EditsPostsAndCancels)
{
    // Typed lengths and a band picked in a combo are stored with Ok.
    RunModal(*form, [&] {
        QTest::keyClicks(form->DBEdit[4], QStringLiteral("31"));
        EXPECT_TRUE(form->Band[4]->SelectKey(3));
        QTest::mouseClick(form->Button1, Qt::LeftButton);
    });
    EXPECT_EQ(Value(dataBase->TDetails, QStringLiteral("FPokrLen4")).toInt(), 31);
    // Only the fifth key differs from the row the fixture starts with; the first four must survive
    // the edit.
    EXPECT_EQ(StoredKeys(), (std::array<int, 5>{2, 3, 4, 5, 3}));
    EXPECT_EQ(dataBase->TDetails.State(), db::DataSetState::Browse);

    // Cancel, Escape or the close box after several changes leave the row as it was.
    const std::vector<QVariant> before = StoredRow();
    const std::function<void()> closes[] = {
        [&] { QTest::mouseClick(form->Button2, Qt::LeftButton); },
        [&] { QTest::keyClick(form.get(), Qt::Key_Escape); },
        [&] { form->close(); },
    };
    for (const auto &close : closes) {
        // Mixes the three ways to change the row: buttons, typing and a combo. From 2,3,4,5,3
        // button 1 gives 2,2,2,2,2, button 8 then copies a 2 onto a 2, and the combo makes it
        // 2,5,2,2,2, so an edit that got stored would differ from the row before.
        RunModal(*form, [&] {
            Click(1);
            Click(8);
            QTest::keyClicks(form->DBEdit[0], QStringLiteral("7"));
            EXPECT_TRUE(form->Band[1]->SelectKey(5));
            close();
        });
        // Cancelling has to end the edit as well; a row left in edit could still be posted by
        // whatever uses the table next.
        EXPECT_EQ(dataBase->TDetails.State(), db::DataSetState::Browse);
        EXPECT_EQ(StoredRow(), before);
    }

    // A post the details' rules refuse keeps the dialog open with the row in edit.
    db::Table &details = dataBase->TDetails;
    const int result = RunModal(*form, [&] {
        Click(3);
        // Emptied directly in the table, once button 3 has put the row in edit, so that the post
        // behind "Ok" is refused.
        details.FieldByName(QStringLiteral("FAmount")).Clear();
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(details.State(), db::DataSetState::Edit);
        // The dialog is still open after the refused post, so it has to be closed here for
        // RunModal to return.
        QTest::mouseClick(form->Button2, Qt::LeftButton);
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(dialogs->Texts().size(), 1);
    EXPECT_EQ(StoredRow(), before);
}

TEST_F(SetBandsTest, CheckBoxKeepsTheLastChoice)
{
    EXPECT_TRUE(form->CheckBox1->isChecked());
    RunModal(*form, [&] {
        // Clicks near the left end, on the box itself. The default is the widget's centre, which
        // can lie beyond the caption, and Qt ignores a click there.
        QTest::mouseClick(form->CheckBox1, Qt::LeftButton, {}, QPoint(6, form->CheckBox1->height() / 2));
        QTest::mouseClick(form->Button1, Qt::LeftButton);
    });
    // Opens the same dialog object a second time, without touching the check box in between.
    RunModal(*form, [&] {
        EXPECT_FALSE(form->CheckBox1->isChecked());
        QTest::mouseClick(form->Button1, Qt::LeftButton);
    });
}

TEST_F(SetBandsTest, SketchOfTheCurrentDetail)
{
    // 600 x 400: outline 162 x 108; each side's mark in its row's colour.
    form->show();
    const QImage window = form->grab().toImage();
    // 400 * 162 / 600 = 108. The marks are then looked for at y 157 (bottom, red), y 34 (top,
    // fuchsia), x 7 (left, lime) and x 184 (right, blue).
    const int h = 400 * 162 / 600;
    EXPECT_EQ(window.pixel(96, (162 + 15 + h) / 2 + 15), qRgb(255, 0, 0));
    EXPECT_EQ(window.pixel(96, (162 + 15 - h) / 2), qRgb(255, 0, 255));
    EXPECT_EQ(window.pixel((162 + 15 - 162) / 2, 96), qRgb(0, 255, 0));
    EXPECT_EQ(window.pixel((162 + 15 + 162) / 2 + 15, 96), qRgb(0, 0, 255));
    // At least the design size; wider where the texts need it.
    EXPECT_GE(window.width(), 268);
    EXPECT_GE(window.height(), 445);
    form->hide();
}

class SubstituteBandsTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        form = std::make_unique<TWSetTypePokr>();
    }
    void TearDown() override
    {
        form.reset();
        UiTest::TearDown();
    }
    // Returns the values as they are, without toInt(), so a null left in the record can't pass for
    // a number.
    std::pair<QVariant, QVariant> Stored()
    {
        dataBase->TmpDSP.Refresh();
        return {Value(dataBase->TmpDSP, QStringLiteral("FPokr1")), Value(dataBase->TmpDSP, QStringLiteral("FPokr2"))};
    }
    std::unique_ptr<TWSetTypePokr> form;
};

TEST_F(SubstituteBandsTest, StoresTheTwoBands)
{
    RunModal(*form, [&] {
        EXPECT_TRUE(form->DBLookupComboBox1->SelectKey(4));
        EXPECT_TRUE(form->DBLookupComboBox2->SelectKey(5));
        QTest::mouseClick(form->Button1, Qt::LeftButton);
    });
    EXPECT_EQ(Stored(), std::make_pair(QVariant(4), QVariant(5)));
    EXPECT_EQ(dataBase->TmpDSP.State(), db::DataSetState::Browse);

    // Empty choices are stored as "No band", however the dialog is closed.
    struct Case {
        const char *what;
        const char *prepare;
        std::function<void()> close;
    };
    // Each case prepares the working record with SQL and closes the dialog another way; all three
    // must end in one row with 1 and 1.
    const Case cases[] = {
        {"both empty, Ok", "update TmpDSP set FPokr1 = null, FPokr2 = null",
         [&] { QTest::mouseClick(form->Button1, Qt::LeftButton); }},
        {"one 0, Escape", "update TmpDSP set FPokr1 = 0, FPokr2 = 1", [&] { QTest::keyClick(form.get(), Qt::Key_Escape); }},
        {"no working row yet, close box", "delete from TmpDSP", [&] { form->close(); }},
    };
    for (const Case &c : cases) {
        Execute(QString::fromLatin1(c.prepare));
        // The SQL changed the data without going through this table, so it has to reread before
        // the dialog opens on it.
        dataBase->TmpDSP.Refresh();
        RunModal(*form, [&] {
            EXPECT_EQ(form->DBLookupComboBox1->currentIndex(), -1) << c.what;
            c.close();
        });
        // The dialog must add the row when there is none, and must not add a second when there is
        // one.
        EXPECT_EQ(dataBase->TmpDSP.RecordCount(), 1) << c.what;
        EXPECT_EQ(Stored(), std::make_pair(QVariant(1), QVariant(1))) << c.what;
    }
}

} // namespace

namespace {

// Pictures of the two dialogs in English and in Russian for a person to look at: build folder,
// setbands-<language>.png and substitutebands-<language>.png (under xvfb-run with
// QT_QPA_PLATFORM=xcb for the desktop's own look). Every caption and band name fits.
TEST_F(SetBandsTest, PicturesInBothLanguages)
{
    // The loop builds its own dialogs once the language is set, so the fixture's one isn't needed.
    form.reset();
    const QDir build(qEnvironmentVariable("KORTELO_BUILD_DIR"));
    QTemporaryDir program;
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("KORTELO_SOURCE_DIR") + QStringLiteral("/resources/lang/kortelo.RUS"),
                            program.filePath(QStringLiteral("kortelo.RUS"))));
    // Makes the temporary folder the program's place, with the language file beside it, so the
    // load below finds the copy.
    SetProgramFileName(program.filePath(QStringLiteral("kortelo")));
    // English has to come first: the Russian module loaded in the second round stays in force
    // until it is reset after the loop.
    for (const char *language : {"en", "ru"}) {
        SCOPED_TRACE(language);
        if (QLatin1String(language) == QLatin1String("ru"))
            ASSERT_NE(LoadLanguageResourceModule(1049), nullptr);
        TWSetPokr bands;
        bands.show();
        EXPECT_TRUE(bands.grab().save(build.filePath(QStringLiteral("setbands-%1.png").arg(language))));
        for (const QLabel *label : bands.findChildren<QLabel *>()) {
            const QSize need = label->sizeHint();
            // A wrapping label may be narrower than its size hint as long as its height holds the
            // lines that its width leads to; other labels need the full width.
            EXPECT_GE(label->width(), label->wordWrap() ? label->minimumSizeHint().width() : need.width())
                << label->objectName().toStdString();
            if (label->wordWrap())
                EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->objectName().toStdString();
        }
        for (const QComboBox *combo : bands.findChildren<QComboBox *>())
            EXPECT_GE(combo->width(), combo->sizeHint().width()) << combo->objectName().toStdString();
        TWSetTypePokr substitute;
        substitute.show();
        EXPECT_TRUE(substitute.grab().save(build.filePath(QStringLiteral("substitutebands-%1.png").arg(language))));
    }
    // Both settings live outside the fixture, so they are put back for the tests that run later.
    SetResourceModule({});
    SetProgramFileName(QString());
}

} // namespace
