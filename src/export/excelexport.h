#pragma once
// The Excel exports: the plain export with the columns of the [xls] settings, the fixed detailed
// layout, and the page-by-page export of the order into workbooks made from "tollek.xlt". Each
// fills new workbooks that are saved into the user's workbook folder, named after the order or
// the article, and opened; any failure ends the export with "Failure to run Excel!!!" (or, for a
// template that cannot be used or a workbook that cannot be written, a message naming the file
// and why) and what was written so far is still saved and opened. Workbooks the desktop cannot
// open, or does not answer for in time, stay in their folder, and the user is told where.
#include "settings/messages.h"

#include <QString>
#include <functional>

namespace excel {
class Application;
}

// Fills new workbooks, saves them under the name and opens them (excel::Application), also those
// filled before a failure. A failure is reported with the message `failure` (the spreadsheet
// side), with the database's own text, or naming the template or the workbook file and why.
void RunExcelExport(const QString &name, msg::Id failure, const std::function<void(excel::Application &)> &fill);

// The current article, or every article of the current order (quantities times the article's).
void ExportExcel(bool wholeOrder);
void ExportExcelDetailed(bool wholeOrder);
// Every article of the current order, twenty details per workbook.
void ExportTollek();

// The band text of a pair of opposite edges with band thicknesses a and b: "2V2", "V2  V0.4",
// "V0.4" or "", with the user's decimal separator.
QString TollekBandText(double a, double b);
