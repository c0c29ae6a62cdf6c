#pragma once
// The list's rows as a spreadsheet workbook (.xlsx): one sheet "Foglio1",
// a bold header row, one line per row. Cells are text ("@") except on number
// columns (numbers) and date columns (dates); widths follow the content.

#include "controls/list-view/ListRowsModel.h"

#include <QList>
#include <QString>

namespace vlt::sorvane {

// Writes the given rows of the list (view rows, in order) to path; on failure
// returns false with the reason in *error.
bool ScriviFoglio(const QString &path, const ListRowsModel &rows, const QList<int> &viewRows, QString *error);

} // namespace vlt::sorvane
