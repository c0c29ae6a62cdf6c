/*
 * Speaks to the web service of the online noticeboard: it reads the settings, builds the request
 * addresses and the upload bytes, exchanges them and picks the answers apart. In ServizioAlbo,
 * Interroga goes through the network manager, while InviaFile and InterrogaUnaVolta go through
 * scambia, which uses a socket of its own. Both ways wait in attendi, a nested event loop that
 * ends with an answer, an error, the deadline or Annulla. m_attesa points to the running loop and
 * admits one request at a time; m_annullato turns away later ones. Answers are texts of fields
 * separated by ";", read with RispostaInizia and CampoRisposta.
 */
#include "core/noticeboard/AlboPretorio.h"

#include "core/database/DataAccess.h"
#include "core/files/RawFileNames.h"
#include "core/files/UrlSplit.h"
#include "core/text/Language.h"
#include "platform/settings/Settings.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QSslSocket>
#include <QStringDecoder>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace {
// An answer longer than this is no answer of the service.
constexpr qint64 kRispostaMassima = 64 * 1024;

// The blank counts too: it separates the parts of an HTTP request line, so one inside a path would
// cut the path short.
bool haCaratteriDiControllo(const QString &t) {
    for (const QChar c : t)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char(' '))
            return true;
    return false;
}
// The account code travels in the query: an error text shows the address without it.
QString senzaQuery(QString testo, const QUrl &u) {
    const QString breve = u.adjusted(QUrl::RemoveQuery).toString();
    // An error text may quote the address in any of these spellings, so each is looked for.
    for (const QString &forma : {u.toString(), u.toString(QUrl::FullyEncoded), u.toDisplayString()})
        testo.replace(forma, breve);
    return testo;
}

// An HTTP answer as it came off the wire.
struct RispostaHttp {
    int stato = 0; // 0: no status line
    QByteArray motivo, posizione, corpo;
    bool haLunghezza = false; // Content-Length given
    bool intera = false;      // the head ended, and the body is as long as it said
};

// Also called on an answer still arriving: until the blank line after the head is there, it
// returns stato 0 and intera false.
RispostaHttp leggiRispostaHttp(const QByteArray &dati) {
    RispostaHttp r;
    const qsizetype fine = dati.indexOf("\r\n\r\n");
    if (!dati.startsWith("HTTP/") || fine < 0)
        return r;
    const QList<QByteArray> righe = dati.left(fine).split('\n');
    const QList<QByteArray> stato = righe.value(0).trimmed().split(' ');
    bool ok = false;
    r.stato = stato.value(1).toInt(&ok);
    if (!ok)
        r.stato = 0;
    // For "HTTP/1.1 404 Not Found" this skips 8 + 3 characters and two blanks, which leaves "Not
    // Found".
    r.motivo = righe.value(0).trimmed().mid(stato.value(0).size() + stato.value(1).size() + 2);
    r.corpo = dati.mid(fine + 4);
    r.intera = true;
    for (qsizetype i = 1; i < righe.size(); ++i) {
        const QByteArray riga = righe[i].trimmed();
        const qsizetype dp = riga.indexOf(':');
        const QByteArray nome = riga.left(dp).trimmed().toLower(), valore = riga.mid(dp + 1).trimmed();
        // Lines without a colon, or with nothing before it, are no header and are passed over.
        if (dp <= 0)
            continue;
        if (nome == "location") {
            r.posizione = valore;
        } else if (nome == "content-length") {
            const qint64 n = valore.toLongLong(&ok);
            r.haLunghezza = ok;
            // With a length of 10, a body of 7 bytes is not yet whole and one of 12 is cut to 10.
            // Without this header intera stays true and haLunghezza false, so the reader has to
            // wait for the close.
            r.intera = ok && r.corpo.size() >= n;
            if (r.intera)
                r.corpo.truncate(n);
        }
    }
    return r;
}
} // namespace

