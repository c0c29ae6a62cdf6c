#include "core/register/NumerazioneProtocolli.h"

#include "core/database/DataAccess.h"
#include "core/text/DateText.h"
#include "core/startup/ErrorReport.h"
#include "core/database/LetturaValore.h"
#include "platform/db/Recordset.h"

#include <QStringList>

bool NumerazioneSeparataEntrataUscita = false;
bool NumerazioneSeparataPerSettori = false;
QString DataProtocolloPrecedente;
QString DataProtocolloSuccessivo;

namespace {

using vlt::db::Connection;
using vlt::db::Dialect;

// VB's run-time error numbers, for the failure reports.
constexpr int kTipoNonCorrispondente = 13;
constexpr int kArgomentoNonValido = 5;
constexpr int kNessunRecordCorrente = 3021;

// The sequence a statement is narrowed to.
struct Serie {
    bool perVerso = false;
    int verso = 0;
    bool perSettore = false;
    int settore = 0;
};

// The year of DataProtocollo as the numbering index holds it. Stored dates are
// text "yyyy-MM-dd HH:mm:ss", so its first four characters are the year.
QString espressioneAnno(Dialect d, const QString &colonna) {
    if (d == Dialect::PostgreSQL)
        return QStringLiteral("CAST(EXTRACT(YEAR FROM %1) AS INTEGER)").arg(colonna);
    return QStringLiteral("substr(%1, 1, 4)").arg(colonna);
}

QVariant valoreAnno(Dialect d, int anno) {
    if (d == Dialect::PostgreSQL)
        return anno;
    return QStringLiteral("%1").arg(anno, 4, 10, QLatin1Char('0'));
}

// How a statement reaches the entries of one year: through the yearly
// number (year, sequence, number) or through the dates (sequence, date).
enum class Via { Numero, Data };

// Entries of the year, narrowed to the sequence. The year is the half-open
// range [1 January, next 1 January); on the number's way a year term in front
// of it lets the engine go straight to the year in the numbering index.
QString filtro(Dialect d, Via via, int anno, const Serie &s, QVariantList *params) {
    QString w;
    if (via == Via::Numero) {
        w = espressioneAnno(d, QStringLiteral("Protocolli.DataProtocollo")) + QStringLiteral(" = ? AND ");
        *params << valoreAnno(d, anno);
    }
    w += QStringLiteral("Protocolli.DataProtocollo >= ? AND Protocolli.DataProtocollo < ?");
    *params << QDateTime(QDate(anno, 1, 1), QTime(0, 0)) << QDateTime(QDate(anno + 1, 1, 1), QTime(0, 0));
    if (s.perVerso) {
        w += QStringLiteral(" AND Protocolli.EntrataUscita = ?");
        *params << s.verso;
    }
    if (s.perSettore) {
        // The unique index holds no sector as 0, so that it guards those too.
        w += via == Via::Numero ? QStringLiteral(" AND COALESCE(Protocolli.IDSettore, 0) = ?")
                                : QStringLiteral(" AND Protocolli.IDSettore = ?");
        *params << s.settore;
    }
    return w;
}

// The indexes of the sequences the options make: the unique one on the yearly
// number, and one on the dates for the last date and the neighbouring dates.
struct FormaIndice {
    const char *numero;
    const char *data;
    bool perVerso;
    bool perSettore;
};
constexpr FormaIndice kForme[] = {
    {"UX_Protocolli_NumeroAnno", "IX_Protocolli_DataNumero", false, false},
    {"UX_Protocolli_NumeroAnnoVerso", "IX_Protocolli_DataNumeroVerso", true, false},
    {"UX_Protocolli_NumeroAnnoSettore", "IX_Protocolli_DataNumeroSettore", false, true},
    {"UX_Protocolli_NumeroAnnoVersoSettore", "IX_Protocolli_DataNumeroVersoSettore", true, true},
};

QStringList colonneSerie(const FormaIndice &f, Via via) {
    QStringList col;
    if (f.perVerso)
        col << QStringLiteral("EntrataUscita");
    if (f.perSettore)
        col << (via == Via::Numero ? QStringLiteral("COALESCE(IDSettore, 0)") : QStringLiteral("IDSettore"));
    return col;
}

QString colonneIndiceNumero(Dialect d, const FormaIndice &f) {
    return (QStringList{espressioneAnno(d, QStringLiteral("DataProtocollo"))} + colonneSerie(f, Via::Numero) +
            QStringList{QStringLiteral("NumProtocollo")})
        .join(QStringLiteral(", "));
}

// Plain columns only, so the dates are read from the index alone.
QString colonneIndiceData(const FormaIndice &f) {
    return (colonneSerie(f, Via::Data) +
            QStringList{QStringLiteral("DataProtocollo"), QStringLiteral("NumProtocollo")})
        .join(QStringLiteral(", "));
}

// The direction must be known when the sequences are split by it.
bool controllaVerso(const Serie &s, GuastoDB *g) {
    if (s.perVerso && s.verso != 1 && s.verso != 2) {
        *g = {kArgomentoNonValido, QStringLiteral("EntrataUscita: the direction of the entry is missing")};
        return false;
    }
    return true;
}

// Highest number of the sequence in the year, plus 1.
bool prossimoNumero(Connection &c, int anno, const Serie &s, int *numero, GuastoDB *g) {
    QVariantList p;
    const QString sql = QStringLiteral("SELECT MAX(Protocolli.NumProtocollo) FROM Protocolli WHERE ") +
                        filtro(c.dialect(), Via::Numero, anno, s, &p);
    QVariant v;
    if (!LeggiValore(c, sql, p, &v, g))
        return false;
    *numero = v.isNull() ? 1 : v.toInt() + 1;
    return true;
}

bool leggiOpzioniNumerazione(Connection &c, bool *perVerso, bool *perSettore, GuastoDB *g) {
    vlt::db::Recordset rs = c.query(
        QStringLiteral("SELECT ProtocolloSeparatoEntrataUscita, ProtocolloSeparatoPerSettori FROM Opzioni"));
    if (!rs.isOpen()) {
        *g = {c.lastNativeError(), c.lastError()};
        return false;
    }
    if (!rs.hasCurrent()) {
        *g = {kNessunRecordCorrente, QStringLiteral("Opzioni holds no row")};
        return false;
    }
    *perVerso = rs.value(0).toInt() != 0;
    *perSettore = rs.value(1).toInt() != 0;
    return true;
}

QDateTime dataDi(const QVariant &v) {
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    return LeggiDataOraTesto(v.toString());
}

// False on failure (g tells why) or when the caller's check refused (*rifiutato).
bool scriviProtocollo(Connection &c, QVariantMap &valori, const Serie &s, int anno,
                      const ControlloRegistrazione &controllo, EsitoRegistrazione *r, bool *rifiutato,
                      GuastoDB *g) {
    vlt::db::WriteTransaction tx(c);
    if (!tx.active()) {
        *g = {c.lastNativeError(), c.lastError()};
        return false;
    }
    QVariant chiave;
    if (!LeggiValore(c, QStringLiteral("SELECT COALESCE(MAX(IDProtocollo), 0) + 1 FROM Protocolli"), {},
                     &chiave, g))
        return false;
    int numero = 0;
    if (!prossimoNumero(c, anno, s, &numero, g))
        return false;
    valori.insert(QStringLiteral("IDProtocollo"), chiave.toInt());
    valori.insert(QStringLiteral("NumProtocollo"), numero);
    if (controllo) {
        if (!controllo(valori)) {
            *rifiutato = true;
            return false;
        }
        // The check may not renumber the entry.
        valori.insert(QStringLiteral("IDProtocollo"), chiave.toInt());
        valori.insert(QStringLiteral("NumProtocollo"), numero);
    }
    QStringList colonne, segnaposto;
    QVariantList params;
    for (auto it = valori.cbegin(); it != valori.cend(); ++it) {
        if (!NomeSQLSemplice(it.key())) {
            *g = {kArgomentoNonValido, QStringLiteral("not a column name: %1").arg(it.key())};
            return false;
        }
        colonne << it.key();
        segnaposto << QStringLiteral("?");
        params << it.value();
    }
    if (!c.exec(QStringLiteral("INSERT INTO Protocolli (%1) VALUES (%2)")
                    .arg(colonne.join(QStringLiteral(", ")), segnaposto.join(QStringLiteral(", "))),
                params) ||
        !tx.commit()) {
        *g = {c.lastNativeError(), c.lastError()};
        return false;
    }
    r->IDProtocollo = chiave.toInt();
    r->NumProtocollo = numero;
    return true;
}

} // namespace

