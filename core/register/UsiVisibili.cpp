/*
 * Counts the rows that still use a record, split into those a user may see and a bare flag for the
 * rest. LeggiCondizioneUsi builds the user's condition, which ContaUsiVisibili then takes as its
 * visibili argument. Both read within a time limit and report a failed read through *esito.
 */
#include "core/register/UsiVisibili.h"

bool ContaUsiVisibili(vlt::db::Connection &c, const QString &da, const QVariantList &valori,
                      const CondizioneSQL &visibili, int attesaMassimaMs, UsiVisibili *out,
                      LetturaNonRiuscita *esito) {
    *out = {};
    const QString conteggio = QStringLiteral("SELECT COUNT(*) FROM ") + da;
    QVariant tutti, suoi;
    if (!LeggiValoreEntroIlLimite(c, attesaMassimaMs, conteggio, valori, &tutti, esito))
        return false;
    if (visibili.isEmpty()) {
        out->visibili = tutti.toLongLong();
        return true;
    }
    // The condition is appended with AND, so da must already end in a WHERE clause; the brackets
    // keep an OR inside it from widening the count. Values bind in text order, da's first.
    if (!LeggiValoreEntroIlLimite(c, attesaMassimaMs,
                                  conteggio + QStringLiteral(" AND (") + visibili.sql + QLatin1Char(')'),
                                  valori + visibili.values, &suoi, esito))
        return false;
    out->visibili = suoi.toLongLong();
    // With 5 rows in all and 3 visible, visibili is 3 and nascosti true: the 2 others are never
    // given as a number.
    out->nascosti = tutti.toLongLong() > out->visibili;
    return true;
}

bool LeggiCondizioneUsi(vlt::db::Connection &c, int idUtente, RecordUsi record, int attesaMassimaMs,
                        CondizioneSQL *out, LetturaNonRiuscita *esito) {
    *esito = {};
    *out = {};
    // No user to judge by (a routine of the program): every row counts.
    if (idUtente <= 0)
        return true;
    CondizioneProtocolli protocolli;
    const bool letta = LeggiEntroIlLimite(
        c, attesaMassimaMs,
        [&] {
            return record == RecordUsi::Protocolli
                       ? LeggiCondizioneProtocolli(c, idUtente, &protocolli, &esito->guasto)
                       : LeggiCondizionePratiche(c, idUtente, out, &esito->guasto);
        },
        &esito->occupato);
    if (record == RecordUsi::Protocolli)
        *out = protocolli;
    esito->fallita = !letta;
    return letta;
}
