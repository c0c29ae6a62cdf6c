// The entry panel's own field reactions: colours and selection as the focus
// moves, Enter as Tab, the possible-duplicate check on entering the notes box
// or the case combo, the document type's template, the case-file field in its
// two forms, the contact picker's choices and the contact command.
#include "app/common/ControlRoutines.h"
#include "app/common/FormLayer.h"
#include "app/common/InvioComeTab.h"
#include "app/common/PannelloDocumenti.h"
#include "app/common/frmDettagliTrattativa.h"
#include "app/register/entry/PannelloProtocollo.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "controls/type-ahead/Miravex8_ML.h"
#include "core/files/RecordFolders.h"
#include "core/register/CampiInserimento.h"
#include "core/register/CondizioniVisibilita.h"
#include "core/register/RicercaDuplicati.h"
#include "core/startup/RunState.h"
#include "core/text/DateText.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/shell/Shell.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace dlg = vlt::dialogs;

namespace {

const QString kContenitoreCampi = QStringLiteral("fraProtocolloCont");

} // namespace

void PannelloProtocollo::collegaCampiInserimento() {
    txtModello = new QLineEdit(this);
    txtModello->setObjectName(QStringLiteral("txtModello"));
    txtModello->hide();
    cmdModello = new QPushButton(this);
    cmdModello->setObjectName(QStringLiteral("cmdModello"));
    cmdModello->setText(LeggiStringaLingua(QStringLiteral("RL01")));
    cmdModello->setToolTip(LeggiStringaLingua(QStringLiteral("FP28")));
    cmdModello->hide();

    auto *griglia = qobject_cast<QGridLayout *>(layout());
    int riga = 0, colonna = 0, righe = 0, colonne = 0;
    if (griglia) {
        // The template command sits under the documents caption.
        griglia->getItemPosition(griglia->indexOf(lblFileAssociati), &riga, &colonna, &righe, &colonne);
        auto *cella = new QWidget(this);
        auto *v = new QVBoxLayout(cella);
        v->setContentsMargins(0, 0, 0, 0);
        griglia->removeWidget(lblFileAssociati);
        v->addWidget(lblFileAssociati);
        v->addWidget(cmdModello);
        v->addStretch();
        griglia->addWidget(cella, riga, colonna, righe, colonne);
    }

    // The case type-ahead lies in the case combo's cell; the window's load
    // decides which of the two is used.
    miravexPratica = new vlt::miravex::Miravex8_ML(this);
    miravexPratica->setObjectName(QStringLiteral("miravexPratica"));
    miravexPratica->setConnection(m_conn);
    miravexPratica->Init_class(QStringLiteral("IDPratica, Titolo, IDPratica AS Numero"),
                               QStringLiteral("Pratiche"), QStringLiteral("Titolo"));
    miravexPratica->hide();
    if (griglia) {
        griglia->getItemPosition(griglia->indexOf(cmbPratica), &riga, &colonna, &righe, &colonne);
        griglia->addWidget(miravexPratica, riga, colonna, righe, colonne);
    }
    connect(miravexPratica, &vlt::miravex::Miravex8_ML::SelectedElement, this,
            &PannelloProtocollo::miravexPratica_SelectedElement);
    connect(miravexPratica, &vlt::miravex::Miravex8_ML::DeselectElement, this, [this] {
        impostaCasella(CasellaIDPratica, QString());
        impostaCasella(CasellaTitoloPratica, QString());
    });
    // A stored entry shows its case file by title and number.
    if (auto *chiave = qobject_cast<QLineEdit *>(m_caselle.value(CasellaIDPratica)))
        connect(chiave, &QLineEdit::textChanged, this, [this] {
            if (m_praticaConRicerca && !InModifica())
                aggiornaTestoPratica();
        });

    // The focus stays where the user went: sent on to the address, Tab
    // skipped "Cerca..." and the e-mail, and Shift+Tab came round for ever.
    connect(miravexContatti, &vlt::miravex::Miravex8_ML::DeselectElement, this, [this] {
        if (!InModifica())
            return;
        impostaCasella(CasellaIDContatto, QString());
        impostaCasella(CasellaMittenteDestinatario, QString());
    });
    // After the quick new-contact dialog (connected before this) has closed.
    connect(miravexContatti, &vlt::miravex::Miravex8_ML::NewElement, this, [this](const QString &) {
        if (InModifica() && !testoCasella(CasellaMittenteDestinatario).isEmpty())
            m_caselle.value(CasellaNote)->setFocus();
    });

    // While the bar fills a stored entry, the direction shown follows box 17.
    if (auto *verso = qobject_cast<QLineEdit *>(m_caselle.value(CasellaEntrataUscita)))
        connect(verso, &QLineEdit::textChanged, this, [this] {
            if (vlt::form::isLocked(m_caselle.value(CasellaEntrataUscita)))
                MostraDirezioneProtocollo();
        });

    connect(this, &PannelloProtocollo::ModalitaCambiata, this, [this](bool modifica) {
        if (modifica) {
            EmailDaMessaggio = false;
        } else {
            cmdModello->hide();
        }
        mostraCampoPratica(modifica);
    });
    if (m_bar)
        connect(m_bar, &vlt::rekalon::Rekalon8_ML::AfterCurrent, this, [this] {
            if (!attivo())
                return;
            txtModello->clear();
            cmdModello->hide();
            // The bar may still report the insert it has just finished: the
            // mode change decides which case control shows.
            if (m_praticaConRicerca)
                aggiornaTestoPratica();
        });

    m_letturaTesto = [this](const QString &testo) {
        frmDettagliTrattativa::Contenuto c;
        c.testo = testo;
        frmDettagliTrattativa d(QStringLiteral("frmProtocollo"), c, window());
        d.exec();
    };

    for (auto it = m_caselle.cbegin(); it != m_caselle.cend(); ++it) {
        it.value()->installEventFilter(this);
        // Clicks reach a multi-line box's viewport.
        if (auto *t = qobject_cast<QPlainTextEdit *>(it.value()))
            t->viewport()->installEventFilter(this);
    }
    for (QWidget *w : std::initializer_list<QWidget *>{
             cmbTipiDocumento, cmbTipoCorrispondenza, cmbPratica, cmbSettori, cmbStatiProtocollo,
             chkAnnullato, chkPresenteCopiaCartacea, chkPubblicato, dtpDataProtocollo, dtpDataDocumento})
        w->installEventFilter(this);

    // Enter and Tab go through the fields as they are laid out, row by row;
    // of the controls sharing a cell only those shown in a state are stops.
    vlt::form::tabOrder({fraNumerazioneProtocollo,
                         m_caselle.value(CasellaNumProtocollo),
                         txtProtTitolario,
                         m_caselle.value(CasellaDataProtocollo),
                         dtpDataProtocollo,
                         optEntrataUscita[0],
                         optEntrataUscita[1],
                         cmbTipoCorrispondenza,
                         cmbTipiDocumento,
                         m_caselle.value(CasellaDataDocumento),
                         dtpDataDocumento,
                         m_caselle.value(CasellaMittenteDestinatario),
                         miravexContatti,
                         cmdCercaClientePerFiltro,
                         cmdAnagraficaCliente,
                         cmdAggiungiDestinatari,
                         m_caselle.value(CasellaEmail),
                         m_caselle.value(CasellaFax),
                         m_caselle.value(CasellaIndirizzo),
                         m_caselle.value(CasellaCAP),
                         m_caselle.value(CasellaComune),
                         m_caselle.value(CasellaFrazione),
                         m_caselle.value(CasellaProvincia),
                         m_caselle.value(CasellaNazione),
                         m_caselle.value(CasellaOggetto),
                         cmbSettori,
                         cmbPratica,
                         miravexPratica,
                         m_caselle.value(CasellaTitoloPratica),
                         cmbStatiProtocollo,
                         m_caselle.value(CasellaNote),
                         chkAnnullato,
                         m_caselle.value(CasellaNoteAnnullamento),
                         chkPresenteCopiaCartacea,
                         chkPubblicato,
                         cmdModello,
                         fraDocumenti,
                         fraTitolario});
}

