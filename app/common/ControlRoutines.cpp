/*
 * Helpers that work on the widgets their callers hand them. The two that load a recordset keep
 * field 0 as the hidden key of each row, and stop with a message at the first null in the field
 * that gives a row its main text, leaving the rows already added. Those that rewrite typed text
 * read the caret or selection first, because setText moves the caret to the end. Enabling a
 * container descends by recursion through nested frames.
 */
#include "app/common/ControlRoutines.h"

#include "core/database/DataAccess.h"
#include "core/startup/ErrorReport.h"
#include "core/text/Language.h"
#include "core/text/TextRoutines.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>

namespace {
// Widgets that only hold other controls, as frames do.
bool contenitore(const QWidget *w) {
    // QWidget and QFrame are matched by exact class, because every control derives from QWidget
    // and a label even from QFrame. The casts below accept subclasses too.
    const QMetaObject *mo = w->metaObject();
    return mo == &QWidget::staticMetaObject || mo == &QFrame::staticMetaObject ||
           qobject_cast<const QGroupBox *>(w) || qobject_cast<const QTabWidget *>(w) ||
           qobject_cast<const QStackedWidget *>(w) || qobject_cast<const QScrollArea *>(w) ||
           qobject_cast<const QSplitter *>(w);
}
} // namespace

void SelezionaTesto(QWidget *textBox) {
    if (auto *le = qobject_cast<QLineEdit *>(textBox)) {
        if (!le->text().isEmpty()) {
            le->setCursorPosition(0);
            le->selectAll();
        }
    } else if (auto *te = qobject_cast<QTextEdit *>(textBox)) {
        if (!te->document()->isEmpty())
            te->selectAll();
    } else if (auto *pe = qobject_cast<QPlainTextEdit *>(textBox)) {
        if (!pe->document()->isEmpty())
            pe->selectAll();
    }
}

// False means no list, or a recordset that is closed or has no rows. Errors met after the row
// count check are reported but still return true.
bool RiempiListView(vlt::db::Recordset &rs, QTreeWidget *lv) {
    static const QString luogo = QStringLiteral("RiempiListView ");
    if (!lv) {
        MostraErrore(luogo, kErrOggetto, QLatin1String(kTxtOggetto));
        return false;
    }
    // Cleared before the open check, so a closed recordset leaves an empty list, not stale rows.
    lv->clear();
    if (!rs.isOpen()) {
        MostraErrore(luogo, kErrChiuso, QLatin1String(kTxtChiuso));
        return false;
    }
    if (rs.RecordCount() == 0)
        return false;

    lv->setColumnCount(0);
    rs.MoveFirst();
    const int campi = rs.fieldCount();
    // With a single field, campi - 1 would be 0 and the column width below would divide by zero.
    if (campi < 2) {
        MostraErrore(luogo, kErrDivisione, QLatin1String(kTxtDivisione));
        return true;
    }
    QStringList titoli;
    // Field 0 is the key and gets no column, so field i is shown in column i - 1.
    for (int i = 1; i < campi; ++i)
        titoli << rs.fieldName(i);
    lv->setColumnCount(campi - 1);
    lv->setHeaderLabels(titoli);
    lv->header()->setStretchLastSection(false);
    // The last column leaves room for the scroll bar: 300 twips.
    const int larghezza = lv->width() / (campi - 1);
    // A twip is 1/1440 inch, so 300 twips are 20 pixels at 96 dpi. A list 420 wide with four
    // fields gets columns of 140, 140 and 120.
    const int margine = qRound(300.0 * lv->logicalDpiX() / 1440.0);
    for (int i = 0; i < campi - 1; ++i)
        lv->setColumnWidth(i, i == campi - 2 ? qMax(0, larghezza - margine) : larghezza);
    lv->setRootIsDecorated(false);
    lv->setFrameShape(QFrame::NoFrame);

    for (; !rs.isEOF(); rs.MoveNext()) {
        const QVariant testo = rs.value(1);
        // Only a null in the first shown field ends the fill; the rows added so far stay,
        // unsorted. Nulls in later fields become blank cells.
        if (testo.isNull()) {
            MostraErrore(luogo, kErrNull, QLatin1String(kTxtNull));
            return true;
        }
        auto *item = new QTreeWidgetItem(lv);
        item->setText(0, TestoDiValore(testo));
        item->setData(0, Qt::UserRole, rs.value(0));
        for (int f = 2; f < campi; ++f) {
            const QVariant v = rs.value(f);
            item->setText(f - 1, v.isNull() ? QString() : TestoDiValore(v));
        }
    }
    // Sorted by text, so "10" comes before "9".
    lv->sortItems(0, Qt::AscendingOrder);
    return true;
}

