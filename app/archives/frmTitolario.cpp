/*
 * Edits a numbered tree of titles, classes and sub-classes beside one row of boxes and commands
 * per level. m_chiave holds the key of the node shown in each row, m_nodoCorrente the node last
 * chosen, and m_statoModifica the name of the edit in progress, empty when there is none. Nuovo
 * opens a row for typing and Salva or Annulla closes it; each locks the rows through
 * BloccaCampiEPulsanti and then enables only the commands that fit. After a stored change the tree
 * is loaded again, so nodes are looked up by key instead of being held by pointer.
 */
#include "app/archives/frmTitolario.h"
#include "app/common/FormLayer.h"
#include "app/common/NomiPulsanti.h"

#include "app/common/TitolarioAlbero.h"
#include "core/archives/TitolarioLivelli.h"
#include "core/database/DataAccess.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

using vlt::dialogs::MsgBox;
namespace dlg = vlt::dialogs;

// A twip is 1/1440 inch, so at 96 pixels per inch one pixel is 1440 / 96 = 15 twips.
constexpr int kTwipPerPixel = 15;

// A stored text reads from its beginning, not from where typing would end.
void MostraTesto(QLineEdit *b, const QString &testo) {
    b->setText(testo);
    b->setCursorPosition(0);
}

// Per level: the names the window's procedures and messages use.
struct Nomi {
    // Column of the Opzioni table that holds the level's number style; Form_Load reads it and
    // optVisualizzazione_Click writes it.
    const char *colonnaStile;
    // This and the next name are the two values m_statoModifica can take for the level; Salva
    // compares against them to choose between adding and changing.
    const char *nuovo;
    const char *modifica;
    // This and the next two names are passed to MostraErrore to say which procedure failed; the
    // last two fields are message ids for LeggiStringaLingua.
    const char *aggiungi;
    const char *modificaProc;
    const char *toolbarProc;
    const char *descrizioneVuota;
    const char *domandaElimina;
};

// The level's integer value is the index, so the rows of the table must stay in the order title,
// class, sub-class, the same order m_riga and m_chiave use.
const Nomi &nomi(LivelloTitolario l) {
    static const Nomi n[] = {
        {"VisualizzazioneTitoli", "NuovoTitolo", "ModificaTitolo", "AggiungiTitolo", "ModificaTitolo",
         "ToolbarTitolo_ButtonClick", "0771", "0773"},
        {"VisualizzazioneClassi", "NuovaClasse", "ModificaClasse", "AggiungiClasse", "ModificaClasse",
         "ToolbarClasse_ButtonClick", "0761", "0763"},
        {"VisualizzazioneSottoClassi", "NuovaSottoClasse", "ModificaSottoClasse", "AggiungiSottoClasse",
         "ModificaSottoClasse", "ToolbarSottoClasse_ButtonClick", "0766", "0768"},
    };
    return n[int(l)];
}

const LivelloTitolario kLivelli[] = {LivelloTitolario::Titolo, LivelloTitolario::Classe,
                                     LivelloTitolario::SottoClasse};

} // namespace

// The widgets must exist before Form_Load fills them, and the buttons are named last because the
// reset button gets its tooltip only in CambiaLingua, which Form_Load calls.
frmTitolario::frmTitolario(vlt::db::Connection &conn, QWidget *parent) : QDialog(parent), m_conn(conn) {
    setObjectName(QStringLiteral("frmTitolario"));
    costruisci();
    Form_Load();
    NominaPulsantiDaSuggerimento(this);
}

