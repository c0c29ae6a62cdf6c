/*
 * Sends a mail over SMTP with libcurl, one separate transfer for each recipient. InviaEmailSMTP
 * walks the recipient list, composes a message for each address still to be served, passes it to
 * InviaMessaggioSMTP and stops at the first failure, keeping what a later try needs. The transfer
 * runs synchronously in the calling thread, and its callbacks feed it the message bytes, report
 * progress and record the server's refusals. An InterruzioneInvio is shared with another thread:
 * its mutex guards the stop flag and the list of open sockets, so a stop can end a blocked
 * transfer.
 */
#include "core/mail/InvioSMTP.h"

#include "core/database/DataAccess.h"
#include "core/mail/MessaggioEmail.h"
#include "core/text/Language.h"

#include <curl/curl.h>

#include <QSet>

#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString kOpzioni = QStringLiteral("Opzioni");

QString testoOpzione(vlt::db::Connection &conn, const char *colonna) {
    return Nz(DLookup(conn, QLatin1String(colonna), kOpzioni)).toString();
}

// curl_global_init must run once before any handle exists; call_once also makes a second sending
// thread wait until the first has finished it.
void avviaCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The cursor over the message being uploaded. It points to the caller's bytes and doesn't copy
// them, so they must outlive the transfer.
struct Lettura {
    const QByteArray *dati;
    qint64 posizione = 0;
};

// Hands libcurl the next piece, at most the buffer's size; returning 0 ends the upload. With a
// 65536-byte buffer, a message of 100000 bytes goes as 65536, then 34464, then 0.
size_t leggi(char *buffer, size_t size, size_t nitems, void *userdata) {
    auto *l = static_cast<Lettura *>(userdata);
    const qint64 room = qint64(size * nitems);
    const qint64 n = qMin(room, qint64(l->dati->size()) - l->posizione);
    if (n <= 0)
        return 0;
    memcpy(buffer, l->dati->constData() + l->posizione, size_t(n));
    l->posizione += n;
    return size_t(n);
}

// The server's last refusal and the command it answered, for a failure told
// in the server's own words (the QUIT that follows does not hide it).
struct Dialogo {
    QByteArray comando;
    QByteArray rifiuto;
    QByteArray comandoRifiutato;
};

// The data has no terminating zero, hence the explicit length. Only protocol lines count: a sent
// line becomes the current command, and a reply starting with 4 or 5 is stored with that command.
// Later positive replies leave the stored refusal alone.
int osserva(CURL *, curl_infotype tipo, char *dati, size_t n, void *userdata) {
    auto *d = static_cast<Dialogo *>(userdata);
    const QByteArray riga = QByteArray(dati, qsizetype(n)).trimmed();
    if (tipo == CURLINFO_HEADER_OUT) {
        d->comando = riga;
    } else if (tipo == CURLINFO_HEADER_IN && (riga.startsWith('4') || riga.startsWith('5'))) {
        d->rifiuto = riga;
        d->comandoRifiutato = d->comando;
    }
    return 0;
}

struct Avanzamento {
    const ProgressoInvio *progresso;
    qint64 totale;
    InterruzioneInvio *interruzione;
};

// A nonzero return makes libcurl end with CURLE_ABORTED_BY_CALLBACK, the code InviaEmailSMTP takes
// as a cancellation. The stop flag is looked at first, so a stopped send no longer calls the
// progress function.
int avanza(void *userdata, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow) {
    auto *a = static_cast<Avanzamento *>(userdata);
    if (a->interruzione && a->interruzione->interrotta())
        return 1;
    if (a->progresso && *a->progresso && !(*a->progresso)(qint64(ulnow), a->totale))
        return 1; // cancels the transfer
    return 0;
}

// Opens the socket in libcurl's place so that it can be registered. If the stop came first,
// registration is refused and the socket is closed here, since libcurl never receives it.
curl_socket_t apriSocket(void *userdata, curlsocktype, curl_sockaddr *a) {
    const curl_socket_t s = socket(a->family, a->socktype | SOCK_CLOEXEC, a->protocol);
    if (s != CURL_SOCKET_BAD && !static_cast<InterruzioneInvio *>(userdata)->apri(s)) {
        close(s);
        return CURL_SOCKET_BAD;
    }
    return s;
}

// The socket leaves the list before it is closed: the system may reuse the number at once, and
// interrompi would then shut a descriptor that belongs to something else.
int chiudiSocket(void *userdata, curl_socket_t s) {
    static_cast<InterruzioneInvio *>(userdata)->chiudi(s);
    return close(s);
}

// Accepts 1 to 65535, with blanks around it; "0", "70000" and "abc" are refused. The parsed number
// is written even on refusal, so callers must check the result first.
bool portaNumerica(const QString &porta, int *valore = nullptr) {
    bool ok = false;
    const int p = porta.trimmed().toInt(&ok);
    if (valore)
        *valore = p;
    return ok && p > 0 && p < 65536;
}

} // namespace

