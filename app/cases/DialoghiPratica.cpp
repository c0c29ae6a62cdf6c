/*
 * Builds four modal case dialogs and carries out what their buttons ask for. The two pickers fill
 * a flat list from the database in their constructors, keep each record's key inside its row, and
 * copy the current row into members when the select command runs. The search dialog queries only
 * on request: it turns its boxes into a filter, combines that with the user's visibility condition
 * and loads the result list, from which a row is then taken. The new-case dialog checks its
 * fields, stores the case and keeps the number that the store returned. Results live in members
 * set before accept(), so a caller shows the dialog first and reads the accessors afterwards.
 */
#include "app/cases/DialoghiPratica.h"

#include "app/common/DatePopup.h"
#include "app/common/FinestraModale.h"
#include "app/common/FormLayer.h"
#include "app/common/InvioComeTab.h"
#include "controls/list-view/ListRowsModel.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "core/cases/Pratiche.h"
#include "core/register/CondizioniVisibilita.h"
#include "core/register/NumerazioneProtocolli.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dates/DateReading.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace vlt;

// Closing the window or cancelling gives false, just as a rejected choice does, so a caller needs
// only this one test before it uses the result.
bool MostraDialogoPratica(QDialog &d) {
    return MostraFinestraModale(d) == QDialog::Accepted;
}

namespace {
// A tree widget used as a plain table: without root decoration the rows have no expander indent,
// and the number of columns follows the number of headings passed in. The parent owns the widget.
QTreeWidget *elenco(QWidget *padre, const QString &nome, const QStringList &intestazioni) {
    auto *t = form::make<QTreeWidget>(padre, nome);
    t->setRootIsDecorated(false);
    t->setHeaderLabels(intestazioni);
    t->setMinimumSize(420, 220);
    return t;
}

// Appends a row at the end of the list; the tree owns the item. The key sits in the user data of
// column 0, apart from the visible texts, so it can be read back whatever the columns show.
QTreeWidgetItem *riga(QTreeWidget *t, const QString &chiave, const QStringList &testi) {
    auto *it = new QTreeWidgetItem(t, testi);
    it->setData(0, Qt::UserRole, chiave);
    return it;
}

// A picker's select command under its list, and its heading's text.
QPushButton *piede(QDialog *d, QVBoxLayout *l, const char *chiaveTitolo) {
    // The button must carry this object name, because the captions below are assigned by name. The
    // heading label is addressed the same way, so both constructors create it before they call
    // this helper.
    auto *seleziona = form::make<QPushButton>(d, QStringLiteral("cmdSeleziona"));
    // As the default button it also answers Enter, so a row can be chosen from the keyboard.
    seleziona->setDefault(true);
    form::setCaptions(d, {{"lblStatoTrattativa", chiaveTitolo}, {"cmdSeleziona", "1838"}});
    auto *b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(seleziona);
    l->addLayout(b);
    d->setWindowTitle(kTitoloProgramma);
    return seleziona;
}
} // namespace

// --- sector picker ---

frmSelezionaSettorePratica::frmSelezionaSettorePratica(db::Connection &conn, int IDUtente,
                                                       const QString &IDSettoreAttuale, QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmSelezionaSettorePratica"));
    auto *l = new QVBoxLayout(this);
    lblStatoTrattativa = form::make<QLabel>(this, QStringLiteral("lblStatoTrattativa"));
    l->addWidget(lblStatoTrattativa);
    sorvaneSettori = elenco(this, QStringLiteral("sorvaneSettori"),
                            {LeggiStringaLingua("0362"), LeggiStringaLingua("0630")});
    l->addWidget(sorvaneSettori, 1);
    cmdSeleziona = piede(this, l, "SS01");
    // The condition brings its SQL together with the values to bind, and the two must be passed on
    // as a pair. The rows below read column 0 as the key and columns 1 and 2 as the visible texts.
    const db::SqlCondition s = SelectSettoriPratica(IDUtente);
    db::Recordset rs = conn.query(s.sql, s.values);
    for (rs.MoveFirst(); rs.hasCurrent(); rs.MoveNext())
        riga(sorvaneSettori, rs.value(0).toString(), {rs.value(1).toString(), rs.value(2).toString()});
    // The row for no sector has an empty key and comes after the queried ones. A case without a
    // sector arrives with an empty or blank current key, which trims to the same empty text, so
    // the loop below preselects this row.
    riga(sorvaneSettori, QString(), {QLatin1Char(' ') + LeggiStringaLingua("0690")});
    // Keys are compared as text, with only the incoming one trimmed: " 7 " selects the row whose
    // key is "7". A key that is not in the list selects nothing here.
    for (int i = 0; i < sorvaneSettori->topLevelItemCount(); ++i)
        if (sorvaneSettori->topLevelItem(i)->data(0, Qt::UserRole).toString() == IDSettoreAttuale.trimmed())
            sorvaneSettori->setCurrentItem(sorvaneSettori->topLevelItem(i));
    // Done once all rows are in, since the width is measured from their contents.
    sorvaneSettori->resizeColumnToContents(0);
    connect(cmdSeleziona, &QPushButton::clicked, this, &frmSelezionaSettorePratica::cmdSeleziona_Click);
    connect(sorvaneSettori, &QTreeWidget::itemDoubleClicked, this,
            &frmSelezionaSettorePratica::cmdSeleziona_Click);
}

