/*
 * Writes the numbers of a three-level filing scheme as text, and builds from them the scheme's
 * tree nodes and a classification's display string. Both paths take the style codes from Opzioni
 * and go through ScriviNumeroTitolario, which shows nothing and returns an outcome for its caller
 * to act on. The tree path reads one table per level, parents first, and keeps a child only under
 * a node already made. The template path reads one row joined up to its title, then swaps
 * placeholders for numbers. The values 0 to 2 of LivelloTitolario index several arrays here, so
 * their order must match.
 */
#include "core/archives/Titolario.h"

#include "core/database/DataAccess.h"
#include "core/database/LetturaValore.h"
#include "core/startup/ErrorReport.h"
#include "core/text/Language.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/lang/AnsiText.h"

#include <QHash>

namespace {

// Needs n below 4000, which ScriviNumeroTitolario ensures: there is no letter for 5000, and a
// fifth digit would index past the letters. Zero or less skips the loop and gives an empty text.
QString romano(qint64 n) {
    // Digit by digit from the units up, as the letters "IVXLCDM" go.
    static const char lettere[] = "IVXLCDM";
    QString r;
    int p = 0;
    // 1994 goes 4 "IV", 9 "XC", 9 "CM", 1 "M", each put in front of the last, giving "MCMXCIV". A
    // digit 0 adds nothing but still moves p on.
    while (n >= 1) {
        const int d = int(n % 10);
        n /= 10;
        const QChar uno = QLatin1Char(lettere[p]);
        // At the thousands p is 6 and only "M" is left, so cinque and dieci are null characters;
        // with n below 4000 that digit is at most 3 and uses neither.
        const QChar cinque = p + 1 < 7 ? QLatin1Char(lettere[p + 1]) : QChar();
        const QChar dieci = p + 2 < 7 ? QLatin1Char(lettere[p + 2]) : QChar();
        QString cifra;
        if (d >= 1 && d <= 3)
            cifra = QString(d, uno);
        else if (d == 4)
            cifra = QString(uno) + cinque;
        else if (d >= 5 && d <= 8)
            cifra = QString(cinque) + QString(d - 5, uno);
        else if (d == 9)
            cifra = QString(uno) + dieci;
        r.prepend(cifra);
        p += 2;
    }
    return r;
}

} // namespace

// The number is checked before the style, so a missing number gives NumeroMancante even when the
// style code is unknown too.
NumeroTitolario ScriviNumeroTitolario(int stile, const QVariant &n) {
    NumeroTitolario r;
    bool ok = false;
    // The Null test comes first because a typed null QVariant can convert to 0 with ok true, and
    // would then pass for a real number 0.
    const qint64 v = n.isNull() ? 0 : n.toLongLong(&ok);
    if (!ok) {
        r.esito = NumeroTitolario::NumeroMancante;
        return r;
    }
    switch (stile) {
    case kStileRomano:
        if (v >= 4000)
            r.esito = NumeroTitolario::RomanoTroppoGrande;
        else
            r.testo = romano(v);
        break;
    case kStileArabo:
        r.testo = QString::number(v);
        break;
    case kStileLettera:
        // Accepts -96 to 159, the values for which 96 + v fits in one byte.
        if (v + 96 < 0 || v + 96 > 255) {
            r.esito = NumeroTitolario::LetteraImpossibile;
        } else {
            // Codes above 127 may turn negative in a signed char, but the byte stays the same and
            // is what gets decoded: 32 gives byte 128, the euro sign in Windows-1252.
            const char c = char(v + 96);
            r.testo = vlt::lang::fromWindows1252(QByteArrayView(&c, 1));
        }
        break;
    default:
        r.esito = NumeroTitolario::StileSconosciuto;
    }
    return r;
}

int StileTitolarioPredefinito(LivelloTitolario livello) {
    switch (livello) {
    case LivelloTitolario::Titolo:
        return kStileRomano;
    case LivelloTitolario::Classe:
        return kStileArabo;
    case LivelloTitolario::SottoClasse:
        return kStileLettera;
    }
    // Reached only by a value outside the enum, for instance one cast from an int.
    return kStileRomano;
}

// A qint64 is never Null and the style is fixed, so the only outcomes here are Scritto and
// RomanoTroppoGrande.
QString NumRoman(qint64 n) {
    const NumeroTitolario r = ScriviNumeroTitolario(kStileRomano, n);
    if (r.esito == NumeroTitolario::RomanoTroppoGrande)
        SegnalaNumeroRomanoTroppoGrande();
    return r.testo;
}