void frmTitolario::costruisci() {
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    tvTitolario = new QTreeWidget(this);
    tvTitolario->setObjectName(QStringLiteral("tvTitolario"));
    tvTitolario->setHeaderHidden(true);
    tvTitolario->setMinimumWidth(220);
    tvTitolario->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tvTitolario->header()->setStretchLastSection(false);
    connect(tvTitolario, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *cur, QTreeWidgetItem *) {
                // Pressing on another node changes the current item before itemClicked arrives.
                // The flag tells the click handler that this node was already shown, so its texts
                // are not read from the database twice.
                m_appenaCambiato = cur != nullptr;
                if (cur)
                    tvTitolario_NodeClick(cur);
            });
    // A click on the node already current shows it again.
    connect(tvTitolario, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *it, int) {
        if (!m_appenaCambiato)
            tvTitolario_NodeClick(it);
        m_appenaCambiato = false;
    });

    fraTitolario = new QGroupBox(this);
    fraTitolario->setObjectName(QStringLiteral("fraTitolario"));
    auto *grigliaLivelli = new QGridLayout(fraTitolario);
    static const char *nomiBox[3][2] = {{"txtTitolo", "txtOggettoTitolo"},
                                        {"txtClasse", "txtOggettoClasse"},
                                        {"txtSottoClasse", "txtOggettoSottoClasse"}};
    static const char *nomiNumero[] = {"lblTitolo", "lblClasse", "lblSottoClasse"};
    static const char *nomiToolbar[] = {"ToolbarTitolo", "ToolbarClasse", "ToolbarSottoClasse"};
    static const char *nomiStile[] = {"fraVisualizzazioneTitoli", "fraVisualizzazioneClassi",
                                      "fraVisualizzazioneSottoClassi"};
    static const char *nomiOpzioni[] = {"optVisualizzazioneTitolo", "optVisualizzazioneClasse",
                                        "optVisualizzazioneSottoClasse"};
    // The key is both the action's object name, by which Pulsante finds it, and the text
    // ToolbarClick compares, so a key changed here must change in both uses.
    static const struct {
        const char *key;
        const char *tip;
        QStyle::StandardPixmap icona;
    } pulsanti[] = {{"Nuovo", "Nuovo Record", QStyle::SP_FileDialogNewFolder},
                    {"Modifica", "Modifica Record", QStyle::SP_FileDialogDetailedView},
                    {"Salva", "Salva", QStyle::SP_DialogSaveButton},
                    {"Elimina", "Elimina Record", QStyle::SP_TrashIcon},
                    {"Annulla", "Annulla", QStyle::SP_DialogCancelButton}};

    for (LivelloTitolario l : kLivelli) {
        Riga &r = m_riga[int(l)];
        // Each level takes four grid rows: the title 0 to 3, the class 4 to 7, the sub-class 8 to
        // 11.
        const int riga = int(l) * 4;
        r.didascalia = new QLabel(fraTitolario);
        r.numero = new QLabel(fraTitolario);
        r.numero->setObjectName(QLatin1String(nomiNumero[int(l)]));
        r.numero->setMinimumWidth(50);
        r.numero->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        r.descrizione = new QLineEdit(fraTitolario);
        r.descrizione->setObjectName(QLatin1String(nomiBox[int(l)][0]));
        r.descrizione->setMaxLength(80);
        r.didascaliaOggetto = new QLabel(fraTitolario);
        r.oggetto = new QLineEdit(fraTitolario);
        r.oggetto->setObjectName(QLatin1String(nomiBox[int(l)][1]));
        r.oggetto->setMaxLength(60);
        r.toolbar = new QToolBar(fraTitolario);
        r.toolbar->setObjectName(QLatin1String(nomiToolbar[int(l)]));
        r.toolbar->setIconSize(QSize(16, 16));
        for (const auto &p : pulsanti) {
            // The tip is also the action's text, which is where BloccaCampiEPulsanti takes the
            // plain tooltip from when it puts it back.
            QAction *a = r.toolbar->addAction(style()->standardIcon(p.icona), QString::fromLatin1(p.tip));
            a->setObjectName(QLatin1String(p.key));
            a->setToolTip(QString::fromLatin1(p.tip));
            const QString key = QString::fromLatin1(p.key);
            // The level and the key are captured by value because both are loop variables, gone by
            // the time the button is pressed.
            connect(a, &QAction::triggered, this, [this, l, key] { ToolbarClick(l, key); });
            // A level is kept from the keyboard too: its commands are Tab
            // stops (Space and Enter press them).
            if (QWidget *b = r.toolbar->widgetForAction(a))
                b->setFocusPolicy(Qt::TabFocus);
        }
        for (QLineEdit *b : {r.descrizione, r.oggetto}) {
            b->setReadOnly(true);
            b->installEventFilter(this);
        }
        // The object on a line of its own under the description, wide
        // enough for its text; the level's commands close the level.
        grigliaLivelli->addWidget(r.didascalia, riga, 0, 1, 3);
        grigliaLivelli->addWidget(r.numero, riga + 1, 0);
        grigliaLivelli->addWidget(r.descrizione, riga + 1, 1, 1, 2);
        grigliaLivelli->addWidget(r.didascaliaOggetto, riga + 2, 1);
        grigliaLivelli->addWidget(r.oggetto, riga + 3, 1);
        grigliaLivelli->addWidget(r.toolbar, riga + 3, 2);

        r.fraStile = new QGroupBox(this);
        r.fraStile->setObjectName(QLatin1String(nomiStile[int(l)]));
        auto *v = new QVBoxLayout(r.fraStile);
        r.opzioni = new QButtonGroup(r.fraStile);
        r.opzioni->setObjectName(QLatin1String(nomiOpzioni[int(l)]));
        for (int i = 0; i < 3; ++i) {
            auto *o = new QRadioButton(r.fraStile);
            o->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(nomiOpzioni[int(l)])).arg(i));
            // The button's id is the style code itself, 0 to 2, so checkedId can be stored or used
            // as a style without a conversion.
            r.opzioni->addButton(o, i);
            v->addWidget(o);
        }
        // idClicked follows a click and not setChecked, so Form_Load can check the stored option
        // without running the handler, which would write the option and rebuild the tree for each
        // level.
        connect(r.opzioni, &QButtonGroup::idClicked, this,
                [this, l](int id) { optVisualizzazione_Click(l, id); });
    }
    grigliaLivelli->setColumnStretch(1, 1);

    fraVisualizzazione = new QGroupBox(this);
    fraVisualizzazione->setObjectName(QStringLiteral("fraVisualizzazione"));
    auto *hModello = new QGridLayout(fraVisualizzazione);
    lblModello = new QLabel(fraVisualizzazione);
    txtVisualizzazioneTitolario = new QLineEdit(fraVisualizzazione);
    txtVisualizzazioneTitolario->setObjectName(QStringLiteral("txtVisualizzazioneTitolario"));
    txtVisualizzazioneTitolario->setMaxLength(255);
    lblModello->setBuddy(txtVisualizzazioneTitolario); // heard by its caption, not by the frame's title
    cmdResettaFormato = new QToolButton(fraVisualizzazione);
    cmdResettaFormato->setObjectName(QStringLiteral("cmdResettaFormato"));
    cmdResettaFormato->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    connect(cmdResettaFormato, &QToolButton::clicked, this, &frmTitolario::cmdResettaFormato_Click);
    hModello->addWidget(lblModello, 0, 0, 1, 2);
    hModello->addWidget(txtVisualizzazioneTitolario, 1, 0);
    hModello->addWidget(cmdResettaFormato, 1, 1);

    cmdSalvaEsci = new QPushButton(this);
    cmdSalvaEsci->setObjectName(QStringLiteral("cmdSalvaEsci"));
    cmdSalvaEsci->setAutoDefault(false);
    connect(cmdSalvaEsci, &QPushButton::clicked, this, &frmTitolario::cmdSalvaEsci_Click);
    cmdEsci = new QPushButton(this);
    cmdEsci->setObjectName(QStringLiteral("cmdEsci"));
    cmdEsci->setAutoDefault(false);
    connect(cmdEsci, &QPushButton::clicked, this, &frmTitolario::cmdEsci_Click);

    // The tree takes the growth; the panels stay at its right.
    auto *destra = new QVBoxLayout;
    destra->addWidget(fraTitolario);
    auto *stili = new QHBoxLayout;
    for (const Riga &r : m_riga)
        stili->addWidget(r.fraStile);
    destra->addLayout(stili);
    destra->addWidget(fraVisualizzazione);
    destra->addStretch(1);
    auto *comandi = new QHBoxLayout;
    comandi->addStretch(1);
    comandi->addWidget(cmdSalvaEsci);
    comandi->addWidget(cmdEsci);
    destra->addLayout(comandi);
    auto *tutto = new QHBoxLayout(this);
    tutto->addWidget(tvTitolario, 1);
    // The layout sits in a widget of its own because a width can be fixed on a widget, not on a
    // layout.
    auto *pannello = new QWidget(this);
    pannello->setLayout(destra);
    // In the minimum size below, 10000 / 15 gives 666 pixels, less than 640 + 240 = 880, so the
    // width comes out as 880; the height is 9000 / 15 = 600.
    constexpr int kPannello = 640;
    pannello->setFixedWidth(kPannello);
    // At least 10000 x 9000 twips, and room for the tree beside the panels.
    setMinimumSize(qMax(10000 / kTwipPerPixel, kPannello + 240), 9000 / kTwipPerPixel);
    tutto->addWidget(pannello);
    // Tab reads the levels row by row, boxes then commands, then the styles
    // beneath them.
    QList<QWidget *> ordine{tvTitolario};
    for (const Riga &r : m_riga)
        ordine << r.descrizione << r.oggetto << r.toolbar;
    for (const Riga &r : m_riga)
        ordine << r.fraStile;
    ordine << txtVisualizzazioneTitolario << cmdResettaFormato << cmdSalvaEsci << cmdEsci;
    vlt::form::tabOrder(ordine);
}

