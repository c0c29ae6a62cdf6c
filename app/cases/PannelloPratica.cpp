/*
 * Shows one case as a form bound to a record bar and carries it through editing, saving,
 * cancelling and deletion. The bar's signals switch the panel between browse and edit, while hooks
 * handed to the bar take the case number, check visibility and assign the folder inside the save
 * or the delete. Documents given to a case that has no folder yet wait in a staging folder,
 * m_staging, and move once the row is saved. Bound boxes hold the stored values, some of them
 * hidden behind labels and pickers that must be kept in step. CollegaBarra binds the table after
 * construction.
 */
#include "app/cases/PannelloPratica.h"
#include "app/common/FinestreCondivise.h"

#include "app/common/DatePopup.h"
#include "app/common/FinestraModale.h"
#include "app/common/FormLayer.h"
#include "app/common/PannelloDocumenti.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "controls/type-ahead/Miravex8_ML.h"
#include "core/database/DataAccess.h"
#include "core/files/RecordFolders.h"
#include "core/files/StagedDocuments.h"
#include "core/register/CondizioniVisibilita.h"
#include "core/register/NumerazioneProtocolli.h"
#include "core/register/VisibilitaSalvataggio.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/shell/Shell.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QToolButton>
#include <QUrl>

using namespace vlt;
using form::BoxKind;

namespace {
// Serves both as the panel's object name and as the name by which CollegaBarra makes the data
// source active, so the two uses must stay equal.
const QString kContenitore = QStringLiteral("fraPratica");

// Ties each box number to its column in Pratiche. The five rows that end in true are the same five
// that disponiNote hides: their values are shown and changed through labels, pickers and the note
// fields, so code must write the box as well as what the user sees.
const QList<form::BoundBox> kCaselle = {
    {PannelloPratica::CasellaIDContatto, QStringLiteral("IDContatto"), BoxKind::Line, 12, true},
    {PannelloPratica::CasellaDescrizione, QStringLiteral("Descrizione"), BoxKind::Lines, 0, true},
    {PannelloPratica::CasellaTitolo, QStringLiteral("Titolo"), BoxKind::Line, 100, false},
    {PannelloPratica::CasellaIDUtente, QStringLiteral("IDUtente"), BoxKind::Line, 0, true},
    {PannelloPratica::CasellaIDPratica, QStringLiteral("IDPratica"), BoxKind::Line, 0, false},
    {PannelloPratica::CasellaDataApertura, QStringLiteral("DataApertura"), BoxKind::Line, 0, false},
    {PannelloPratica::CasellaCartellaFile, QStringLiteral("CartellaFile"), BoxKind::Line, 0, true},
    {PannelloPratica::CasellaDataChiusura, QStringLiteral("DataChiusura"), BoxKind::Line, 0, false},
    {PannelloPratica::CasellaIDSettore, QStringLiteral("IDSettore"), BoxKind::Line, 0, true},
    {PannelloPratica::CasellaNumPraticaSecondario, QStringLiteral("NumPraticaSecondario"), BoxKind::Line, 50,
     false},
};

// Reads a bound box whatever its kind, since the memo is a multi-line widget and casella returns
// null for it. A null widget fails both casts and gives an empty string.
QString testoDi(QWidget *w) {
    if (auto *l = qobject_cast<QLineEdit *>(w))
        return l->text();
    if (auto *t = qobject_cast<QPlainTextEdit *>(w))
        return t->toPlainText();
    return {};
}
} // namespace

// The order of these calls matters. costruisci makes the widgets that the others connect or
// caption, and collegaDocumenti makes the two folder buttons that CambiaLingua names.
// collegaEventi also has to precede collegaDocumenti: Qt runs the slots of a signal in the order
// they were connected, and the documents' slots read m_staging and m_consultazione after the first
// set has updated them.
PannelloPratica::PannelloPratica(db::Connection &conn, rekalon::Rekalon8_ML *bar, QWidget *parent)
    : QGroupBox(parent), m_conn(conn), m_bar(bar) {
    setObjectName(kContenitore);
    setProperty("Frame", true);
    m_dossiers = Stato().CartellaDocumenti + QLatin1Char('/') + kCartellaDossiers;
    // May be empty here; radiceStaging then picks a folder the first time one is needed.
    m_temp = Stato().CartellaTemp;
    costruisci();
    collegaEventi();
    collegaDocumenti();
    CambiaLingua();
}

void PannelloPratica::costruisci() {
    m_caselle = form::makeBoxes(this, QStringLiteral("txtCasellaInserimento"), kCaselle);
    m_caselle.value(CasellaDescrizione)->setProperty("vltCrLf", true);
    chkPraticaChiusa =
        form::makeBound<QCheckBox>(this, QStringLiteral("chkPraticaChiusa"), QStringLiteral("Chiusa"));
    txtNoteTrattativa = form::make<QPlainTextEdit>(this, QStringLiteral("txtNoteTrattativa"));
    txtNoteTrattativa->setReadOnly(true);
    // The filter sits on the viewport because a text edit receives its mouse events there, not on
    // the outer widget; eventFilter compares against the same viewport.
    txtNoteTrattativa->viewport()->installEventFilter(this); // a double-click opens it large
    txtNuovaNotaTrattativa = form::make<QPlainTextEdit>(this, QStringLiteral("txtNuovaNotaTrattativa"), true);
    txtNuovaNotaTrattativa->setMaximumHeight(90);
    lblSettorePratica = form::make<QLabel>(this, QStringLiteral("lblSettorePratica"));
    lblUtentePratica = form::make<QLabel>(this, QStringLiteral("lblUtentePratica"));
    lblUtentePratica->installEventFilter(this);
    lblPraticaChiusaIl = form::make<QLabel>(this, QStringLiteral("lblPraticaChiusaIl"), true);
    cmdPraticaSettore = form::make<QToolButton>(this, QStringLiteral("cmdPraticaSettore"));
    cmdUtentePratica = form::make<QToolButton>(this, QStringLiteral("cmdUtentePratica"));
    cmdUtentePratica->setText(QStringLiteral("..."));
    miravexContatti = form::make<miravex::Miravex8_ML>(this, QStringLiteral("miravexContatti"));
    miravexContatti->setConnection(m_conn);
    miravexContatti->Init_class(QStringLiteral("IDContatto, Contatto, Comune"),
                                QStringLiteral("NomeCognomeContatti"), QStringLiteral("Contatto"));
    lblContatto = form::make<QLabel>(this, QStringLiteral("lblContatto"));
    cmdCercaClientePerFiltro = form::make<QToolButton>(this, QStringLiteral("cmdCercaClientePerFiltro"));
    cmdCercaClientePerFiltro->setIcon(QIcon::fromTheme(QStringLiteral("edit-find")));
    // A desktop theme without this icon would leave the button blank, so it falls back to a text.
    if (cmdCercaClientePerFiltro->icon().isNull())
        cmdCercaClientePerFiltro->setText(QStringLiteral("…"));
    // The calendar buttons are made for existing boxes, so makeBoxes has to come first.
    cmdDataAperturaPratica =
        DatePopup::forBox(casella(CasellaDataApertura), QStringLiteral("DataAperturaPratica"));
    cmdDataChiusuraPratica =
        DatePopup::forBox(casella(CasellaDataChiusura), QStringLiteral("DataChiusuraPratica"));
    disponi();
}

