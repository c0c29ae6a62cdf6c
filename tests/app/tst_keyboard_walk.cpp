// The sections worked from the keyboard alone, as the office's administrator
// meets them (every right, a register with an entry, a contact, a case, a
// sector, each with notes; the entry and the case name no contact, whose
// type-ahead asks about its text on every leave until its list is read): in browse, edit and new, Tab goes
// through every control that takes the focus, in reading order, changes no text and comes back to the first;
// the record bar's commands are reached by Tab and run by Space.

#include "AccessibleNames.h"
#include "DatabaseDelProgramma.h"
#include "StatoRegistroDiProva.h"
#include "app/archives/frmComuni.h"
#include "app/archives/frmPasswordUtente.h"
#include "app/archives/frmTitolario.h"
#include "app/cases/DialoghiPratica.h"
#include "app/common/FinestraSezione.h"
#include "app/contacts/dialogs/frmGruppiContatti.h"
#include "app/contacts/dialogs/frmNuovoContatto.h"
#include "app/mail/frmAggiungiDestinatariEmail.h"
#include "app/mail/frmInviaEmail.h"
#include "app/main-window/mdiFrmPrincipale.h"
#include "app/options/PannelloOpzioniUtente.h"
#include "app/options/frmOpzioni.h"
#include "app/options/frmVisualizzaLog.h"
#include "app/register/dialogs/frmAnnullaProtocollo.h"
#include "app/register/entry/PannelloProtocollo.h"
#include "app/register/entry/frmSelezionaSettore.h"
#include "app/register/frmProtocollo.h"
#include "app/register/recipients/frmAggiungiDestinatari.h"
#include "app/register/recipients/frmDettaglioDestinatario.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "controls/type-ahead/Miravex8_ML.h"
#include "core/notifications/ImpostazioniUtente.h"
#include "core/shell/SezioniMenu.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <map>
#include <memory>

namespace {

DatabaseDelProgramma *database = nullptr;

const QString kNota = QStringLiteral("Prima riga della nota\nseconda riga");

bool RiempiUfficio(vlt::db::Connection &c) {
    const QString oggi =
        QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 09:30:00");
    return c.exec("UPDATE Utenti SET Nome = 'Anna', Cognome = 'Amministratrice', GestioneTipiCorrispondenza "
                  "= 1, "
                  "GestioneTipiDocumenti = 1, GestioneUtenti = 1, GestioneSettori = 1, GestionePratiche = 1, "
                  "GestioneTitolario = 1, GestioneOpzioniUtility = 1 WHERE IDUtente = 1") &&
           c.exec("UPDATE Settori SET Note = ?", {kNota}) &&
           c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, Comune, Note) VALUES "
                  "('C0000001', 'Rossi', 'Ada', 'Forlì', ?)",
                  {kNota}) &&
           c.exec("INSERT INTO Pratiche (IDPratica, Titolo, Descrizione, DataApertura, Chiusa, IDUtente) "
                  "VALUES (1, 'Lavori della sede', ?, ?, 0, 1)",
                  {kNota, oggi}) &&
           c.exec(
               "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
               "DataDocumento, Oggetto, Comune, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, IDSettore, "
               "Note) VALUES (1, 1, ?, 1, ?, 'Richiesta di accesso', 'Forlì', 2, 1, 1, 1, ?)",
               {oggi, oggi, kNota});
}

// The control that holds the focus as a user names it: a combo or a date
// box, not the typing box inside it.
QWidget *fuoco() {
    QWidget *f = QApplication::focusWidget();
    for (QWidget *p = f ? f->parentWidget() : nullptr; p; p = p->parentWidget())
        if (qobject_cast<QComboBox *>(p) || qobject_cast<QAbstractSpinBox *>(p))
            return p;
    return f;
}

QString nome(const QWidget *w) {
    return w ? accessible_names::describe(w) : QStringLiteral("<nothing>");
}

// What the boxes of a window hold, by control.
QHash<QWidget *, QString> Testi(QWidget *finestra) {
    QHash<QWidget *, QString> t;
    for (QWidget *w : finestra->findChildren<QWidget *>()) {
        if (auto *l = qobject_cast<QLineEdit *>(w))
            t.insert(w, l->text());
        else if (auto *p = qobject_cast<QPlainTextEdit *>(w))
            t.insert(w, p->toPlainText());
        else if (auto *c = qobject_cast<QComboBox *>(w))
            t.insert(w, c->currentText());
    }
    return t;
}

// A stop of the tab chain: what a user can reach by Tab in the window.
bool Fermata(QWidget *w, QWidget *finestra) {
    return w && finestra->isAncestorOf(w) && w->isVisible() && w->isEnabled() &&
           (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() &&
           !accessible_names::insideCompound(w, finestra) && w->window() == finestra->window();
}

QWidget *PrimaFermata(QWidget *finestra) {
    for (QWidget *w = finestra->nextInFocusChain(); w && w != finestra; w = w->nextInFocusChain())
        if (Fermata(w, finestra))
            return w;
    return nullptr;
}

// Reading order: the next stop lies to the right on the same line, on a
// later line, or at the top of a column further right; never back up to the
// left nor left on its line.
// Where a control stands on its page: a scrolled page is read as laid out,
// not as the last scroll left it.
QRect SullaPagina(QWidget *w, QWidget *finestra) {
    QPoint p = w->mapTo(finestra, QPoint(0, 0));
    for (QWidget *x = w->parentWidget(); x && x != finestra; x = x->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(x))
            p += QPoint(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
    return QRect(p, w->size());
}

QString FuoriOrdine(QWidget *da, QWidget *a, QWidget *finestra) {
    const QRect r1 = SullaPagina(da, finestra);
    const QRect r2 = SullaPagina(a, finestra);
    const int tolleranza = 4;
    const bool sopra = r2.bottom() <= r1.top() + tolleranza;
    const bool stessaRiga = !sopra && r2.top() < r1.bottom() - tolleranza;
    const bool aSinistra = r2.left() < r1.right() - tolleranza;
    const bool indietro = stessaRiga ? r2.right() <= r1.left() + tolleranza : sopra && aSinistra;
    if (!indietro)
        return {};
    return QStringLiteral("%1 at (%2,%3) is followed by %4 at (%5,%6)")
        .arg(nome(da))
        .arg(r1.left())
        .arg(r1.top())
        .arg(nome(a))
        .arg(r2.left())
        .arg(r2.top());
}

struct Giro {
    QList<QWidget *> visitate;
    bool tornato = false;
};

// Tab pressed from the first stop until it comes back, at most `limite` times.
Giro GiraConTab(QWidget *finestra, int limite = 400) {
    Giro g;
    QWidget *prima = PrimaFermata(finestra);
    if (!prima)
        return g;
    prima->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < limite; ++i) {
        QWidget *f = fuoco();
        if (!f)
            break;
        if (i > 0 && f == prima) {
            g.tornato = true;
            break;
        }
        g.visitate << f;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // What runs once the focus has settled (a type-ahead's check of its
        // text) runs before the next key, as between a user's keys.
        QApplication::processEvents();
    }
    return g;
}

// Everything wrong with one walk through the window.
QStringList ControllaGiro(QWidget *finestra, const QString &stato) {
    QStringList errori;
    const QHash<QWidget *, QString> prima = Testi(finestra);
    const Giro g = GiraConTab(finestra);
    if (qEnvironmentVariableIsSet("WALK_DUMP"))
        for (QWidget *w : g.visitate)
            qDebug() << stato << nome(w) << QRect(w->mapTo(finestra, QPoint(0, 0)), w->size());
    if (g.visitate.isEmpty())
        return {stato + QStringLiteral(": no control takes the focus")};
    if (!g.tornato)
        errori << stato + QStringLiteral(": Tab never comes back to the first control; it stays in ") +
                      nome(fuoco());
    const QHash<QWidget *, QString> dopo = Testi(finestra);
    for (auto it = prima.cbegin(); it != prima.cend(); ++it)
        if (dopo.value(it.key()) != it.value())
            errori << stato + QStringLiteral(": Tab changed %1 from \"%2\" to \"%3\"")
                                  .arg(nome(it.key()), it.value(), dopo.value(it.key()));
    for (QWidget *w : finestra->findChildren<QWidget *>())
        if (Fermata(w, finestra) && !g.visitate.contains(w))
            errori << stato + QStringLiteral(": never reached: ") + nome(w);
    // A control is one stop, a date edit too (not its day, month and year).
    for (qsizetype i = 0; i < g.visitate.size(); ++i)
        if (const qsizetype volte = g.visitate.count(g.visitate.at(i));
            volte > 1 && g.visitate.indexOf(g.visitate.at(i)) == i)
            errori << stato +
                          QStringLiteral(": %1 takes %2 Tab stops").arg(nome(g.visitate.at(i))).arg(volte);
    // The chain is a ring: it is read from the stop where it reads best
    // (the fewest steps back), which is where a reader starts.
    auto fuori = [&](qsizetype inizio) {
        QStringList f;
        const qsizetype n = g.visitate.size();
        for (qsizetype i = 1; i < n; ++i) {
            const QString e =
                FuoriOrdine(g.visitate.at((inizio + i - 1) % n), g.visitate.at((inizio + i) % n), finestra);
            if (!e.isEmpty())
                f << e;
        }
        return f;
    };
    QStringList migliore = fuori(0);
    for (qsizetype inizio = 1; inizio < g.visitate.size() && !migliore.isEmpty(); ++inizio) {
        const QStringList f = fuori(inizio);
        if (f.size() < migliore.size())
            migliore = f;
    }
    for (const QString &e : migliore)
        errori << stato + QStringLiteral(": out of reading order: ") + e;
    return errori;
}

// Tab from where the window put the focus on opening, once round: each stop
// read after the one before it, none back up or to the left, until the
// chain comes back (a reader starts where the window starts him).
QStringList LettoDallApertura(QWidget *finestra, const QString &stato) {
    QStringList errori;
    QWidget *inizio = fuoco();
    if (!inizio || !finestra->isAncestorOf(inizio))
        return {stato + QStringLiteral(": no control has the focus on opening")};
    QList<QWidget *> letti{inizio};
    for (int i = 0; i < 400; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
        QWidget *f = fuoco();
        if (!f || f == inizio)
            break;
        letti << f;
    }
    if (qEnvironmentVariableIsSet("WALK_DUMP"))
        for (QWidget *w : letti)
            qDebug() << stato << nome(w) << SullaPagina(w, finestra);
    for (qsizetype i = 1; i < letti.size(); ++i) {
        const QString e = FuoriOrdine(letti.at(i - 1), letti.at(i), finestra);
        if (!e.isEmpty())
            errori << stato + QStringLiteral(": read from the opening focus: ") + e;
    }
    return errori;
}

// A control reached by Tab from where the focus is; false when Tab never
// gets there.
bool RaggiungiConTab(QWidget *controllo, QWidget *finestra) {
    if (!controllo || !PrimaFermata(finestra))
        return false;
    if (!finestra->isAncestorOf(QApplication::focusWidget()))
        PrimaFermata(finestra)->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 400 && QApplication::focusWidget() != controllo; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
    }
    return QApplication::focusWidget() == controllo;
}