// Writes the captions of widgets that costruisci left without text. The accessible names are built
// from the labels' texts, so they have to follow the captions; set earlier, they would be read out
// empty or in the previous language.
void frmTitolario::CambiaLingua() {
    setWindowTitle(LeggiStringaLingua("1531"));
    cmdSalvaEsci->setText(LeggiStringaLingua("PU05"));
    cmdEsci->setText(LeggiStringaLingua("1833"));
    fraVisualizzazione->setTitle(LeggiStringaLingua("TI02"));
    cmdResettaFormato->setToolTip(LeggiStringaLingua("TI03"));
    m_riga[0].fraStile->setTitle(LeggiStringaLingua("TI04"));
    m_riga[1].fraStile->setTitle(LeggiStringaLingua("TI08"));
    m_riga[2].fraStile->setTitle(LeggiStringaLingua("TI09"));
    for (const Riga &r : m_riga) {
        // button() looks up by id, which is the style code, not by position: the three captions
        // run from code 2 down to code 0.
        r.opzioni->button(2)->setText(LeggiStringaLingua("TI05"));
        r.opzioni->button(1)->setText(LeggiStringaLingua("TI06"));
        r.opzioni->button(0)->setText(LeggiStringaLingua("TI07"));
        r.didascaliaOggetto->setText(LeggiStringaLingua("TI11"));
    }
    lblModello->setText(LeggiStringaLingua("TI10"));
    m_riga[2].didascalia->setText(LeggiStringaLingua("TI12"));
    m_riga[1].didascalia->setText(LeggiStringaLingua("TI13"));
    m_riga[0].didascalia->setText(LeggiStringaLingua("TI14"));
    // Each level's boxes are heard by its caption: the subject's caption is
    // the same on every level.
    for (const Riga &r : m_riga) {
        r.descrizione->setAccessibleName(r.didascalia->text());
        r.oggetto->setAccessibleName(r.didascalia->text() + QStringLiteral(" - ") +
                                     r.didascaliaOggetto->text());
        // The five commands are alike on every level: each is heard with its level.
        vlt::form::nameCommandsAfter(r.toolbar, r.didascalia->text());
    }
    tvTitolario->setAccessibleName(windowTitle());
}

