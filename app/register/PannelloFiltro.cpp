/*
 * Builds the filter panel of the protocol register and turns what its boxes hold into a
 * FiltroProtocolli. A change in a control goes through esegui, which emits Esegui unless m_sospeso
 * is set; the panel runs no search itself, and LeggiFiltro checks the boxes and hands the values
 * over on request. Code that fills or clears several controls raises m_sospeso and then puts back
 * the value it found, so one operation does not set off a run of searches. CaricaComboFiltro loads
 * the lists for a user, except the case titles, which wait until their box is first used. The four
 * date boxes, their buttons, pickers and remembered dates share one index: 0 and 1 are the
 * protocol dates from and to, 2 and 3 the document dates from and to.
 */
#include "app/register/PannelloFiltro.h"

#include "app/common/ControlRoutines.h"
#include "app/common/DatePopup.h"
#include "app/common/FormLayer.h"
#include "controls/type-ahead/Miravex8_ML.h"
#include "core/register/CondizioniVisibilita.h"
#include "core/startup/RunState.h"
#include "core/text/DateText.h"
#include "core/text/Language.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {} // namespace

// The order of the steps matters: creaSelettoriData makes the calendar buttons that disponi places
// and puts in the tab order, and the signals are connected last, when every control that
// eventFilter compares against exists.
PannelloFiltro::PannelloFiltro(vlt::db::Connection &conn, QWidget *parent) : QGroupBox(parent), m_conn(conn) {
    setObjectName(QStringLiteral("fraFiltro"));
    // The object names are more than labels: LeggiFiltro looks up the box to focus by its name
    // after a failed check, so renaming one here breaks that lookup.
    auto testo = [this](const char *nome) {
        auto *t = new QLineEdit(this);
        t->setObjectName(QString::fromLatin1(nome));
        return t;
    };
    auto etichetta = [this](const char *nome) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(nome));
        return l;
    };
    auto combo = [this](const char *nome) {
        auto *c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(nome));
        c->setEditable(true);
        // Qt would otherwise add a typed text to the list on Enter; here the lists hold just what
        // was read from the database.
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setMinimumContentsLength(10);
        return c;
    };
    txtIDProtocollo = testo("txtIDProtocollo");
    txtTesto = testo("txtTesto");
    txtDataProtDa = testo("txtDataProtDa");
    txtDataProtA = testo("txtDataProtA");
    txtDataDocDa = testo("txtDataDocDa");
    txtDataDocA = testo("txtDataDocA");
    // Holds the id of the chosen contact, while the type-ahead shows the name. It stays hidden,
    // and LeggiFiltro takes the contact from here, not from the visible name.
    txtIDContatto = testo("txtIDContatto");
    txtIDContatto->hide();
    cmbFiltroTipoCorrispondenza = combo("cmbFiltroTipoCorrispondenza");
    cmbFiltroTipoDocumento = combo("cmbFiltroTipoDocumento");
    cmbFiltroSettore = combo("cmbFiltroSettore");
    cmbFiltroPratica = combo("cmbFiltroPratica");
    lblNumProtocollo = etichetta("lblNumProtocollo");
    lblDataProtocolloDa = etichetta("lblDataProtocolloDa");
    lblDataProtocolloA = etichetta("lblDataProtocolloA");
    lblTesto = etichetta("lblTesto");
    lblDataDocDa = etichetta("lblDataDocDa");
    lblDataDocA = etichetta("lblDataDocA");
    lblTipoCorrispondenza = etichetta("lblTipoCorrispondenza");
    lblTipoDoc = etichetta("lblTipoDoc");
    lblAziendaSettore = etichetta("lblAziendaSettore");
    lblFiltroPratica = etichetta("lblFiltroPratica");
    lblContattoFiltro = etichetta("lblContattoFiltro");
    for (int i = 0; i < 3; ++i) {
        optEntrataUscitaFiltro[i] = new QRadioButton(this);
        optEntrataUscitaFiltro[i]->setObjectName(QStringLiteral("optEntrataUscitaFiltro%1").arg(i));
    }
    // Checked before the toggled signals are connected, so choosing the initial direction asks for
    // no search.
    optEntrataUscitaFiltro[0]->setChecked(true);
    cmdFiltraProtocollo = new QPushButton(this);
    cmdFiltraProtocollo->setObjectName(QStringLiteral("cmdFiltraProtocollo"));
    cmdFiltraProtocollo->setDefault(false);
    cmdResettaFiltro = new QPushButton(QStringLiteral("×"), this);
    cmdResettaFiltro->setObjectName(QStringLiteral("cmdResettaFiltro"));
    miravexContattiFiltro = new vlt::miravex::Miravex8_ML(this);
    miravexContattiFiltro->setObjectName(QStringLiteral("miravexContattiFiltro"));
    miravexContattiFiltro->setConnection(m_conn);
    miravexContattiFiltro->Init_class(QStringLiteral("IDContatto, Contatto, Comune"),
                                      QStringLiteral("NomeCognomeContatti"), QStringLiteral("Contatto"));

    cmdCercaClienteFiltro = new QToolButton(this);
    cmdCercaClienteFiltro->setObjectName(QStringLiteral("cmdCercaClienteFiltro"));
    cmdCercaClienteFiltro->setIcon(QIcon::fromTheme(QStringLiteral("edit-find")));
    // An icon theme may lack this icon; the button then shows a text instead of standing blank.
    if (cmdCercaClienteFiltro->icon().isNull())
        cmdCercaClienteFiltro->setText(QStringLiteral("…"));
    creaSelettoriData();
    disponi();

    // Runs at once: the combo boxes, the direction, the contact; the text
    // and three date boxes on leaving them; the number box on Enter.
    for (QComboBox *c :
         {cmbFiltroTipoCorrispondenza, cmbFiltroTipoDocumento, cmbFiltroSettore, cmbFiltroPratica}) {
        connect(c, &QComboBox::currentTextChanged, this, &PannelloFiltro::esegui);
        c->lineEdit()->installEventFilter(this);
    }
    // Changing direction toggles two buttons, the one switched off and the one switched on.
    // Reacting to the second alone gives one search for each change.
    for (auto *o : optEntrataUscitaFiltro)
        connect(o, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                esegui();
        });
    for (QLineEdit *t : {txtTesto, txtDataProtDa, txtDataDocDa, txtDataDocA})
        connect(t, &QLineEdit::editingFinished, this, [this, t] {
            // Left for "Visualizza" by the mouse: its click searches with
            // this text (else the same search ran twice); the box stays
            // changed in case the button is let go elsewhere.
            if (!t->isModified() || (QApplication::focusWidget() == cmdFiltraProtocollo &&
                                     (QGuiApplication::mouseButtons() & Qt::LeftButton)))
                return;
            // Qt sends editingFinished both on Enter and on losing the focus. With the mark
            // cleared at the first, the second finds nothing changed and does not search again.
            t->setModified(false);
            esegui();
        });
    cmbFiltroPratica->installEventFilter(this);
    txtIDProtocollo->installEventFilter(this);
    // The button emits Esegui directly, not through esegui, so it searches even with unchanged
    // boxes. The marks are cleared first because this search already covers the typed text, and
    // leaving a box later must not repeat it.
    connect(cmdFiltraProtocollo, &QPushButton::clicked, this, [this] {
        for (QLineEdit *t : {txtTesto, txtDataProtDa, txtDataDocDa, txtDataDocA})
            t->setModified(false);
        emit Esegui();
    });
    connect(cmdResettaFiltro, &QPushButton::clicked, this, &PannelloFiltro::Resetta);
    connect(miravexContattiFiltro, &vlt::miravex::Miravex8_ML::SelectedElement, this,
            &PannelloFiltro::miravexContattiFiltro_SelectedElement);
    connect(miravexContattiFiltro, &vlt::miravex::Miravex8_ML::NewElement, this,
            [this](const QString &) { miravexContattiFiltro_NewElement(); });
    connect(cmdCercaClienteFiltro, &QToolButton::clicked, this, &PannelloFiltro::cmdCercaClienteFiltro_Click);
    connect(miravexContattiFiltro, &vlt::miravex::Miravex8_ML::DeselectElement, this, [this] {
        // Leaving the box with no contact chosen changes no filter: the
        // list is not read again (twice, as the box tells it twice).
        if (txtIDContatto->text().isEmpty())
            return;
        // The id goes before the search is asked for, so a listener that calls LeggiFiltro at once
        // no longer finds the old contact.
        txtIDContatto->clear();
        esegui();
    });
}

