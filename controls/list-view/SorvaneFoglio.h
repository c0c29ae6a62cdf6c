#pragma once
// The list's rows as a spreadsheet workbook (.xlsx): sheet "Foglio1", a bold
// header row, one line per row. Cells are text ("@") except on number
// columns (numbers) and date columns (dates); widths follow the content.
// Rows beyond what one sheet holds go on in "Foglio2", "Foglio3" and so on,
// each with its own header row.

#include "controls/list-view/ListRowsModel.h"

#include <QList>
#include <QString>

#include <functional>

namespace vlt::sorvane {

// Rows of data a sheet holds below its header: the format's 1,048,576 rows
// less the header.
inline constexpr int kRigheDatiPerFoglio = 1048575;

// Writes the given rows of the list (view rows, in order) to path; on failure
// returns false with the reason in *error. progress, when given, is told the
// rows written so far and the rows to write, now and then and at the end.
bool ScriviFoglio(const QString &path, const ListRowsModel &rows, const QList<int> &viewRows, QString *error,
                  const std::function<void(qint64 done, qint64 total)> &progress = {},
                  int rowsPerSheet = kRigheDatiPerFoglio);

} // namespace vlt::sorvane
