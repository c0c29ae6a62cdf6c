/*
 * Connects the scanning window to the entry shown in the register panel. ScansioneProtocollo::Apri
 * gathers the options, the acquirer and a temporary folder, wraps panel and bar in a
 * ProtocolloInScansione and hands everything to ApriScansione. Through that wrapper the scanning
 * code reads the panel's boxes at the moment of each call, so it sees the entry as it then stands,
 * and it can write the fingerprint back or have the entry saved. The wrapper and the folder live
 * only as long as Apri runs.
 */
#include "app/register/entry/ScansioneProtocollo.h"

#include "app/common/PannelloDocumenti.h"
#include "app/register/entry/PannelloProtocollo.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "controls/record-bar/TagText.h"
#include "core/files/RecordFolders.h"
#include "core/scanning/SaneAcquirer.h"
#include "core/text/Language.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

using P = PannelloProtocollo;

// Qt reports false here also when the panel itself is not hidden but a window or widget containing
// it is.
bool ProtocolloInScansione::PannelloVisibile() const {
    return m_p.isVisible();
}

QString ProtocolloInScansione::TipoDocumento() const {
    return m_p.cmbTipiDocumento->currentText();
}

vlt::scanning::DatiVerificaTimbro ProtocolloInScansione::DatiTimbro() const {
    vlt::scanning::DatiVerificaTimbro d;
    d.DataProtocollo = m_p.testoCasella(P::CasellaDataProtocollo);
    d.TipoCorrispondenza = m_p.cmbTipoCorrispondenza->currentText();
    d.TipoDocumento = m_p.cmbTipiDocumento->currentText();
    d.DataDocumento = m_p.testoCasella(P::CasellaDataDocumento);
    d.EntrataUscita = m_p.testoCasella(P::CasellaEntrataUscita);
    d.Oggetto = m_p.testoCasella(P::CasellaOggetto);
    d.MittenteDestinatario = m_p.testoCasella(P::CasellaMittenteDestinatario);
    // Empty means that all three levels are blank: an entry filed under a title alone already
    // counts as classified.
    d.TitolarioVuoto = m_p.testoCasella(P::CasellaIDSottoClasse).trimmed().isEmpty() &&
                       m_p.testoCasella(P::CasellaIDClasse).trimmed().isEmpty() &&
                       m_p.testoCasella(P::CasellaIDTitolo).trimmed().isEmpty();
    d.TitolarioObbligatorio = m_titolarioObbligatorio;
    d.AlberoTitolarioVisibile = m_p.TitolarioVisibile();
    return d;
}

vlt::scanning::TestoTimbro ProtocolloInScansione::Timbro() const {
    vlt::scanning::TestoTimbro t;
    t.NumProtocollo = m_p.testoCasella(P::CasellaNumProtocollo);
    t.Numero = m_p.NumeroMostrato();
    // With no number shown by the panel the stamp falls back on the plain one, so Numero is empty
    // only if both are.
    if (t.Numero.isEmpty())
        t.Numero = t.NumProtocollo;
    t.DataProtocollo = m_p.testoCasella(P::CasellaDataProtocollo);
    t.Entrata = m_p.optEntrataUscita[0]->isChecked();
    t.Settore = m_p.lblSettore->text();
    return t;
}

int ProtocolloInScansione::IDProtocollo() const {
    // toInt gives 0 for an empty or non-numeric box, so 0 stands for an entry without an ID.
    return m_p.testoCasella(P::CasellaIDProtocollo).trimmed().toInt();
}

bool ProtocolloInScansione::InInserimento() const {
    return m_bar.State() == vlt::rekalon::Inserimento;
}

QString ProtocolloInScansione::Impronta() const {
    return m_p.testoCasella(P::CasellaImprontaSHA1);
}

void ProtocolloInScansione::ImpostaImpronta(const QString &impronta) {
    m_p.impostaCasella(P::CasellaImprontaSHA1, impronta);
}

bool ProtocolloInScansione::SalvaEModifica() {
    // The bar's save runs the register's own checks; a refusal keeps it typing.
    m_bar.Update();
    if (vlt::rekalon::isTyping(m_bar.State()))
        return false;
    // A successful save leaves typing mode, so editing is opened again; the caller gets true only
    // if the bar really reached Modifica.
    m_bar.Edit();
    return m_bar.State() == vlt::rekalon::Modifica;
}

QString ProtocolloInScansione::CartellaLavoroProtocollo() const {
    return m_p.Documenti()->CartellaRadice();
}

ScansioneProtocollo::ScansioneProtocollo(PannelloProtocollo &pannello, vlt::rekalon::Rekalon8_ML &bar,
                                         vlt::db::Connection &conn, std::function<OpzioniScansione()> opzioni)
    : m_p(pannello), m_bar(bar), m_conn(conn), m_opzioni(std::move(opzioni)) {}

// Destroying m_sane needs the complete SaneAcquirer type, which is included here.
ScansioneProtocollo::~ScansioneProtocollo() = default;

void ScansioneProtocollo::Apri(QWidget *parent, const QString &cartella) {
    // The options are asked for at each opening, so changes to them apply from the next scan;
    // without a function the defaults are used.
    const OpzioniScansione o = m_opzioni ? m_opzioni() : OpzioniScansione();
    ProtocolloInScansione voce(m_p, m_bar, o.TitolarioObbligatorio);
    // Created at the first opening that has no acquirer supplied, then kept for later ones.
    if (!m_acquirente && !m_sane)
        m_sane = std::make_unique<vlt::scanning::SaneAcquirer>();
    // Conversions of this opening only, inside the run's private folder.
    const QString temporanea = TempDirectory();
    if (temporanea.isEmpty())
        return;
    // Qt replaces the X's with a unique suffix and deletes the folder with its contents when
    // lavoro goes out of scope, so any page to be kept must be stored elsewhere before Apri
    // returns.
    QTemporaryDir lavoro(temporanea + QStringLiteral("/scansione-XXXXXX"));
    if (!lavoro.isValid())
        return;
    ContestoScansione c;
    c.acquirer = m_acquirente ? m_acquirente : m_sane.get();
    c.conn = &m_conn;
    // Points to a local object, so the context must not be used after ApriScansione returns.
    c.protocollo = &voce;
    c.cartellaPagine = o.cartellaPagine;
    c.cartellaLavoro = lavoro.path();
    c.cartellaProgramma = CartellaProgramma();
    c.RegistrazioneImpronta = o.RegistrazioneImpronta;
    c.FileAssociatoProtocolloObbligatorio = o.FileAssociatoProtocolloObbligatorio;
    c.SettoreSuTimbro = o.SettoreSuTimbro;
    ApriScansione(parent, c, cartella);
}
