/*
 * Builds and runs the section where sectors are listed, edited and given their member users. The
 * record bar drives everything: its events open and close the edit, its validation checks the name
 * and takes the key, and its hooks write or delete the member rows in the sector's own
 * transaction. A snapshot of the ticks, taken as an edit opens, lets the save write only what
 * changed. The flag m_caricamento is raised while code sets ticks, so that the tick handler does
 * not treat them as the user's. Rights, sectors and users are read again each time the application
 * shows the section.
 */
#include "app/archives/frmGestioneSettori.h"

#include "app/archives/ArchiviComune.h"
#include "app/common/ControlRoutines.h"
#include "app/common/FormLayer.h"
#include "app/common/InterfacceSezioni.h"
#include "app/common/ListaEBarra.h"
#include "app/common/NomiPulsanti.h"
#include "controls/list-view/ListRowsModel.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "controls/record-bar/TagText.h"
#include "core/archives/ArchiviDiBase.h"
#include "core/database/DataAccess.h"
#include "core/register/AppartenenzeSettoriGruppi.h"
#include "core/register/NumerazioneProtocolli.h"
#include "core/shell/SezioniMenu.h"
#include "core/startup/ErrorReport.h"
#include "core/text/Language.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QShowEvent>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace vlt;

namespace {
// A user ticked as a member whom another program deleted meanwhile: the
// refusal names the tick, not the database's refusal of its row. False with
// *error set (a failed read: the driver's text, told as such by the bar).
bool membroEsiste(db::Connection &c, const QTreeWidget *lista, int u, QString *error) {
    // The flag separates a query that failed from one that found no row: both give a null value,
    // but the first reports the driver's text and the second the user's name.
    bool letto = false;
    const QVariant v =
        c.scalar(QStringLiteral("SELECT IDUtente FROM Utenti WHERE IDUtente = ?"), {u}, &letto);
    if (!letto) {
        *error = c.lastError();
        return false;
    }
    if (!v.isNull())
        return true;
    QString nome;
    // The name comes from the list as it was filled, since the user's row can no longer supply it.
    for (int i = 0; i < lista->topLevelItemCount(); ++i)
        if (const QTreeWidgetItem *it = lista->topLevelItem(i); it->data(0, Qt::UserRole).toInt() == u)
            nome = (it->text(0) + QLatin1Char(' ') + it->text(1)).trimmed(); // first name, surname
    *error = LeggiStringaLingua("ST08").replace(QStringLiteral("[U]"), nome);
    return false;
}
} // namespace

namespace {
// Builds a framed hint that starts hidden and belongs to the parent. The label inside is handed
// back through the reference, because its text is set later by CambiaLingua.
QWidget *Suggerimento(QWidget *padre, QLabel *&etichetta, const QString &nome) {
    auto *w = new QFrame(padre);
    w->setObjectName(nome);
    w->setFrameShape(QFrame::StyledPanel);
    etichetta = new QLabel(w);
    etichetta->setWordWrap(true);
    (new QVBoxLayout(w))->addWidget(etichetta);
    w->hide();
    return w;
}
} // namespace

// With a host the section shares its connection and can move to another section, which
// lstvSettori_DblClick needs.
frmGestioneSettori::frmGestioneSettori(OspiteSezioni &principale)
    : FinestraSezione(kSezioneAziendeSettori), m_principale(&principale), m_conn(principale.connessione()) {
    Costruisci();
    // Runs after Costruisci because the buttons, and the tooltip CambiaLingua puts on the "?", do
    // not exist before.
    NominaPulsantiDaSuggerimento(this);
}

// For use with a connection alone: there is no host to navigate, and lstvSettori_DblClick returns
// at once without one.
frmGestioneSettori::frmGestioneSettori(db::Connection &conn)
    : FinestraSezione(kSezioneAziendeSettori), m_conn(conn) {
    Costruisci();
    NominaPulsantiDaSuggerimento(this);
}

frmGestioneSettori::~frmGestioneSettori() = default;