// A button reached by Tab and pressed with Space.
bool PremiConTab(QWidget *pulsante, QWidget *finestra) {
    if (!RaggiungiConTab(pulsante, finestra))
        return false;
    QTest::keyClick(pulsante, Qt::Key_Space);
    return true;
}

// The bar's button for a command, reached by Tab and pressed with Space.
bool PremiConTastiera(vlt::rekalon::Rekalon8_ML *barra, vlt::rekalon::Pulsante p, QWidget *finestra) {
    return PremiConTab(barra->toolbar()->widgetForAction(barra->button(p)), finestra);
}

// Questions asked on the way (a new record, leaving an edit) are answered yes.
bool RispondiSi(const vlt::dialogs::ShownBox &, int *risposta, QString *) {
    *risposta = vlt::dialogs::Yes;
    return true;
}

// The main window, signed in as the administrator with every right, active.
std::unique_ptr<mdiFrmPrincipale> ApriComeAmministratore() {
    if (!PreparaStatoRegistro(database->w, database->c))
        return nullptr;
    Stato().IDUtenteCorrente = 1;
    Stato().UserIDCorrente = QStringLiteral("admin");
    PermessiUtenteT tutti;
    tutti.GestioneUtenti = tutti.GestioneTipiDocumenti = tutti.GestioneTipiCorrispondenza = true;
    tutti.GestioneSettori = tutti.GestionePratiche = tutti.GestioneOpzioniUtility = true;
    Stato().PermessiUtente = tutti;
    auto principale = std::make_unique<mdiFrmPrincipale>(database->c);
    principale->EseguiBackup = [](const QString &) {};
    principale->resize(1366, 740);
    principale->show();
    principale->activateWindow();
    if (!QTest::qWaitForWindowActive(principale.get()))
        return nullptr;
    return principale;
}

// The register with a new entry being typed, its bar and its contact box.
struct NuovaVoce {
    std::unique_ptr<mdiFrmPrincipale> principale;
    QWidget *registro = nullptr;
    vlt::rekalon::Rekalon8_ML *barra = nullptr;
    vlt::miravex::Miravex8_ML *contatto = nullptr;
};
NuovaVoce ApriNuovaVoce() {
    NuovaVoce v;
    v.principale = ApriComeAmministratore();
    v.registro = v.principale ? v.principale->VaiASezione(kSezioneProtocollo) : nullptr;
    if (!v.registro)
        return v;
    v.barra = v.registro->findChild<vlt::rekalon::Rekalon8_ML *>(QStringLiteral("BarraNavigazioneRecord"));
    v.contatto = v.registro->findChild<vlt::miravex::Miravex8_ML *>(QStringLiteral("miravexContatti"));
    if (v.barra && v.contatto)
        v.barra->Addnew();
    return v;
}

// The reference archives in the main window of the administrator; the
// program's state is put back when they go.
struct Archivi {
    Archivi() : principale(ApriComeAmministratore()) {
        if (principale)
            finestra = qobject_cast<FinestraSezione *>(principale->VaiASezione(kSezioneArchiviDiBase));
    }
    ~Archivi() {
        principale.reset();
        Stato() = StatoProgramma();
    }
    std::unique_ptr<mdiFrmPrincipale> principale;
    FinestraSezione *finestra = nullptr;
};

// The entry's main contact in the recipients editor.
clsDestinatari ContattoRossi() {
    clsDestinatari p;
    p.IDContatto = QStringLiteral("C0000001");
    p.MittenteDestinatario = QStringLiteral("Rossi Ada");
    p.Comune = QStringLiteral("Forlì");
    return p;
}

// The dialogs whose Tab order the program chooses; the contact search and
// the new contact keep the order their designs give (the buttons before the
// search or the format check), so they are not among them.
struct Dialogo {
    const char *nome;
    std::function<QWidget *(vlt::db::Connection &)> apri;
};

const QList<Dialogo> &Dialoghi() {
    using C = vlt::db::Connection;
    static const QList<Dialogo> dialoghi{
        {"send mail", [](C &c) -> QWidget * { return new frmInviaEmail(c, 1, {}); }},
        {"new case",
         [](C &c) -> QWidget * { return new frmNuovaPratica(c, QStringLiteral("Richiesta di accesso")); }},
        {"case search", [](C &c) -> QWidget * { return new frmCercaPratica(c); }},
        {"annulment", [](C &c) -> QWidget * { return new frmAnnullaProtocollo(c); }},
        {"operations log", [](C &c) -> QWidget * { return new frmVisualizzaLog(c); }},
        {"options",
         [](C &c) -> QWidget * {
             static OpzioniProgramma programma;
             static OpzioniUtenteCorrente utente;
             return new frmOpzioni(c, programma, utente);
         }},
        {"user options",
         [](C &c) -> QWidget * {
             static OpzioniUtenteCorrente utente;
             return new frmOpzioniUtente(c, utente);
         }},
        {"contact groups", [](C &c) -> QWidget * { return new frmGruppiContatti(c); }},
        {"municipalities", [](C &c) -> QWidget * { return new frmComuni(c); }},
        {"filing scheme", [](C &c) -> QWidget * { return new frmTitolario(c); }},
        {"user password", [](C &c) -> QWidget * { return new frmPasswordUtente(c, 1); }},
        {"recipient detail",
         [](C &) -> QWidget * { return new frmDettaglioDestinatario({}, true, false, {}); }},
        {"further senders and recipients",
         [](C &c) -> QWidget * {
             static collDestinatari inSospeso;
             return new frmAggiungiDestinatari(c, {}, ContattoRossi(), inSospeso);
         }},
        // With a contact list, so that its combo shows beside its button.
        {"message recipients",
         [](C &c) -> QWidget * {
             c.exec("DELETE FROM GruppiContatti WHERE IDGruppo = 7");
             c.exec("INSERT INTO GruppiContatti (IDGruppo, Gruppo) VALUES (7, 'Fornitori')");
             return new frmAggiungiDestinatariEmail(c);
         }},
    };
    return dialoghi;
}

} // namespace