void SegnalaNumeroRomanoTroppoGrande() {
    vlt::dialogs::MsgBox(LeggiStringaLingua("0436"), vlt::dialogs::Information, LeggiStringaLingua("0014"));
}

QVariant StiliTitolario::perLivello(LivelloTitolario l) const {
    switch (l) {
    case LivelloTitolario::Titolo:
        return titoli;
    case LivelloTitolario::Classe:
        return classi;
    case LivelloTitolario::SottoClasse:
        return sottoClassi;
    }
    return {};
}

// Text that is no number takes the default as well as Null. The range is not checked: a stored 7
// comes back as 7, and each caller decides what to do with an unknown style.
int StiliTitolario::codice(LivelloTitolario l) const {
    const QVariant v = perLivello(l);
    bool ok = false;
    const int c = v.toInt(&ok);
    return v.isNull() || !ok ? StileTitolarioPredefinito(l) : c;
}

bool LeggiStiliTitolario(vlt::db::Connection &conn, StiliTitolario *out) {
    vlt::db::Recordset rs = conn.query(QStringLiteral(
        "SELECT VisualizzazioneTitoli, VisualizzazioneClassi, VisualizzazioneSottoClassi FROM Opzioni"));
    // False covers both a failed query and an empty table; NodiTitolario tells them apart by
    // whether lastError is empty. *out is left untouched in either case.
    if (!rs.isOpen() || !rs.hasCurrent())
        return false;
    out->titoli = rs.value(0);
    out->classi = rs.value(1);
    out->sottoClassi = rs.value(2);
    return true;
}

// The prefix keeps ids of different tables apart: title 5 is "_5", class 5 is "c5".
// LeggiChiaveNodoTitolario must know the same three prefixes.
QString ChiaveNodoTitolario(LivelloTitolario livello, qint64 id) {
    static const char prefissi[] = {'_', 'c', 's'};
    return QLatin1Char(prefissi[int(livello)]) + QString::number(id);
}

bool LeggiChiaveNodoTitolario(const QString &chiave, LivelloTitolario *livello, qint64 *id) {
    // A key needs its prefix and at least one more character, so an empty key or a lone prefix
    // stops here.
    if (chiave.size() < 2)
        return false;
    const QChar p = chiave.at(0);
    LivelloTitolario l;
    if (p == u'_')
        l = LivelloTitolario::Titolo;
    else if (p == u'c')
        l = LivelloTitolario::Classe;
    else if (p == u's')
        l = LivelloTitolario::SottoClasse;
    else
        return false;
    bool ok = false;
    const qint64 v = chiave.mid(1).toLongLong(&ok);
    if (!ok)
        return false;
    // The outputs are written only once both parts have been read, so a refused key leaves them as
    // they were. Either pointer may be null.
    if (livello)
        *livello = l;
    if (id)
        *id = v;
    return true;
}