// The order matters: widgets first, then their texts, then the rights, and the signals last.
// CollegaBarra uses nearly every widget made here, so it cannot come earlier.
void frmGestioneSettori::Costruisci() {
    setObjectName(QStringLiteral("frmGestioneSettori"));
    using vlt::form::make;
    using vlt::form::makeBound;
    fraGestioneSettori = make<QWidget>(this, QStringLiteral("fraGestioneSettori"));
    (new QVBoxLayout(this))->addWidget(fraGestioneSettori);

    fraSettori = make<QGroupBox>(fraGestioneSettori, QStringLiteral("fraSettori"));
    lstvSettori = make<sorvane::Sorvane8_ML>(fraSettori, QStringLiteral("lstvSettori"));
    lstvSettori->setMinimumHeight(160);
    BarraNavigazioneSettori =
        make<rekalon::Rekalon8_ML>(fraSettori, QStringLiteral("BarraNavigazioneSettori"));
    // Holds the key of the current sector but is not placed in the grid. The handlers read it with
    // toInt(), so an empty box counts as sector 0.
    txtIDSettore =
        makeBound<QLineEdit>(fraSettori, QStringLiteral("txtIDSettore"), QStringLiteral("IDSettore"), true);
    txtSettore = makeBound<QLineEdit>(fraSettori, QStringLiteral("txtSettore"), QStringLiteral("Settore"));
    txtNote = makeBound<QPlainTextEdit>(fraSettori, QStringLiteral("txtNote"), QStringLiteral("Note"));
    chkGestitoDaTuttiGliUtenti = makeBound<QCheckBox>(
        fraSettori, QStringLiteral("chkGestitoDaTuttiGliUtenti"), QStringLiteral("GestitoDaTuttiGliUtenti"));
    lstvUtentiSettori = make<QTreeWidget>(fraSettori, QStringLiteral("lstvUtentiSettori"), true);
    lstvUtentiSettori->setRootIsDecorated(false);
    lblUtentiSettori = make<QLabel>(fraSettori, {}, true);
    chkProtocolloSeparatoSettori =
        make<QCheckBox>(fraSettori, QStringLiteral("chkProtocolloSeparatoSettori"));
    pctHelpProtocolloSeparatoSettori =
        make<QToolButton>(fraSettori, QStringLiteral("pctHelpProtocolloSeparatoSettori"));
    pctHelpProtocolloSeparatoSettori->setText(QStringLiteral("?"));
    pctHelpProtocolloSeparatoSettori->setAutoRaise(true);
    lblSettore = new QLabel(fraSettori);
    lblDescrizione = new QLabel(fraSettori);
    pctSuggerimentoNuovoSettore =
        Suggerimento(fraSettori, lblSuggerimentoNuovo, QStringLiteral("pctSuggerimentoNuovoSettore"));
    pctSuggerimentoModificaSettore =
        Suggerimento(fraSettori, lblSuggerimentoModifica, QStringLiteral("pctSuggerimentoModificaSettore"));

    auto *g = new QGridLayout(fraSettori);
    vlt::form::place(
        g,
        {{lstvSettori, 0, 0, 1, 2},
         {pctSuggerimentoNuovoSettore, 1, 0, 1, 2},
         {pctSuggerimentoModificaSettore, 2, 0, 1, 2},
         {vlt::form::cell({{lblSettore}, {txtSettore}, {lblDescrizione}, {txtNote, 1}}, true), 3, 0},
         {vlt::form::cell({{chkGestitoDaTuttiGliUtenti}, {lblUtentiSettori}, {lstvUtentiSettori, 1}}, true),
          3, 1},
         {vlt::form::cell({{BarraNavigazioneSettori}, {nullptr, 1}}), 4, 0, 1, 2},
         {vlt::form::cell({{chkProtocolloSeparatoSettori}, {pctHelpProtocolloSeparatoSettori}, {nullptr, 1}}),
          5, 0, 1, 2}});
    // Spare height goes to the sector list and to the row with the notes and the members; hints,
    // bar and numbering option keep their own size.
    g->setRowStretch(0, 1);
    g->setRowStretch(3, 1);
    // The bar was made before the fields it binds; Tab reaches it below them.
    vlt::form::tabOrder({lstvSettori, txtSettore, txtNote, chkGestitoDaTuttiGliUtenti, lstvUtentiSettori,
                         BarraNavigazioneSettori, chkProtocolloSeparatoSettori,
                         pctHelpProtocolloSeparatoSettori});

    lblObbligatori = make<QLabel>(fraGestioneSettori);
    fraNonAbilitato = make<QGroupBox>(fraGestioneSettori, QStringLiteral("fraNonAbilitato"));
    lblNonAbilitato = make<QLabel>(fraNonAbilitato);
    (new QVBoxLayout(fraNonAbilitato))->addWidget(lblNonAbilitato);
    auto *pagina = new QVBoxLayout(fraGestioneSettori);
    // Both frames sit on the same page, and ImpostaLimitazioniInBaseAPermessi shows one or the
    // other.
    pagina->addWidget(fraNonAbilitato, 0, Qt::AlignHCenter | Qt::AlignTop);
    pagina->addWidget(fraSettori, 1);
    pagina->addWidget(lblObbligatori, 0, Qt::AlignRight);

    // Load.
    CambiaLingua();
    m_caricamento = true;
    // The stored option is put in the box before CollegaBarra connects its toggled signal, so
    // opening the section does not write the option back or realign the numbering.
    chkProtocolloSeparatoSettori->setChecked(LeggiOpzioniNumerazione(m_conn).SeparataPerSettori);
    m_caricamento = false;
    AggiornaPermessi();
    ImpostaLimitazioniInBaseAPermessi();
    CollegaBarra();
    vlt::form::paintField(txtSettore, vlt::form::FieldState::Browse);
    vlt::form::paintField(txtNote, vlt::form::FieldState::Browse);
    (new InvioComeTab(this))->Installa();
}