// Brings the stored state into the window. The styles are settled before the tree is loaded, and
// the first title is shown only after the locking, because MostraPrimoTitolo enables commands that
// BloccaCampiEPulsanti would switch off again.
void frmTitolario::Form_Load() {
    CambiaLingua();
    // 15000 / 15 and 9900 / 15 give a window of 1000 by 660 pixels, then centred in the part of
    // the screen that is free for windows.
    resize(15000 / kTwipPerPixel, 9900 / kTwipPerPixel);
    if (QScreen *s = screen()) {
        const QRect g = s->availableGeometry();
        move(g.center() - rect().center());
    }
    for (QString &k : m_chiave)
        k.clear();
    for (LivelloTitolario l : kLivelli) {
        const QVariant v =
            DLookup(m_conn, QString::fromLatin1(nomi(l).colonnaStile), QStringLiteral("Opzioni"));
        bool ok = false;
        // A text that is no number converts to 0, which is itself the id of an option, so the ok
        // flag has to be tested and not the value alone.
        int codice = v.toInt(&ok);
        // A code no option stands for opens as the level's default.
        if (v.isNull() || !ok || codice < kStileRomano || codice > kStileLettera)
            codice = StileTitolarioPredefinito(l);
        // Selecting the option stores the code, as a user's choice does; the
        // tree is built once, below.
        m_riga[int(l)].opzioni->button(codice)->setChecked(true);
        // Only a missing code is stored: rewriting the others could undo a
        // style another program chose since they were read.
        NormalizzaStileTitolario(m_conn, QString::fromLatin1(nomi(l).colonnaStile), codice);
    }
    // The template is kept as it was read; cmdSalvaEsci_Click passes it along with the new text,
    // so the save knows what this window started from.
    m_modelloMostrato =
        Nz(DLookup(m_conn, QStringLiteral("VisualizzazioneTitolario"), QStringLiteral("Opzioni")),
           ModelloTitolarioPredefinito())
            .toString();
    txtVisualizzazioneTitolario->setText(m_modelloMostrato);
    RicaricaAlbero();
    for (const Riga &r : m_riga)
        r.numero->clear();
    BloccaCampiEPulsanti();
    MostraPrimoTitolo();
    // MostraPrimoTitolo takes number and description from the node's text, which has no subject,
    // so the subject is read here. A key is one leading character followed by the id, and mid(1)
    // leaves the id.
    if (!m_chiave[0].isEmpty()) {
        QString oggetto;
        LeggiTestiLivelloTitolario(m_conn, LivelloTitolario::Titolo, m_chiave[0].mid(1).toLongLong(), nullptr,
                                   &oggetto);
        MostraTesto(m_riga[0].oggetto, oggetto);
    }
    // The boxes open white, though locked, until they first lose the focus.
    for (const Riga &r : m_riga) {
        vlt::form::paintField(r.descrizione, vlt::form::FieldState::Editable);
        vlt::form::paintField(r.oggetto, vlt::form::FieldState::Editable);
    }
    vlt::form::paintField(txtVisualizzazioneTitolario, vlt::form::FieldState::Editable);
}

// Finds the command by the object name given in costruisci; a key no command carries gives a null
// pointer, which Abilita passes over.
QAction *frmTitolario::Pulsante(LivelloTitolario livello, const QString &key) const {
    return m_riga[int(livello)].toolbar->findChild<QAction *>(key);
}

void frmTitolario::Abilita(LivelloTitolario livello, const QString &key, bool on) {
    if (QAction *a = Pulsante(livello, key))
        a->setEnabled(on);
}

// The common starting point for each change of state: all commands off, all boxes read-only.
// Callers enable what they need afterwards; anything enabled before the call is lost.
void frmTitolario::BloccaCampiEPulsanti() {
    for (LivelloTitolario l :
         {LivelloTitolario::SottoClasse, LivelloTitolario::Classe, LivelloTitolario::Titolo})
        for (QAction *a : m_riga[int(l)].toolbar->actions()) {
            a->setEnabled(false);
            // Puts back the plain tooltip, since AbilitaElimina may have replaced it with the list
            // of uses of a node that is no longer shown.
            a->setToolTip(a->text());
        }
    for (const Riga &r : m_riga)
        for (QLineEdit *b : {r.descrizione, r.oggetto}) {
            b->setReadOnly(true);
            vlt::form::paintField(b, vlt::form::FieldState::Browse);
        }
}

// checkedId is -1 while no option is checked, and the level's default style stands in for it.
int frmTitolario::StileScelto(LivelloTitolario livello) const {
    const int id = m_riga[int(livello)].opzioni->checkedId();
    return id < 0 ? StileTitolarioPredefinito(livello) : id;
}

// Signals are held back so that changes of the current item during the load do not run
// tvTitolario_NodeClick. The keys in m_chiave and m_nodoCorrente are left as they were, so the
// caller has to select or clear afterwards.
void frmTitolario::RicaricaAlbero() {
    const QSignalBlocker b(tvTitolario);
    CaricaTitolario(m_conn, tvTitolario);
}

// Forgets the key as well as the texts. Nuovo clears only the texts of its rows, so that Annulla
// can still find by key what was shown.
void frmTitolario::SvuotaRiga(LivelloTitolario livello) {
    Riga &r = m_riga[int(livello)];
    r.descrizione->clear();
    r.oggetto->clear();
    r.numero->clear();
    m_chiave[int(livello)].clear();
}

// Expects the commands to be locked already, as it only switches some on. In an empty tree the one
// possible step is a new title, so just that command is enabled.
void frmTitolario::MostraPrimoTitolo() {
    if (tvTitolario->topLevelItemCount() == 0) {
        Abilita(LivelloTitolario::Titolo, QStringLiteral("Nuovo"));
        m_nodoCorrente.clear();
        return;
    }
    QTreeWidgetItem *primo = tvTitolario->topLevelItem(0);
    {
        // Without the blocker, making the node current would run tvTitolario_NodeClick and fill
        // the rows a first time before the lines below do.
        const QSignalBlocker b(tvTitolario);
        tvTitolario->setCurrentItem(primo);
    }
    const QString testo = primo->text(0);
    // A node's text is number, space, description. With "II Personale" the space is at 2, so
    // left(2) gives "II" and mid(3) gives "Personale"; a text without a space is taken as a number
    // alone.
    const int spazio = testo.indexOf(QLatin1Char(' '));
    m_riga[0].numero->setText(spazio < 0 ? testo : testo.left(spazio));
    MostraTesto(m_riga[0].descrizione, spazio < 0 ? QString() : testo.mid(spazio + 1).trimmed());
    m_chiave[0] = ChiaveNodo(primo);
    m_nodoCorrente = m_chiave[0];
    Abilita(LivelloTitolario::Titolo, QStringLiteral("Nuovo"));
    Abilita(LivelloTitolario::Titolo, QStringLiteral("Modifica"));
    Abilita(LivelloTitolario::Classe, QStringLiteral("Nuovo"));
}