// Serves both the button and a double click. With no current row the dialog is rejected, so the
// caller sees the same outcome as a cancel.
void frmSelezionaSettorePratica::cmdSeleziona_Click() {
    QTreeWidgetItem *it = sorvaneSettori->currentItem();
    m_scelto = it != nullptr;
    if (it) {
        m_chiave = it->data(0, Qt::UserRole).toString();
        // The row for no sector shows a caption, not a sector name, so an empty name is handed
        // back for it; otherwise that caption could end up where a real name belongs.
        m_nome = m_chiave.isEmpty() ? QString() : it->text(0);
    }
    m_scelto ? accept() : reject();
}

// Both pointers are written without a check and must not be null. They are filled even when the
// result is false, so the return value is what tells "no sector" (true with an empty key) from
// "nothing chosen" (false).
bool frmSelezionaSettorePratica::Scelta(QString *chiave, QString *nome) const {
    *chiave = m_chiave;
    *nome = m_nome;
    return m_scelto;
}

// --- user picker ---

frmSelezionaUtentePratica::frmSelezionaUtentePratica(db::Connection &conn, const QString &IDUtenteAttuale,
                                                     QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmSelezionaUtentePratica"));
    auto *l = new QVBoxLayout(this);
    lblStatoTrattativa = form::make<QLabel>(this, QStringLiteral("lblStatoTrattativa"));
    l->addWidget(lblStatoTrattativa);
    lstvUtenti = elenco(this, QStringLiteral("lstvUtenti"),
                        {QStringLiteral("Nome"), QStringLiteral("Cognome"), QStringLiteral("UserID")});
    l->addWidget(lstvUtenti, 1);
    cmdSeleziona = piede(this, l, "0039");
    // Unlike the sector picker, no empty row is added: this dialog cannot hand back "nobody" as a
    // choice.
    db::Recordset rs =
        conn.query(QStringLiteral("SELECT IDUtente, Nome, Cognome, UserID FROM Utenti ORDER BY IDUtente"));
    for (rs.MoveFirst(); rs.hasCurrent(); rs.MoveNext()) {
        QTreeWidgetItem *it = riga(lstvUtenti, rs.value(0).toString(),
                                   {rs.value(1).toString(), rs.value(2).toString(), rs.value(3).toString()});
        // Selects the row while the list is being filled; the test on the current item keeps the
        // first match if the key came up again.
        if (!lstvUtenti->currentItem() && rs.value(0).toString() == IDUtenteAttuale.trimmed())
            lstvUtenti->setCurrentItem(it);
    }
    connect(cmdSeleziona, &QPushButton::clicked, this, &frmSelezionaUtentePratica::cmdSeleziona_Click);
    connect(lstvUtenti, &QTreeWidget::itemDoubleClicked, this,
            &frmSelezionaUtentePratica::cmdSeleziona_Click);
}

void frmSelezionaUtentePratica::cmdSeleziona_Click() {
    QTreeWidgetItem *it = lstvUtenti->currentItem();
    m_scelto = it != nullptr;
    if (it) {
        m_chiave = it->data(0, Qt::UserRole).toString();
        // Column 2 is the UserID, so the name handed back is the login, not the first name or
        // surname shown in columns 0 and 1.
        m_nome = it->text(2);
    }
    m_scelto ? accept() : reject();
}