// Ties the bar to the Settori table and hangs the form's behaviour on its events. Validation, save
// hook and the After events hand over to one another through the key box and the member snapshot,
// so a change to one has to be checked against the others.
void frmGestioneSettori::CollegaBarra() {
    auto *b = BarraNavigazioneSettori;
    b->CambiaLingua(CartellaProgramma());
    b->AddFonteDati(m_conn, QStringLiteral("Settori"), fraSettori, QStringLiteral("IDSettore"));
    b->SetFonteDatiAttiva(fraSettori->objectName());
    b->setNewKeyHook(&archivi::ChiaveNelSalvataggio);
    // Common start of a new record, an edit and a copy: the list gives way to the matching hint
    // and the fields are painted as editable. FineModifica undoes all of it.
    const auto inizioModifica = [this](bool nuovo) {
        txtSettore->setFocus();
        vlt::form::paintField(txtNote, vlt::form::FieldState::Editable);
        vlt::form::paintField(txtSettore, vlt::form::FieldState::Active);
        lstvSettori->hide();
        pctSuggerimentoNuovoSettore->setVisible(nuovo);
        pctSuggerimentoModificaSettore->setVisible(!nuovo);
    };
    connect(b, &rekalon::Rekalon8_ML::AddnewEvent, this, [this, inizioModifica] {
        inizioModifica(true);
        // A new sector starts open to all users, which also hides the member list through the
        // toggled handler. Loading sector 0 then replaces the ticks left by the sector shown
        // before; real keys are above 0.
        chkGestitoDaTuttiGliUtenti->setChecked(true);
        CaricaUtentiSettore(0);
    });
    connect(b, &rekalon::Rekalon8_ML::BeforeUpdate, this, [this, inizioModifica] {
        inizioModifica(false);
        // Records the ticks and the flag as they stand before the user touches them.
        // ScriviMembriCambiati compares against this pair to tell the user's own changes from
        // those another program stored meanwhile.
        QSet<int> membri;
        for (int i = 0; i < lstvUtentiSettori->topLevelItemCount(); ++i)
            if (lstvUtentiSettori->topLevelItem(i)->checkState(0) == Qt::Checked)
                membri.insert(lstvUtentiSettori->topLevelItem(i)->data(0, Qt::UserRole).toInt());
        m_membriIniziali = membri;
        m_tuttiIniziale = chkGestitoDaTuttiGliUtenti->isChecked();
    });
    connect(b, &rekalon::Rekalon8_ML::Clone, this, [this, inizioModifica] {
        inizioModifica(true);
        // The ticks of the copied sector stay; they are written with the copy.
        txtIDSettore->clear();
        // The prefix sets the copy's name apart from the original's, which the check for names
        // already in use would refuse.
        txtSettore->setText(LeggiStringaLingua("0697") + txtSettore->text());
    });
    connect(b, &rekalon::Rekalon8_ML::ValidateBeforeSave, this, [this](bool *cancel) {
        dialogs::ParentWindowScope scope(this);
        // Trimming comes first, so a name made only of spaces counts as empty and the name is
        // compared and stored without outer spaces.
        txtSettore->setText(txtSettore->text().trimmed());
        QString testo;
        const bool nuovo = BarraNavigazioneSettori->State() == rekalon::Inserimento;
        LetturaNonRiuscita lettura;
        archivi::EsitoNome usato = archivi::EsitoNome::Libero;
        if (txtSettore->text().isEmpty())
            testo = LeggiStringaLingua("0698");
        else
            usato = archivi::NomeGiaUsato(m_conn, QStringLiteral("Settori"), QStringLiteral("IDSettore"),
                                          QStringLiteral("Settore"), txtSettore->text(),
                                          nuovo ? QVariant() : QVariant(txtIDSettore->text()),
                                          BarraNavigazioneSettori->SaveWaitMs(), &lettura);
        // A check that could not be read is not taken as a free name: the failure is shown and the
        // save stops.
        if (usato == archivi::EsitoNome::NonLetto) {
            MostraLetturaNonRiuscita(QStringLiteral("NomeGiaUsato "), lettura);
            *cancel = true;
            return;
        }
        if (usato == archivi::EsitoNome::Usato)
            testo = archivi::TestoNomeGiaUsato(txtSettore->text());
        if (!testo.isEmpty()) {
            dialogs::MsgBox(testo, dialogs::Exclamation, LeggiStringaLingua("0014"));
            txtSettore->setFocus();
            *cancel = true;
            return;
        }
        // The key is taken last, after the name has passed, so a refused name uses up none. An
        // edited sector keeps the key it has.
        if (!nuovo)
            return;
        // A key that could not be read (its failure was shown) stores nothing.
        const int chiave =
            archivi::NuovaChiave(m_conn, QStringLiteral("Settori"), QStringLiteral("IDSettore"));
        if (chiave <= 0)
            *cancel = true;
        else
            txtIDSettore->setText(QString::number(chiave));
    });
    // Members are written in the sector's own transaction: a cancelled edit
    // leaves them as they were, a failed save writes none. A failure shows
    // nothing while the transaction is held; the bar reports it after.
    b->setSaveHook([this](db::Connection &c, const rekalon::SaveContext &ctx, QString *error) {
        // An edit with a snapshot writes only differences through ScriviMembriCambiati. Anything
        // else rewrites the whole membership: old rows are deleted, then one is stored for each
        // member.
        const int id = ctx.key.toInt();
        GuastoDB g;
        const auto fallito = [&] {
            *error = g.descrizione;
            return false;
        };
        if (!ctx.inserting && m_membriIniziali)
            return ScriviMembriCambiati(c, id, ctx, error);
        // A sector open to all users keeps no member rows, so deleting them is the whole job.
        if (chkGestitoDaTuttiGliUtenti->isChecked())
            return EliminaUtentiSettore(c, id, &g) || fallito();
        if (!EliminaUtentiSettore(c, id, &g))
            return fallito();
        // Starting the set with the administrator guarantees that row even without a tick, and a
        // set cannot hold it twice. With users 5 and 7 ticked, three rows are written: 5, 7 and
        // the administrator.
        QSet<int> membri{archivi::kIDAmministratore};
        for (int i = 0; i < lstvUtentiSettori->topLevelItemCount(); ++i) {
            QTreeWidgetItem *it = lstvUtentiSettori->topLevelItem(i);
            if (it->checkState(0) == Qt::Checked)
                membri.insert(it->data(0, Qt::UserRole).toInt());
        }
        // The two failures report differently: membroEsiste fills *error itself, while a refused
        // row leaves its text in g. Only when *error is still empty is the text taken from g, so
        // the message naming the deleted user is not overwritten.
        for (int u : std::as_const(membri))
            if (!membroEsiste(c, lstvUtentiSettori, u, error) || !MemorizzaSettoreUtente(c, id, u, &g))
                return error->isEmpty() ? fallito() : false;
        return true;
    });
    // The members go with the sector's row, in its one transaction.
    b->setDeleteHook([](db::Connection &c, const QString &, const QVariant &key, QString *) {
        GuastoDB g;
        return EliminaUtentiSettore(c, key.toInt(), &g);
    });
    connect(b, &rekalon::Rekalon8_ML::AfterInsert, this, [this] { FineModifica(true); });
    connect(b, &rekalon::Rekalon8_ML::AfterUpdate, this, [this] {
        // The snapshot belongs to one edit only. It is dropped on save and on cancel, so a later
        // save cannot be compared with the ticks of another sector.
        m_membriIniziali.reset();
        FineModifica(true);
    });
    connect(b, &rekalon::Rekalon8_ML::AfterAnnulla, this, [this] {
        m_membriIniziali.reset();
        FineModifica(false);
    });
    connect(b, &rekalon::Rekalon8_ML::AfterCurrent, this, [this] {
        // While an edit is open the ticks are the user's unsaved choices, and reloading them here
        // would discard them.
        if (!InModifica())
            CaricaUtentiSettore(txtIDSettore->text().toInt());
    });
    connect(b, &rekalon::Rekalon8_ML::BeforeDelConfirm, this, [this](bool *cancel) {
        dialogs::ParentWindowScope scope(this);
        const int id = txtIDSettore->text().toInt();
        // An empty reason lets the deletion go on; any other text is shown as a refusal and
        // cancels it before the bar asks for confirmation.
        const QString motivo = archivi::MotivoSettoreNonEliminabile(m_conn, id, lstvSettori->RecordCount(),
                                                                    Stato().IDUtenteCorrente,
                                                                    BarraNavigazioneSettori->SaveWaitMs());
        if (!motivo.isEmpty()) {
            MostraAvviso(dialogs::Failure::Refused, motivo);
            *cancel = true;
        }
    });
    connect(b, &rekalon::Rekalon8_ML::AfterDelete, this, [this] {
        // The list is read again first; then the ticks follow the sector whose key the box now
        // holds.
        VisualizzaSettori();
        CaricaUtentiSettore(txtIDSettore->text().toInt());
    });
    UnisciListaEBarra(lstvSettori, BarraNavigazioneSettori);
    connect(lstvSettori, &sorvane::Sorvane8_ML::ClickListItem, this, [this](const QModelIndex &i) {
        // A click during an edit must not move the bar away from the record being typed. Otherwise
        // the row's key, kept in the tag of its first column, tells the bar where to go.
        if (InModifica())
            return;
        BarraNavigazioneSettori->MoveTo(i.siblingAtColumn(0).data(sorvane::TagRole).toString());
        CaricaUtentiSettore(txtIDSettore->text().toInt());
    });
    connect(lstvSettori, &sorvane::Sorvane8_ML::DoubleClickListItem, this,
            [this](const QModelIndex &i) { lstvSettori_DblClick(i.siblingAtColumn(0).data().toString()); });
    connect(lstvUtentiSettori, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *it, int colonna) {
        // The tick boxes are in the first column, so changes to the other columns are ignored.
        if (colonna == 0)
            lstvUtentiSettori_ItemCheck(it);
    });
    connect(chkGestitoDaTuttiGliUtenti, &QCheckBox::toggled, this, [this](bool tutti) {
        // toggled fires for changes made by code as well as by the user, so the member list
        // follows the flag when the bar loads another record too.
        lstvUtentiSettori->setVisible(!tutti);
        lblUtentiSettori->setVisible(!tutti);
        if (!tutti && InModifica()) {
            // The administrator is always a member.
            m_caricamento = true;
            for (int i = 0; i < lstvUtentiSettori->topLevelItemCount(); ++i) {
                QTreeWidgetItem *it = lstvUtentiSettori->topLevelItem(i);
                if (it->data(0, Qt::UserRole).toInt() == archivi::kIDAmministratore)
                    it->setCheckState(0, Qt::Checked);
            }
            m_caricamento = false;
        }
    });
    // Unticked by the user on a new sector: the sector is saved there and
    // then, so its members can be ticked, and its edit goes on.
    connect(chkGestitoDaTuttiGliUtenti, &QCheckBox::clicked, this, [this](bool tutti) {
        // clicked comes only from the user, unlike toggled, so loading a record never starts a
        // save here. The empty key box marks a sector not yet stored; once it has a key there is
        // nothing to save early.
        if (tutti || BarraNavigazioneSettori->State() != rekalon::Inserimento ||
            !txtIDSettore->text().isEmpty())
            return;
        if (txtSettore->text().trimmed().isEmpty()) {
            dialogs::ParentWindowScope scope(this);
            dialogs::MsgBox(LeggiStringaLingua("0698"), dialogs::Exclamation, kTitoloProgramma);
            txtSettore->setFocus();
            // Puts the flag back because the sector cannot be saved without a name. setChecked
            // emits toggled but not clicked, so this handler is not entered again.
            chkGestitoDaTuttiGliUtenti->setChecked(true);
            return;
        }
        BarraNavigazioneSettori->Update();
        // The edit is reopened only if the save went through: a key is present and the bar has
        // left the insert state. After a refused save the new record simply stays open.
        if (!txtIDSettore->text().isEmpty() && BarraNavigazioneSettori->State() != rekalon::Inserimento)
            BarraNavigazioneSettori->Edit();
    });
    connect(chkProtocolloSeparatoSettori, &QCheckBox::toggled, this,
            &frmGestioneSettori::chkProtocolloSeparatoSettori_Click);
    connect(pctHelpProtocolloSeparatoSettori, &QToolButton::clicked, this,
            &frmGestioneSettori::pctHelpProtocolloSeparatoSettori_Click);
}