int GeneraProgressivoProtocollo(vlt::db::Connection &conn, const QDateTime &data, const SerieProtocollo &serie) {
    GuastoDB g;
    Connection *c = ConnessioneAperta(conn, &g);
    // No sector chosen: the count runs over the year (or direction) alone.
    const Serie s{NumerazioneSeparataEntrataUscita, serie.EntrataUscita,
                  NumerazioneSeparataPerSettori && serie.IDSettore != 0, serie.IDSettore};
    int numero = 0;
    if (c && !data.isValid())
        g = {kTipoNonCorrispondente, QStringLiteral("Type mismatch")};
    else if (c && controllaVerso(s, &g) && prossimoNumero(*c, data.date().year(), s, &numero, &g)) {
        // The option set meanwhile on another computer takes effect here too.
        if (Nz(DLookup(conn, QStringLiteral("ProtocolloSeparatoPerSettori"), QStringLiteral("Opzioni")), false)
                .toInt() != 0)
            NumerazioneSeparataPerSettori = true;
        return numero;
    }
    MostraErroreBreve(QStringLiteral("GeneraProgressivoProtocollo "), g.numero, g.descrizione);
    return 0;
}

QDateTime DataUltimoProtocolloDellAnno(vlt::db::Connection &conn, const QDateTime &data, const SerieProtocollo &serie) {
    GuastoDB g;
    Connection *c = ConnessioneAperta(conn, &g);
    if (c && !data.isValid())
        g = {kTipoNonCorrispondente, QStringLiteral("Type mismatch")};
    Serie s{NumerazioneSeparataEntrataUscita, serie.EntrataUscita, NumerazioneSeparataPerSettori,
            serie.IDSettore};
    if (!c || !data.isValid() || !controllaVerso(s, &g)) {
        MostraErroreBreve(QStringLiteral("DataUltimoProtocolloDellAnno "), g.numero, g.descrizione);
        return {};
    }
    const int anno = data.date().year();
    const QDateTime nessuna(QDate(anno - 1, 12, 31), QTime(0, 0));
    // Split by sector with no sector chosen: no entry is of its sequence.
    if (s.perSettore && s.settore == 0)
        return nessuna;
    QVariantList p;
    QVariant v;
    if (!LeggiValore(*c,
                     QStringLiteral("SELECT MAX(Protocolli.DataProtocollo) FROM Protocolli WHERE ") +
                         filtro(c->dialect(), Via::Data, anno, s, &p),
                     p, &v, &g)) {
        MostraErroreBreve(QStringLiteral("DataUltimoProtocolloDellAnno "), g.numero, g.descrizione);
        return {};
    }
    if (v.isNull())
        return nessuna;
    return LeggiDataOraTesto(v.toString());
}