// Changes the number style of one level and shows the tree again from its first title. An edit in
// progress is dropped first, because the reload and the locking would leave its state pointing at
// a row that is no longer open.
void frmTitolario::optVisualizzazione_Click(LivelloTitolario livello, int index) {
    if (!m_statoModifica.isEmpty())
        ChiudiModificaInCorso();
    {
        // Checks the option also when this is called directly and not by a click; the blocker
        // keeps the group from signalling the change.
        const QSignalBlocker b(m_riga[int(livello)].opzioni);
        if (QAbstractButton *o = m_riga[int(livello)].opzioni->button(index))
            o->setChecked(true);
    }
    // The condition "1 = 1" holds for any row, so the code is written without naming a record. It
    // must be stored before the reload, which is given no style and works from the connection.
    UpdateField(m_conn, QStringLiteral("Opzioni"), QString::fromLatin1(nomi(livello).colonnaStile), index,
                QStringLiteral("1 = 1"), {});
    RicaricaAlbero();
    m_nodoCorrente.clear();
    for (LivelloTitolario l : kLivelli) {
        m_chiave[int(l)].clear();
        m_riga[int(l)].descrizione->clear();
        m_riga[int(l)].numero->clear();
    }
    BloccaCampiEPulsanti();
    MostraPrimoTitolo();
}

// Fills one row from a tree node. A null node has an empty text, which leaves number and
// description empty. The subject is not part of the node's text and is read from the database by
// the id in the key; if the key cannot be read, the subject box is emptied.
void frmTitolario::RiempiRiga(LivelloTitolario livello, QTreeWidgetItem *node) {
    Riga &r = m_riga[int(livello)];
    const QString testo = node ? node->text(0) : QString();
    const int spazio = testo.indexOf(QLatin1Char(' '));
    r.numero->setText(spazio < 0 ? testo : testo.left(spazio));
    MostraTesto(r.descrizione, spazio < 0 ? QString() : testo.mid(spazio + 1).trimmed());
    m_chiave[int(livello)] = ChiaveNodo(node);
    QString oggetto;
    LivelloTitolario l;
    qint64 id = 0;
    if (LeggiChiaveNodoTitolario(m_chiave[int(livello)], &l, &id))
        LeggiTestiLivelloTitolario(m_conn, l, id, nullptr, &oggetto);
    MostraTesto(r.oggetto, oggetto);
}

// Ends the edit's state and brings back the template frame that Nuovo hid. The boxes stay open
// here: both callers go on to BloccaCampiEPulsanti, which locks them.
void frmTitolario::ChiudiModificaInCorso() {
    m_statoModifica.clear();
    fraVisualizzazione->setVisible(true);
}

// Shows a node together with its ancestors and empties the rows below it. Besides the tree's own
// signals, MostraNodoCorrente and Elimina call it to return to a known state.
void frmTitolario::tvTitolario_NodeClick(QTreeWidgetItem *node) {
    if (!node)
        return;
    // A click during an edit drops the edit: the rows show the node, locked.
    if (!m_statoModifica.isEmpty())
        ChiudiModificaInCorso();
    m_nodoCorrente = ChiaveNodo(node);
    LivelloTitolario livello;
    qint64 id = 0;
    if (!LeggiChiaveNodoTitolario(m_nodoCorrente, &livello, &id))
        return;
    if (livello == LivelloTitolario::Titolo) {
        RiempiRiga(LivelloTitolario::Titolo, node);
        SvuotaRiga(LivelloTitolario::Classe);
        SvuotaRiga(LivelloTitolario::SottoClasse);
    } else if (livello == LivelloTitolario::Classe) {
        RiempiRiga(LivelloTitolario::Titolo, node->parent());
        RiempiRiga(LivelloTitolario::Classe, node);
        SvuotaRiga(LivelloTitolario::SottoClasse);
    } else {
        // A sub-class needs its class and its title too; each step up is checked, so a node
        // without a parent leads to an empty row and not to a null access.
        QTreeWidgetItem *classe = node->parent();
        RiempiRiga(LivelloTitolario::Titolo, classe ? classe->parent() : nullptr);
        RiempiRiga(LivelloTitolario::Classe, classe);
        RiempiRiga(LivelloTitolario::SottoClasse, node);
    }
    BloccaCampiEPulsanti();
    // A row with a description counts as a level on show: it can be changed, and a child can be
    // added under it. So a chosen class enables new and change on title and class, but only new on
    // sub-class.
    if (!m_riga[0].descrizione->text().isEmpty()) {
        Abilita(LivelloTitolario::Titolo, QStringLiteral("Nuovo"));
        Abilita(LivelloTitolario::Titolo, QStringLiteral("Modifica"));
        Abilita(LivelloTitolario::Classe, QStringLiteral("Nuovo"));
    }
    if (!m_riga[1].descrizione->text().isEmpty()) {
        Abilita(LivelloTitolario::Classe, QStringLiteral("Modifica"));
        Abilita(LivelloTitolario::SottoClasse, QStringLiteral("Nuovo"));
    }
    if (!m_riga[2].descrizione->text().isEmpty())
        Abilita(LivelloTitolario::SottoClasse, QStringLiteral("Modifica"));

    // Has to follow the locking above, which would otherwise switch the delete command off again.
    AbilitaElimina(livello, id, node);
    // When MostraNodoCorrente or Elimina passes a node that is not current, selecting it with
    // signals on would run this method a second time.
    const QSignalBlocker b(tvTitolario);
    tvTitolario->setCurrentItem(node);
}

