/*
 * Lists the operations log through a query composed from the filter boxes, shows the detail of one
 * row under the list and prints the listed rows as an HTML table. The constructor builds and
 * connects the controls, then runs the first search itself; later searches started by the user
 * pass the date check first. Each successful search hands a new query to the list control and
 * shows the first row's detail, which a click on another row replaces. Printing reads the model
 * held by the list control and not the filter boxes, so a filter typed since the last search has
 * no effect on it.
 */
#include "app/options/frmVisualizzaLog.h"
#include "app/common/DatePopup.h"
#include "app/common/FormLayer.h"

#include "app/common/ControlRoutines.h"
#include "app/print/SequenzaReport.h"
#include "app/print/StampantePredefinita.h"
#include "app/print/frmStampaReport.h"
#include "controls/html-report/Quorvel_ML.h"
#include "controls/list-view/ListRowsModel.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "core/database/DataAccess.h"
#include "core/register/CondizioniVisibilita.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/RunState.h"
#include "core/text/DateText.h"
#include "core/text/Language.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace vlt;

namespace {

// Captions and log texts enter the report's markup through here, so that a < or & in them is shown
// as a character and not read as part of a tag.
QString html(const QString &t) {
    return t.toHtmlEscaped();
}

// A function-local static: built the first time the default EseguiStampa runs and then shared by
// the viewers opened later in the same process.
print::StampantePredefinita &stampanti() {
    static print::StampantePredefinita s;
    return s;
}

} // namespace

