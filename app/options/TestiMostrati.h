#pragma once
// Texts a dialog writes when the user leaves them or closes it. Each is
// written only when it differs from what the dialog showed, and only while
// the stored value is still the one shown: a value another program stored
// meanwhile is named in one box and nothing is written. The refused text is
// not offered again until the user types it anew.

#include <QHash>
#include <QString>
#include <QVariant>

class QWidget;
namespace vlt::db {
class Connection;
}

class TestiMostrati {
public:
    // What the dialog shows now for the column.
    void mostra(const QString &colonna, const QString &testo);
    // The user typed in the column's box again.
    void riscritto(const QString &colonna) { m_rifiutati.remove(colonna); }
    // Writes valore (as testo reads) to the column of the row where says.
    // False when another program's value refused it (named in the box).
    bool scrivi(vlt::db::Connection &conn, const QString &tabella, const QString &dove,
                const QVariantList &parametri, const QString &colonna, const QString &testo,
                const QVariant &valore, const QString &didascalia, QWidget *finestra);

private:
    QHash<QString, QString> m_mostrati;  // by column
    QHash<QString, QString> m_rifiutati; // the text refused, by column
};
