/*
 * Gathers the values of one register entry under T-numbered keys and puts them into template text.
 * For labels and receipts, ValoriModelloFinestra reads one joined row, overlays the window's
 * fields and gives a map that SostituisciSegnaposti and CompilaSegnaposti write over the
 * placeholders. For word-processor bookmarks, ValoriSegnalibriProtocollo builds its map from the
 * window's fields and single lookups instead. Both maps pass the case through PraticaMostrabile
 * first, so a hidden case leaves no title. LettoreModello is independent of the values: after a
 * successful apri it hands out the template text in pieces.
 */
#include "core/register/ModelliProtocollo.h"

#include "core/database/DataAccess.h"
#include "core/register/CondizioniVisibilita.h"
#include "core/register/NumerazioneProtocolli.h"
#include "core/text/DateText.h"
#include "core/text/Language.h"
#include "platform/db/Recordset.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>
#include <cmath>

namespace {

// The LEFT JOINs keep the entry's row when a type, case, sector, user or contact is missing. The
// aliases matter because LeggiRigaValoriProtocollo stores the fields by name: two columns both
// called Descrizione would leave only the later one in the map.
const char *const kSelectValori =
    "SELECT Protocolli.*, TipiCorrispondenza.Descrizione AS TipoCorrispondenza, "
    "TipiDocumento.Descrizione AS TipoDocumento, Utenti.UserID, Utenti.Nome, Utenti.Cognome, "
    "Pratiche.Titolo AS Pratica, Pratiche.DataApertura AS DataAperturaPratica, "
    "Pratiche.DataChiusura AS DataChiusuraPratica, Pratiche.NumPraticaSecondario, Settori.Settore, "
    "Settori.Note AS DescrizioneSettore, Contatti.Telefono, Contatti.NumeroFax, "
    "Contatti.Email AS EmailContatto, Contatti.CodFiscale, Contatti.PartIVA, Contatti.PEC "
    "FROM Protocolli "
    "LEFT JOIN Settori ON Settori.IDSettore = Protocolli.IDSettore "
    "LEFT JOIN Pratiche ON Pratiche.IDPratica = Protocolli.IDPratica "
    "LEFT JOIN TipiCorrispondenza ON TipiCorrispondenza.IDTipoCorrispondenza = "
    "Protocolli.IDTipoCorrispondenza "
    "LEFT JOIN TipiDocumento ON TipiDocumento.IDTipoDocumento = Protocolli.IDTipoDocumento "
    "LEFT JOIN Utenti ON Utenti.IDUtente = Protocolli.IDUtente "
    "LEFT JOIN Contatti ON Contatti.IDContatto = Protocolli.IDContatto "
    "WHERE Protocolli.IDProtocollo = ?";

// Keys whose value is a column of the row as it stands.
struct ColonnaChiave {
    const char *chiave;
    const char *colonna;
};
// Applied first by ValoriModelloFinestra, which then adds the keys that need a rule or a window
// field, such as T002 or T040. A column may serve two keys, as UserID does for T017 and T020.
constexpr ColonnaChiave kColonne[] = {
    {"T003", "NumProtocollo"},
    {"T005", "DataProtocollo"},
    {"T006", "MittenteDestinatario"},
    {"T007", "Indirizzo"},
    {"T008", "Comune"},
    {"T009", "CAP"},
    {"T010", "Provincia"},
    {"T011", "Frazione"},
    {"T012", "Nazione"},
    {"T013", "Note"},
    {"T014", "Oggetto"},
    {"T015", "TipoCorrispondenza"},
    {"T016", "TipoDocumento"},
    {"T017", "UserID"},
    {"T018", "Nome"},
    {"T019", "Cognome"},
    {"T020", "UserID"},
    {"T021", "IDPratica"},
    {"T022", "Pratica"},
    {"T023", "NumPraticaSecondario"},
    {"T024", "DataAperturaPratica"},
    {"T025", "DataChiusuraPratica"},
    {"T026", "Settore"},
    {"T027", "DescrizioneSettore"},
    {"T028", "NumProtocolloSecondario"},
    {"T030", "Telefono"},
    {"T031", "NumeroFax"},
    {"T032", "PEC"},
    {"T033", "CodFiscale"},
    {"T034", "PartIVA"},
    {"T041", "DataOraReali"},
};

// Names are compared without regard to case because PostgreSQL folds unquoted column names to
// lower case. A missing column and a Null value both give an empty text, so a misspelt name in the
// table above would not show as an error.
QString valoreRiga(const QVariantMap &riga, const QString &colonna) {
    for (auto it = riga.cbegin(); it != riga.cend(); ++it)
        if (it.key().compare(colonna, Qt::CaseInsensitive) == 0)
            return TestoValoreModello(it.value());
    return {};
}

QString noteContatto(vlt::db::Connection &conn, const QString &idContatto) {
    return Nz(DLookup(conn, QStringLiteral("Note"), QStringLiteral("Contatti"),
                      QStringLiteral("IDContatto = ?"), {idContatto}))
        .toString();
}

// Pads each number to three digits: 7 gives "T007" and 42 gives "T042".
QStringList chiavi(std::initializer_list<int> numeri) {
    QStringList r;
    for (int n : numeri)
        r << QStringLiteral("T%1").arg(n, 3, 10, QLatin1Char('0'));
    return r;
}

} // namespace

