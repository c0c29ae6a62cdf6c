#pragma once
// The installation-wide options: the one Opzioni row shared by every user and
// computer, the in-memory copies the running program reads, and the list
// layouts some options change. No window: the options dialog calls these.

#include <QString>
#include <QStringList>
#include <QVariant>

namespace vlt::db {
class Connection;
}

// The options the running program keeps in memory, named as their columns.
struct OpzioniProgramma {
    bool CreaCollegamentoVisibile = false;
    bool DataProtocolloNonSequenziale = false;
    bool AttivaNumProtocolloSecondario = false;
    bool AttivaNumPraticaSecondario = false;
    bool VisualizzaUltimoMese = false;
    bool RegistrazioneImpronta = false;
};

// The flag columns of Opzioni the options dialog edits, in its order.
const QStringList &ColonneFlagOpzioni();

// What the options dialog shows. The SMTP password is never read back: only
// whether one is stored.
struct ValoriOpzioni {
    QMap<QString, bool> flag; // by column name
    QString SMTP, PortaSMTP, UserNameSMTP;
    bool PasswordSMTPPresente = false;
    bool LogOperazioniAbilitato = false;
};

// Reads the row; a missing row or a failed read gives every option off.
ValoriOpzioni LeggiOpzioni(vlt::db::Connection &conn);
// Loads the in-memory copies from the row.
void CaricaOpzioniProgramma(vlt::db::Connection &conn, OpzioniProgramma &opzioni);
// Sets the in-memory copy of a column, when it has one.
void AggiornaOpzioneInMemoria(OpzioniProgramma &opzioni, const QString &colonna, bool valore);

// Writes one flag of the row. False when there is no row or the write failed.
bool ScriviFlagOpzione(vlt::db::Connection &conn, const QString &colonna, bool valore);
// Writes SMTP, PortaSMTP or UserNameSMTP: trimmed, Null when blank.
bool ScriviTestoOpzione(vlt::db::Connection &conn, const QString &colonna, const QString &testo);
// The one SMTP password of the installation: an empty text leaves the stored
// one unchanged. The value is never logged.
bool ScriviPasswordSMTP(vlt::db::Connection &conn, const QString &password);

// A list-layout value an option stores in the per-user settings store: the
// list's section, the column key and the width text for on and off.
struct LarghezzaColonnaOpzione {
    QString sezione, chiave, acceso, spento;
};
// The layout an option changes (empty sezione: none).
LarghezzaColonnaOpzione LayoutDiOpzione(const QString &colonna);
// Stores the layout value of the option for the given state; nothing for an
// option without one.
void MemorizzaLayoutOpzione(const QString &colonna, bool valore);