// A box's caption, captioned by CambiaLingua.
QLabel *PannelloPratica::etichetta(int numero) {
    // Labels are stored under a box number so that CambiaLingua can find them again. Calling this
    // twice for one number would replace the first label in the map, and that one would no longer
    // be captioned.
    auto *l = new QLabel(this);
    m_etichette.insert(numero, l);
    return l;
}

// Lays out the fields in rows 0 to 4 of the grid, four columns wide, then hands the next free row
// to disponiNote. A value with several widgets, such as the closing date with its caption and
// calendar button, shares one cell through a nested layout.
void PannelloPratica::disponi() {
    auto *g = new QGridLayout(this);
    int r = 0;
    g->addWidget(etichetta(CasellaIDPratica), r, 0);
    g->addWidget(casella(CasellaIDPratica), r, 1);
    g->addWidget(etichetta(CasellaDataApertura), r, 2);
    g->addLayout(form::cell({{casella(CasellaDataApertura), 1}, {cmdDataAperturaPratica}}), r, 3);
    ++r;
    g->addWidget(etichetta(CasellaTitolo), r, 0);
    g->addWidget(casella(CasellaTitolo), r, 1, 1, 3);
    ++r;
    g->addWidget(etichetta(CasellaNumPraticaSecondario), r, 0);
    g->addWidget(casella(CasellaNumPraticaSecondario), r, 1);
    g->addWidget(chkPraticaChiusa, r, 2);
    auto *chiusura = new QHBoxLayout;
    chiusura->addWidget(etichetta(CasellaDataChiusura));
    chiusura->addWidget(casella(CasellaDataChiusura), 1);
    // The closing date carries its time too.
    casella(CasellaDataChiusura)
        ->setMinimumWidth(casella(CasellaDataChiusura)
                              ->fontMetrics()
                              .horizontalAdvance(QStringLiteral("00/00/0000 00:00:00")) +
                          16);
    chiusura->addWidget(cmdDataChiusuraPratica);
    g->addLayout(chiusura, r, 3);
    ++r;
    auto *settore = new QHBoxLayout;
    settore->addWidget(lblSettorePratica, 1);
    settore->addWidget(cmdPraticaSettore);
    g->addWidget(etichetta(CasellaIDSettore), r, 0);
    g->addLayout(settore, r, 1);
    auto *utente = new QHBoxLayout;
    utente->addWidget(lblUtentePratica, 1);
    utente->addWidget(cmdUtentePratica);
    g->addWidget(etichetta(CasellaIDUtente), r, 2);
    g->addLayout(utente, r, 3);
    ++r;
    g->addWidget(lblContatto, r, 0);
    g->addLayout(form::cell({{miravexContatti, 1}, {cmdCercaClientePerFiltro}}), r, 1, 1, 3);
    mostraSceltaContatto(false);
    disponiNote(g, r + 1);
    // Comes last because browse mode hides the new-note label, which disponiNote has just created
    // and put in the map.
    modoConsultazione();
}

// The history, the closing line and the new note below the fields; the
// documents beside them all.
void PannelloPratica::disponiNote(QGridLayout *g, int r) {
    // The memo's box number lends its label to the visible history, since the memo box itself
    // stays hidden.
    lblStoria = etichetta(CasellaDescrizione);
    lblStoria->setObjectName(QStringLiteral("lbl_41"));
    lblStoria->installEventFilter(this);
    g->addWidget(lblStoria, r, 0, 1, 4);
    ++r;
    g->addWidget(txtNoteTrattativa, r, 0, 1, 4);
    // The history is the one row that takes spare height, so enlarging the window gives room to
    // the notes rather than to the fields.
    g->setRowStretch(r, 1);
    ++r;
    g->addWidget(lblPraticaChiusaIl, r, 0, 1, 4);
    ++r;
    g->addWidget(etichetta(CasellaCartellaFile), r, 0, 1, 4); // the new-note label
    ++r;
    g->addWidget(txtNuovaNotaTrattativa, r, 0, 1, 4);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    fraDocumentiPratica = new PannelloDocumenti(ConfigurazionePratica(), this);
    fraDocumentiPratica->setObjectName(QStringLiteral("fraDocumentiPratica"));
    // Spans all rows used so far. With r starting at 5, the history label is in row 5, the history
    // in 6, the closing line in 7, the new-note label in 8 and the new note in 9, so r + 1 gives
    // 10 rows, 0 to 9.
    g->addWidget(fraDocumentiPratica, 0, 4, r + 1, 1);
    g->setColumnStretch(4, 2);
    m_etichette.value(CasellaCartellaFile)->hide();
    // The hidden boxes share cell 0,0 and take no room there. They must go on existing, because
    // the save checks, the pickers and the labels read and write the stored values through them.
    for (int n :
         {CasellaIDContatto, CasellaDescrizione, CasellaIDUtente, CasellaCartellaFile, CasellaIDSettore})
        if (QWidget *w = m_caselle.value(n))
            g->addWidget(w, 0, 0), w->hide();
    // Tab reads the fields row by row, then the notes, then the documents
    // beside them.
    form::tabOrder({casella(CasellaIDPratica), casella(CasellaDataApertura), cmdDataAperturaPratica,
                    casella(CasellaTitolo), casella(CasellaNumPraticaSecondario), chkPraticaChiusa,
                    casella(CasellaDataChiusura), cmdDataChiusuraPratica, cmdPraticaSettore, cmdUtentePratica,
                    miravexContatti, cmdCercaClientePerFiltro, txtNoteTrattativa, txtNuovaNotaTrattativa,
                    fraDocumentiPratica});
}