QString SegnapostoModello(const QString &chiave) {
    return QStringLiteral("[[") + LeggiStringaLingua(chiave) + QStringLiteral("]]");
}

QString TestoValoreModello(const QVariant &v) {
    if (v.isNull() || !v.isValid())
        return {};
    QDateTime dt;
    if (v.metaType().id() == QMetaType::QDateTime)
        dt = v.toDateTime();
    else if (v.metaType().id() == QMetaType::QDate)
        dt = QDateTime(v.toDate(), QTime(0, 0));
    else if (v.metaType().id() == QMetaType::QString) {
        // Dates are stored as "yyyy-MM-dd HH:mm:ss" text.
        static const QRegularExpression kData(
            QStringLiteral("^\\d{4}-\\d{2}-\\d{2}( \\d{2}:\\d{2}(:\\d{2})?)?$"));
        // The pattern must cover the whole text, so a note such as "2024-03-05 call back" is not
        // taken for a date and keeps its wording.
        if (kData.match(v.toString()).hasMatch())
            dt = LeggiDataOraTesto(v.toString());
    }
    if (dt.isValid()) {
        QString t = TestoDataBreve(dt.date());
        // Midnight counts as no time: "2024-03-05 00:00:00" prints like the bare date, while
        // "2024-03-05 09:30:00" also prints 09:30:00.
        if (dt.time() != QTime(0, 0))
            t += QLatin1Char(' ') + dt.time().toString(QStringLiteral("HH:mm:ss"));
        return t;
    }
    // Also reached by text that has the shape of a date but did not read as a valid one; it prints
    // as stored.
    return v.toString();
}

// Identifier "1234" gives *00001234* inside the font tag. The identifier is escaped here because
// SostituisciSegnaposti lets the T040 value through unescaped. When the result is false, out is
// not touched.
bool TestoCodiceBarre(const QString &IDProtocollo, QString *out) {
    if (IDProtocollo.size() > 8)
        return false;
    *out = QStringLiteral("<font face='Free 3 of 9 Regular'>*") +
           IDProtocollo.rightJustified(8, QLatin1Char('0')).toHtmlEscaped() + QStringLiteral("*</font>");
    return true;
}

bool LeggiRigaValoriProtocollo(vlt::db::Connection &conn, qlonglong IDProtocollo, QVariantMap *riga,
                               QString *errore) {
    vlt::db::Recordset rs = conn.query(QString::fromLatin1(kSelectValori), {IDProtocollo});
    if (!rs.isOpen()) {
        if (errore)
            *errore = conn.lastError();
        return false;
    }
    if (!rs.hasCurrent()) {
        if (errore)
            *errore = QStringLiteral("no entry %1").arg(IDProtocollo);
        return false;
    }
    // Cleared only once a row is there, so a failed read leaves the caller's map as it was.
    riga->clear();
    for (int i = 0; i < rs.fieldCount(); ++i)
        riga->insert(rs.fieldName(i), vlt::db::storedValue(rs.value(i)));
    return true;
}