class TstKeyboardWalk : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share"));
        database = new DatabaseDelProgramma;
        database->ok = database->ok && RiempiUfficio(database->c);
    }
    void cleanupTestCase() {
        delete database;
        database = nullptr;
    }

    void tabThroughSections_data() {
        QTest::addColumn<QString>("sezione");
        QTest::newRow("register") << kSezioneProtocollo;
        QTest::newRow("cases") << kSezionePratiche;
        QTest::newRow("contacts") << kSezioneAnagrafica;
        QTest::newRow("sectors") << kSezioneAziendeSettori;
        QTest::newRow("reference archives") << kSezioneArchiviDiBase;
    }
    // Each section browsing, then each of its record bars editing and adding
    // a record, each state entered and left through the bar's buttons by
    // keyboard.
    void tabThroughSections() {
        QFETCH(QString, sezione);
        vlt::dialogs::Script s;
        s.handler = RispondiSi;
        QVERIFY(database->ok);
        auto principale = ApriComeAmministratore();
        QVERIFY(principale);
        QWidget *finestra = principale->VaiASezione(sezione);
        QVERIFY(finestra);
        QApplication::processEvents();

        QStringList errori = ControllaGiro(finestra, QStringLiteral("browsing"));
        for (auto *barra : finestra->findChildren<vlt::rekalon::Rekalon8_ML *>()) {
            if (!barra->isVisible() || barra->State() == 0)
                continue;
            const QString nomeBarra = barra->objectName();
            using vlt::rekalon::Pulsante;
            struct Passo {
                Pulsante comando;
                const char *stato;
            };
            for (const Passo &p : {Passo{Pulsante::Modifica, " editing"}, Passo{Pulsante::Nuovo, " new"}}) {
                if (!barra->button(p.comando)->isEnabled())
                    continue;
                const QString stato = nomeBarra + QLatin1String(p.stato);
                if (!PremiConTastiera(barra, p.comando, finestra)) {
                    errori << stato + QStringLiteral(": the bar's button is never reached by Tab");
                    continue;
                }
                const int inCorso = barra->State();
                if (inCorso != vlt::rekalon::Modifica && inCorso != vlt::rekalon::Inserimento) {
                    errori << stato + QStringLiteral(": Space on the bar's button did nothing");
                    continue;
                }
                errori << ControllaGiro(finestra, stato);
                if (!PremiConTastiera(barra, Pulsante::Annulla, finestra))
                    errori << stato + QStringLiteral(": \"cancel\" is never reached by Tab");
                if (barra->State() == vlt::rekalon::Modifica || barra->State() == vlt::rekalon::Inserimento) {
                    barra->Annulla();
                    errori << stato + QStringLiteral(": Space on \"cancel\" did not end the edit");
                }
            }
        }
        principale.reset();
        Stato() = StatoProgramma();
        QVERIFY2(errori.isEmpty(), qPrintable(QStringLiteral("\n") + errori.join(QLatin1Char('\n'))));
    }

    void editLandsOnABoxThatTakesTyping_data() {
        QTest::addColumn<QString>("sezione");
        QTest::newRow("register") << kSezioneProtocollo;
        QTest::newRow("cases") << kSezionePratiche;
        QTest::newRow("contacts") << kSezioneAnagrafica;
        QTest::newRow("sectors") << kSezioneAziendeSettori;
        QTest::newRow("reference archives") << kSezioneArchiviDiBase;
        QTest::newRow("municipalities") << QStringLiteral("municipalities");
        QTest::newRow("contact groups") << QStringLiteral("contact groups");
    }
    // "Modifica record" pressed by keys puts the focus on a box the user can
    // type in, never on one that only shows (a key, a number).
    void editLandsOnABoxThatTakesTyping() {
        QFETCH(QString, sezione);
        vlt::dialogs::Script s;
        s.handler = RispondiSi;
        QVERIFY(database->ok);
        auto principale = ApriComeAmministratore();
        QVERIFY(principale);
        std::unique_ptr<QWidget> dialogo;
        if (sezione == QLatin1String("municipalities"))
            dialogo = std::make_unique<frmComuni>(database->c);
        else if (sezione == QLatin1String("contact groups"))
            dialogo = std::make_unique<frmGruppiContatti>(database->c);
        if (dialogo) {
            database->c.exec("DELETE FROM GruppiContatti WHERE IDGruppo = 8");
            database->c.exec("INSERT INTO GruppiContatti (IDGruppo, Gruppo) VALUES (8, 'Clienti')");
            dialogo->show();
            dialogo->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(dialogo.get()));
        }
        QWidget *finestra = dialogo ? dialogo.get() : principale->VaiASezione(sezione);
        QVERIFY(finestra);
        QApplication::processEvents();
        QStringList errori;
        for (auto *barra : finestra->findChildren<vlt::rekalon::Rekalon8_ML *>()) {
            if (!barra->isVisible() || !barra->button(vlt::rekalon::Pulsante::Modifica)->isEnabled())
                continue;
            if (!PremiConTastiera(barra, vlt::rekalon::Pulsante::Modifica, finestra)) {
                errori << barra->objectName() + QStringLiteral(": \"Modifica\" never reached by Tab");
                continue;
            }
            QApplication::processEvents();
            QWidget *f = QApplication::focusWidget();
            auto *l = qobject_cast<QLineEdit *>(f);
            auto *t = qobject_cast<QPlainTextEdit *>(f);
            const bool scrive = (l && !l->isReadOnly() && l->isEnabled()) || (t && !t->isReadOnly()) ||
                                qobject_cast<QComboBox *>(fuoco());
            if (!scrive)
                errori << barra->objectName() + QStringLiteral(": the edit starts on ") + nome(fuoco());
            barra->Annulla();
            QApplication::processEvents();
            // Pressed by mouse from the window's first stop (a list the edit may hide).
            if (QWidget *primo = PrimaFermata(finestra))
                primo->setFocus(Qt::TabFocusReason);
            QTest::mouseClick(
                barra->toolbar()->widgetForAction(barra->button(vlt::rekalon::Pulsante::Modifica)),
                Qt::LeftButton);
            QApplication::processEvents();
            auto *lm = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            if (lm && lm->isReadOnly() && finestra->isAncestorOf(lm))
                errori << barra->objectName() + QStringLiteral(": by mouse, the edit starts on ") + nome(lm);
            barra->Annulla();
        }
        dialogo.reset();
        principale.reset();
        Stato() = StatoProgramma();
        QVERIFY2(errori.isEmpty(), qPrintable(QStringLiteral("\n") + errori.join(QLatin1Char('\n'))));
    }

    // A contact without a legal status, its edit begun and saved by mouse:
    // the refused legal status opens its list, and Tab leaves it for the
    // next box.
    void refusedLegalStatusLeftByTab() {
        vlt::dialogs::Script s;
        s.handler = RispondiSi;
        QVERIFY(database->ok);
        vlt::db::Connection &c = database->c;
        QVERIFY(c.exec("UPDATE Contatti SET IDStatoGiuridico = NULL WHERE IDContatto = 'C0000001'"));
        auto principale = ApriComeAmministratore();
        QVERIFY(principale);
        QWidget *finestra = principale->VaiASezione(kSezioneAnagrafica);
        QVERIFY(finestra);
        QApplication::processEvents();
        auto *barra =
            finestra->findChild<vlt::rekalon::Rekalon8_ML *>(QStringLiteral("BarraNavigazioneAnagrafica"));
        auto *stato = finestra->findChild<QComboBox *>(QStringLiteral("cmbStatoGiuridico"));
        QVERIFY(barra && stato);
        auto premi = [&](vlt::rekalon::Pulsante p) {
            QTest::mouseClick(barra->toolbar()->widgetForAction(barra->button(p)), Qt::LeftButton);
            QApplication::processEvents();
        };
        premi(vlt::rekalon::Pulsante::Modifica);
        premi(vlt::rekalon::Pulsante::Salva);
        QTRY_VERIFY(stato->view()->isVisible());
        QTest::keyClick(stato->view(), Qt::Key_Tab);
        QApplication::processEvents();
        QWidget *dopo = fuoco();
        const QString detto = nome(dopo);
        const bool aperto = stato->view()->isVisible();
        barra->Annulla();
        principale.reset();
        Stato() = StatoProgramma();
        QVERIFY(!aperto);
        QVERIFY2(dopo != stato, qPrintable(detto));
    }

    void tabThroughDialogs_data() {
        QTest::addColumn<QString>("dialogo");
        for (const Dialogo &d : Dialoghi())
            QTest::newRow(d.nome) << QString::fromLatin1(d.nome);
    }
    // The dialogs a clerk opens from the sections: Tab goes round every
    // control in reading order and changes no text.
    void tabThroughDialogs() {
        QFETCH(QString, dialogo);
        vlt::dialogs::Script s;
        s.handler = RispondiSi;
        QVERIFY(database->ok);
        Stato().IDUtenteCorrente = 1;
        std::unique_ptr<QWidget> d;
        for (const Dialogo &f : Dialoghi())
            if (dialogo == QLatin1String(f.nome))
                d.reset(f.apri(database->c));
        QVERIFY(d);
        d->show();
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d.get()));
        const QStringList errori = ControllaGiro(d.get(), dialogo);
        d.reset();
        Stato() = StatoProgramma();
        QVERIFY2(errori.isEmpty(), qPrintable(QStringLiteral("\n") + errori.join(QLatin1Char('\n'))));
    }

    void dialogsReadFromWhereTheyOpen_data() {
        QTest::addColumn<QString>("dialogo");
        for (const char *d : {"municipalities", "case search", "new case", "new contact", "further contacts"})
            QTest::newRow(d) << QString::fromLatin1(d);
    }
    // A reader hears a dialog from the control it opens on: Tab from there
    // reads it top to bottom, the commands last, nothing above it after them.
    void dialogsReadFromWhereTheyOpen() {
        QFETCH(QString, dialogo);
        vlt::dialogs::Script s;
        s.handler = RispondiSi;
        QVERIFY(database->ok);
        Stato().IDUtenteCorrente = 1;
        vlt::db::Connection &c = database->c;
        static collDestinatari inSospeso;
        const std::map<QString, std::function<QWidget *()>> apri{
            {"municipalities", [&] { return new frmComuni(c); }},
            {"case search", [&] { return new frmCercaPratica(c); }},
            {"new case", [&] { return new frmNuovaPratica(c, QStringLiteral("Richiesta di accesso")); }},
            {"new contact", [&] { return new frmNuovoContatto(c, nullptr); }},
            {"further contacts",
             [&] { return new frmAggiungiDestinatari(c, {}, ContattoRossi(), inSospeso); }},
        };
        std::unique_ptr<QWidget> d(apri.at(dialogo)());
        d->show();
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d.get()));
        QApplication::processEvents();
        QStringList errori = LettoDallApertura(d.get(), dialogo);
        d.reset();
        Stato() = StatoProgramma();
        QVERIFY2(errori.isEmpty(), qPrintable(QStringLiteral("\n") + errori.join(QLatin1Char('\n'))));
    }

    // The options dialog opens on the top of its left column, and Tab reads
    // it column by column, top to bottom, the close button last.
    void optionsDialogReadInColumns() {
        vlt::dialogs::Script s;
        QVERIFY(database->ok);
        vlt::db::Connection &c = database->c;
        // The direct route, so that the server's boxes take the focus.
        QVERIFY(c.exec("UPDATE Utenti SET InvioEmailTramiteCDO = -1, InvioEmailTramiteOutlook = 0 WHERE "
                       "IDUtente = 1"));
        const auto ripristina = qScopeGuard([&c] {
            c.exec("UPDATE Utenti SET InvioEmailTramiteCDO = 0 WHERE IDUtente = 1");
            Stato() = StatoProgramma();
        });
        Stato().IDUtenteCorrente = 1;
        OpzioniProgramma programma;
        OpzioniUtenteCorrente utente;
        frmOpzioni f(c, programma, utente);
        f.show();
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        QCOMPARE(nome(fuoco()), nome(f.chk.value(QStringLiteral("CreaCollegamentoVisibile"))));
        const Giro g = GiraConTab(&f);
        QVERIFY(g.tornato);
        QStringList letti;
        for (QWidget *w : g.visitate)
            letti << accessible_names::nameOf(w);
        for (const QString &x : letti)
            qDebug().noquote() << "NAME" << x;
        const QStringList attesi{
            // The left column: the office's options.
            "Crea un collegamento visibile ai file", "Informazioni: Crea un collegamento visibile ai file",
            "Consenti date di protocollo non sequenziali",
            "Informazioni: Consenti date di protocollo non sequenziali",
            "Abilita la presenza della copia cartacea", "Abilita il numero di protocollo secondario",
            "Abilita il numero secondario delle pratiche", "Mostra all'apertura solo l'ultimo mese",
            "Abilita il costo del protocollo", "Stampa il settore sul timbro",
            "Registra l'impronta dei documenti associati", "Indirizzo dell'albo pretorio on line",
            "Codice ente per l'albo pretorio on line",
            // The middle one: the user's own, then the labels.
            "Ordina i protocolli in ordine crescente", "Ordina le pratiche in ordine crescente",
            "Mostra le note nell'elenco dei protocolli", "Estrai gli allegati dai messaggi di posta",
            "Informazioni: Estrai gli allegati dai messaggi di posta",
            "Stampa il codice a barre sulle etichette", "Margine sinistro (mm)", "Margine superiore (mm)",
            "Stampante per le etichette",
            // The right one: after a file is attached, the e-mail and its server.
            "Copia il file", "Informazioni: Dopo l'associazione di un file",
            "Numero di protocollo nell'oggetto dei messaggi", "Invia direttamente tramite SMTP",
            "Informazioni: Posta elettronica", "Server SMTP", "Porta", "Nome utente", "Password",
            "Connessione protetta (SSL)",
            // The buttons last.
            "Chiudi"};
        QCOMPARE(letti.join(QLatin1Char('\n')), attesi.join(QLatin1Char('\n')));
        QCOMPARE(s.unexpected(), 0);
    }

    // Tab and Shift+Tab enter a group of option buttons on its checked one,
    // in every group of the window whatever button is checked.
    void radioGroupEnteredOnItsCheckedButton_data() {
        QTest::addColumn<int>("scelta");
        QTest::newRow("first") << 0;
        QTest::newRow("second") << 1;
        QTest::newRow("third") << 2;
    }
    void radioGroupEnteredOnItsCheckedButton() {
        QFETCH(int, scelta);
        vlt::dialogs::Script s;
        QVERIFY(database->ok);
        Stato().IDUtenteCorrente = 1;
        OpzioniProgramma programma;
        OpzioniUtenteCorrente utente;
        frmOpzioni f(database->c, programma, utente);
        f.show();
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        const auto ripristina = qScopeGuard([&f] {
            f.pannello->optInvioEmail[0]->click();
            f.pannello->optAssociazioneFile[0]->click();
            Stato() = StatoProgramma();
        });
        QStringList errori;
        for (QRadioButton *const *gruppo : {f.pannello->optInvioEmail, f.pannello->optAssociazioneFile}) {
            QRadioButton *scelto = gruppo[scelta];
            scelto->click();
            // From the control before the group and from the one after it.
            for (const auto &[tasto, modificatori, da] :
                 {std::tuple{Qt::Key_Tab, Qt::NoModifier, true},
                  std::tuple{Qt::Key_Backtab, Qt::ShiftModifier, false}}) {
                QWidget *vicino = nullptr;
                QList<QWidget *> giro = GiraConTab(&f).visitate;
                const qsizetype i = giro.indexOf(scelto);
                if (i < 0) {
                    errori << nome(scelto) + QStringLiteral(" is no Tab stop");
                    break;
                }
                // The nearest stop outside the group on that side.
                for (qsizetype j = 1; j < giro.size() && !vicino; ++j) {
                    QWidget *w = giro.at((i + (da ? giro.size() - j : j)) % giro.size());
                    if (!qobject_cast<QRadioButton *>(w) || w->parentWidget() != scelto->parentWidget())
                        vicino = w;
                }
                vicino->setFocus(da ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                QTest::keyClick(vicino, tasto, modificatori);
                if (fuoco() != scelto)
                    errori << QStringLiteral("%1 from %2 lands on %3, not on %4")
                                  .arg(da ? QStringLiteral("Tab") : QStringLiteral("Shift+Tab"), nome(vicino),
                                       nome(fuoco()), nome(scelto));
            }
        }
        QVERIFY2(errori.isEmpty(), qPrintable(QStringLiteral("\n") + errori.join(QLatin1Char('\n'))));
        QCOMPARE(s.unexpected(), 0);
    }

    // A record of one archive typed: Tab stays in its frame, no control of
    // the other archives nor the links below take input, and all is given
    // back as it was when the typing is cancelled. A user's rights are read
    // column by column.
    void archiveTypedAlone_data() {
        QTest::addColumn<QString>("barra");
        QTest::newRow("correspondence types") << QStringLiteral("BarraNavigazioneCorrispondenza");
        QTest::newRow("document types") << QStringLiteral("BarraNavigazioneDocumenti");
        QTest::newRow("users") << QStringLiteral("BarraNavigazioneUtenti");
    }
    void archiveTypedAlone() {
        QFETCH(QString, barra);
        vlt::dialogs::Script s;
        s.handler = RispondiSi;
        QVERIFY(database->ok);
        const Archivi archivi;
        QWidget *finestra = archivi.finestra;
        QVERIFY(finestra);
        auto *b = finestra->findChild<vlt::rekalon::Rekalon8_ML *>(barra);
        QVERIFY(b);
        QWidget *sezione = b->parentWidget();
        QHash<QWidget *, bool> abilitati;
        for (QWidget *w : finestra->findChildren<QWidget *>())
            abilitati.insert(w, w->isEnabled());

        QVERIFY(PremiConTastiera(b, vlt::rekalon::Pulsante::Nuovo, finestra));
        QCOMPARE(b->State(), int(vlt::rekalon::Inserimento));
        QStringList errori;
        const Giro g = GiraConTab(finestra);
        if (!g.tornato)
            errori << QStringLiteral("Tab never comes back");
        for (QWidget *w : g.visitate)
            if (!sezione->isAncestorOf(w))
                errori << QStringLiteral("a Tab stop outside: ") + nome(w);
        for (QWidget *w : finestra->findChildren<QWidget *>())
            if (!sezione->isAncestorOf(w) && accessible_names::reachable(w, finestra) && w->isEnabled())
                errori << QStringLiteral("takes input outside: ") + nome(w);
        if (barra == QLatin1String("BarraNavigazioneUtenti")) {
            QStringList diritti;
            for (QWidget *w : g.visitate)
                if (qobject_cast<QCheckBox *>(w))
                    diritti << accessible_names::nameOf(w);
            const QStringList attesi{// The left column.
                                     "Gestione tipo corrispondenza", "Gestione tipo documenti",
                                     "Gestione utenti", "Gestione opzioni generali",
                                     "Gestione Aziende/Settori", "Gestione Pratiche", "Gestione Titolario",
                                     // The right one.
                                     "Accesso disabilitato", "Visualizza solo propri", "Nuovo disabilitato",
                                     "Modifica disabilitato", "Elimina disabilitato", "File ass. obbligatori",
                                     "Titolario obbligatorio"};
            if (diritti != attesi)
                errori << QStringLiteral("the rights are read as:\n  ") +
                              diritti.join(QStringLiteral("\n  "));
        }

        if (!PremiConTastiera(b, vlt::rekalon::Pulsante::Annulla, finestra))
            errori << QStringLiteral("\"cancel\" is never reached by Tab");
        QApplication::processEvents();
        for (auto it = abilitati.cbegin(); it != abilitati.cend(); ++it)
            if (it.key()->isEnabled() != it.value())
                errori << QStringLiteral("%1 was %2 before and is not after")
                              .arg(nome(it.key()),
                                   it.value() ? QStringLiteral("enabled") : QStringLiteral("disabled"));
        QVERIFY2(errori.isEmpty(), qPrintable(QStringLiteral("\n") + errori.join(QLatin1Char('\n'))));
    }

    // The rights applied again while a type is typed (as when a user saves
    // his own row in another program's window): the password button they
    // show answers only once the typing ends.
    void rightsAppliedWhileAnArchiveIsTyped() {
        vlt::dialogs::Script s;
        s.handler = RispondiSi;
        QVERIFY(database->ok);
        const Archivi archivi;
        FinestraSezione *finestra = archivi.finestra;
        QVERIFY(finestra);
        auto *b =
            finestra->findChild<vlt::rekalon::Rekalon8_ML *>(QStringLiteral("BarraNavigazioneDocumenti"));
        auto *password = finestra->findChild<QPushButton *>(QStringLiteral("cmdPasswordUtente"));
        QVERIFY(b && password);
        QVERIFY(PremiConTastiera(b, vlt::rekalon::Pulsante::Nuovo, finestra));
        Stato().PermessiUtente.GestioneUtenti = false;
        finestra->ImpostaLimitazioniInBaseAPermessi();
        QApplication::processEvents();
        QVERIFY(password->isVisible());
        QVERIFY2(!password->isEnabled(), "the password button answers while a type is typed");
        QVERIFY(PremiConTastiera(b, vlt::rekalon::Pulsante::Annulla, finestra));
        QApplication::processEvents();
        QVERIFY(password->isEnabled());
    }

    // The filing scheme kept by keys alone: a title, a class and a
    // sub-class added, changed and deleted with their toolbars' commands,
    // each reached by Tab and heard with its level.
    void filingSchemeByKeys() {
        vlt::dialogs::Script s;
        s.handler = RispondiSi;
        QVERIFY(database->ok);
        vlt::db::Connection &c = database->c;
        Stato().IDUtenteCorrente = 1;
        frmTitolario f(c);
        f.show();
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        struct Livello {
            const char *toolbar;
            const char *tabella;
            const char *caselle[2];
        };
        const Livello livelli[] = {
            {"ToolbarTitolo", "Titoli", {"txtTitolo", "txtOggettoTitolo"}},
            {"ToolbarClasse", "Classi", {"txtClasse", "txtOggettoClasse"}},
            {"ToolbarSottoClasse", "SottoClassi", {"txtSottoClasse", "txtOggettoSottoClasse"}}};
        auto pulsante = [&f](const Livello &l, const char *comando) -> QWidget * {
            auto *t = f.findChild<QToolBar *>(QLatin1String(l.toolbar));
            auto *a = t ? t->findChild<QAction *>(QLatin1String(comando)) : nullptr;
            return a ? t->widgetForAction(a) : nullptr;
        };
        auto conta = [&c](const Livello &l, const QString &descrizione) {
            return c
                .scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Descrizione = ? AND Oggetto = ?")
                            .arg(QLatin1String(l.tabella)),
                        {descrizione, QStringLiteral("Oggetto")})
                .toInt();
        };
        // The commands of the three levels are heard apart.
        QSet<QString> nomi;
        for (const Livello &l : livelli)
            for (const char *comando : {"Nuovo", "Modifica", "Salva", "Elimina", "Annulla"})
                nomi.insert(pulsante(l, comando)->accessibleName());
        QCOMPARE(nomi.size(), 15);

        for (const Livello &l : livelli) {
            const QString d = QStringLiteral("Prova %1").arg(QLatin1String(l.tabella));
            QVERIFY2(PremiConTab(pulsante(l, "Nuovo"), &f), l.toolbar);
            QCOMPARE(QApplication::focusWidget()->objectName(), QLatin1String(l.caselle[0]));
            QTest::keyClicks(QApplication::focusWidget(), d);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), QLatin1String(l.caselle[1]));
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Oggetto"));
            QVERIFY2(PremiConTab(pulsante(l, "Salva"), &f), l.toolbar);
            QCOMPARE(conta(l, d), 1);
            // Saved, the focus reads the level again, never a delete.
            QVERIFY(QApplication::focusWidget() != pulsante(l, "Elimina"));
        }
        // A node made current in the tree by the arrows: its level's
        // commands follow it.
        auto *albero = f.findChild<QTreeWidget *>(QStringLiteral("tvTitolario"));
        QVERIFY(albero);
        auto scegli = [&](const QString &testo) {
            if (!RaggiungiConTab(albero, &f))
                return false;
            QTest::keyClick(albero, Qt::Key_Home);
            for (int i = 0; i < 200; ++i) {
                QTreeWidgetItem *nodo = albero->currentItem();
                if (nodo && nodo->text(0).contains(testo))
                    return true;
                if (nodo && nodo->childCount() > 0 && !nodo->isExpanded())
                    QTest::keyClick(albero, Qt::Key_Right);
                QTest::keyClick(albero, Qt::Key_Down);
            }
            return false;
        };
        for (const Livello &l : {livelli[2], livelli[1], livelli[0]}) {
            QVERIFY2(scegli(QStringLiteral("Prova %1").arg(QLatin1String(l.tabella))), l.tabella);
            QVERIFY2(PremiConTab(pulsante(l, "Modifica"), &f), l.toolbar);
            QCOMPARE(QApplication::focusWidget()->objectName(), QLatin1String(l.caselle[0]));
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" bis"));
            QVERIFY2(PremiConTab(pulsante(l, "Salva"), &f), l.toolbar);
            QCOMPARE(conta(l, QStringLiteral("Prova %1 bis").arg(QLatin1String(l.tabella))), 1);
        }
        for (const Livello &l : {livelli[2], livelli[1], livelli[0]}) {
            QVERIFY2(scegli(QStringLiteral("Prova %1 bis").arg(QLatin1String(l.tabella))), l.tabella);
            QVERIFY2(PremiConTab(pulsante(l, "Elimina"), &f), l.toolbar);
            QCOMPARE(conta(l, QStringLiteral("Prova %1 bis").arg(QLatin1String(l.tabella))), 0);
        }
        QCOMPARE(s.unexpected(), 0);
        Stato() = StatoProgramma();
    }

    void sectorPickerByEnter_data() {
        QTest::addColumn<int>("giu");
        QTest::newRow("the row heard on opening") << 0;
        QTest::newRow("the next row") << 1;
    }
    // The sector picker as a new clerk meets it (no sector remembered): the
    // focus on its table, Tab to "Seleziona" and back, Down or not, Enter:
    // the row read out is the sector the entry takes, though only current.
    void sectorPickerByEnter() {
        QFETCH(int, giu);
        vlt::dialogs::Script s;
        QVERIFY(database->ok);
        vlt::db::Connection &c = database->c;
        QVERIFY(c.exec("INSERT INTO Settori (IDSettore, Settore, GestitoDaTuttiGliUtenti) VALUES (90, "
                       "'Ragioneria', 1), (91, 'Tributi', 1)"));
        auto rimuovi = qScopeGuard([&c] { c.exec("DELETE FROM Settori WHERE IDSettore IN (90, 91)"); });
        QComboBox settori;
        vlt::db::Recordset rs = c.query("SELECT Settore FROM Settori ORDER BY Settore");
        for (rs.MoveFirst(); rs.hasCurrent(); rs.MoveNext())
            settori.addItem(rs.value(0).toString());
        settori.setCurrentIndex(-1);
        frmSelezionaSettore f(c, 1, &settori);
        f.show();
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        QTableView *tabella = f.sorvaneSettori->lstv;
        tabella->setFocus(Qt::ActiveWindowFocusReason);
        QVERIFY(RaggiungiConTab(f.cmdSeleziona, &f));
        QTest::keyClick(f.cmdSeleziona, Qt::Key_Tab);
        QVERIFY(RaggiungiConTab(tabella, &f));
        for (int i = 0; i < giu; ++i)
            QTest::keyClick(tabella, Qt::Key_Down);
        const QString letto = tabella->currentIndex().siblingAtColumn(0).data().toString();
        QVERIFY(!letto.isEmpty());
        QTest::keyClick(tabella, Qt::Key_Return);
        QVERIFY(!f.isVisible());
        QCOMPARE(settori.currentText(), letto);
    }

    // An entry sent to three contacts: the list of them lies over the main
    // contact's address rows. Browsing and editing, none of the boxes under
    // it is a stop, and a whole edit by keys (Modifica, Tab round the window,
    // Salva) stores the row as it was: passing through the contact box had
    // filled the address from the registry's card, and the boxes under the
    // list took typing unseen.
    void entryWithFurtherRecipientsKeepsItsAddress() {
        vlt::dialogs::Script s;
        s.handler = RispondiSi;
        QVERIFY(database->ok);
        vlt::db::Connection &c = database->c;
        const QString oggi =
            QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 10:00:00");
        QVERIFY(c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                       "DataDocumento, Oggetto, IDContatto, MittenteDestinatario, Indirizzo, CAP, Comune, "
                       "Frazione, Provincia, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, IDSettore, "
                       "NumProtocolloTitolario) VALUES (2, 2, ?, 1, ?, 'Esposto', 'C0000001', 'Rossi Ada', "
                       "'Via Roma 1', '47121', 'Forlì', 'Ronco', 'FC', 2, 1, 1, 1, '2')",
                       {oggi, oggi}));
        for (const char *nome : {"Bianchi Bruno", "Verdi Carla"})
            QVERIFY(
                c.exec("INSERT INTO DettaglioProtocolliClienti (IDProtocollo, MittenteDestinatario, Comune) "
                       "VALUES (2, ?, 'Cesena')",
                       {QString::fromLatin1(nome)}));
        auto rimuovi = qScopeGuard([&c] {
            c.exec("DELETE FROM DettaglioProtocolliClienti WHERE IDProtocollo = 2");
            c.exec("DELETE FROM Protocolli WHERE IDProtocollo = 2");
        });
        const QString leggi = QStringLiteral("SELECT * FROM Protocolli WHERE IDProtocollo = 2");
        const vlt::db::Recordset prima = c.query(leggi);
        QCOMPARE(prima.RecordCount(), 1);
        const QVariantList memorizzata = prima.row(0);

        auto principale = ApriComeAmministratore();
        QVERIFY(principale);
        QWidget *registro = principale->VaiASezione(kSezioneProtocollo);
        QVERIFY(registro);
        auto *barra =
            registro->findChild<vlt::rekalon::Rekalon8_ML *>(QStringLiteral("BarraNavigazioneRecord"));
        QVERIFY(barra);
        barra->MoveTo(QStringLiteral("2"));
        QApplication::processEvents();
        auto *lista = registro->findChild<QTreeWidget *>(QStringLiteral("lstvDestinatari"));
        QVERIFY(lista && lista->isVisible());
        // Among the stops, the list is heard by a name.
        QVERIFY(!accessible_names::nameOf(lista).isEmpty());
        QList<QWidget *> sotto;
        for (const char *nome :
             {"txtCasellaInserimento_14", "txtCasellaInserimento_4", "txtCasellaInserimento_5",
              "txtCasellaInserimento_7", "txtCasellaInserimento_9", "txtCasellaInserimento_6"}) {
            auto *b = registro->findChild<QLineEdit *>(QLatin1String(nome));
            QVERIFY2(b, nome);
            sotto << b;
        }

        QStringList errori;
        auto nessunaSotto = [&](const QString &stato) {
            const Giro g = GiraConTab(registro);
            for (QWidget *b : std::as_const(sotto))
                if (g.visitate.contains(b) || b->isVisible())
                    errori << stato + QStringLiteral(": a box under the list is a stop: ") + nome(b);
        };
        nessunaSotto(QStringLiteral("browsing"));
        errori << ControllaGiro(registro, QStringLiteral("browsing"));
        if (!PremiConTastiera(barra, vlt::rekalon::Pulsante::Modifica, registro))
            errori << QStringLiteral("\"Modifica\" is never reached by Tab");
        QCOMPARE(barra->State(), int(vlt::rekalon::Modifica));
        // "Modifica" pressed by keys: the focus in the first field that takes typing.
        auto *pannello = registro->findChild<QWidget *>(QStringLiteral("fraProtocolloCont"));
        QVERIFY(pannello);
        auto *primo = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        if (!primo || !pannello->isAncestorOf(primo) || primo->isReadOnly())
            errori << QStringLiteral("after \"Modifica\" the focus is in ") + nome(fuoco());
        nessunaSotto(QStringLiteral("editing"));
        errori << ControllaGiro(registro, QStringLiteral("editing"));
        if (!PremiConTastiera(barra, vlt::rekalon::Pulsante::Salva, registro))
            errori << QStringLiteral("\"Salva\" is never reached by Tab");
        QTest::qWait(200);
        if (barra->State() == vlt::rekalon::Modifica) {
            errori << QStringLiteral("the save did not end the edit");
            barra->Annulla();
        }
        // Saved by keys: the focus reads which entry is shown, never lands on a delete.
        if (QApplication::focusWidget() != barra->recordBox())
            errori << QStringLiteral("after \"Salva\" the focus is in ") + nome(fuoco());
        const QVariantList dopo = c.query(leggi).row(0);
        for (int i = 0; i < memorizzata.size(); ++i)
            if (dopo.value(i) != memorizzata.at(i))
                errori << QStringLiteral("%1 stored as \"%2\", was \"%3\"")
                              .arg(prima.fieldName(i), dopo.value(i).toString(),
                                   memorizzata.at(i).toString());
        principale.reset();
        Stato() = StatoProgramma();
        QVERIFY2(errori.isEmpty(), qPrintable(QStringLiteral("\n") + errori.join(QLatin1Char('\n'))));
    }

    // While an entry is typed the register's list takes no keys and is no
    // stop: its rows would move off the entry shown. Once the typing ends
    // the list answers again, on the row of the entry shown.
    void registerListWaitsWhileAnEntryIsTyped_data() {
        QTest::addColumn<int>("comando");
        QTest::addColumn<int>("fine");
        using vlt::rekalon::Pulsante;
        QTest::newRow("edited, saved") << int(Pulsante::Modifica) << int(Pulsante::Salva);
        QTest::newRow("new, cancelled") << int(Pulsante::Nuovo) << int(Pulsante::Annulla);
    }
    void registerListWaitsWhileAnEntryIsTyped() {
        QFETCH(int, comando);
        QFETCH(int, fine);
        vlt::dialogs::Script s;
        s.handler = RispondiSi;
        QVERIFY(database->ok);
        vlt::db::Connection &c = database->c;
        const QString oggi =
            QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 10:00:00");
        QVERIFY(c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                       "DataDocumento, Oggetto, IDContatto, MittenteDestinatario, Comune, "
                       "IDTipoCorrispondenza, IDTipoDocumento, IDUtente, IDSettore) VALUES (2, 2, ?, 1, ?, "
                       "'Domanda di contributo', 'C0000001', 'Rossi Ada', 'Forlì', 2, 1, 1, 1)",
                       {oggi, oggi}));
        // With a filing scheme, whose tree filters the list too.
        QVERIFY(
            c.exec("INSERT INTO Titoli (IDTitolo, Titolo, Descrizione) VALUES (1, 1, 'Amministrazione')"));
        auto rimuovi = qScopeGuard([&c] {
            c.exec("DELETE FROM Protocolli WHERE IDProtocollo > 1");
            c.exec("DELETE FROM Titoli");
        });

        auto principale = ApriComeAmministratore();
        QVERIFY(principale);
        auto *registro = qobject_cast<frmProtocollo *>(principale->VaiASezione(kSezioneProtocollo));
        QVERIFY(registro);
        QApplication::processEvents();
        vlt::rekalon::Rekalon8_ML *barra = registro->BarraNavigazioneRecord();
        QTableView *vista = registro->lista()->ListView();
        QVERIFY(vista && registro->lista()->rst());
        QCOMPARE(registro->lista()->rst()->rowCount(), 2);
        auto rigaCorrente = [&] {
            const int r = vista->currentIndex().row();
            return r < 0 ? 0 : registro->lista()->rst()->rowKey(r).toInt();
        };
        auto mostrata = [&] { return registro->fraProtocolloCont()->IDProtocolloCorrente(); };
        // The highlight a reader hears: the selected rows.
        auto evidenziate = [&] {
            QStringList k;
            for (const QModelIndex &i : vista->selectionModel()->selectedRows())
                k << registro->lista()->rst()->rowKey(i.row()).toString().trimmed();
            return k.join(QLatin1Char(','));
        };
        barra->MoveTo(QStringLiteral("2"));
        QApplication::processEvents();
        const int prima = mostrata();
        QCOMPARE(prima, 2);
        QCOMPARE(rigaCorrente(), prima);

        QStringList errori;
        QVERIFY(PremiConTastiera(barra, vlt::rekalon::Pulsante(comando), registro));
        QVERIFY(barra->State() == vlt::rekalon::Modifica || barra->State() == vlt::rekalon::Inserimento);
        const Giro g = GiraConTab(registro);
        if (g.visitate.contains(vista) || g.visitate.contains(registro->lista()))
            errori << QStringLiteral("while typed, the list is a Tab stop");
        auto *albero = registro->findChild<QWidget *>(QStringLiteral("tvTitolarioFiltro"));
        auto *resetta = registro->findChild<QWidget *>(QStringLiteral("lblResettaFiltroTitoloario"));
        QVERIFY(albero && resetta && albero->isVisible());
        for (QWidget *w : {albero, resetta})
            if (g.visitate.contains(w))
                errori << QStringLiteral("while typed, the classification filter is a Tab stop: ") + nome(w);
        const int rigaPrima = vista->currentIndex().row();
        QTest::keyClick(vista, Qt::Key_Down);
        QApplication::processEvents();
        if (vista->currentIndex().row() != rigaPrima || evidenziate() != QString::number(prima))
            errori << QStringLiteral("while typed, Down moved the list from row %1 to %2, highlighting %3")
                          .arg(rigaPrima)
                          .arg(vista->currentIndex().row())
                          .arg(evidenziate());
        if (comando == int(vlt::rekalon::Pulsante::Modifica) && mostrata() != prima)
            errori << QStringLiteral("while typed, Down changed the entry shown to %1").arg(mostrata());

        if (!PremiConTastiera(barra, vlt::rekalon::Pulsante(fine), registro))
            errori << QStringLiteral("the command ending the typing is never reached by Tab");
        QTest::qWait(200);
        if (barra->State() == vlt::rekalon::Modifica || barra->State() == vlt::rekalon::Inserimento) {
            errori << QStringLiteral("the typing did not end");
            barra->Annulla();
        }
        if (mostrata() != prima || rigaCorrente() != prima || evidenziate() != QString::number(prima))
            errori << QStringLiteral("afterwards the list is on %1 and the entry shown is %2, was %3")
                          .arg(rigaCorrente())
                          .arg(mostrata())
                          .arg(prima);
        if (!RaggiungiConTab(vista, registro))
            errori << QStringLiteral("afterwards the list is no Tab stop");
        for (QWidget *w : {albero, resetta})
            if (!GiraConTab(registro).visitate.contains(w))
                errori << QStringLiteral("afterwards the classification filter is no Tab stop: ") + nome(w);
        QTest::keyClick(vista, Qt::Key_Down);
        QApplication::processEvents();
        if (rigaCorrente() == prima || mostrata() != rigaCorrente() ||
            evidenziate() != QString::number(mostrata()))
            errori << QStringLiteral("afterwards Down leaves the list on %1 and the entry shown %2")
                          .arg(rigaCorrente())
                          .arg(mostrata());
        principale.reset();
        Stato() = StatoProgramma();
        QVERIFY2(errori.isEmpty(), qPrintable(QStringLiteral("\n") + errori.join(QLatin1Char('\n'))));
    }

    void contactBoxWalkedBothWays_data() {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<QString>("rimasto");
        QTest::newRow("empty") << QString() << QString();
        // The letter that found no contact is dropped when the user says no.
        QTest::newRow("unmatched letters") << QStringLiteral("zq") << QStringLiteral("z");
    }
    // A new entry's contact box, empty or holding letters that name no
    // contact: Tab goes on from it to "Cerca..." and the e-mail, Shift+Tab
    // from the address back through them and the box to the field above.
    // Letters that name no contact are said once ("Elemento non trovato"),
    // never again as the user leaves the box or comes back to it.
    void contactBoxWalkedBothWays() {
        QFETCH(QString, testo);
        QFETCH(QString, rimasto);
        vlt::dialogs::Script s;
        int domande = 0;
        s.handler = [&domande](const vlt::dialogs::ShownBox &b, int *risposta, QString *) {
            if (b.title == LeggiStringaLingua(QStringLiteral("FS02"))) {
                ++domande;
                *risposta = vlt::dialogs::Cancel;
            } else {
                *risposta = vlt::dialogs::Yes;
            }
            return true;
        };
        QVERIFY(database->ok);
        NuovaVoce v = ApriNuovaVoce();
        QVERIFY(v.barra && v.contatto);
        QCOMPARE(v.barra->State(), int(vlt::rekalon::Inserimento));
        auto &principale = v.principale;
        QWidget *registro = v.registro;
        auto *barra = v.barra;
        auto *contatto = v.contatto;
        QWidget *casella = contatto->TextBox();
        // The stops next to the box, by its focus chain.
        auto fermata = [registro](QWidget *w, bool avanti) {
            do
                w = avanti ? w->nextInFocusChain() : w->previousInFocusChain();
            while (w && !Fermata(w, registro));
            return w;
        };
        QWidget *sopra = fermata(casella, false);
        QWidget *cerca = registro->findChild<QWidget *>(QStringLiteral("cmdCercaClientePerFiltro"));
        QWidget *email = registro->findChild<QWidget *>(QStringLiteral("txtCasellaInserimento_59"));
        QWidget *indirizzo = registro->findChild<QWidget *>(QStringLiteral("txtCasellaInserimento_14"));
        QVERIFY(sopra && cerca && email && indirizzo);
        auto premi = [](Qt::Key k) {
            QTest::keyClick(QApplication::focusWidget(), k,
                            k == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            QTest::qWait(50);
            return fuoco();
        };
        QStringList errori;
        auto atteso = [&](QWidget *dove, QWidget *dovrebbe, const char *passo) {
            if (dove != dovrebbe)
                errori << QStringLiteral("%1: the focus is in %2, not in %3")
                              .arg(QLatin1String(passo), nome(dove), nome(dovrebbe));
        };
        casella->setFocus(Qt::TabFocusReason);
        QTest::qWait(50);
        for (const QChar c : testo)
            QTest::sendKeyEvent(QTest::KeyAction::Click, casella, Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
        atteso(premi(Qt::Key_Tab), cerca, "Tab from the box");
        QWidget *dopoCerca = fermata(cerca, true);
        atteso(premi(Qt::Key_Tab), dopoCerca, "Tab from \"Cerca...\"");
        indirizzo->setFocus(Qt::TabFocusReason);
        QTest::qWait(50);
        QList<QWidget *> indietro;
        for (int i = 0; i < 8 && fuoco() != sopra; ++i)
            indietro << premi(Qt::Key_Backtab);
        atteso(fuoco(), sopra, "Shift+Tab from the address");
        if (!indietro.contains(email) || !indietro.contains(cerca))
            errori << QStringLiteral("Shift+Tab from the address skipped the e-mail or \"Cerca...\"");
        QCOMPARE(contatto->GetText(), rimasto);
        QCOMPARE(domande, testo.isEmpty() ? 0 : 1);
        barra->Annulla();
        principale.reset();
        Stato() = StatoProgramma();
        QVERIFY2(errori.isEmpty(), qPrintable(QStringLiteral("\n") + errori.join(QLatin1Char('\n'))));
    }

    // A new entry's contact chosen from its list with Enter moves on to the
    // address; then Shift+Tab goes back through "Cerca..." and the contact
    // box to the date above, and stays there: choosing had taken the focus
    // back to the address every time the box was left.
    void contactChoiceLeavesTheFocusWhereTheUserWent() {
        vlt::dialogs::Script s;
        s.handler = RispondiSi;
        QVERIFY(database->ok);
        NuovaVoce v = ApriNuovaVoce();
        QVERIFY(v.barra && v.contatto);
        QCOMPARE(v.barra->State(), int(vlt::rekalon::Inserimento));
        auto &principale = v.principale;
        auto *barra = v.barra;
        auto *contatto = v.contatto;
        contatto->TextBox()->setFocus(Qt::TabFocusReason);
        for (const QChar c : QStringLiteral("Ros"))
            QTest::sendKeyEvent(QTest::KeyAction::Click, contatto->TextBox(), Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
        QTest::keyClick(contatto->TextBox(), Qt::Key_Down);
        QVERIFY(contatto->ListView()->hasFocus());
        QTest::keyClick(contatto->ListView(), Qt::Key_Return);
        QTest::qWait(300);
        QWidget *indirizzo = QApplication::focusWidget();
        QVERIFY(indirizzo && !contatto->isAncestorOf(indirizzo) && indirizzo != contatto->ListView());
        QWidget *sopra = contatto->TextBox()->previousInFocusChain();
        while (sopra && !(sopra->isVisible() && sopra->isEnabled() && (sopra->focusPolicy() & Qt::TabFocus) &&
                          !sopra->focusProxy()))
            sopra = sopra->previousInFocusChain();
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QTest::qWait(300);
        QVERIFY2(fuoco() && (fuoco() == sopra || fuoco()->isAncestorOf(sopra)),
                 qPrintable(QStringLiteral("the focus is in %1, not in %2").arg(nome(fuoco()), nome(sopra))));
        barra->Annulla();
        principale.reset();
        Stato() = StatoProgramma();
    }

    void contactChosenByReturnGoesOnInReadingOrder_data() {
        QTest::addColumn<bool>("email");
        QTest::newRow("further contacts") << false;
        QTest::newRow("mail recipients") << true;
    }
    // A contact chosen from the picker's list by Return fills the row, and
    // the focus goes on to the stop after the picker, as Tab would, not to
    // a box further down (the province) that skips what lies between.
    void contactChosenByReturnGoesOnInReadingOrder() {
        QFETCH(bool, email);
        vlt::dialogs::Script s;
        s.handler = RispondiSi;
        QVERIFY(database->ok);
        vlt::db::Connection &c = database->c;
        QVERIFY(
            c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, Comune, Indirizzo, Provincia, "
                   "IDCountry, Email) VALUES ('C0000009', 'Bianchi', 'Bruno', 'Cesena', 'Via Roma 1', 'FC', "
                   "(SELECT MIN(IDCountry) FROM Country), 'b@example.org')"));
        auto rimuovi = qScopeGuard([&c] { c.exec("DELETE FROM Contatti WHERE IDContatto = 'C0000009'"); });
        collDestinatari inSospeso;
        std::unique_ptr<QDialog> f;
        if (email)
            f = std::make_unique<frmAggiungiDestinatariEmail>(c);
        else
            f = std::make_unique<frmAggiungiDestinatari>(c, ProtocolloDestinatari{}, ContattoRossi(),
                                                         inSospeso);
        f->show();
        f->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        QVERIFY(PremiConTab(f->findChild<QWidget *>(QStringLiteral("pctNuovo")), f.get()));
        auto *picker = f->findChild<vlt::miravex::Miravex8_ML *>(QStringLiteral("miravexContatti"));
        QVERIFY(picker);
        QWidget *casella = picker->TextBox();
        QCOMPARE(QApplication::focusWidget(), casella);
        // The stop Tab leads to from the picker.
        QWidget *dopo = casella->nextInFocusChain();
        while (dopo && (picker->isAncestorOf(dopo) || !Fermata(dopo, f.get())))
            dopo = dopo->nextInFocusChain();
        QVERIFY(dopo);
        for (const QChar ch : QStringLiteral("Bian"))
            QTest::sendKeyEvent(QTest::KeyAction::Click, casella, Qt::Key_unknown, QString(ch),
                                Qt::NoModifier);
        QTest::keyClick(casella, Qt::Key_Down);
        QTest::keyClick(picker->ListView(), Qt::Key_Return);
        QTest::qWait(300);
        QVERIFY(!f->findChildren<QLineEdit *>().isEmpty());
        bool riempita = false;
        for (QLineEdit *l : f->findChildren<QLineEdit *>())
            riempita = riempita || l->text() == QStringLiteral("Via Roma 1");
        QVERIFY2(riempita, "the contact's address is not in the row");
        QVERIFY2(fuoco() == dopo,
                 qPrintable(QStringLiteral("the focus is on %1, not on %2").arg(nome(fuoco()), nome(dopo))));
        QCOMPARE(s.unexpected(), 0);
    }

    // A further contact added in the recipients editor with the keys alone:
    // "Nuovo" by Tab and Space; with its picker still empty, Tab goes round
    // the row, "Cerca contatto", "Salva" under the row and "OK" in reading
    // order, "Salva" read after the row and before "OK" (leaving
    // the empty picker sent the focus back to the address every time, so
    // none of them could be reached); a contact chosen from the picker's
    // list and "Salva" by Tab and Space add the row.
    void furtherContactAddedByKeys() {
        vlt::dialogs::Script s;
        s.handler = RispondiSi;
        QVERIFY(database->ok);
        vlt::db::Connection &c = database->c;
        QVERIFY(c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, Comune) VALUES "
                       "('C0000009', 'Bianchi', 'Bruno', 'Cesena')"));
        auto rimuovi = qScopeGuard([&c] { c.exec("DELETE FROM Contatti WHERE IDContatto = 'C0000009'"); });
        collDestinatari inSospeso;
        frmAggiungiDestinatari f(c, {}, ContattoRossi(), inSospeso);
        f.show();
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        QVERIFY(PremiConTab(f.findChild<QWidget *>(QStringLiteral("pctNuovo")), &f));
        QWidget *casella = f.picker()->TextBox();
        QCOMPARE(QApplication::focusWidget(), casella);

        QStringList errori = ControllaGiro(&f, QStringLiteral("new row"));
        for (const char *nome : {"pctSalvaModifica", "cmdOK"}) {
            casella->setFocus(Qt::TabFocusReason);
            if (!RaggiungiConTab(f.findChild<QWidget *>(QLatin1String(nome)), &f))
                errori << QStringLiteral("new row: never reached from the empty picker: ") +
                              QLatin1String(nome);
        }
        // From the row Tab reads on as the window shows it: the row, then
        // its commands under it ("Salva"), then "OK".
        casella->setFocus(Qt::TabFocusReason);
        QStringList letti;
        for (int i = 0; i < 40 && QApplication::focusWidget() != f.findChild<QWidget *>("cmdOK"); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QApplication::processEvents();
            letti << QApplication::focusWidget()->objectName();
        }
        const qsizetype salva = letti.indexOf(QStringLiteral("pctSalvaModifica"));
        if (salva < 0 || salva > letti.indexOf(QStringLiteral("cmdOK")) ||
            letti.mid(0, salva).filter(QStringLiteral("txtCasellaInserimento")).isEmpty())
            errori << QStringLiteral(
                          "new row: Tab from the picker does not read the row, \"Salva\", \"OK\": ") +
                          letti.join(QStringLiteral(", "));
        casella->setFocus(Qt::TabFocusReason);
        for (const QChar ch : QStringLiteral("Bian"))
            QTest::sendKeyEvent(QTest::KeyAction::Click, casella, Qt::Key_unknown, QString(ch),
                                Qt::NoModifier);
        QTest::keyClick(casella, Qt::Key_Down);
        QTest::keyClick(f.picker()->ListView(), Qt::Key_Return);
        QTest::qWait(300);
        QCOMPARE(f.casella(15)->text(), QStringLiteral("C0000009"));
        if (!PremiConTab(f.findChild<QWidget *>(QStringLiteral("pctSalvaModifica")), &f))
            errori << QStringLiteral("\"Salva\" is never reached by Tab after the choice");
        QCOMPARE(inSospeso.Count(), 1);
        QCOMPARE(f.lista()->topLevelItemCount(), 2);
        QCOMPARE(f.lista()->topLevelItem(1)->text(0), QStringLiteral("Bianchi Bruno"));
        QCOMPARE(s.unexpected(), 0);
        QVERIFY2(errori.isEmpty(), qPrintable(QStringLiteral("\n") + errori.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TstKeyboardWalk)
#include "tst_keyboard_walk.moc"
