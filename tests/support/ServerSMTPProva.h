#pragma once
// The loopback SMTP server the mail tests start (smtp_test_server.py beside
// this file) and a throw-away certificate for its TLS.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

inline QString python() {
    // Debian's interpreter, where the server's library is installed.
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                 : QStringLiteral("python3");
}

// A throw-away authority: a self-signed certificate for 127.0.0.1.
inline bool creaCertificato(const QString &cert, const QString &key) {
    QProcess p;
    p.start(QStringLiteral("openssl"),
            {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "2",
             "-subj", "/CN=localhost", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"});
    return p.waitForFinished(30000) && p.exitCode() == 0;
}

// The loopback server the test starts, stopped with the fixture.
struct Server {
    QProcess p;
    QTemporaryDir out;
    int porta = 0;
    ~Server() {
        p.kill();
        p.waitForFinished(3000);
    }
    bool avvia(const QString &modo, const QString &cert = {}, const QString &key = {},
               const QString &utente = {}, const QString &password = {}, bool trattiene = false) {
        QStringList args{QStringLiteral("-W"),
                         QStringLiteral("ignore"),
                         QStringLiteral(VELTRONA_SOURCE_DIR "/tests/support/smtp_test_server.py"),
                         QStringLiteral("--mode"),
                         modo,
                         QStringLiteral("--out"),
                         out.path()};
        if (!cert.isEmpty())
            args << "--cert" << cert << "--key" << key;
        if (!utente.isEmpty())
            args << "--user" << utente << "--password" << password;
        if (trattiene)
            args << "--hold"; // takes the message data and never answers it
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(python(), args);
        QElapsedTimer t;
        t.start();
        QByteArray letto;
        while (t.elapsed() < 15000 && p.state() != QProcess::NotRunning) {
            p.waitForReadyRead(200);
            letto += p.readAllStandardOutput();
            const int i = letto.indexOf("READY ");
            if (i >= 0 && letto.indexOf('\n', i) > 0) {
                porta = letto.mid(i + 6, letto.indexOf('\n', i) - i - 6).trimmed().toInt();
                return porta > 0;
            }
        }
        return false;
    }
    // Waits up to ms for the server to hold a connection (smtp_test_server.py);
    // safe from another thread.
    bool trattiene(int ms) const {
        QElapsedTimer t;
        t.start();
        while (!QFileInfo::exists(out.filePath(QStringLiteral("held")))) {
            if (t.elapsed() > ms)
                return false;
            QThread::msleep(5);
        }
        return true;
    }
    int conta() const { return QDir(out.path()).entryList({QStringLiteral("*.eml")}).size(); }
    QByteArray messaggio(int n) const {
        QFile f(out.filePath(QStringLiteral("%1.eml").arg(n)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList busta(int n) const {
        QFile f(out.filePath(QStringLiteral("%1.env").arg(n)));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};
