#pragma once
// The online notice board's service: how its addresses are made, how its
// answers are read, the hand-built upload of a file, and the waits for each
// answer. Values go into query addresses percent-encoded (UTF-8), so no value
// can add a parameter; identifiers that come back from the service are taken
// only when they are digits, since they go into request lines and addresses.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include <functional>

class QNetworkAccessManager;
class QEventLoop;

namespace vlt::db {
class Connection;
}

// Name of the query value that carries the office's account code.
inline const QString kParametroCodiceEnte = QStringLiteral("CodiceEnte");

// Tokens the service's answers begin with.
inline const QString kRispostaPubblicata = QStringLiteral("_PUBBLICATA_");
inline const QString kRispostaNonPubblicata = QStringLiteral("_NON__PUBBLICATA_");
inline const QString kRispostaIPNonValido = QStringLiteral("_INDIRIZZO_IP_NON_VALIDO_");
inline const QString kRispostaEsiste = QStringLiteral("_ESISTE_");
inline const QString kRispostaOK = QStringLiteral("_OK_");
inline const QString kRispostaOnline = QStringLiteral("_ONLINE_");
inline const QString kRispostaEliminata = QStringLiteral("_ELIMINATA_");

struct ImpostazioniAlbo {
    QString IndirizzoBase; // URLAdminAlboPretorio; no built-in default
    QString CodiceEnte;    // CodiceEnteAlboPretorio
    int AttesaMassimaMs = 30000;
};

// The two options from Opzioni, and the wait from the machine settings
// ("AlboPretorio", "AttesaMassima", in seconds).
ImpostazioniAlbo LeggiImpostazioniAlbo(vlt::db::Connection &conn);
// True when the base address is an http or https address with a host.
bool IndirizzoBaseValido(const QString &base);

using ValoriQuery = QList<QPair<QString, QString>>;

// base + path + "?" + key=value joined by "&", each value percent-encoded.
QString ComponiIndirizzo(const QString &base, const QString &percorso, const ValoriQuery &valori);

// "&" becomes "__e__", then "?" becomes "__pi__" (sender and subject).
QString SostituisciCaratteriAlbo(const QString &testo);

// The entry as the publication needs it.
struct VoceAlbo {
    int IDProtocollo = 0;
    QString NumProtocollo;
    QString DataProtocollo; // as the register shows it
    bool Entrata = true;
    QString Oggetto;
    QString MittenteDestinatario;
    QString Tipologia; // the document type's text
};

// The publication's data request.
struct DatiPubblicazione {
    QString DataInizio; // dd/MM/yyyy
    QString DataFine;
    QString IDTipologia;
    int NumFile = 0;
};

QString IndirizzoPubblicazioneEsistente(const ImpostazioniAlbo &imp, int IDProtocollo);
QString IndirizzoTipologiaEsistente(const ImpostazioniAlbo &imp, const QString &tipologia);
QString IndirizzoAggiungiTipologia(const ImpostazioniAlbo &imp, const QString &tipologia);
QString IndirizzoRiceviDati(const ImpostazioniAlbo &imp, const VoceAlbo &voce, const DatiPubblicazione &dati);
QString IndirizzoMettiOnLine(const ImpostazioniAlbo &imp, const QString &IDPubblicazione);
QString IndirizzoEliminaPubblicazione(const ImpostazioniAlbo &imp, const QString &IDPubblicazione);
QString IndirizzoDettaglioPubblicazione(const ImpostazioniAlbo &imp, const QString &IDPubblicazione);
QString IndirizzoUpload(const ImpostazioniAlbo &imp, const QString &IDPubblicazione);

// The answer's bytes as text (Windows-1252: the service's code page).
QString TestoRisposta(const QByteArray &corpo);
// The answer begins with the token (case-sensitive).
bool RispostaInizia(const QString &risposta, const QString &token);
// Field n (from 1) of the answer split at ";"; empty when it has fewer.
QString CampoRisposta(const QString &risposta, int n);
// Whether a failure's text from the service's road is one of the program's
// own words (no answer in time, connection closed, answer too long, address
// or key not valid); any other (a network library's, the service's) is
// shown only behind a box's details.
bool ErroreAlboInParoleProprie(const QString &errore);
// Digits only, 1 to 18 of them.
bool IdentificativoValido(const QString &id);

// Where an upload connects and what its request line carries.
struct IndirizzoUploadDiviso {
    bool Valido = false;
    QString Errore; // "Invalid Host" for an empty host
    bool Tls = false;
    QString Host;
    quint16 Porta = 0; // 80, or 443 over TLS, when the address names none
    QString Percorso;
    QString Query;
};
IndirizzoUploadDiviso DividiIndirizzoUpload(const QString &indirizzo);

// A text of that many digits and ASCII letters.
QString GeneraStringaCasuale(int lunghezza);
// The whole file; empty when it cannot be read.
QByteArray LeggiFileBinario(const QString &percorso);
// The complete upload request, head and body, with a new boundary.
QByteArray CreaRichiestaUpload(const QByteArray &contenuto, const IndirizzoUploadDiviso &parti,
                               const QString &nomeParte, const QString &nomeFile,
                               const QString &tipoContenuto);

struct EsitoRichiesta {
    enum Stato { Risposta, Errore, Scaduta, Annullata };
    Stato stato = Errore;
    QString testo;  // the answer's text
    QString errore; // what went wrong
    bool ok() const { return stato == Risposta; }
};

// One request at a time to the service, each wait a nested event loop ended
// by the answer, by Annulla() or by the time-out.
class ServizioAlbo : public QObject {
    Q_OBJECT
public:
    ServizioAlbo(QNetworkAccessManager &rete, int attesaMassimaMs, QObject *parent = nullptr);
    ~ServizioAlbo() override;

    // A GET whose body is the answer; a transport or HTTP error is an Errore.
    EsitoRichiesta Interroga(const QString &indirizzo);
    // The same GET sent once on a connection of its own (HTTP/1.0, closed by
    // the service), for a request the service must never receive twice: Qt's
    // HTTP layer sends a GET again by itself when the connection closes before
    // the answer. Redirects are followed, never from https to http.
    EsitoRichiesta InterrogaUnaVolta(const QString &indirizzo);
    // One upload on a connection of its own; the first data the service
    // sends back is its answer, which is not examined.
    EsitoRichiesta InviaFile(const IndirizzoUploadDiviso &parti, const QByteArray &richiesta);
    // Ends the running wait (Annullata) and every later one until Riprendi().
    void Annulla();
    void Riprendi() { m_annullato = false; }
    bool Annullato() const { return m_annullato; }
    bool InAttesa() const { return !m_attesa.isNull(); }

signals:
    // A second of waiting went by (the dialogs' waiting text).
    void SecondoDiAttesa(int secondi);

private:
    EsitoRichiesta attendi(const std::function<void(QEventLoop &, EsitoRichiesta &)> &avvia);
    // Sends the request on a connection of its own. The answer is the first
    // data the service sends back, or with httpIntero a whole HTTP answer:
    // what came until the service closed, or its Content-Length.
    EsitoRichiesta scambia(const IndirizzoUploadDiviso &parti, const QByteArray &richiesta, bool httpIntero,
                           QByteArray *ricevuti);

    QNetworkAccessManager &m_rete;
    int m_attesaMs;
    bool m_annullato = false;
    QPointer<QEventLoop> m_attesa;
};