int UltimoProtocolloDellAnno(vlt::db::Connection &conn, const QDateTime &data) {
    GuastoDB g;
    Connection *c = ConnessioneAperta(conn, &g);
    if (c && !data.isValid())
        g = {kTipoNonCorrispondente, QStringLiteral("Type mismatch")};
    QVariant v;
    if (c && data.isValid()) {
        QVariantList p;
        const QString sql = QStringLiteral("SELECT MAX(Protocolli.IDProtocollo) FROM Protocolli WHERE ") +
                            filtro(c->dialect(), Via::Data, data.date().year(), Serie{}, &p);
        if (LeggiValore(*c, sql, p, &v, &g))
            return v.isNull() ? 0 : v.toInt();
    }
    MostraErroreBreve(QStringLiteral("UltimoProtocolloDellAnno "), g.numero, g.descrizione);
    return 0;
}

void DataProtocolliPrecedenteESuccessivo(vlt::db::Connection &conn, int numero, const QString &data, const SerieProtocollo &serie) {
    GuastoDB g;
    auto fallita = [&]() {
        MostraErroreBreve(QStringLiteral("DataProtocolliPrecedenteESuccessivo "), g.numero, g.descrizione);
    };
    Connection *c = ConnessioneAperta(conn, &g);
    if (!c)
        return fallita();
    const QDateTime d = LeggiDataOraTesto(data);
    if (!d.isValid()) {
        g = {kTipoNonCorrispondente, QStringLiteral("Type mismatch")};
        return fallita();
    }
    const int anno = d.date().year();
    // Without a neighbour the bound is the year's first or last day.
    DataProtocolloPrecedente = TestoDataBreve(QDate(anno, 1, 1));
    DataProtocolloSuccessivo = TestoDataBreve(QDate(anno, 12, 31));
    Serie s{NumerazioneSeparataEntrataUscita, serie.EntrataUscita, NumerazioneSeparataPerSettori,
            serie.IDSettore};
    if (!controllaVerso(s, &g))
        return fallita();
    if (s.perSettore && s.settore == 0)
        return;

    // The latest date among all lower numbers, the earliest among all higher.
    struct Vicino {
        const char *aggregato;
        const char *confronto;
        int limite;
        QString *testo;
    };
    const Vicino vicini[] = {{"MAX", "<=", numero - 1, &DataProtocolloPrecedente},
                             {"MIN", ">=", numero + 1, &DataProtocolloSuccessivo}};
    for (const Vicino &vc : vicini) {
        QVariantList p;
        const QString sql =
            QStringLiteral("SELECT %1(Protocolli.DataProtocollo) FROM Protocolli WHERE ")
                .arg(QLatin1String(vc.aggregato)) +
            filtro(c->dialect(), Via::Data, anno, s, &p) +
            QStringLiteral(" AND Protocolli.NumProtocollo %1 ?").arg(QLatin1String(vc.confronto));
        p << vc.limite;
        QVariant v;
        if (!LeggiValore(*c, sql, p, &v, &g))
            return fallita();
        if (!v.isNull())
            *vc.testo = TestoDataBreve(LeggiDataOraTesto(v.toString()).date());
    }
}