void InterruzioneInvio::interrompi() {
    std::lock_guard<std::mutex> l(m_mutex);
    m_interrotta = true;
    // Shut, not closed: the descriptor stays libcurl's until it closes it.
    for (int s : m_socket)
        shutdown(s, SHUT_RDWR);
}

bool InterruzioneInvio::interrotta() const {
    std::lock_guard<std::mutex> l(m_mutex);
    return m_interrotta;
}

// The flag test and the append share one lock, so a concurrent interrompi either finds the socket
// in the list or makes this call refuse it.
bool InterruzioneInvio::apri(int socket) {
    std::lock_guard<std::mutex> l(m_mutex);
    if (m_interrotta)
        return false;
    m_socket.append(socket);
    return true;
}

void InterruzioneInvio::chiudi(int socket) {
    std::lock_guard<std::mutex> l(m_mutex);
    m_socket.removeOne(socket);
}

ImpostazioniSMTP LeggiImpostazioniSMTP(vlt::db::Connection &conn) {
    ImpostazioniSMTP s;
    s.Server = testoOpzione(conn, "SMTP").trimmed();
    s.Porta = testoOpzione(conn, "PortaSMTP");
    s.Utente = testoOpzione(conn, "UserNameSMTP");
    s.Password = testoOpzione(conn, "PasswordSMTP");
    const QVariant ssl = DLookup(conn, QStringLiteral("SSL"), kOpzioni);
    // A null option counts as off, any nonzero number as on.
    s.SSL = !ssl.isNull() && ssl.toInt() != 0;
    return s;
}

QString UrlSMTP(const ImpostazioniSMTP &s) {
    int porta = 0;
    const bool conPorta = portaNumerica(s.Porta, &porta);
    const bool implicito = s.SSL && conPorta && porta == s.PortaTLSImplicito;
    QString host = s.Server.trimmed();
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        host = QLatin1Char('[') + host + QLatin1Char(']'); // an IPv6 address
    QString url = (implicito ? QStringLiteral("smtps://") : QStringLiteral("smtp://")) + host;
    if (conPorta)
        url += QLatin1Char(':') + QString::number(porta);
    return url;
}

EsitoSMTP InviaMessaggioSMTP(const ImpostazioniSMTP &s, const QString &mittente, const QString &destinatario,
                             const QByteArray &messaggio, const ProgressoInvio &progresso,
                             InterruzioneInvio *interruzione) {
    avviaCurl();
    EsitoSMTP esito;
    CURL *curl = curl_easy_init();
    if (!curl) {
        esito.codice = CURLE_FAILED_INIT;
        esito.descrizione = QString::fromUtf8(curl_easy_strerror(CURLE_FAILED_INIT));
        return esito;
    }
    // With either one empty there is no login, and encryption is then required only by the SSL
    // setting.
    const bool autentica = !s.Utente.isEmpty() && !s.Password.isEmpty();
    const QByteArray url = UrlSMTP(s).toUtf8();
    const QByteArray from = '<' + mittente.toUtf8() + '>';
    const QByteArray rcpt = '<' + destinatario.toUtf8() + '>';
    const QByteArray utente = s.Utente.toUtf8();
    QByteArray password = s.Password.toUtf8();
    const QByteArray ca = s.FileCertificati.toLocal8Bit();
    // libcurl writes here during the transfer, so the buffer must live until the handle is cleaned
    // up. It starts empty, which later tells whether there is a detailed text.
    char errore[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // Keeps libcurl from using signals for its timeouts, which would be unsuitable in a program
    // with several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errore);
    // Encryption: implicit on smtps://; otherwise STARTTLS is required when
    // SSL is on, and whenever credentials would go over the connection.
    if (s.SSL || autentica)
        curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ca.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
    if (autentica) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, utente.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(s.SecondiConnessione));
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(s.SecondiRisposta));
    // Together with the next option: less than 1 byte a second for SecondiRisposta seconds ends
    // the transfer as timed out.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(s.SecondiRisposta));
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    // libcurl keeps the pointer to this list without copying it, so it is freed only after the
    // transfer.
    curl_slist *rcpts = curl_slist_append(nullptr, rcpt.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpts);

    Lettura lettura{&messaggio};
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, leggi);
    curl_easy_setopt(curl, CURLOPT_READDATA, &lettura);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(messaggio.size()));
    Avanzamento avanzamento{&progresso, messaggio.size(), interruzione};
    if (interruzione) {
        curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, apriSocket);
        curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, interruzione);
        curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, chiudiSocket);
        curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, interruzione);
    }
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, avanza);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &avanzamento);
    // Progress is off by default, and avanza would not be called without this.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    Dialogo dialogo;
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, osserva);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &dialogo);
    // The debug function is called only in verbose mode; without it dialogo would stay empty.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);

    CURLcode rc = curl_easy_perform(curl);
    // A shut connection fails in its own way; the user stopped it.
    if (rc != CURLE_OK && interruzione && interruzione->interrotta())
        rc = CURLE_ABORTED_BY_CALLBACK;
    esito.codice = int(rc);
    if (rc != CURLE_OK) {
        long risposta = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &risposta);
        curl_off_t connesso = 0;
        curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connesso);
        // A timeout counts as an unreachable server only when the connect time is still 0; one
        // that comes after connecting is an ordinary failure.
        esito.connessione = rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_COULDNT_CONNECT ||
                            (rc == CURLE_OPERATION_TIMEDOUT && connesso == 0);
        esito.descrizione = QString::fromUtf8(errore[0] ? errore : curl_easy_strerror(rc));
        // The stored line is used only if it carries the final response code: with 550, a refusal
        // starting "550" replaces libcurl's text. Otherwise the code is appended, as in " (550)".
        if (risposta >= 400 && dialogo.rifiuto.startsWith(QByteArray::number(qint64(risposta)))) {
            // A refusal in the server's words, naming the recipient it refused.
            esito.descrizione = QString::fromUtf8(dialogo.rifiuto);
            if (dialogo.comandoRifiutato.startsWith("RCPT"))
                esito.descrizione = destinatario + QStringLiteral(": ") + esito.descrizione;
        } else if (risposta > 0) {
            esito.descrizione += QStringLiteral(" (%1)").arg(risposta);
        }
    }
    curl_slist_free_all(rcpts);
    // Cleanup may still close the connection and call the callbacks, so interruzione and the local
    // structures they use must be alive here.
    curl_easy_cleanup(curl);
    password.fill('\0');
    return esito;
}

