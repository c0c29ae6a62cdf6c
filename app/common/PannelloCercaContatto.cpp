/*
 * Runs a contact search typed by the user and sends out the chosen row. Typing and the search
 * button both end in CercaCliente, which asks the m_ricerca callback for SQL and values, loads
 * them into the paged model and selects the first match. The table shows that model directly or
 * through the optional title proxy, so a row taken from the view is mapped back before the model
 * is read. The choice leaves as the signal Scelto and a cancel as Annullato; the panel never
 * closes itself.
 */
#include "app/common/PannelloCercaContatto.h"
#include "controls/list-view/WholeCellText.h"

#include "app/common/FormLayer.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/PagedQueryModel.h"
#include "platform/dialogs/Dialogs.h"

#include <QAbstractProxyModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace dialogs = vlt::dialogs;

PannelloCercaContatto::PannelloCercaContatto(vlt::db::Connection &conn, Ricerca ricerca,
                                             QAbstractProxyModel *titoli, QWidget *parent)
    : QGroupBox(parent), lblTestoDaCercare(new QLabel), txtTestoDaCercare(new QLineEdit),
      cmdCerca(new QPushButton), cmdSeleziona(new QPushButton), cmdAnnullaCerca(new QPushButton),
      lstvRisultati(new QTableView), m_risultati(new vlt::db::PagedQueryModel(conn, this)), m_titoli(titoli),
      m_ricerca(std::move(ricerca)) {
    setObjectName(QStringLiteral("fraCercaContatto"));
    txtTestoDaCercare->setObjectName(QStringLiteral("txtTestoDaCercare"));
    cmdCerca->setObjectName(QStringLiteral("cmdCerca"));
    cmdSeleziona->setObjectName(QStringLiteral("cmdSeleziona"));
    cmdAnnullaCerca->setObjectName(QStringLiteral("cmdAnnullaCerca"));
    // In a dialog a push button is auto-default, and Return in the search box would press one of
    // these.
    for (QPushButton *b : {cmdCerca, cmdSeleziona, cmdAnnullaCerca})
        b->setAutoDefault(false);
    lstvRisultati->setObjectName(QStringLiteral("lstvRisultati"));
    lstvRisultati->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstvRisultati->setSelectionMode(QAbstractItemView::SingleSelection);
    lstvRisultati->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstvRisultati->setSortingEnabled(true);
    lstvRisultati->verticalHeader()->hide();
    lstvRisultati->setWordWrap(false);
    vlt::sorvane::showWholeTextOfCutCells(lstvRisultati);
    if (m_titoli) {
        // The panel takes ownership of the proxy. The proxy needs its source before the view shows
        // it, and m_risultati stays the model that searches and reads work on.
        m_titoli->setParent(this);
        m_titoli->setSourceModel(m_risultati);
        lstvRisultati->setModel(m_titoli);
    } else {
        lstvRisultati->setModel(m_risultati);
    }
    auto *cerca = new QGridLayout(this);
    cerca->addWidget(lblTestoDaCercare, 0, 0);
    cerca->addWidget(txtTestoDaCercare, 0, 1);
    cerca->addWidget(cmdCerca, 0, 2);
    cerca->addWidget(lstvRisultati, 1, 0, 1, 3);
    auto *scelta = new QHBoxLayout;
    scelta->addStretch();
    scelta->addWidget(cmdSeleziona);
    scelta->addWidget(cmdAnnullaCerca);
    cerca->addLayout(scelta, 2, 0, 1, 3);
    connect(cmdCerca, &QPushButton::clicked, this, &PannelloCercaContatto::cmdCerca_Click);
    connect(cmdSeleziona, &QPushButton::clicked, this, &PannelloCercaContatto::cmdSeleziona_Click);
    connect(lstvRisultati, &QTableView::doubleClicked, this, &PannelloCercaContatto::cmdSeleziona_Click);
    connect(cmdAnnullaCerca, &QPushButton::clicked, this, &PannelloCercaContatto::Annullato);
    // Typing searches from the second letter on, without a message for no match.
    connect(txtTestoDaCercare, &QLineEdit::textEdited, this, [this](const QString &t) {
        // textEdited comes only from the user's typing, so the clear() in Svuota does not get
        // here. One letter leaves the previous results in place.
        if (t.size() >= 2)
            CercaCliente(t, false);
    });
    CambiaLingua();
}

void PannelloCercaContatto::CambiaLingua() {
    setTitle(LeggiStringaLingua(QStringLiteral("1836")));
    lblTestoDaCercare->setText(LeggiStringaLingua(QStringLiteral("1839")) + QLatin1Char(':'));
    cmdCerca->setText(LeggiStringaLingua(QStringLiteral("1839")));
    cmdSeleziona->setText(LeggiStringaLingua(QStringLiteral("1838")));
    cmdAnnullaCerca->setText(LeggiStringaLingua(QStringLiteral("0472")));
}

void PannelloCercaContatto::Apri() {
    vlt::form::paintField(txtTestoDaCercare, vlt::form::FieldState::Editable);
    txtTestoDaCercare->setFocus();
}

void PannelloCercaContatto::Svuota() {
    txtTestoDaCercare->clear();
    // The condition is never true, so the model keeps a valid query with no rows, and
    // cmdSeleziona_Click then finds nothing to send.
    m_risultati->setQuery(QStringLiteral("SELECT IDContatto FROM Contatti WHERE 1 = 0"));
}

void PannelloCercaContatto::CercaCliente(const QString &testo, bool avvisaSeVuoto) {
    dialogs::ParentWindowScope scope(window());
    const vlt::db::SqlCondition q = m_ricerca(testo);
    m_risultati->setQuery(q.sql, q.values);
    m_risultati->setSort(1, Qt::AscendingOrder);
    // The header arrow is set to match the model's sort, column 1 ascending.
    lstvRisultati->horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder);
    lstvRisultati->setColumnHidden(0, true);
    lstvRisultati->setColumnWidth(1, 230);
    if (m_risultati->rowCount() == 0) {
        if (avvisaSeVuoto)
            dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("0497")), dialogs::Exclamation,
                            kTitoloProgramma);
        return;
    }
    // With the first match current, the select button works at once without a click in the table.
    lstvRisultati->selectRow(0);
}

void PannelloCercaContatto::cmdCerca_Click() {
    dialogs::ParentWindowScope scope(window());
    // Blanks alone count as no text here, but the search below gets the text untrimmed.
    if (txtTestoDaCercare->text().trimmed().isEmpty()) {
        dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("1071")), dialogs::Exclamation, kTitoloProgramma);
        txtTestoDaCercare->setFocus();
        return;
    }
    CercaCliente(txtTestoDaCercare->text(), true);
    // The button moves the focus to the results even after a miss; the search while typing leaves
    // it in the box so that typing can go on.
    lstvRisultati->setFocus();
}

void PannelloCercaContatto::cmdSeleziona_Click() {
    if (m_risultati->rowCount() == 0)
        return;
    QModelIndex cur = lstvRisultati->currentIndex();
    // The view's index belongs to the proxy when there is one, and its row may not be the model's
    // row.
    if (m_titoli)
        cur = m_titoli->mapToSource(cur);
    // An invalid index falls back to row 0, which exists because an empty result returned above.
    const int r = cur.isValid() ? cur.row() : 0;
    QStringList colonne;
    // Hidden columns go out too, so the first text is the key and the second the name.
    for (int c = 0; c < m_risultati->columnCount(); ++c) {
        const QVariant x = m_risultati->value(r, c);
        colonne << (x.isNull() ? QString() : x.toString());
    }
    emit Scelto(colonne);
}
