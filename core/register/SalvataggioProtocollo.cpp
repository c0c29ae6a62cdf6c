#include "core/register/SalvataggioProtocollo.h"

#include "core/database/DataAccess.h"
#include "core/database/LetturaValore.h"
#include "core/database/RetiredKeys.h"
#include "core/files/RecordFolders.h"
#include "core/register/CampiInserimento.h"
#include "core/register/ClassificazioneProtocollo.h"
#include "core/register/CondizioniVisibilita.h"
#include "core/register/VisibilitaSalvataggio.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/RunState.h"
#include "core/text/DateText.h"
#include "core/text/Language.h"
#include "platform/db/BackgroundCount.h"
#include "platform/db/DbFailure.h"
#include "platform/db/Recordset.h"
#include "platform/db/RowMerge.h"
#include "platform/dialogs/Dialogs.h"

#include <QDir>
#include <QElapsedTimer>
#include <algorithm>
#include <limits>

using vlt::db::Connection;

namespace {

constexpr int kArgomentoNonValido = 5;
constexpr int kTipoNonCorrispondente = 13;

QDateTime comeData(const QVariant &v) {
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    return LeggiDataOraTesto(v.toString());
}

// The columns the routine reads, spelled as here whatever case the caller
// used (the server hands column names back in lower case).
QVariantMap colonneCanoniche(const QVariantMap &valori) {
    static const QStringList nomi = {
        QStringLiteral("IDProtocollo"),   QStringLiteral("NumProtocollo"),
        QStringLiteral("DataProtocollo"), QStringLiteral("EntrataUscita"),
        QStringLiteral("IDSettore"),      QStringLiteral("NumProtocolloTitolario"),
        QStringLiteral("IDPratica")};
    QVariantMap out;
    for (auto it = valori.cbegin(); it != valori.cend(); ++it) {
        QString nome = it.key();
        for (const QString &n : nomi)
            if (nome.compare(n, Qt::CaseInsensitive) == 0)
                nome = n;
        out.insert(nome, it.value());
    }
    return out;
}

// What one try inside the transaction came to.
enum class Passo { Fatto, Rifiutato, Fallito };

struct Guasto {
    int numero = 0;
    QString testo;
    bool occupato = false; // a statement met a lock past its wait
    bool piano = false;    // a statement kept from before a restore (prepared again at the next try)
    QString chiave;        // a full, read-only or damaged database (DE01...)
};

Passo fallito(Connection &c, Guasto *g, const QString &testo = {}) {
    const bool dellaConnessione = testo.isEmpty() || testo == c.lastError();
    g->testo = testo.isEmpty() ? c.lastError() : testo;
    g->numero = dellaConnessione ? c.lastNativeError() : 0;
    g->occupato = c.lastErrorWasBusy();
    g->piano = dellaConnessione && c.lastErrorWasOutdatedPlan();
    g->chiave = vlt::db::failureTextKey(dellaConnessione ? vlt::db::classifyFailure(c)
                                                         : vlt::db::classifyFailure(g->testo));
    return Passo::Fallito;
}

// A visibility check's outcome as a step of the save.
Passo comePasso(Connection &c, EsitoVisibilitaSalvataggio esito, const GuastoDB &lettura, Guasto *g) {
    switch (esito) {
    case EsitoVisibilitaSalvataggio::Visibile:
        return Passo::Fatto;
    case EsitoVisibilitaSalvataggio::Rifiutato:
        return Passo::Rifiutato;
    default:
        return fallito(c, g, lettura.descrizione);
    }
}

// Under the write turn: the user may still see the entry and the case it
// is given (his sectors may have changed since the window read them).
Passo vedeAncora(Connection &c, const VoceProtocollo &voce, EsitoRegistrazione *r, Guasto *g) {
    GuastoDB lettura;
    const QString colonna = QStringLiteral("IDPratica");
    QVariant pratica = voce.valori.value(colonna);
    // A case box left as it showed is no choice: the link stored now stays
    // (another program may have set it meanwhile).
    if (voce.mostrati.contains(colonna) && vlt::db::sameStoredValue(voce.mostrati.value(colonna), pratica))
        pratica = QVariant();
    const auto esito =
        VerificaVisibilitaProtocollo(c, voce.IDUtente, voce.IDProtocollo, pratica, &r->rifiuto, &lettura);
    return comePasso(c, esito, lettura, g);
}

// The entry as just written, under the same turn: a sector he was taken out
// of meanwhile (his list of sectors read before) would store what he may not
// see. Nothing is kept.
Passo vedeLoScritto(Connection &c, const VoceProtocollo &voce, int id, EsitoRegistrazione *r, Guasto *g) {
    GuastoDB lettura;
    const auto esito = VerificaProtocolloScritto(c, voce.IDUtente, id, &r->rifiuto, &lettura);
    return comePasso(c, esito, lettura, g);
}

// The classified number of an entry of number `numero`.
QString numeroTitolario(const VoceProtocollo &voce, const QVariant &numero) {
    return CompilaNumeroTitolario(voce.modelloTitolario, {{QStringLiteral("NumProtocollo"), numero}});
}

// The keys the save stores that name a row (a contact, type, sector, case,
// state, user or filing-scheme level), in this order: a count of its row
// each, to be read under the lock.
struct Riferimenti {
    QStringList conteggi;
    QVariantList chiavi;
    QStringList campi;
};

Riferimenti riferimentiDi(const VoceProtocollo &voce, const QStringList &colonne) {
    struct Riferimento {
        const char *colonna, *tabella, *chiave;
    };
    static const Riferimento riferimenti[] = {
        {"IDContatto", "Contatti", "IDContatto"},
        {"IDTipoDocumento", "TipiDocumento", "IDTipoDocumento"},
        {"IDTipoCorrispondenza", "TipiCorrispondenza", "IDTipoCorrispondenza"},
        {"IDSettore", "Settori", "IDSettore"},
        {"IDPratica", "Pratiche", "IDPratica"},
        {"IDStatoProtocollo", "StatoProtocollo", "IDStatoProtocollo"},
        {"IDUtente", "Utenti", "IDUtente"},
        {"IDTitolo", "Titoli", "IDTitolo"},
        {"IDClasse", "Classi", "IDClasse"},
        {"IDSottoClasse", "SottoClassi", "IDSottoClasse"},
    };
    Riferimenti out;
    for (const Riferimento &rif : riferimenti) {
        const QString colonna = QLatin1String(rif.colonna);
        auto it = std::find_if(colonne.cbegin(), colonne.cend(), [&](const QString &k) {
            return k.compare(colonna, Qt::CaseInsensitive) == 0;
        });
        if (it == colonne.cend())
            continue;
        const QVariant v = voce.valori.value(*it);
        // Keys start at 1: a 0 names no row.
        if (v.toString().trimmed().isEmpty() || v.toString().trimmed() == QLatin1String("0"))
            continue;
        out.conteggi << QStringLiteral("(SELECT COUNT(*) FROM %1 WHERE %2 = ?)")
                            .arg(QLatin1String(rif.tabella), QLatin1String(rif.chiave));
        out.chiavi << v;
        out.campi << *it;
    }
    return out;
}

// A key whose row is gone (a count of 0 among those read) refuses the save,
// the first in that order named by its caption.
Passo riferimentiContati(const VoceProtocollo &voce, const Riferimenti &rif, const QVariantList &contati,
                         EsitoRegistrazione *r) {
    for (int i = 0; i < rif.campi.size(); ++i)
        if (contati.value(i).toLongLong() <= 0) {
            const QString &campo = rif.campi.at(i);
            // As every record's save refuses a choice gone: nothing stored, then why.
            r->cambiato = true;
            r->rifiuto = LeggiStringaLingua(QStringLiteral("AG43")) + QLatin1Char('\n') +
                         LeggiStringaLingua(QStringLiteral("CZ04"))
                             .replace(QLatin1String("[F]"), voce.didascalia ? voce.didascalia(campo) : campo);
            return Passo::Rifiutato;
        }
    return Passo::Fatto;
}

// Every key the save stores names a row that is there under the lock: a
// row deleted meanwhile refuses it. All read in one statement.
Passo riferimentiPresenti(Connection &c, const VoceProtocollo &voce, const QStringList &colonne,
                          EsitoRegistrazione *r, Guasto *g) {
    const Riferimenti rif = riferimentiDi(voce, colonne);
    if (rif.conteggi.isEmpty())
        return Passo::Fatto;
    const vlt::db::Recordset rs =
        c.query(QStringLiteral("SELECT ") + rif.conteggi.join(QStringLiteral(", ")), rif.chiavi);
    if (!rs.isOpen() || !rs.hasCurrent())
        return fallito(c, g);
    return riferimentiContati(voce, rif, rs.row(0), r);
}

Passo scriviNuovo(Connection &c, const VoceProtocollo &voce, const QDateTime &data, EsitoRegistrazione *r,
                  Guasto *g) {
    const SerieProtocollo serie{voce.valori.value(QStringLiteral("EntrataUscita")).toInt(),
                                voce.valori.value(QStringLiteral("IDSettore")).toInt()};
    QString errore;
    // Under the lock, in one read: the options as stored now, the number and
    // the sequence's last date they give, the rows the keys name and the
    // highest key given (a deleted entry's stays its own).
    const Riferimenti rif = riferimentiDi(voce, voce.valori.keys());
    QStringList altre = rif.conteggi;
    QVariantList valoriAltre = rif.chiavi;
    altre << QStringLiteral("(SELECT MAX(k) FROM (SELECT MAX(IDProtocollo) AS k FROM Protocolli UNION ALL "
                            "SELECT MAX(KeyNumber) FROM RetiredKeys WHERE TableName = ?) AS vlt_m)");
    valoriAltre << NomeChiaviRitirate(QStringLiteral("Protocolli"));
    LetturaNuovoProtocollo letta;
    if (!LeggiPerNuovoProtocollo(c, data, serie, voce.controllaOrdineDate, altre, valoriAltre, &letta,
                                 &errore))
        return fallito(c, g, errore);
    if (letta.ultima.isValid() && data.date() < letta.ultima.date()) {
        r->rifiuto = MessaggioDataNuovoProtocollo(TestoDataBreve(data.date()), letta.ultima.date());
        return Passo::Rifiutato;
    }
    if (const Passo p = riferimentiContati(voce, rif, letta.lette, r); p != Passo::Fatto)
        return p;
    const QVariant massima = letta.lette.value(rif.conteggi.size());
    bool numerica = true;
    const qint64 chiave = massima.isNull() ? 1 : massima.toLongLong(&numerica) + 1;
    if (!numerica || chiave > std::numeric_limits<int>::max()) {
        g->numero = kTipoNonCorrispondente;
        g->testo = QStringLiteral("IDProtocollo: no key left");
        return Passo::Fallito;
    }
    const int id = int(chiave);
    const int numero = letta.numero;
    // Stored with its number and the classified number filled from it;
    // nothing is read back.
    QVariantMap valori = voce.valori;
    valori.insert(QStringLiteral("IDProtocollo"), id);
    valori.insert(QStringLiteral("DataProtocollo"), data);
    valori.insert(QStringLiteral("NumProtocollo"), numero);
    if (!voce.modelloTitolario.isEmpty())
        valori.insert(QStringLiteral("NumProtocolloTitolario"), numeroTitolario(voce, numero));
    QStringList colonne, segnaposto;
    QVariantList params;
    for (auto it = valori.cbegin(); it != valori.cend(); ++it) {
        if (!NomeSQLSemplice(it.key())) {
            g->numero = kArgomentoNonValido;
            g->testo = QStringLiteral("not a column name: %1").arg(it.key());
            return Passo::Fallito;
        }
        colonne << it.key();
        segnaposto << QStringLiteral("?");
        params << it.value();
    }
    if (!c.exec(QStringLiteral("INSERT INTO Protocolli (%1) VALUES (%2)")
                    .arg(colonne.join(QStringLiteral(", ")), segnaposto.join(QStringLiteral(", "))),
                params))
        return fallito(c, g);
    if (!RegistraNumeroEmesso(c, id, data, letta, &errore) ||
        !MemorizzaCollegatiNuovoProtocollo(c, id, voce.scritture, &errore))
        return fallito(c, g, errore);
    if (voce.controllo) {
        // The check sees the key and the number and may set further columns.
        QVariantMap visti = valori;
        if (!voce.controllo(visti))
            return Passo::Rifiutato;
        for (auto it = visti.cbegin(); it != visti.cend(); ++it) {
            if (it.key() == QLatin1String("IDProtocollo") || it.key() == QLatin1String("NumProtocollo") ||
                (valori.contains(it.key()) && valori.value(it.key()) == it.value()))
                continue;
            if (!NomeSQLSemplice(it.key())) {
                g->numero = kArgomentoNonValido;
                g->testo = QStringLiteral("not a column name: %1").arg(it.key());
                return Passo::Fallito;
            }
            if (!c.exec(QStringLiteral("UPDATE Protocolli SET %1 = ? WHERE IDProtocollo = ?").arg(it.key()),
                        {it.value(), id}))
                return fallito(c, g);
        }
    }
    if (!MemorizzaLogNuovoProtocollo(c, id, QString::number(serie.EntrataUscita), TestoDataBreve(data.date()),
                                     numero, voce.documenti, &errore))
        return fallito(c, g, errore);
    r->IDProtocollo = id;
    r->NumProtocollo = numero;
    return Passo::Fatto;
}

// A case link the user may not see is not his to drop: his case field could
// not show it, so an empty field (or its kept key) keeps the link as stored,
// and the log sees no change of case. Read under the lock, with the row.
Passo praticaNascostaMantenuta(Connection &c, VoceProtocollo *voce, Guasto *g) {
    const auto it = voce->valori.find(QStringLiteral("IDPratica"));
    if (it == voce->valori.end())
        return Passo::Fatto;
    const vlt::db::Recordset rs =
        c.query(QStringLiteral("SELECT p.IDPratica, pr.Titolo FROM Protocolli p LEFT JOIN Pratiche pr "
                               "ON pr.IDPratica = p.IDPratica WHERE p.IDProtocollo = ?"),
                {voce->IDProtocollo});
    if (!rs.isOpen())
        return fallito(c, g);
    if (rs.RecordCount() < 1 || rs.row(0).value(0).isNull())
        return Passo::Fatto;
    const int memorizzata = rs.row(0).value(0).toInt();
    const QString scelta = it->isNull() ? QString() : it->toString().trimmed();
    // Another case chosen: his to set.
    if (!scelta.isEmpty() && scelta != QString::number(memorizzata))
        return Passo::Fatto;
    if (PraticaVisibile(c, voce->IDUtente, memorizzata))
        return Passo::Fatto;
    *it = memorizzata;
    voce->perLog.Pratica = voce->perLog.PraticaCasella =
        TestoPratica(rs.row(0).value(1).toString(), QString::number(memorizzata));
    return Passo::Fatto;
}

// The columns this clerk changed since his edit began, against the row as
// stored now: a field another computer changed meanwhile to another value
// refuses the save, an entry deleted meanwhile too.
Passo soloLeModifiche(Connection &c, const VoceProtocollo &voce, QStringList *daScrivere,
                      EsitoRegistrazione *r, Guasto *g) {
    if (voce.memorizzati.isEmpty())
        return Passo::Fatto;
    QVariantMap ora;
    bool trovato = false;
    if (!vlt::db::readStoredRow(c, QStringLiteral("Protocolli"), QStringLiteral("IDProtocollo"),
                                voce.IDProtocollo, voce.memorizzati.keys(), &ora, &trovato))
        return fallito(c, g);
    if (!trovato) {
        r->rifiuto = LeggiStringaLingua(QStringLiteral("TS04"));
        r->assente = r->cambiato = true;
        return Passo::Rifiutato;
    }
    QVariantMap digitati = voce.valori;
    digitati.remove(QStringLiteral("IDProtocollo"));
    const vlt::db::RowMerge m = vlt::db::mergeRow(digitati, voce.mostrati, voce.memorizzati, ora);
    if (!m.conflicts.isEmpty()) {
        r->cambiato = true;
        if (voce.testoConflitto) {
            r->rifiuto = voce.testoConflitto(m.conflicts, ora);
        } else {
            QList<vlt::db::StoredField> campi;
            for (const QString &k : m.conflicts)
                campi.append({k, ora.value(k).toString()});
            r->rifiuto = vlt::db::conflictText(LeggiStringaLingua(QStringLiteral("CZ01")), campi,
                                               LeggiStringaLingua(QStringLiteral("CZ03")));
        }
        return Passo::Rifiutato;
    }
    *daScrivere = m.write;
    return Passo::Fatto;
}

Passo scriviModifica(Connection &c, const VoceProtocollo &daSalvare, EsitoRegistrazione *r, Guasto *g) {
    const int id = daSalvare.IDProtocollo;
    VoceProtocollo voce = daSalvare;
    if (const Passo p = praticaNascostaMantenuta(c, &voce, g); p != Passo::Fatto)
        return p;
    QString errore;
    // Compared with the stored values under the lock: no other save slips between.
    RigheLogInSospeso righe;
    if (!RilevaModificheProtocollo(c, id, voce.perLog, &righe, &errore,
                                   voce.perLogIniziale ? &*voce.perLogIniziale : nullptr))
        return fallito(c, g, errore);
    QVariantMap valori = voce.valori;
    valori.remove(QStringLiteral("IDProtocollo"));
    QStringList daScrivere = valori.keys();
    if (const Passo p = soloLeModifiche(c, voce, &daScrivere, r, g); p != Passo::Fatto)
        return p;
    if (const Passo p = riferimentiPresenti(c, voce, daScrivere, r, g); p != Passo::Fatto)
        return p;
    // The classified number follows the number and the classification: kept
    // as stored when this clerk changed neither.
    static const QStringList classificazione = {QStringLiteral("NumProtocollo"), QStringLiteral("IDTitolo"),
                                                QStringLiteral("IDClasse"), QStringLiteral("IDSottoClasse")};
    const bool riclassificato =
        voce.memorizzati.isEmpty() || std::any_of(classificazione.cbegin(), classificazione.cend(),
                                                  [&](const QString &k) { return daScrivere.contains(k); });
    if (!voce.modelloTitolario.isEmpty() && riclassificato) {
        valori.insert(
            QStringLiteral("NumProtocolloTitolario"),
            numeroTitolario(voce, valori.value(QStringLiteral("NumProtocollo"), voce.perLog.NumProtocollo)));
        daScrivere << QStringLiteral("NumProtocolloTitolario");
    }
    QStringList assegnazioni;
    QVariantList params;
    for (auto it = valori.cbegin(); it != valori.cend(); ++it) {
        if (!daScrivere.contains(it.key()))
            continue;
        if (!NomeSQLSemplice(it.key())) {
            g->numero = kArgomentoNonValido;
            g->testo = QStringLiteral("not a column name: %1").arg(it.key());
            return Passo::Fallito;
        }
        assegnazioni << it.key() + QStringLiteral(" = ?");
        params << it.value();
    }
    params << id;
    if (!assegnazioni.isEmpty()) {
        if (!c.exec(QStringLiteral("UPDATE Protocolli SET %1 WHERE IDProtocollo = ?")
                        .arg(assegnazioni.join(QStringLiteral(", "))),
                    params))
            return fallito(c, g);
        if (c.rowsAffected() == 0) {
            // Another computer deleted it meanwhile.
            r->rifiuto = LeggiStringaLingua(QStringLiteral("TS04"));
            r->assente = r->cambiato = true;
            return Passo::Rifiutato;
        }
    }
    ProtocolloDestinatari p = voce.scritture.protocollo;
    p.IDProtocollo = id;
    if (!MemorizzaAltriDestinatari(c, p, voce.scritture.destinatari, true, &errore) ||
        !righe.Scrivi(c, &errore))
        return fallito(c, g, errore);
    r->IDProtocollo = id;
    r->NumProtocollo = voce.valori.value(QStringLiteral("NumProtocollo")).toInt();
    return Passo::Fatto;
}

// Runs `passo` in a write transaction taken in turn; a commit or a statement
// that meets a lock is undone whole and tried again while the bound allows.
template <typename Esito, typename Passo_>
void inTurno(Connection &c, int attesaMassimaMs, const QString &tabellaBloccata, Esito *r, Guasto *g,
             Passo_ passo) {
    const vlt::db::BackgroundCount::WriteTurn turno; // counts of this program make way
    QElapsedTimer orologio;
    orologio.start();
    bool preparatiDiNuovo = false;
    for (;;) {
        const int resta = int(qMax<qint64>(0, attesaMassimaMs - orologio.elapsed()));
        vlt::db::QueuedWriteTransaction tx(c, resta, tabellaBloccata);
        if (tx.busy()) {
            r->occupato = true;
            return;
        }
        if (!tx.active()) {
            fallito(c, g);
            return;
        }
        *g = {};
        const Passo esito = passo();
        if (esito == Passo::Rifiutato)
            return;
        if (esito == Passo::Fatto) {
            if (tx.commit()) {
                r->ok = true;
                return;
            }
            fallito(c, g);
        }
        // Once more after a restore: the statements are prepared afresh.
        if (g->piano && !preparatiDiNuovo) {
            preparatiDiNuovo = true;
            continue;
        }
        if (!g->occupato)
            return;
        if (orologio.elapsed() >= attesaMassimaMs) {
            r->occupato = true;
            return;
        }
    }
}

// A closed connection fails like any other statement.
template <typename Esito> bool connessioneAperta(Connection &c, Esito *r) {
    GuastoDB g;
    if (ConnessioneAperta(c, &g))
        return true;
    r->errore = g.descrizione;
    r->numeroErrore = g.numero;
    return false;
}

} // namespace