ImpostazioniAlbo LeggiImpostazioniAlbo(vlt::db::Connection &conn) {
    ImpostazioniAlbo imp;
    imp.IndirizzoBase = Nz(DLookup(conn, QStringLiteral("URLAdminAlboPretorio"), QStringLiteral("Opzioni")))
                            .toString()
                            .trimmed();
    imp.CodiceEnte =
        Nz(DLookup(conn, QStringLiteral("CodiceEnteAlboPretorio"), QStringLiteral("Opzioni"))).toString();
    bool ok = false;
    const int secondi =
        vlt::settings::machineValue(QStringLiteral("AlboPretorio"), QStringLiteral("AttesaMassima"))
            .toInt(&ok);
    // A missing, unreadable, zero or negative value leaves the default wait in place; 30 becomes
    // 30000 ms.
    if (ok && secondi > 0)
        imp.AttesaMassimaMs = secondi * 1000;
    return imp;
}

// Whatever this accepts is used as the plain beginning of the request addresses, so blanks and
// control characters are refused even where the URL parser would take them.
bool IndirizzoBaseValido(const QString &base) {
    const QUrl u(base, QUrl::StrictMode);
    const QString schema = u.scheme().toLower();
    return u.isValid() && !u.host().isEmpty() &&
           (schema == QLatin1String("http") || schema == QLatin1String("https")) &&
           !haCaratteriDiControllo(base);
}

// Text is joined as it stands: percorso must bring its own leading "/". Only the values are
// encoded, as UTF-8; {a, "x y"}, {b, "1&2"} gives "?a=x%20y&b=1%262".
QString ComponiIndirizzo(const QString &base, const QString &percorso, const ValoriQuery &valori) {
    QString r = base + percorso;
    for (qsizetype i = 0; i < valori.size(); ++i) {
        r += QLatin1Char(i == 0 ? '?' : '&');
        r += valori[i].first + QLatin1Char('=') +
             QString::fromLatin1(QUrl::toPercentEncoding(valori[i].second));
    }
    return r;
}

// Applied before the percent encoding, so the service still finds these marks after decoding:
// "A&B?" is sent as "A__e__B__pi__".
QString SostituisciCaratteriAlbo(const QString &testo) {
    QString t = testo;
    t.replace(QLatin1Char('&'), QLatin1String("__e__"));
    t.replace(QLatin1Char('?'), QLatin1String("__pi__"));
    return t;
}

QString IndirizzoPubblicazioneEsistente(const ImpostazioniAlbo &imp, int IDProtocollo) {
    return ComponiIndirizzo(imp.IndirizzoBase, QStringLiteral("/PubblicazioneEsistente.asp"),
                            {{QStringLiteral("IDProtocollo"), QString::number(IDProtocollo)},
                             {kParametroCodiceEnte, imp.CodiceEnte}});
}

QString IndirizzoTipologiaEsistente(const ImpostazioniAlbo &imp, const QString &tipologia) {
    return ComponiIndirizzo(
        imp.IndirizzoBase, QStringLiteral("/TipologiaEsistente.asp"),
        {{QStringLiteral("Tipologia"), tipologia}, {kParametroCodiceEnte, imp.CodiceEnte}});
}

QString IndirizzoAggiungiTipologia(const ImpostazioniAlbo &imp, const QString &tipologia) {
    return ComponiIndirizzo(
        imp.IndirizzoBase, QStringLiteral("/AggiungiTipologiaDaRemoto.asp"),
        {{QStringLiteral("Tipologia"), tipologia}, {kParametroCodiceEnte, imp.CodiceEnte}});
}

QString IndirizzoRiceviDati(const ImpostazioniAlbo &imp, const VoceAlbo &voce,
                            const DatiPubblicazione &dati) {
    // The subject is cut to 254 characters before the marks go in, so a full one holding a single
    // "&" is sent with 258.
    return ComponiIndirizzo(
        imp.IndirizzoBase, QStringLiteral("/ricevi-dati.asp"),
        {{QStringLiteral("Mittente"), SostituisciCaratteriAlbo(voce.MittenteDestinatario)},
         {QStringLiteral("Descrizione"), SostituisciCaratteriAlbo(voce.Oggetto.left(254))},
         {QStringLiteral("DataInizio"), dati.DataInizio},
         {QStringLiteral("DataFine"), dati.DataFine},
         {QStringLiteral("IDTipologia"), dati.IDTipologia},
         {QStringLiteral("NumFile"), QString::number(dati.NumFile)},
         {kParametroCodiceEnte, imp.CodiceEnte},
         {QStringLiteral("IDProtocollo"), QString::number(voce.IDProtocollo)}});
}