int GeneraProgressivoPratica(vlt::db::Connection &conn) {
    GuastoDB g;
    QVariant v;
    if (!LeggiValore(conn, QStringLiteral("SELECT MAX(Pratiche.IDPratica) FROM Pratiche"), {}, &v, &g)) {
        MostraErroreBreve(QStringLiteral("GeneraProgressivoPratica "), g.numero, g.descrizione);
        return 0;
    }
    return v.isNull() ? 1 : v.toInt() + 1;
}

void ImpostaVariabiliProtocolliSeparati(vlt::db::Connection &conn) {
    GuastoDB g;
    Connection *c = ConnessioneAperta(conn, &g);
    bool perVerso = false, perSettore = false;
    if (!c || !leggiOpzioniNumerazione(*c, &perVerso, &perSettore, &g)) {
        MostraErrore(QStringLiteral("ImpostaVariabiliProtocolliSeparati "), g.numero, g.descrizione);
        return;
    }
    NumerazioneSeparataEntrataUscita = perVerso;
    NumerazioneSeparataPerSettori = perSettore;
}

int NumSettoriProtocollo(vlt::db::Connection &conn) {
    GuastoDB g;
    QVariant v;
    if (!LeggiValore(conn, QStringLiteral("SELECT COUNT(*) FROM (SELECT Protocolli.IDSettore FROM Protocolli "
                                    "GROUP BY Protocolli.IDSettore) AS Gruppi"),
                     {}, &v, &g)) {
        MostraErrore(QStringLiteral("NumSettoriProtocollo "), g.numero, g.descrizione);
        return 0;
    }
    return v.toInt();
}

