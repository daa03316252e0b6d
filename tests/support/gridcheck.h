#pragma once
// Checks on a data-aware grid as the user sees it (header only: the support library does not
// link the grid).
#include "platform/vcl/dbgrid.h"
#include <QHeaderView>
#include <gtest/gtest.h>

namespace testsupport {

// Every shown column is as wide as its title and its cells need, as the grid's own header and
// cells measure them: nothing is cut.
inline void ExpectNothingCut(vcl::DBGrid &grid)
{
    for (int i = 0; i < grid.ColumnCount(); ++i) {
        if (grid.isColumnHidden(i))
            continue;
        SCOPED_TRACE(grid.objectName().toStdString() + " " + grid.ColumnTitleText(i).toStdString());
        EXPECT_GE(grid.columnWidth(i), grid.horizontalHeader()->sectionSizeHint(i));
        EXPECT_GE(grid.columnWidth(i), grid.sizeHintForColumn(i));
    }
}

} // namespace testsupport