// Built once, at the first call, and shared after that. T039 is left out, which makes 40 keys,
// from T001 to T041.
const QStringList &ChiaviEtichetta() {
    static const QStringList k = [] {
        QStringList r;
        for (int n = 1; n <= 41; ++n)
            if (n != 39)
                r << QStringLiteral("T%1").arg(n, 3, 10, QLatin1Char('0'));
        return r;
    }();
    return k;
}

// The order has an effect: when two keys have the same text in the current language,
// CompilaSegnaposti keeps the value of the one that comes first here.
const QStringList &ChiaviRicevuta() {
    static const QStringList k =
        chiavi({1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                21, 22, 24, 25, 23, 26, 27, 28, 37, 38, 29, 30, 31, 32, 33, 34, 35, 36, 40, 42});
    return k;
}

bool ValoriModelloFinestra(vlt::db::Connection &conn, const CampiFinestraProtocollo &campi,
                           const ContestoModello &contesto, QMap<QString, QString> *valori, QString *errore) {
    bool numero = false;
    // Text that is not a whole number ends the call before the database is asked for anything.
    const qlonglong id = campi.IDProtocollo.trimmed().toLongLong(&numero);
    if (!numero) {
        if (errore)
            *errore = QStringLiteral("no entry");
        return false;
    }
    // A working copy of the row. The columns of a hidden case are set to Null in it before the
    // keys are filled, so T021 to T025 come out empty without a test of their own.
    QVariantMap riga;
    if (!LeggiRigaValoriProtocollo(conn, id, &riga, errore))
        return false;
    // A case the user may not see prints as no case: neither title nor key.
    if (PraticaMostrabile(conn, contesto.IDUtente, valoreRiga(riga, QStringLiteral("IDPratica"))).isNull())
        for (auto it = riga.begin(); it != riga.end(); ++it)
            for (const char *colonna : {"IDPratica", "Pratica", "NumPraticaSecondario", "DataAperturaPratica",
                                        "DataChiusuraPratica"})
                if (it.key().compare(QLatin1String(colonna), Qt::CaseInsensitive) == 0)
                    *it = QVariant();
    // From here on the caller's map is being changed. A barcode failure further down returns false
    // with the map partly filled, so the caller must go by the result and not by the content.
    QMap<QString, QString> &v = *valori;
    v.clear();
    // This loop has to run before the year is worked out, since T004 is derived from the T005 text
    // it stores.
    for (const ColonnaChiave &c : kColonne)
        v.insert(QString::fromLatin1(c.chiave), valoreRiga(riga, QString::fromLatin1(c.colonna)));
    v.insert(QStringLiteral("T001"), contesto.nomeUfficio);
    // A missing direction is treated like direction 1; every other value takes the second text.
    const QString direzione = valoreRiga(riga, QStringLiteral("EntrataUscita"));
    v.insert(QStringLiteral("T002"), LeggiStringaLingua(direzione.isEmpty() || direzione == QLatin1String("1")
                                                            ? QStringLiteral("1335")
                                                            : QStringLiteral("1336")));
    // The year only when the date text is a date; else the placeholder stays.
    const QDate data = LeggiDataTesto(v.value(QStringLiteral("T005")));
    if (data.isValid())
        v.insert(QStringLiteral("T004"), QString::number(data.year()));
    // An address typed in the window wins over the contact's stored one, which is used only when
    // the box is blank.
    const QString email = campi.Email.trimmed();
    v.insert(QStringLiteral("T029"),
             email.isEmpty() ? valoreRiga(riga, QStringLiteral("EmailContatto")) : email);
    v.insert(QStringLiteral("T035"), campi.IDProtocollo);
    v.insert(QStringLiteral("T036"), noteContatto(conn, campi.IDContatto));
    v.insert(QStringLiteral("T037"), campi.ProtTitolario);
    v.insert(QStringLiteral("T038"), campi.Collocazione);
    QString barre;
    // With the option off, barre stays empty and T040 is still inserted below, so the placeholder
    // disappears from the print instead of staying visible.
    if (contesto.codiceBarre && !TestoCodiceBarre(campi.IDProtocollo, &barre)) {
        if (errore)
            *errore = QStringLiteral("the entry number %1 is too long for a barcode").arg(campi.IDProtocollo);
        return false;
    }
    v.insert(QStringLiteral("T040"), barre);
    // The documents list from its last item to its first.
    QStringList nomi;
    // Cuts at the last "/" and then at the last "\", so paths of either style shrink to the file
    // name: "docs/in\a.pdf" gives "a.pdf".
    for (auto it = contesto.documenti.crbegin(); it != contesto.documenti.crend(); ++it)
        nomi << it->section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    v.insert(QStringLiteral("T042"), nomi.join(QStringLiteral(", ")));
    return true;
}