QList<NodoTitolario> NodiTitolario(vlt::db::Connection &conn, bool *ok) {
    QList<NodoTitolario> nodi;
    // Set to false at the start so that every early return reports failure; only the end of the
    // full reading sets it to true.
    if (ok)
        *ok = false;
    const QString luogo = QStringLiteral("CaricaTitolario ");
    StiliTitolario stili;
    if (!LeggiStiliTitolario(conn, &stili)) {
        if (conn.lastError().isEmpty())
            MostraErrore(luogo, kErrNessunRecord, QString::fromLatin1(kTxtNull));
        else
            MostraErroreDatabase(luogo, conn, true);
        return nodi;
    }
    // The tree writes a level with an unknown code in the level's own style.
    auto stileAlbero = [&](LivelloTitolario l) {
        // A class level with stored code 7 is written in Arabic here, while componiModello leaves
        // the placeholder in place for the same code.
        const int c = stili.codice(l);
        return c >= kStileRomano && c <= kStileLettera ? c : StileTitolarioPredefinito(l);
    };
    bool romanoSegnalato = false;
    bool letteraSegnalata = false;

    struct Livello {
        LivelloTitolario livello;
        const char *sql;
        const char *chiave;
        const char *padre;
        const char *numero;
    };
    // Parents must come before children, because a row is kept only if its parent's key is already
    // in presenti. The id as second sort key gives rows with equal numbers a fixed order.
    static const Livello livelli[] = {
        {LivelloTitolario::Titolo,
         "SELECT IDTitolo, Titolo, Descrizione FROM Titoli ORDER BY Titolo, IDTitolo", "IDTitolo", nullptr,
         "Titolo"},
        {LivelloTitolario::Classe,
         "SELECT IDClasse, IDTitolo, Classe, Descrizione FROM Classi ORDER BY Classe, IDClasse", "IDClasse",
         "IDTitolo", "Classe"},
        {LivelloTitolario::SottoClasse,
         "SELECT IDSottoClasse, IDClasse, SottoClasse, Descrizione FROM SottoClassi ORDER BY SottoClasse, "
         "IDSottoClasse",
         "IDSottoClasse", "IDClasse", "SottoClasse"},
    };
    QHash<QString, int> presenti; // keys of the nodes made so far
    for (const Livello &lv : livelli) {
        vlt::db::Recordset rs = conn.query(QString::fromLatin1(lv.sql));
        if (!rs.isOpen()) {
            MostraErroreDatabase(luogo, conn, true);
            return nodi;
        }
        // Without titles no class or sub-class could find a parent, so the other queries are
        // skipped. This is a complete reading: *ok becomes true with an empty list.
        if (lv.livello == LivelloTitolario::Titolo && rs.RecordCount() == 0)
            break;
        // Columns are found by name because their positions differ: Descrizione is third for
        // titles but fourth for the other two levels.
        const int iChiave = rs.fieldIndex(QLatin1String(lv.chiave));
        const int iPadre = lv.padre ? rs.fieldIndex(QLatin1String(lv.padre)) : -1;
        const int iNumero = rs.fieldIndex(QLatin1String(lv.numero));
        const int iDescr = rs.fieldIndex(QStringLiteral("Descrizione"));
        const int stile = stileAlbero(lv.livello);
        // For titles this value goes unused, since iPadre is -1.
        const LivelloTitolario livelloPadre =
            lv.livello == LivelloTitolario::SottoClasse ? LivelloTitolario::Classe : LivelloTitolario::Titolo;
        for (int i = 0; i < rs.RecordCount(); ++i) {
            const QVariantList &riga = rs.row(i);
            NodoTitolario n;
            n.livello = lv.livello;
            n.id = riga.at(iChiave).toLongLong();
            n.chiave = ChiaveNodoTitolario(lv.livello, n.id);
            n.immagine = int(lv.livello) + 1;
            if (iPadre >= 0) {
                const QVariant p = riga.at(iPadre);
                if (p.isNull())
                    continue;
                n.chiavePadre = ChiaveNodoTitolario(livelloPadre, p.toLongLong());
                // A skipped class never enters presenti, so its sub-classes fail this same test
                // and drop out with it.
                if (!presenti.contains(n.chiavePadre))
                    continue;
            }
            const NumeroTitolario num = ScriviNumeroTitolario(stile, riga.at(iNumero));
            // A Null number raises no message. Its node is still made, like those whose number
            // cannot be written, and its text then starts with the space before the description.
            if (num.esito == NumeroTitolario::RomanoTroppoGrande && !romanoSegnalato) {
                romanoSegnalato = true;
                SegnalaNumeroRomanoTroppoGrande();
            } else if (num.esito == NumeroTitolario::LetteraImpossibile && !letteraSegnalata) {
                letteraSegnalata = true;
                MostraErrore(luogo, kErrArgomento, QString::fromLatin1(kTxtArgomento));
            }
            n.testo = num.testo + QLatin1Char(' ') + riga.at(iDescr).toString();
            presenti.insert(n.chiave, int(nodi.size()));
            nodi.append(n);
        }
    }
    if (ok)
        *ok = true;
    return nodi;
}

QString ModelloTitolarioPredefinito() {
    return QStringLiteral("[[") + LeggiStringaLingua("T003") + QStringLiteral("]]");
}

QString SegnapostoLivello(LivelloTitolario livello) {
    static const char *chiavi[] = {"T043", "T044", "T045"};
    return QStringLiteral("[[") + LeggiStringaLingua(chiavi[int(livello)]) + QStringLiteral("]]");
}

