/*
 * Keeps a section's record bars in one list, in the order registered, which the exit and the check
 * for a running edit both walk. A plain record bar is wrapped in an adapter the section owns and
 * is remembered for rereading; a bar the section adapts itself joins only the common list.
 */
#include "app/common/FinestraSezione.h"

#include "app/common/BarraUscita.h"
#include "controls/record-bar/Rekalon8_ML.h"

#include "core/files/DocumentiRecord.h"
#include "core/shell/SezioniMenu.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"

#include <QLabel>
#include <QVBoxLayout>

FinestraSezione::FinestraSezione(const QString &chiaveSezione, QWidget *parent)
    : QWidget(parent), m_chiave(chiaveSezione) {
    setObjectName(chiaveSezione);
    QPalette p = palette();
    p.setColor(QPalette::Window, Stato().ColoreSfondoForm);
    setPalette(p);
    // Without this a child widget would not paint its palette's window colour.
    setAutoFillBackground(true);
}

FinestraSezione::~FinestraSezione() = default;

void OspiteSezioni::mnuModello_Click(DocumentiRecord &documenti) {
    NuovoDocumentoDaModello(documenti);
}

QList<BarraInSospeso *> FinestraSezione::BarreInSospeso() {
    return m_barre;
}

bool FinestraSezione::RecordInModifica() const {
    for (const BarraInSospeso *b : m_barre)
        if (b->ModificaInCorso())
            return true;
    return false;
}

void FinestraSezione::RegistraBarra(vlt::rekalon::Rekalon8_ML *barra, const QString &chiaveDomandaUscita) {
    m_barreProprie.push_back(std::make_unique<BarraUscita>(barra, chiaveDomandaUscita));
    // Growing the vector moves only the owning pointers, so this raw pointer stays valid.
    m_barre << m_barreProprie.back().get();
    m_barreRecord << barra;
}

void FinestraSezione::RileggiBarre() {
    // A bar already destroyed reads as null here and is skipped.
    for (const QPointer<vlt::rekalon::Rekalon8_ML> &b : std::as_const(m_barreRecord))
        if (b)
            b->RileggiSeNonLetta();
}

void FinestraSezione::RegistraBarra(BarraInSospeso &barra) {
    m_barre << &barra;
}

SezioneNonDisponibile::SezioneNonDisponibile(const QString &chiaveSezione, QWidget *parent)
    : FinestraSezione(chiaveSezione, parent), m_titolo(new QLabel(this)), m_nota(new QLabel(this)) {
    QFont f = m_titolo->font();
    f.setPointSizeF(f.pointSizeF() * 1.8);
    f.setBold(true);
    m_titolo->setFont(f);
    m_titolo->setAlignment(Qt::AlignCenter);
    m_nota->setAlignment(Qt::AlignCenter);
    m_nota->setWordWrap(true);
    auto *l = new QVBoxLayout(this);
    // Spare height is split 1 to 2: of 300 pixels, 100 go above the title and 200 below.
    l->addStretch(1);
    l->addWidget(m_titolo);
    l->addWidget(m_nota);
    l->addStretch(2);
    CambiaLingua();
}

void SezioneNonDisponibile::CambiaLingua() {
    m_titolo->setText(CaptionSezione(ChiaveSezione()).trimmed());
    m_nota->setText(LeggiStringaLingua("MW02"));
}
