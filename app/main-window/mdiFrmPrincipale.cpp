/*
 * Runs the main window: a menu bar of numbered sections over a stack of pages, one shown at a
 * time. The constructor builds the frame, PreparaSchermo may ready it unseen, and Accedi starts
 * the real work through MDIForm_Load. A menu click goes through ClickSuMenu to ApriSezione, which
 * creates a page at first use and keeps it loaded. Closing the window and ending the desktop
 * session share one exit sequence and finish in Termina. The database connection is held by
 * reference and must outlive the sections, which are deleted while it is still open.
 */
#include "app/main-window/mdiFrmPrincipale.h"
#include "app/common/NomiPulsanti.h"
#include "app/mail/InvioEmail.h"

#include "app/main-window/Main.h"
#include "app/options/frmBackUpInCorso.h"

#include "app/main-window/DatiProdotto.h"
#include "app/main-window/VoceMenuConNome.h"
#include "app/main-window/frmInformazioni.h"
#include "core/database/StatisticheDatabase.h"
#include "core/files/DocumentiRecord.h"
#include "core/notifications/NotificheDovute.h"
#include "core/register/CondizioniVisibilita.h"
#include "core/register/collDestinatari.h"
#include "core/register/collUtenti.h"
#include "core/shell/GeometriaFinestra.h"
#include "core/startup/RegistrySettings.h"
#include "core/startup/RunState.h"
#include "core/startup/Startup.h"
#include "core/text/Language.h"
#include "platform/clipboard/ClipboardFiles.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/settings/Settings.h"

#include <QAction>
#include <QApplication>
#include <QBackingStore>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QSessionManager>
#include <QStackedWidget>
#include <QTimer>
#include <QWindow>

using namespace vlt;

// Builds the frame through the other constructor and signs in at once. A caller that passes
// SoloCornice gets the frame alone and must call Accedi itself.
mdiFrmPrincipale::mdiFrmPrincipale(db::Connection &conn, const RegistroSezioni &sezioni, QWidget *parent)
    : mdiFrmPrincipale(conn, SoloCornice{}, sezioni, parent) {
    Accedi();
}

mdiFrmPrincipale::mdiFrmPrincipale(db::Connection &conn, SoloCornice, const RegistroSezioni &sezioni,
                                   QWidget *parent)
    : QMainWindow(parent), m_conn(conn), m_registro(sezioni) {
    setObjectName(QStringLiteral("mdiFrmPrincipale"));
    // The backup on exit is the database job of the utilities, with its rotation.
    EseguiBackup = [this](const QString &) {
        frmBackUpInCorso runner(m_conn, this);
        runner.TipoBackup = QStringLiteral("DataBase");
        MostraFinestraModale(runner);
    };
    AnnunciaNome = AnnunciaNomeCambiato;
    // Global menu bars of some desktops handle top-level actions badly.
    menuBar()->setNativeMenuBar(false);
    // Positions count from 1, as NomeSezioneDaPosizione expects. Captions stay empty until
    // ImpostaCaptionMenuSezioni, and the lambda copies i so that each item remembers its own
    // position.
    for (int i = 1; i <= kNumeroSezioni; ++i) {
        m_mnu[i] = menuBar()->addAction(QString());
        m_mnu[i]->setObjectName(QStringLiteral("mnu%1").arg(i));
        connect(m_mnu[i], &QAction::triggered, this, [this, i] { ClickSuMenu(i); });
    }
    CreaMenuFile();
    m_sezioni = new QStackedWidget(this);
    setCentralWidget(m_sezioni);
    // A section hidden behind another never keeps the focus: what the user
    // types would land in it unseen (the menu bar gives the focus back to
    // the control that had it before a section was switched by keyboard).
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *ora) {
        // Put off to the next turn of the event loop, so that the focus change being reported ends
        // before the focus is moved again.
        if (ora && m_sezioni->isAncestorOf(ora) && !ora->isVisible())
            QTimer::singleShot(0, this, &mdiFrmPrincipale::FuocoNellaSezione);
    });

    tmrNotificheNonLette = new QTimer(this);
    tmrNotificheNonLette->setInterval(1000);
    connect(tmrNotificheNonLette, &QTimer::timeout, this, &mdiFrmPrincipale::tmrNotificheNonLette_Timer);
    // The check sees this window through its OspiteControlloNotifiche interface. The timer that
    // drives it is started later, in MDIForm_Load.
    m_controllo = std::make_unique<ControlloNotifiche>(static_cast<OspiteControlloNotifiche &>(*this));
}

