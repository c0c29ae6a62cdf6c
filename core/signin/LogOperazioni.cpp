/*
 * Writes and takes back rows of the operations log, and finds the hardware address stored with
 * each row. The address comes from a list of adapters, either the system's or one supplied by a
 * replaceable source, filtered down to real wired cards. Writing and withdrawing share
 * OperazioneDellUtente, because a row is found again by its exact text. The signed-in user and the
 * on/off switch are read from the shared run state at each call.
 */
#include "core/signin/LogOperazioni.h"

#include "core/startup/ErrorReport.h"
#include "core/startup/RunState.h"

#include <QDateTime>
#include <QFileInfo>
#include <QNetworkInterface>

namespace {
std::function<QList<SchedaRete>()> &fonteSchede() {
    static std::function<QList<SchedaRete>()> f;
    return f;
}

// Bridges, veth pairs, ifb, tun/tap and the like live under the kernel's
// virtual devices; their addresses are made up and say nothing of the computer.
bool isVirtualDevice(const QString &name) {
    // Entries of this directory are links into the device tree, so the resolved path shows where
    // the device lives. A name without an entry resolves to an empty path and counts as not
    // virtual.
    QString target = QFileInfo(QStringLiteral("/sys/class/net/") + name).canonicalFilePath();
    return target.contains(QLatin1String("/devices/virtual/"));
}

// Turns "00:1a:2b" into the bytes 00 1A 2B. One part that is not hex or exceeds ff discards the
// whole address, and the empty result makes IndirizzoMACDa pass over the card.
QByteArray parseHardwareAddress(const QString &text) {
    QByteArray out;
    for (const QString &part : text.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        bool ok = false;
        uint v = part.toUInt(&ok, 16);
        if (!ok || v > 0xff)
            return {};
        out.append(char(v));
    }
    return out;
}
} // namespace

QString FormattaIndirizzoMAC(const QByteArray &bytes) {
    QString out;
    for (int i = 0; i < 6; ++i) {
        // The uchar cast is needed where char is signed: byte ff would otherwise widen to ffffffff
        // and print eight digits instead of two.
        uchar b = i < bytes.size() ? uchar(bytes.at(i)) : 0;
        out += QStringLiteral("%1").arg(uint(b), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QList<SchedaRete> ElencoSchedeRete() {
    // An installed source replaces the system's list entirely, with no virtual-device check added
    // to what it returns.
    if (fonteSchede())
        return fonteSchede()();
    QList<SchedaRete> out;
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &i : all) {
        SchedaRete s;
        s.nome = i.name();
        s.ethernet = i.type() == QNetworkInterface::Ethernet;
        s.virtuale = i.flags().testFlag(QNetworkInterface::IsLoopBack) ||
                     i.type() == QNetworkInterface::Loopback || i.type() == QNetworkInterface::Virtual ||
                     isVirtualDevice(i.name());
        s.indirizzo = parseHardwareAddress(i.hardwareAddress());
        out.append(s);
    }
    return out;
}

void ImpostaElencoSchedeRete(std::function<QList<SchedaRete>()> fonte) {
    fonteSchede() = std::move(fonte);
}

// The loop runs to the end on purpose: each fitting card overwrites the one before, so with two
// wired cards the second is kept. Stopping at the first would change the address recorded for such
// a computer.
QString IndirizzoMACDa(const QList<SchedaRete> &schede) {
    QString kept;
    for (const SchedaRete &s : schede) {
        if (!s.ethernet || s.virtuale || s.indirizzo.isEmpty())
            continue;
        if (s.indirizzo.count('\0') == s.indirizzo.size())
            continue; // an all-zero address names no card
        kept = FormattaIndirizzoMAC(s.indirizzo);
    }
    return kept;
}

QString LeggiIndirizzoMAC() {
    return IndirizzoMACDa(ElencoSchedeRete());
}

// errore must point to a string, as both failure paths write to it; numero may be null. On success
// neither is touched, so the caller should look at them only after false.
bool ScriviOperazione(vlt::db::Connection &conn, const QString &testo, int IDProtocollo, int IDPratica,
                      QString *errore, int *numero) {
    StatoProgramma &st = Stato();
    if (!st.LogOperazioniAttivo)
        return true;
    if (!conn.isOpen()) {
        *errore = QStringLiteral("connection closed");
        if (numero)
            *numero = 0;
        return false;
    }
    const QString mac = LeggiIndirizzoMAC().left(20);
    const QString operazione = OperazioneDellUtente(testo);
    // A typed null, so that 0 for an entry or case is stored as NULL and not as a reference to
    // number 0. RitiraOperazioneDi turns it back with COALESCE.
    const QVariant none = QVariant(QMetaType::fromType<int>());
    if (conn.exec(QStringLiteral("INSERT INTO LogOperazioni (IDUtente, DataOra, MACaddress, IDProtocollo, "
                                 "IDPratica, Operazione) VALUES (?, ?, ?, ?, ?, ?)"),
                  {st.IDUtenteCorrente, QDateTime::currentDateTime(), mac,
                   IDProtocollo == 0 ? none : QVariant(IDProtocollo),
                   IDPratica == 0 ? none : QVariant(IDPratica), operazione}))
        return true;
    *errore = conn.lastError();
    if (numero)
        *numero = conn.lastNativeError();
    return false;
}

bool MemorizzaOperazione(vlt::db::Connection &conn, const QString &testo, int IDProtocollo, int IDPratica) {
    QString errore;
    int numero = 0;
    if (ScriviOperazione(conn, testo, IDProtocollo, IDPratica, &errore, &numero))
        return true;
    MostraErrore(QStringLiteral("MemorizzaOperazione "), numero, errore);
    return false;
}

QString OperazioneDellUtente(const QString &testo) {
    return Stato().UserIDCorrente + QLatin1Char(':') + testo;
}

// Rebuilds the text from the user signed in now, so it finds the row only while that is still the
// user who wrote it. After a change of user, call RitiraOperazioneDi with the values kept from the
// writing.
bool RitiraOperazione(vlt::db::Connection &conn, const QString &testo, int IDProtocollo, int IDPratica) {
    return RitiraOperazioneDi(conn, Stato().IDUtenteCorrente, OperazioneDellUtente(testo), IDProtocollo,
                              IDPratica);
}

bool RitiraOperazioneDi(vlt::db::Connection &conn, int IDUtente, const QString &operazione, int IDProtocollo,
                        int IDPratica) {
    // MAX picks one row when the same operation was logged several times, leaving the older ones.
    // With no match the inner query gives NULL and no row is deleted, which is not in itself a
    // failure.
    return conn.exec(
        QStringLiteral(
            "DELETE FROM LogOperazioni WHERE IDOperazione = (SELECT MAX(IDOperazione) FROM "
            "LogOperazioni WHERE IDUtente = ? AND Operazione = ? AND COALESCE(IDProtocollo, 0) = ? "
            "AND COALESCE(IDPratica, 0) = ?)"),
        {IDUtente, operazione, IDProtocollo, IDPratica});
}
