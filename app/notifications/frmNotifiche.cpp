/*
 * Shows the user's notifications about register entries and case files, received or sent, in four
 * lists of which two are on screen. The bar's choices become a FiltroNotifiche; riempi composes
 * the query from it, fills one list and sets its titles, picture column and bold rows. A double
 * click opens the detail dialog, and the view is read again when it closes. The bottom row marks
 * received rows unread and keeps the periodic check's settings: they go to the database first,
 * then into m_impostazioni, and from there applicaPeriodo passes them to the host. Nothing is
 * loaded until frmActivate or another of the display methods runs.
 */
#include "app/notifications/frmNotifiche.h"

#include "app/common/DatePopup.h"
#include "app/common/FinestraModale.h"
#include "app/common/FormLayer.h"
#include "app/common/InterfacceSezioni.h"
#include "app/notifications/CalendarioAvviso.h"
#include "app/notifications/frmDettagliNotifica.h"
#include "app/notifications/frmSegnalaAdUtente.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "core/notifications/ImpostazioniUtente.h"
#include "core/register/CondizioniVisibilita.h"
#include "core/shell/SezioniMenu.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/RunState.h"
#include "core/text/DateText.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/settings/Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace vlt;
using sorvane::Sorvane8_ML;

// Both numbers are model columns counted from 0: colonnaLetto holds the read mark, ultimaGrassetto
// is the last column that may turn bold.
NotificheInGrassetto::NotificheInGrassetto(int colonnaLetto, int ultimaGrassetto, QObject *parent)
    : QStyledItemDelegate(parent), m_colonna(colonnaLetto), m_ultima(ultimaGrassetto) {}

// Bold marks an unread row. The read mark is taken from the same row, whichever column is being
// drawn, and a missing or null value converts to 0, so it counts as unread too. Column 0 stays
// plain, as do the columns past m_ultima.
bool NotificheInGrassetto::grassetto(const QModelIndex &index) const {
    return index.column() > 0 && index.column() <= m_ultima &&
           index.siblingAtColumn(m_colonna).data(sorvane::ValueRole).toInt() == 0;
}

void NotificheInGrassetto::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const {
    // The base class must run first: it fills the option from the model, font included, and bold
    // is then added to that font.
    QStyledItemDelegate::initStyleOption(option, index);
    if (grassetto(index))
        option->font.setBold(true);
}