// The gate for automatic searches: while m_sospeso is set a request is dropped, not queued, so
// code that suspends it must leave any needed search to its caller.
void PannelloFiltro::esegui() {
    if (!m_sospeso)
        emit Esegui();
}

// Serves three jobs: loading the case titles at the first use of their box, Enter in the number
// box, and completion in the four combo boxes. Returning true keeps the event from the control.
bool PannelloFiltro::eventFilter(QObject *o, QEvent *e) {
    const QEvent::Type tipo = e->type();
    // Both the combo and its inner edit box are watched, since a click on the arrow reaches the
    // first and typing the second. The load comes before the key handling below, so even the first
    // key typed is matched against a filled list.
    if ((o == cmbFiltroPratica || o == cmbFiltroPratica->lineEdit()) &&
        (tipo == QEvent::FocusIn || tipo == QEvent::MouseButtonPress || tipo == QEvent::KeyPress))
        CaricaComboPratiche();
    if (tipo == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (o == txtIDProtocollo && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            emit NumeroInvio();
            return true;
        }
        // Type-ahead restricted to the list, as the combo boxes complete.
        for (QComboBox *c :
             {cmbFiltroTipoCorrispondenza, cmbFiltroTipoDocumento, cmbFiltroSettore, cmbFiltroPratica}) {
            if (o != c->lineEdit())
                continue;
            const QString t = k->text();
            // AutoFind takes a character code: Backspace gives 8, "a" gives 97. A key without a
            // single character of text, such as an arrow, gives 0 and is left to the edit box.
            int codice = k->key() == Qt::Key_Backspace ? 8 : (t.size() == 1 ? t.at(0).unicode() : 0);
            if (codice == 0)
                return false;
            // A result of 0 from AutoFind means the key has been dealt with, and the edit box does
            // not receive it; otherwise it is typed as usual.
            return AutoFind(c, codice, true) == 0;
        }
    }
    return QGroupBox::eventFilter(o, e);
}

