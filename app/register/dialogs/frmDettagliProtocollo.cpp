#include "app/register/dialogs/frmDettagliProtocollo.h"

#include "app/register/dialogs/RiepilogoProtocollo.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace {} // namespace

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
    f->setFixedSize(3135 / 15, 795 / 15);
    f->setCursor(Qt::PointingHandCursor);
    auto *i = new QLabel(f);
    i->setObjectName(QLatin1String(icona));
    const bool prosegui = qstrcmp(nome, "pctProseguiInserimento") == 0;
    i->setPixmap(style()
                     ->standardIcon(prosegui ? QStyle::SP_DialogApplyButton : QStyle::SP_DialogCancelButton)
                     .pixmap(24, 24));
    auto *l = new QLabel(testo, f);
    l->setObjectName(QLatin1String(label));
    auto *h = new QHBoxLayout(f);
    h->addWidget(i);
    h->addWidget(l, 1);
    for (QWidget *w : {static_cast<QWidget *>(f), static_cast<QWidget *>(i), static_cast<QWidget *>(l)})
        w->installEventFilter(this);
    return f;
}

bool frmDettagliProtocollo::eventFilter(QObject *o, QEvent *e) {
    if (e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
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
    return QDialog::eventFilter(o, e);
}

void frmDettagliProtocollo::VisualizzaDettagliProtocollo(qint64 IDProtocollo) {
    m_riepilogo->VisualizzaDettagliProtocollo(IDProtocollo);
}

void frmDettagliProtocollo::pctProseguiInserimento_Click() {
    m_scelta = Scelta::ProseguiInserimento;
    accept();
}

void frmDettagliProtocollo::pctAnnullaInserimento_Click() {
    m_scelta = Scelta::AnnullaInserimento;
    if (m_barra) {
        m_barra->Annulla();
        m_barra->MoveTo(m_riepilogo->IDProtocollo());
    }
    reject();
}