// Readies the native window and a background-coloured first picture while the window is still
// hidden. Once the sign-in is done or the window is visible there is nothing to prepare, so it
// returns.
void mdiFrmPrincipale::PreparaSchermo() {
    if (m_accessoFatto || isVisible())
        return;
    setWindowIcon(IconaProgramma());
    RipristinaPosizioneFinestra();
    // Makes the native window without showing it; the backing store used below belongs to it. The
    // geometry was restored just before, so the store is sized for the final window.
    create();
    // A maximised window's size is the window manager's: its store is made
    // when it is shown.
    QBackingStore *store = backingStore();
    if (!store || isMaximized() || windowState() & Qt::WindowMaximized)
        return;
    store->resize(size());
    store->beginPaint(QRegion(rect()));
    if (QPaintDevice *d = store->paintDevice()) {
        QPainter p(d);
        p.fillRect(rect(), palette().window());
    }
    // The picture stays in the store: nothing is flushed to the screen here.
    store->endPaint();
}

void mdiFrmPrincipale::Accedi() {
    // exchange sets the flag and returns its old value, so a second call leaves here and the event
    // filter, the session signal and the load happen once.
    if (std::exchange(m_accessoFatto, true))
        return;
    // Every window's title as it changes: this one's on a section switch,
    // the report window's for each report, a dialog's with its record.
    qApp->installEventFilter(new AnnunciaTitoli(
        [this](QObject *finestra) {
            // AnnunciaNome is looked up at each event, so a handler replaced later takes effect
            // and an empty one silences the announcements.
            if (AnnunciaNome)
                AnnunciaNome(finestra);
        },
        this));
    connect(qApp, &QGuiApplication::commitDataRequest, this, &mdiFrmPrincipale::FineSessione);
    MDIForm_Load();
    // Later than the first page and its count, so that neither waits for it.
    QTimer::singleShot(1500, this, &mdiFrmPrincipale::AggiornaStatisticheInDisparte);
}

mdiFrmPrincipale::~mdiFrmPrincipale() {
    // The background job was started with this window and its connection, so it has to finish
    // before the window goes.
    if (m_statistiche)
        m_statistiche->wait();
    // Does nothing after Termina, which has already emptied the loading order.
    ChiudiSezioni();
}

// m_statistiche is not cleared once set, so a window starts this job at most once. With the
// connection closed it does not start at all.
void mdiFrmPrincipale::AggiornaStatisticheInDisparte() {
    if (m_statistiche || !m_conn.isOpen())
        return;
    // Nothing to show: a failure is logged.
    m_statistiche = AvviaAggiornamentoStatistiche(m_conn, this, [](const EsitoStatistiche &esito) {
        if (!esito.ok)
            qWarning("planner statistics: %s", qPrintable(esito.errore));
    });
}

void mdiFrmPrincipale::MDIForm_Load() {
    // Made while the sign-in box waited, or now.
    if (!testAttribute(Qt::WA_SetWindowIcon))
        setWindowIcon(IconaProgramma());
    ImpostaCaptionMenuContestuali();
    // The shared colours and collections are filled in before ClickSuMenu(1) below, so that the
    // first section finds them ready.
    StatoProgramma &s = Stato();
    s.ColoreSfondoForm = QColor(248, 248, 248);
    s.ColoreCampoConsultazione = s.ColoreSfondoForm;
    s.ColoreCampoModificabile = QColor(255, 255, 255);
    s.ColoreCampoAttivo = QColor(192, 255, 255);
    RipristinaPosizioneFinestra();
    // Fresh, empty collections for this run; Termina lets go of them.
    s.DestinatariProtocollo = std::make_shared<collDestinatari>();
    s.UtentiDaSegnalare = std::make_shared<collUtenti>();
    s.UtentiDaSegnalarePratica = std::make_shared<collUtenti>();
    // The user's options (and with them the check's period) before the
    // first section opens.
    CaricaImpostazioniUtente(m_conn, s.IDUtenteCorrente, m_opzioniUtente);
    CaricaOpzioniProgramma(m_conn, m_opzioniProgramma);
    ClickSuMenu(1);
    // Started last, so the check begins with the options read and the first section open.
    tmrNotificheNonLette->start();
}

// --- Captions and title ------------------------------------------------------

void mdiFrmPrincipale::CambiaTitolo(const QString &sezione) {
    // The stored title is read again at each call, so a changed setting shows at the next section
    // switch.
    setWindowTitle(ComponiTitolo(
        sezione, GetSettingReg(kTitoloProgramma, QStringLiteral("Settings"), QStringLiteral("Titolo")),
        Stato().UserIDCorrente));
}