// Needs the complete panel, the folder buttons of collegaDocumenti included. The number of the
// hidden folder box captions the new note and that of the memo box captions the history, as the
// labels were created in disponiNote.
void PannelloPratica::CambiaLingua() {
    setTitle(LeggiStringaLingua("FR01"));
    m_etichette.value(CasellaIDPratica)->setText(LeggiStringaLingua("0629"));
    m_etichette.value(CasellaDataApertura)->setText(LeggiStringaLingua("0631"));
    // The asterisk marks a required field: convalida refuses a case whose title is blank.
    m_etichette.value(CasellaTitolo)->setText(LeggiStringaLingua("0630") + QLatin1Char('*'));
    m_etichette.value(CasellaNumPraticaSecondario)->setText(LeggiStringaLingua("0634"));
    m_etichette.value(CasellaDataChiusura)->setText(LeggiStringaLingua("0632"));
    m_etichette.value(CasellaIDSettore)->setText(LeggiStringaLingua("0633") + QLatin1Char(':'));
    m_etichette.value(CasellaIDUtente)->setText(LeggiStringaLingua("FR24") + QLatin1Char(':'));
    m_etichette.value(CasellaDescrizione)->setText(LeggiStringaLingua("FR05"));
    m_etichette.value(CasellaCartellaFile)->setText(LeggiStringaLingua("FR16"));
    chkPraticaChiusa->setText(LeggiStringaLingua("FR21"));
    cmdPraticaSettore->setText(LeggiStringaLingua("FR10"));
    cmdPraticaSettore->setToolTip(LeggiStringaLingua("FR11"));
    cmdUtentePratica->setToolTip(LeggiStringaLingua("0039"));
    fraDocumentiPratica->CambiaLingua();
    lblContatto->setText(LeggiStringaLingua("1922") + QLatin1Char(':'));
    cmdCercaClientePerFiltro->setToolTip(LeggiStringaLingua("1836"));
    miravexContatti->CambiaLingua(CartellaProgramma());
    form::setAccessibleNames({
        {casella(CasellaIDPratica), LeggiStringaLingua("0629")},
        {casella(CasellaDataApertura), LeggiStringaLingua("0631")},
        {cmdDataAperturaPratica, form::calendarName(LeggiStringaLingua("0631"))},
        {casella(CasellaTitolo), LeggiStringaLingua("0630")},
        {casella(CasellaNumPraticaSecondario), LeggiStringaLingua("0634")},
        {casella(CasellaDataChiusura), LeggiStringaLingua("0632")},
        {cmdDataChiusuraPratica, form::calendarName(LeggiStringaLingua("0632"))},
        {chkPraticaChiusa, LeggiStringaLingua("FR21")},
        {cmdPraticaSettore, LeggiStringaLingua("FR11")},
        {cmdUtentePratica, LeggiStringaLingua("0039")},
        {miravexContatti, LeggiStringaLingua("1922")},
        // Hidden, it carries the user's key: a refusal names it so.
        {casella(CasellaIDUtente), LeggiStringaLingua("FR24")},
        {cmdCercaClientePerFiltro, LeggiStringaLingua("1836")},
        {txtNoteTrattativa, LeggiStringaLingua("FR05")},
        {txtNuovaNotaTrattativa, LeggiStringaLingua("FR16")},
        {cmdCopiaPercorsoFile, LeggiStringaLingua("FR12")},
        {cmdAggiornaFilePratica, LeggiStringaLingua("FR13")},
    });
    cmdCopiaPercorsoFile->setToolTip(LeggiStringaLingua("FR12"));
    cmdAggiornaFilePratica->setToolTip(LeggiStringaLingua("FR13"));
}

// Gives null for a box that is not a single line. The memo, CasellaDescrizione, is such a box, so
// it is reached through testoDi or a cast to QPlainTextEdit instead.
QLineEdit *PannelloPratica::casella(int numero) const {
    return qobject_cast<QLineEdit *>(m_caselle.value(numero));
}

// Asks the bar for its state, which can lag behind the signals: after a save or a cancel it may
// still say edit. Slots that run at such moments rely on m_consultazione and m_modificaChiusa
// instead.
bool PannelloPratica::InModifica() const {
    const int s = m_bar ? m_bar->State() : 0;
    return s == rekalon::Inserimento || s == rekalon::Modifica;
}

// An empty or non-numeric box gives 0. While a new case is being typed, this is the provisional
// number, which the save may replace.
int PannelloPratica::IDPraticaCorrente() const {
    return casella(CasellaIDPratica)->text().toInt();
}

QString PannelloPratica::TitoloCorrente() const {
    return casella(CasellaTitolo)->text();
}

bool PannelloPratica::CollegaBarra() {
    // Bound within the user's cases from the start; a condition that cannot
    // be built shows none.
    m_condizione = CondizioneBarraPratiche(m_conn, Stato().IDUtenteCorrente);
    // Kept beside the condition so that AggiornaVisibilita can notice a change of rights that
    // leaves the SQL text and its values the same.
    m_impronta = ImprontaVisibilita(m_conn, Stato().IDUtenteCorrente);
    // The contact and the user have no foreign key of their own: named as
    // links, a save checks under its turn that they are still there.
    const QStringList collegamenti{QStringLiteral("IDContatto"), QStringLiteral("Contatti"),
                                   QStringLiteral("IDContatto"), QStringLiteral("IDUtente"),
                                   QStringLiteral("Utenti"),     QStringLiteral("IDUtente")};
    // The links are given as triples: the column here, the table it points to and that table's
    // key. The result of this call alone decides what the method returns; the steps after it run
    // in either case.
    const bool ok =
        m_bar->AddFonteDati(m_conn, QStringLiteral("Pratiche"), this, QStringLiteral("IDPratica"),
                            collegamenti, {}, {}, rekalon::Filter{m_condizione.sql, m_condizione.values});
    m_bar->SetFonteDatiAttiva(kContenitore);
    if (const auto fonte = m_bar->FonteDati())
        fonte->setCaptionControl(QStringLiteral("IDContatto"), miravexContatti);
    // Two clerks adding notes at once both keep theirs.
    if (const auto fonte = m_bar->FonteDati())
        fonte->setGrowingColumns({QStringLiteral("Descrizione")});
    // The labels derived from keys, such as sector and user, are not bound to columns, so they are
    // filled by hand once the source is in place.
    mostraEtichette(true);
    return ok;
}

// Returns true only when a new condition was handed to the bar. During an edit it changes nothing
// and returns false, so the row being typed is not pulled away, and the stored condition stays old
// enough for a later call to see the difference.
bool PannelloPratica::AggiornaVisibilita() {
    if (InModifica())
        return false;
    const CondizioneSQL cond = CondizioneBarraPratiche(m_conn, Stato().IDUtenteCorrente);
    // A change of his sectors leaves the condition's text as it was.
    const QString impronta = ImprontaVisibilita(m_conn, Stato().IDUtenteCorrente);
    // An empty fingerprint never counts as unchanged: the condition is then applied again rather
    // than trusted.
    if (cond.sql == m_condizione.sql && cond.values == m_condizione.values && !impronta.isEmpty() &&
        impronta == m_impronta)
        return false;
    m_condizione = cond;
    m_impronta = impronta;
    m_bar->ImpostaCondizione(rekalon::Filter{cond.sql, cond.values});
    return true;
}