EsitoRegistrazione RegistraProtocollo(Connection &c, const VoceProtocollo &daSalvare, int attesaMassimaMs) {
    EsitoRegistrazione r;
    VoceProtocollo voce = daSalvare;
    voce.valori = colonneCanoniche(daSalvare.valori);
    voce.mostrati = colonneCanoniche(daSalvare.mostrati);
    voce.memorizzati = colonneCanoniche(daSalvare.memorizzati);
    if (!connessioneAperta(c, &r))
        return r;
    const QDateTime data = comeData(voce.valori.value(QStringLiteral("DataProtocollo")));
    if (!data.isValid()) {
        r.errore = QStringLiteral("DataProtocollo: not a date");
        r.numeroErrore = kTipoNonCorrispondente;
        return r;
    }
    Guasto g;
    QElapsedTimer attesa;
    attesa.start();
    const bool nuovo = voce.IDProtocollo == 0;
    inTurno(c, attesaMassimaMs, nuovo ? QLatin1String(kTabellaNumeriEmessi) : QString(), &r, &g, [&] {
        r.IDProtocollo = r.NumProtocollo = 0;
        r.rifiuto.clear();
        if (const Passo p = vedeAncora(c, voce, &r, &g); p != Passo::Fatto)
            return p;
        if (const Passo p = nuovo ? scriviNuovo(c, voce, data, &r, &g) : scriviModifica(c, voce, &r, &g);
            p != Passo::Fatto)
            return p;
        return vedeLoScritto(c, voce, r.IDProtocollo, &r, &g);
    });
    r.attesaMs = attesa.elapsed();
    if (!r.ok) {
        r.IDProtocollo = r.NumProtocollo = 0;
        if (r.occupato)
            r.errore = LeggiStringaLingua(QStringLiteral("DB07"));
        else if (r.rifiuto.isEmpty()) {
            r.errore = g.testo;
            r.numeroErrore = g.numero;
            r.chiaveGuasto = g.chiave;
        }
    }
    return r;
}