QString CompilaSegnaposti(const QString &testo, const QStringList &chiavi,
                          const QMap<QString, QString> &valori) {
    // Looked up by the full placeholder text, brackets included. A key without a value gets no
    // line here, so its placeholder stays in the output; for two keys with the same text the first
    // in the list is kept.
    QMap<QString, QString> perSegnaposto;
    for (const QString &k : chiavi)
        if (valori.contains(k) && !perSegnaposto.contains(SegnapostoModello(k)))
            perSegnaposto.insert(SegnapostoModello(k), valori.value(k));
    QString out;
    out.reserve(testo.size());
    qsizetype pos = 0;
    // Each turn either ends the loop or moves pos on by at least two characters, so unbalanced
    // brackets cannot hold it up.
    while (pos < testo.size()) {
        const qsizetype apre = testo.indexOf(QStringLiteral("[["), pos);
        const qsizetype chiude = apre < 0 ? -1 : testo.indexOf(QStringLiteral("]]"), apre + 2);
        // True when there is no "[[" left and also when the last one is never closed; in both
        // cases the rest of the text is copied unchanged.
        if (chiude < 0) {
            out += QStringView(testo).mid(pos);
            break;
        }
        const QString segnaposto = testo.mid(apre, chiude + 2 - apre);
        out += QStringView(testo).mid(pos, apre - pos);
        // The candidate runs from the first "[[" to the next "]]" and may hold another "[[". In
        // "[[x [[Oggetto]]" the whole text matches nothing, so only the first "[[" is copied; the
        // scan then goes on at "x" and still finds "[[Oggetto]]" if that is a known placeholder.
        const auto it = perSegnaposto.constFind(segnaposto);
        if (it != perSegnaposto.cend()) {
            out += *it;
            pos = chiude + 2;
        } else {
            // Not one of ours: kept, and the scan goes on after its "[[".
            out += QStringLiteral("[[");
            pos = apre + 2;
        }
    }
    return out;
}

QString SostituisciSegnaposti(const QString &testo, const QStringList &chiavi,
                              const QMap<QString, QString> &valori, bool html) {
    if (!html)
        return CompilaSegnaposti(testo, chiavi, valori);
    // The values are escaped in a copy before filling, not the finished text, so the template's
    // own markup keeps working.
    QMap<QString, QString> escaped;
    for (auto it = valori.cbegin(); it != valori.cend(); ++it)
        // The barcode is markup the program made itself.
        escaped.insert(it.key(), it.key() == QLatin1String("T040") ? *it : it->toHtmlEscaped());
    return CompilaSegnaposti(testo, chiavi, escaped);
}

// The number is read by the current locale first, then with a point as the decimal sign if that
// fails. A setting that reads as 2.5 gives 2, and 3.5 gives 4.
int MargineEtichetta(const QString &impostazione) {
    bool ok = false;
    double mm = QLocale().toDouble(impostazione.trimmed(), &ok);
    if (!ok)
        mm = QLocale::c().toDouble(impostazione.trimmed(), &ok);
    // Halves go to the even whole number.
    return ok ? int(std::nearbyint(mm)) : 0;
}

