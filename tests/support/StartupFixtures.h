#pragma once
// Small helpers of the start-up tests.

#include "platform/db/Connection.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// Stand-in schema with the tables the start-up road reads.
inline bool SchemaMinimoDiProva(vlt::db::Connection &c, QString *) {
    return c.exec("CREATE TABLE Protocolli (IDProtocollo INTEGER PRIMARY KEY)") &&
           c.exec("CREATE TABLE Pratiche (IDPratica TEXT PRIMARY KEY)") &&
           c.exec("CREATE TABLE Opzioni (LogOperazioniAbilitato INTEGER NOT NULL DEFAULT 0)") &&
           c.exec("INSERT INTO Opzioni (LogOperazioniAbilitato) VALUES (1)");
}

// The bytes of a file, to show it was left alone.
inline QByteArray ContenutoFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