void PannelloFiltro::CambiaLingua() {
    setTitle(LeggiStringaLingua("FP08") + QLatin1Char(':'));
    lblContattoFiltro->setText(LeggiStringaLingua("1877") + QLatin1Char(':'));
    lblFiltroPratica->setText(LeggiStringaLingua("0364") + QLatin1Char(':'));
    lblAziendaSettore->setText(LeggiStringaLingua("0633") + QLatin1Char(':'));
    lblNumProtocollo->setText(LeggiStringaLingua("1520") + QLatin1Char(':'));
    lblDataProtocolloDa->setText(LeggiStringaLingua("FP17"));
    lblDataProtocolloA->setText(LeggiStringaLingua("1527"));
    lblTesto->setText(LeggiStringaLingua("1523"));
    lblDataDocDa->setText(LeggiStringaLingua("1526"));
    lblDataDocA->setText(LeggiStringaLingua("1527"));
    lblTipoCorrispondenza->setText(LeggiStringaLingua("FP16"));
    lblTipoDoc->setText(LeggiStringaLingua("1529"));
    optEntrataUscitaFiltro[0]->setText(LeggiStringaLingua("FP14"));
    optEntrataUscitaFiltro[1]->setText(LeggiStringaLingua("1335"));
    optEntrataUscitaFiltro[2]->setText(LeggiStringaLingua("1336"));
    cmdFiltraProtocollo->setText(LeggiStringaLingua("0652"));
    cmdResettaFiltro->setToolTip(LeggiStringaLingua("FP11"));
    cmdCercaClienteFiltro->setToolTip(LeggiStringaLingua("RM01"));
    miravexContattiFiltro->CambiaLingua(CartellaProgramma());
    // Has to come last: the accessible names are built from the captions and tooltips set above,
    // so they would otherwise stay in the previous language.
    nominaControlli();
}