// Delete: only the last of its siblings, without children (so numbers leave
// no gap); a class or sub-class no entry uses. A title's uses are told when
// its deletion is asked for.
void frmTitolario::AbilitaElimina(LivelloTitolario livello, qint64 id, QTreeWidgetItem *node) {
    QTreeWidgetItem *padre = node->parent();
    const int fratelli = padre ? padre->childCount() : tvTitolario->topLevelItemCount();
    QTreeWidgetItem *ultimo = padre ? padre->child(fratelli - 1) : tvTitolario->topLevelItem(fratelli - 1);
    // Of three siblings only the one at index 2 passes, and only while it has no children;
    // deleting the one at index 1 would leave a hole in the numbering.
    bool elimina = ultimo == node && node->childCount() == 0;
    QString usi;
    if (elimina && livello != LivelloTitolario::Titolo) {
        bool ok = false;
        usi = UsiLivelloTitolario(m_conn, livello, id, Stato().IDUtenteCorrente, &ok);
        // If the uses could not be read, ok is false and the command stays off, so a failed read
        // is not taken for an unused level.
        elimina = ok && usi.isEmpty();
    }
    QAction *a = Pulsante(livello, QStringLiteral("Elimina"));
    a->setEnabled(elimina);
    // The uses found become the tooltip, which tells the user why the command is off.
    if (!usi.isEmpty())
        a->setToolTip(usi);
}

// This and the next two give each toolbar an entry under its own name; the buttons themselves are
// connected straight to ToolbarClick.
void frmTitolario::ToolbarTitolo_ButtonClick(const QString &key) {
    ToolbarClick(LivelloTitolario::Titolo, key);
}

void frmTitolario::ToolbarClasse_ButtonClick(const QString &key) {
    ToolbarClick(LivelloTitolario::Classe, key);
}

void frmTitolario::ToolbarSottoClasse_ButtonClick(const QString &key) {
    ToolbarClick(LivelloTitolario::SottoClasse, key);
}

void frmTitolario::ToolbarClick(LivelloTitolario livello, const QString &key) {
    const dlg::ParentWindowScope finestra(this);
    if (key == QLatin1String("Nuovo"))
        Nuovo(livello, false);
    else if (key == QLatin1String("Modifica"))
        Nuovo(livello, true);
    else if (key == QLatin1String("Salva"))
        Salva(livello);
    else if (key == QLatin1String("Annulla"))
        Annulla(livello);
    else if (key == QLatin1String("Elimina"))
        Elimina(livello);
}

// Opens one row for typing, empty for a new level or with its texts for a change. The keys in
// m_chiave stay untouched: Salva needs the one in the row above as the parent, and Annulla needs
// this row's own to restore it.
void frmTitolario::Nuovo(LivelloTitolario livello, bool modifica) {
    BloccaCampiEPulsanti();
    Abilita(livello, QStringLiteral("Salva"));
    Abilita(livello, QStringLiteral("Annulla"));
    Riga &r = m_riga[int(livello)];
    for (QLineEdit *b : {r.descrizione, r.oggetto}) {
        b->setReadOnly(false);
        vlt::form::paintField(b, vlt::form::FieldState::Editable);
    }
    if (!modifica) {
        // A new title empties every row, a new class the class and
        // sub-class rows, a new sub-class its own.
        for (int i = int(livello); i < 3; ++i) {
            m_riga[i].descrizione->clear();
            m_riga[i].oggetto->clear();
            m_riga[i].numero->clear();
        }
    }
    m_statoModifica = QString::fromLatin1(modifica ? nomi(livello).modifica : nomi(livello).nuovo);
    // The texts as they stood before typing, with their captions. Salva hands them to
    // ModificaLivelloTitolario beside the new ones, and a refusal from there is shown as a changed
    // record.
    m_mostrati[int(livello)] = {r.descrizione->text(), r.oggetto->text(), r.didascalia->text(),
                                r.didascaliaOggetto->text()};
    r.descrizione->setFocus();
    if (modifica)
        r.descrizione->setCursorPosition(int(r.descrizione->text().size()));
    fraVisualizzazione->setVisible(false);
    // The toolbar buttons take focus from Tab but not from a mouse click, so the box may already
    // have it. Then setFocus sends no FocusIn and eventFilter does not paint, which is why the
    // active colour is set here.
    vlt::form::paintField(r.descrizione, vlt::form::FieldState::Active);
}

