/*
 * Reads and writes the shared options row, and keeps two things derived from it in step: the flags
 * held in memory and the column widths in the settings store. Reading goes through LeggiOpzioni,
 * which CaricaOpzioniProgramma uses to fill the memory copies. The write functions touch the
 * database alone, so after changing a flag the caller also has to call AggiornaOpzioneInMemoria
 * and MemorizzaLayoutOpzione for the change to show there.
 */
#include "core/options/OpzioniInstallazione.h"

#include "core/database/DataAccess.h"
#include "core/startup/RunState.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/settings/Settings.h"

namespace {
const QString kTabella = QStringLiteral("Opzioni");
// True for every row: the table is taken to hold a single one, so updates need no key.
const QString kRiga = QStringLiteral("1 = 1");
} // namespace

// These names serve both as SQL column names and as keys of ValoriOpzioni::flag, so each must
// match its column exactly. The list is built once, which keeps the returned reference valid.
const QStringList &ColonneFlagOpzioni() {
    static const QStringList c{
        QStringLiteral("CreaCollegamentoVisibile"),     QStringLiteral("DataProtocolloNonSequenziale"),
        QStringLiteral("AbilitaPresenteCopiaCartacea"), QStringLiteral("AttivaNumProtocolloSecondario"),
        QStringLiteral("AttivaNumPraticaSecondario"),   QStringLiteral("VisualizzaUltimoMese"),
        QStringLiteral("AttivaCostoProtocollo"),        QStringLiteral("SettoreSuTimbro"),
        QStringLiteral("RegistrazioneImpronta"),        QStringLiteral("SSL")};
    return c;
}

ValoriOpzioni LeggiOpzioni(vlt::db::Connection &conn) {
    ValoriOpzioni v;
    // Every key is set to off beforehand, so callers find the full set of flags even when no row
    // comes back.
    for (const QString &c : ColonneFlagOpzioni())
        v.flag[c] = false;
    // The password is reduced to 0 or 1 inside the statement, so its text never leaves the
    // database; Null and empty both count as none.
    vlt::db::Recordset r = conn.query(
        QStringLiteral("SELECT %1, SMTP, PortaSMTP, UserNameSMTP, LogOperazioniAbilitato, "
                       "CASE WHEN PasswordSMTP IS NULL OR PasswordSMTP = '' THEN 0 ELSE 1 END AS ConPassword "
                       "FROM Opzioni")
            .arg(ColonneFlagOpzioni().join(QStringLiteral(", "))));
    if (!r.hasCurrent())
        return v;
    // Null converts to 0 and reads as off; any other nonzero number, -1 included, reads as on.
    for (const QString &c : ColonneFlagOpzioni())
        v.flag[c] = r.value(c).toInt() != 0;
    v.SMTP = r.value(QStringLiteral("SMTP")).toString();
    v.PortaSMTP = r.value(QStringLiteral("PortaSMTP")).toString();
    v.UserNameSMTP = r.value(QStringLiteral("UserNameSMTP")).toString();
    v.LogOperazioniAbilitato = r.value(QStringLiteral("LogOperazioniAbilitato")).toInt() != 0;
    v.PasswordSMTPPresente = r.value(QStringLiteral("ConPassword")).toInt() != 0;
    return v;
}

// A name without a memory copy, such as SSL or SettoreSuTimbro, matches no branch and changes
// nothing, so the whole flag map can be passed through here.
void AggiornaOpzioneInMemoria(OpzioniProgramma &o, const QString &c, bool v) {
    if (c == QLatin1String("CreaCollegamentoVisibile"))
        o.CreaCollegamentoVisibile = v;
    else if (c == QLatin1String("DataProtocolloNonSequenziale"))
        o.DataProtocolloNonSequenziale = v;
    else if (c == QLatin1String("AttivaNumProtocolloSecondario"))
        o.AttivaNumProtocolloSecondario = v;
    else if (c == QLatin1String("AttivaNumPraticaSecondario"))
        o.AttivaNumPraticaSecondario = v;
    else if (c == QLatin1String("VisualizzaUltimoMese"))
        o.VisualizzaUltimoMese = v;
    else if (c == QLatin1String("RegistrazioneImpronta"))
        o.RegistrazioneImpronta = v;
}

// After a missing row or a failed read all flags arrive as false, so the copies are switched off
// rather than left as they were.
void CaricaOpzioniProgramma(vlt::db::Connection &conn, OpzioniProgramma &opzioni) {
    const ValoriOpzioni v = LeggiOpzioni(conn);
    for (auto it = v.flag.cbegin(); it != v.flag.cend(); ++it)
        AggiornaOpzioneInMemoria(opzioni, it.key(), it.value());
}

bool ScriviFlagOpzione(vlt::db::Connection &conn, const QString &colonna, bool valore) {
    return UpdateField(conn, kTabella, colonna, valore ? 1 : 0, kRiga, {});
}

bool ScriviTestoOpzione(vlt::db::Connection &conn, const QString &colonna, const QString &testo) {
    return UpdateField(conn, kTabella, colonna, VuotoANull(testo.trimmed()), kRiga, {});
}

// Unlike the other texts the password is not trimmed, since spaces may belong to it. True for an
// empty text means nothing was written, and a stored password cannot be cleared through here.
bool ScriviPasswordSMTP(vlt::db::Connection &conn, const QString &password) {
    if (password.isEmpty())
        return true;
    return UpdateField(conn, kTabella, QStringLiteral("PasswordSMTP"), password, kRiga, {});
}

// The values are section, column key, width when on and width when off: AttivaCostoProtocollo
// gives column 14 of sorvaneProtocolli a width of 1450, or 0 when off.
LarghezzaColonnaOpzione LayoutDiOpzione(const QString &colonna) {
    if (colonna == QLatin1String("AttivaNumProtocolloSecondario"))
        return {QStringLiteral("sorvaneProtocolli"), QStringLiteral("11"), QStringLiteral("1000"),
                QStringLiteral("0")};
    if (colonna == QLatin1String("AttivaCostoProtocollo"))
        return {QStringLiteral("sorvaneProtocolli"), QStringLiteral("14"), QStringLiteral("1450"),
                QStringLiteral("0")};
    if (colonna == QLatin1String("AttivaNumPraticaSecondario"))
        return {QStringLiteral("sorvanePratiche"), QStringLiteral("9"), QStringLiteral("1000"),
                QStringLiteral("0")};
    // This name is not in ColonneFlagOpzioni, so LeggiOpzioni does not return it; it has just a
    // layout here.
    if (colonna == QLatin1String("NoteInListaProtocolli"))
        return {QStringLiteral("sorvaneProtocolli"), QStringLiteral("12"), QStringLiteral("2000"),
                QStringLiteral("0")};
    return {};
}

// Switching an option off stores the width 0 instead of removing the setting, and either state
// overwrites the width stored before.
void MemorizzaLayoutOpzione(const QString &colonna, bool valore) {
    const LarghezzaColonnaOpzione l = LayoutDiOpzione(colonna);
    if (!l.sezione.isEmpty())
        vlt::settings::SaveSetting(kTitoloProgramma, l.sezione, l.chiave, valore ? l.acceso : l.spento);
}