void MostraEsitoRegistrazione(const EsitoRegistrazione &e) {
    if (e.ok)
        return;
    if (e.occupato)
        MostraAvviso(QStringLiteral("DB07"));
    else if (!e.rifiuto.isEmpty())
        MostraAvviso(e.cambiato ? vlt::dialogs::Failure::Changed : vlt::dialogs::Failure::Refused, e.rifiuto);
    else if (!e.chiaveGuasto.isEmpty())
        MostraAvviso(e.chiaveGuasto, {},
                     QStringLiteral("RegistraProtocollo %1 %2").arg(e.numeroErrore).arg(e.errore));
    else if (!e.errore.isEmpty())
        MostraErroreBreve(QStringLiteral("RegistraProtocollo "), e.numeroErrore, e.errore);
}

EsitoRegistrazione RegistraProtocollo(Connection &c, const QVariantMap &valori,
                                      const ControlloRegistrazione &controllo, int attesaMassimaMs) {
    VoceProtocollo voce;
    voce.valori = valori;
    voce.controllo = controllo;
    voce.controllaOrdineDate = false;
    const EsitoRegistrazione e = RegistraProtocollo(c, voce, attesaMassimaMs);
    MostraEsitoRegistrazione(e);
    return e;
}

bool LeggiValoriProtocollo(Connection &c, int IDProtocollo, ValoriProtocollo *v, QString *errore) {
    const vlt::db::Recordset rs = c.query(
        QStringLiteral(
            "SELECT p.NumProtocollo, p.DataProtocollo, p.EntrataUscita, p.DataDocumento, p.Oggetto, p.Note, "
            "p.MittenteDestinatario, p.Indirizzo, p.Comune, p.CAP, p.Provincia, p.Frazione, p.Nazione, "
            "p.Email, p.NumProtocolloSecondario, p.NoteAnnullamento, p.IDTitolo, p.IDClasse, "
            "p.IDSottoClasse, p.Collocazione, tc.Descrizione, td.Descrizione, s.Settore, pr.Titolo, "
            "pr.IDPratica, p.FileAssociato "
            "FROM Protocolli p "
            "LEFT JOIN TipiCorrispondenza tc ON tc.IDTipoCorrispondenza = p.IDTipoCorrispondenza "
            "LEFT JOIN TipiDocumento td ON td.IDTipoDocumento = p.IDTipoDocumento "
            "LEFT JOIN Settori s ON s.IDSettore = p.IDSettore "
            "LEFT JOIN Pratiche pr ON pr.IDPratica = p.IDPratica WHERE p.IDProtocollo = ?"),
        {IDProtocollo});
    if (!rs.isOpen()) {
        *errore = c.lastError();
        return false;
    }
    if (!rs.hasCurrent())
        return true;
    const QVariantList r = rs.row(0);
    auto t = [&](int i) { return r.value(i).isNull() ? QString() : r.value(i).toString(); };
    auto d = [&](int i) {
        const QDateTime dt = comeData(r.value(i));
        return r.value(i).isNull() || !dt.isValid() ? QString() : TestoDataBreve(dt.date());
    };
    *v = {};
    v->IDProtocollo = IDProtocollo;
    v->NumProtocollo = t(0);
    v->DataProtocollo = d(1);
    v->EntrataUscita = t(2);
    v->DataDocumento = d(3);
    v->Oggetto = t(4);
    v->Note = t(5);
    v->MittenteDestinatario = t(6);
    v->Indirizzo = t(7);
    v->Comune = t(8);
    v->CAP = t(9);
    v->Provincia = t(10);
    v->Frazione = t(11);
    v->Nazione = t(12);
    v->Email = t(13);
    v->NumProtocolloSecondario = t(14);
    v->NoteAnnullamento = t(15);
    v->IDTitolo = t(16);
    v->IDClasse = t(17);
    v->IDSottoClasse = t(18);
    v->Collocazione = t(19);
    v->TipoCorrispondenza = t(20);
    v->TipoDocumento = t(21);
    v->Settore = t(22);
    v->Pratica = r.value(24).isNull() ? QString() : TestoPratica(t(23), t(24));
    const QString cartella = t(25).trimmed();
    // The further recipients follow the main contact, as the window lists them.
    const vlt::db::Recordset dest = c.query(
        QStringLiteral("SELECT MittenteDestinatario, Indirizzo, Comune, CAP, Provincia, Frazione, Nazione "
                       "FROM DettaglioProtocolliClienti WHERE IDProtocollo = ? ORDER BY 1"),
        {IDProtocollo});
    if (!dest.isOpen()) {
        *errore = c.lastError();
        return false;
    }
    v->DestinatariVisibili = dest.RecordCount() > 0;
    if (v->DestinatariVisibili)
        v->Destinatari.append({v->MittenteDestinatario, v->Indirizzo, v->Comune, v->CAP, v->Provincia,
                               v->Frazione, v->Nazione});
    for (int i = 0; i < dest.RecordCount(); ++i) {
        const QVariantList x = dest.row(i);
        auto s = [&](int k) { return x.value(k).isNull() ? QString() : x.value(k).toString(); };
        v->Destinatari.append({s(0), s(1), s(2), s(3), s(4), s(5), s(6)});
    }
    if (!cartella.isEmpty() && !Stato().CartellaDocumenti.isEmpty())
        v->FileDocumenti = NomiCartellaDocumenti(Stato().CartellaDocumenti + QLatin1Char('/') + cartella);
    return true;
}

