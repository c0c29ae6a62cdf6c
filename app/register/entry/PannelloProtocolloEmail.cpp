// What the e-mail routes read of the entry shown.
#include "app/register/entry/PannelloProtocollo.h"

#include "app/common/PannelloDocumenti.h"

#include "core/files/RawFileNames.h"
#include "core/register/RigheDestinatari.h"
#include "core/startup/RunState.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>

DatiProtocolloEmail PannelloProtocollo::DatiEmail() const {
    DatiProtocolloEmail d;
    d.EntrataUscita = testoCasella(CasellaEntrataUscita);
    d.IDContatto = testoCasella(CasellaIDContatto);
    d.MittenteDestinatario = testoCasella(CasellaMittenteDestinatario);
    d.TipoCorrispondenza = cmbTipoCorrispondenza ? cmbTipoCorrispondenza->currentText() : QString();
    d.Email = testoCasella(CasellaEmail);
    d.Oggetto = testoCasella(CasellaOggetto);
    d.NumProtocollo = testoCasella(CasellaNumProtocollo);
    d.DataProtocollo = testoCasella(CasellaDataProtocollo);
    d.ProtTitolario = txtProtTitolario ? txtProtTitolario->text() : QString();
    d.ProtTitolarioVisibile = txtProtTitolario && !txtProtTitolario->isHidden();
    clsDestinatari principale;
    principale.IDContatto = d.IDContatto;
    principale.MittenteDestinatario = d.MittenteDestinatario;
    const QList<RigaElencoDestinatari> righe =
        VisualizzaDestinatari(m_conn, IDProtocolloCorrente(), principale, nullptr);
    // The register shows the list only when it names more than the main contact.
    d.ListaDestinatariVisibile = righe.size() >= 2;
    for (int i = 1; i < righe.size(); ++i)
        d.AltriDestinatari.append({righe.at(i).dati.IDContatto, righe.at(i).dati.MittenteDestinatario});
    return d;
}

QStringList PannelloProtocollo::FileSelezionatiEmail() const {
    // The documents selected in the panel, files only (a sub-folder is not sent).
    QStringList file;
    for (const QString &percorso : fraDocumenti->FileSelezionati())
        if (rawIsFile(percorso))
            file << percorso;
    return file;
}
