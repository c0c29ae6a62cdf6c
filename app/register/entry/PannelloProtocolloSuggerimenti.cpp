// The entry panel's hints over the register and the names its boxes give
// to screen readers.

#include "app/common/FormLayer.h"
#include "app/common/Suggerimenti.h"
#include "app/register/entry/PannelloProtocollo.h"

#include "controls/type-ahead/Miravex8_ML.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// A caption as a name: without the marks of a label ("*", ":").
QString nome(const char *chiave) {
    QString t = LeggiStringaLingua(QString::fromLatin1(chiave)).trimmed();
    while (t.endsWith(QLatin1Char('*')) || t.endsWith(QLatin1Char(':')))
        t.chop(1);
    return t.trimmed();
}

} // namespace

void PannelloProtocollo::creaSuggerimenti() {
    using SP = QStyle::StandardPixmap;
    const RigaSuggerimento file{"", "1844", "document-open", SP::SP_DialogOpenButton};
    const RigaSuggerimento scansione{"", "1845", "scanner", SP::SP_DesktopIcon};
    const RigaSuggerimento salva{"", "1847", "document-save", SP::SP_DialogSaveButton};
    auto con = [](RigaSuggerimento r, const char *nome) {
        r.nome = nome;
        return r;
    };
    pctSuggerimentoPrimoAvvio =
        CreaSuggerimento(this, QStringLiteral("pctSuggerimentoPrimoAvvio"), "lbl_2", "1850",
                         {{"Label4", "1851", "document-new", SP::SP_FileIcon}});
    pctSuggerimentoNuovoProtocollo =
        CreaSuggerimento(this, QStringLiteral("pctSuggerimentoNuovoProtocollo"), "lbl_1", "1848",
                         {{"Label9", "1849", "", SP::SP_CustomBase},
                          con(file, "Label7"),
                          con(scansione, "Label8"),
                          con(salva, "Label6")});
    pctSuggerimentoModificaProtocollo =
        CreaSuggerimento(this, QStringLiteral("pctSuggerimentoModificaProtocollo"), "lbl_17", "1843",
                         {con(file, "Label1"),
                          con(scansione, "Label2"),
                          {"Label3", "1846", "edit-delete", SP::SP_TrashIcon},
                          con(salva, "Label5")});
}

void PannelloProtocollo::cambiaLinguaSuggerimenti() {
    for (QFrame *s :
         {pctSuggerimentoPrimoAvvio, pctSuggerimentoNuovoProtocollo, pctSuggerimentoModificaProtocollo}) {
        TraduciSuggerimento(s);
    }
    posizionaSuggerimenti();
}

void PannelloProtocollo::OspitaSuggerimenti(QWidget *area) {
    m_areaSuggerimenti = area;
    // Children of the area's window, so they lie over the area without
    // taking part in its layout.
    QWidget *ospite = area->parentWidget() ? area->window() : area;
    for (QFrame *s :
         {pctSuggerimentoPrimoAvvio, pctSuggerimentoNuovoProtocollo, pctSuggerimentoModificaProtocollo}) {
        const bool visibile = !s->isHidden();
        s->setParent(ospite);
        s->setVisible(visibile);
    }
    area->installEventFilter(new SeguiArea(area, [this] { posizionaSuggerimenti(); }));
    posizionaSuggerimenti();
}

void PannelloProtocollo::MostraSuggerimentoPrimoAvvio(bool mostra) {
    mostraSuggerimento(mostra ? pctSuggerimentoPrimoAvvio : nullptr);
}

void PannelloProtocollo::mostraSuggerimento(QFrame *suggerimento) {
    for (QFrame *s :
         {pctSuggerimentoPrimoAvvio, pctSuggerimentoNuovoProtocollo, pctSuggerimentoModificaProtocollo})
        s->setVisible(s == suggerimento);
    posizionaSuggerimenti();
    if (suggerimento)
        suggerimento->raise();
}

// Centred over the area; the new-entry hint goes to the top while the
// numbering choice is asked.
void PannelloProtocollo::posizionaSuggerimenti() {
    QWidget *area = m_areaSuggerimenti;
    if (!area || !pctSuggerimentoNuovoProtocollo->parentWidget())
        return;
    const QPoint origine = area->mapTo(pctSuggerimentoNuovoProtocollo->parentWidget(), QPoint(0, 0));
    for (QFrame *s :
         {pctSuggerimentoPrimoAvvio, pctSuggerimentoNuovoProtocollo, pctSuggerimentoModificaProtocollo}) {
        s->adjustSize();
        int sopra = (area->height() - s->height()) / 2;
        if (s == pctSuggerimentoNuovoProtocollo && fraNumerazioneProtocollo->isVisibleTo(this))
            sopra = 3;
        s->move(origine + QPoint(std::max(0, (area->width() - s->width()) / 2), std::max(0, sopra)));
    }
}