// Screen readers hear each filter by its caption; the two "to" dates by
// their range, the calendar buttons by their date.
void PannelloFiltro::nominaControlli() {
    // Takes off the colon that some captions carry, so "Name:" is announced as "Name".
    auto testo = [](const QLabel *l) {
        QString t = l->text().trimmed();
        return t.endsWith(QLatin1Char(':')) ? t.chopped(1).trimmed() : t;
    };
    const QString protDa = testo(lblDataProtocolloDa), docDa = testo(lblDataDocDa);
    // The type-ahead is heard through its typing box, which takes its focus.
    vlt::form::setAccessibleNames({
        {txtIDProtocollo, testo(lblNumProtocollo)},
        {txtTesto, testo(lblTesto)},
        {txtDataProtDa, protDa},
        {txtDataProtA, protDa + QStringLiteral(" ... ") + testo(lblDataProtocolloA)},
        {txtDataDocDa, docDa},
        {txtDataDocA, docDa + QStringLiteral(" ... ") + testo(lblDataDocA)},
        {cmbFiltroTipoCorrispondenza, testo(lblTipoCorrispondenza)},
        {cmbFiltroTipoDocumento, testo(lblTipoDoc)},
        {cmbFiltroSettore, testo(lblAziendaSettore)},
        {cmbFiltroPratica, testo(lblFiltroPratica)},
        {miravexContattiFiltro, testo(lblContattoFiltro)},
        {cmdResettaFiltro, cmdResettaFiltro->toolTip()},
        {cmdCercaClienteFiltro, cmdCercaClienteFiltro->toolTip()},
    });
    const QString calendario = LeggiStringaLingua("AC01");
    // Runs after the names above are set, because each calendar button builds its own from the
    // accessible name of its date box.
    for (int i = 0; i < 4; ++i) {
        QToolButton *bottoni[4] = {cmdDataProtDa, cmdDataProtA, cmdDataDocDa, cmdDataDocA};
        bottoni[i]->setAccessibleName(casellaData(i)->accessibleName() + QStringLiteral(" - ") + calendario);
    }
}

// Reloads the lists for the given user and leaves each combo box empty. No search is asked for
// while it runs. Text typed in the combo boxes is lost, but the number, text, date and contact
// boxes keep theirs.
void PannelloFiltro::CaricaComboFiltro(int idUtente) {
    const bool sospeso = m_sospeso;
    m_sospeso = true;
    // A failed query leaves the list empty without a message. The index is set back to -1 because
    // Qt selects the first row when an empty combo box is filled, which would act as a filter
    // nobody chose.
    auto riempi = [this](QComboBox *c, const QString &sql, const QVariantList &v) {
        c->clear();
        vlt::db::Recordset rs = m_conn.query(sql, v);
        if (rs.isOpen())
            FillComboWhitRecordset(c, rs, QString(), 0);
        c->setCurrentIndex(-1);
        c->setEditText(QString());
    };
    riempi(cmbFiltroTipoCorrispondenza,
           QStringLiteral(
               "SELECT IDTipoCorrispondenza, Descrizione FROM TipiCorrispondenza ORDER BY Descrizione"),
           {});
    riempi(cmbFiltroTipoDocumento,
           QStringLiteral("SELECT IDTipoDocumento, Descrizione FROM TipiDocumento ORDER BY Descrizione"), {});
    // Lists the sectors open to all users plus those linked to this user.
    riempi(cmbFiltroSettore,
           QStringLiteral(
               "SELECT Settori.IDSettore, Settori.Settore FROM Settori WHERE Settori.GestitoDaTuttiGliUtenti "
               "<> 0 "
               "OR Settori.IDSettore IN (SELECT IDSettore FROM DettaglioSettoriUtenti WHERE IDUtente = ?) "
               "ORDER BY Settori.IDSettore"),
           {idUtente});
    PreparaComboPratiche();
    // Needs the sector list and the m_pratichePresenti flag, so it follows both loads.
    RidimensionaFiltro();
    m_sospeso = sospeso;
}