// An edit's members: only the ticks this clerk changed, and only where the
// all-users flag as stored now still says members count. Members another
// program ticked meanwhile stay; the flag it changed while this clerk
// changed ticks refuses the save by the flag's name.
bool frmGestioneSettori::ScriviMembriCambiati(db::Connection &c, int id, const rekalon::SaveContext &ctx,
                                              QString *error) {
    // Works in the caller's transaction, so returning false at any step lets none of the member
    // changes stand. The snapshot must exist; the save hook checks that before calling.
    GuastoDB g;
    const auto fallito = [&] {
        *error = g.descrizione;
        return false;
    };
    const QString colonna = QStringLiteral("GestitoDaTuttiGliUtenti");
    bool letto = false;
    const QVariant ora = c.scalar(
        QStringLiteral("SELECT GestitoDaTuttiGliUtenti FROM Settori WHERE IDSettore = ?"), {id}, &letto);
    if (!letto) {
        *error = c.lastError();
        return false;
    }
    // A stored Null converts to 0 and so counts as "not for all users".
    const bool tuttiOra = ora.toInt() != 0;
    const bool tuttiScritto = chkGestitoDaTuttiGliUtenti->isChecked();
    // Pairs of user and new state, only where tick and snapshot differ. If 1 and 4 were ticked at
    // the start and 1 and 6 are now, the list holds 4 as removed and 6 as added, and user 1 is not
    // touched.
    QList<QPair<int, bool>> cambiati;
    for (int i = 0; i < lstvUtentiSettori->topLevelItemCount(); ++i) {
        QTreeWidgetItem *it = lstvUtentiSettori->topLevelItem(i);
        const int u = it->data(0, Qt::UserRole).toInt();
        const bool spuntato = it->checkState(0) == Qt::Checked;
        if (spuntato != m_membriIniziali->contains(u))
            cambiati.append({u, spuntato});
    }
    // Four cases: the user switched the flag on, and all member rows go; he switched it off, and
    // the changes below are written; another program changed it, and only an edit without tick
    // changes passes; nobody changed it, and members are written only if it is off.
    if (tuttiScritto != m_tuttiIniziale) {
        // His own change of the flag, written by the bar.
        if (tuttiScritto)
            return EliminaUtentiSettore(c, id, &g) || fallito();
    } else if (tuttiOra != m_tuttiIniziale) {
        // Another program changed the flag meanwhile: his ticks, if any,
        // were made against a flag no longer stored.
        if (cambiati.isEmpty())
            return true;
        // Marks the refusal as a conflict for the bar when it asked to be told; the message names
        // the flag and carries its stored value.
        if (ctx.conflict)
            *ctx.conflict = true;
        *error = BarraNavigazioneSettori->FonteDati()->conflictMessage({colonna}, {{colonna, ora}});
        return false;
    } else if (tuttiOra) {
        return true;
    }
    // Reached only when members count. The administrator is added whatever the ticks say, also
    // when he is already a member.
    if (!AggiungiSettoreUtente(c, id, archivi::kIDAmministratore, &g))
        return fallito();
    // An added user must still exist, while a removed one needs no check, since deleting the row
    // is right even if the user is gone. As in the save hook, a text already in *error wins over
    // the one in g.
    for (const auto &[u, spuntato] : std::as_const(cambiati))
        if (spuntato ? !membroEsiste(c, lstvUtentiSettori, u, error) || !AggiungiSettoreUtente(c, id, u, &g)
                     : !EliminaSettoreUtente(c, id, u, &g))
            return error->isEmpty() ? fallito() : false;
    return true;
}

