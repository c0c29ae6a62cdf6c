/*
 * Takes what was dropped on a documents folder, writes it there, then works through what was
 * written. CopiaTrascinati returns the full paths it wrote in the order of the drop, and
 * ElaboraFileNuovi expects that list, since it opens each path again to import, extract and
 * fingerprint. A user's refusal to replace a file counts neither as written nor as failed.
 * TestoOperazioneFile stands apart and only fills a text of the language table.
 */
#include "core/documents/FileTrascinati.h"

#include "core/documents/ImportaEmail.h"
#include "core/documents/RegoleDocumenti.h"
#include "core/files/DocumentiRecord.h"
#include "core/files/EmailMessage.h"
#include "core/files/FileFingerprint.h"
#include "core/files/RecordFolders.h"
#include "core/text/Language.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// NewOnly makes the open fail when the name is already taken, so an existing file is never
// overwritten. The flush brings out a write error, such as a full disk, while the file can still
// be removed.
bool scriviNuovo(const QString &path, const QByteArray &dati) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    if (f.write(dati) != dati.size() || !f.flush()) {
        f.close();
        f.remove(); // no half message under a real name
        return false;
    }
    return true;
}

} // namespace

EsitoTrascinamento CopiaTrascinati(const QStringList &percorsi, const QList<QByteArray> &messaggi,
                                   const QString &destinazione,
                                   const std::function<bool(const QString &nome)> &sostituisci) {
    EsitoTrascinamento e;
    // Paths are read by their bytes (RawFileNames): any name arrives.
    const auto nome = [](const QString &p) { return p.section(QLatin1Char('/'), -1); };
    // All paths are checked before the first copy, so a folder anywhere in the drop leaves the
    // destination untouched.
    for (const QString &p : percorsi)
        if (rawIsDir(p)) {
            e.cartellaRifiutata = true;
            return e;
        }
    // canonicalFilePath is empty for a folder that does not exist; every dropped path is then
    // reported as failed.
    const QString dest = QFileInfo(destinazione).canonicalFilePath();
    if (dest.isEmpty() || !QFileInfo(dest).isDir()) {
        for (const QString &p : percorsi)
            e.falliti << shownFileName(nome(p));
        return e;
    }
    for (const QString &p : percorsi) {
        if (p.section(QLatin1Char('/'), 0, -2) == dest)
            continue; // dropped on its own folder
        QString errore;
        // Set by the callback when the user says no, so that a refused file stays out of both
        // lists whatever the copy returns.
        bool rifiutato = false;
        const bool ok = CopiaVoceInCartella(
            p, dest, false,
            [&](const QString &d) {
                rifiutato = !sostituisci(shownFileName(nome(d)));
                return !rifiutato;
            },
            &errore);
        if (ok && !rifiutato)
            e.scritti << dest + QLatin1Char('/') + nome(p);
        else if (!rifiutato)
            e.falliti << shownFileName(nome(p));
    }
    for (const QByteArray &m : messaggi) {
        bool ok = false;
        // Another program may take the free name between its choice and the open. The file then
        // exists and a new name is tried, up to 100 times; if it does not exist, the folder itself
        // refuses the write and trying again is useless.
        for (int tentativo = 0; tentativo < 100 && !ok; ++tentativo) {
            const QString path = dest + QLatin1Char('/') +
                                 NomeFileLibero(dest, QStringLiteral("Messaggio"), QStringLiteral(".eml"));
            ok = scriviNuovo(path, m);
            if (ok)
                e.scritti << path;
            else if (!QFileInfo::exists(path))
                break;
        }
        if (!ok)
            e.falliti << QStringLiteral("Messaggio.eml");
    }
    return e;
}

EsitoElaborazione ElaboraFileNuovi(const QStringList &scritti, const OpzioniElaborazione &o,
                                   const std::function<void(const QString &, const QString &)> &importa) {
    EsitoElaborazione e;
    for (const QString &path : scritti) {
        const QString nome = shownFileName(path.section(QLatin1Char('/'), -1));
        if (o.nuovoProtocollo && FileMessaggio(nome) && importa) {
            QFile f;
            if (openRaw(f, path, QIODevice::ReadOnly))
                importa(path, TestoMessaggio(f.readAll()));
        }
        if (o.estraiAllegati &&
            (nome.endsWith(QLatin1String(".eml")) || nome.endsWith(QLatin1String("._eml")))) {
            QString cartella = o.cartellaAllegati;
            e.allegati << EstraiAllegatiEmail(path, cartella);
        }
        QString riga = nome;
        if (o.impronta) {
            const QString impronta = FingerPrintFile(path);
            // A file whose fingerprint came back empty leaves this place to the next one.
            if (e.primaImpronta.isEmpty())
                e.primaImpronta = impronta;
            riga += QStringLiteral(" con impronta SHA1 ") + impronta;
        }
        // Each line goes in front: after a and b the text is "b", CR LF, "a", CR LF, and the final
        // chop removes the last pair. With no files the chop does nothing.
        e.righeLog = riga + QStringLiteral("\r\n") + e.righeLog;
        ++e.file;
    }
    e.righeLog.chop(2);
    return e;
}

QString TestoOperazioneFile(const QString &K1, const QString &K2, const QString &nomi,
                            const QString &entrataUscita, const QString &data, const QString &numero) {
    QString t = LeggiStringaLingua(K1) + QLatin1Char(' ') + LeggiStringaLingua(K2) + QLatin1Char(' ') +
                LeggiStringaLingua(entrataUscita == QLatin1String("1") ? QStringLiteral("0103")
                                                                       : QStringLiteral("0104")) +
                QLatin1Char(' ') +
                LeggiStringaLingua(QStringLiteral("0108")).replace(QStringLiteral("[D]"), data);
    // These two are replaced over the joined text, so they may stand in any of its four pieces,
    // while [D] is filled in "0108" alone.
    t.replace(QStringLiteral("[F]"), nomi);
    t.replace(QStringLiteral("[P]"), numero);
    return t;
}