// Empties the case box and marks its titles as still to be read. It does not raise m_sospeso
// itself: clearing a text here can ask for a search unless the caller has suspended them, as
// CaricaComboFiltro does.
void PannelloFiltro::PreparaComboPratiche() {
    // Case files can be thousands: the titles wait until the box is used.
    cmbFiltroPratica->clear();
    cmbFiltroPratica->setCurrentIndex(-1);
    cmbFiltroPratica->setEditText(QString());
    // Asks only whether one row exists, which stays cheap on a large table. It looks at all cases,
    // not just those the user may see.
    m_pratichePresenti = m_conn.scalar(QStringLiteral("SELECT 1 FROM Pratiche LIMIT 1")).isValid();
    m_praticheDaCaricare = m_pratichePresenti;
}

// Fills the case box once after each PreparaComboPratiche; later calls return at once, so
// eventFilter can call it at every key or click.
void PannelloFiltro::CaricaComboPratiche() {
    if (!m_praticheDaCaricare)
        return;
    // Cleared before the query, so events raised while filling cannot start a second load. A
    // failed query is therefore not tried again until PreparaComboPratiche sets the flag.
    m_praticheDaCaricare = false;
    const bool sospeso = m_sospeso;
    m_sospeso = true;
    // Filling the list changes the edit text, so what the user had already typed is kept here and
    // put back at the end.
    const QString scritto = cmbFiltroPratica->currentText();
    // Only the titles of the cases the user may see.
    const CondizioneSQL visibili = CondizioneBarraPratiche(m_conn, Stato().IDUtenteCorrente);
    // Cases sharing a title appear as one row carrying the lowest id: titles "A" with ids 7 and 4
    // give one "A" with id 4. This fits the filter, which goes by title and not by id.
    vlt::db::Recordset rs =
        m_conn.query(QStringLiteral("SELECT MIN(IDPratica), Titolo FROM Pratiche") +
                         (visibili.sql.isEmpty() ? QString() : QStringLiteral(" WHERE ") + visibili.sql) +
                         QStringLiteral(" GROUP BY Titolo ORDER BY Titolo"),
                     visibili.values);
    if (rs.isOpen())
        FillComboWhitRecordset(cmbFiltroPratica, rs, QString(), 0);
    // An unknown title gives index -1, which would leave the box empty; the next line restores the
    // typed text in either case.
    cmbFiltroPratica->setCurrentIndex(cmbFiltroPratica->findText(scritto));
    cmbFiltroPratica->setEditText(scritto);
    m_sospeso = sospeso;
}

// Empties all filters without asking for a search, which is left to the caller. The dates
// remembered for the pickers are not touched, so a calendar opened afterwards starts from the last
// one used.
void PannelloFiltro::PulisciFiltro() {
    const bool sospeso = m_sospeso;
    m_sospeso = true;
    miravexContattiFiltro->InsertInTextbox(QString());
    for (QLineEdit *t :
         {txtIDContatto, txtIDProtocollo, txtDataDocA, txtDataDocDa, txtDataProtA, txtDataProtDa, txtTesto})
        t->clear();
    for (QComboBox *c :
         {cmbFiltroTipoCorrispondenza, cmbFiltroTipoDocumento, cmbFiltroPratica, cmbFiltroSettore}) {
        c->setCurrentIndex(-1);
        c->setEditText(QString());
    }
    optEntrataUscitaFiltro[0]->setChecked(true);
    // The classification has no control on this panel, so it must be cleared here or it would go
    // on narrowing the list unseen.
    m_titolo.reset();
    m_classe.reset();
    m_sottoClasse.reset();
    m_sospeso = sospeso;
}

// Writes the default range into the protocol date boxes and their pickers. Text set by code does
// not count as an edit in Qt, so no search follows and the caller has to ask for one.
void PannelloFiltro::ImpostaDatePredefinite(bool ultimoMese) {
    QDate da, a;
    IntervalloPredefinito(QDate::currentDate(), ultimoMese, &da, &a);
    for (const auto &[i, data] : {std::pair{1, a}, {0, da}}) {
        m_dateSelettori[i] = data;
        // A picker may not have been made yet; selettoreData then gives it the date remembered
        // above.
        if (m_selettori[i])
            m_selettori[i]->setDate(data);
    }
    txtDataProtA->setText(TestoDataBreve(a));
    txtDataProtDa->setText(TestoDataBreve(da));
}