void mdiFrmPrincipale::ImpostaCaptionMenuSezioni() {
    for (int i = 1; i <= kNumeroSezioni; ++i) {
        const QString caption = CaptionSezione(NomeSezioneDaPosizione(i));
        // A section without a caption keeps the text its item already has.
        if (!caption.isEmpty())
            m_mnu[i]->setText(caption);
    }
    // "?" says nothing read aloud.
    DaiNomeAccessibile(m_mnu[PosizioneDaNomeSezione(kSezioneInfo)], LeggiStringaLingua("KD01"));
}

void mdiFrmPrincipale::ImpostaCaptionMenuContestuali() {
    CambiaTitolo(QString());
    ImpostaCaptionMenuSezioni();
    // Looks an entry up by name and passes over a name that CreaMenuFile did not register.
    auto testo = [this](const char *voce, const QString &t) {
        if (QAction *a = m_voci.value(QLatin1String(voce)))
            a->setText(t);
    };
    // Screen readers name the file menus after the documents they act on.
    for (QMenu *m : {m_mnuFile, m_mnuFilePratica})
        if (m) {
            m->setTitle(LeggiStringaLingua("FP48"));
            m->setAccessibleName(m->title());
        }
    testo("mnuNuovo", LeggiStringaLingua("0465"));
    testo("mnuNuovoPratica", LeggiStringaLingua("0465"));
    testo("mnuModello", LeggiStringaLingua("MD04"));
    testo("mnuDoc", LeggiStringaLingua("MD05"));
    testo("mnuXls", LeggiStringaLingua("MD06"));
    testo("mnuTxt", LeggiStringaLingua("MD07"));
    testo("mnuCartellaProtocollo", LeggiStringaLingua("MD08"));
    testo("mnuCopiaProtocollo", LeggiStringaLingua("MD09"));
    testo("mnuIncollaProtocollo", LeggiStringaLingua("MD10"));
    // The second menu copies its captions from the first, so the texts above must be set before
    // this loop: mnuDocPratica, for instance, takes what mnuDoc has just received. The protocol
    // entries are used without a null test and must therefore be registered in m_voci.
    for (const auto &[pratica, protocollo] : {std::pair{"mnuDocPratica", "mnuDoc"},
                                              {"mnuXlsPratica", "mnuXls"},
                                              {"mnuTxtPratica", "mnuTxt"},
                                              {"mnuCartella", "mnuCartellaProtocollo"},
                                              {"mnuCopia", "mnuCopiaProtocollo"},
                                              {"mnuIncolla", "mnuIncollaProtocollo"}})
        testo(pratica, m_voci.value(QLatin1String(protocollo))->text());
    // The "new" sub-menus are heard by the entry that opens them.
    for (const char *voce : {"mnuNuovo", "mnuNuovoPratica"})
        if (QAction *a = m_voci.value(QLatin1String(voce)); a && a->menu())
            a->menu()->setAccessibleName(QString(a->text()).remove(QLatin1Char('&')));
}

// --- Sections ----------------------------------------------------------------

void mdiFrmPrincipale::mnuEnable(bool abilita) {
    for (int i : {1, 2, 5, 4, 3, 6, 7})
        m_mnu[i]->setEnabled(abilita);
}

// A position without a section name is ignored. Otherwise the menu is switched off, the page
// opened, and the menu switched on again apart from the open section. Calls from code also pass
// here, even for the section already shown, which then gets its activation again.
void mdiFrmPrincipale::ClickSuMenu(int posizione) {
    const QString chiave = NomeSezioneDaPosizione(posizione);
    if (chiave.isEmpty())
        return;
    if (chiave == kSezioneInfo) {
        // The about box leaves the menus and the title as they are.
        frmInformazioni f(this);
        f.exec();
        return;
    }
    // Keeps the user from starting a second switch while the section is still opening.
    mnuEnable(false);
    ApriSezione(chiave);
    // With position 3 chosen, item 3 is disabled and its neighbours enabled. The loop stops short
    // of kNumeroSezioni, so the last item keeps its state.
    for (int i = 1; i < kNumeroSezioni; ++i)
        m_mnu[i]->setEnabled(i != posizione);
    CambiaTitolo(m_mnu[posizione]->text());
}

