#pragma once
// Sending over SMTP: one message per recipient, over the server the
// installation's options name. Runs on any thread: it takes everything it
// needs by value and touches no window and no connection.

#include <QString>
#include <QStringList>

#include <QList>

#include <functional>
#include <mutex>

namespace vlt::db {
class Connection;
}

struct ImpostazioniSMTP {
    QString Server;   // trimmed
    QString Porta;    // used only when numeric
    QString Utente;   // authentication only when both are set
    QString Password; // never shown or logged
    bool SSL = false;
    int PortaTLSImplicito = 465; // the port that speaks TLS from the start
    QString FileCertificati;     // trusted authorities; empty: the system's
    int SecondiConnessione = 20; // to open the connection
    int SecondiRisposta = 60;    // for each server answer or stalled transfer
};

// The options row's server settings, the password included: read right before
// sending, kept only as long as the send.
ImpostazioniSMTP LeggiImpostazioniSMTP(vlt::db::Connection &conn);

// The URL libcurl is given: smtps:// with SSL on port 465, smtp:// otherwise.
QString UrlSMTP(const ImpostazioniSMTP &s);

struct EsitoSMTP {
    int codice = 0;           // libcurl's code; 0 sent
    bool connessione = false; // the server could not be reached
    QString descrizione;      // libcurl's words and the server's last answer
    bool ok() const { return codice == 0; }
};

// Called while a message goes out: bytes sent and total. False cancels.
using ProgressoInvio = std::function<bool(qint64 inviati, qint64 totale)>;

// Stops a send from another thread at once, whatever the server is holding
// up: the connection is shut, which wakes the sending thread from its wait
// (libcurl itself looks at the progress only about once a second).
class InterruzioneInvio {
public:
    void interrompi();
    bool interrotta() const;
    // The sending thread's connections, as libcurl opens and closes them.
    bool apri(int socket);
    void chiudi(int socket);

private:
    mutable std::mutex m_mutex;
    bool m_interrotta = false;
    QList<int> m_socket;
};

// Sends one built message from one bare address to one bare address.
EsitoSMTP InviaMessaggioSMTP(const ImpostazioniSMTP &s, const QString &mittente, const QString &destinatario,
                             const QByteArray &messaggio, const ProgressoInvio &progresso = {},
                             InterruzioneInvio *interruzione = nullptr);

struct RichiestaInvioEmail {
    QString Mittente;
    QString Destinatari; // ";"-separated
    QString Oggetto;
    QString Testo;
    QStringList Allegati;
    QStringList GiaServiti; // served by an earlier try: never sent again
};

struct RisultatoInvioEmail {
    QStringList Serviti;    // in this run and before
    QString Fallito;        // the recipient the run stopped at
    QStringList NonServiti; // the failing recipient and those after it
    EsitoSMTP Esito;        // of the failing recipient
    bool annullato = false;
    bool completo() const { return Fallito.isEmpty() && !annullato; }
};

// Progress over the whole run: recipient (0-based), count, bytes, total.
using ProgressoRecipienti = std::function<bool(int recipient, int count, qint64 inviati, qint64 totale)>;

// One message per recipient in the order written; the first failure stops the
// run. Recipients already served, or written twice, are not sent again.
RisultatoInvioEmail InviaEmailSMTP(const ImpostazioniSMTP &s, const RichiestaInvioEmail &r,
                                   const ProgressoRecipienti &progresso = {},
                                   InterruzioneInvio *interruzione = nullptr);

// The text of the box a failed run shows (language texts).
QString TestoErroreSMTP(const EsitoSMTP &e);