// Returns false after telling the user what is wrong and moving the focus to the box concerned. *f
// is written only on success, so the caller's previous filter survives a failed check; f must not
// be null.
bool PannelloFiltro::LeggiFiltro(FiltroProtocolli *f) {
    FiltroProtocolli n;
    const EsitoVerificaFiltro e =
        VerificaFiltro({txtIDProtocollo->text(), txtDataProtDa->text(), txtDataProtA->text(),
                        txtDataDocDa->text(), txtDataDocA->text(), txtTesto->text()},
                       &n);
    if (!e.chiaveMessaggio.isEmpty()) {
        vlt::dialogs::MsgBox(LeggiStringaLingua(e.chiaveMessaggio),
                             vlt::dialogs::Exclamation | vlt::dialogs::OKOnly,
                             LeggiStringaLingua(QStringLiteral("0014")));
        if (auto *w = findChild<QLineEdit *>(e.casella))
            w->setFocus();
        return false;
    }
    n.Testo = txtTesto->text();
    n.TipoCorrispondenza = cmbFiltroTipoCorrispondenza->currentText();
    n.TipoDocumento = cmbFiltroTipoDocumento->currentText();
    n.Settore = cmbFiltroSettore->currentText();
    n.Pratica = cmbFiltroPratica->currentText();
    // The visibility condition is worked out only when a case title is given. It is the same one
    // that limits the titles offered by CaricaComboPratiche, and a title can also be typed by
    // hand.
    if (!n.Pratica.isEmpty())
        n.PraticheVisibili = CondizioneBarraPratiche(m_conn, Stato().IDUtenteCorrente);
    // The value equals the index of the checked button: 0 for the first, which sets no direction,
    // then 1 and 2.
    n.EntrataUscita = optEntrataUscitaFiltro[1]->isChecked()   ? 1
                      : optEntrataUscitaFiltro[2]->isChecked() ? 2
                                                               : 0;
    n.IDContatto = txtIDContatto->text().trimmed();
    n.IDTitolo = m_titolo;
    n.IDClasse = m_classe;
    n.IDSottoClasse = m_sottoClasse;
    *f = n;
    return true;
}

// Name and id must be set together: the first is what the user sees, the second what LeggiFiltro
// reads. Unlike ImpostaClassificazione, it does not call esegui itself.
void PannelloFiltro::ImpostaContatto(const QString &idContatto, const QString &nome) {
    miravexContattiFiltro->InsertInTextbox(nome);
    txtIDContatto->setText(idContatto);
}

// Replaces all three levels at once, so a level passed empty drops the earlier choice, and then
// asks for a search.
void PannelloFiltro::ImpostaClassificazione(std::optional<int> titolo, std::optional<int> classe,
                                            std::optional<int> sottoClasse) {
    m_titolo = titolo;
    m_classe = classe;
    m_sottoClasse = sottoClasse;
    esegui();
}