// Finds or creates the page, brings it to the front, then activates it and places the focus.
// Activation comes after setCurrentWidget, so the page is already the current one when it runs.
void mdiFrmPrincipale::ApriSezione(const QString &chiave) {
    FinestraSezione *f = m_finestre.value(chiave);
    const bool appenaCreata = !f;
    if (!f) {
        const RegistroSezioni::Fabbrica fabbrica = m_registro.fabbrica(chiave);
        f = fabbrica ? fabbrica(*this) : nullptr;
        // No factory, or a factory that returns null, leads to a placeholder page, so f is valid
        // from here on.
        if (!f)
            f = new SezioneNonDisponibile(chiave);
        // The map and the loading order must change together: ChiudiSezioni walks the order to
        // find what to delete. addWidget then gives the page a parent in the stack.
        m_finestre.insert(chiave, f);
        m_ordineCaricamento << chiave;
        m_sezioni->addWidget(f);
    }
    // One page is shown; the others stay loaded behind it.
    m_sezioni->setCurrentWidget(f);
    // A page that was already loaded may hold outdated bars; a new one has just built them.
    if (!appenaCreata)
        f->RileggiBarre();
    if (SezioneConAttivazione(chiave)) {
        if (appenaCreata)
            f->PrimaAttivazione();
        else
            f->frmActivate();
    }
    FuocoNellaSezione();
}

// Puts the keyboard focus inside the page on show. It leaves things alone if the page is not
// visible or a visible control in it already has the focus.
void mdiFrmPrincipale::FuocoNellaSezione() {
    QWidget *pagina = m_sezioni->currentWidget();
    if (!pagina || !pagina->isVisible())
        return;
    QWidget *ora = QApplication::focusWidget();
    if (ora && pagina->isAncestorOf(ora) && ora->isVisible())
        return;
    // Where the user left the section, else its first stop.
    auto fermata = [pagina](QWidget *w) {
        return w && pagina->isAncestorOf(w) && w->isVisible() && w->isEnabled() &&
               (w->focusPolicy() & Qt::TabFocus);
    };
    // A page remembers which of its children last had the focus, even while another page was in
    // front.
    QWidget *meta = pagina->focusWidget();
    // The walk is skipped when the remembered control can still take the focus, and ends when it
    // finds a stop or comes round to the page. The chain runs through the whole window, hence the
    // ancestor test in fermata.
    for (QWidget *w = pagina->nextInFocusChain(); !fermata(meta) && w && w != pagina;
         w = w->nextInFocusChain())
        if (fermata(w))
            meta = w;
    // With no usable control the page itself takes the focus, so typing does not go to a hidden
    // section.
    if (fermata(meta))
        meta->setFocus(Qt::OtherFocusReason);
    else
        pagina->setFocus(Qt::OtherFocusReason);
}

QString mdiFrmPrincipale::SezioneCorrente() const {
    auto *f = qobject_cast<FinestraSezione *>(m_sezioni->currentWidget());
    return f ? f->ChiaveSezione() : QString();
}

void mdiFrmPrincipale::ClickSuMenuProtocollo() {
    ClickSuMenu(PosizioneDaNomeSezione(kSezioneProtocollo));
}
void mdiFrmPrincipale::ClickSuMenuAnagrafica() {
    ClickSuMenu(PosizioneDaNomeSezione(kSezioneAnagrafica));
}
void mdiFrmPrincipale::ClickSuMenuPratiche() {
    ClickSuMenu(PosizioneDaNomeSezione(kSezionePratiche));
}
void mdiFrmPrincipale::ClickSuMenuNotifiche() {
    ClickSuMenu(PosizioneDaNomeSezione(kSezioneNotifiche));
}

// Goes through the menu path, so the enabled items and the title change along with the page.
FinestraSezione *mdiFrmPrincipale::VaiASezione(const QString &chiave) {
    ClickSuMenu(PosizioneDaNomeSezione(chiave));
    return Sezione(chiave);
}

// Reaches the loaded sections that implement SezioneConOpzioni; a section not yet opened gets
// nothing from this call.
void mdiFrmPrincipale::ApplicaOpzioneAlleSezioni(const QString &colonna, bool valore) {
    for (FinestraSezione *f : std::as_const(m_finestre))
        if (auto *s = dynamic_cast<SezioneConOpzioni *>(f))
            s->ApplicaOpzione(colonna, valore);
}

void mdiFrmPrincipale::MDIForm_Resize() {
    for (const QString &chiave : kOrdineRidimensionamento)
        if (FinestraSezione *f = m_finestre.value(chiave))
            f->frmResize();
}

void mdiFrmPrincipale::resizeEvent(QResizeEvent *e) {
    QMainWindow::resizeEvent(e);
    MDIForm_Resize();
}

void mdiFrmPrincipale::moveEvent(QMoveEvent *e) {
    QMainWindow::moveEvent(e);
    // Tried at each move, because the frame's margins may still be unknown at the first ones.
    AdattaCorniceAlloSchermo();
}