frmVisualizzaLog::frmVisualizzaLog(db::Connection &conn, QWidget *parent, const QString &idProtocollo)
    : QDialog(parent), m_conn(conn) {
    setObjectName(QStringLiteral("frmVisualizzaLog"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(LeggiStringaLingua("FU14"));
    resize(780, 620);
    auto *filtri = new QHBoxLayout;
    txtDataLogDa = new QLineEdit(this);
    cmdDataLogDa = new QToolButton(this);
    txtDataLogA = new QLineEdit(this);
    cmdDataLogA = new QToolButton(this);
    for (QToolButton *b : {cmdDataLogDa, cmdDataLogA})
        b->setText(QStringLiteral(">"));
    for (QLineEdit *t : {txtDataLogDa, txtDataLogA})
        t->setMaximumWidth(100);
    cmbUtentiFiltro = new QComboBox(this);
    cmbUtentiFiltro->setEditable(true);
    cmbUtentiFiltro->setMinimumWidth(140);
    txtTestoFiltro = new QLineEdit(this);
    txtIDProtocolloFiltro = new QLineEdit(idProtocollo, this);
    txtIDProtocolloFiltro->setVisible(false);
    cmdVisualizzaLog = new QPushButton(LeggiStringaLingua("0652"), this);
    filtri->addWidget(new QLabel(LeggiStringaLingua("VL01"), this));
    filtri->addWidget(txtDataLogDa);
    filtri->addWidget(cmdDataLogDa);
    filtri->addWidget(new QLabel(LeggiStringaLingua("1527"), this));
    filtri->addWidget(txtDataLogA);
    filtri->addWidget(cmdDataLogA);
    filtri->addWidget(new QLabel(LeggiStringaLingua("FR24") + QLatin1Char(':'), this));
    filtri->addWidget(cmbUtentiFiltro);
    filtri->addWidget(new QLabel(LeggiStringaLingua("OU03"), this));
    filtri->addWidget(txtTestoFiltro, 1);
    filtri->addWidget(cmdVisualizzaLog);

    sorvaneLogOperazioni = new sorvane::Sorvane8_ML(this);
    sorvaneLogOperazioni->setObjectName(QStringLiteral("sorvaneLogOperazioni"));
    sorvaneLogOperazioni->setMinimumHeight(260);

    Frame1 = new QGroupBox(LeggiStringaLingua("VL02"), this);
    txtData = new QLineEdit(Frame1);
    txtUtente = new QLineEdit(Frame1);
    lblProtocollo = new QLabel(LeggiStringaLingua("FP01"), Frame1);
    txtProtocollo = new QLineEdit(Frame1);
    txtOperazione = new QPlainTextEdit(Frame1);
    // Keeps the entry id of the row on show; cmdProtocollo_Click reads it back from this box, so
    // it must change together with the visible detail.
    txtIDProtocollo = new QLineEdit(Frame1);
    txtIDProtocollo->setVisible(false);
    cmdProtocollo = new QPushButton(QStringLiteral(">"), Frame1);
    cmdProtocollo->setObjectName(QStringLiteral("cmdProtocollo"));
    cmdProtocollo->setVisible(false);
    for (QLineEdit *t : {txtData, txtUtente, txtProtocollo}) {
        t->setReadOnly(true);
        vlt::form::paintField(t, vlt::form::FieldState::Browse);
    }
    txtOperazione->setReadOnly(true);
    txtOperazione->setMaximumHeight(90);
    auto *d = new QGridLayout(Frame1);
    d->addWidget(new QLabel(LeggiStringaLingua("0833"), Frame1), 0, 0);
    d->addWidget(new QLabel(LeggiStringaLingua("FR24"), Frame1), 0, 1);
    d->addWidget(lblProtocollo, 0, 2);
    d->addWidget(txtData, 1, 0);
    d->addWidget(txtUtente, 1, 1);
    d->addWidget(txtProtocollo, 1, 2);
    d->addWidget(cmdProtocollo, 1, 3);
    d->addWidget(new QLabel(LeggiStringaLingua("OU04"), Frame1), 2, 0, 1, 3);
    d->addWidget(txtOperazione, 3, 0, 1, 3);
    lblProtocollo->setVisible(false);
    txtProtocollo->setVisible(false);
    // Has to come after the window title and the text of lblProtocollo are set, because it reads
    // both to name the list and the entry box.
    nominaControlli();

    cmdStampa = new QPushButton(LeggiStringaLingua("OU05"), this);
    cmdEsci = new QPushButton(LeggiStringaLingua("1833"), this);
    auto *fondo = new QHBoxLayout;
    fondo->addWidget(cmdStampa);
    fondo->addStretch();
    fondo->addWidget(cmdEsci);
    auto *l = new QVBoxLayout(this);
    l->addLayout(filtri);
    l->addWidget(sorvaneLogOperazioni, 1);
    l->addWidget(Frame1);
    l->addLayout(fondo);

    connect(cmdVisualizzaLog, &QPushButton::clicked, this, &frmVisualizzaLog::cmdVisualizzaLog_Click);
    connect(cmdStampa, &QPushButton::clicked, this, &frmVisualizzaLog::cmdStampa_Click);
    connect(cmdEsci, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdProtocollo, &QPushButton::clicked, this, &frmVisualizzaLog::cmdProtocollo_Click);
    connect(cmdDataLogDa, &QToolButton::clicked, this, [this] { ScegliData(txtDataLogDa, cmdDataLogDa); });
    connect(cmdDataLogA, &QToolButton::clicked, this, [this] { ScegliData(txtDataLogA, cmdDataLogA); });
    // The activated signal comes from a choice made by the user, not from setCurrentIndex, so
    // filling and resetting the box further down starts no search.
    connect(cmbUtentiFiltro, &QComboBox::activated, this, &frmVisualizzaLog::cmdVisualizzaLog_Click);
    connect(txtTestoFiltro, &QLineEdit::returnPressed, this, &frmVisualizzaLog::cmdVisualizzaLog_Click);
    // The row's tag holds the IDOperazione that the detail query takes as its parameter; the first
    // row is read by the same role after a search.
    connect(sorvaneLogOperazioni, &sorvane::Sorvane8_ML::ClickListItem, this,
            [this](const QModelIndex &i) { VisualizzaDettaglioLog(i.data(sorvane::TagRole).toLongLong()); });
    EseguiStampa = [this](const print::RichiestaReport &r) {
        print::EseguiReport(print::frmStampaReport::Istanza(stampanti()), r);
    };

    db::Recordset utenti =
        m_conn.query(QStringLiteral("SELECT IDUtente, UserID FROM Utenti ORDER BY UserID"));
    FillComboWhitRecordset(cmbUtentiFiltro, utenti, QString(), 0);
    // Both the selection and the edit text are emptied because Filtro reads currentText: a name
    // left in the box would narrow the first search to that user.
    cmbUtentiFiltro->setCurrentIndex(-1);
    cmbUtentiFiltro->setEditText(QString());
    VisualizzaLogOperazioni();
}

frmVisualizzaLog::~frmVisualizzaLog() = default;

// Screen readers hear each box by the caption beside or above it; the date
// pickers as their box and the calendar, as in the register's filter.
void frmVisualizzaLog::nominaControlli() {
    const QString dal = LeggiStringaLingua("VL01");
    const QString al = dal + QStringLiteral(" ... ") + LeggiStringaLingua("1527");
    const QString calendario = QStringLiteral(" - ") + LeggiStringaLingua("AC01");
    vlt::form::setAccessibleNames({
        {txtDataLogDa, dal},
        {cmdDataLogDa, dal + calendario},
        {txtDataLogA, al},
        {cmdDataLogA, al + calendario},
        // Told apart from the operation's user in the detail below.
        {cmbUtentiFiltro, LeggiStringaLingua("FR24") + QStringLiteral(" - ") + LeggiStringaLingua("FP08")},
        {txtTestoFiltro, LeggiStringaLingua("OU03")},
        {sorvaneLogOperazioni, windowTitle()},
        {txtData, LeggiStringaLingua("0833")},
        {txtUtente, LeggiStringaLingua("FR24")},
        {txtProtocollo, lblProtocollo->text()},
        {txtOperazione, LeggiStringaLingua("OU04")},
        {cmdProtocollo, LeggiStringaLingua("KB01")},
    });
    cmdProtocollo->setToolTip(LeggiStringaLingua("KB01"));
}

// The braces fill FiltroLog by position, so this order must follow the order of its fields. The
// user is taken as text, not as the id of the chosen item, so a name typed by hand counts like one
// picked from the list.
FiltroLog frmVisualizzaLog::Filtro() const {
    FiltroLog f{txtDataLogDa->text(),   txtDataLogA->text(),           cmbUtentiFiltro->currentText(),
                txtTestoFiltro->text(), txtIDProtocolloFiltro->text(), {}};
    // An entry's own log is open to whoever sees the entry, not only to
    // those with the log's right: the cases he may not see stay unnamed.
    if (!f.idProtocollo.isEmpty())
        f.praticheVisibili = CondizioneBarraPratiche(m_conn, Stato().IDUtenteCorrente);
    return f;
}

void frmVisualizzaLog::ScegliData(QLineEdit *box, QToolButton *pulsante) {
    const QDate giorno = DatePopup::pick(pulsante, box, LeggiDataLog(box->text()));
    // An invalid date from the picker leaves the box as it was. The search depends on the box
    // having text, not on a new date: with a date already there it runs again, with an empty box
    // nothing happens.
    if (giorno.isValid())
        box->setText(QLocale().toString(giorno, FormatoDataBreve()));
    if (!box->text().isEmpty())
        cmdVisualizzaLog_Click();
}

void frmVisualizzaLog::cmdVisualizzaLog_Click() {
    int campo = 0;
    // An empty key means the dates passed. Otherwise it names the message to show, and campo tells
    // which box gets the focus: 0 the first date, any other value the second. The list keeps its
    // rows, since the search is not reached.
    const QString chiave = ControllaDateLog(Filtro(), &campo);
    if (!chiave.isEmpty()) {
        dialogs::ParentWindowScope finestra(this);
        dialogs::MsgBox(LeggiStringaLingua(chiave), dialogs::Exclamation, LeggiStringaLingua("0014"));
        (campo == 0 ? txtDataLogDa : txtDataLogA)->setFocus();
        return;
    }
    VisualizzaLogOperazioni();
}

void frmVisualizzaLog::VisualizzaLogOperazioni() {
    const QueryLog q = ComponiQueryLog(Filtro());
    sorvane::Sorvane8_ML *s = sorvaneLogOperazioni;
    s->CambiaLingua(CartellaProgramma());
    // The steps from here on depend on their order: the recordset must be open before it can be
    // sorted, and widths, captions and formats are set on the columns before PopulateList fills
    // the rows.
    if (!s->setRst(m_conn, q.select, q.valori)) {
        dialogs::ParentWindowScope finestra(this);
        MostraErroreDatabase(QStringLiteral("VisualizzaLogOperazioni "), m_conn, true);
        return;
    }
    // Column 1 is the date and time, so descending order puts the newest operation in row 0, the
    // one whose detail is shown at the end.
    s->rst()->setSort(1, Qt::DescendingOrder);
    s->Init_class(kTitoloProgramma);
    if (s->Columns(1)) {
        s->Columns(1)->Larghezza = 2300;
        s->Columns(1)->Intestazione = LeggiStringaLingua("0833");
        s->Columns(1)->TipoCampo = 2;
        // In this pattern mm is the month and nn the minutes, unlike the Qt patterns used for the
        // detail and the report, where MM is the month and mm the minutes. The two notations can't
        // be exchanged.
        s->Columns(1)->Formattazione = QStringLiteral("dd/mm/yyyy hh:nn:ss");
    }
    if (s->Columns(2))
        s->Columns(2)->Larghezza = 1500;
    if (s->Columns(3))
        s->Columns(3)->Larghezza = 6300;
    s->PopulateList();
    // A detail left from before would be a row the list no longer holds
    // (another entry's, or one naming a case this user may not see).
    if (s->righe()->rowCount() > 0)
        VisualizzaDettaglioLog(s->righe()->data(s->righe()->index(0, 0), sorvane::TagRole).toLongLong());
    else
        svuotaDettaglio();
}

// The hidden id is cleared with the visible boxes: an empty text converts to 0, so
// cmdProtocollo_Click has no entry to open.
void frmVisualizzaLog::svuotaDettaglio() {
    for (QLineEdit *t : {txtData, txtUtente, txtIDProtocollo, txtProtocollo})
        t->clear();
    txtOperazione->clear();
    txtProtocollo->setVisible(false);
    lblProtocollo->setVisible(false);
    cmdProtocollo->setVisible(false);
}

void frmVisualizzaLog::VisualizzaDettaglioLog(qint64 IDOperazione) {
    db::Recordset r = m_conn.query(SelectDettaglioLog(), {IDOperazione});
    // Two cases end here. If the recordset isn't open the query failed, and the database error is
    // shown; if it is open, the id simply matched no row and the method returns without a message.
    if (!r.hasCurrent()) {
        if (!r.isOpen()) {
            dialogs::ParentWindowScope finestra(this);
            MostraErroreDatabase(QStringLiteral("VisualizzaDettaglioLog "), m_conn, true);
        }
        return;
    }
    // As the list shows it.
    txtData->setText(LeggiDataOraTesto(r.value(QStringLiteral("DataOra")).toString())
                         .toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    txtOperazione->setPlainText(Nz(r.value(QStringLiteral("Operazione"))).toString());
    txtUtente->setText(Nz(r.value(QStringLiteral("UserID"))).toString());
    txtIDProtocollo->setText(Nz(r.value(QStringLiteral("IDProtocollo"))).toString());
    const QVariant numero = r.value(QStringLiteral("NumProtocollo"));
    // A null number marks an operation tied to no entry: caption, box and button are hidden
    // together. Otherwise number 125 gives "125 del " followed by the short date. The button also
    // needs an opener, as without one it would do nothing.
    const bool voce = !numero.isNull();
    if (voce)
        txtProtocollo->setText(numero.toString() + QStringLiteral(" del ") +
                               TestoDataBreve(r.value(QStringLiteral("DataProtocollo"))));
    txtProtocollo->setVisible(voce);
    lblProtocollo->setVisible(voce);
    cmdProtocollo->setVisible(voce && m_apriProtocollo);
}

void frmVisualizzaLog::ImpostaApriProtocollo(ApriProtocollo f) {
    m_apriProtocollo = std::move(f);
    // The constructor has already shown the first row's detail, at a time when no opener was set,
    // so the button must be decided again here. isVisibleTo is used because isVisible is false for
    // every child until the dialog itself is on screen.
    cmdProtocollo->setVisible(txtProtocollo->isVisibleTo(Frame1) && m_apriProtocollo);
}

void frmVisualizzaLog::cmdProtocollo_Click() {
    // toInt gives 0 for an empty or non-numeric text, so the test on id also covers a row without
    // an entry.
    const int id = txtIDProtocollo->text().toInt();
    if (!m_apriProtocollo || id <= 0)
        return;
    // Out of the way first: the register shows behind a modal viewer.
    hide();
    m_apriProtocollo(id);
    accept();
}

void frmVisualizzaLog::cmdStampa_Click() {
    db::PagedQueryModel *m = sorvaneLogOperazioni->rst();
    if (!m || m->rowCount() == 0)
        return;
    // Read once, so that the total announced to the report and the point where the rows stop are
    // the same number.
    const int n = m->rowCount();
    // The position is shared through a pointer because the lambda that advances it outlives this
    // call and may be copied: all copies then continue from the same row. A plain int captured by
    // value could not be advanced in a lambda that isn't mutable.
    auto riga = std::make_shared<int>(0);
    print::RichiestaReport r;
    r.chiaveTitolo = QStringLiteral("FU14");
    r.uscita = print::RichiestaReport::Uscita::Anteprima;
    r.finestraChiamante = this;
    r.totaleUnita = n;
    // The four pieces must balance: the page heading opens the table that the page footer closes,
    // and the report heading opens the html and body that the report footer closes. A column added
    // to the heading needs a cell in prossimaUnita too.
    r.impostaPagina = [](quorvel::Quorvel_ML &q) {
        q.setIntestazione(QStringLiteral("<html><body><h3>") + html(LeggiStringaLingua("FU14")) +
                          QStringLiteral("</h3>"));
        q.setIntestazionePagina(
            QStringLiteral("<table width=\"100%\" border=\"1\" cellspacing=\"0\"><tr><th>") +
            html(LeggiStringaLingua("0833")) +
            QStringLiteral("</th><th>UserID</th><th>Operazione</th></tr>"));
        q.setIntestazionePaginaInf(QStringLiteral("</table>"));
        q.setIntestazioneInf(QStringLiteral("</body></html>"));
    };
    // The rows are read in blocks as the report takes them.
    r.prossimaUnita = [m, n, riga](QString *unita) {
        // False tells the report that the rows are finished. With n = 3 the calls give rows 0, 1
        // and 2, and the fourth returns false.
        if (*riga >= n)
            return false;
        // The three texts go to a single arg call, which replaces the markers in one pass. With
        // chained calls, a "%2" inside a logged text would be taken for a marker and filled with
        // the next value.
        const int i = (*riga)++;
        *unita = QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td></tr>")
                     .arg(html(LeggiDataOraTesto(m->data(m->index(i, 1)).toString())
                                   .toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))),
                          html(m->data(m->index(i, 2)).toString()), html(m->data(m->index(i, 3)).toString()));
        return true;
    };
    EseguiStampa(r);
}