QString IndirizzoMettiOnLine(const ImpostazioniAlbo &imp, const QString &IDPubblicazione) {
    return ComponiIndirizzo(imp.IndirizzoBase, QStringLiteral("/MettiOnLinePubblicazione.asp"),
                            {{QStringLiteral("IDPubblicazione"), IDPubblicazione}});
}

QString IndirizzoEliminaPubblicazione(const ImpostazioniAlbo &imp, const QString &IDPubblicazione) {
    return ComponiIndirizzo(
        imp.IndirizzoBase, QStringLiteral("/EliminaPubblicazioneDaRemoto.asp"),
        {{kParametroCodiceEnte, imp.CodiceEnte}, {QStringLiteral("IDPubblicazione"), IDPubblicazione}});
}

QString IndirizzoDettaglioPubblicazione(const ImpostazioniAlbo &imp, const QString &IDPubblicazione) {
    return ComponiIndirizzo(imp.IndirizzoBase, QStringLiteral("/dettaglio-pubblicazione.asp"),
                            {{QStringLiteral("IDPubblicazione"), IDPubblicazione}});
}

QString IndirizzoUpload(const ImpostazioniAlbo &imp, const QString &IDPubblicazione) {
    return ComponiIndirizzo(imp.IndirizzoBase, QStringLiteral("/SalvaNewAllegato.asp"),
                            {{QStringLiteral("IDPubblicazione"), IDPubblicazione}});
}

QString TestoRisposta(const QByteArray &corpo) {
    // Whether Qt knows this code page depends on how it was built. Latin-1 differs from it in the
    // bytes 0x80 to 0x9F, where windows-1252 has the euro sign and the curly quotes.
    QStringDecoder d("windows-1252");
    if (d.isValid())
        return d.decode(corpo);
    return QString::fromLatin1(corpo);
}

bool RispostaInizia(const QString &risposta, const QString &token) {
    return risposta.startsWith(token, Qt::CaseSensitive);
}

// n counts from 1: of "OK;123" field 2 is "123". Outside the range the result is empty, the same
// as for an empty field.
QString CampoRisposta(const QString &risposta, int n) {
    const QStringList campi = risposta.split(QLatin1Char(';'));
    return n >= 1 && n <= campi.size() ? campi[n - 1] : QString();
}

bool ErroreAlboInParoleProprie(const QString &errore) {
    const QString scaduta = LeggiStringaLingua(QStringLiteral("AB06"));
    // The timeout text carries a number of seconds that varies, so just the part before "[S]" can
    // be compared. Without "[S]" in the text, left(-1) gives the whole of it.
    const QString capo = scaduta.left(scaduta.indexOf(QLatin1String("[S]")));
    // Every text starts with an empty one, so a message beginning with "[S]" must not be compared
    // this way.
    if (!capo.isEmpty() && errore.startsWith(capo))
        return true;
    for (const char *chiave : {"AB07", "AB08", "AB09", "AB10"})
        if (errore == LeggiStringaLingua(QLatin1String(chiave)))
            return true;
    return false;
}