namespace {
// One column's title and look, matched to the query's fields by position alone. Zero in larghezza
// or tipo leaves the list's own value in place, and tipo 2 also gets the date and time format in
// riempi.
struct Colonna {
    const char *chiave; // nullptr: no heading
    int larghezza;      // 0: the list's own
    int tipo;
    bool duePunti = false;
};

// The order here must follow the fields of the query composed for the same type and view, since
// riempi applies it by position. The picture column in riempi and the columns read in doppioClick
// are counted on the same order, so a column added or moved here has to be followed there.
QList<Colonna> colonne(TipoNotifica tipo, VistaNotifiche vista) {
    const bool ricevute = vista == VistaNotifiche::Ricevute;
    if (tipo == TipoNotifica::Protocollo) {
        // The seven titles both views of the entries share. They take positions 1 to 7 counted
        // from 0 in the received view and 3 to 9 in the sent one, where two columns come before
        // them. Both views add up to 15 columns.
        const QList<Colonna> protocollo = {{"0640", 3100, 0}, {"0327", 3100, 0}, {"0636", 1300, 2},
                                           {"0637", 1000, 0}, {"0326", 1000, 0}, {"0188", 1300, 2},
                                           {"0633", 1300, 0}};
        // Numbers as text: the list pads a number column to 20 characters.
        QList<Colonna> c = {{"0635", 1450, 0}};
        if (ricevute)
            c << protocollo << Colonna{"1200", 1300, 0} << Colonna{"1201", 1, 0, true}
              << Colonna{"0503", 1, 0, true} << Colonna{"1203", 1300, 2};
        else
            c << Colonna{"1209", 1300, 0} << Colonna{"1203", 1300, 2} << protocollo << Colonna{"1201", 1, 0}
              << Colonna{"0503", 1, 0};
        // The last column has no title: it carries the entry's key, which doppioClick reads as the
        // last field of the row.
        return c << Colonna{"1204", 1300, 2} << Colonna{"1205", 1300, 2} << Colonna{nullptr, 1, 0};
    }
    // Three shared titles again, at 1 to 3 in the received view and 2 to 4 in the sent one. Both
    // views have 11 columns, and from position 5 on they are the same.
    const QList<Colonna> pratica = {{"0630", 4500, 0}, {"0631", 1200, 2}, {"1913", 1, 0}};
    QList<Colonna> c = {{"0629", 1450, 0}};
    if (ricevute)
        c << pratica << Colonna{"1200", 0, 0};
    else
        c << Colonna{"1209", 0, 0} << pratica;
    // Every title in the program's language, the narrow ones a screen reader
    // reads too: the server folds a field's name ("icona", "chiusa").
    return c << Colonna{"0503", 1, 0} << Colonna{"1203", 1200, 2} << Colonna{"1204", 1200, 2}
             << Colonna{"1205", 1200, 2} << Colonna{"1915", 0, 0} << Colonna{"NT07", 1, 0};
}

// Runs the drawing at once on a 16 by 16 picture, so what a drawing captures need only live until
// this returns. A new pixmap has undefined content, hence the transparent fill before painting.
QIcon icona(const std::function<void(QPainter &)> &disegno) {
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    disegno(g);
    return QIcon(p);
}

// Incoming, outgoing, open case, closed case, priority 1 to 4, a record the
// sender may no longer see.
QList<QIcon> iconeNotifiche(QWidget *w) {
    QList<QIcon> i;
    // The left arrow is the right one mirrored, each x becoming 16 - x: the tip at (15, 8) moves
    // to (1, 8).
    auto freccia = [](QColor colore, bool destra) {
        return icona([=](QPainter &g) {
            g.setBrush(colore);
            g.setPen(Qt::NoPen);
            const QPolygon p = destra ? QPolygon({QPoint(2, 5), QPoint(9, 5), QPoint(9, 1), QPoint(15, 8),
                                                  QPoint(9, 15), QPoint(9, 11), QPoint(2, 11)})
                                      : QPolygon({QPoint(14, 5), QPoint(7, 5), QPoint(7, 1), QPoint(1, 8),
                                                  QPoint(7, 15), QPoint(7, 11), QPoint(14, 11)});
            g.drawPolygon(p);
        });
    };
    i << freccia(QColor(0, 150, 0), true) << freccia(QColor(200, 0, 0), false);
    i << w->style()->standardIcon(QStyle::SP_DirOpenIcon)
      << w->style()->standardIcon(QStyle::SP_DirClosedIcon);
    for (const QColor colore :
         {QColor(0, 170, 0), QColor(230, 200, 0), QColor(255, 130, 0), QColor(220, 0, 0)})
        i << icona([=](QPainter &g) {
            g.setBrush(colore);
            g.setPen(Qt::NoPen);
            g.drawEllipse(1, 1, 14, 14);
            g.setPen(QPen(Qt::white, 2));
            g.drawLine(8, 4, 8, 9);
            g.drawPoint(8, 12);
        });
    // A grey padlock: neither direction nor state of what he may not see.
    i << icona([](QPainter &g) {
        g.setPen(QPen(QColor(120, 120, 120), 2));
        g.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree, so 180 * 16 draws the upper half of the ellipse,
        // the padlock's shackle above the body drawn next.
        g.drawArc(4, 1, 8, 10, 0, 180 * 16);
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(120, 120, 120));
        g.drawRect(2, 7, 12, 8);
    });
    // Two arrows, two folders, four priorities and the padlock make 9. The constant has to equal
    // that count, so a picture added to the list changes it, and the padlock has to stay last. The
    // check runs in debug builds only.
    Q_ASSERT(i.size() == kIconaRecordNascosto);
    return i;
}

// What each picture means, in the order of iconeNotifiche.
QStringList nomiIconeNotifiche() {
    // Nine names for nine pictures, paired by position: adding or moving a picture means doing the
    // same here, or a name would describe the wrong one.
    QStringList n = {LeggiStringaLingua("NT04"), LeggiStringaLingua("NT05"), LeggiStringaLingua("NT06"),
                     LeggiStringaLingua("FR21")};
    for (const char *priorita : {"1930", "1931", "1932", "1934"})
        n << LeggiStringaLingua("1929") + QStringLiteral(": ") + LeggiStringaLingua(priorita);
    n << LeggiStringaLingua("NT08");
    return n;
}

Sorvane8_ML *lista(QWidget *parent, const char *nome) {
    auto *s = new Sorvane8_ML(parent);
    s->setObjectName(QLatin1String(nome));
    s->setPaged(false);
    s->setMinimumHeight(120);
    return s;
}
} // namespace

