#include "app/cases/frmOpzioniStampaPratica.h"

#include "app/print/StampantePredefinita.h"
#include "core/text/Language.h"

#include <QGridLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

frmOpzioniStampaPratica::frmOpzioniStampaPratica(vlt::print::StampantePredefinita *printer, QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmOpzioniStampaPratica"));
    setModal(true);
    struct Riga {
        const char *etichetta, *chiaveEtichetta, *anteprima, *chiaveAnteprima, *stampa, *chiaveStampa;
        Stampa tipo;
    };
    const Riga righe[] = {
        {"lblAnteprimaEtichetta", "SP19", "pctAnteprimaEtichetta", "SP13", "pctStampaEtichetta", "SP12",
         Stampa::Etichetta},
        {"Label5", "OP10", "pctAnteprimaListaPratiche", "OP04", "pctStampaListaPratiche", "OP05",
         Stampa::Lista},
        {"Label1", "OP09", "pctAnteprimaListaPraticheConStorico", "OP03", "pctStampaListaPraticheConStorico",
         "OP07", Stampa::ListaConStorico},
        {"Label2", "OP08", "pctAnteprimaDettagliPratica", "OP02", "pctStampaDettagliPratica", "OP06",
         Stampa::Dettaglio},
    };
    auto *g = new QGridLayout(this);
    g->setHorizontalSpacing(12);
    g->setVerticalSpacing(18);
    int n = 0;
    for (const Riga &r : righe) {
        auto *l = new QLabel(LeggiStringaLingua(r.chiaveEtichetta), this);
        l->setObjectName(QString::fromLatin1(r.etichetta));
        l->setWordWrap(true);
        l->setMinimumWidth(180);
        auto *a = new QToolButton(this);
        a->setObjectName(QString::fromLatin1(r.anteprima));
        a->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
        a->setIconSize(QSize(30, 30));
        a->setToolTip(LeggiStringaLingua(r.chiaveAnteprima));
        auto *s = new QToolButton(this);
        s->setObjectName(QString::fromLatin1(r.stampa));
        s->setIcon(QIcon::fromTheme(QStringLiteral("document-print"),
                                    style()->standardIcon(QStyle::SP_DialogSaveButton)));
        s->setIconSize(QSize(32, 32));
        s->setToolTip(LeggiStringaLingua(r.chiaveStampa));
        g->addWidget(l, n, 0);
        g->addWidget(a, n, 1);
        g->addWidget(s, n, 2);
        ++n;
        const Stampa tipo = r.tipo;
        connect(a, &QToolButton::clicked, this, [this, tipo] { scegli(tipo, true); });
        connect(s, &QToolButton::clicked, this, [this, tipo] { scegli(tipo, false); });
    }
    setWindowTitle(LeggiStringaLingua("OP01"));
    if (printer)
        printer->RipristinaESalva();
}

QToolButton *frmOpzioniStampaPratica::pulsante(const QString &nome) const {
    return findChild<QToolButton *>(nome);
}

void frmOpzioniStampaPratica::scegli(Stampa s, bool anteprima) {
    hide();
    const bool caso = s == Stampa::Etichetta || s == Stampa::Dettaglio;
    if (!caso || !m_numero.trimmed().isEmpty())
        emit StampaScelta(s, anteprima);
    // The label closes the chooser; the others keep it loaded.
    if (s == Stampa::Etichetta)
        done(QDialog::Accepted);
}
