// The column headings dialog: one row per visible column, the empty-heading check, headings
// into the fields' display labels.
#include "ui/wcolumntitles.h"
#include "uifixture.h"

#include "platform/vcl/dbgrid.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

namespace {

// Gives each test a grid over the details table and opens a fresh dialog on it. Label() reads the
// heading back from the field itself, so a test can compare what was typed with what was stored
// after the dialog has closed.
class ColumnTitles : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        grid = std::make_unique<vcl::DBGrid>();
        grid->SetDataSource(&dataBase->SDetails);
    }
    void TearDown() override
    {
        // The grid is attached to SDetails, so it goes before the base class drops the data
        // modules.
        grid.reset();
        UiTest::TearDown();
    }
    int Open(const std::function<void(TWColumnTitles &)> &user)
    {
        TWColumnTitles form;
        form.Grid = grid.get();
        return RunModal(form, [&] { user(form); });
    }
    QString Label(const char *field) const { return dataBase->TDetails.FieldByName(field).DisplayLabel(); }
    // Finds the row by the identity of the field object, not by its heading, so it still works
    // when headings are equal or edited. The result also indexes Edits; a field without a row
    // gives -1.
    int Row(TWColumnTitles &f, const char *field) const
    {
        return int(f.Fields.indexOf(&dataBase->TDetails.FieldByName(field)));
    }
    std::unique_ptr<vcl::DBGrid> grid;
};

TEST_F(ColumnTitles, OneRowPerVisibleColumnInColumnOrder)
{
    Open([&](TWColumnTitles &f) {
        QStringList labels, edits;
        for (qsizetype k = 0; k < f.Edits.size(); ++k) {
            labels << f.Labels[k]->text();
            edits << f.Edits[k]->text();
            // Rows are 24 pixels apart below the line of headings: the first edit sits at 34, the
            // second at 58.
            EXPECT_EQ(f.Edits[k]->y(), int(k + 1) * 24 + 10);
            EXPECT_EQ(f.Edits[k]->x(), f.Edits[k]->width() + 8);
            EXPECT_LE(f.Labels[k]->sizeHint().width(), f.Labels[k]->width()); // nothing cut
            EXPECT_TRUE(f.Edits[k]->isVisible());
        }
        QStringList expected;
        for (int column = 0; column < grid->ColumnCount(); ++column)
            if (db::Field *field = grid->ColumnField(column); field && field->Visible())
                expected << field->DisplayLabel();
        EXPECT_EQ(edits, expected);
        EXPECT_EQ(labels.value(0), expected.value(0) + ":");
        EXPECT_FALSE(edits.contains(QStringLiteral("FKey")));
        // Two columns of 100 pixels, or wider when a heading needs it, and nothing more.
        const int column = f.Edits.value(0)->width();
        EXPECT_GE(column, 100);
        // With columns of 100 pixels the form is 216 wide plus whatever the scroll box needs
        // around its viewport.
        EXPECT_EQ(f.width(), f.ScrollBox->width() - f.ScrollBox->viewport()->width() + 2 * column + 16);
        f.Button1->click();
    });
}

TEST_F(ColumnTitles, GridWithoutVisibleColumnsShowsOnlyTheHeadings)
{
    grid->SetColumns({vcl::GridColumn{QStringLiteral("FKey")}});
    const QString before = Label("Fx");
    const int result = Open([](TWColumnTitles &f) {
        EXPECT_TRUE(f.Edits.isEmpty());
        QStringList texts;
        for (const QLabel *label : f.ScrollBox->widget()->findChildren<QLabel *>())
            texts << label->text();
        EXPECT_EQ(texts, (QStringList{"Columns:", "Headlines:"}));
        f.Button2->click();
    });
    // With no rows there is nothing to check, so the dialog accepts and leaves the labels of the
    // other fields alone.
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(Label("Fx"), before);
}

TEST_F(ColumnTitles, EmptyHeadingsAreReportedOneAtATime)
{
    const QString length = Label("Fx"), width = Label("Fy");
    const int result = Open([&](TWColumnTitles &f) {
        const int x = Row(f, "Fx"), y = Row(f, "Fy");
        // The messages are expected for Fx first and Fy second, which holds only if the rows stand
        // in that order. A failure here leaves just the callback; RunModal then closes the dialog.
        ASSERT_LT(x, y);
        f.Edits[x]->clear();
        f.Edits[y]->clear();
        // A valid change made beside the empty ones, to show that neither a refused confirmation
        // nor Cancel lets part of the input through.
        f.Edits[0]->setText("Nr");
        f.Button2->click();
        EXPECT_TRUE(f.isVisible());
        // The first empty row gets the focus, and the second is reported only after the first has
        // been filled.
        EXPECT_EQ(f.focusWidget(), f.Edits[x]);
        f.Edits[x]->setText("L");
        f.Button2->click();
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(dialogs->Texts(), (QStringList{"Headline of column " + length + ": cannot be empty",
                                                 "Headline of column " + width + ": cannot be empty"}));
        f.Button1->click(); // Cancel changes nothing
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(Label("Fx"), length);
    EXPECT_EQ(Label("FNum"), "No.");
}

TEST_F(ColumnTitles, HeadingsAreTakenAsTyped)
{
    Open([&](TWColumnTitles &f) {
        f.Edits[Row(f, "Fx")]->setText("  Long side ");
        // Three blanks are not an empty heading: the text is neither trimmed nor refused.
        f.Edits[Row(f, "Fy")]->setText("   ");
        f.Edits[Row(f, "FAmount")]->setText("  Long side "); // two equal headings
        f.Button2->click();
    });
    EXPECT_EQ(Label("Fx"), "  Long side ");
    EXPECT_EQ(Label("Fy"), "   ");
    EXPECT_EQ(Label("FAmount"), "  Long side ");
    // The grid was not touched directly, so its title must follow the field's new display label.
    EXPECT_EQ(grid->ColumnTitleText(grid->FindColumn("Fx")), "  Long side ");
    EXPECT_EQ(dialogs->Texts(), QStringList());
}

} // namespace
