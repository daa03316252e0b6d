/*
 * Checks how a window's geometry goes to forms_properties.ini and back, which help context F1 or a
 * menu item yields, and how a window is brought to the front. GeometryForm supplies the overrides
 * that SaveFormProperties and LoadFormProperties reach, and its constructor sets the design sizes
 * that the tests expect wherever the file gives nothing usable. The fixture points the global
 * Settings.DataPath at a temporary folder, which has to happen before a form is saved or loaded.
 * The help tests share a global viewer and a global last request, so they clear the request before
 * a key press and reset the viewer at the end.
 */
#include "platform/vcl/help.h"
#include "platform/win/inifile.h"
#include "settings/htmlform.h"
#include "settings/settings.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A window that keeps its geometry the way the main window does.
class GeometryForm : public THtmlForm {
public:
    GeometryForm()
    {
        // The object names become section names, as in "Form1.Panel1", so they must be set before
        // anything is saved or loaded.
        setObjectName("Form1");
        Panel1 = new QWidget(this);
        Panel1->setObjectName("Panel1");
        GroupBox2 = new QGroupBox(Panel1);
        GroupBox2->setObjectName("GroupBox2");
        // No layout manages these widgets, so the sizes given here stay until LoadProperties
        // changes them.
        setGeometry(100, 80, 800, 600);
        Panel1->resize(250, 600);
        GroupBox2->resize(250, 200);
    }
    void SaveProperties(win::IniFile &ini) override
    {
        ini.WriteInteger("Form1", "Left", x());
        ini.WriteInteger("Form1", "Top", y());
        ini.WriteInteger("Form1", "Width", width());
        ini.WriteInteger("Form1", "Height", height());
        // The box is written before the panel, and the round trip test expects the sections in
        // just this order.
        ini.WriteInteger(ComponentKey(GroupBox2), "Height", GroupBox2->height());
        ini.WriteInteger(ComponentKey(Panel1), "Width", Panel1->width());
    }
    void LoadProperties(win::IniFile &ini) override
    {
        // Lets a test see whether LoadFormProperties came as far as this override.
        loaded = true;
        // The position may be negative, so it is read as a plain integer, while sizes must be
        // above zero. The present value is the default in each read, so a missing entry changes
        // nothing.
        move(ini.ReadInteger("Form1", "Left", x()), ini.ReadInteger("Form1", "Top", y()));
        resize(ReadPositiveInteger(ini, "Form1", "Width", width()), ReadPositiveInteger(ini, "Form1", "Height", height()));
        GroupBox2->resize(GroupBox2->width(), ReadPositiveInteger(ini, ComponentKey(GroupBox2), "Height", GroupBox2->height()));
        Panel1->resize(ReadPositiveInteger(ini, ComponentKey(Panel1), "Width", Panel1->width()), Panel1->height());
    }
    QWidget *Panel1;
    QGroupBox *GroupBox2;
    bool loaded = false;
};