RisultatoInvioEmail InviaEmailSMTP(const ImpostazioniSMTP &s, const RichiestaInvioEmail &r,
                                   const ProgressoRecipienti &progresso, InterruzioneInvio *interruzione) {
    RisultatoInvioEmail risultato;
    risultato.Serviti = r.GiaServiti;
    QSet<QString> serviti;
    for (const QString &a : r.GiaServiti)
        serviti.insert(a.toLower());
    const QStringList destinatari = DividiDestinatari(r.Destinatari);
    const QString mittente = IndirizzoNudo(r.Mittente);
    for (int i = 0; i < destinatari.size(); ++i) {
        const QString &destinatario = destinatari.at(i);
        if (serviti.contains(destinatario.toLower()))
            continue;
        // Records the stop at the current recipient. With "a@x;b@x;c@x" failing at b@x, Fallito is
        // b@x and NonServiti holds b@x and c@x; passing Serviti as GiaServiti in the next try then
        // skips a@x.
        auto ferma = [&](const EsitoSMTP &e) {
            risultato.Fallito = destinatario;
            risultato.Esito = e;
            for (int j = i; j < destinatari.size(); ++j)
                if (!serviti.contains(destinatari.at(j).toLower()) &&
                    !risultato.NonServiti.contains(destinatari.at(j)))
                    risultato.NonServiti.append(destinatari.at(j));
        };
        // Composed anew for each recipient, because the To header names only that one. The invalid
        // date makes ComponiMessaggio use the current time.
        const MessaggioComposto m =
            ComponiMessaggio({r.Mittente, destinatario, r.Oggetto, r.Testo, r.Allegati, QDateTime()});
        // A bad address or an unreadable attachment stops the run before the server is contacted
        // for this recipient; those before it have already been sent. The code -1 marks a failure
        // outside libcurl.
        if (!m.ok()) {
            ferma({-1, false, m.errore});
            return risultato;
        }
        const EsitoSMTP e = InviaMessaggioSMTP(
            s, mittente, IndirizzoNudo(destinatario), m.bytes,
            [&](qint64 inviati, qint64 totale) {
                return !progresso || progresso(i, int(destinatari.size()), inviati, totale);
            },
            interruzione);
        if (!e.ok()) {
            risultato.annullato = e.codice == CURLE_ABORTED_BY_CALLBACK;
            ferma(e);
            // A cancellation is nobody's failure, so the name is cleared, but NonServiti keeps the
            // recipients still to be served.
            if (risultato.annullato)
                risultato.Fallito.clear();
            return risultato;
        }
        // Added at once, so the same text later in the list, in whatever letter case, is skipped.
        serviti.insert(destinatario.toLower());
        risultato.Serviti.append(destinatario);
    }
    return risultato;
}

// An unreachable server gets the two language texts; other failures show the code and description,
// so a failed composition reads "Err = -1" followed by its error text.
QString TestoErroreSMTP(const EsitoSMTP &e) {
    if (e.connessione)
        return LeggiStringaLingua(QStringLiteral("0534")) + QLatin1Char('\n') +
               LeggiStringaLingua(QStringLiteral("0535"));
    return QStringLiteral("InviaEmail \rErr = %1  %2").arg(e.codice).arg(e.descrizione);
}
