#pragma once
// Checks on a data-aware grid as the user sees it (header only: the support library does not
// link the grid).
#include "platform/vcl/dbgrid.h"
#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QStringList>
#include <QStyleOptionViewItem>
#include <gtest/gtest.h>
#include <initializer_list>

namespace testsupport {

// Every shown column is as wide as its title and its cells need, as the grid's own header and
// cell delegate measure them: nothing is cut.
inline void ExpectNothingCut(vcl::DBGrid &grid)
{
    for (int i = 0; i < grid.ColumnCount(); ++i) {
        if (grid.isColumnHidden(i))
            continue;
        SCOPED_TRACE(grid.objectName().toStdString() + " " + grid.ColumnTitleText(i).toStdString());
        EXPECT_GE(grid.columnWidth(i), grid.horizontalHeader()->sectionSizeHint(i));
        QStyleOptionViewItem option;
        option.initFrom(grid.viewport());
        option.widget = &grid;
        const int line = grid.showGrid() ? 1 : 0;
        for (int row = 0; row < grid.model()->rowCount(); ++row) {
            const QModelIndex cell = grid.model()->index(row, i);
            EXPECT_GE(grid.columnWidth(i), grid.itemDelegateForIndex(cell)->sizeHint(option, cell).width() + line)
                << cell.data().toString().toStdString();
        }
    }
}

// Each row as the user sees it: the cells of those fields joined by `separator`, "?" for a field
// the grid has no column for.
inline QStringList RowTexts(vcl::DBGrid &grid, std::initializer_list<const char *> fields, QChar separator)
{
    QStringList rows;
    for (int row = 0; row < grid.model()->rowCount(); ++row) {
        QStringList cells;
        for (const char *field : fields) {
            const int column = grid.FindColumn(QLatin1String(field));
            cells << (column < 0 ? QStringLiteral("?") : grid.model()->index(row, column).data().toString());
        }
        rows << cells.join(separator);
    }
    return rows;
}

} // namespace testsupport