void PannelloPratica::collegaEventi() {
    auto *b = m_bar;
    // Fires when the bar shows a row, and decides whether the panel is browsing. m_modificaChiusa
    // is a one-time flag raised by the insert, update and cancel slots and lowered here, so that
    // the next edit is judged by the bar's state again.
    connect(b, &rekalon::Rekalon8_ML::AfterCurrent, this, [this] {
        // After a save or a cancel the bar shows the row while still in edit.
        const bool consultazione = !InModifica() || m_modificaChiusa;
        // Stored before the second AfterCurrent slot, from collegaDocumenti, reads it to enable or
        // disable the file commands.
        m_consultazione = consultazione;
        m_modificaChiusa = false;
        if (consultazione) {
            m_staging.clear();
            modoConsultazione();
        }
        // In edit the history is left alone; copying the memo over it would discard what an
        // administrator is rewriting there.
        mostraEtichette(consultazione);
        emit PraticaMostrata();
    });
    connect(b, &rekalon::Rekalon8_ML::AddnewEvent, this, [this](QWidget *) {
        // Provisional, for display and for naming the staging folder. The number that gets stored
        // is taken by the new-key hook during the save and may differ if another program saved a
        // case meanwhile.
        m_numeroMostrato = QString::number(GeneraProgressivoPratica(m_conn));
        casella(CasellaIDPratica)->setText(m_numeroMostrato);
        casella(CasellaDataApertura)->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        casella(CasellaIDUtente)->setText(QString::number(Stato().IDUtenteCorrente));
        // With no initial user, convalida writes no line about a change of user, and with no
        // initial memo the history starts empty.
        m_utenteIniziale.clear();
        m_memoIniziale.clear();
        // Must run before the documents' slot for the same signal, which returns to the root
        // folder and finds the staging one through m_staging.
        preparaStaging(m_numeroMostrato, true);
        modoModifica(true);
    });
    connect(b, &rekalon::Rekalon8_ML::BeforeUpdate, this, [this] {
        // Both values are taken before anything can be typed. convalida compares the user with
        // this one and builds the history on this memo, not on the box it overwrites.
        m_utenteIniziale = casella(CasellaIDUtente)->text();
        m_memoIniziale = testoDi(m_caselle.value(CasellaDescrizione));
        // A case that already has a folder works in it directly and m_staging stays empty; one
        // without gets a staging folder, whose documents lead the save hook to assign a real one.
        if (casella(CasellaCartellaFile)->text().isEmpty())
            preparaStaging(casella(CasellaIDPratica)->text(), false);
        modoModifica(false);
    });
    connect(b, &rekalon::Rekalon8_ML::Clone, this, [this](QWidget *) {
        m_numeroMostrato = QString::number(GeneraProgressivoPratica(m_conn));
        casella(CasellaIDPratica)->setText(m_numeroMostrato);
        casella(CasellaDataApertura)
            ->setText(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
        // Without this the duplicate would carry its source's folder name, and two cases would
        // share the same documents. The history is emptied as well, here and in m_memoIniziale, so
        // the copy starts with its own.
        casella(CasellaCartellaFile)->clear();
        qobject_cast<QPlainTextEdit *>(m_caselle.value(CasellaDescrizione))->clear();
        txtNoteTrattativa->clear();
        m_utenteIniziale.clear();
        m_memoIniziale.clear();
        preparaStaging(m_numeroMostrato, true);
        modoModifica(true);
    });
    collegaSalvataggio();
    collegaComandi();
}

// The panel's own commands: the contact pickers, the closing tick, the sector
// and the user in charge.
void PannelloPratica::collegaComandi() {
    connect(cmdCercaClientePerFiltro, &QToolButton::clicked, this,
            &PannelloPratica::cmdCercaClientePerFiltro_Click);
    connect(miravexContatti, &miravex::Miravex8_ML::SelectedElement, this,
            &PannelloPratica::miravexContatti_SelectedElement);
    connect(miravexContatti, &miravex::Miravex8_ML::NewElement, this,
            [this](const QString &) { miravexContatti_NewElement(); });
    // The clicked signal is sent for the user's action and not when code calls setChecked, so
    // loading a closed case does not add a closing line or change its date.
    connect(chkPraticaChiusa, &QCheckBox::clicked, this, [this] { chkPraticaChiusa_Click(); });
    connect(cmdPraticaSettore, &QToolButton::clicked, this, [this] { cmdPraticaSettore_Click(); });
    connect(cmdUtentePratica, &QToolButton::clicked, this, [this] { lblUtentePratica_DblClick(); });
}

// A new case's number and folder, and its pending notifications, inside the save.
void PannelloPratica::collegaNumero() {
    auto *b = m_bar;
    // The number is taken under the save's lock, so two programs never
    // store the same one; the folder is named after it.
    b->setNewKeyHook([this](db::Connection &c, const QString &tabella) {
        // The hook is asked with a table name, and an invalid QVariant means that it supplies no
        // key. The same answer is given when ProssimoNumeroPratica yields 0 or less, so such a
        // value is not stored as a case number.
        if (tabella.compare(QStringLiteral("Pratiche"), Qt::CaseInsensitive) != 0)
            return QVariant();
        const int n = ProssimoNumeroPratica(c);
        return n > 0 ? QVariant(n) : QVariant();
    });
    b->setSaveHook([this](db::Connection &c, const rekalon::SaveContext &ctx, QString *errore) {
        if (ctx.table.compare(QStringLiteral("Pratiche"), Qt::CaseInsensitive) != 0)
            return true;
        // His sectors may have changed since the case (or its sector list) was shown.
        GuastoDB g;
        // The visibility check comes before any write of the hook. A failed read puts the
        // database's own description in the error; for the other refusals the text is whatever the
        // check left there.
        const EsitoVisibilitaSalvataggio v = VerificaVisibilitaPratica(
            c, Stato().IDUtenteCorrente, ctx.key.toInt(), ctx.inserting, errore, &g);
        if (v == EsitoVisibilitaSalvataggio::LetturaFallita)
            *errore = g.descrizione;
        if (v != EsitoVisibilitaSalvataggio::Visibile)
            return false;
        if (!ctx.inserting) {
            // A stored case without a folder that was given documents gets its folder now.
            m_cartellaAssegnata.clear();
            // Set by convalida, which has to run before the hook. It looks in m_staging, and on an
            // update that path is filled only if the case had no folder when the edit began.
            if (!m_conDocumenti)
                return true;
            m_cartellaAssegnata = AssegnaCartellaPratica(c, ctx.key.toInt(), m_dossiers, errore);
            // An empty name means that no folder could be assigned, and refuses the save instead
            // of storing a case whose documents have nowhere to go.
            return !m_cartellaAssegnata.isEmpty();
        }
        // Kept in a member because AfterInsert needs the final number and folder name after the
        // hook has returned.
        m_esito = CompletaNuovaPratica(c, ctx.key.toInt(), m_dossiers, m_conDocumenti);
        if (!m_esito.ok) {
            *errore = m_esito.errore;
            return false;
        }
        // Users ticked while the case was typed are notified with it, or not at all.
        return MemorizzaUtentiDestinatariPratica(c, ctx.key.toInt(), m_segnalazioni, Stato().IDUtenteCorrente,
                                                 errore);
    });
}

// The save of a case: its checks, its number and folder under the save's
// lock, its pending notifications, and the mode after it.
void PannelloPratica::collegaSalvataggio() {
    auto *b = m_bar;
    // Validation also prepares the save: on success convalida has put the finished memo in its
    // bound box and noted whether documents are waiting.
    connect(b, &rekalon::Rekalon8_ML::ValidateBeforeSave, this, [this](bool *cancel) {
        if (!convalida())
            *cancel = true;
    });
    collegaNumero();
    connect(b, &rekalon::Rekalon8_ML::AfterInsert, this, [this] {
        const EsitoNumeroPratica e = m_esito;
        // Files move after the row is stored, so a refused save leaves them in staging. A case
        // saved without documents may have no folder name, and the move is then skipped.
        if (!e.CartellaFile.isEmpty() &&
            !SpostaDocumentiPratica(m_conn, e.IDPratica, m_staging, m_dossiers, e.CartellaFile)) {
            dialogs::ParentWindowScope scope(this);
            dialogs::MsgBox(LeggiStringaLingua("PR02"), dialogs::Exclamation, LeggiStringaLingua("0014"));
            casella(CasellaCartellaFile)->clear();
        }
        // The records of moved files are dropped only once the staging folder is gone. If it still
        // exists, something was left behind and its record is kept.
        if (!rawExists(m_staging))
            DimenticaSpostamenti(m_staging);
        // Emptied before the documents are shown again: from here on, the panel's key is the
        // stored folder name and no longer the case number.
        m_staging.clear();
        m_segnalazioni.Svuota();
        modoConsultazione();
        mostraEtichette(true);
        m_modificaChiusa = true;
        // Sends the number from the save hook, not the one in the box, which was provisional while
        // the case was typed.
        emit PraticaSalvata(e.IDPratica);
    });
    connect(b, &rekalon::Rekalon8_ML::AfterUpdate, this, [this] {
        fraDocumentiPratica->ConfermaArrivi();
        // Takes the name and empties the member in one step, so that a later update that assigns
        // no folder cannot move files into this one.
        const QString nome = std::exchange(m_cartellaAssegnata, QString());
        if (!nome.isEmpty()) {
            // The box receives the folder name only after the documents have arrived; on failure
            // the user is told and the box is left as it was.
            if (SpostaDocumentiPratica(m_conn, IDPraticaCorrente(), m_staging, m_dossiers, nome)) {
                casella(CasellaCartellaFile)->setText(nome);
            } else {
                dialogs::ParentWindowScope scope(this);
                dialogs::MsgBox(LeggiStringaLingua("PR02"), dialogs::Exclamation, LeggiStringaLingua("0014"));
            }
        }
        if (!rawExists(m_staging))
            DimenticaSpostamenti(m_staging);
        m_staging.clear();
        modoConsultazione();
        mostraEtichette(true);
        m_modificaChiusa = true;
        emit PraticaSalvata(IDPraticaCorrente());
    });
    connect(b, &rekalon::Rekalon8_ML::AfterAnnulla, this, [this] {
        // Two cancels are told apart here. With a staging folder, the arrivals are undone, moved
        // files are sent back and the folder is removed if nothing is left over. Without one, the
        // edit worked in the stored folder, so only the arrivals are undone and the folder itself
        // stays.
        if (!m_staging.isEmpty()) {
            dialogs::ParentWindowScope scope(this);
            fraDocumentiPratica->AnnullaArrivi(m_stagingNuova);
            // Copies staged for the cancelled edit are of no further use;
            // a moved file that could not go back stays, offered again.
            if (RestituisciSpostamenti(m_staging).isEmpty())
                removeForGood(m_staging);
        } else {
            dialogs::ParentWindowScope scope(this);
            fraDocumentiPratica->AnnullaArrivi();
        }
        // Users ticked for a case that was not saved must not be notified with the next one, and
        // the same goes for the note and the automatic line.
        m_segnalazioni.Svuota();
        m_notaNascosta.clear();
        txtNuovaNotaTrattativa->clear();
        m_staging.clear();
        modoConsultazione();
        m_modificaChiusa = true;
    });
    connect(b, &rekalon::Rekalon8_ML::BeforeDelConfirm, this, [this](bool *cancel) {
        if (!PrimaDiEliminare())
            *cancel = true;
    });
    // The entries let go of the case and its notifications go in the row's
    // own delete transaction: all of it, or nothing.
    b->setDeleteHook(
        [this](db::Connection &c, const QString &tabella, const QVariant &chiave, QString *errore) {
            // Rows of other tables deleted through the same bar pass without checks.
            if (tabella.compare(QLatin1String("Pratiche"), Qt::CaseInsensitive) != 0)
                return true;
            // His sectors may have changed since the case was shown. A read
            // that failed leaves the text empty: the bar tells the
            // connection's failure in the program's words.
            GuastoDB letta;
            const EsitoVisibilitaSalvataggio v =
                VerificaVisibilitaPratica(c, Stato().IDUtenteCorrente, chiave.toInt(), false, errore, &letta);
            if (v == EsitoVisibilitaSalvataggio::LetturaFallita)
                errore->clear();
            if (v != EsitoVisibilitaSalvataggio::Visibile)
                return false;
            // Entries he may not see, linked since his question, stay linked.
            CondizioneProtocolli visibili;
            if (!LeggiCondizioneProtocolli(c, Stato().IDUtenteCorrente, &visibili, &letta))
                return false;
            // Counted again inside the delete, since PrimaDiEliminare counted before the user
            // answered and links may have been added in between. One entry hidden from this user
            // is enough to refuse.
            const LegamiPratica l = ContaLegamiPratica(c, chiave.toInt(), visibili);
            if (!l.letti || l.nascosti > 0) {
                if (l.letti)
                    *errore = LeggiStringaLingua("VZ04");
                return false;
            }
            GuastoDB g;
            // Uses the title saved by PrimaDiEliminare, which therefore has to approve the
            // deletion first.
            return ScollegaPratica(c, chiave.toInt(), m_titoloInEliminazione, &g);
        });
}

void PannelloPratica::collegaDocumenti() {
    // The documents panel knows the case through these callbacks alone. They read the boxes and
    // m_staging when called, so nothing has to be pushed to it when the record changes.
    PannelloDocumenti::Ospite o;
    // A stored case shows its folder only once it has one (CartellaFile).
    o.chiave = [this] {
        // With staging in use the key is the case number, otherwise the stored folder name. A new
        // case numbered 57 is looked up as 57 though its folder box is still empty; a stored case
        // with no folder gives an empty key.
        return m_staging.isEmpty() ? casella(CasellaCartellaFile)->text().trimmed()
                                   : casella(CasellaIDPratica)->text().trimmed();
    };
    o.inPreparazione = [this] { return !m_staging.isEmpty(); };
    o.modificabile = [this] { return InModifica(); };
    o.nuovo = [this] { return m_bar && m_bar->State() == rekalon::Inserimento; };
    // The root m_dossiers was made from ("" when none was set).
    o.radiceDocumenti = [this] { return m_dossiers.chopped(kCartellaDossiers.size() + 1); };
    // Reports the staging root as it stands, possibly empty, while the next callback goes through
    // radiceStaging and creates one if needed.
    o.radiceTemporanea = [this] { return m_temp; };
    o.sessione = [this] { return radiceStaging(); };
    o.identificativo = [this] { return casella(CasellaIDPratica)->text().trimmed(); };
    fraDocumentiPratica->setOspite(std::move(o));
    auto *b = m_bar;
    // The bar's state changes after these events: the edit is told here.
    connect(b, &rekalon::Rekalon8_ML::AfterCurrent, this, [this] { mostraDocumenti(!m_consultazione); });
    // By the time these run, the slots of collegaSalvataggio have cleared m_staging, so returning
    // to the root lists the stored folder with the file commands off.
    for (auto segnale : {&rekalon::Rekalon8_ML::AfterInsert, &rekalon::Rekalon8_ML::AfterUpdate,
                         &rekalon::Rekalon8_ML::AfterAnnulla, &rekalon::Rekalon8_ML::AfterDelete})
        connect(b, segnale, this, [this] { mostraDocumenti(false); });
    connect(b, &rekalon::Rekalon8_ML::BeforeUpdate, this, [this] { mostraDocumenti(true); });
    for (auto segnale : {&rekalon::Rekalon8_ML::AddnewEvent, &rekalon::Rekalon8_ML::Clone})
        connect(b, segnale, this, [this] { mostraDocumenti(true); });
    collegaComandiCartella();
}

// The refresh and copy-path buttons at the end of the documents' row, and
// the double-click on the documents' caption.
void PannelloPratica::collegaComandiCartella() {
    // Builds a button for the documents' row, with a standard Qt icon in reserve for themes that
    // lack the named one. The order of the calls below is the order in which the buttons are
    // added.
    auto comando = [this](const char *nome, const char *icona, QStyle::StandardPixmap riserva) {
        auto *b = form::make<QToolButton>(this, QString::fromLatin1(nome), true);
        b->setIcon(QIcon::fromTheme(QString::fromLatin1(icona), style()->standardIcon(riserva)));
        b->setAutoRaise(true);
        fraDocumentiPratica->AggiungiComando(b);
        return b;
    };
    cmdCopiaPercorsoFile = comando("cmdCopiaPercorsoFile", "edit-copy", QStyle::SP_DirLinkIcon);
    cmdAggiornaFilePratica = comando("cmdAggiornaFilePratica", "view-refresh", QStyle::SP_BrowserReload);
    connect(cmdCopiaPercorsoFile, &QToolButton::clicked, this, [this] { cmdCopiaPercorsoFile_Click(); });
    connect(cmdAggiornaFilePratica, &QToolButton::clicked, this, [this] { cmdAggiornaFilePratica_Click(); });
    fraDocumentiPratica->etichetta()->setObjectName(QStringLiteral("lblFilePraticaAssociati"));
    fraDocumentiPratica->etichetta()->installEventFilter(this);
    // Every listing says again which folder is shown.
    connect(fraDocumentiPratica, &PannelloDocumenti::ElencoCambiato, this,
            &PannelloPratica::aggiornaComandiCartella);
}

// Full path of the stored folder, or empty if the case has none or its name does not pass
// ChiaveCartellaValida. The name comes from a record, so it is checked before it becomes part of a
// path. Callers treat empty as "no folder".
QString PannelloPratica::cartellaPratica() const {
    const QString nome = casella(CasellaCartellaFile)->text().trimmed();
    return nome.isEmpty() || !ChiaveCartellaValida(nome) ? QString() : m_dossiers + QLatin1Char('/') + nome;
}

void PannelloPratica::aggiornaComandiCartella() {
    // Only over the stored case folder itself, not a sub-folder or the
    // staging one, and for a user who may change records.
    const bool mostra = m_staging.isEmpty() && !cartellaPratica().isEmpty() &&
                        !Stato().PermessiUtente.ModificaDisabilitato &&
                        fraDocumentiPratica->CartellaCorrente() == fraDocumentiPratica->CartellaRadice();
    cmdCopiaPercorsoFile->setVisible(mostra);
    cmdAggiornaFilePratica->setVisible(mostra);
}

void PannelloPratica::cmdAggiornaFilePratica_Click() {
    fraDocumentiPratica->ShowFile();
}

void PannelloPratica::cmdCopiaPercorsoFile_Click() {
    const QString cartella = fraDocumentiPratica->CartellaRadice();
    // With no folder the clipboard keeps what it had, rather than receiving a lone separator.
    if (cartella.isEmpty())
        return;
    // Plain text alone, closed by its separator, ready to paste a name after it.
    QGuiApplication::clipboard()->setText(cartella + QLatin1Char('/'));
}

void PannelloPratica::lblFilePraticaAssociati_DblClick() {
    // The stored folder, whatever sub-folder or staging folder is listed.
    const QString cartella = cartellaPratica();
    // Does nothing, without a message, if the user may not change records, the case has no usable
    // folder name, or the folder is not there on disk.
    if (Stato().PermessiUtente.ModificaDisabilitato || cartella.isEmpty() || !QFileInfo(cartella).isDir())
        return;
    dialogs::ParentWindowScope scope(this);
    if (dialogs::MsgBox(LeggiStringaLingua("0613") + QStringLiteral("\r\n") + LeggiStringaLingua("0579"),
                        dialogs::YesNo | dialogs::Exclamation, kTitoloProgramma) != dialogs::Yes)
        return;
    // Through the desktop's file manager, never a command line.
    shell::openUrl(QUrl::fromLocalFile(cartella));
}

QString PannelloPratica::TestoStoria() const {
    return txtNoteTrattativa->toPlainText();
}

// Called after each change of mode. Going back to the root is needed as well as switching the
// commands, because the root itself changes between staging and stored folder.
void PannelloPratica::mostraDocumenti(bool modifica) {
    fraDocumentiPratica->AbilitaComandiFile(modifica);
    fraDocumentiPratica->TornaAllaRadice();
}

QString PannelloPratica::radiceStaging() {
    // The program's own staging folder, made once something asks for it:
    // it outlives a crash, so a file moved in then goes back at the next start.
    if (m_temp.isEmpty())
        m_temp = StagingFolder(DefaultStagingRoot());
    // Falls back to the temporary directory if no staging folder could be had. The result can
    // still be empty, which preparaStaging tests.
    if (m_temp.isEmpty())
        m_temp = TempDirectory();
    return m_temp;
}

void PannelloPratica::preparaStaging(const QString &numero, bool nuova) {
    // Emptied first, so that an early return leaves the panel without staging rather than pointing
    // at the folder of an earlier edit.
    m_staging.clear();
    m_stagingNuova = nuova;
    if (radiceStaging().isEmpty() || !ChiaveCartellaValida(numero))
        return;
    // One folder for each number: for "57" it is 57 under the dossiers folder of the temporary
    // root. The number has passed ChiaveCartellaValida above, since this path may be deleted just
    // below.
    m_staging = m_temp + QLatin1Char('/') + kCartellaDossiers + QLatin1Char('/') + numero;
    // Files moved in that could not go back stay, offered again.
    if (RestituisciSpostamenti(m_staging).isEmpty())
        removeForGood(m_staging);
    // Made anew after the clean-up, so copies left by an earlier edit under the same number do not
    // turn up in this case.
    QDir().mkpath(m_staging);
}

// Refuses a blank title; otherwise it composes the memo and notes whether documents are waiting.
// The save depends on both results, so this must run before every save of a case.
bool PannelloPratica::convalida() {
    dialogs::ParentWindowScope scope(this);
    if (casella(CasellaTitolo)->text().trimmed().isEmpty()) {
        dialogs::MsgBox(LeggiStringaLingua("0588"), dialogs::Exclamation, LeggiStringaLingua("0014"));
        casella(CasellaTitolo)->setFocus();
        return false;
    }
    // Built from the memo as the edit found it, so running the check twice
    // (the exit does) still adds one block.
    const QString base = txtNoteTrattativa->isReadOnly() ? m_memoIniziale : txtNoteTrattativa->toPlainText();
    // Automatic lines are gathered apart from the typed note: first the sector change kept in
    // m_notaNascosta, then the change of user. Changing the user and then choosing the first one
    // again adds no line, as only the start and the end are compared.
    QString automatiche = m_notaNascosta;
    const QString utente = casella(CasellaIDUtente)->text();
    if (!m_utenteIniziale.isEmpty() && utente != m_utenteIniziale)
        automatiche += RigaCambioUtentePratica(lblUtentePratica->text());
    // The base goes in with plain line feeds and the result is converted again, because the text
    // widget works with those: "a\r\nb" becomes "a\nb". The new block carries the time and the
    // current user's name.
    const QString memo =
        AggiungiBloccoStoria(QString(base).replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                             txtNuovaNotaTrattativa->toPlainText(), automatiche,
                             DataOraStoriaPratica(QDateTime::currentDateTime()), Stato().UserIDCorrente);
    qobject_cast<QPlainTextEdit *>(m_caselle.value(CasellaDescrizione))
        ->setPlainText(QString(memo).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    m_conDocumenti = CartellaConDocumenti(m_staging);
    return true;
}

// Safe to repeat: construction, showing a row, saving and cancelling all come through here, and
// ModoCambiato is sent each time, even if the panel was already browsing.
void PannelloPratica::modoConsultazione() {
    m_consultazione = true;
    for (QWidget *w : std::as_const(m_caselle))
        form::paintField(w, form::FieldState::Browse);
    txtNoteTrattativa->setReadOnly(true);
    txtNuovaNotaTrattativa->hide();
    m_etichette.value(CasellaCartellaFile)->hide();
    cmdPraticaSettore->setEnabled(false);
    cmdUtentePratica->setEnabled(false);
    mostraSceltaContatto(false);
    // The automatic sector line must be dropped only after convalida has used it, which holds
    // because the save's checks run before the slots that return to browse.
    m_notaNascosta.clear();
    emit ModoCambiato();
}

void PannelloPratica::modoModifica(bool nuova) {
    m_consultazione = false;
    for (QWidget *w : std::as_const(m_caselle))
        form::paintField(w, form::FieldState::Editable);
    // Set after the loop that makes all the boxes editable, which would otherwise reopen the
    // number. Nobody types a case number; the save assigns it.
    casella(CasellaIDPratica)->setReadOnly(true);
    form::paintField(casella(CasellaIDPratica), form::FieldState::Browse);
    // Clears what the last edit left, or its note would be added to the history of this case.
    txtNuovaNotaTrattativa->clear();
    txtNuovaNotaTrattativa->show();
    m_etichette.value(CasellaCartellaFile)->show();
    m_notaNascosta.clear();
    // A new case has no history to show. Its history is also read-only, even for the
    // administrator, and convalida takes that as the sign to build on m_memoIniziale.
    if (nuova)
        txtNoteTrattativa->clear();
    // The administrator may rewrite the history; the right is the account's,
    // not its name's.
    txtNoteTrattativa->setReadOnly(nuova || Stato().IDUtenteCorrente != 1);
    cmdPraticaSettore->setEnabled(true);
    cmdUtentePratica->setEnabled(true);
    // A duplicate keeps its source's contact, so the picker shows that name.
    miravexContatti->InsertInTextbox(
        NomeContattoPratica(m_conn, casella(CasellaIDContatto)->text()).value_or(QString()));
    mostraSceltaContatto(true);
    casella(CasellaTitolo)->setFocus();
    // Passing false refreshes the sector and user names and hides the closing line, but leaves the
    // history as set above.
    mostraEtichette(false);
    emit ModoCambiato();
}

void PannelloPratica::mostraSceltaContatto(bool modifica) {
    miravexContatti->setVisible(modifica);
    lblContatto->setVisible(modifica);
    cmdCercaClientePerFiltro->setVisible(modifica);
}

void PannelloPratica::miravexContatti_SelectedElement(const QString &chiave) {
    // The key is looked up before it is accepted. If no name comes back, the user is told, the
    // bound box keeps its former contact and no change is announced.
    if (!NomeContattoPratica(m_conn, chiave)) {
        dialogs::ParentWindowScope scope(this);
        dialogs::MsgBox(LeggiStringaLingua("1423"), dialogs::Critical | dialogs::OKOnly,
                        LeggiStringaLingua("0014"));
        return;
    }
    casella(CasellaIDContatto)->setText(chiave);
    emit ContattoCambiato(chiave);
}

void PannelloPratica::miravexContatti_NewElement() {
    // Remembers who asked, for RiceviContatto. On this path the change is announced here, after
    // the window call returns and even if no contact was delivered, so RiceviContatto does not
    // announce it too.
    m_chiamanteContatto = QStringLiteral("Pratiche");
    ApriNuovoContatto(m_conn, this, window(), MostraFinestraModale);
    emit ContattoCambiato(casella(CasellaIDContatto)->text());
}

void PannelloPratica::cmdCercaClientePerFiltro_Click() {
    // On the search path RiceviContatto sends ContattoCambiato itself, so a search closed without
    // a choice announces nothing.
    m_chiamanteContatto = QStringLiteral("GestionePratiche");
    ApriCercaContatto(m_conn, this, window(), MostraFinestraModale);
    txtNuovaNotaTrattativa->setFocus();
}

// Writes the key to the bound box and the name to the picker; setting only one would show one
// contact and save another.
void PannelloPratica::RiceviContatto(const ContattoConsegnato &c) {
    casella(CasellaIDContatto)->setText(c.IDContatto);
    miravexContatti->InsertInTextbox(c.Nome);
    if (m_chiamanteContatto == QStringLiteral("GestionePratiche"))
        emit ContattoCambiato(c.IDContatto);
}

// Refreshes the texts that no column is bound to. In browse the memo is copied to the visible
// history and a closed case shows its closing line; in edit neither happens.
void PannelloPratica::mostraEtichette(bool consultazione) {
    if (consultazione) {
        const QString memo = testoDi(m_caselle.value(CasellaDescrizione));
        txtNoteTrattativa->setPlainText(memo);
    }
    // An empty key gives an empty label without a query, and a key with no matching row also gives
    // an empty one through Nz. The user label below works the same way.
    const QString settore = casella(CasellaIDSettore)->text().trimmed();
    lblSettorePratica->setText(settore.isEmpty()
                                   ? QString()
                                   : Nz(DLookup(m_conn, QStringLiteral("Settore"), QStringLiteral("Settori"),
                                                QStringLiteral("IDSettore = ?"), {settore.toInt()}),
                                        QString())
                                         .toString());
    const QString utente = casella(CasellaIDUtente)->text().trimmed();
    lblUtentePratica->setText(utente.isEmpty()
                                  ? QString()
                                  : Nz(DLookup(m_conn, QStringLiteral("UserID"), QStringLiteral("Utenti"),
                                               QStringLiteral("IDUtente = ?"), {utente.toInt()}),
                                       QString())
                                        .toString());
    const bool chiusa = chkPraticaChiusa->isChecked() && consultazione;
    lblPraticaChiusaIl->setText(LeggiStringaLingua("1923") + QLatin1Char(' ') +
                                casella(CasellaDataChiusura)->text());
    lblPraticaChiusaIl->setVisible(chiusa);
}

void PannelloPratica::chkPraticaChiusa_Click() {
    if (!InModifica())
        return;
    const bool chiusa = chkPraticaChiusa->isChecked();
    // Goes into the visible new note, where the user can still edit it before saving. Every click
    // adds a line: ticking and then unticking leaves two, with the closing date empty again.
    txtNuovaNotaTrattativa->setPlainText(
        txtNuovaNotaTrattativa->toPlainText() +
        QString(RigaChiusuraPratica(chiusa)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    casella(CasellaDataChiusura)
        ->setText(chiusa ? QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                         : QString());
}

void PannelloPratica::cmdPraticaSettore_Click() {
    // The chooser is a callback set from outside; until it is set, the button does nothing.
    if (!InModifica() || !m_sceltaSettore)
        return;
    QString chiave, nome;
    if (!m_sceltaSettore(this, casella(CasellaIDSettore)->text(), &chiave, &nome))
        return;
    // Built before the label changes, because the label still holds the old sector's name. An
    // empty key means that no sector was chosen, and the new name is then passed as empty.
    const QString riga = RigaSettorePratica(chiave.isEmpty() ? QString() : nome, lblSettorePratica->text());
    if (!riga.isEmpty())
        m_notaNascosta = riga; // only the last change of an edit is told
    casella(CasellaIDSettore)->setText(chiave);
    lblSettorePratica->setText(chiave.isEmpty() ? QString() : nome);
}

void PannelloPratica::lblUtentePratica_DblClick() {
    if (!InModifica() || !m_sceltaUtente)
        return;
    QString chiave, nome;
    if (!m_sceltaUtente(this, casella(CasellaIDUtente)->text(), &chiave, &nome))
        return;
    // Key and name change together: the save stores the key, and convalida takes the new name from
    // the label for its line in the history. No line is written here.
    casella(CasellaIDUtente)->setText(chiave);
    lblUtentePratica->setText(nome);
}

bool PannelloPratica::eventFilter(QObject *o, QEvent *e) {
    // The type is tested first, so other events pass at once. The event then goes on to the base
    // class, and the widget still gets its own double-click.
    if (e->type() == QEvent::MouseButtonDblClick) {
        if (o == lblUtentePratica)
            lblUtentePratica_DblClick();
        else if (o == lblStoria || o == txtNoteTrattativa->viewport())
            txtNoteTrattativa_DblClick(); // in browse and in edit alike
        else if (o == fraDocumentiPratica->etichetta())
            lblFilePraticaAssociati_DblClick();
    }
    return QGroupBox::eventFilter(o, e);
}

// Decides whether deletion may start, from refusals to questions: a folder with documents, unread
// links and hidden entries stop it outright, then the user is asked about visible entries and
// about notifications. Nothing in the database has changed when it returns.
bool PannelloPratica::PrimaDiEliminare() {
    dialogs::ParentWindowScope scope(this);
    const int id = IDPraticaCorrente();
    // The folder on disk, sub-folders and hidden files included.
    const QString cartella = casella(CasellaCartellaFile)->text().trimmed();
    if (!cartella.isEmpty() && ChiaveCartellaValida(cartella) &&
        CartellaConDocumenti(m_dossiers + QLatin1Char('/') + cartella)) {
        dialogs::MsgBox(LeggiStringaLingua("0574") + QStringLiteral("\r\n") + LeggiStringaLingua("0575"),
                        dialogs::Exclamation, kTitoloProgramma);
        return false;
    }
    // Both questions before anything changes; the links go with the row.
    // The count waits for another program within the bar's bound, as the
    // delete itself does.
    const auto visibili = CondizioneBarraProtocolli(m_conn, Stato().IDUtenteCorrente);
    LegamiPratica l;
    bool occupato = false;
    // Repeats the count while the database is busy, up to the bar's own waiting time. The lambda
    // returns l.letti, so a successful read ends the wait, and occupato tells a timeout from other
    // failures.
    LeggiEntroIlLimite(
        m_conn, m_bar->SaveWaitMs(),
        [&] {
            l = ContaLegamiPratica(m_conn, id, visibili);
            return l.letti;
        },
        &occupato);
    if (!l.letti) {
        // Unknown links would be let go without the questions.
        if (occupato || m_conn.lastErrorWasBusy())
            MostraAvviso(QStringLiteral("CZ07"));
        else
            MostraErrore(QStringLiteral("ContaLegamiPratica "), m_conn, m_conn.lastNativeError(),
                         m_conn.lastError());
        return false;
    }
    // Entries he may not see are not his to let go of the case.
    if (l.nascosti > 0) {
        dialogs::MsgBox(LeggiStringaLingua("VZ04"), dialogs::Exclamation, kTitoloProgramma);
        return false;
    }
    // A question is asked only for links that exist: with 3 entries and 0 notifications the user
    // sees this one alone, with none of either he sees none. Any answer but Yes stops the
    // deletion.
    if (l.protocolli > 0 &&
        dialogs::MsgBox(LeggiStringaLingua("0577") + QStringLiteral("\r\n") + LeggiStringaLingua("0578") +
                            QStringLiteral("\r\n") + LeggiStringaLingua("0579"),
                        dialogs::YesNo | dialogs::Exclamation, kTitoloProgramma) != dialogs::Yes)
        return false;
    if (l.notifiche > 0 &&
        dialogs::MsgBox(LeggiStringaLingua("0580") + QStringLiteral("\r\n") + LeggiStringaLingua("0581"),
                        dialogs::YesNo | dialogs::Exclamation, LeggiStringaLingua("0014")) != dialogs::Yes)
        return false;
    // Saved for the delete hook, which writes it while letting go of the entries.
    m_titoloInEliminazione = TitoloCorrente();
    return true;
}

void PannelloPratica::SegnalaAdUtenti() {
    // A new or duplicated case has only a provisional number: its users wait
    // for its save. A stored case being edited gets its rows at once.
    const int stato = m_bar->State();
    const bool nuova = stato == rekalon::Inserimento;
    const bool modifica = nuova || stato == rekalon::Modifica;
    // A new case passes 0 in place of its provisional number: one shown as 57 goes in as 0, while
    // a stored case 57 goes in as 57. Users picked for a new case are held in m_segnalazioni,
    // which the save hook stores and a cancel empties.
    ApriSegnalaPraticaAdUtente(m_conn, nuova ? 0 : IDPraticaCorrente(), !nuova, modifica,
                               casella(CasellaIDSettore)->text().toInt(), m_segnalazioni, this);
}
