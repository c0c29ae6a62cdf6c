/*
 * Exports list rows to an .xlsx workbook through libxlsxwriter. The workbook is created first,
 * then its formats, then a first sheet with its header; each cell with text goes out as number,
 * date or text, by its column's tipoCampo and by whether its value can be read that way. Column
 * widths gather over all sheets while cells are written, so they are applied only after the last
 * row. workbook_close ends each path past creation, because it releases the workbook together with
 * its sheets and formats.
 */
#include "controls/list-view/SorvaneFoglio.h"

#include "controls/list-view/SorvaneTesti.h"

#include <QLocale>
#include <xlsxwriter.h>

#include <algorithm>

namespace vlt::sorvane {

namespace {

constexpr double kMinWidth = 6;
constexpr double kMaxWidth = 100;

struct Formats {
    lxw_format *text = nullptr, *textRight = nullptr;
    lxw_format *head = nullptr, *headRight = nullptr;
    lxw_format *number = nullptr, *numberRight = nullptr;
    lxw_format *date = nullptr, *dateRight = nullptr;
    lxw_format *dateTime = nullptr, *dateTimeRight = nullptr;
};

// The workbook owns the returned format and frees it on close, so nothing here deletes it. A null
// numFormat leaves the General number format.
lxw_format *fmt(lxw_workbook *wb, const char *numFormat, bool right, bool bold = false) {
    lxw_format *f = workbook_add_format(wb);
    if (numFormat)
        format_set_num_format(f, numFormat);
    if (right)
        format_set_align(f, LXW_ALIGN_RIGHT);
    if (bold)
        format_set_bold(f);
    return f;
}

// Months and days count from 1 on both sides, so they pass unchanged; milliseconds are dropped.
lxw_datetime toLxw(const QDateTime &dt) {
    return lxw_datetime{dt.date().year(), dt.date().month(),  dt.date().day(),
                        dt.time().hour(), dt.time().minute(), double(dt.time().second())};
}

// A number cell's value: the stored number, else the shown text read as one.
bool numberOf(const QVariant &stored, const QString &text, double *out) {
    bool ok = false;
    // A stored number is taken as it is, so rounding done for display does not reach the cell.
    // Other types go by their text in the default locale: with a decimal comma, "12,5" gives 12.5.
    switch (stored.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        *out = stored.toDouble();
        return true;
    default:
        break;
    }
    *out = QLocale().toDouble(text, &ok);
    return ok;
}

} // namespace

bool ScriviFoglio(const QString &path, const ListRowsModel &rows, const QList<int> &viewRows, QString *error,
                  const std::function<void(qint64, qint64)> &progress, int rowsPerSheet) {
    static_assert(kRigheDatiPerFoglio == LXW_ROW_MAX - 1);
    // Zero or a negative limit becomes 1, so a sheet takes at least one data row.
    rowsPerSheet = std::clamp(rowsPerSheet, 1, kRigheDatiPerFoglio);
    const QByteArray file = path.toLocal8Bit();
    lxw_workbook *wb = workbook_new(file.constData());
    if (!wb) {
        *error = QStringLiteral("cannot create %1").arg(path);
        return false;
    }
    Formats f;
    f.text = fmt(wb, "@", false);
    f.textRight = fmt(wb, "@", true);
    f.head = fmt(wb, "@", false, true);
    f.headRight = fmt(wb, "@", true, true);
    f.number = nullptr; // General
    f.numberRight = fmt(wb, nullptr, true);
    f.date = fmt(wb, "dd/mm/yyyy", false);
    f.dateRight = fmt(wb, "dd/mm/yyyy", true);
    f.dateTime = fmt(wb, "dd/mm/yyyy hh:mm:ss", false);
    f.dateTimeRight = fmt(wb, "dd/mm/yyyy hh:mm:ss", true);

    const QList<ListHeader> &headers = rows.headers();
    const int cols = int(headers.size());
    QList<double> widths(cols, kMinWidth);
    // Two characters of margin, held between the two limits: 3 characters give 5, so the width
    // stays 6; 20 give 22; 150 give 100.
    auto widen = [&](int c, int chars) { widths[c] = std::max(widths[c], std::min(kMaxWidth, chars + 2.0)); };

    // A sheet with its header row.
    QList<lxw_worksheet *> sheets;
    auto newSheet = [&]() -> lxw_worksheet * {
        const QByteArray name = "Foglio" + QByteArray::number(sheets.size() + 1);
        lxw_worksheet *ws = workbook_add_worksheet(wb, name.constData());
        if (!ws)
            return nullptr;
        // Appended only after success, so sheets.size() + 1 in noSheet names the sheet that could
        // not be added.
        sheets << ws;
        for (int c = 0; c < cols; ++c) {
            const ListHeader &h = headers.at(c);
            const QByteArray t = h.text.toUtf8();
            worksheet_write_string(ws, 0, lxw_col_t(c), t.constData(),
                                   h.alignment == 1 ? f.headRight : f.head);
            widen(c, int(h.text.size()));
        }
        return ws;
    };
    auto noSheet = [&]() {
        workbook_close(wb);
        *error = QStringLiteral("cannot add sheet %1 to %2").arg(sheets.size() + 1).arg(path);
        return false;
    };
    // Made before the loop, so an empty viewRows still gives a sheet with its header.
    lxw_worksheet *ws = newSheet();
    if (!ws)
        return noSheet();

    const qint64 total = viewRows.size();
    qint64 done = 0;
    lxw_row_t r = 1;
    for (int v : viewRows) {
        // Row 0 is the header, so data fills rows 1 to rowsPerSheet. With a limit of 2, five rows
        // make three sheets of 2, 2 and 1.
        if (r > lxw_row_t(rowsPerSheet)) {
            if (!(ws = newSheet()))
                return noSheet();
            r = 1;
        }
        for (int c = 0; c < cols; ++c) {
            const ListHeader &h = headers.at(c);
            const bool right = c > 0 && h.alignment == 1;
            const QString text = rows.data(rows.index(v, c), TextRole).toString().trimmed();
            const QVariant stored = rows.data(rows.index(v, c), ValueRole);
            if (text.isEmpty())
                continue;
            double n = 0;
            const QDateTime dt = h.tipoCampo == 2 ? DataMemorizzata(stored) : QDateTime();
            // A value in a number column that cannot be read as a number falls through to the text
            // branch, as does an invalid date.
            if (h.tipoCampo == 1 && numberOf(stored, text, &n)) {
                worksheet_write_number(ws, r, lxw_col_t(c), n, right ? f.numberRight : f.number);
                widen(c, int(text.size()));
            } else if (dt.isValid()) {
                const bool withTime = dt.time() != QTime(0, 0);
                lxw_datetime x = toLxw(dt);
                worksheet_write_datetime(ws, r, lxw_col_t(c), &x,
                                         withTime ? (right ? f.dateTimeRight : f.dateTime)
                                                  : (right ? f.dateRight : f.date));
                // Lengths of the two date formats as shown: "dd/mm/yyyy hh:mm:ss" takes 19
                // characters, "dd/mm/yyyy" 10.
                widen(c, withTime ? 19 : 10);
            } else {
                const QByteArray t = text.toUtf8();
                worksheet_write_string(ws, r, lxw_col_t(c), t.constData(), right ? f.textRight : f.text);
                widen(c, int(text.size()));
            }
        }
        ++r;
        // With 2,500 rows this reports 1,000 and 2,000, and the call after the loop reports 2,500.
        if (progress && ++done % 1000 == 0)
            progress(done, total);
    }
    if (progress)
        progress(total, total);
    // Number columns are General; every other cell of the sheet is text.
    for (lxw_worksheet *s : std::as_const(sheets)) {
        for (int c = 0; c < cols; ++c)
            worksheet_set_column(s, lxw_col_t(c), lxw_col_t(c), widths.at(c),
                                 headers.at(c).tipoCampo == 1 ? nullptr : f.text);
        // Covers the columns right of the data; the guard avoids a range that would start past the
        // last column.
        if (cols < LXW_COL_MAX)
            worksheet_set_column(s, lxw_col_t(cols), LXW_COL_MAX - 1, LXW_DEF_COL_WIDTH, f.text);
    }

    // The file is assembled here, so a failure such as a full disk shows only now. wb is freed
    // even on error and must not be used afterwards.
    const lxw_error e = workbook_close(wb);
    if (e != LXW_NO_ERROR) {
        *error = QString::fromUtf8(lxw_strerror(e));
        return false;
    }
    return true;
}

} // namespace vlt::sorvane