// The single test for an open edit, taken from the bar's state; list clicks, tick changes and
// reloads of the members all depend on it.
bool frmGestioneSettori::InModifica() const {
    return rekalon::isTyping(BarraNavigazioneSettori->State());
}

// Puts the form back to browsing after a save or a cancel. The sector list is read again only when
// ricarica is true, as a cancel has stored nothing new.
void frmGestioneSettori::FineModifica(bool ricarica) {
    vlt::form::paintField(txtSettore, vlt::form::FieldState::Browse);
    vlt::form::paintField(txtNote, vlt::form::FieldState::Browse);
    lstvSettori->show();
    pctSuggerimentoNuovoSettore->hide();
    pctSuggerimentoModificaSettore->hide();
    if (ricarica)
        VisualizzaSettori();
    // After a cancel the stored members show again.
    CaricaUtentiSettore(txtIDSettore->text().toInt());
    // Set here explicitly because toggled is emitted only when the flag changes, and the value
    // after the edit may equal the one before.
    lstvUtentiSettori->setVisible(!chkGestitoDaTuttiGliUtenti->isChecked());
    lblUtentiSettori->setVisible(!chkGestitoDaTuttiGliUtenti->isChecked());
}

// Runs after the box has already changed, so a change that is not allowed is refused by turning it
// back. Clicking an empty box while browsing ticks it, and this handler clears it again.
void frmGestioneSettori::lstvUtentiSettori_ItemCheck(QTreeWidgetItem *it) {
    if (m_caricamento)
        return;
    const bool amministratore = it->data(0, Qt::UserRole).toInt() == archivi::kIDAmministratore;
    // While browsing nothing changes; the administrator stays a member.
    if (!InModifica() || (amministratore && it->checkState(0) != Qt::Checked)) {
        // Without the guard, setCheckState would emit itemChanged and call this handler again,
        // which while browsing would flip the box without end.
        m_caricamento = true;
        it->setCheckState(0, it->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        m_caricamento = false;
    }
}

// Sets each text in the current language. Some texts are read back from widgets set just before,
// such as the option's caption inside the tooltip of the "?", so those lines must keep their
// order.
void frmGestioneSettori::CambiaLingua() {
    setWindowTitle(LeggiStringaLingua("ST01"));
    fraSettori->setTitle(LeggiStringaLingua("ST02"));
    chkProtocolloSeparatoSettori->setText(LeggiStringaLingua("ST03"));
    // The "?" is heard as the information on the option beside it.
    pctHelpProtocolloSeparatoSettori->setToolTip(
        LeggiStringaLingua("OU06").replace(QStringLiteral("[F]"), chkProtocolloSeparatoSettori->text()));
    pctHelpProtocolloSeparatoSettori->setAccessibleName(pctHelpProtocolloSeparatoSettori->toolTip());
    chkGestitoDaTuttiGliUtenti->setText(LeggiStringaLingua("ST04"));
    // The asterisk marks a required field and is explained by lblObbligatori; the accessible name
    // is set without it.
    lblSettore->setText(LeggiStringaLingua("0362") + QStringLiteral("*"));
    lblDescrizione->setText(LeggiStringaLingua("0630"));
    lblUtentiSettori->setText(LeggiStringaLingua("ST07"));
    // Screen readers hear each box by its caption, the list by the frame's.
    txtSettore->setAccessibleName(LeggiStringaLingua("0362"));
    txtNote->setAccessibleName(lblDescrizione->text());
    lstvUtentiSettori->setAccessibleName(lblUtentiSettori->text());
    lstvSettori->lstv->setAccessibleName(fraSettori->title());
    // The label mixes its own tags with translated text, so the text is escaped: a "<" or "&" in a
    // translation shows as itself instead of being read as markup.
    lblSuggerimentoNuovo->setText(QStringLiteral("<b>") + LeggiStringaLingua("1855").toHtmlEscaped() +
                                  QStringLiteral("</b><br>") + LeggiStringaLingua("1856").toHtmlEscaped() +
                                  QStringLiteral("<br>") + LeggiStringaLingua("1847").toHtmlEscaped());
    lblSuggerimentoModifica->setText(QStringLiteral("<b>") + LeggiStringaLingua("1857").toHtmlEscaped() +
                                     QStringLiteral("</b><br>") + LeggiStringaLingua("1847").toHtmlEscaped());
    lblObbligatori->setText(QStringLiteral("* ") + LeggiStringaLingua("1909"));
    lblNonAbilitato->setText(LeggiStringaLingua("1944"));
    BarraNavigazioneSettori->CambiaLingua(CartellaProgramma());
}

// Refreshes the shared rights of the current user. With no user (an ID of 0 or less) the rights
// already held stay as they are.
void frmGestioneSettori::AggiornaPermessi() {
    StatoProgramma &st = Stato();
    if (st.IDUtenteCorrente > 0)
        archivi::LeggiPermessi(m_conn, st.IDUtenteCorrente, st.PermessiUtente, nullptr);
}

// GestioneSettori grants access, while the other three rights deny one when set, hence the
// negations. Copying a sector creates one, so it follows the right to add.
void frmGestioneSettori::ImpostaLimitazioniInBaseAPermessi() {
    const PermessiUtenteT &p = Stato().PermessiUtente;
    fraSettori->setVisible(p.GestioneSettori);
    fraSettori->setEnabled(p.GestioneSettori);
    lblObbligatori->setVisible(p.GestioneSettori);
    fraNonAbilitato->setVisible(!p.GestioneSettori);
    BarraNavigazioneSettori->setNuovoEnabled(!p.NuovoDisabilitato);
    BarraNavigazioneSettori->setDuplicaEnabled(!p.NuovoDisabilitato);
    BarraNavigazioneSettori->setModificaEnabled(!p.ModificaDisabilitato);
    BarraNavigazioneSettori->setEliminaEnabled(!p.EliminaDisabilitato);
}

void frmGestioneSettori::showEvent(QShowEvent *e) {
    FinestraSezione::showEvent(e);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored, and do not reload the data.
    if (!e->spontaneous())
        Form_Activate();
}

// The users must be listed before CaricaUtentiSettore, which can only tick rows that exist;
// VisualizzaUtentiSettori leaves every box empty.
void frmGestioneSettori::Form_Activate() {
    // Rights are read again each time the section is shown.
    AggiornaPermessi();
    ImpostaLimitazioniInBaseAPermessi();
    VisualizzaSettori();
    // With a count of 0 or 1 the option can be changed; from 2 upwards it is locked.
    chkProtocolloSeparatoSettori->setEnabled(NumSettoriProtocollo(m_conn) < 2);
    VisualizzaUtentiSettori();
    CaricaUtentiSettore(txtIDSettore->text().toInt());
    lstvUtentiSettori->setVisible(!chkGestitoDaTuttiGliUtenti->isChecked());
    lblUtentiSettori->setVisible(!chkGestitoDaTuttiGliUtenti->isChecked());
}

void frmGestioneSettori::VisualizzaSettori() {
    // The notes are cut to their first 100 characters for the list; the full text stays in the
    // bound box. The key comes first in the query, so Columns(1) is the name and Columns(2) the
    // shortened notes.
    lstvSettori->setRst(m_conn,
                        QStringLiteral("SELECT IDSettore, Settore, substr(Note, 1, 100) AS Descrizione "
                                       "FROM Settori"));
    lstvSettori->Init_class(kTitoloProgramma);
    if (sorvane::clsColonna *c = lstvSettori->Columns(1)) {
        c->Intestazione = LeggiStringaLingua("0362");
        c->Larghezza = 4600;
    }
    if (sorvane::clsColonna *c = lstvSettori->Columns(2))
        c->Intestazione = LeggiStringaLingua("0630");
    lstvSettori->PopulateList();
}

void frmGestioneSettori::VisualizzaUtentiSettori() {
    // Held until the boxes are set: while browsing, the tick handler would otherwise turn back
    // each change made here.
    m_caricamento = true;
    // A user whose first name another tool left Null is listed with none.
    db::Recordset rs = m_conn.query(QStringLiteral(
        "SELECT IDUtente, COALESCE(Nome, '') AS Nome, Cognome, UserID FROM Utenti ORDER BY IDUtente"));
    RiempiListView(rs, lstvUtentiSettori);
    lstvUtentiSettori->setHeaderLabels(
        {LeggiStringaLingua("FA13"), LeggiStringaLingua("FA14"), LeggiStringaLingua("FB27")});
    // Filled while hidden: widths from the contents, at least 1395 twips.
    for (int c = 0; c < 3; ++c) {
        lstvUtentiSettori->resizeColumnToContents(c);
        // At 15 twips to a pixel, 1395 twips make 93 pixels: a column of 60 is widened to 93, one
        // of 140 stays.
        lstvUtentiSettori->setColumnWidth(c, std::max(lstvUtentiSettori->columnWidth(c), 93));
    }
    for (int i = 0; i < lstvUtentiSettori->topLevelItemCount(); ++i)
        lstvUtentiSettori->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    m_caricamento = false;
}

// Replaces every tick with the stored membership of the given sector, so unsaved ticks are lost.
// Sector 0, from an empty key box, ticks only users stored under that key.
void frmGestioneSettori::CaricaUtentiSettore(int idSettore) {
    db::Recordset rs = m_conn.query(
        QStringLiteral("SELECT IDUtente FROM DettaglioSettoriUtenti WHERE IDSettore = ?"), {idSettore});
    QSet<int> membri;
    for (int i = 0; i < rs.RecordCount(); ++i)
        membri.insert(rs.row(i).value(0).toInt());
    // Keeps the tick handler from reversing these changes, as it does with changes made while
    // browsing.
    m_caricamento = true;
    for (int i = 0; i < lstvUtentiSettori->topLevelItemCount(); ++i) {
        QTreeWidgetItem *it = lstvUtentiSettori->topLevelItem(i);
        it->setCheckState(0,
                          membri.contains(it->data(0, Qt::UserRole).toInt()) ? Qt::Checked : Qt::Unchecked);
    }
    m_caricamento = false;
}

void frmGestioneSettori::chkProtocolloSeparatoSettori_Click() {
    if (m_caricamento)
        return;
    const bool separata = chkProtocolloSeparatoSettori->isChecked();
    // The option is stored as soon as the box changes, apart from the bar's edit and its cancel.
    // The condition 1 = 1 matches every row, so no key is needed.
    UpdateField(m_conn, QStringLiteral("Opzioni"), QStringLiteral("ProtocolloSeparatoPerSettori"),
                separata ? 1 : 0, QStringLiteral("1 = 1"), {});
    // The numbering ledger learns the new series at once.
    AllineaNumerazione(m_conn);
}

void frmGestioneSettori::pctHelpProtocolloSeparatoSettori_Click() {
    dialogs::ParentWindowScope scope(this);
    dialogs::MsgBox(LeggiStringaLingua("0705") + QStringLiteral("\n\n") + LeggiStringaLingua("0706") +
                        QStringLiteral("\n"),
                    dialogs::Information, kTitoloProgramma);
}

// Opens the protocol section and narrows it to the sector clicked. The change of section comes
// first, so it happens even when no filter follows.
void frmGestioneSettori::lstvSettori_DblClick(const QString &settore) {
    if (!m_principale)
        return;
    FinestraSezione *f = m_principale->VaiASezione(kSezioneProtocollo);
    // With fewer than two sectors there is nothing to tell apart, and the register opens
    // unfiltered.
    if (lstvSettori->RecordCount() < 2)
        return;
    auto *registro = dynamic_cast<RegistroFiltrabile *>(f);
    // A section that cannot be filtered, or a null one, makes the cast null, and the test stops
    // before f is used. A register with a record being edited keeps its present filter.
    if (!registro || f->RecordInModifica())
        return;
    // Earlier criteria are cleared first, so that the sector is the one filter applied from here.
    registro->PulisciFiltro();
    registro->FiltraPer(RegistroFiltrabile::Filtro::Settore, settore);
}