void mdiFrmPrincipale::changeEvent(QEvent *e) {
    QMainWindow::changeEvent(e);
    // The event comes both on gaining and on losing activation; the re-read belongs to gaining it.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        VisibilitaAllAttivazione();
}

// Compares a fingerprint of what the user may see with the one last accepted, and re-reads the
// section when they differ. If the first activation stores "A", a return with "A" does nothing and
// a return with "B" calls frmActivate.
void mdiFrmPrincipale::VisibilitaAllAttivazione() {
    const QString chiave = SezioneCorrente();
    FinestraSezione *f = m_finestre.value(chiave);
    const bool prima = m_improntaVisibili.isEmpty();
    // At the first activation the section on show has read it as it opened:
    // what it shows is what a later activation compares with.
    QString impronta = prima && f ? f->ImprontaMostrata() : QString();
    // Worked out from the database on later activations, and on the first one when the section
    // supplies no fingerprint.
    if (impronta.isEmpty())
        impronta = ImprontaVisibilita(m_conn, Stato().IDUtenteCorrente);
    if (impronta.isEmpty() || impronta == m_improntaVisibili)
        return;
    // An edit on screen keeps its boxes: the section re-reads once it ends.
    if (f && f->RecordInModifica())
        return;
    // Stored after the edit test on purpose. An activation during an edit leaves the old value in
    // place, so a later one still sees the difference and re-reads.
    m_improntaVisibili = impronta;
    // The first activation merely records the starting point, since the section has just read its
    // data.
    if (!prima && f && SezioneConAttivazione(chiave))
        f->frmActivate();
}

void mdiFrmPrincipale::ImpostaLimitazioniInBaseAPermessi() {
    for (const QString &chiave : kOrdinePermessi)
        if (FinestraSezione *f = m_finestre.value(chiave))
            f->ImpostaLimitazioniInBaseAPermessi();
}

void mdiFrmPrincipale::ChiudiSezioni() {
    // The last loaded first, while the connection is still open.
    while (!m_ordineCaricamento.isEmpty()) {
        // The section leaves both containers before it is deleted, so a lookup made during its
        // destruction no longer finds it.
        FinestraSezione *f = m_finestre.take(m_ordineCaricamento.takeLast());
        delete f;
    }
}

// --- Geometry ----------------------------------------------------------------