EsitoEliminazione EliminaProtocollo(Connection &c, int IDProtocollo, int attesaMassimaMs,
                                    const QString &documentiInAttesa, int idUtente) {
    EsitoEliminazione r;
    if (!connessioneAperta(c, &r))
        return r;
    Guasto g;
    inTurno(c, attesaMassimaMs, QString(), &r, &g, [&]() -> Passo {
        r.assente = false;
        r.rifiuto.clear();
        QString errore;
        ValoriProtocollo v;
        if (!LeggiValoriProtocollo(c, IDProtocollo, &v, &errore))
            return fallito(c, &g, errore);
        // Documents that never reached the folder are the entry's all the same.
        if (v.FileDocumenti.isEmpty() && !documentiInAttesa.isEmpty())
            v.FileDocumenti = NomiCartellaDocumenti(documentiInAttesa);
        if (v.IDProtocollo == 0) {
            r.assente = true;
            return Passo::Rifiutato;
        }
        // His sectors may have changed since the register showed it.
        GuastoDB lettura;
        const auto visibile =
            VerificaVisibilitaProtocollo(c, idUtente, IDProtocollo, QVariant(), &r.rifiuto, &lettura);
        if (const Passo p = comePasso(c, visibile, lettura, &g); p != Passo::Fatto)
            return p;
        // Another program may have stored a later entry of the year meanwhile.
        bool eliminabile = false;
        if (!LeggiProtocolloEliminabile(c, IDProtocollo, LeggiDataTesto(v.DataProtocollo), &eliminabile,
                                        &lettura))
            return fallito(c, &g, lettura.descrizione);
        if (!eliminabile) {
            r.rifiuto = LeggiStringaLingua(QStringLiteral("1353")) + QStringLiteral("\r\n") +
                        LeggiStringaLingua(QStringLiteral("1354"));
            return Passo::Rifiutato;
        }
        if (!EliminaCollegamentiProtocollo(c, IDProtocollo, &errore))
            return fallito(c, &g, errore);
        if (!c.exec(QStringLiteral("DELETE FROM Protocolli WHERE IDProtocollo = ?"), {IDProtocollo}))
            return fallito(c, &g);
        if (!SalvaDatiProtocolloInLog(v).Scrivi(c, &errore))
            return fallito(c, &g, errore);
        return Passo::Fatto;
    });
    if (!r.ok) {
        if (r.rifiuto.isEmpty() && !r.assente && !r.occupato) {
            r.errore = g.testo;
            r.numeroErrore = g.numero;
            r.chiaveGuasto = g.chiave;
        }
        return r;
    }
    // The row is gone for good, and so are its documents, every name by its
    // bytes: the key is given again to the next entry.
    const QString cartella = Stato().CartellaDocumenti + QLatin1Char('/') + QString::number(IDProtocollo);
    if (!Stato().CartellaDocumenti.isEmpty() && !removeForGood(cartella))
        r.cartellaRimasta = QDir::toNativeSeparators(QDir(cartella).absolutePath());
    return r;
}

void MostraEsitoEliminazione(const EsitoEliminazione &e) {
    namespace dlg = vlt::dialogs;
    if (e.occupato)
        MostraAvviso(QStringLiteral("CZ07"));
    else if (e.assente)
        MostraAvviso(QStringLiteral("TS04"));
    else if (!e.rifiuto.isEmpty())
        MostraAvviso(dlg::Failure::Refused, e.rifiuto);
    else if (!e.ok && !e.chiaveGuasto.isEmpty())
        MostraAvviso(e.chiaveGuasto, {},
                     QStringLiteral("EliminaProtocollo \rErr = %1  %2").arg(e.numeroErrore).arg(e.errore));
    else if (!e.ok)
        MostraErrore(QStringLiteral("EliminaProtocollo "), e.numeroErrore, e.errore);
    else if (!e.cartellaRimasta.isEmpty())
        dlg::MsgBox(
            LeggiStringaLingua(QStringLiteral("PE36")).replace(QStringLiteral("[C]"), e.cartellaRimasta),
            dlg::OKOnly | dlg::Exclamation, LeggiStringaLingua(QStringLiteral("0014")));
}