bool LettoreModello::apri(const QString &path, QString *errore) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (errore)
            *errore = f.errorString() + QStringLiteral(": ") + path;
        return false;
    }
    const QByteArray bytes = f.readAll();
    // Stateless makes a multi-byte sequence cut off at the end of the file count as an error, so
    // such a file is decoded again as Windows-1252.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString testo = utf8(bytes);
    if (utf8.hasError()) {
        // Latin-1 stands in when this Qt build has no Windows-1252 converter; it accepts any byte,
        // so decoding cannot fail from here on.
        QStringDecoder windows("Windows-1252");
        testo = windows.isValid() ? windows(bytes) : QString::fromLatin1(bytes);
    }
    // A byte-order mark that is still in the text would otherwise become the first character of
    // the first piece.
    if (testo.startsWith(QChar(0xFEFF)))
        testo.remove(0, 1);
    // CR LF is replaced before the single CR; the other way round each pair would become two line
    // ends and add an empty line.
    testo.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    testo.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // An empty file splits into one empty line, which is removed below. That leaves no lines, and
    // prossimoPezzo then gives one empty piece.
    m_righe = testo.split(QLatin1Char('\n'));
    // A final line end closes the last line; it opens no new one.
    if (!m_righe.isEmpty() && m_righe.last().isEmpty())
        m_righe.removeLast();
    // Position and end mark are reset only after a successful read, so a failed apri leaves an
    // earlier template and its position in place.
    m_pos = 0;
    m_finito = false;
    return true;
}

bool LettoreModello::prossimoPezzo(QString *pezzo) {
    if (m_finito)
        return false;
    pezzo->clear();
    while (m_pos < m_righe.size()) {
        *pezzo += m_righe.at(m_pos++);
        // Tested after a whole line was added, so a piece never ends inside a line, nor inside a
        // placeholder written on one line. Lines of 15000, 6000 and 10 characters give a piece of
        // 21000 and then one of 10.
        if (pezzo->size() > kLunghezzaPezzo)
            return true;
    }
    // The lines ran out, so this is the last piece. It is empty when the previous piece ended
    // exactly with the last line; the next call then returns false.
    m_finito = true;
    return true;
}

