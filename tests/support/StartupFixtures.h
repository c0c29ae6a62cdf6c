#pragma once
// Small helpers of the start-up tests.

#include "core/startup/Startup.h"
#include "platform/db/Connection.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

// The bytes of a file, to show it was left alone.
inline QByteArray ContenutoFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The connection a start-up test owns, as main() owns the program's; shutdown
// closes it. nuovaConnessione() replaces it, DB() is the current one, and
// rilasciaConnessione() lets it go (call it in cleanup, before the program's
// objects go away).
inline std::unique_ptr<vlt::db::Connection> &ConnessioneDiProva() {
    static std::unique_ptr<vlt::db::Connection> c;
    return c;
}
inline vlt::db::Connection &DB() {
    return *ConnessioneDiProva();
}
inline void nuovaConnessione() {
    ImpostaConnessioneDaChiudere(nullptr);
    ConnessioneDiProva() = std::make_unique<vlt::db::Connection>();
    ImpostaConnessioneDaChiudere(ConnessioneDiProva().get());
}
inline void rilasciaConnessione() {
    ImpostaConnessioneDaChiudere(nullptr);
    ConnessioneDiProva().reset();
}
