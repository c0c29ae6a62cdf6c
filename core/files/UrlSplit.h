#pragma once
// Splits a service address into its parts before a connection is opened by
// hand. The rules are our own, not those of QUrl: "s://h:81" keeps "h:81" as
// the host, and nothing is decoded, lower-cased or trimmed.

#include <QString>

struct ComponentiURL {
    QString Schema;
    QString Host;
    qint16 Porta = 0;
    QString Percorso;
    QString Query;
};

ComponentiURL ScomponiURL(const QString &url);