void PannelloProtocollo::nominaCaselle() {
    const struct {
        int casella;
        const char *chiave;
    } caselle[] = {
        {35, "PE01"}, {3, "1521"},  {12, "0188"}, {14, "0333"}, {4, "0337"},  {7, "0341"},
        {9, "0339"},  {5, "0335"},  {6, "0343"},  {59, "0345"}, {10, "0283"}, {11, "0327"},
        {0, "1277"},  {49, "FP51"}, {58, "FP54"}, {51, "FP52"}, {66, "FP49"},
    };
    for (const auto &c : caselle)
        if (QWidget *w = m_caselle.value(c.casella))
            w->setAccessibleName(nome(c.chiave));
    const struct {
        QWidget *w;
        const char *chiave;
    } altri[] = {
        {cmbTipoCorrispondenza, "0637"},
        {cmbTipiDocumento, "0326"},
        {cmbSettori, "0633"},
        {cmbPratica, "FP49"},
        {cmbStatiProtocollo, "PE15"},
        {chkAnnullato, "PE22"},
        {chkPresenteCopiaCartacea, "FP26"},
        {optEntrataUscita[0], "1335"},
        {optEntrataUscita[1], "1336"},
        {miravexPratica, "FP49"},
    };
    for (const auto &a : altri)
        if (a.w) {
            a.w->setAccessibleName(nome(a.chiave));
            if (auto *m = qobject_cast<vlt::miravex::Miravex8_ML *>(a.w); m && m->TextBox())
                m->TextBox()->setAccessibleName(nome(a.chiave));
        }
    // Heard as its caption reads ("Numero"), apart from the filter's number;
    // the classified number over it is that number too.
    txtProtTitolario->setAccessibleName(nome("PE01") + QStringLiteral(" - ") + nome("0168"));
    // A picker is heard apart from the box it fills.
    const QString calendario = QStringLiteral(" - ") + LeggiStringaLingua("AC01");
    dtpDataProtocollo->setAccessibleName(nome("1521") + calendario);
    dtpDataDocumento->setAccessibleName(nome("0188") + calendario);
    // Labels tell screen readers which box they caption.
    vlt::form::setBuddies(this, {
                                    {"lblNumProtocollo", m_caselle.value(CasellaNumProtocollo)},
                                    {"lblDataProtocollo", m_caselle.value(CasellaDataProtocollo)},
                                    {"lblTipoCorrispondenza", cmbTipoCorrispondenza},
                                    {"lblTipoDocumento", cmbTipiDocumento},
                                    {"lblDataDocumento", m_caselle.value(CasellaDataDocumento)},
                                    {"lblIndirizzo", m_caselle.value(CasellaIndirizzo)},
                                    {"lblCAP", m_caselle.value(CasellaCAP)},
                                    {"lblComune", m_caselle.value(CasellaComune)},
                                    {"lblFrazione", m_caselle.value(CasellaFrazione)},
                                    {"lblProvincia", m_caselle.value(CasellaProvincia)},
                                    {"lblNazione", m_caselle.value(CasellaNazione)},
                                    {"lblOggetto", m_caselle.value(CasellaOggetto)},
                                    {"lblPratica", cmbPratica},
                                    {"lblStatoProtocollo", cmbStatiProtocollo},
                                    {"lblNote", m_caselle.value(CasellaNote)},
                                    {"lblEmail", m_caselle.value(CasellaEmail)},
                                });
    // The sector's caption shows the sector chosen (or nothing in a new
    // entry); on Linux a combo box is heard by its label alone, so it has one
    // unseen that reads its name.
    auto *nomeSettore = findChild<QLabel *>(QStringLiteral("lblNomeSettore"));
    if (!nomeSettore)
        nomeSettore = vlt::form::make<QLabel>(this, QStringLiteral("lblNomeSettore"), true);
    nomeSettore->setText(cmbSettori->accessibleName());
    nomeSettore->setBuddy(cmbSettori);
    lblAnnullato->setBuddy(m_caselle.value(CasellaNoteAnnullamento));
    // The two directions are one choice; they sit on the panel itself, so the
    // choice's caption goes with each button, not on the whole panel.
    for (QRadioButton *o : optEntrataUscita)
        o->setAccessibleDescription(nome("1201"));
    nominaContatto();
}

// The main contact's box and its picker are named as its caption reads (by direction).
void PannelloProtocollo::nominaContatto() {
    QString t = lblMittenteDestinatario->text().trimmed();
    while (t.endsWith(QLatin1Char('*')))
        t.chop(1);
    m_caselle.value(CasellaMittenteDestinatario)->setAccessibleName(t);
    miravexContatti->setAccessibleName(t);
    if (QLineEdit *l = miravexContatti->TextBox())
        l->setAccessibleName(t);
}