bool PannelloProtocollo::eventFilter(QObject *watched, QEvent *event) {
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w)
        return QWidget::eventFilter(watched, event);
    // Enter moves on as Tab in every single-line field of the entry.
    if (InvioComeTab::Sposta(watched, event))
        return true;
    if (watched == lblFileAssociati && event->type() == QEvent::MouseButtonDblClick) {
        lblFileAssociati_DblClick();
        return true;
    }
    const int indice = m_caselle.key(w, -1);
    switch (event->type()) {
    case QEvent::FocusIn:
        if (indice >= 0)
            txtCasellaInserimento_GotFocus(indice);
        else if (auto *c = qobject_cast<QComboBox *>(w))
            comboFocus(c, true);
        else if (w == dtpDataProtocollo || w == dtpDataDocumento) {
            // The picker shows the date typed in its box; its own date goes
            // into the box only when the user changes it (dateChanged), so
            // that passing through it by Tab changes no text (nor the time a
            // stored date carries), and a box left empty or mistyped keeps
            // what the user typed, for the save to refuse.
            const int casella = w == dtpDataProtocollo ? CasellaDataProtocollo : CasellaDataDocumento;
            if (!vlt::form::isLocked(m_caselle.value(casella))) {
                auto *picker = static_cast<QDateEdit *>(w);
                const QDate scritta = LeggiDataTesto(testoCasella(casella));
                if (scritta.isValid()) {
                    const QSignalBlocker zitto(picker);
                    picker->setDate(scritta);
                }
            }
        }
        break;
    case QEvent::FocusOut:
        if (indice >= 0)
            txtCasellaInserimento_LostFocus(indice);
        else if (auto *c = qobject_cast<QComboBox *>(w))
            comboFocus(c, false);
        break;
    case QEvent::MouseButtonDblClick: {
        // Long notes are read in a window of their own.
        const int nota = m_caselle.key(w->parentWidget(), -1);
        if ((nota == CasellaNote || nota == CasellaNoteAnnullamento) && m_letturaTesto)
            m_letturaTesto(testoCasella(nota));
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void PannelloProtocollo::txtCasellaInserimento_GotFocus(int indice) {
    QWidget *w = m_caselle.value(indice);
    if (!w)
        return;
    if (vlt::form::isLocked(w)) {
        // Browsing selects nothing (a line box selects all on Tab by itself).
        if (auto *l = qobject_cast<QLineEdit *>(w))
            QTimer::singleShot(0, l, [l] { l->deselect(); });
        return;
    }
    vlt::form::paintField(w, vlt::form::FieldState::Active);
    SelezionaTesto(w);
    if (indice != CasellaNote)
        return;
    miravexContatti->InsertInTextbox(testoCasella(CasellaMittenteDestinatario));
    controllaDuplicatoEntrando();
}

void PannelloProtocollo::txtCasellaInserimento_LostFocus(int indice) {
    if (QWidget *w = m_caselle.value(indice))
        vlt::form::paintField(w, vlt::form::restingState(w));
}

void PannelloProtocollo::comboFocus(QComboBox *c, bool entrata) {
    // The bar locks the bound combos exactly while no entry is typed.
    const bool bloccata = !InModifica();
    const bool conColori = c == cmbTipiDocumento || c == cmbTipoCorrispondenza || c == cmbPratica;
    if (!conColori)
        return;
    if (entrata) {
        if (!bloccata)
            vlt::form::paintField(c, vlt::form::FieldState::Active);
        if (c == cmbTipiDocumento)
            txtModello->clear();
        if (c == cmbPratica && !bloccata)
            controllaDuplicatoEntrando();
        return;
    }
    // The case combo turns grey on leaving, editable or not.
    const bool grigia = bloccata || c == cmbPratica;
    vlt::form::paintField(c, grigia ? vlt::form::FieldState::Browse : vlt::form::FieldState::Editable);
    if (c == cmbTipiDocumento)
        cmbTipiDocumento_LostFocus();
}

void PannelloProtocollo::cmbTipiDocumento_LostFocus() {
    // The bar keeps the key box locked while a stored entry is edited, so
    // the mode decides here.
    if (!InModifica())
        return;
    mostraModello();
}

void PannelloProtocollo::mostraModello() {
    // By the type's key: the description is the user's text.
    txtModello->setText(ModelloTipoDocumento(m_conn, cmbTipiDocumento->currentData()));
    lblFileAssociati->setText(LeggiStringaLingua(QStringLiteral("FP48")));
    cmdModello->setVisible(!txtModello->text().trimmed().isEmpty());
}

// Entering the notes box or the case combo of a new entry looks once for a
// stored entry that looks the same.
void PannelloProtocollo::controllaDuplicatoEntrando() {
    if (!m_bar || m_bar->State() != vlt::rekalon::Inserimento || !attivo() || m_duplicatoVerificato ||
        m_duplicatoNonLetto)
        return;
    DatiDuplicato d{testoCasella(CasellaIDContatto), cmbTipiDocumento->currentText(),
                    testoCasella(CasellaOggetto), testoCasella(CasellaEntrataUscita),
                    testoCasella(CasellaDataDocumento)};
    if (!d.completi())
        return;
    bool letto = false;
    const int esistente = ProtocolloEsistente(m_conn, d.IDContatto, d.TipoDocumento, d.Oggetto,
                                              d.EntrataUscita, d.DataDocumento, &letto);
    // A database held by another program is told once, not again at each
    // return to the box; the save's own search still runs.
    m_duplicatoNonLetto = !letto;
    if (esistente == 0)
        return;
    m_duplicatoVerificato = true;
    dlg::ParentWindowScope finestra(window());
    if (m_dialogoDuplicato && !m_dialogoDuplicato(esistente)) {
        // The user chose the stored entry: drop this one and show it.
        Stato().CartellaTemp.clear();
        m_bar->Annulla();
        m_bar->MoveTo(QString::number(esistente));
    }
}

// --- the case-file field ---

void PannelloProtocollo::PreparaCampoPratica(const CondizioneSQL &visibili) {
    m_praticaConRicerca = PraticaConRicerca(Stato().NumeroPratiche);
    // Neither picker shows or links a case the user may not see.
    vlt::rekalon::setLookupFilter(cmbPratica, {visibili.sql, visibili.values});
    miravexPratica->setCondition(visibili.sql, visibili.values);
    if (m_praticaConRicerca) {
        // Many case files: the combo would read them all; the type-ahead
        // picks one and box 65 carries its key.
        cmbPratica->setProperty("Tag", QString());
        cmbPratica->hide();
        m_caselle.value(CasellaIDPratica)->setProperty("Tag", QStringLiteral("IDPratica"));
    }
    mostraCampoPratica(InModifica());
}

void PannelloProtocollo::AggiornaVisibilita() {
    if (!m_bar || InModifica())
        return;
    const CondizioneSQL visibili = CondizionePraticheVisibili(m_conn, Stato().IDUtenteCorrente);
    vlt::rekalon::setLookupFilter(cmbPratica, {visibili.sql, visibili.values});
    miravexPratica->setCondition(visibili.sql, visibili.values);
    if (!m_praticaConRicerca)
        m_bar->RefreshCombo(objectName(), cmbPratica);
}

void PannelloProtocollo::mostraCampoPratica(bool modifica) {
    if (!m_praticaConRicerca) {
        miravexPratica->hide();
        m_caselle.value(CasellaTitoloPratica)->hide();
        return;
    }
    cmbPratica->hide();
    if (auto *l = qobject_cast<QLineEdit *>(m_caselle.value(CasellaTitoloPratica))) {
        l->setReadOnly(true);
        vlt::form::paintField(l, vlt::form::FieldState::Browse);
    }
    const QString chiave = testoCasella(CasellaIDPratica).trimmed();
    if (modifica)
        miravexPratica->InsertInTextbox(
            chiave.isEmpty() ? QString() : TitoloPratica(m_conn, chiave, Stato().IDUtenteCorrente));
    miravexPratica->setVisible(modifica);
    m_caselle.value(CasellaTitoloPratica)->setVisible(!modifica);
}

void PannelloProtocollo::aggiornaTestoPratica() {
    const QString chiave = testoCasella(CasellaIDPratica).trimmed();
    impostaCasella(CasellaTitoloPratica,
                   chiave.isEmpty() ? QString() : TestoPratica(m_conn, chiave, Stato().IDUtenteCorrente));
}

void PannelloProtocollo::miravexPratica_SelectedElement(const QString &chiave) {
    if (!InModifica())
        return;
    impostaCasella(CasellaIDPratica, chiave);
    impostaCasella(CasellaTitoloPratica, TestoPratica(miravexPratica->GetText(), chiave));
}

QString PannelloProtocollo::IDPraticaCorrente() const {
    if (m_praticaConRicerca)
        return testoCasella(CasellaIDPratica).trimmed();
    return cmbPratica->currentIndex() < 0 ? QString() : cmbPratica->currentData().toString();
}

// --- the main contact ---

void PannelloProtocollo::miravexContatti_SelectedElement(const QString &chiave) {
    if (!InModifica())
        return;
    dlg::ParentWindowScope finestra(window());
    const QString email = testoCasella(CasellaEmail);
    const QString fax = testoCasella(CasellaFax);
    // The entry's own contact found again (its box passed through by Tab,
    // the type-ahead's later report): the address stays as the entry holds
    // it, which may differ from the registry's.
    if (!chiave.isEmpty() && chiave == testoCasella(CasellaIDContatto).trimmed()) {
        spostaDopoContatto();
        return;
    }
    if (!ImpostaContattoPrincipale(chiave)) {
        dlg::MsgBox(LeggiStringaLingua(QStringLiteral("1423")), dlg::OKOnly | dlg::Critical,
                    LeggiStringaLingua(QStringLiteral("0014")));
        return;
    }
    // An address taken from a dropped message stays; the fax number only
    // goes in for a fax correspondence type.
    if (EmailDaMessaggio)
        impostaCasella(CasellaEmail, email);
    if (m_caselle.value(CasellaFax)->isHidden())
        impostaCasella(CasellaFax, fax);
    spostaDopoContatto();
}

void PannelloProtocollo::spostaDopoContatto() {
    // On to the address after a choice made with Enter; a user who left the
    // box by Tab or Shift+Tab keeps the control he went to ("Cerca...", the
    // card, the further recipients, the fields above).
    if (!miravexContatti->PuoSpostareIlFuoco())
        return;
    if (!m_caselle.value(CasellaEmail)->isHidden())
        m_caselle.value(CasellaEmail)->setFocus();
    else if (!m_caselle.value(CasellaFax)->isHidden())
        m_caselle.value(CasellaFax)->setFocus();
}

void PannelloProtocollo::cmdAnagraficaCliente_Click() {
    const QString chiave = testoCasella(CasellaIDContatto);
    if (chiave.isEmpty())
        return;
    emit RichiestaSchedaContatto(chiave);
    if (!m_apriScheda)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_apriScheda(chiave, testoCasella(CasellaMittenteDestinatario));
    QApplication::restoreOverrideCursor();
}

void PannelloProtocollo::ImpostaPraticaCreata(const QString &IDPratica, const QString &titolo) {
    if (!InModifica() || IDPratica.trimmed().isEmpty())
        return;
    m_praticheCreate << IDPratica.toInt();
    ImpostaPratica(IDPratica, titolo);
}

QVariant PannelloProtocollo::IDSettoreScelto() const {
    const QVariant id = cmbSettori->currentIndex() >= 0 ? cmbSettori->currentData() : QVariant();
    return id.isValid() && !id.isNull() ? QVariant(id.toInt()) : QVariant(QMetaType::fromType<int>());
}

QString PannelloProtocollo::SettoreScelto() const {
    return cmbSettori->currentIndex() >= 0 ? cmbSettori->currentText() : QString();
}

void PannelloProtocollo::ImpostaPratica(const QString &IDPratica, const QString &titolo) {
    if (!InModifica() || IDPratica.trimmed().isEmpty())
        return;
    const QString testo = TestoPratica(titolo, IDPratica);
    if (m_praticaConRicerca) {
        impostaCasella(CasellaIDPratica, IDPratica);
        impostaCasella(CasellaTitoloPratica, testo);
        miravexPratica->InsertInTextbox(titolo);
        return;
    }
    // A case stored just now is not in the combo yet.
    m_bar->UpdateCombo();
    m_bar->RefreshCombo(objectName(), cmbPratica);
    const int i = cmbPratica->findText(testo);
    if (i >= 0)
        cmbPratica->setCurrentIndex(i);
}

void PannelloProtocollo::lblFileAssociati_DblClick() {
    // The entry's stored folder, never the staged one or the sub-folder shown.
    const QString chiave = testoCasella(CasellaFileAssociato).trimmed();
    if (Stato().PermessiUtente.ModificaDisabilitato || chiave.isEmpty() || !ChiaveCartellaValida(chiave))
        return;
    const QString cartella = Stato().CartellaDocumenti + QLatin1Char('/') + chiave;
    if (!QFileInfo(cartella).isDir())
        return;
    if (vlt::dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("1513")) + QStringLiteral("\r\n") +
                                 LeggiStringaLingua(QStringLiteral("1514")) + QStringLiteral("\r\n") +
                                 LeggiStringaLingua(QStringLiteral("0579")),
                             vlt::dialogs::YesNo | vlt::dialogs::Exclamation,
                             kTitoloProgramma) != vlt::dialogs::Yes)
        return;
    // Through the desktop's file manager, never a command line.
    vlt::shell::openUrl(QUrl::fromLocalFile(cartella));
}