void mdiFrmPrincipale::RipristinaPosizioneFinestra() {
    // The smallest window: 10140 twips wide, a client area 8475 twips high.
    setMinimumSize(kLarghezzaMinimaTwips / kTwipsPerPixel,
                   kAltezzaMinimaClientTwips / kTwipsPerPixel + menuBar()->sizeHint().height());
    const QScreen *schermo = screen() ? screen() : QGuiApplication::primaryScreen();
    // Without a screen an empty rectangle is passed as the available area.
    const GeometriaFinestra g = LeggiGeometriaFinestra(schermo ? schermo->availableGeometry() : QRect());
    resize(g.rettangolo.size());
    move(g.rettangolo.topLeft());
    // Taken from size() after the resize, so it includes any enlargement to the minimum size.
    // AdattaCorniceAlloSchermo uses it to tell whether the window has been resized since.
    m_dimensionePosta = size();
    // The normal size and place are set first, so that a window leaving the maximised state has
    // them to go back to.
    if (g.massimizzata)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void mdiFrmPrincipale::AdattaCorniceAlloSchermo() {
    // The window manager's frame is known once the window is on screen: a
    // size reckoned with a thinner one is fitted again, once, so that the
    // bottom of every section stays on the screen.
    if (m_corniceAdattata || !isVisible() || isMaximized() || isFullScreen() || !windowHandle())
        return;
    const QMargins cornice = windowHandle()->frameMargins();
    const QScreen *schermo = screen();
    // Null margins mean the frame is not known yet. The flag is still unset at this point, so the
    // next move tries again.
    if (cornice.isNull() || !schermo)
        return;
    // Set before the resize and move below: that move raises another moveEvent, which comes back
    // into this method and must stop at the first test.
    m_corniceAdattata = true;
    // A size someone chose since stays as it is.
    if (size() != m_dimensionePosta)
        return;
    const QRect ora(pos(), size());
    const QRect adatta = AdattaAlloSchermo(ora, cornice, schermo->availableGeometry(), minimumSize());
    if (adatta == ora)
        return;
    resize(adatta.size());
    move(adatta.topLeft());
}

void mdiFrmPrincipale::MemorizzaPosizioneFinestra() {
    MemorizzaGeometriaFinestra(QRect(pos(), size()), isMaximized(), isMinimized());
}

// --- Exit --------------------------------------------------------------------

SequenzaUscita mdiFrmPrincipale::CreaSequenzaUscita() {
    SequenzaUscita u;
    // Every loaded section with its registered bars: first in the exit's
    // order, then any other in the order loaded.
    u.sezioni = [this] {
        QList<SezioneConModificheInSospeso *> out;
        for (const QString &chiave : kOrdineModificheInSospeso)
            if (FinestraSezione *f = m_finestre.value(chiave))
                out << f;
        for (const QString &chiave : std::as_const(m_ordineCaricamento))
            if (FinestraSezione *f = m_finestre.value(chiave); !out.contains(f))
                out << f;
        return out;
    };
    u.memorizzaGeometria = [this] { MemorizzaPosizioneFinestra(); };
    // Copies the handler as it is now, so replacing EseguiBackup affects sequences created
    // afterwards.
    u.eseguiBackup = EseguiBackup;
    return u;
}

// Runs the exit sequence and returns its outcome; the callers go on only with Prosegui. When it
// stops at the backup folder, the options section is opened with the focus on the path. The cast
// allows for a placeholder page that has no such field.
SequenzaUscita::Esito mdiFrmPrincipale::MDIForm_QueryUnload() {
    const SequenzaUscita::Esito esito = CreaSequenzaUscita().Esegui();
    if (esito == SequenzaUscita::Esito::FermatiSullaCartellaBackup) {
        ClickSuMenu(PosizioneDaNomeSezione(kSezioneOpzioniEUtility));
        if (auto *s = dynamic_cast<SezioneConCartellaBackup *>(m_finestre.value(kSezioneOpzioniEUtility)))
            s->FuocoSuPercorsoBackup();
    }
    return esito;
}

void mdiFrmPrincipale::closeEvent(QCloseEvent *e) {
    // The shutdown closes every window: then nothing more is asked.
    const bool chiusuraProgramma = ChiusuraProgrammaInCorso();
    // The exit questions are skipped if an exit is already under way, since they were answered
    // then, or if the program is closing its windows. Any outcome but Prosegui keeps the window
    // open.
    if (!m_uscitaInCorso && !chiusuraProgramma && MDIForm_QueryUnload() != SequenzaUscita::Esito::Prosegui) {
        e->ignore();
        return;
    }
    e->accept();
    // If the shutdown itself is closing this window, it must not be asked to close the program
    // again.
    Termina(!chiusuraProgramma);
}

// The one way out, whether the window closes or the session ends. The flags are set first, so a
// closeEvent raised on the way neither asks again nor repeats the work.
void mdiFrmPrincipale::Termina(bool chiudiProgramma) {
    if (m_terminata)
        return;
    m_terminata = true;
    m_uscitaInCorso = true;
    // Stopped before the sections are deleted, so no further tick looks for them.
    tmrNotificheNonLette->stop();
    Stato().DestinatariProtocollo.reset();
    Stato().UtentiDaSegnalare.reset();
    Stato().UtentiDaSegnalarePratica.reset();
    // The sections go before ChiudiProgramma, while the connection they use is still there.
    ChiudiSezioni();
    if (chiudiProgramma)
        ChiudiProgramma();
}

// Answers the desktop session's request to end. If questions are allowed it runs the same exit
// sequence as closing the window, and a refusal cancels the logout.
void mdiFrmPrincipale::FineSessione(QSessionManager &manager) {
    if (m_uscitaInCorso)
        return;
    if (!manager.allowsInteraction()) {
        // Nothing may be asked: keep at least the window's place.
        MemorizzaPosizioneFinestra();
        return;
    }
    const SequenzaUscita::Esito esito = MDIForm_QueryUnload();
    // Called once the questions are over, whatever the answer, because the session manager holds
    // back other programs' dialogs until the release.
    manager.release();
    if (esito != SequenzaUscita::Esito::Prosegui) {
        manager.cancel();
        return;
    }
    // Marks the questions as answered, so that a closeEvent that follows does not repeat them.
    m_uscitaInCorso = true;
    Termina(true);
}

// --- Unread-notification check -----------------------------------------------

void mdiFrmPrincipale::tmrNotificheNonLette_Timer() {
    m_controllo->Tick();
}

bool mdiFrmPrincipale::SezioneAttiva() const {
    // A function set here replaces the test below altogether.
    if (SezioneAttivaFn)
        return SezioneAttivaFn();
    // The window counts as active when it is in front with no dialog or popup above it and a
    // section on show.
    return QApplication::activeWindow() == this && !QApplication::activeModalWidget() &&
           !QApplication::activePopupWidget() && !SezioneCorrente().isEmpty();
}

bool mdiFrmPrincipale::NotificheAttive() const {
    return SezioneCorrente() == kSezioneNotifiche;
}

int mdiFrmPrincipale::ContaNotificheDovute() {
    const int utente = Stato().IDUtenteCorrente;
    // The two counts are added: 3 unread entries and 2 unread cases give 5.
    return NumeroProtocolliNonLetti(m_conn, utente) + NumeroPraticheNonLette(m_conn, utente);
}

void mdiFrmPrincipale::AggiornaNotificheRicevute() {
    // Refreshes the list if the notifications section is already loaded, and does not open it
    // otherwise.
    if (auto *n = dynamic_cast<SezioneNotificheRicevute *>(m_finestre.value(kSezioneNotifiche)))
        n->VisualizzaNotificheRicevute();
}

void mdiFrmPrincipale::ApriNotificheNonLette() {
    // Opened first, so that the lookup below finds the section. If a placeholder stands in its
    // place the cast gives null and nothing more happens.
    ClickSuMenuNotifiche();
    if (auto *n = dynamic_cast<SezioneNotificheRicevute *>(m_finestre.value(kSezioneNotifiche)))
        n->MostraNotificheNonLette();
}

void mdiFrmPrincipale::AttivaTimer(bool attivo) {
    // A running timer is left alone, since start() would begin its interval afresh and repeated
    // calls could keep putting off the tick.
    if (attivo && !tmrNotificheNonLette->isActive())
        tmrNotificheNonLette->start();
    else if (!attivo)
        tmrNotificheNonLette->stop();
}

// --- Document-file menus -----------------------------------------------------

void mdiFrmPrincipale::CreaMenuFile() {
    // Adds an entry and registers it in m_voci, where captions and visibility find it by name.
    // Names must differ across both menus, because a repeated one would replace the earlier entry
    // in the map.
    auto voce = [this](QMenu *menu, const char *nome, const std::function<void(DocumentiRecord &)> &comando) {
        QAction *a = menu->addAction(QString());
        a->setObjectName(QLatin1String(nome));
        m_voci.insert(QLatin1String(nome), a);
        // The command is tied to the entry, not to a document panel: EseguiSuDocumenti supplies
        // whichever panel the menu was opened for.
        if (comando)
            connect(a, &QAction::triggered, this, [this, comando] { EseguiSuDocumenti(comando); });
        return a;
    };
    auto separatore = [this](QMenu *menu, const char *nome) {
        QAction *a = menu->addSeparator();
        a->setObjectName(QLatin1String(nome));
        m_voci.insert(QLatin1String(nome), a);
        return a;
    };
    auto sottomenu = [this](QMenu *menu, const char *nome) {
        QMenu *m = menu->addMenu(QString());
        m->menuAction()->setObjectName(QLatin1String(nome));
        // The action that opens the sub-menu is what gets registered, so the whole sub-menu can be
        // renamed or hidden like a plain entry.
        m_voci.insert(QLatin1String(nome), m->menuAction());
        return m;
    };
    auto copia = [](DocumentiRecord &d) { CopiaFileSelezionati(d); };
    auto incolla = [](DocumentiRecord &d) { IncollaFile(d); };
    auto cartella = [](DocumentiRecord &d) { d.CreaSottoCartella(); };
    auto txt = [](DocumentiRecord &d) { NuovoFileDiTesto(d); };
    auto doc = [](DocumentiRecord &d) { NuovoDocumento(d); };
    auto xls = [](DocumentiRecord &d) { NuovoFoglioDiCalcolo(d); };

    // The two menus share their items, under their own names.
    struct NomiMenu {
        // The names are given by position in the two calls below, so their order here must match
        // those lists.
        const char *menu, *nuovo, *doc, *xls, *txt, *cartella, *sep, *copia, *incolla;
    };
    auto menuFile = [&](const NomiMenu &n, bool conModello) {
        auto *menu = new QMenu(this);
        menu->setObjectName(QLatin1String(n.menu));
        QMenu *nuovo = sottomenu(menu, n.nuovo);
        ApreSullaPrimaVoce(menu);
        ApreSullaPrimaVoce(nuovo);
        if (conModello)
            voce(nuovo, "mnuModello", [this](DocumentiRecord &d) { mnuModello_Click(d); });
        voce(nuovo, n.doc, doc);
        voce(nuovo, n.xls, xls);
        voce(nuovo, n.txt, txt);
        voce(nuovo, n.cartella, cartella);
        separatore(menu, n.sep);
        // Copy and paste start hidden; PreparaMenuFile decides about them at each opening.
        voce(menu, n.copia, copia)->setVisible(false);
        QAction *incollaVoce = voce(menu, n.incolla, incolla);
        incollaVoce->setVisible(false);
        incollaVoce->setEnabled(false);
        return menu;
    };
    m_mnuFile = menuFile({"mnuFile", "mnuNuovo", "mnuDoc", "mnuXls", "mnuTxt", "mnuCartellaProtocollo",
                          "mnuSep", "mnuCopiaProtocollo", "mnuIncollaProtocollo"},
                         true);
    m_mnuFilePratica = menuFile({"mnuFilePratica", "mnuNuovoPratica", "mnuDocPratica", "mnuXlsPratica",
                                 "mnuTxtPratica", "mnuCartella", "mnuSepPratica", "mnuCopia", "mnuIncolla"},
                                false);
    m_voci.value(QStringLiteral("mnuNuovoPratica"))->setVisible(false);
    separatore(m_mnuFilePratica, "mnuSepPratica1")->setVisible(false);
    QAction *email = voce(m_mnuFilePratica, "mnuInviaViaEmail", [this](DocumentiRecord &d) {
        // A case window that sends with its own contact does it itself.
        if (d.InviaEmail())
            return;
        ContestoInvioEmail ctx{m_conn, Stato().IDUtenteCorrente, this, {}, {}};
        InviaEmailPratica(ctx, d.FileSelezionati(), QString());
    });
    email->setText(QStringLiteral("Invia via email"));
    email->setVisible(false);
}

// Without a panel the command is dropped, as m_documenti is null outside the menu's use.
void mdiFrmPrincipale::EseguiSuDocumenti(const std::function<void(DocumentiRecord &)> &comando) {
    if (m_documenti)
        comando(*m_documenti);
}

// Remembers the panel by address, so it must live until the menu is done, and sets the entries for
// its present state. With files selected the menu offers copy; with none it offers paste, enabled
// if the clipboard holds files. The email entry follows the selection in the second menu.
QMenu *mdiFrmPrincipale::PreparaMenuFile(DocumentiRecord &documenti, bool pratica) {
    m_documenti = &documenti;
    const bool selezione = !documenti.FileSelezionati().isEmpty();
    QStringList incollabili;
    const bool appunti = clipboard::ClipboardPasteFiles(incollabili) > 0;
    auto v = [this](const char *nome) { return m_voci.value(QLatin1String(nome)); };
    if (pratica) {
        v("mnuNuovoPratica")->setVisible(true);
        v("mnuSepPratica")->setVisible(false);
        v("mnuCopia")->setVisible(selezione);
        v("mnuIncolla")->setVisible(!selezione);
        v("mnuIncolla")->setEnabled(appunti);
        v("mnuSepPratica1")->setVisible(selezione);
        v("mnuInviaViaEmail")->setVisible(selezione);
        return m_mnuFilePratica;
    }
    v("mnuNuovo")->setVisible(true);
    v("mnuSep")->setVisible(false);
    // The entry for a new document from a model appears when the panel has a model path.
    v("mnuModello")->setVisible(!documenti.PercorsoModello().isEmpty());
    v("mnuCopiaProtocollo")->setVisible(selezione);
    v("mnuIncollaProtocollo")->setVisible(!selezione);
    v("mnuIncollaProtocollo")->setEnabled(appunti);
    return m_mnuFile;
}

void mdiFrmPrincipale::MostraMenuFile(DocumentiRecord &documenti, bool pratica,
                                      const QPoint &posizioneGlobale) {
    QMenu *menu = PreparaMenuFile(documenti, pratica);
    // exec() blocks until the menu closes and the chosen command runs within it, so m_documenti is
    // still set at that moment.
    menu->exec(posizioneGlobale);
    // The panel may go away once its menu closed.
    m_documenti = nullptr;
}

QString mdiFrmPrincipale::CartellaPagineScansione() {
    // Taken at the first scan and held to the end: pages kept for an entry's
    // stamp come back here, never in another running program.
    if (!m_cartellaPagine)
        m_cartellaPagine = std::make_unique<vlt::scanning::PageFolderClaim>(vlt::settings::configDir() +
                                                                            QStringLiteral("/obtemp"));
    return m_cartellaPagine->folder();
}

void mdiFrmPrincipale::mnuModello_Click(DocumentiRecord &documenti) {
    NuovoDocumentoDaModello(documenti);
}