// Stores the open row. On each failure it returns with m_statoModifica still set and the boxes
// open, so the typed texts stay and the save can be repeated or cancelled.
void frmTitolario::Salva(LivelloTitolario livello) {
    Riga &r = m_riga[int(livello)];
    const Nomi &n = nomi(livello);
    const QString descrizione = r.descrizione->text().trimmed();
    const QString oggetto = r.oggetto->text().trimmed();
    // The test comes after trimming, so a description made only of spaces counts as empty.
    if (descrizione.isEmpty()) {
        MsgBox(LeggiStringaLingua(n.descrizioneVuota), dlg::Exclamation, LeggiStringaLingua("0014"));
        r.descrizione->setFocus();
        return;
    }
    QString errore;
    if (m_statoModifica == QLatin1String(n.nuovo)) {
        qint64 idPadre = 0;
        if (livello != LivelloTitolario::Titolo) {
            LivelloTitolario lp;
            // The parent is the node shown one row up: a new class goes under m_chiave[0], a new
            // sub-class under m_chiave[1]. A title has no parent and passes 0.
            if (!LeggiChiaveNodoTitolario(m_chiave[int(livello) - 1], &lp, &idPadre)) {
                // Nothing to put the new level under: say so, keep the edit.
                MsgBox(LeggiStringaLingua("TS03"), dlg::Exclamation, LeggiStringaLingua("0014"));
                return;
            }
        }
        LivelloAggiunto nuovo;
        if (!AggiungiLivelloTitolario(m_conn, livello, idPadre, descrizione, oggetto, &nuovo, &errore)) {
            // A refusal in the program's words (no level to add under), else
            // the failure's report.
            if (errore == LeggiStringaLingua("TS03"))
                MostraAvviso(QStringLiteral("TS03"));
            else
                MostraErrore(QString::fromLatin1(n.aggiungi), 0, errore);
            return;
        }
        // The row now stands for the level just stored; the key built from the returned id is what
        // the search in the reloaded tree uses below.
        m_chiave[int(livello)] = ChiaveNodoTitolario(livello, nuovo.id);
        const int stile = StileScelto(livello);
        r.numero->setText(stile == kStileRomano ? NumRoman(nuovo.numero)
                                                : ScriviNumeroTitolario(stile, nuovo.numero).testo);
    } else if (m_statoModifica == QLatin1String(n.modifica)) {
        LivelloTitolario l;
        qint64 id = 0;
        // Starts as true because an unreadable key skips the call that would set it. That case is
        // then reported as a refusal, with the TS04 text since errore is still empty.
        bool rifiutato = true;
        if (!LeggiChiaveNodoTitolario(m_chiave[int(livello)], &l, &id) ||
            !ModificaLivelloTitolario(m_conn, livello, id, descrizione, oggetto, m_mostrati[int(livello)],
                                      &errore, &rifiutato)) {
            // The typed texts stay in the row for the clerk to keep or cancel.
            if (rifiutato)
                MostraAvviso(dlg::Failure::Changed, errore.isEmpty() ? LeggiStringaLingua("TS04") : errore);
            else
                MostraErrore(QString::fromLatin1(n.modificaProc), 0, errore);
            return;
        }
    }
    // The trimmed texts are shown, so the boxes match what was sent to the database.
    MostraTesto(r.descrizione, descrizione);
    MostraTesto(r.oggetto, oggetto);
    m_statoModifica.clear();
    BloccaCampiEPulsanti();
    const QString N = QStringLiteral("Nuovo"), M = QStringLiteral("Modifica");
    Abilita(LivelloTitolario::Titolo, N);
    Abilita(LivelloTitolario::Titolo, M);
    Abilita(LivelloTitolario::Classe, N);
    // The further down the saved level, the more commands come on: a saved title allows new and
    // change on titles and new on classes, a saved sub-class allows both on all three levels.
    if (livello != LivelloTitolario::Titolo) {
        Abilita(LivelloTitolario::Classe, M);
        Abilita(LivelloTitolario::SottoClasse, N);
    }
    if (livello == LivelloTitolario::SottoClasse)
        Abilita(LivelloTitolario::SottoClasse, M);
    // The load replaces the tree's content, so the saved node is looked up again by key before the
    // delete command is judged on its new siblings.
    RicaricaAlbero();
    // The level saved may be deleted as when its node is chosen.
    {
        LivelloTitolario l;
        qint64 id = 0;
        if (LeggiChiaveNodoTitolario(m_chiave[int(livello)], &l, &id))
            if (QTreeWidgetItem *it = NodoDaChiave(tvTitolario, m_chiave[int(livello)]))
                AbilitaElimina(livello, id, it);
    }
    fraVisualizzazione->setVisible(true);
    // The pressed command is off now: the focus reads what was saved, never
    // lands on a delete.
    r.descrizione->setFocus();
}

// Closes the edit without storing. The row's key outlived Nuovo, so a cancelled new level also
// gets back the texts of the node shown before it, read again from the database.
void frmTitolario::Annulla(LivelloTitolario livello) {
    BloccaCampiEPulsanti();
    Riga &r = m_riga[int(livello)];
    const QString N = QStringLiteral("Nuovo"), M = QStringLiteral("Modifica");
    LivelloTitolario l;
    qint64 id = 0;
    if (LeggiChiaveNodoTitolario(m_chiave[int(livello)], &l, &id)) {
        QString descrizione, oggetto;
        LeggiTestiLivelloTitolario(m_conn, livello, id, &descrizione, &oggetto);
        MostraTesto(r.descrizione, descrizione);
        MostraTesto(r.oggetto, oggetto);
        Abilita(LivelloTitolario::Titolo, N);
        Abilita(LivelloTitolario::Titolo, M);
        Abilita(LivelloTitolario::Classe, N);
        if (livello != LivelloTitolario::Titolo)
            Abilita(LivelloTitolario::Classe, M);
        if (livello == LivelloTitolario::SottoClasse) {
            Abilita(LivelloTitolario::SottoClasse, N);
            Abilita(LivelloTitolario::SottoClasse, M);
        }
    } else {
        // No node was shown in this row, for instance when a new class was begun with only a title
        // chosen. The row is emptied and the commands of the levels above it come back.
        r.descrizione->clear();
        r.oggetto->clear();
        Abilita(LivelloTitolario::Titolo, N);
        if (livello != LivelloTitolario::Titolo) {
            Abilita(LivelloTitolario::Titolo, M);
            Abilita(LivelloTitolario::Classe, N);
        }
        if (livello == LivelloTitolario::SottoClasse) {
            Abilita(LivelloTitolario::Classe, M);
            Abilita(LivelloTitolario::SottoClasse, N);
        }
    }
    // Cleared before MostraNodoCorrente, whose call to tvTitolario_NodeClick would otherwise find
    // an edit still open. When that call finds its node, it refills the rows and sets the commands
    // anew; the commands enabled above remain when there is no current node.
    m_statoModifica.clear();
    MostraNodoCorrente();
    fraVisualizzazione->setVisible(true);
    r.descrizione->setFocus();
}