// Writes through both pointers in every case, so they must be valid; on false the texts are those
// left in the members, empty if no row was ever taken.
bool frmSelezionaUtentePratica::Scelta(QString *chiave, QString *nome) const {
    *chiave = m_chiave;
    *nome = m_nome;
    return m_scelto;
}

// --- case search ---

frmCercaPratica::frmCercaPratica(db::Connection &conn, QWidget *parent) : QDialog(parent), m_conn(conn) {
    setObjectName(QStringLiteral("frmCercaPratica"));
    setWindowTitle(kTitoloProgramma + QStringLiteral(" - ") + LeggiStringaLingua("RK04"));
    setMinimumSize(662, 321);
    auto *l = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    using form::make;
    txtNumero = make<QLineEdit>(this, QStringLiteral("txtNumero"));
    txtTesto = make<QLineEdit>(this, QStringLiteral("txtTesto"));
    form::place(g, {{make<QLabel>(this, QStringLiteral("lblNumero")), 0, 0},
                    {txtNumero, 0, 1},
                    {make<QLabel>(this, QStringLiteral("lblTesto")), 0, 2},
                    {txtTesto, 0, 3}});
    auto *opzioni = new QHBoxLayout;
    // The position in this array matters: CercaPratica turns the index of the checked button
    // straight into the state value of the filter, so reordering the captions alone would make
    // them disagree with the search.
    const char *chiavi[3] = {"FR28", "FR27", "FR26"};
    for (int i = 0; i < 3; ++i) {
        opt[i] = make<QRadioButton>(this, QStringLiteral("opt%1").arg(i));
        opt[i]->setText(LeggiStringaLingua(chiavi[i]));
        opzioni->addWidget(opt[i]);
    }
    // One option is checked from the start, so a first search already filters with state 1 unless
    // the user picks another.
    opt[1]->setChecked(true);
    cmdCerca = make<QPushButton>(this, QStringLiteral("cmdCerca"));
    opzioni->addStretch();
    opzioni->addWidget(cmdCerca);
    g->addLayout(opzioni, 1, 0, 1, 4);
    g->setColumnStretch(3, 1);
    l->addLayout(g);
    // The list starts without a recordset; it gets one at the first successful search, which is
    // why cmdSeleziona_Click tests for it.
    lstvRisultati = make<sorvane::Sorvane8_ML>(this, QStringLiteral("lstvRisultati"));
    l->addWidget(lstvRisultati, 1);
    auto *b = new QHBoxLayout;
    b->addStretch();
    cmdSeleziona = make<QPushButton>(this, QStringLiteral("cmdSeleziona"));
    cmdAnnulla = make<QPushButton>(this, QStringLiteral("cmdAnnulla"));
    b->addWidget(cmdSeleziona);
    b->addWidget(cmdAnnulla);
    l->addLayout(b);
    form::setCaptions(this, {{"lblNumero", "FR31"},
                             {"lblTesto", "1523"},
                             {"cmdCerca", "FR35"},
                             {"cmdSeleziona", "1838"},
                             {"cmdAnnulla", "0472"}});
    // Heard by their captions; the results by the window's title.
    form::setBuddies(this, {{"lblNumero", txtNumero}, {"lblTesto", txtTesto}});
    form::setAccessibleNames({{txtNumero, LeggiStringaLingua("FR31")},
                              {txtTesto, LeggiStringaLingua("1523")},
                              {lstvRisultati, LeggiStringaLingua("RK04")}});
    connect(cmdCerca, &QPushButton::clicked, this, &frmCercaPratica::CercaPratica);
    connect(txtNumero, &QLineEdit::returnPressed, this, &frmCercaPratica::CercaPratica);
    connect(txtTesto, &QLineEdit::returnPressed, this, &frmCercaPratica::CercaPratica);
    // From the second character on, typing a text drops the number: "a" leaves it, "ab" clears it.
    // The signal fires for the user's edits only, not for texts set by code, and typing a number
    // does not clear the text in return.
    connect(txtTesto, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (t.size() > 1)
            txtNumero->clear();
    });
    connect(cmdSeleziona, &QPushButton::clicked, this, &frmCercaPratica::cmdSeleziona_Click);
    connect(cmdAnnulla, &QPushButton::clicked, this, &QDialog::reject);
    connect(lstvRisultati, &sorvane::Sorvane8_ML::DoubleClickListItem, this,
            &frmCercaPratica::cmdSeleziona_Click);
    // Opened on the first box of the line, so that Tab reads it in order.
    txtNumero->setFocus();
}