namespace {
// Reads the row of the given level joined up to its title. The joins are inner, so a class whose
// title row is missing counts as no record. The lists are appended to, not cleared, and a Null
// found partway leaves the upper levels already added.
bool leggiLivelli(vlt::db::Connection &conn, const QString &id, LivelloTitolario livello,
                  QVariantList *numeri, QStringList *descrizioni, GuastoDB *g) {
    // Only a title may have a blank key; for the lower levels it fails the conversion below as a
    // type error. Number 0 then shows as nothing in Roman style but as "0" in Arabic.
    if (livello == LivelloTitolario::Titolo && id.trimmed().isEmpty()) {
        *numeri << 0;
        *descrizioni << QString();
        return true;
    }
    bool ok = false;
    const qint64 chiave = id.trimmed().toLongLong(&ok);
    if (!ok) {
        *g = {kErrTipo, QString::fromLatin1(kTxtTipo)};
        return false;
    }
    static const char *sql[] = {
        "SELECT t.Titolo, t.Descrizione FROM Titoli t WHERE t.IDTitolo = ?",
        "SELECT t.Titolo, t.Descrizione, c.Classe, c.Descrizione FROM Classi c "
        "INNER JOIN Titoli t ON t.IDTitolo = c.IDTitolo WHERE c.IDClasse = ?",
        "SELECT t.Titolo, t.Descrizione, c.Classe, c.Descrizione, s.SottoClasse, s.Descrizione "
        "FROM SottoClassi s INNER JOIN Classi c ON c.IDClasse = s.IDClasse "
        "INNER JOIN Titoli t ON t.IDTitolo = c.IDTitolo WHERE s.IDSottoClasse = ?",
    };
    vlt::db::Recordset rs = conn.query(QString::fromLatin1(sql[int(livello)]), {chiave});
    if (!rs.isOpen()) {
        *g = {conn.lastNativeError(), conn.lastError()};
        return false;
    }
    if (!rs.hasCurrent()) {
        *g = {kErrNessunRecord,
              QStringLiteral("Either BOF or EOF is True, or the current record has been deleted.")};
        return false;
    }
    // Each query returns number and description pairs from the title down, so level i sits in
    // columns 2i and 2i + 1: for a class, 0 and 1 hold the title, 2 and 3 the class.
    for (int i = 0; i <= int(livello); ++i) {
        if (rs.value(2 * i).isNull()) {
            *g = {kErrNull, QString::fromLatin1(kTxtNull)};
            return false;
        }
        *numeri << rs.value(2 * i);
        *descrizioni << rs.value(2 * i + 1).toString();
    }
    return true;
}
} // namespace

bool LeggiLivelliClassificazione(vlt::db::Connection &conn, const QString &luogo, const QString &id,
                                 LivelloTitolario livello, QVariantList *numeri, QStringList *descrizioni,
                                 StiliTitolario *stili, GuastoDB *guasto) {
    GuastoDB g;
    bool ok = leggiLivelli(conn, id, livello, numeri, descrizioni, &g);
    // The styles are read only when asked for and only after the levels were found, so a failure
    // with the levels is the one reported.
    if (ok && stili && !LeggiStiliTitolario(conn, stili)) {
        g = {kErrNessunRecord, conn.lastError().isEmpty() ? QString::fromLatin1(kTxtNull) : conn.lastError()};
        ok = false;
    }
    if (ok)
        return true;
    // A caller that passes guasto gets the failure there and no box. Otherwise, no record with an
    // empty lastError is shown as a plain error, since the database has no message of its own to
    // add.
    if (guasto)
        *guasto = g;
    else if (g.numero == kErrNessunRecord && conn.lastError().isEmpty())
        MostraErrore(luogo, g.numero, g.descrizione);
    else
        MostraErroreDatabase(luogo, conn, true, g.descrizione);
    return false;
}

