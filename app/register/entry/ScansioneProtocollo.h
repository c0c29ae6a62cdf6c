#pragma once
// The register's scan command: the entry panel as the scanning window reads
// it, and the opening of the window over the folder the entry's documents
// list shows. The register owns the scanner for its whole life, so the
// device is opened once per use and never by two windows at once.

#include "app/scanning/frmVBScan.h"

#include <functional>
#include <memory>

class PannelloProtocollo;
class QWidget;
namespace vlt::rekalon {
class Rekalon8_ML;
}

// The entry shown in the panel, read box by box at each call: a save in the
// middle of the scan changes its number, key and folder.
class ProtocolloInScansione : public ProtocolloPerScansione {
public:
    ProtocolloInScansione(PannelloProtocollo &pannello, vlt::rekalon::Rekalon8_ML &bar,
                          bool titolarioObbligatorio)
        : m_p(pannello), m_bar(bar), m_titolarioObbligatorio(titolarioObbligatorio) {}
    bool PannelloVisibile() const override;
    QString TipoDocumento() const override;
    vlt::scanning::DatiVerificaTimbro DatiTimbro() const override;
    vlt::scanning::TestoTimbro Timbro() const override;
    int IDProtocollo() const override;
    bool InInserimento() const override;
    QString Impronta() const override;
    void ImpostaImpronta(const QString &impronta) override;
    bool SalvaEModifica() override;
    QString CartellaLavoroProtocollo() const override;

private:
    PannelloProtocollo &m_p;
    vlt::rekalon::Rekalon8_ML &m_bar;
    bool m_titolarioObbligatorio;
};

// The options of the signed-in user and of the installation the window reads.
struct OpzioniScansione {
    bool RegistrazioneImpronta = false;
    bool FileAssociatoProtocolloObbligatorio = false;
    bool TitolarioObbligatorio = false;
    bool SettoreSuTimbro = false;
    QString cartellaPagine; // the program's own page folder ("": the window's choice)
};

class ScansioneProtocollo {
public:
    ScansioneProtocollo(PannelloProtocollo &pannello, vlt::rekalon::Rekalon8_ML &bar,
                        vlt::db::Connection &conn, std::function<OpzioniScansione()> opzioni);
    ~ScansioneProtocollo();
    // Another scanner in place of SANE (tests); null: SANE again.
    void ImpostaAcquirente(vlt::scanning::Acquirer *a) { m_acquirente = a; }
    // The scanning window over parent for the folder given; returns once closed.
    void Apri(QWidget *parent, const QString &cartella);

private:
    PannelloProtocollo &m_p;
    vlt::rekalon::Rekalon8_ML &m_bar;
    vlt::db::Connection &m_conn;
    std::function<OpzioniScansione()> m_opzioni;
    vlt::scanning::Acquirer *m_acquirente = nullptr;
    std::unique_ptr<vlt::scanning::Acquirer> m_sane;
};