int NumSettori(vlt::db::Connection &conn) {
    GuastoDB g;
    QVariant v;
    if (!LeggiValore(conn, QStringLiteral("SELECT COUNT(Settori.IDSettore) FROM Settori"), {}, &v, &g)) {
        MostraErrore(QStringLiteral("NumSettori "), g.numero, g.descrizione);
        return 0;
    }
    return v.toInt();
}

int ContaProtocolliTipoDocumento(vlt::db::Connection &conn, int idProtocollo, const QDateTime &data, const QString &tipoDocumento) {
    GuastoDB g;
    Connection *c = ConnessioneAperta(conn, &g);
    if (!c || !data.isValid())
        return 0;
    QVariantList p{tipoDocumento};
    const QString sql =
        QStringLiteral("SELECT COUNT(Protocolli.IDProtocollo) FROM TipiDocumento INNER JOIN Protocolli "
                       "ON TipiDocumento.IDTipoDocumento = Protocolli.IDTipoDocumento "
                       "WHERE TipiDocumento.Descrizione = ? AND ") +
        filtro(c->dialect(), Via::Data, data.date().year(), Serie{}, &p) +
        QStringLiteral(" AND Protocolli.IDProtocollo < ?");
    p << idProtocollo;
    QVariant v;
    if (!LeggiValore(*c, sql, p, &v, &g))
        return 0;
    return v.toInt();
}

EsitoRegistrazione RegistraProtocollo(vlt::db::Connection &conn, const QVariantMap &valoriDati,
                                      const ControlloRegistrazione &controllo) {
    EsitoRegistrazione r;
    GuastoDB g;
    QVariantMap valori = valoriDati;
    const QDateTime data = dataDi(valori.value(QStringLiteral("DataProtocollo")));
    const Serie s{NumerazioneSeparataEntrataUscita, valori.value(QStringLiteral("EntrataUscita")).toInt(),
                  NumerazioneSeparataPerSettori && valori.value(QStringLiteral("IDSettore")).toInt() != 0,
                  valori.value(QStringLiteral("IDSettore")).toInt()};
    Connection *c = ConnessioneAperta(conn, &g);
    bool scritto = false, rifiutato = false;
    if (c && !data.isValid())
        g = {kTipoNonCorrispondente, QStringLiteral("DataProtocollo: not a date")};
    else if (c && controllaVerso(s, &g)) {
        valori.insert(QStringLiteral("DataProtocollo"), data);
        scritto = scriviProtocollo(*c, valori, s, data.date().year(), controllo, &r, &rifiutato, &g);
        if (rifiutato)
            return r;
    }
    // Reported once the transaction is over, so no box waits holding the lock.
    if (!scritto) {
        r.errore = g.descrizione;
        MostraErroreBreve(QStringLiteral("RegistraProtocollo "), g.numero, g.descrizione);
        return r;
    }
    r.ok = true;
    return r;
}

bool AssicuraIndiceNumerazione(Connection &c, QString *errore) {
    GuastoDB g;
    bool perVerso = false, perSettore = false;
    if (!leggiOpzioniNumerazione(c, &perVerso, &perSettore, &g)) {
        if (errore)
            *errore = g.descrizione;
        return false;
    }
    // An index left from other options would refuse numbers that are now right.
    const FormaIndice *voluta = nullptr;
    for (const FormaIndice &f : kForme) {
        if (f.perVerso == perVerso && f.perSettore == perSettore) {
            voluta = &f;
            continue;
        }
        for (const char *nome : {f.numero, f.data}) {
            if (!c.exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(nome)))) {
                if (errore)
                    *errore = c.lastError();
                return false;
            }
        }
    }
    if (!c.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON Protocolli (%2)")
                    .arg(QLatin1String(voluta->data), colonneIndiceData(*voluta))) ||
        !c.exec(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON Protocolli (%2)")
                    .arg(QLatin1String(voluta->numero), colonneIndiceNumero(c.dialect(), *voluta)))) {
        if (errore)
            *errore = c.lastError();
        return false;
    }
    return true;
}
