// The register list's greyed cancelled rows and yes/no words, the narrow
// number columns, and the handles that hide and show the classification
// filter beside the list.

#include "app/register/frmProtocollo.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "core/text/Language.h"

#include <QColor>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

using vlt::sorvane::Sorvane8_ML;

namespace {
// Shown columns (0 = the number): the cancelled flag ('Si'/'No' from the
// query) and the two number columns, the number and the cost.
constexpr int kColonnaAnnullato = 12;
constexpr int kColonnaNumero = 0;
constexpr int kColonnaCosto = 13;
const QColor kGrigioAnnullato(192, 192, 192);
} // namespace

void frmProtocollo::impostaListaEManiglie() {
    sorvaneProtocolli_PopulatedList();
    connect(sorvaneProtocolli, &Sorvane8_ML::PopulatedList, this,
            &frmProtocollo::sorvaneProtocolli_PopulatedList);
    sorvaneProtocolli->righe()->setCellHook(
        [this](const QModelIndex &i, int role, const QVariant &mostrato) -> QVariant {
            const bool annullato =
                i.siblingAtColumn(kColonnaAnnullato).data(vlt::sorvane::ValueRole).toString() ==
                QLatin1String("Si");
            if (role == Qt::ForegroundRole)
                return annullato && i.column() < kColonnaAnnullato ? QVariant(kGrigioAnnullato) : QVariant();
            if (i.column() == kColonnaAnnullato)
                return annullato ? m_parolaSi : m_parolaNo;
            // Numbers come padded for the text sort; here they would push the
            // digits out of the column.
            if (i.column() == kColonnaNumero || i.column() == kColonnaCosto)
                return mostrato.toString().trimmed();
            return mostrato;
        });

    // The handles on the splitter: 0 hides the tree, 1 brings it back.
    m_separatore->setCollapsible(0, true);
    m_separatore->setHandleWidth(10);
    auto *h = new QVBoxLayout(m_separatore->handle(1));
    h->setContentsMargins(0, 0, 0, 0);
    h->addStretch();
    for (int i = 0; i < 2; ++i) {
        m_maniglia[i] = new QToolButton(m_separatore->handle(1));
        m_maniglia[i]->setObjectName(QStringLiteral("pctSpostaSeparatore%1").arg(i));
        m_maniglia[i]->setArrowType(i == 0 ? Qt::LeftArrow : Qt::RightArrow);
        m_maniglia[i]->setFixedSize(10, 45);
        m_maniglia[i]->setAutoRaise(true);
        m_maniglia[i]->setCursor(Qt::ArrowCursor);
        h->addWidget(m_maniglia[i]);
        connect(m_maniglia[i], &QToolButton::clicked, this, &frmProtocollo::pctSpostaSeparatore_Click);
    }
    h->addStretch();
    m_maniglia[1]->hide();
    connect(m_separatore, &QSplitter::splitterMoved, this, &frmProtocollo::aggiornaManiglie);
    lingueListaEManiglie();
}

void frmProtocollo::lingueListaEManiglie() {
    if (!m_maniglia[0])
        return;
    m_maniglia[0]->setToolTip(LeggiStringaLingua(QStringLiteral("FP09")));
    m_maniglia[1]->setToolTip(LeggiStringaLingua(QStringLiteral("FP10")));
}

void frmProtocollo::sorvaneProtocolli_PopulatedList() {
    m_parolaSi = LeggiStringaLingua(QStringLiteral("0508"));
    m_parolaNo = LeggiStringaLingua(QStringLiteral("0506"));
}

void frmProtocollo::pctSpostaSeparatore_Click() {
    const QList<int> s = m_separatore->sizes();
    if (s.value(0) == 0)
        frmResize(); // the standard split, the tree shown
    else
        m_separatore->setSizes({0, s.value(0) + s.value(1)});
    aggiornaManiglie();
}

void frmProtocollo::aggiornaManiglie() {
    if (!m_maniglia[0])
        return;
    // No filing scheme: no tree, no handle.
    const bool albero = !m_separatore->widget(0)->isHidden();
    const bool nascosto = m_separatore->sizes().value(0) == 0;
    m_maniglia[0]->setVisible(albero && !nascosto);
    m_maniglia[1]->setVisible(albero && nascosto);
}