namespace {

// The template routines: the level numbers of one row, the styles, the
// template; "" after the error box, or with the failure in *guasto when given.
QString componiModello(vlt::db::Connection &conn, const QString &routine, const QString &id,
                       LivelloTitolario livello, GuastoDB *guasto = nullptr) {
    const QString luogo = routine + QLatin1Char(' ');
    QVariantList numeri;
    QStringList descrizioni;
    StiliTitolario stili;
    if (!LeggiLivelliClassificazione(conn, luogo, id, livello, &numeri, &descrizioni, &stili, guasto))
        return {};
    QVariant letto;
    GuastoDB g;
    // For a save, a template that cannot be read is no default one.
    if (!LeggiValore(conn, QStringLiteral("SELECT VisualizzazioneTitolario FROM Opzioni"), {}, &letto, &g) &&
        guasto) {
        *guasto = g;
        return {};
    }
    // Without guasto a failed read does not end the call; the default template is used whenever
    // letto is Null.
    QString modello = Nz(letto, ModelloTitolarioPredefinito()).toString();
    // The index is also the level, as numeri holds one entry per level from the title down. In the
    // default styles title 3, class 2, sub-class 4 are written "III", "2" and "d".
    for (int i = 0; i < numeri.size(); ++i) {
        const LivelloTitolario l = LivelloTitolario(i);
        const NumeroTitolario n = ScriviNumeroTitolario(stili.codice(l), numeri.at(i));
        switch (n.esito) {
        case NumeroTitolario::Scritto:
        case NumeroTitolario::RomanoTroppoGrande:
            // The text is empty in this case, so after the message the placeholder is replaced by
            // nothing.
            if (n.esito == NumeroTitolario::RomanoTroppoGrande)
                SegnalaNumeroRomanoTroppoGrande();
            modello.replace(SegnapostoLivello(l), n.testo, Qt::CaseSensitive);
            break;
        case NumeroTitolario::StileSconosciuto:
            break; // the placeholder stays
        // Null numbers were already refused by leggiLivelli, so NumeroMancante here means a value
        // that does not convert to a number. Either case drops the whole template, not just this
        // level.
        case NumeroTitolario::LetteraImpossibile:
        case NumeroTitolario::NumeroMancante:
            if (guasto)
                *guasto = {kErrArgomento, QString::fromLatin1(kTxtArgomento)};
            else
                MostraErrore(luogo, kErrArgomento, QString::fromLatin1(kTxtArgomento));
            return {};
        }
    }
    // For a title this clears the class and sub-class placeholders; for a sub-class the loop does
    // not run. Only the placeholders go, so separators typed around them stay.
    for (int i = int(livello) + 1; i <= int(LivelloTitolario::SottoClasse); ++i)
        modello.replace(SegnapostoLivello(LivelloTitolario(i)), QString(), Qt::CaseSensitive);
    return modello;
}

} // namespace

// No guasto is passed here or in the next two routines, so a failed read of the levels shows a box
// under the routine's own name.
QString TitolarioDaIDTitolo(vlt::db::Connection &conn, const QString &IDTitolo) {
    return componiModello(conn, QStringLiteral("TitolarioDaIDTitolo"), IDTitolo, LivelloTitolario::Titolo);
}

QString TitolarioDaIDClasse(vlt::db::Connection &conn, const QString &IDClasse) {
    return componiModello(conn, QStringLiteral("TitolarioDaIDClasse"), IDClasse, LivelloTitolario::Classe);
}

QString TitolarioDaIDSottoClasse(vlt::db::Connection &conn, const QString &IDSottoClasse) {
    return componiModello(conn, QStringLiteral("TitolarioDaIDSottoClasse"), IDSottoClasse,
                          LivelloTitolario::SottoClasse);
}

LivelloScelto LivelloPiuProfondo(const QString &IDTitolo, const QString &IDClasse,
                                 const QString &IDSottoClasse) {
    // Keys are tested for empty without trimming: a sub-class key of blanks is still chosen, and
    // leggiLivelli then refuses it as no number.
    if (!IDSottoClasse.isEmpty())
        return {LivelloTitolario::SottoClasse, IDSottoClasse};
    if (!IDClasse.isEmpty())
        return {LivelloTitolario::Classe, IDClasse};
    return {LivelloTitolario::Titolo, IDTitolo};
}

bool LeggiModelloTitolario(vlt::db::Connection &conn, const QString &IDTitolo, const QString &IDClasse,
                           const QString &IDSottoClasse, QString *modello, GuastoDB *g) {
    *g = {};
    const LivelloScelto l = LivelloPiuProfondo(IDTitolo, IDClasse, IDSottoClasse);
    *modello = componiModello(conn, QString(), l.id, l.livello, g);
    // Success is judged from *g, cleared at the start, and not from the text, because a template
    // can come out empty without any failure. On failure *modello has been overwritten with an
    // empty text.
    return g->descrizione.isEmpty() && g->numero == 0;
}