// Three rows under their captions: contact, case file and sector; number,
// protocol dates and correspondence type; free text, document dates and
// document type. The directions, the reset and the filter button stand on
// the right.
void PannelloFiltro::disponi() {
    // Caption and field share one widget so that RidimensionaFiltro can hide both in one step.
    // When campi is given it is used in place of campo, which may then be null.
    auto colonna = [this](QLabel *l, QWidget *campo, QLayout *campi = nullptr) {
        auto *w = new QWidget(this);
        auto *v = new QVBoxLayout(w);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(1);
        v->addWidget(l);
        if (campi)
            v->addLayout(campi);
        else
            v->addWidget(campo);
        return w;
    };
    auto *contatto = new QHBoxLayout;
    contatto->setSpacing(0);
    contatto->addWidget(miravexContattiFiltro, 1);
    contatto->addWidget(cmdCercaClienteFiltro);
    m_colContatto = colonna(lblContattoFiltro, nullptr, contatto);
    m_colPratica = colonna(lblFiltroPratica, cmbFiltroPratica);
    m_colSettore = colonna(lblAziendaSettore, cmbFiltroSettore);
    m_riga0 = new QHBoxLayout;
    m_riga0->setContentsMargins(0, 0, 0, 0);
    for (QWidget *w : {m_colContatto, m_colPratica, m_colSettore})
        m_riga0->addWidget(w, 1);

    auto *g = new QGridLayout(this);
    g->setVerticalSpacing(2);
    g->addLayout(m_riga0, 0, 0, 1, 6);
    QLabel *etichette[2][4] = {
        {lblNumProtocollo, lblDataProtocolloDa, lblDataProtocolloA, lblTipoCorrispondenza},
        {lblTesto, lblDataDocDa, lblDataDocA, lblTipoDoc}};
    QWidget *campi[2][4] = {{txtIDProtocollo, txtDataProtDa, txtDataProtA, cmbFiltroTipoCorrispondenza},
                            {txtTesto, txtDataDocDa, txtDataDocA, cmbFiltroTipoDocumento}};
    QToolButton *bottoni[2][2] = {{cmdDataProtDa, cmdDataProtA}, {cmdDataDocDa, cmdDataDocA}};
    // Columns 2 and 4 are left free for the calendar buttons. With r = 1 and c = 2 the caption
    // goes to row 3, column 3 and spans two columns, the box to row 4, column 3, and its button to
    // row 4, column 4.
    const int colonne[4] = {0, 1, 3, 5};
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 4; ++c) {
            g->addWidget(etichette[r][c], 1 + 2 * r, colonne[c], 1, c == 1 || c == 2 ? 2 : 1);
            g->addWidget(campi[r][c], 2 + 2 * r, colonne[c]);
        }
        g->addWidget(bottoni[r][0], 2 + 2 * r, 2);
        g->addWidget(bottoni[r][1], 2 + 2 * r, 4);
    }
    auto *destra = new QVBoxLayout;
    destra->setSpacing(2);
    destra->addWidget(cmdResettaFiltro, 0, Qt::AlignRight);
    for (auto *o : optEntrataUscitaFiltro)
        destra->addWidget(o);
    destra->addStretch();
    // Spans rows 0 to 3, which leaves row 4 of this column to the filter button, level with the
    // last fields.
    g->addLayout(destra, 0, 6, 4, 1);
    g->addWidget(cmdFiltraProtocollo, 4, 6);
    // Measured on a text one digit longer than a full date, so a date such as 31/12/2024 fits
    // whatever the font.
    for (QLineEdit *t : {txtDataProtDa, txtDataProtA, txtDataDocDa, txtDataDocA})
        t->setMinimumWidth(t->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 12);
    g->setColumnStretch(0, 2);
    g->setColumnStretch(5, 2);
    OrdineTab();
}

// Tab reads the rows from the left, then the column on the right, the
// filter button last.
void PannelloFiltro::OrdineTab() {
    vlt::form::tabOrder({miravexContattiFiltro,
                         cmdCercaClienteFiltro,
                         cmbFiltroPratica,
                         cmbFiltroSettore,
                         txtIDProtocollo,
                         txtDataProtDa,
                         cmdDataProtDa,
                         txtDataProtA,
                         cmdDataProtA,
                         cmbFiltroTipoCorrispondenza,
                         txtTesto,
                         txtDataDocDa,
                         cmdDataDocDa,
                         txtDataDocA,
                         cmdDataDocA,
                         cmbFiltroTipoDocumento,
                         cmdResettaFiltro,
                         optEntrataUscitaFiltro[0],
                         optEntrataUscitaFiltro[1],
                         optEntrataUscitaFiltro[2],
                         cmdFiltraProtocollo});
}