// Compared with '0' to '9' because QChar::isDigit also accepts the digits of other scripts. A
// number of 18 digits fits a signed 64-bit integer.
bool IdentificativoValido(const QString &id) {
    if (id.isEmpty() || id.size() > 18)
        return false;
    for (const QChar c : id)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

IndirizzoUploadDiviso DividiIndirizzoUpload(const QString &indirizzo) {
    IndirizzoUploadDiviso r;
    const ComponentiURL c = ScomponiURL(indirizzo);
    r.Tls = c.Schema.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    r.Host = c.Host;
    r.Percorso = c.Percorso;
    r.Query = c.Query;
    // The general splitter keeps ports to 16 signed bits; a service may listen
    // above 32767, and a port written but not understood must not become 80.
    QString resto = indirizzo.mid(c.Schema.isEmpty() ? 0 : c.Schema.size() + 3);
    const qsizetype duePunti = resto.indexOf(QLatin1Char(':'));
    const qsizetype barra = resto.indexOf(QLatin1Char('/'));
    // The colon must come before the first "/"; one in the path or the query is no port.
    // "host:40000/x" gives 40000, "host:/x" falls through to the default port, and "host:70000/x"
    // is refused.
    if (duePunti >= 0 && barra > duePunti) {
        const QString testoPorta = resto.mid(duePunti + 1, barra - duePunti - 1);
        bool ok = false;
        const uint porta = testoPorta.toUInt(&ok);
        if (!testoPorta.isEmpty() && (!ok || porta == 0 || porta > 65535)) {
            r.Errore = LeggiStringaLingua(QStringLiteral("AB09"));
            return r;
        }
        r.Porta = quint16(porta);
    }
    if (r.Host.isEmpty()) {
        r.Errore = QStringLiteral("Invalid Host");
        return r;
    }
    // These parts are written unencoded into the request line and the Host header, where a line
    // break or a blank would end the field early.
    if (haCaratteriDiControllo(r.Host) || haCaratteriDiControllo(r.Percorso) ||
        haCaratteriDiControllo(r.Query) || r.Host.contains(QLatin1Char(':'))) {
        r.Errore = QStringLiteral("Invalid Host");
        return r;
    }
    // 0 stands for no port written; a written 0 was refused above.
    if (r.Porta == 0)
        r.Porta = r.Tls ? 443 : 80;
    // Set once every check has passed; the early returns leave it alone, and scambia reports their
    // Errore instead of connecting.
    r.Valido = true;
    return r;
}

QString GeneraStringaCasuale(int lunghezza) {
    static const char kCaratteri[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    QString r;
    r.reserve(lunghezza);
    // 62 is the number of characters in kCaratteri without its closing zero; the two must change
    // together.
    for (int i = 0; i < lunghezza; ++i)
        r += QLatin1Char(kCaratteri[QRandomGenerator::global()->bounded(62)]);
    return r;
}

QByteArray LeggiFileBinario(const QString &percorso) {
    QFile f;
    // An empty result stands for a file that cannot be opened as well as for an empty one.
    if (!openRaw(f, percorso, QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QByteArray CreaRichiestaUpload(const QByteArray &contenuto, const IndirizzoUploadDiviso &parti,
                               const QString &nomeParte, const QString &nomeFile,
                               const QString &tipoContenuto) {
    // The boundary must not occur in the file. The content is not searched for it; 32 random
    // characters make a match practically impossible.
    const QByteArray b = GeneraStringaCasuale(32).toLatin1();
    const QByteArray crlf("\r\n");
    // The service's form reads these five fields run together on one line.
    static const char *const kCampi[][2] = {{"txtMittente", "xxx"},
                                            {"txtDescrizione", "yyy"},
                                            {"cmbTipologia", "2"},
                                            {"txtDataInizio", "01/07/2010"},
                                            {"txtDataFine", "01/08/2010"}};
    // The body is built before the head, because Content-Length needs its final size in bytes,
    // after names and types have become UTF-8.
    QByteArray corpo = "--" + b + crlf;
    for (const auto &campo : kCampi)
        corpo += QByteArray("Content-Disposition: form-data; name=\"") + campo[0] + "\"" + campo[1] + " " +
                 QByteArray(29, '-') + "7da2531b81102 ";
    corpo += "Content-Disposition: form-data; name=\"" + nomeParte.toUtf8() + "\"; filename=\"" +
             nomeFile.toUtf8() + "\"" + crlf;
    corpo += "Content-Type: " + tipoContenuto.toUtf8() + crlf + crlf;
    corpo += contenuto;
    // The line break before the closing boundary belongs to the boundary, not to the file, so the
    // file's bytes arrive unchanged.
    corpo += crlf + "--" + b + "--";

    QByteArray testa = "POST " + parti.Percorso.toUtf8() + "?" + parti.Query.toUtf8() + " HTTP/1.0" + crlf;
    testa += "Host: " + parti.Host.toUtf8() + crlf;
    testa += "Content-Type: multipart/form-data, boundary=" + b + crlf;
    testa += "Content-Length: " + QByteArray::number(corpo.size()) + crlf;
    testa += crlf;
    return testa + corpo;
}

// rete is held by reference and has to outlive this object.
ServizioAlbo::ServizioAlbo(QNetworkAccessManager &rete, int attesaMassimaMs, QObject *parent)
    : QObject(parent), m_rete(rete), m_attesaMs(attesaMassimaMs) {}

ServizioAlbo::~ServizioAlbo() {
    if (m_attesa)
        m_attesa->quit();
}

void ServizioAlbo::Annulla() {
    // Set before the loop is stopped: it also turns away the next call of attendi, so the
    // redirects in InterrogaUnaVolta do not go on after a cancel.
    m_annullato = true;
    if (m_attesa)
        m_attesa->quit();
}

// Runs one exchange to its end while the window stays alive. avvia starts it and connects its
// signals to the loop; the handlers store the outcome and quit the loop.
EsitoRichiesta ServizioAlbo::attendi(const std::function<void(QEventLoop &, EsitoRichiesta &)> &avvia) {
    EsitoRichiesta esito;
    // The nested loop lets user events through, so a second request can be asked for while one
    // waits. It is answered as cancelled at once.
    if (m_annullato || m_attesa) {
        esito.stato = EsitoRichiesta::Annullata;
        return esito;
    }
    QEventLoop ciclo;
    m_attesa = &ciclo;
    bool finita = false;
    QTimer scadenza;
    scadenza.setSingleShot(true);
    QObject::connect(&scadenza, &QTimer::timeout, &ciclo, [&] {
        if (!finita) {
            esito.stato = EsitoRichiesta::Scaduta;
            // Rounded up to whole seconds: 1500 ms is shown as 2, 30000 ms as 30.
            esito.errore = LeggiStringaLingua(QStringLiteral("AB06"))
                               .replace(QLatin1String("[S]"), QString::number((m_attesaMs + 999) / 1000));
        }
        ciclo.quit();
    });
    QElapsedTimer trascorso;
    trascorso.start();
    QTimer secondi;
    secondi.setInterval(1000);
    // The time comes from the clock and not from counting ticks, so late or skipped ticks do not
    // make the shown seconds lag.
    QObject::connect(&secondi, &QTimer::timeout, this,
                     [&] { emit SecondoDiAttesa(int(qRound(trascorso.elapsed() / 1000.0))); });
    // Until an outcome is stored, Annullata also means "still open". The handlers test for it so
    // that the first outcome stays, and a loop ended by Annulla leaves it as the result.
    esito.stato = EsitoRichiesta::Annullata;
    avvia(ciclo, esito);
    // avvia may have settled the request already, for instance on a bad address. A quit sent
    // before exec has no effect, so waiting then would last until the deadline.
    if (esito.stato == EsitoRichiesta::Annullata && !m_annullato) {
        scadenza.start(m_attesaMs);
        secondi.start();
        ciclo.exec();
    }
    finita = true;
    // The loop is about to be destroyed: Annulla must no longer reach it, and the next request may
    // start.
    m_attesa = nullptr;
    return esito;
}

EsitoRichiesta ServizioAlbo::Interroga(const QString &indirizzo) {
    QNetworkReply *risposta = nullptr;
    EsitoRichiesta esito = attendi([&](QEventLoop &ciclo, EsitoRichiesta &e) {
        QNetworkRequest rq{QUrl(indirizzo, QUrl::StrictMode)};
        // The questions are about the present state of the service, so a cached answer is of no
        // use.
        rq.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        // Redirects are followed, but not from https to http.
        rq.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        if (!rq.url().isValid()) {
            e.stato = EsitoRichiesta::Errore;
            e.errore = LeggiStringaLingua(QStringLiteral("AB09"));
            return;
        }
        risposta = m_rete.get(rq);
        QObject::connect(risposta, &QNetworkReply::readyRead, &ciclo, [&e, &ciclo, risposta] {
            // Nothing is read before the end, so the bytes waiting are the whole body so far.
            // Stopping here keeps an endless answer from filling memory.
            if (risposta->bytesAvailable() + risposta->pos() > kRispostaMassima) {
                e.stato = EsitoRichiesta::Errore;
                e.errore = LeggiStringaLingua(QStringLiteral("AB08"));
                ciclo.quit();
            }
        });
        QObject::connect(risposta, &QNetworkReply::finished, &ciclo, [&e, &ciclo, risposta] {
            // An outcome already stored, such as an answer that was too long, must not be replaced
            // by the state of the ended reply.
            if (e.stato != EsitoRichiesta::Annullata) {
                ciclo.quit();
                return;
            }
            if (risposta->error() != QNetworkReply::NoError) {
                e.stato = EsitoRichiesta::Errore;
                e.errore = senzaQuery(risposta->errorString(), risposta->url());
            } else {
                e.stato = EsitoRichiesta::Risposta;
                e.testo = TestoRisposta(risposta->read(kRispostaMassima));
            }
            ciclo.quit();
        });
    });
    // Null when the address was refused before sending. Otherwise the signals are cut before
    // abort, which can emit finished when e and ciclo are gone; abort itself stops a transfer left
    // running by a timeout or a cancel.
    if (risposta) {
        risposta->disconnect();
        risposta->abort();
        risposta->deleteLater();
    }
    return esito;
}

EsitoRichiesta ServizioAlbo::InviaFile(const IndirizzoUploadDiviso &parti, const QByteArray &richiesta) {
    QByteArray ricevuti;
    // With httpIntero false the first bytes to arrive count as the answer, and testo holds them as
    // received, with any status line still in front.
    EsitoRichiesta esito = scambia(parti, richiesta, false, &ricevuti);
    if (esito.ok())
        esito.testo = TestoRisposta(ricevuti.left(kRispostaMassima));
    return esito;
}

// Sends a GET through scambia, on a new socket for each hop and with the request written once. The
// deadline starts anew at each hop.
EsitoRichiesta ServizioAlbo::InterrogaUnaVolta(const QString &indirizzo) {
    QString attuale = indirizzo;
    for (int salti = 0;; ++salti) {
        const IndirizzoUploadDiviso parti = DividiIndirizzoUpload(attuale);
        EsitoRichiesta esito;
        if (!parti.Valido) {
            esito.errore = LeggiStringaLingua(QStringLiteral("AB09"));
            return esito;
        }
        // The Host header names the port only when it is not the usual one of the scheme.
        const bool portaSolita = parti.Porta == (parti.Tls ? 443 : 80);
        // HTTP/1.0 with "Connection: close" asks the service to end its answer by closing, so a
        // body without Content-Length still has a clear end, and chunked bodies, which came with
        // 1.1, are not expected.
        const QByteArray richiesta = "GET " +
                                     (parti.Percorso.isEmpty() ? QByteArray("/") : parti.Percorso.toUtf8()) +
                                     (parti.Query.isEmpty() ? QByteArray() : "?" + parti.Query.toUtf8()) +
                                     " HTTP/1.0\r\nHost: " + parti.Host.toUtf8() +
                                     (portaSolita ? QByteArray() : ":" + QByteArray::number(parti.Porta)) +
                                     "\r\nConnection: close\r\n\r\n";
        QByteArray ricevuti;
        esito = scambia(parti, richiesta, true, &ricevuti);
        if (!esito.ok())
            return esito;
        const RispostaHttp h = leggiRispostaHttp(ricevuti);
        const QUrl url(attuale);
        if (h.stato >= 200 && h.stato < 300 && h.intera) {
            esito.testo = TestoRisposta(h.corpo.left(kRispostaMassima));
            return esito;
        }
        esito.stato = EsitoRichiesta::Errore;
        // No readable status line, or a body shorter than announced: part of an answer must not
        // pass for a whole one.
        if (h.stato == 0 || !h.intera) {
            esito.errore = LeggiStringaLingua(QStringLiteral("AB07"));
            return esito;
        }
        // Location may be relative, so it is resolved against the address just asked.
        const QUrl dopo = url.resolved(QUrl(QString::fromLatin1(h.posizione), QUrl::StrictMode));
        const QString schema = dopo.scheme().toLower();
        // salti runs from 0 and 5 is refused, so at most five redirects are followed, six requests
        // in all. After a TLS hop only https is accepted, as in Interroga.
        if (h.stato >= 300 && h.stato < 400 && !h.posizione.isEmpty() && salti < 5 && dopo.isValid() &&
            (schema == QLatin1String("https") || (schema == QLatin1String("http") && !parti.Tls))) {
            attuale = dopo.toString(QUrl::FullyEncoded);
            continue;
        }
        // Both values go in with one call of arg: in two calls, a "%2F" inside the address would
        // have its "%2" taken for the second place.
        esito.errore = senzaQuery(QStringLiteral("Error transferring %1 - server replied: %2")
                                      .arg(url.toString(), QString::fromLatin1(h.motivo)),
                                  url);
        return esito;
    }
}

// One request and its answer over a plain or TLS socket. The bytes collect in *ricevuti;
// httpIntero decides whether the first of them are enough or a complete HTTP answer is awaited.
EsitoRichiesta ServizioAlbo::scambia(const IndirizzoUploadDiviso &parti, const QByteArray &richiesta,
                                     bool httpIntero, QByteArray *ricevuti) {
    // Held outside the lambda, because the socket has to live on while attendi waits.
    std::unique_ptr<QTcpSocket> socket;
    EsitoRichiesta esito = attendi([&](QEventLoop &ciclo, EsitoRichiesta &e) {
        if (!parti.Valido) {
            e.stato = EsitoRichiesta::Errore;
            e.errore = parti.Errore;
            return;
        }
        if (parti.Tls)
            socket = std::make_unique<QSslSocket>();
        else
            socket = std::make_unique<QTcpSocket>();
        QTcpSocket *s = socket.get();
        auto invia = [s, &richiesta] { s->write(richiesta); };
        if (parti.Tls) {
            auto *ssl = static_cast<QSslSocket *>(s);
            // Written after the handshake and not on connected, so the request goes out encrypted.
            // Certificate errors are not ignored here; they end in errorOccurred.
            QObject::connect(ssl, &QSslSocket::encrypted, &ciclo, invia);
            ssl->connectToHostEncrypted(parti.Host, parti.Porta);
        } else {
            QObject::connect(s, &QTcpSocket::connected, &ciclo, invia);
            s->connectToHost(parti.Host, parti.Porta);
        }
        // Closed by the service: with httpIntero, whatever came is the answer.
        auto chiusa = [&e, &ciclo, ricevuti, httpIntero, s] {
            // A close by the service arrives twice, as RemoteHostClosedError and as disconnected;
            // the first settles the outcome and the second stops here.
            if (e.stato != EsitoRichiesta::Annullata)
                return;
            *ricevuti += s->readAll();
            // A close without a single byte is an error in either mode. A body cut short passes
            // here and is caught by InterrogaUnaVolta through intera.
            if (httpIntero && !ricevuti->isEmpty()) {
                e.stato = EsitoRichiesta::Risposta;
            } else {
                e.stato = EsitoRichiesta::Errore;
                e.errore = LeggiStringaLingua(QStringLiteral("AB07"));
            }
            ciclo.quit();
        };
        QObject::connect(s, &QTcpSocket::readyRead, &ciclo, [&e, &ciclo, ricevuti, httpIntero, s] {
            *ricevuti += s->readAll();
            if (e.stato != EsitoRichiesta::Annullata)
                return;
            // Head and body together may reach 131072 bytes, twice the limit for the text, which
            // InterrogaUnaVolta then cuts to 65536.
            if (httpIntero && ricevuti->size() > 2 * kRispostaMassima) {
                e.stato = EsitoRichiesta::Errore;
                e.errore = LeggiStringaLingua(QStringLiteral("AB08"));
                ciclo.quit();
                return;
            }
            if (httpIntero) {
                // All bytes so far are parsed again on each arrival, because the head or the body
                // may come in several pieces.
                const RispostaHttp h = leggiRispostaHttp(*ricevuti);
                if (!h.intera || !h.haLunghezza)
                    return; // more to come, or the close ends it
            }
            e.stato = EsitoRichiesta::Risposta;
            ciclo.quit();
        });
        QObject::connect(s, &QTcpSocket::errorOccurred, &ciclo,
                         [&e, &ciclo, s, chiusa](QAbstractSocket::SocketError err) {
                             // For an HTTP/1.0 answer the close is the normal end, not a failure.
                             if (err == QAbstractSocket::RemoteHostClosedError)
                                 return chiusa();
                             if (e.stato != EsitoRichiesta::Annullata)
                                 return;
                             e.stato = EsitoRichiesta::Errore;
                             e.errore = s->errorString();
                             ciclo.quit();
                         });
        QObject::connect(s, &QTcpSocket::disconnected, &ciclo, chiusa);
    });
    // No socket exists when parti was not valid. disconnect here is QObject's and cuts the
    // signals, not the connection; it comes first because abort can emit disconnected.
    if (socket) {
        socket->disconnect();
        socket->abort();
    }
    return esito;
}