void frmCercaPratica::CercaPratica() {
    dialogs::ParentWindowScope scope(this);
    FiltroPratiche f;
    f.Numero = txtNumero->text();
    f.Testo = txtTesto->text();
    // Button 1 gives 1, button 2 gives 2, and button 0 gives 0.
    f.ApertaChiusa = opt[1]->isChecked() ? 1 : opt[2]->isChecked() ? 2 : 0;
    db::SqlCondition k;
    QString rifiuto;
    // A number made only of blanks is refused here, while a truly empty one goes on to the filter:
    // "  " stops with this message, "" does not.
    if (!txtNumero->text().isEmpty() && txtNumero->text().trimmed().isEmpty())
        rifiuto = QStringLiteral("0524");
    // The order of the two tests counts: if a refusal is already set, the filter function is not
    // called and cannot replace its message key. Otherwise that function either fills the
    // condition or supplies the key of its own refusal.
    if (!rifiuto.isEmpty() || !CondizioneFiltroPratiche(f, &k, &rifiuto)) {
        dialogs::MsgBox(LeggiStringaLingua(rifiuto), dialogs::Exclamation, LeggiStringaLingua("0014"));
        txtNumero->setFocus();
        return;
    }
    // Only among the cases the user may see: the search reads their history too.
    const db::SqlCondition s = SelectCercaPratica(CondizioneBarraPratiche(m_conn, Stato().IDUtenteCorrente),
                                                  k, LeggiStringaLingua("0508"), LeggiStringaLingua("0506"));
    lstvRisultati->CambiaLingua(CartellaProgramma());
    // If the recordset cannot be opened the method ends here, before the columns are touched and
    // without the "nothing found" message, which would be misleading after a failure.
    if (!lstvRisultati->setRst(m_conn, s.sql, s.values))
        return;
    // Sort order, headings and widths are all set on the new recordset before PopulateList fills
    // the list.
    lstvRisultati->rst()->setSort(1, Qt::DescendingOrder);
    lstvRisultati->Init_class(kTitoloProgramma);
    const struct {
        const char *chiave;
        int larghezza;
    } colonne[] = {{"0629", 1200}, {"0630", 4200}, {"0631", 1500}, {"1913", 800}, {"1876", 1500}};
    // The control counts its columns from 1 and the table above from 0, hence c - 1: column 1
    // takes "0629" and 1200, column 5 takes "1876" and 1500. A column the control does not have is
    // skipped. The bound must stay equal to the number of table entries.
    for (int c = 1; c <= 5; ++c)
        if (sorvane::clsColonna *col = lstvRisultati->Columns(c)) {
            col->Intestazione = LeggiStringaLingua(colonne[c - 1].chiave);
            col->Larghezza = colonne[c - 1].larghezza;
        }
    lstvRisultati->PopulateList();
    if (lstvRisultati->RecordCount() == 0)
        dialogs::MsgBox(LeggiStringaLingua("0526"), dialogs::Exclamation, kTitoloProgramma);
}

// With no search made yet, or with an empty result, the command does nothing and the dialog stays
// open, so it is accepted only with a row to take.
void frmCercaPratica::cmdSeleziona_Click() {
    if (!lstvRisultati->rst() || lstvRisultati->RecordCount() == 0)
        return;
    QTableView *v = lstvRisultati->ListView();
    if (!v || !v->model() || v->model()->rowCount() == 0)
        return;
    QModelIndex i = v->currentIndex();
    // With results but no current cell, the first row is taken.
    if (!i.isValid())
        i = v->model()->index(0, 0);
    // Any cell of the row will do, because the columns are reached through its siblings. The id
    // comes from the tag stored on column 0, not from its visible text; the title is the visible
    // text of column 1.
    m_id = i.siblingAtColumn(0).data(sorvane::TagRole).toInt();
    m_titolo = i.siblingAtColumn(1).data().toString();
    accept();
}

