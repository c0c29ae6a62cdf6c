/*
 * Shows an entry that may already be the one being typed and asks whether to go on with the
 * insertion or drop it. Loading the entry makes the summary panel signal its direction, which
 * rewords the message at the top. The two commands are frames instead of buttons: mouse, keyboard
 * and screen reader all end in eventFilter(), which runs the matching click method. That method
 * records the choice and closes the dialog; dropping the insertion also moves the record bar, if
 * there is one, to the entry shown.
 */
#include "app/register/dialogs/frmDettagliProtocollo.h"

#include "app/register/dialogs/RiepilogoProtocollo.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Name of the dynamic property that comando() sets on its frames and FabbricaComandi() looks for.
const char *const kComando = "vltComandoRiquadro";

// A command frame is heard as a button, and a screen reader presses it as
// the keyboard does.
class ComandoAccessibile : public QAccessibleWidget {
public:
    explicit ComandoAccessibile(QWidget *w) : QAccessibleWidget(w, QAccessible::Button) {}
    QStringList actionNames() const override {
        // The press action comes first, followed by those any widget offers, such as taking the
        // focus.
        return QStringList{pressAction()} << QAccessibleWidget::actionNames();
    }
    void doAction(const QString &azione) override {
        if (azione != pressAction())
            return QAccessibleWidget::doAction(azione);
        // Sends a Space key press through the frame's event filter, so a screen reader takes the
        // same path as the keyboard and needs no link to the dialog class. The call is
        // synchronous, which lets the event live on the stack.
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
        QCoreApplication::sendEvent(widget(), &e);
    }
};

QAccessibleInterface *FabbricaComandi(const QString &classe, QObject *o) {
    // The factory serves the whole application, where plain frames are common and labels derive
    // from QFrame too, so the class name is not enough and the property decides. A null result
    // leaves the object to Qt's other factories.
    if (classe == QLatin1String("QFrame") && o->property(kComando).toBool())
        return new ComandoAccessibile(static_cast<QWidget *>(o));
    return nullptr;
}

} // namespace

