#pragma once
// The AutoCAD table of details: the columns the settings choose and the table's formatting.
#include "platform/automation/automation.h"
#include "settings/settings.h"

#include <vector>

// The column records whose value code is above 0, in record order.
std::vector<TAcColumn> UsedTableColumns();
// Sizes the columns and the title and header rows, writes the header captions and aligns every
// cell of each used column. heights.CurRow is the first data row.
void FormatAcadTable(const ax::Object &table, const tparam::TAcTable &heights, const std::vector<TAcColumn> &columns,
                     int count);