void FillComboWhitRecordset(QComboBox *cbo, vlt::db::Recordset &rs, const QString &column, int number) {
    static const QString luogo = QStringLiteral("FillComboWhitRecordset ");
    if (!cbo) {
        MostraErroreBreve(luogo, kErrOggetto, QLatin1String(kTxtOggetto));
        return;
    }
    cbo->clear();
    int campo;
    // A number of 3 gives index 2, and 0 or less gives index 1, the second field. Once a column
    // name is given, the number must be 0; otherwise a message is shown and the combo stays empty.
    if (column.isEmpty())
        campo = number < 1 ? 1 : number - 1;
    else if (number == 0)
        campo = rs.fieldIndex(column);
    else {
        vlt::dialogs::MsgBox(LeggiStringaLingua("0030"), vlt::dialogs::OKOnly, LeggiStringaLingua("0024"));
        return;
    }
    if (!rs.isOpen()) {
        MostraErroreBreve(luogo, kErrChiuso, QLatin1String(kTxtChiuso));
        return;
    }
    rs.MoveFirst();
    if (rs.isEOF())
        return; // no current row: nothing to list, and nothing to say
    // Catches a number past the last field: 5 on a recordset of four fields gives index 4. It
    // comes after the end-of-rows check, so an empty recordset raises no message about the field.
    if (campo < 0 || campo >= rs.fieldCount()) {
        MostraErroreBreve(luogo, kErrCampo, QLatin1String(kTxtCampo));
        return;
    }
    for (; !rs.isEOF(); rs.MoveNext()) {
        const QVariant v = rs.value(campo);
        if (v.isNull()) {
            MostraErroreBreve(luogo, kErrNull, QLatin1String(kTxtNull));
            return;
        }
        cbo->addItem(TestoDiValore(v), rs.value(0));
    }
}

// The box itself carries the state between keystrokes: text before the selection is what was
// typed, and the selected tail is the completion.
int AutoFind(QComboBox *cbo, int keyAscii, bool limitToList) {
    if (!cbo) {
        MostraErrore(QStringLiteral("AutoFind"), kErrOggetto, QLatin1String(kTxtOggetto));
        return 0;
    }
    QLineEdit *le = cbo->lineEdit();
    const QString testo = le ? le->text() : cbo->currentText();
    const bool selezione = le && le->hasSelectedText();
    // The caret is where the selection starts, when there is one.
    const int caret = !le ? int(testo.size()) : (selezione ? le->selectionStart() : le->cursorPosition());

    QString cerca;
    if (keyAscii == 8) {
        // Removing one character from a typed part of at most one leaves nothing to search for, so
        // the choice and the text are both cleared.
        if (caret < 2) {
            cbo->setCurrentIndex(-1);
            if (le)
                le->clear();
            return 0;
        }
        // With "Roma" shown and "ma" selected, the caret is 2 and the search becomes "R": the
        // typed part shrinks by one and the completion is dropped. Without a selection the last
        // character of the text goes.
        cerca = selezione ? testo.left(caret - 1) : testo.left(testo.size() - 1);
    } else if (keyAscii < 32 || keyAscii > 127) {
        // Enter (13) and Esc (27) end here too, consumed with the text unchanged.
        return 0;
    } else {
        const QChar ch{char16_t(keyAscii)};
        // With "ma" selected in "Roma", typing "m" searches for "Rom". Without a selection the
        // character is appended at the end, wherever the caret stands.
        cerca = (selezione ? testo.left(caret) : testo) + ch;
    }

    // This match ignores case, so "ro" finds "Roma" and the box takes the entry's spelling.
    const int trovato = cbo->findText(cerca, Qt::MatchStartsWith);
    // On a miss, a limited list swallows the key; otherwise the key is returned for the box to
    // insert.
    if (trovato < 0)
        return limitToList ? 0 : keyAscii;
    cbo->setCurrentIndex(trovato);
    if (le) {
        // For "Ro" completed to "Roma", the selection starts at 4 with length -2, so the next call
        // finds 2 as its start.
        const QString voce = cbo->itemText(trovato);
        le->setText(voce);
        // Selected backwards so the caret stays after the typed part.
        le->setSelection(int(voce.size()), -(int(voce.size()) - int(cerca.size())));
    }
    return 0;
}

void ApplicaInizialiMaiuscole(QLineEdit *box) {
    if (!box)
        return;
    // A selection is reduced to its start, since setText discards it.
    const int caret = box->hasSelectedText() ? box->selectionStart() : box->cursorPosition();
    const QString text = InizialiMaiuscole(box->text());
    if (text == box->text())
        return; // nothing to rewrite; also ends the loop when called on change
    box->setText(text);
    box->setCursorPosition(caret);
}

void ImpostaIconeListView(QTreeWidget *list, const QList<QIcon> &images, int column) {
    if (!list)
        return;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = list->topLevelItem(i);
        bool ok = false;
        const int n = item->text(column).trimmed().toInt(&ok);
        // Number 1 takes images.at(0). The icon goes on column 0 whichever column held the number.
        if (ok && n >= 1 && n <= images.size())
            item->setIcon(0, images.at(n - 1));
    }
}

void AbilitaControlliContenitore(QWidget *container, bool enabled) {
    if (!container)
        return;
    container->setEnabled(enabled);
    // Each child needs its own call, because Qt keeps an explicitly disabled widget disabled when
    // its parent is enabled again. Enabling therefore also overrides children that were disabled
    // one by one. The parts inside a control that is no container simply follow that control.
    const auto children = container->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *w : children) {
        if (w->isWindow())
            continue; // dialogs owned by the window are not its controls
        if (contenitore(w))
            AbilitaControlliContenitore(w, enabled);
        else
            w->setEnabled(enabled);
    }
}