class FormProperties : public ::testing::Test {
protected:
    // File names are appended to DataPath directly, so it has to end with a slash.
    void SetUp() override { Settings.DataPath = dir.path() + "/"; }
    // Settings is global: without the reset, later tests would see the path of a folder that is
    // already removed.
    void TearDown() override { Settings = tparam{}; }
    void Write(const QByteArray &bytes) const
    {
        // The file is closed when f goes out of scope, so the bytes are on disk before a form
        // loads them.
        QFile f(Settings.DataPath + "forms_properties.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(FormProperties, SizesThatAreNotPositiveKeepTheDesign)
{
    struct Case { QByteArray file; QRect geometry; int paneWidth; int boxHeight; };
    // In the first row Left=-1200 is taken, but Width=0 and Height=-5 leave 800 x 600. The second
    // row finds "form1.groupbox2" and "height" in spite of their letter case. In the third "abc"
    // leaves Left at 100, and "$400" is hexadecimal for 1024.
    const Case cases[] = {
        {"[Form1]\nLeft=-1200\nTop=-5\nWidth=0\nHeight=-5\n", {-1200, -5, 800, 600}, 250, 200},
        {"[Form1]\nWidth=1024\nHeight=700\n[Form1.Panel1]\nWidth=-1\n[form1.groupbox2]\nheight=333\n", {100, 80, 1024, 700}, 250, 333},
        {"[Form1]\nLeft=abc\nWidth=$400\n[Form1.Panel1]\nWidth=400\n", {100, 80, 1024, 600}, 400, 200},
    };
    for (const Case &c : cases) {
        Write(c.file);
        GeometryForm form;
        LoadFormProperties(form);
        EXPECT_EQ(form.geometry(), c.geometry) << c.file.constData();
        EXPECT_EQ(form.Panel1->width(), c.paneWidth) << c.file.constData();
        EXPECT_EQ(form.GroupBox2->height(), c.boxHeight) << c.file.constData();
    }
}

TEST_F(FormProperties, RoundTripRestoresGeometryAndPanes)
{
    // A section that belongs to no form is there first, and saving must leave it in the file.
    Write("[other]\nkept=1\n");
    {
        // This form is gone before the second one is built with the design sizes, so the values
        // checked below can only come from the file.
        GeometryForm form;
        form.setGeometry(-300, 40, 900, 650);
        form.Panel1->resize(310, 650);
        form.GroupBox2->resize(310, 222);
        SaveFormProperties(form);
    }
    GeometryForm form;
    LoadFormProperties(form);
    EXPECT_EQ(form.geometry(), QRect(-300, 40, 900, 650));
    EXPECT_EQ(form.Panel1->width(), 310);
    EXPECT_EQ(form.GroupBox2->height(), 222);
    EXPECT_EQ(win::IniFile(Settings.DataPath + "forms_properties.ini").ReadString("other", "kept", ""), "1");
    EXPECT_EQ(win::IniFile(Settings.DataPath + "forms_properties.ini").ReadSections(),
              QStringList({"other", "Form1", "Form1.GroupBox2", "Form1.Panel1"}));
}

TEST_F(FormProperties, NoFileIsNotEvenOpened)
{
    GeometryForm form;
    LoadFormProperties(form);
    // Without a file LoadProperties is not called at all, and the attempt to load creates none.
    EXPECT_FALSE(form.loaded);
    EXPECT_EQ(form.geometry(), QRect(100, 80, 800, 600));
    EXPECT_FALSE(QFile::exists(Settings.DataPath + "forms_properties.ini"));
}

TEST(HtmlForm, HelpContextComesFromTheNearestParentThatHasOne)
{
    // The viewer does nothing; the test reads the request itself from LastHelpRequest().
    vcl::SetHelpViewer([](const vcl::HelpRequest &) {});
    vcl::SetApplicationHelpFile("/opt/kortelo/kortelo_help_eng.chm");
    struct Case { int form, box, edit, expected; };
    // A context of 0 means none, and the search goes outwards: in {13, 7, 0, 7} the edit has none,
    // so the box's 7 wins over the form's 13. With zeros throughout a request is still made, with
    // context 0.
    const Case cases[] = {{13, 0, 0, 13}, {13, 7, 0, 7}, {13, 7, 9, 9}, {0, 0, 0, 0}, {2, 0, 12, 12}};
    for (const Case &c : cases) {
        THtmlForm form;
        auto *box = new QGroupBox(&form);
        auto *edit = new QLineEdit(box);
        auto *layout = new QVBoxLayout(&form);
        layout->addWidget(box);
        (new QVBoxLayout(box))->addWidget(edit);
        vcl::SetHelpContext(&form, c.form);
        vcl::SetHelpContext(box, c.box);
        vcl::SetHelpContext(edit, c.edit);
        form.show();
        edit->setFocus();
        // Otherwise the request of the row before could pass for this one's.
        vcl::ClearLastHelpRequest();
        QTest::keyClick(edit, Qt::Key_F1);
        ASSERT_TRUE(vcl::LastHelpRequest().has_value());
        EXPECT_EQ(vcl::LastHelpRequest()->context, c.expected) << c.form << " " << c.box << " " << c.edit;
        EXPECT_EQ(vcl::LastHelpRequest()->helpFile, "/opt/kortelo/kortelo_help_eng.chm");
    }
    // A plain window shown over a window with 13 has no help of its own; keys but F1 ask for nothing.
    THtmlForm owner;
    vcl::SetHelpContext(&owner, 13);
    QDialog plain(&owner);
    auto *edit = new QLineEdit(&plain);
    plain.show();
    vcl::ClearLastHelpRequest();
    QTest::keyClick(edit, Qt::Key_F2);
    EXPECT_FALSE(vcl::LastHelpRequest().has_value());
    QTest::keyClick(edit, Qt::Key_F1);
    ASSERT_TRUE(vcl::LastHelpRequest().has_value());
    // The chain of parents runs on from plain to owner, so the search has to stop at the window's
    // edge to give 0 and not 13.
    EXPECT_EQ(vcl::LastHelpRequest()->context, 0);
    vcl::SetHelpViewer({});
}

TEST(HtmlForm, MenuItemsUseTheirOwnContextOrTheirMenus)
{
    vcl::SetHelpViewer([](const vcl::HelpRequest &) {});
    THtmlForm form;
    vcl::SetHelpContext(&form, 2);
    auto *bar = new QMenuBar(&form);
    QMenu *orders = bar->addMenu("Orders");
    vcl::SetHelpContext(orders->menuAction(), 20);
    QAction *add = orders->addAction("Add");
    vcl::SetHelpContext(add, 21);
    QAction *remove = orders->addAction("Delete");
    auto *popup = new QMenu(&form);
    QAction *plain = popup->addAction("Copy");
    QMenu foreign;
    QAction *foreignItem = foreign.addAction("Elsewhere");
    vcl::SetHelpContext(foreignItem, 30);

    struct Case { QMenu *menu; QAction *item; int expected; };
    // "Delete" has no context and takes 20 from its menu. "Copy" and its menu have none, and the
    // form's 2 is not used, so it gives 0. The last item's own 30 does not count, because its menu
    // is no child of the form.
    const Case cases[] = {{orders, add, 21}, {orders, remove, 20}, {popup, plain, 0}, {&foreign, foreignItem, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(form.GetMenuHelpContext(c.menu, c.item), c.expected) << c.item->text().toStdString();

    // F1 while the item is highlighted in the open menu.
    form.show();
    orders->popup(QPoint(0, 0));
    orders->setActiveAction(remove);
    vcl::ClearLastHelpRequest();
    // The key goes to the menu, not to the form, whose own context 2 would be the wrong answer.
    QTest::keyClick(orders, Qt::Key_F1);
    // Closed before the ASSERT, which would leave the test with the menu still open.
    orders->close();
    ASSERT_TRUE(vcl::LastHelpRequest().has_value());
    EXPECT_EQ(vcl::LastHelpRequest()->context, 20);
    vcl::SetHelpViewer({});
}

TEST(HtmlForm, ComponentKeyAndPositiveIntegers)
{
    GeometryForm form;
    EXPECT_EQ(form.ComponentKey(form.Panel1), "Form1.Panel1");
    QTemporaryDir dir;
    QFile f(dir.path() + "/p.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[s]\na=10\nb=0\nc=-5\nd=x\n");
    // f lives until the test ends, so it is closed by hand to have its text on disk before IniFile
    // reads it.
    f.close();
    const win::IniFile ini(dir.path() + "/p.ini");
    struct Case { const char *key; int expected; };
    // The default 77 replaces zero, a negative number, text that is no number and a missing key
    // alike.
    for (const Case &c : {Case{"a", 10}, Case{"b", 77}, Case{"c", 77}, Case{"d", 77}, Case{"missing", 77}})
        EXPECT_EQ(THtmlForm::ReadPositiveInteger(ini, "s", c.key, 77), c.expected) << c.key;
}

TEST(HtmlForm, ForegroundWindowIsRaisedAndActive)
{
    THtmlForm dialog, other;
    dialog.show();
    other.show();
    // The other window is made active first, so the check below cannot pass merely because dialog
    // already was.
    other.activateWindow();
    QApplication::processEvents();
    ForceForegroundWindow(&dialog);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &dialog);
    ForceForegroundWindow(nullptr); // nothing to do, no failure
}
