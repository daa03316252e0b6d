#include "catalogs/editfaces.h"
#include "catalogs/wcadcolors.h"
#include "data/cadcolors.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/spinedit.h"
#include "settings/messages.h"
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <set>

namespace {

const QColor kCellBrush(250, 250, 240);
const QColor kCellText(20, 20, 20);
const QRect kCell(0, 0, 80, 18);

// A grid cell as the grid leaves it before the picture: its brush, and the grid's own text.
QImage GridCell(const QString &gridText)
{
    QImage image(kCell.size(), QImage::Format_RGB32);
    image.fill(kCellBrush);
    QPainter painter(&image);
    painter.setPen(kCellText);
    painter.drawText(kCell.adjusted(2, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter, gridText);
    return image;
}

QImage ColorCell(int index)
{
    QImage image = GridCell(QString::number(index));
    QPainter painter(&image);
    painter.setBrush(kCellBrush);
    painter.setPen(kCellText);
    TEditFaces::DrawColorCell(kCell, painter, index);
    return image;
}

QImage LineCell(int lineType)
{
    QImage image = GridCell(QString::number(lineType));
    QPainter painter(&image);
    painter.setBrush(kCellBrush);
    painter.setPen(kCellText);
    TEditFaces::DrawLineCell(kCell, painter, lineType);
    return image;
}

int CountPixels(const QImage &image, const QColor &color, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixelColor(x, y) == color;
    return count;
}

} // namespace

TEST(ColorPicker, ClicksPickTheColourOfTheSquareUnderThePointer)
{
    vcl::ScopedDialogs dialogs;
    TWCADColors picker;
    picker.show();
    struct Click {
        QPoint at;
        int value; // the spin edit's value afterwards
    };
    const std::vector<Click> clicks = {
        {{10, 70}, 10}, {{10, 20}, 18}, {{10, 90}, 11}, {{23 * 13 + 10, 140}, 249}, {{20, 165}, 2},
        {{100, 5}, 2},    // above the palette: nothing changes
        {{10, 150}, 2},   // between the two parts
        {{5, 70}, 2},     // on the left margin
        {{2, 165}, 1},    // left of the first standard colour still counts as the first
        {{130, 165}, 1},  // right of the ninth
        {{115, 165}, 9},
        {{122, 165}, 9},  // past the ninth
    };
    for (const Click &click : clicks) {
        SCOPED_TRACE(QStringLiteral("(%1, %2)").arg(click.at.x()).arg(click.at.y()).toStdString());
        QTest::mouseClick(&picker, Qt::LeftButton, {}, click.at);
        int value = -1;
        EXPECT_TRUE(picker.Edit1->TryValue(value));
        EXPECT_EQ(value, click.value);
    }
    EXPECT_TRUE(dialogs->shown.isEmpty());
}

TEST(ColorPicker, EverySquareIsPaintedInItsColourAndHitsItsOwnIndex)
{
    TWCADColors picker;
    picker.show();
    const QImage image = picker.grab().toImage();
    std::set<std::pair<int, int>> corners;
    for (int index = 1; index <= 249; ++index) {
        SCOPED_TRACE(index);
        const QRect square = picker.ColorSquare(index);
        EXPECT_EQ(square.size(), QSize(12, 12));
        EXPECT_TRUE(corners.insert({square.x(), square.y()}).second); // no two squares overlap
        EXPECT_EQ(picker.ColorAt(square.center().x(), square.center().y()), index);
        EXPECT_EQ(image.pixelColor(square.center()), CadColor(index));
    }
    // The full colours of a hue column, the brightest lowest; the pale ones below, brightest highest.
    EXPECT_EQ(picker.ColorSquare(10).y(), 65);
    EXPECT_EQ(picker.ColorSquare(18).y(), 13);
    EXPECT_EQ(picker.ColorSquare(11).y(), 83);
    EXPECT_EQ(picker.ColorSquare(19).y(), 135);
}

TEST(ColorPicker, SpinEditRangeMessagePreviewAndClosing)
{
    vcl::ScopedDialogs dialogs;
    TWCADColors picker;
    picker.ColorIndex = 45;
    picker.show();
    EXPECT_EQ(picker.PreviewIndex(), 45);
    const auto preview = [&] { return picker.grab().toImage().pixelColor(picker.PreviewRect().center()); };
    EXPECT_EQ(preview(), CadColor(45));

    QLineEdit *text = picker.Edit1->findChild<QLineEdit *>();
    text->selectAll();
    QTest::keyClicks(text, "300");
    EXPECT_EQ(dialogs->Texts(), QStringList({LoadStr(msg::ErrColorNumberRange)}));
    EXPECT_EQ(picker.PreviewIndex(), 30); // "3" and "30" were in range on the way; 300 left it
    EXPECT_EQ(preview(), CadColor(30));

    // Ok refuses a number outside the table and keeps the picker open.
    QTest::mouseClick(picker.Button1, Qt::LeftButton);
    EXPECT_TRUE(picker.isVisible());
    EXPECT_EQ(picker.ColorIndex, 45);
    EXPECT_EQ(dialogs->Texts().size(), 2);

    QTest::mouseClick(picker.Button3, Qt::LeftButton); // "By Layer"
    EXPECT_EQ(picker.PreviewIndex(), 0);
    QTest::mouseClick(picker.Button2, Qt::LeftButton); // Cancel keeps the old choice
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(picker.ColorIndex, 45);

    picker.show(); // the next showing starts from it
    int value = -1;
    ASSERT_TRUE(picker.Edit1->TryValue(value));
    EXPECT_EQ(value, 45);
    QTest::mouseClick(&picker, Qt::LeftButton, {}, {10, 70});
    QTest::mouseClick(picker.Button1, Qt::LeftButton);
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(picker.ColorIndex, 10);
    EXPECT_EQ(dialogs->Texts().size(), 2);
}

TEST(BandCells, ColourCellPictures)
{
    const QRect inner(QPoint(1, 1), QPoint(kCell.width() - 2, kCell.height() - 2));
    const int frame = kCell.width() * kCell.height() - inner.width() * inner.height();
    struct Case {
        int index;
        QColor filled; // what fills the inner rectangle; invalid when there is no colour to paint
    };
    const std::vector<Case> cases = {
        {1, QColor(255, 0, 0)}, {7, QColor(0, 0, 0)}, {30, CadColor(30)}, {249, CadColor(249)},
        {0, {}}, {-1, {}}, {250, {}}, {100000, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        const QImage cell = ColorCell(c.index);
        if (c.filled.isValid()) {
            EXPECT_EQ(CountPixels(cell, c.filled, inner), inner.width() * inner.height());
            EXPECT_EQ(CountPixels(cell, kCellBrush, kCell), frame); // the grid's brush only around it
        } else if (c.index == 0) {
            QImage byLayer = GridCell(QString()); // the grid's "0" gives way to the text
            QPainter painter(&byLayer);
            painter.setPen(kCellText);
            painter.drawText(QPoint(1, 1 + QFontMetrics(painter.font()).ascent()), LoadStr(msg::ByLayer));
            painter.end();
            EXPECT_EQ(cell, byLayer);
        } else {
            EXPECT_EQ(cell, GridCell(QString::number(c.index))); // the grid's number stays
        }
    }
}

TEST(BandCells, EachLineTypeHasItsOwnPicture)
{
    const int middle = kCell.height() / 2;
    const QRect line(QPoint(1, middle), QPoint(kCell.width() - 2, middle));
    const int full = line.width();
    const QColor black(Qt::black);
    std::vector<QImage> pictures;
    for (int type = 0; type <= 6; ++type)
        pictures.push_back(LineCell(type));
    const auto onLine = [&](int type) { return CountPixels(pictures[type], black, line); };
    const auto offLine = [&](int type) { return CountPixels(pictures[type], black, kCell) - onLine(type); };

    struct Case {
        int type;
        int onTheMiddleRow; // black pixels on the middle row, from end to end of the cell
    };
    for (const Case &c : std::vector<Case>{{0, 0}, {1, full}, {6, full}}) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(onLine(c.type), c.onTheMiddleRow);
        EXPECT_EQ(offLine(c.type), 0);
    }
    // Dashed, dotted and dash-dot: broken lines on the middle row, each broken differently.
    for (int type : {2, 3, 4}) {
        SCOPED_TRACE(type);
        EXPECT_GT(onLine(type), full / 4);
        EXPECT_LT(onLine(type), full);
        EXPECT_EQ(offLine(type), 0);
    }
    EXPECT_GT(onLine(2), onLine(4));
    EXPECT_GT(onLine(4), onLine(3));
    // The zigzag runs the cell's width above and below the middle.
    const QImage &zigzag = pictures[5];
    EXPECT_GT(CountPixels(zigzag, black, QRect(1, 2, kCell.width() - 3, middle - 3)), 0);
    EXPECT_GT(CountPixels(zigzag, black, QRect(1, middle + 2, kCell.width() - 3, kCell.height() - middle - 4)), 0);
    EXPECT_GT(CountPixels(zigzag, black, QRect(kCell.width() - 12, 0, 10, kCell.height())), 0);
    // Every picture wipes the grid's text, and no two types look alike.
    for (int a = 0; a <= 5; ++a) {
        EXPECT_EQ(CountPixels(pictures[a], kCellText, kCell), 0) << a;
        for (int b = a + 1; b <= 5; ++b)
            EXPECT_NE(pictures[a], pictures[b]) << a << " and " << b;
    }
}
