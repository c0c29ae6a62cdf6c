#pragma once
// A stand-in for the online notice board's service on loopback, for the
// tests of the publishing rules and dialogs. It reads each request raw: the
// head up to the empty line, then exactly Content-Length bytes, and never
// through a multipart parser (the upload's body is not standard multipart).

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

// One request as the test service read it off the wire.
struct Ricevuta {
    QByteArray metodo;
    QString percorso;
    QList<QPair<QString, QString>> valori; // decoded, in order
    QByteArray testa;
    QByteArray corpo;
};

// How the service answers one request.
struct Risposta {
    enum Modo { Subito, Lenta, Chiude, Muta, Divisa, NonTrovata };
    Modo modo = Subito;
    QByteArray corpo;
};

// A stand-in for the notice-board service on loopback. It reads each request
// raw: the head up to the empty line, then exactly Content-Length bytes.
class ServizioDiProva : public QObject {
public:
    std::function<Risposta(const Ricevuta &)> risponde;
    QList<Ricevuta> ricevute;
    int connessioni = 0;
    // Answers to GET requests keep the connection open, as a web server does.
    bool tieniAperta = false;

    ServizioDiProva() {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                ++connessioni;
                s->setParent(this);
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { leggi(s); });
            }
        });
    }
    QString base(const QString &percorso = {}) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(percorso);
    }
    quint16 porta() const { return m_server.serverPort(); }
    QStringList percorsi() const {
        QStringList r;
        for (const Ricevuta &x : ricevute)
            r << x.percorso;
        return r;
    }

private:
    void leggi(QTcpSocket *s) {
        QByteArray &buf = m_buffer[s];
        buf += s->readAll();
        const qsizetype fineTesta = buf.indexOf("\r\n\r\n");
        if (fineTesta < 0)
            return;
        const QByteArray testa = buf.left(fineTesta + 2);
        static const QRegularExpression lunghezza("Content-Length: (\\d+)\r\n",
                                                  QRegularExpression::CaseInsensitiveOption);
        const auto m = lunghezza.match(QString::fromLatin1(testa));
        const qsizetype attesi = m.hasMatch() ? m.captured(1).toLongLong() : 0;
        if (buf.size() < fineTesta + 4 + attesi)
            return;
        Ricevuta r;
        r.testa = testa;
        r.corpo = buf.mid(fineTesta + 4, attesi);
        buf.clear();
        const QList<QByteArray> riga = testa.left(testa.indexOf("\r\n")).split(' ');
        r.metodo = riga.value(0);
        const QByteArray bersaglio = riga.value(1);
        const qsizetype q = bersaglio.indexOf('?');
        r.percorso = QString::fromLatin1(q < 0 ? bersaglio : bersaglio.left(q));
        if (q >= 0)
            for (const QByteArray &coppia : bersaglio.mid(q + 1).split('&')) {
                const qsizetype u = coppia.indexOf('=');
                r.valori.append({QString::fromUtf8(QByteArray::fromPercentEncoding(coppia.left(u))),
                                 QString::fromUtf8(QByteArray::fromPercentEncoding(coppia.mid(u + 1)))});
            }
        ricevute << r;
        const Risposta a = risponde ? risponde(r) : Risposta{};
        const bool http = r.metodo == "GET";
        const bool aperta = http && tieniAperta;
        const QByteArray tutto =
            http ? "HTTP/1.1 " + QByteArray(a.modo == Risposta::NonTrovata ? "404 Not Found" : "200 OK") +
                       "\r\nContent-Type: text/plain\r\nConnection: " +
                       QByteArray(aperta ? "keep-alive" : "close") +
                       "\r\nContent-Length: " + QByteArray::number(a.corpo.size()) + "\r\n\r\n" + a.corpo
                 : a.corpo;
        QPointer<QTcpSocket> p(s);
        switch (a.modo) {
        case Risposta::Subito:
        case Risposta::NonTrovata:
            s->write(tutto);
            if (!aperta)
                s->disconnectFromHost();
            break;
        case Risposta::Lenta:
            QTimer::singleShot(1500, this, [p, tutto] {
                if (p) {
                    p->write(tutto);
                    p->disconnectFromHost();
                }
            });
            break;
        case Risposta::Chiude:
            s->abort();
            break;
        case Risposta::Muta:
            break;
        case Risposta::Divisa:
            s->write(tutto.left(tutto.size() / 2));
            s->flush();
            QTimer::singleShot(50, this, [p, tutto] {
                if (p) {
                    p->write(tutto.mid(tutto.size() / 2));
                    p->disconnectFromHost();
                }
            });
            break;
        }
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffer;
};

// The file part of an upload body, checked against the head's boundary.
inline QByteArray parteFile(const Ricevuta &r) {
    const qsizetype b = r.testa.indexOf("boundary=");
    if (b < 0 || !r.testa.contains("Content-Type: multipart/form-data, boundary="))
        return "<no boundary>";
    const QByteArray confine = r.testa.mid(b + 9, r.testa.indexOf("\r\n", b) - b - 9);
    if (!r.corpo.startsWith("--" + confine + "\r\n") || !r.corpo.endsWith("\r\n--" + confine + "--"))
        return "<bad frame>";
    const QByteArray inizio = "Content-Type: application/octet-stream\r\n\r\n";
    const qsizetype i = r.corpo.indexOf(inizio);
    const qsizetype da = i + inizio.size();
    return r.corpo.mid(da, r.corpo.size() - da - confine.size() - 6);
}