frmDettagliProtocollo::frmDettagliProtocollo(vlt::db::Connection &conn, vlt::rekalon::Rekalon8_ML *barra,
                                             QWidget *parent)
    : QDialog(parent), m_barra(barra) {
    setObjectName(QStringLiteral("frmDettagliProtocollo"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(LeggiStringaLingua("DP02"));
    auto *icona = new QLabel(this);
    icona->setObjectName(QStringLiteral("pctAttenzione"));
    icona->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    lblMessaggio = new QLabel(LeggiStringaLingua("1657"), this);
    lblMessaggio->setObjectName(QStringLiteral("lblMessaggio"));
    lblMessaggio->setWordWrap(true);
    m_riepilogo = new RiepilogoProtocollo(conn, RiepilogoProtocollo::Ospite::Duplicato, this);
    // Runs during VisualizzaDettagliProtocollo(), and only for an entry that was found; until then
    // the general text "1657" stays in place.
    connect(m_riepilogo, &RiepilogoProtocollo::DirezioneLetta, this, [this](bool entrata) {
        lblMessaggio->setText(LeggiStringaLingua("1660") + QStringLiteral("\r\n") +
                              LeggiStringaLingua(entrata ? "1661" : "1664"));
    });
    lblMessaggio2 = new QLabel(LeggiStringaLingua("1658"), this);
    lblMessaggio2->setObjectName(QStringLiteral("lblMessaggio2"));
    pctProseguiInserimento = comando("pctProseguiInserimento", "pctIconaProseguiInserimento",
                                     "lblProseguiInserimento", QStringLiteral("Prosegui con l'inserimento"));
    pctAnnullaInserimento = comando("pctAnnullaInserimento", "pctIconaAnnullaInserimento",
                                    "lblAnnullaInserimento", QStringLiteral("Annulla l'inserimento"));

    auto *alto = new QHBoxLayout;
    alto->addWidget(icona, 0, Qt::AlignTop);
    alto->addWidget(lblMessaggio, 1);
    auto *comandi = new QHBoxLayout;
    comandi->addStretch(1);
    comandi->addWidget(pctProseguiInserimento);
    comandi->addWidget(pctAnnullaInserimento);
    comandi->addStretch(1);
    auto *v = new QVBoxLayout(this);
    v->addLayout(alto);
    v->addWidget(m_riepilogo, 1);
    v->addWidget(lblMessaggio2);
    v->addLayout(comandi);
    resize(900, 620);
    QPalette p = palette();
    p.setColor(QPalette::Window, Stato().ColoreSfondoForm);
    setPalette(p);
}

QFrame *frmDettagliProtocollo::comando(const char *nome, const char *icona, const char *label,
                                       const QString &testo) {
    // A command drawn as a frame with an icon and a caption: a click on any
    // of the three runs it.
    auto *f = new QFrame(this);
    f->setObjectName(QLatin1String(nome));
    f->setFrameShape(QFrame::StyledPanel);
    // Twips at 15 to the pixel: 209 by 53 pixels.
    f->setFixedSize(3135 / 15, 795 / 15);
    f->setCursor(Qt::PointingHandCursor);
    auto *i = new QLabel(f);
    i->setObjectName(QLatin1String(icona));
    // The object name also selects the icon: any name but this one gets the cancel icon, so a
    // third command would need its own case.
    const bool prosegui = qstrcmp(nome, "pctProseguiInserimento") == 0;
    i->setPixmap(style()
                     ->standardIcon(prosegui ? QStyle::SP_DialogApplyButton : QStyle::SP_DialogCancelButton)
                     .pixmap(24, 24));
    auto *l = new QLabel(testo, f);
    l->setObjectName(QLatin1String(label));
    auto *h = new QHBoxLayout(f);
    h->addWidget(i);
    h->addWidget(l, 1);
    // A click lands on the label under the pointer, not on the frame, so all three widgets need
    // the filter.
    for (QWidget *w : {static_cast<QWidget *>(f), static_cast<QWidget *>(i), static_cast<QWidget *>(l)})
        w->installEventFilter(this);
    // Reached by Tab and run by Space or Enter like a button, heard by its
    // caption; the focus shows as a highlighted border.
    static const bool fabbrica = (QAccessible::installFactory(FabbricaComandi), true);
    // The initialiser of a function's static runs once per process, so a second command or a
    // second dialog does not install the factory again.
    Q_UNUSED(fabbrica);
    // Set while the frame is being built, because the factory reads it when the frame's accessible
    // interface is first requested.
    f->setProperty(kComando, true);
    f->setFocusPolicy(Qt::StrongFocus);
    f->setAccessibleName(testo);
    // The selector uses the object name set above. A bare "QFrame" would also match the two labels
    // inside, since QLabel derives from it.
    f->setStyleSheet(
        QStringLiteral("QFrame#%1:focus { border: 2px solid palette(highlight); }").arg(QLatin1String(nome)));
    return f;
}

bool frmDettagliProtocollo::eventFilter(QObject *o, QEvent *e) {
    // Keys count only on the frames themselves, which are the widgets that take the focus. The
    // type test comes first, so the cast to QKeyEvent is made on key events alone.
    const bool tasto =
        e->type() == QEvent::KeyPress && (o == pctProseguiInserimento || o == pctAnnullaInserimento) &&
        QList<int>{Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}.contains(static_cast<QKeyEvent *>(e)->key());
    if (tasto || (e->type() == QEvent::MouseButtonRelease &&
                  static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton)) {
        // Climbs from the widget that got the event to the frame that owns it: a click on the icon
        // fails both tests, then its parent matches. Returning true stops the event there, so the
        // frame does not receive the same release and run the command twice.
        for (QObject *p = o; p; p = p->parent()) {
            if (p == pctProseguiInserimento) {
                pctProseguiInserimento_Click();
                return true;
            }
            if (p == pctAnnullaInserimento) {
                pctAnnullaInserimento_Click();
                return true;
            }
        }
    }
    // Whatever is not a command, including other keys and other mouse buttons, goes on as usual;
    // Tab thus still moves the focus.
    return QDialog::eventFilter(o, e);
}

void frmDettagliProtocollo::VisualizzaDettagliProtocollo(qint64 IDProtocollo) {
    m_riepilogo->VisualizzaDettagliProtocollo(IDProtocollo);
}

void frmDettagliProtocollo::pctProseguiInserimento_Click() {
    // Recorded before accept(), so the choice is in place when the caller gets control back.
    m_scelta = Scelta::ProseguiInserimento;
    accept();
}

void frmDettagliProtocollo::pctAnnullaInserimento_Click() {
    m_scelta = Scelta::AnnullaInserimento;
    // The bar is optional. When present, it gets Annulla() before MoveTo(), and the key comes from
    // the summary, so an entry must have been loaded first. Closing comes last, when the bar has
    // already been told where to go.
    if (m_barra) {
        m_barra->Annulla();
        m_barra->MoveTo(m_riepilogo->IDProtocollo());
    }
    reject();
}