frmNotifiche::frmNotifiche(OspiteSezioni &ospite, QWidget *parent)
    : FinestraSezione(kSezioneNotifiche, parent), m_ospite(ospite) {
    setObjectName(QStringLiteral("frmNotifiche"));
    auto *v = new QVBoxLayout(this);
    // The build order matters: costruisciListe creates the splitter that is added right after it,
    // and CambiaLingua needs every control in place because it sets their captions and spoken
    // names.
    v->addWidget(costruisciBarra());
    costruisciListe();
    v->addWidget(pctSeparatoreNotifiche, 1);
    lblSuggerimento = vlt::form::make<QLabel>(this, QStringLiteral("lblSuggerimento"));
    lblSuggerimento->setWordWrap(true);
    v->addWidget(lblSuggerimento);
    v->addLayout(costruisciFondo());

    CambiaLingua();
    // The load's view: received, unread, reminders up to the end of today.
    txtDataSegnalazione->setText(
        QDateTime(QDate::currentDate(), QTime(23, 59, 59)).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    // The settings show what is stored.
    m_impostazioni = LeggiImpostazioniControllo(ospite.connessione(), Stato().IDUtenteCorrente);
    // The box and the minutes start from m_impostazioni, which from here on holds what was last
    // read from or written to the database. The handlers compare against it and fall back on it.
    chkControllaNuoveNotifiche->setChecked(m_impostazioni.AttivaNotifica);
    txtMinutiNotifica->setText(QString::number(m_impostazioni.MinutiNotifica));
    const QString sep =
        settings::GetSetting(kTitoloProgramma, QStringLiteral("Settings"), QStringLiteral("TopSepNotifiche"));
    // With nothing stored yet the splitter keeps its default split. The state is binary, so it is
    // kept as base64 text, written by the splitterMoved handler.
    if (!sep.isEmpty())
        pctSeparatoreNotifiche->restoreState(QByteArray::fromBase64(sep.toLatin1()));
    // Connected last, so that the values set above start no reading or writing. The radio buttons
    // matter most here, as their toggled signal also follows changes made by code.
    collegaEventi();
}

// The blue bar: received or sent, read state and the reminders' period.
QFrame *frmNotifiche::costruisciBarra() {
    auto *barra = new QFrame(this);
    barra->setObjectName(QStringLiteral("pctFiltroNotifiche"));
    barra->setAutoFillBackground(true);
    QPalette p = barra->palette();
    p.setColor(QPalette::Window, QColor(0, 78, 152));
    p.setColor(QPalette::WindowText, Qt::white);
    barra->setPalette(p);
    auto *f = new QHBoxLayout(barra);
    cmbNotifiche = vlt::form::make<QComboBox>(barra, QStringLiteral("cmbNotifiche"));
    f->addWidget(cmbNotifiche);
    // The view has no caption on screen; on Linux a combo box is heard by
    // its label only, so it has one unseen.
    vlt::form::make<QLabel>(barra, QStringLiteral("lblNotifiche"), true);
    // Index 0 is all, 1 unread and 2 read, as Filtro tests them. Sharing one parent makes the
    // three exclude each other.
    for (int i = 0; i < 3; ++i) {
        optProtocolliNotificati[i] =
            vlt::form::make<QRadioButton>(barra, QStringLiteral("optProtocolliNotificati%1").arg(i));
        optProtocolliNotificati[i]->setPalette(p);
        f->addWidget(optProtocolliNotificati[i]);
    }
    optProtocolliNotificati[1]->setChecked(true);
    f->addStretch();
    using vlt::form::make;
    m_etichette[0] = make<QLabel>(barra, QStringLiteral("lblDataSegnalazioneDa"));
    txtDataSegnalazioneDa = make<QLineEdit>(barra, QStringLiteral("txtDataSegnalazioneDa"));
    cmdDataSegnalazioneDa = make<QToolButton>(barra, QStringLiteral("cmdDataSegnalazioneDa"));
    m_etichette[1] = make<QLabel>(barra, QStringLiteral("lblDataSegnalazione"));
    txtDataSegnalazione = make<QLineEdit>(barra, QStringLiteral("txtDataSegnalazione"));
    cmdDataSegnalazione = make<QToolButton>(barra, QStringLiteral("cmdDataSegnalazione"));
    for (QLineEdit *t : {txtDataSegnalazioneDa, txtDataSegnalazione})
        t->setFixedWidth(130);
    for (QToolButton *b : {cmdDataSegnalazioneDa, cmdDataSegnalazione})
        b->setText(QStringLiteral(">"));
    // The order in this list is the order on screen: each date box after its label and before its
    // calendar button.
    for (QWidget *w :
         std::initializer_list<QWidget *>{m_etichette[0], txtDataSegnalazioneDa, cmdDataSegnalazioneDa,
                                          m_etichette[1], txtDataSegnalazione, cmdDataSegnalazione})
        f->addWidget(w);
    return barra;
}

// The entries' lists above the case files' lists, received and sent of each.
void frmNotifiche::costruisciListe() {
    pctSeparatoreNotifiche = new QSplitter(Qt::Vertical, this);
    pctSeparatoreNotifiche->setObjectName(QStringLiteral("pctSeparatoreNotifiche"));
    // Builds one pane: a bold heading over two lists in the same place. The members are passed by
    // address because they get their values here. The second list, the sent one, starts hidden,
    // and riempi later shows one of the pair and hides the other.
    auto area = [this](QLabel **titolo, Sorvane8_ML **a, const char *na, Sorvane8_ML **b, const char *nb) {
        auto *w = new QWidget(pctSeparatoreNotifiche);
        auto *l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        *titolo = new QLabel(w);
        QFont font = (*titolo)->font();
        font.setBold(true);
        (*titolo)->setFont(font);
        (*titolo)->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        l->addWidget(*titolo);
        *a = lista(w, na);
        *b = lista(w, nb);
        l->addWidget(*a, 1);
        l->addWidget(*b, 1);
        (*b)->hide();
        pctSeparatoreNotifiche->addWidget(w);
    };
    area(&lblProtocolli, &sorvaneProtocolliNotificati, "sorvaneProtocolliNotificati",
         &sorvaneNotificheProtocollo, "sorvaneNotificheProtocollo");
    area(&lblPratiche, &sorvanePraticheNotificate, "sorvanePraticheNotificate", &sorvaneNotifichePratiche,
         "sorvaneNotifichePratiche");
    lblProtocolli->setObjectName(QStringLiteral("lblProtocolli"));
    lblPratiche->setObjectName(QStringLiteral("lblPratiche"));
    const QList<QIcon> icone = iconeNotifiche(this);
    // All four lists share one set of pictures, so a picture number means the same in entries and
    // in case files.
    for (Sorvane8_ML *s : {sorvaneProtocolliNotificati, sorvaneNotificheProtocollo, sorvanePraticheNotificate,
                           sorvaneNotifichePratiche})
        s->setImageList(icone);
}

// The periodic check's settings and the commands that mark a row unread.
QHBoxLayout *frmNotifiche::costruisciFondo() {
    auto *fondo = new QHBoxLayout;
    using vlt::form::make;
    chkControllaNuoveNotifiche = make<QCheckBox>(this, QStringLiteral("chkControllaNuoveNotifiche"));
    txtMinutiNotifica = make<QLineEdit>(this, QStringLiteral("txtMinutiNotifica"));
    txtMinutiNotifica->setMaxLength(2);
    txtMinutiNotifica->setFixedWidth(40);
    lblMinuti = make<QLabel>(this, QStringLiteral("lblMinuti"));
    // One button per kind of record, with the same caption. The click handlers of the two received
    // lists show one and hide the other, so the visible button belongs to the list last clicked.
    cmdDaLeggere = make<QPushButton>(this, QStringLiteral("cmdDaLeggere"), true);
    cmdPraticaDaLeggere = make<QPushButton>(this, QStringLiteral("cmdPraticaDaLeggere"), true);
    for (QWidget *w :
         std::initializer_list<QWidget *>{chkControllaNuoveNotifiche, txtMinutiNotifica, lblMinuti})
        fondo->addWidget(w);
    fondo->addStretch();
    fondo->addWidget(cmdDaLeggere);
    fondo->addWidget(cmdPraticaDaLeggere);
    return fondo;
}

void frmNotifiche::collegaEventi() {
    // Sent for a choice made by the user, not for setCurrentIndex: CambiaLingua can refill the box
    // and MostraNotificheNonLette can change it without a reading.
    connect(cmbNotifiche, &QComboBox::activated, this, &frmNotifiche::AggiornaVista);
    // The state, not the click: a screen reader checks a radio without one.
    for (QRadioButton *o : optProtocolliNotificati)
        connect(o, &QRadioButton::toggled, this, [this](bool acceso) {
            // A change of choice sends toggled twice, for the button going off and the one going
            // on. Only the second reads the view, so one change costs one reading.
            if (acceso)
                AggiornaVista();
        });
    connect(cmdDataSegnalazioneDa, &QToolButton::clicked, this,
            [this] { scegliData(txtDataSegnalazioneDa, cmdDataSegnalazioneDa, false); });
    connect(cmdDataSegnalazione, &QToolButton::clicked, this,
            [this] { scegliData(txtDataSegnalazione, cmdDataSegnalazione, true); });
    // A typed date is applied with Enter. Until then it waits in the box, though any other reading
    // of the view picks it up, since Filtro reads the text each time.
    for (QLineEdit *t : {txtDataSegnalazioneDa, txtDataSegnalazione})
        connect(t, &QLineEdit::returnPressed, this, &frmNotifiche::AggiornaVista);
    connect(cmdDaLeggere, &QPushButton::clicked, this, &frmNotifiche::cmdDaLeggere_Click);
    connect(cmdPraticaDaLeggere, &QPushButton::clicked, this, &frmNotifiche::cmdPraticaDaLeggere_Click);
    // The clicked signal, unlike toggled, is not sent by setChecked, so the handler can take the
    // tick away without calling itself.
    connect(chkControllaNuoveNotifiche, &QCheckBox::clicked, this,
            &frmNotifiche::chkControllaNuoveNotifiche_Click);
    // Sent for the user's edits only: the handler rewrites the box with setText and is not called
    // again by it.
    connect(txtMinutiNotifica, &QLineEdit::textEdited, this, &frmNotifiche::txtMinutiNotifica_Change);
    connect(pctSeparatoreNotifiche, &QSplitter::splitterMoved, this, [this] {
        settings::SaveSetting(kTitoloProgramma, QStringLiteral("Settings"), QStringLiteral("TopSepNotifiche"),
                              QString::fromLatin1(pctSeparatoreNotifiche->saveState().toBase64()));
    });
    connect(sorvaneProtocolliNotificati, &Sorvane8_ML::ClickListItem, this, [this] {
        cmdDaLeggere->setVisible(sorvaneProtocolliNotificati->RecordCount() > 0);
        cmdPraticaDaLeggere->hide();
    });
    connect(sorvanePraticheNotificate, &Sorvane8_ML::ClickListItem, this, [this] {
        cmdDaLeggere->hide();
        cmdPraticaDaLeggere->setVisible(sorvanePraticheNotificate->RecordCount() > 0);
    });
    // Ties each list to the record type and view it shows. The handlers below copy their entry,
    // because this array is gone when the function returns.
    const struct {
        Sorvane8_ML *lista;
        TipoNotifica tipo;
        VistaNotifiche vista;
    } liste[] = {{sorvaneProtocolliNotificati, TipoNotifica::Protocollo, VistaNotifiche::Ricevute},
                 {sorvaneNotificheProtocollo, TipoNotifica::Protocollo, VistaNotifiche::Inviate},
                 {sorvanePraticheNotificate, TipoNotifica::Pratica, VistaNotifiche::Ricevute},
                 {sorvaneNotifichePratiche, TipoNotifica::Pratica, VistaNotifiche::Inviate}};
    for (const auto &l : liste)
        connect(l.lista, &Sorvane8_ML::DoubleClickListItem, this,
                [this, l](const QModelIndex &i) { doppioClick(l.lista, l.tipo, l.vista, i); });
}

void frmNotifiche::CambiaLingua() {
    // Runs from the constructor and can be repeated at a change of language. Column titles are not
    // set here: riempi reads them anew each time it fills a list.
    const QString ricevute = LeggiStringaLingua("1177"), inviate = LeggiStringaLingua("1176");
    // Clearing the box loses the choice, so it is put back afterwards. On the first run the box is
    // empty and the index is -1, which qMax turns into 0, the received view. The order of the two
    // items is fixed, as VistaRicevute tests the index.
    const int scelta = cmbNotifiche->currentIndex();
    cmbNotifiche->clear();
    cmbNotifiche->addItems({ricevute, inviate});
    cmbNotifiche->setCurrentIndex(qMax(0, scelta));
    vlt::form::setCaptions(this, {{"optProtocolliNotificati0", "FN06"},
                                  {"optProtocolliNotificati1", "FN05"},
                                  {"optProtocolliNotificati2", "FN04"},
                                  {"lblDataSegnalazioneDa", "FN07"},
                                  {"lblDataSegnalazione", "FN97"},
                                  {"lblProtocolli", "FN10"},
                                  {"lblPratiche", "FN11"},
                                  {"lblSuggerimento", "FN02"},
                                  {"cmdDaLeggere", "FN03"},
                                  {"cmdPraticaDaLeggere", "FN03"},
                                  {"chkControllaNuoveNotifiche", "FN08"},
                                  {"lblMinuti", "FN09"}});
    // Named as their captions read; the lists by their heading and view.
    const QString r = QStringLiteral(" (") + ricevute + QLatin1Char(')');
    const QString i = QStringLiteral(" (") + inviate + QLatin1Char(')');
    findChild<QLabel *>(QStringLiteral("lblNotifiche"))->setText(ricevute + QStringLiteral(" / ") + inviate);
    vlt::form::setAccessibleNames({
        {cmbNotifiche, ricevute + QStringLiteral(" / ") + inviate},
        {optProtocolliNotificati[0], LeggiStringaLingua("FN06")},
        {optProtocolliNotificati[1], LeggiStringaLingua("FN05")},
        {optProtocolliNotificati[2], LeggiStringaLingua("FN04")},
        {txtDataSegnalazioneDa, LeggiStringaLingua("FN07")},
        {cmdDataSegnalazioneDa, vlt::form::calendarName(LeggiStringaLingua("FN07"))},
        // "al:" alone says nothing read aloud.
        {txtDataSegnalazione, LeggiStringaLingua("KC03")},
        {cmdDataSegnalazione, vlt::form::calendarName(LeggiStringaLingua("KC03"))},
        {sorvaneProtocolliNotificati, LeggiStringaLingua("FN10") + r},
        {sorvaneNotificheProtocollo, LeggiStringaLingua("FN10") + i},
        {sorvanePraticheNotificate, LeggiStringaLingua("FN11") + r},
        {sorvaneNotifichePratiche, LeggiStringaLingua("FN11") + i},
        {cmdDaLeggere,
         LeggiStringaLingua("FN03") + QStringLiteral(" (") + LeggiStringaLingua("FN10") + QLatin1Char(')')},
        {cmdPraticaDaLeggere,
         LeggiStringaLingua("FN03") + QStringLiteral(" (") + LeggiStringaLingua("FN11") + QLatin1Char(')')},
        {chkControllaNuoveNotifiche, LeggiStringaLingua("FN08")},
        {txtMinutiNotifica, LeggiStringaLingua("FN09")},
    });
}

bool frmNotifiche::VistaRicevute() const {
    // Only index 1 is the sent view. An empty box, with index -1, counts as received.
    return cmbNotifiche->currentIndex() != 1;
}

FiltroNotifiche frmNotifiche::Filtro() const {
    FiltroNotifiche f;
    f.vista = VistaRicevute() ? VistaNotifiche::Ricevute : VistaNotifiche::Inviate;
    // Unread is the remaining case, so it also stands if no button is checked.
    f.stato = optProtocolliNotificati[0]->isChecked()   ? StatoLettura::Tutte
              : optProtocolliNotificati[2]->isChecked() ? StatoLettura::Lette
                                                        : StatoLettura::NonLette;
    // A box holding no date bounds nothing.
    f.avvisoDa = LeggiDataOraTesto(txtDataSegnalazioneDa->text());
    f.avvisoA = LeggiDataOraTesto(txtDataSegnalazione->text());
    return f;
}

void frmNotifiche::frmActivate() {
    AggiornaVista();
}

void frmNotifiche::AggiornaVista() {
    if (VistaRicevute()) {
        VisualizzaProtocolliNotificati();
        VisualizzaPraticheNotificate();
    } else {
        VisualizzaNotificheProtocolli();
        VisualizzaNotifichePratiche();
    }
    // Only received notifications can be marked unread from here, so in the sent view both buttons
    // are disabled even if one is still showing.
    cmdDaLeggere->setEnabled(VistaRicevute());
    cmdPraticaDaLeggere->setEnabled(VistaRicevute());
}

void frmNotifiche::VisualizzaNotificheRicevute() {
    VisualizzaProtocolliNotificati();
    VisualizzaPraticheNotificate();
}

void frmNotifiche::MostraNotificheNonLette() {
    // Changes the view and the read state but leaves the reminder dates as they are, so the period
    // in the boxes still limits what is shown.
    cmbNotifiche->setCurrentIndex(0);
    {
        const QSignalBlocker una(optProtocolliNotificati[1]); // the view is read once, below
        optProtocolliNotificati[1]->setChecked(true);
    }
    AggiornaVista();
}

void frmNotifiche::VisualizzaProtocolliNotificati() {
    riempi(sorvaneProtocolliNotificati, sorvaneNotificheProtocollo, TipoNotifica::Protocollo,
           VistaNotifiche::Ricevute);
}

void frmNotifiche::VisualizzaNotificheProtocolli() {
    riempi(sorvaneNotificheProtocollo, sorvaneProtocolliNotificati, TipoNotifica::Protocollo,
           VistaNotifiche::Inviate);
}

void frmNotifiche::VisualizzaPraticheNotificate() {
    riempi(sorvanePraticheNotificate, sorvaneNotifichePratiche, TipoNotifica::Pratica,
           VistaNotifiche::Ricevute);
}

void frmNotifiche::VisualizzaNotifichePratiche() {
    riempi(sorvaneNotifichePratiche, sorvanePraticheNotificate, TipoNotifica::Pratica,
           VistaNotifiche::Inviate);
}

// Fills s and puts it in the place of altra, its twin for the other view. The steps depend on each
// other: the query must succeed before rst() is used, and sorting and columns are set before
// PopulateList.
void frmNotifiche::riempi(Sorvane8_ML *s, Sorvane8_ML *altra, TipoNotifica tipo, VistaNotifiche vista) {
    s->show();
    altra->hide();
    FiltroNotifiche f = Filtro();
    // The caller decides the view, not the combo box: VisualizzaNotificheRicevute shows the
    // received lists whatever the box says.
    f.vista = vista;
    // Only the sent view gets a visibility condition, built for the current user and for the type
    // of record: a sender may have lost sight of a record he once notified.
    if (vista == VistaNotifiche::Inviate)
        f.visibili =
            tipo == TipoNotifica::Protocollo
                ? CondizioneSQL(CondizioneBarraProtocolli(m_ospite.connessione(), Stato().IDUtenteCorrente))
                : CondizioneBarraPratiche(m_ospite.connessione(), Stato().IDUtenteCorrente);
    const QueryNotifiche q = ComponiQueryNotifiche(tipo, f, Stato().IDUtenteCorrente);
    s->CambiaLingua(CartellaProgramma());
    // The pictures stay the same, but their names are given again at each fill so that they follow
    // the current language.
    s->setImageList(s->ImageList(), nomiIconeNotifiche());
    if (!s->setRst(m_ospite.connessione(), q.select, q.valori)) {
        dialogs::ParentWindowScope finestra(this);
        MostraErroreDatabase(s->objectName() + QLatin1Char(' '), m_ospite.connessione(), true);
        return;
    }
    s->rst()->setSort(ColonnaOrdinamentoNotifiche(tipo, vista), Qt::DescendingOrder);
    s->Init_class(kTitoloProgramma);
    const QList<Colonna> c = colonne(tipo, vista);
    for (int k = 0; k < c.size(); ++k) {
        // Columns counts from 1 while the title list counts from 0. A title with no matching
        // column is skipped.
        sorvane::clsColonna *col = s->Columns(k + 1);
        if (!col)
            continue;
        if (c[k].chiave)
            col->Intestazione =
                LeggiStringaLingua(c[k].chiave) + (c[k].duePunti ? QStringLiteral(":") : QString());
        if (c[k].larghezza)
            col->Larghezza = c[k].larghezza;
        if (c[k].tipo)
            col->TipoCampo = c[k].tipo;
        if (c[k].tipo == 2)
            col->Formattazione = QStringLiteral("dd/mm/yyyy hh:nn");
    }
    // The picture column counted from 0. In entry lists it is the one titled 1201: 1 + 7 + 1 = 9
    // in the received view, 1 + 2 + 7 = 10 in the sent one. In case lists it is the one titled
    // 1915, at 9 in both views.
    s->setColonnaIndiceImmagine(tipo == TipoNotifica::Protocollo && vista == VistaNotifiche::Inviate ? 10
                                                                                                     : 9);
    s->PopulateList();
    // Case lists end with the icon and the hidden priority order, entry
    // lists with the entry's key: neither is bold.
    if (QTableView *t = s->ListView())
        t->setItemDelegate(
            new NotificheInGrassetto(ColonnaLetto(tipo, vista) - 1,
                                     t->model()->columnCount() - (tipo == TipoNotifica::Pratica ? 3 : 2), t));
}

void frmNotifiche::doppioClick(Sorvane8_ML *s, TipoNotifica tipo, VistaNotifiche vista,
                               const QModelIndex &riga) {
    Q_UNUSED(s);
    Q_UNUSED(vista);
    if (!riga.isValid())
        return;
    // The key of the notification itself, kept as a tag on the first column. It is not the key of
    // the entry or case file, which is read from the row's fields below.
    const int chiave = riga.siblingAtColumn(0).data(sorvane::TagRole).toInt();
    // Entries: IDProtocollo is the last field; cases: IDPratica the first.
    const int campi = riga.model()->columnCount();
    // In an entry list of 15 columns the key is at 14 and the reminder at 13. In a case list of 11
    // the key is at 0 and the reminder at 8.
    const int record = tipo == TipoNotifica::Protocollo
                           ? riga.siblingAtColumn(campi - 1).data(sorvane::ValueRole).toInt()
                           : riga.siblingAtColumn(0).data(sorvane::ValueRole).toInt();
    // DataAvviso: before IDProtocollo; before Icona and Ordine.
    const QString avviso = TestoAvviso(
        LeggiDataAvviso(riga.siblingAtColumn(tipo == TipoNotifica::Protocollo ? campi - 2 : campi - 3)
                            .data(sorvane::ValueRole)));
    ApriDettaglio(tipo, chiave, record, avviso);
}

void frmNotifiche::ApriDettaglio(TipoNotifica tipo, int IDDettaglio, int IDRecord, const QString &avviso) {
    db::Connection &c = m_ospite.connessione();
    // Owns the dialog until the end of the function. The window is its parent too, but a deleted
    // child leaves its parent's list, so it is not deleted twice.
    std::unique_ptr<frmDettagliNotifica> d;
    if (tipo == TipoNotifica::Protocollo) {
        auto *p = new frmDettagliProtocolloNotificato(c, IDDettaglio, this);
        // Set before the record is shown, like the two members below, because a dialog without Vai
        // keeps its jump disabled.
        p->Vai = ProtocolloNelRegistroDa(m_ospite);
        // Asked at the moment of need rather than stored, since the section's state can change. A
        // section that is not there counts as not being edited.
        p->RecordInModifica = [this] {
            FinestraSezione *r = m_ospite.Sezione(kSezioneProtocollo);
            return r && r->RecordInModifica();
        };
        p->DaRicevute = VistaRicevute();
        p->VisualizzaDettagliProtocollo(IDRecord, avviso);
        d.reset(p);
    } else {
        auto *p = new frmDettagliPraticaNotificata(c, IDDettaglio, this);
        p->Vai = [this](int IDPratica) { PraticaInSezioneDa(m_ospite, this)(QString::number(IDPratica)); };
        p->RecordInModifica = [this] {
            FinestraSezione *r = m_ospite.Sezione(kSezionePratiche);
            return r && r->RecordInModifica();
        };
        p->DaRicevute = VistaRicevute();
        p->VisualizzaDettagliPratica(IDRecord, avviso);
        d.reset(p);
    }
    (MostraDettaglio ? MostraDettaglio : MostraFinestraModale)(*d);
    // The dialog can change the read mark, the reminder or the priority, and with them which rows
    // pass the filter and how they look, so both lists are read again however it was closed.
    AggiornaVista();
}

void frmNotifiche::cmdDaLeggere_Click() {
    const QModelIndex i = sorvaneProtocolliNotificati->ListView()
                              ? sorvaneProtocolliNotificati->ListView()->currentIndex()
                              : QModelIndex();
    // With no current row there is nothing to mark, and the list is not read again.
    if (!i.isValid())
        return;
    ScritturaNotificaRiuscita(
        this, m_ospite.connessione(),
        SegnaProtocolloComeNonLetto(m_ospite.connessione(),
                                    i.siblingAtColumn(0).data(sorvane::TagRole).toInt()),
        "NT09");
    // Read again whether or not the write succeeded, so the list shows what the database holds. A
    // failure has already been told by ScritturaNotificaRiuscita.
    VisualizzaProtocolliNotificati();
}

void frmNotifiche::cmdPraticaDaLeggere_Click() {
    const QModelIndex i = sorvanePraticheNotificate->ListView()
                              ? sorvanePraticheNotificate->ListView()->currentIndex()
                              : QModelIndex();
    // Same course as cmdDaLeggere_Click, on the received case files: no current row, no write.
    if (!i.isValid())
        return;
    ScritturaNotificaRiuscita(
        this, m_ospite.connessione(),
        SegnaPraticaComeNonLetta(m_ospite.connessione(), i.siblingAtColumn(0).data(sorvane::TagRole).toInt()),
        "NT09");
    VisualizzaPraticheNotificate();
}

// The period the main window's check runs with: 0 while the check is off.
void frmNotifiche::applicaPeriodo() {
    // A reference to the host's own options, so the new period is seen by whoever reads them
    // there. With the check on and 5 minutes stored it becomes 5 and the check is started; with
    // the check off it becomes 0 and the check is stopped, while the 5 stays in m_impostazioni.
    OpzioniUtenteCorrente &o = m_ospite.OpzioniUtente();
    o.MinutiControlloNotifiche = m_impostazioni.AttivaNotifica ? m_impostazioni.MinutiNotifica : 0;
    m_ospite.AttivaControlloNotifiche(o.MinutiControlloNotifiche > 0);
}

void frmNotifiche::chkControllaNuoveNotifiche_Click() {
    db::Connection &c = m_ospite.connessione();
    const int utente = Stato().IDUtenteCorrente;
    dialogs::ParentWindowScope finestra(this);
    // The box has already changed when this runs. Switching on needs a valid number of minutes;
    // switching off skips this part and leaves the stored minutes alone.
    if (chkControllaNuoveNotifiche->isChecked()) {
        const int minuti = LeggiMinutiNotifica(txtMinutiNotifica->text());
        // Zero stands for a number that is not accepted. The tick is removed and the function
        // leaves before any write, so the stored settings and the running period stay as they
        // were.
        if (minuti == 0) {
            chkControllaNuoveNotifiche->setChecked(false);
            dialogs::MsgBox(LeggiStringaLingua("1174"), dialogs::Exclamation, LeggiStringaLingua("0014"));
            txtMinutiNotifica->setFocus();
            return;
        }
        txtMinutiNotifica->setText(QString::number(minuti));
        // The minutes go in before the switch, and only if they differ. m_impostazioni follows a
        // successful write only, so after a failure applicaPeriodo goes on with the last stored
        // value.
        if (minuti != m_impostazioni.MinutiNotifica && MemorizzaMinutiNotifica(c, utente, minuti))
            m_impostazioni.MinutiNotifica = minuti;
    }
    if (MemorizzaAttivaNotifica(c, utente, chkControllaNuoveNotifiche->isChecked()))
        m_impostazioni.AttivaNotifica = chkControllaNuoveNotifiche->isChecked();
    applicaPeriodo();
}

// Only a changed number is written; the check box alone switches the check.
void frmNotifiche::txtMinutiNotifica_Change() {
    // Runs at each edit, not when the box is left: typing 15 into an empty box passes through 1
    // and then 15, and each number that is accepted and new is stored.
    const QString testo = txtMinutiNotifica->text().trimmed();
    if (testo.isEmpty())
        return; // still typing
    const int minuti = LeggiMinutiNotifica(testo);
    if (minuti == 0) {
        dialogs::ParentWindowScope finestra(this);
        dialogs::MsgBox(LeggiStringaLingua("NT03"), dialogs::Exclamation, LeggiStringaLingua("0014"));
        // Back to the last stored number, so a refused one does not stay in the box.
        txtMinutiNotifica->setText(QString::number(m_impostazioni.MinutiNotifica));
        txtMinutiNotifica->setFocus();
        return;
    }
    // Puts the number in its plain form: if 05 is read as 5, the box then shows 5. It comes before
    // the comparison below, so it happens even when the value has not changed.
    if (QString::number(minuti) != testo)
        txtMinutiNotifica->setText(QString::number(minuti));
    // The same number as stored: no write, and the running check is not started again.
    if (minuti == m_impostazioni.MinutiNotifica)
        return;
    if (MemorizzaMinutiNotifica(m_ospite.connessione(), Stato().IDUtenteCorrente, minuti))
        m_impostazioni.MinutiNotifica = minuti;
    // With the check switched off this still sets a period of 0, so a new number alone does not
    // start it.
    applicaPeriodo();
}

// The calendar opens on the date in the box. `fine` tells the end of the period from its start,
// and closing the calendar without a date changes nothing.
void frmNotifiche::scegliData(QLineEdit *box, QToolButton *pulsante, bool fine) {
    const QDate scelta = DatePopup::pick(pulsante, box, LeggiDataOraTesto(box->text()).date());
    if (!scelta.isValid())
        return;
    // The end takes the last second of its day and the start the first, so the same day at both
    // ends is a whole day and not an empty period.
    const QDateTime valore(scelta, fine ? QTime(23, 59, 59) : QTime(0, 0));
    const QDateTime altra = LeggiDataOraTesto((fine ? txtDataSegnalazioneDa : txtDataSegnalazione)->text());
    // Refuses a period that ends before it starts: with a start on the 12th, an end on the 10th at
    // 23:59:59 is earlier, so the box keeps its old text. If the other box holds no date there is
    // nothing to compare.
    if (altra.isValid() && (fine ? altra > valore : valore > altra)) {
        dialogs::ParentWindowScope finestra(this);
        dialogs::MsgBox(LeggiStringaLingua("1184"), dialogs::Exclamation, LeggiStringaLingua("0014"));
        return;
    }
    box->setText(
        valore.toString(fine ? QStringLiteral("dd/MM/yyyy HH:mm:ss") : QStringLiteral("dd/MM/yyyy")));
    box->setFocus();
    // Setting the text by code does not send returnPressed, so the view has to be read explicitly.
    AggiornaVista();
}