QMap<QString, QString> ValoriSegnalibriProtocollo(vlt::db::Connection &conn,
                                                  const CampiDocumentoProtocollo &c) {
    QMap<QString, QString> v;
    // The line end inside the T052 address block is a bare carriage return.
    const QChar cr(13);
    auto contatto = [&](const char *colonna) {
        return Nz(DLookup(conn, QString::fromLatin1(colonna), QStringLiteral("Contatti"),
                          QStringLiteral("IDContatto = ?"), {c.IDContatto}))
            .toString();
    };
    // Without a numeric identifier there is no case lookup and no T054, but the values taken from
    // the window are still filled.
    bool idOk = false;
    const qlonglong id = c.IDProtocollo.trimmed().toLongLong(&idOk);
    // A case the user may not see fills as no case.
    const QVariant pratica =
        idOk ? PraticaMostrabile(conn, c.IDUtente,
                                 DLookup(conn, QStringLiteral("IDPratica"), QStringLiteral("Protocolli"),
                                         QStringLiteral("IDProtocollo = ?"), {id}))
             : QVariant();
    // 0 stands for no case. T021 tests pratica itself and stays empty then, so the 0 is not
    // printed there.
    const qlonglong numeroPratica = pratica.isNull() ? 0 : pratica.toLongLong();
    auto praticaCol = [&](const char *colonna) {
        return TestoValoreModello(DLookup(conn, QString::fromLatin1(colonna), QStringLiteral("Pratiche"),
                                          QStringLiteral("IDPratica = ?"), {numeroPratica}));
    };

    // The classified number takes the place of the plain one whenever the window shows it.
    v.insert(QStringLiteral("T003"), c.ProtTitolario.isEmpty() ? c.NumProtocollo : c.ProtTitolario);
    v.insert(QStringLiteral("T005"), c.DataProtocollo);
    v.insert(QStringLiteral("T015"), c.TipoCorrispondenza);
    v.insert(QStringLiteral("T016"), c.TipoDocumento);
    v.insert(QStringLiteral("T055"), c.DataDocumento);
    v.insert(QStringLiteral("T013"), c.Note);
    v.insert(QStringLiteral("T002"),
             LeggiStringaLingua(c.entrata ? QStringLiteral("1335") : QStringLiteral("1336")));
    v.insert(QStringLiteral("T014"), c.Oggetto);
    v.insert(QStringLiteral("T006"), c.MittenteDestinatario);
    v.insert(QStringLiteral("T007"), c.Indirizzo);
    v.insert(QStringLiteral("T012"), c.Nazione);
    v.insert(QStringLiteral("T008"), c.Comune);
    v.insert(QStringLiteral("T009"), c.CAP);
    v.insert(QStringLiteral("T010"), c.Provincia);
    v.insert(QStringLiteral("T011"), c.Frazione);
    v.insert(QStringLiteral("T022"),
             praticaCol("Titolo") + QStringLiteral(" - ") + QString::number(numeroPratica));
    v.insert(QStringLiteral("T021"), pratica.isNull() ? QString() : QString::number(numeroPratica));
    v.insert(QStringLiteral("T020"), c.UserID);
    // T054 is the entry's position among the year's entries of its document type: with 4 earlier
    // ones it prints 5. Without an identifier or a readable date the key is left out.
    const QDateTime data = LeggiDataOraTesto(c.DataProtocollo);
    if (idOk && data.isValid())
        v.insert(QStringLiteral("T054"),
                 QString::number(ContaProtocolliTipoDocumento(conn, int(id), data, c.TipoDocumento) + 1));
    v.insert(QStringLiteral("T035"), c.IDProtocollo);
    v.insert(QStringLiteral("T026"), c.Settore);
    v.insert(QStringLiteral("T040"), QStringLiteral("*0") + c.IDProtocollo + QLatin1Char('*'));
    v.insert(QStringLiteral("T028"), c.NumProtocolloSecondario);
    v.insert(QStringLiteral("T053"), c.Costo);

    QList<CampiDocumentoProtocollo::Destinatario> blocchi = c.destinatari;
    // Without a recipients list the entry's own boxes form a single block. The braces follow the
    // member order of Destinatario, where the postal code comes before the town.
    if (!c.destinatariVisibili)
        blocchi = {{c.MittenteDestinatario, c.Indirizzo, c.CAP, c.Comune, c.Provincia}};
    QString blocco;
    for (int i = 0; i < blocchi.size(); ++i) {
        const auto &d = blocchi.at(i);
        // Every written line already ends with a CR, so this extra one puts an empty line between
        // two recipients.
        if (i > 0)
            blocco += cr;
        blocco += d.nome + cr;
        if (!d.indirizzo.trimmed().isEmpty())
            blocco += d.indirizzo + cr;
        // The place line is built from what is there: "20100", "Milano" and "MI" give "20100
        // Milano (MI)". With all three blank no line is written, not even an empty one.
        const bool luogo = !(d.cap + QLatin1Char(' ') + d.comune).trimmed().isEmpty();
        if (luogo)
            blocco += d.cap + QLatin1Char(' ') + d.comune;
        const bool provincia = !d.provincia.trimmed().isEmpty();
        if (provincia)
            blocco += QStringLiteral(" (") + d.provincia + QLatin1Char(')');
        if (luogo || provincia)
            blocco += cr;
    }
    // Each block has at least the CR after its name, so the text is empty only when the list shown
    // has no recipients; T052 is then left out.
    if (!blocco.isEmpty())
        v.insert(QStringLiteral("T052"), blocco);
    v.insert(QStringLiteral("T039"), contatto("Note"));
    // The sector is found by its name because the window passes on the combo box's text and no
    // identifier.
    v.insert(QStringLiteral("T027"), Nz(DLookup(conn, QStringLiteral("Note"), QStringLiteral("Settori"),
                                                QStringLiteral("Settore = ?"), {c.Settore}))
                                         .toString());
    v.insert(QStringLiteral("T029"), c.Email.isEmpty() ? contatto("Email") : c.Email);
    v.insert(QStringLiteral("T030"), contatto("Telefono"));
    v.insert(QStringLiteral("T031"), contatto("NumeroFax"));
    v.insert(QStringLiteral("T032"), contatto("PEC"));
    v.insert(QStringLiteral("T033"), contatto("CodFiscale"));
    v.insert(QStringLiteral("T034"), contatto("PartIVA"));
    v.insert(QStringLiteral("T023"), praticaCol("NumPraticaSecondario"));
    return v;
}