// --- new case ---

frmNuovaPratica::frmNuovaPratica(db::Connection &conn, const QString &oggettoProtocollo,
                                 const SettoreNuovaPratica &settore, QWidget *parent)
    : QDialog(parent), m_conn(conn), m_oggetto(oggettoProtocollo), m_IDSettore(settore.IDSettore) {
    setObjectName(QStringLiteral("frmNuovaPratica"));
    setWindowTitle(kTitoloProgramma + QStringLiteral(" - ") + LeggiStringaLingua("NP01"));
    auto *l = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    using form::make;
    txtIDPratica = make<QLineEdit>(this, QStringLiteral("txtIDPratica"));
    // This number is only shown: it is not passed on when saving, and cmdSalva_Click replaces it
    // with the one the case was really stored under.
    txtIDPratica->setText(QString::number(GeneraProgressivoPratica(conn)));
    txtIDPratica->setReadOnly(true);
    txtTitolo = make<QLineEdit>(this, QStringLiteral("txtTitolo"));
    // The same limit of 100 appears in cmdOggettoInDescrizione_Click; change the two together.
    txtTitolo->setMaxLength(100);
    txtDataApertura = make<QLineEdit>(this, QStringLiteral("txtDataApertura"));
    txtDataApertura->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    txtSettore = make<QLineEdit>(this, QStringLiteral("txtSettore"));
    txtSettore->setText(settore.Settore);
    txtSettore->setReadOnly(true);
    txtNote = make<QPlainTextEdit>(this, QStringLiteral("txtNote"));
    cmdOggettoInDescrizione = make<QPushButton>(this, QStringLiteral("cmdOggettoInDescrizione"));
    // Without a subject from the entry there is nothing to copy into the title.
    cmdOggettoInDescrizione->setEnabled(!oggettoProtocollo.isEmpty());
    g->addWidget(make<QLabel>(this, QStringLiteral("lblIDPratica")), 0, 0);
    g->addWidget(txtIDPratica, 0, 1);
    g->addWidget(make<QLabel>(this, QStringLiteral("lblDataApertura")), 0, 2);
    cmdDataAperturaPratica = DatePopup::forBox(txtDataApertura, QStringLiteral("DataAperturaPratica"));
    g->addLayout(vlt::form::cell({{txtDataApertura, 1}, {cmdDataAperturaPratica}}), 0, 3);
    auto *lblSettore = make<QLabel>(this, QStringLiteral("lblSettore"));
    g->addWidget(lblSettore, 1, 0);
    g->addWidget(txtSettore, 1, 1, 1, 3);
    // An entry with no sector yet gives none.
    lblSettore->setVisible(!m_IDSettore.isNull());
    // Visibility depends on the id and not on the name, so the box and its label disappear
    // together whenever the id is null.
    txtSettore->setVisible(!m_IDSettore.isNull());
    g->addWidget(make<QLabel>(this, QStringLiteral("lblTitolo")), 2, 0);
    g->addWidget(txtTitolo, 2, 1, 1, 3);
    g->addWidget(cmdOggettoInDescrizione, 3, 1, 1, 3, Qt::AlignLeft);
    g->addWidget(make<QLabel>(this, QStringLiteral("lblNote")), 4, 0, Qt::AlignTop);
    g->addWidget(txtNote, 4, 1, 1, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    l->addLayout(g, 1);
    auto *b = new QHBoxLayout;
    b->addStretch();
    cmdSalva = make<QPushButton>(this, QStringLiteral("cmdSalva"));
    cmdAnnulla = make<QPushButton>(this, QStringLiteral("cmdAnnulla"));
    b->addWidget(cmdSalva);
    b->addWidget(cmdAnnulla);
    l->addLayout(b);
    // Set explicitly because the widgets are created in a different order: the title comes before
    // the date, and the calendar button after the notes.
    form::tabOrder({txtIDPratica, txtDataApertura, cmdDataAperturaPratica, txtSettore, txtTitolo,
                    cmdOggettoInDescrizione, txtNote, cmdSalva, cmdAnnulla});
    form::setCaptions(this, {{"lblIDPratica", "0629"},
                             {"lblDataApertura", "0631"},
                             {"lblSettore", "0633"},
                             {"lblTitolo", "0630"},
                             {"lblNote", "0283"},
                             {"cmdOggettoInDescrizione", "NP02"},
                             {"cmdSalva", "CL02"},
                             {"cmdAnnulla", "0472"}});
    form::setBuddies(this, {{"lblIDPratica", txtIDPratica},
                            {"lblDataApertura", txtDataApertura},
                            {"lblSettore", txtSettore},
                            {"lblTitolo", txtTitolo},
                            {"lblNote", txtNote}});
    form::setAccessibleNames({{txtIDPratica, LeggiStringaLingua("0629")},
                              {txtDataApertura, LeggiStringaLingua("0631")},
                              {cmdDataAperturaPratica, form::calendarName(LeggiStringaLingua("0631"))},
                              {txtSettore, LeggiStringaLingua("0633")},
                              {txtTitolo, LeggiStringaLingua("0630")},
                              {txtNote, LeggiStringaLingua("0283")}});
    resize(560, 320);
    connect(cmdSalva, &QPushButton::clicked, this, &frmNuovaPratica::cmdSalva_Click);
    connect(cmdAnnulla, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdOggettoInDescrizione, &QPushButton::clicked, this,
            &frmNuovaPratica::cmdOggettoInDescrizione_Click);
    (new InvioComeTab(this))->Installa();
    // Opened on the number, the first stop: Tab reads the number and date
    // before the title, never after the commands.
    txtIDPratica->setFocus();
}

// Replaces whatever title was typed. A subject of 130 characters is cut to its first 100, the most
// the title box accepts.
void frmNuovaPratica::cmdOggettoInDescrizione_Click() {
    txtTitolo->setText(m_oggetto.left(100));
}

// Checks the input, stores the case, then closes. Each early return leaves the dialog open with
// the typed values intact, and m_id stays 0 until a case is stored.
void frmNuovaPratica::cmdSalva_Click() {
    dialogs::ParentWindowScope scope(this);
    const QDate data = dates::readDate(txtDataApertura->text().trimmed());
    QString rifiuto;
    // One message at a time: with both a bad date and an empty title, the date is reported first.
    if (!data.isValid())
        rifiuto = QStringLiteral("0530");
    else if (txtTitolo->text().trimmed().isEmpty())
        rifiuto = QStringLiteral("0532");
    if (!rifiuto.isEmpty()) {
        dialogs::MsgBox(LeggiStringaLingua(rifiuto), dialogs::Exclamation, LeggiStringaLingua("0014"));
        return;
    }
    DatiNuovaPratica d;
    // Trimming served only for the emptiness test; the title is stored as typed, outer blanks
    // included.
    d.Titolo = txtTitolo->text();
    // The form asks for a day only, so the time is fixed at midnight.
    d.DataApertura = QDateTime(data, QTime(0, 0));
    // The first note becomes the opening block of the case history, marked with the current time
    // and user; the empty first argument means there is no earlier history to add to. The text box
    // separates lines with a single line feed, so "a\nb" is turned into "a\r\nb" first.
    d.Descrizione = AggiungiBloccoStoria(
        QString(), txtNote->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")), QString(),
        DataOraStoriaPratica(QDateTime::currentDateTime()), Stato().UserIDCorrente);
    d.IDUtente = Stato().IDUtenteCorrente;
    // Passed on as it came, so a null id stays null.
    d.IDSettore = m_IDSettore;
    const EsitoNumeroPratica e = CreaNuovaPratica(m_conn, d);
    // A refusal is tested before the general failure, so that its own text appears as a plain
    // warning and not as a database error.
    if (e.rifiutato) {
        dialogs::MsgBox(e.errore, dialogs::Exclamation, LeggiStringaLingua("0014"));
        return;
    }
    if (!e.ok) {
        // Nothing was stored: the dialog stays with what was typed.
        MostraErroreDatabase(QStringLiteral("SalvaNuovaPratica "), m_conn, false, e.errore,
                             LeggiStringaLingua("AG43"));
        return;
    }
    // From here on the case exists. The accessors take the stored number, which may differ from
    // the one shown at opening, and the title as it was saved.
    m_id = e.IDPratica;
    m_titolo = d.Titolo;
    txtIDPratica->setText(QString::number(m_id));
    accept();
}