void PannelloFiltro::creaSelettoriData() {
    const char *nomi[4] = {"DataProtDa", "DataProtA", "DataDocDa", "DataDocA"};
    // Pointers to the members, so the loop can store each new button in its own field.
    QToolButton **bottoni[4] = {&cmdDataProtDa, &cmdDataProtA, &cmdDataDocDa, &cmdDataDocA};
    for (int i = 0; i < 4; ++i) {
        // The document dates start at today; the protocol dates take the
        // default range at load.
        m_dateSelettori[i] = QDate::currentDate();
        auto *b = new QToolButton(this);
        b->setObjectName(QStringLiteral("cmd") + QLatin1String(nomi[i]));
        b->setText(QStringLiteral(">"));
        b->setFocusPolicy(Qt::TabFocus); // the calendar is opened by keyboard too (Space)
        *bottoni[i] = b;
        connect(b, &QToolButton::clicked, this, [this, i] { cmdData_Click(i); });
    }
}

// Gives null for an index outside 0 to 3; callers that take an index from elsewhere have to check
// for it.
QLineEdit *PannelloFiltro::casellaData(int i) const {
    QLineEdit *caselle[4] = {txtDataProtDa, txtDataProtA, txtDataDocDa, txtDataDocA};
    return i >= 0 && i < 4 ? caselle[i] : nullptr;
}

// Later calls return the same picker, owned by the panel. A new one starts from m_dateSelettori,
// which is why code that changes a date must update that array even while no picker exists.
DatePopup *PannelloFiltro::selettoreData(int i) {
    if (i < 0 || i >= 4)
        return nullptr;
    // Made when first opened: four calendars are most of the panel's making,
    // and most sign-ins open none.
    if (!m_selettori[i]) {
        const char *nomi[4] = {"DataProtDa", "DataProtA", "DataDocDa", "DataDocA"};
        auto *d = new DatePopup(this);
        d->setObjectName(QStringLiteral("dtp") + QLatin1String(nomi[i]));
        d->setDate(m_dateSelettori[i]);
        connect(d, &DatePopup::picked, this, [this, i](const QDate &data) { dtpData_Change(i, data); });
        m_selettori[i] = d;
    }
    return m_selettori[i];
}

// Opening a calendar already sets a filter: the date it starts from is written into the box and
// searched before the user picks one. With an empty document date box never used before, that date
// is the day the panel was made.
void PannelloFiltro::cmdData_Click(int i) {
    QLineEdit *box = casellaData(i);
    DatePopup *d = selettoreData(i);
    if (!box || !d)
        return;
    // The calendar opens at the date the box shows, so a typed date is not
    // replaced by an older one of the picker.
    const QDate inCasella = LeggiDataTesto(box->text().trimmed());
    // Empty or unreadable text leaves the remembered date in force, and that date then replaces
    // the text in the box.
    if (inCasella.isValid())
        m_dateSelettori[i] = inCasella;
    d->setDate(m_dateSelettori[i]);
    box->setText(TestoDataBreve(d->date()));
    box->setModified(false);
    esegui();
    QToolButton *bottoni[4] = {cmdDataProtDa, cmdDataProtA, cmdDataDocDa, cmdDataDocA};
    d->openBelow(bottoni[i], box);
}

// Handles a date picked in the calendar: the remembered date, the picker and the box are brought
// into line before the search is asked for. An invalid date changes nothing.
void PannelloFiltro::dtpData_Change(int i, const QDate &data) {
    QLineEdit *box = casellaData(i);
    if (!box || i < 0 || i >= 4 || !data.isValid())
        return;
    m_dateSelettori[i] = data;
    if (m_selettori[i])
        m_selettori[i]->setDate(data);
    box->setText(TestoDataBreve(data));
    // Marked as unchanged because the search follows here; leaving the box, which gets the focus
    // below, would otherwise ask for it again.
    box->setModified(false);
    esegui();
    box->setFocus();
}

// The case list is still empty before its first use, so m_pratichePresenti stands in for its
// count. With one sector and some cases only the case column shows; with two sectors and no cases
// both do.
void PannelloFiltro::RidimensionaFiltro() {
    // Case files: shown with at least one. Sectors: shown with more than
    // one, and then the case-file column too, in three equal columns.
    const bool settori = cmbFiltroSettore->count() > 1,
               pratiche = m_pratichePresenti || cmbFiltroPratica->count() > 0;
    m_colSettore->setVisible(settori);
    m_colPratica->setVisible(settori || pratiche);
}