// Shows the chosen node again by its key. If the tree no longer has it, the key is dropped, so
// later calls do not search for it.
void frmTitolario::MostraNodoCorrente() {
    if (m_nodoCorrente.isEmpty())
        return;
    if (QTreeWidgetItem *it = NodoDaChiave(tvTitolario, m_nodoCorrente))
        tvTitolario_NodeClick(it);
    else
        m_nodoCorrente.clear();
}

// Deletes the level shown in the row after a confirmation that quotes its number and description,
// such as ''II Personale''?. The uses are checked again here, because those read when the node was
// chosen may be out of date and a title's were not read at all.
void frmTitolario::Elimina(LivelloTitolario livello) {
    const QString chiave = m_chiave[int(livello)];
    LivelloTitolario l;
    qint64 id = 0;
    if (!LeggiChiaveNodoTitolario(chiave, &l, &id))
        return;
    Riga &r = m_riga[int(livello)];
    const Nomi &n = nomi(livello);
    const QString domanda = LeggiStringaLingua(n.domandaElimina) + QStringLiteral(" ''") + r.numero->text() +
                            QLatin1Char(' ') + r.descrizione->text() + QStringLiteral("''?");
    if (MsgBox(domanda, dlg::YesNo, LeggiStringaLingua("0014")) != dlg::Yes)
        return;
    // The parent is noted as the current node, so that MostraNodoCorrente has a node to show once
    // the deleted one is gone.
    if (livello != LivelloTitolario::Titolo)
        m_nodoCorrente = m_chiave[int(livello) - 1];
    QString motivo;
    // What still uses the level is read within the delete's own bound.
    vlt::db::WaitDeadlineScope limite(m_conn, m_conn.writeWaitMs());
    const QString usi = UsiLivelloTitolario(m_conn, livello, id, Stato().IDUtenteCorrente);
    if (!usi.isEmpty()) {
        MsgBox(usi, dlg::Exclamation, LeggiStringaLingua("0014"));
        return;
    }
    if (!EliminaLivelloTitolario(m_conn, livello, id, Stato().IDUtenteCorrente, &motivo)) {
        // The program's own words (what uses it now, the bound), else the
        // statement's failure.
        if (motivo != m_conn.lastError())
            MostraAvviso(dlg::Failure::Refused, motivo);
        else
            MostraErrore(QString::fromLatin1(n.toolbarProc), m_conn, m_conn.lastNativeError(), motivo);
        return;
    }
    RicaricaAlbero();
    // The rows below the deleted level go too: for a class that is rows 1 and 2, while the title
    // in row 0 stays.
    for (int i = int(livello); i < 3; ++i)
        SvuotaRiga(LivelloTitolario(i));
    // A deleted title has no parent to return to, so the first remaining title is shown; if none
    // is left, only a new title can be started.
    if (livello == LivelloTitolario::Titolo) {
        if (tvTitolario->topLevelItemCount() > 0) {
            tvTitolario_NodeClick(tvTitolario->topLevelItem(0));
        } else {
            m_nodoCorrente.clear();
            BloccaCampiEPulsanti();
            Abilita(LivelloTitolario::Titolo, QStringLiteral("Nuovo"));
        }
    } else {
        MostraNodoCorrente();
    }
    // The delete command just pressed may be off now, so the keyboard focus goes to the tree.
    tvTitolario->setFocus();
}

// Puts the default template into the box only; nothing is stored until cmdSalvaEsci_Click.
void frmTitolario::cmdResettaFormato_Click() {
    const dlg::ParentWindowScope finestra(this);
    if (MsgBox(LeggiStringaLingua("0750"), dlg::YesNo | dlg::Exclamation, LeggiStringaLingua("0014")) ==
        dlg::Yes)
        txtVisualizzazioneTitolario->setText(ModelloTitolarioPredefinito());
}

void frmTitolario::cmdSalvaEsci_Click() {
    const dlg::ParentWindowScope finestra(this);
    // An open level has its own save command, so closing is refused until that edit is saved or
    // cancelled; otherwise the typed texts would be lost without a word.
    if (!m_statoModifica.isEmpty()) {
        MsgBox(LeggiStringaLingua("0752"), dlg::Exclamation, LeggiStringaLingua("0014"));
        return;
    }
    const QString modello = txtVisualizzazioneTitolario->text().trimmed();
    txtVisualizzazioneTitolario->setText(modello);
    QString errore;
    // On failure the window stays open with the template in its box, so the user can try again or
    // leave through cmdEsci.
    if (!SalvaModelloTitolario(m_conn, modello, m_modelloMostrato, &errore)) {
        MostraErrore(QStringLiteral("cmdSalvaEsci_Click"), 0, errore);
        return;
    }
    accept();
}

void frmTitolario::cmdEsci_Click() {
    // Gives up only the template text. Levels saved or deleted and styles chosen were written at
    // once and stay as they are.
    reject();
}

// Colours the description and subject boxes, the only ones that install this filter, as the focus
// comes and goes. The event is passed on to QDialog in each case, so the boxes still handle their
// focus themselves.
bool frmTitolario::eventFilter(QObject *o, QEvent *e) {
    auto *box = qobject_cast<QLineEdit *>(o);
    if (box && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)) {
        if (e->type() == QEvent::FocusIn) {
            // A locked box keeps its colour when it gets the focus, so it does not look ready for
            // typing.
            if (!box->isReadOnly())
                vlt::form::paintField(box, vlt::form::FieldState::Active);
        } else {
            vlt::form::paintField(box, vlt::form::restingState(box));
        }
    }
    return QDialog::eventFilter(o, e);
}
