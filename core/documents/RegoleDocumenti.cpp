/*
 * Pure naming and path rules for a record's documents folder, plus the few steps that touch the
 * disk: making a lost folder again and deleting an item. A record's path is built from its
 * configuration, root and key, then checked to tell a missing folder from a missing root. The
 * functions that give free names look at the folder but create nothing, so a name is free only at
 * the moment of the check. Shown names rest on the extension key, whose length says how much to
 * cut off the end.
 */
#include "core/documents/RegoleDocumenti.h"

#include "core/files/DesktopTrash.h"
#include "core/files/RawFileNames.h"
#include "core/files/RecordFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <unistd.h>

namespace {

// A link whose target is gone does not count as existing, yet its name is taken; the second test
// catches it.
bool occupato(const QString &cartella, const QString &nome) {
    const QString path = cartella + QLatin1Char('/') + nome;
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

} // namespace

ConfigurazioneDocumenti ConfigurazioneProtocollo() {
    return {};
}

ConfigurazioneDocumenti ConfigurazionePratica() {
    ConfigurazioneDocumenti c;
    c.sottoCartella = kCartellaDossiers;
    c.menuPratica = true;
    c.eliminaNelCestino = true;
    return c;
}

QString CartellaRadiceRecord(const ConfigurazioneDocumenti &c, const QString &radiceDocumenti,
                             const QString &radiceTemporanea, const QString &chiave, bool inPreparazione) {
    QString radice = inPreparazione ? radiceTemporanea : radiceDocumenti;
    if (radice.isEmpty() || !ChiaveCartellaValida(chiave))
        return {};
    // Trailing slashes go before joining: "/srv/docs//" with subfolder "Dossiers" and key "12"
    // gives "/srv/docs/Dossiers/12".
    while (radice.size() > 1 && radice.endsWith(QLatin1Char('/')))
        radice.chop(1);
    if (!c.sottoCartella.isEmpty())
        radice += QLatin1Char('/') + c.sottoCartella;
    return radice + QLatin1Char('/') + chiave;
}

StatoCartellaRecord VerificaCartellaRecord(const QString &radiceDocumenti, const QString &cartella,
                                           bool memorizzata) {
    if (radiceDocumenti.trimmed().isEmpty())
        return StatoCartellaRecord::RadiceNonImpostata;
    if (cartella.isEmpty())
        return StatoCartellaRecord::Nessuna;
    if (rawIsDir(cartella))
        return StatoCartellaRecord::Presente;
    // Must come before mkpath, which makes missing parents too: with the root gone it would build
    // a new, empty tree in its place.
    if (!QFileInfo(radiceDocumenti).isDir())
        return StatoCartellaRecord::RadiceMancante;
    if (!memorizzata)
        return StatoCartellaRecord::Nessuna;
    return QDir().mkpath(cartella) ? StatoCartellaRecord::Ricreata : StatoCartellaRecord::NonRicreata;
}

QString ChiaveEstensione(const QString &nome) {
    const int punto = nome.lastIndexOf(QLatin1Char('.'));
    if (punto < 0)
        return nome;
    const QString ext = nome.mid(punto + 1);
    // A name that is only ".lnk" has nothing before the dot and keeps the plain key "lnk".
    if (ext.compare(QLatin1String("lnk"), Qt::CaseInsensitive) == 0 && punto > 0) {
        const QString prima = nome.left(punto);
        const int p2 = prima.lastIndexOf(QLatin1Char('.'));
        return ext + QLatin1Char('.') + (p2 < 0 ? prima : prima.mid(p2 + 1));
    }
    return ext;
}

// The key of a shortcut has its parts swapped but the same length as the real ending:
// "offer.pdf.lnk" has the key "lnk.pdf", 7 characters, so 13 - 7 - 1 leaves "offer". For
// "offer.lnk" the key "lnk.offer" is as long as the name, which is shown whole.
QString NomeVisualizzato(const QString &nome) {
    const QString k = ChiaveEstensione(nome);
    // A name that is all extension (".profile") keeps its whole text.
    return k.size() + 1 < nome.size() ? nome.left(nome.size() - k.size() - 1) : nome;
}

QString FormatFileDimension(qint64 byte, const QLocale &locale) {
    if (byte == 0)
        return QStringLiteral("0 KB");
    if (byte < 1024)
        return QStringLiteral("1 KB");
    // 1223 bytes leave a remainder of 199 and give 1 KB; 1224 bytes give 2 KB.
    const qint64 kb = byte / 1024 + (byte % 1024 >= 200 ? 1 : 0);
    return locale.toString(kb) + QStringLiteral(" KB");
}

QString NomeDopoRinomina(const QString &nomeVecchio, const QString &testo, bool cartella) {
    const int punto = nomeVecchio.lastIndexOf(QLatin1Char('.'));
    // A dot in a folder's name starts no extension: folder "v1.2" renamed "v2" becomes "v2", not
    // "v2.2".
    if (cartella || punto < 0)
        return testo;
    return testo + nomeVecchio.mid(punto);
}

QString NomeNuovaCartella(const QString &cartella) {
    const QString base = QStringLiteral("Nuova Cartella");
    if (!occupato(cartella, base))
        return base;
    for (int n = 1;; ++n) {
        const QString nome = base + QLatin1Char('(') + QString::number(n) + QLatin1Char(')');
        if (!occupato(cartella, nome))
            return nome;
    }
}

QString NomeCollegamento(const QString &cartella, const QString &nomeFile) {
    const QString nome = nomeFile + QStringLiteral(".lnk");
    if (!occupato(cartella, nome))
        return nome;
    // The name without a number counts as the first, so the second shortcut to offer.pdf is
    // "offer.pdf(2).lnk".
    for (int n = 2;; ++n) {
        const QString altro = nomeFile + QLatin1Char('(') + QString::number(n) + QStringLiteral(").lnk");
        if (!occupato(cartella, altro))
            return altro;
    }
}

QString NomeEmailDaRinominare(const QString &cartella, const QString &nomeFile) {
    QString base = nomeFile;
    if (base.endsWith(QLatin1String("._eml")))
        base.chop(5);
    const QString nome = base + QStringLiteral(".eml");
    if (!occupato(cartella, nome))
        return nome;
    for (int n = 1;; ++n) {
        const QString altro = base + QLatin1Char('(') + QString::number(n) + QStringLiteral(").eml");
        if (!occupato(cartella, altro))
            return altro;
    }
}

bool NomeRinominaValido(const QString &testo) {
    return NomeFileValido(testo) && !testo.startsWith(QLatin1Char('.'));
}

bool FileMessaggio(const QString &nome) {
    return nome.endsWith(QLatin1String(".eml")) || nome.endsWith(QLatin1String("._eml")) ||
           nome.endsWith(QLatin1String(".msg"));
}

bool ImprontaUguale(const QString &memorizzata, const QString &calcolata) {
    auto norma = [](QString s) { return s.remove(QLatin1Char(' ')).trimmed().toLower(); };
    // Without the test for empty, two missing fingerprints would compare as equal.
    return !norma(calcolata).isEmpty() && norma(memorizzata) == norma(calcolata);
}

bool EliminaVoceDocumenti(const QString &path, bool cestino, const std::function<bool()> &perSempre) {
    return EliminaVoceDocumentiConEsito(path, cestino, perSempre) == EsitoEliminazioneVoce::Eliminata;
}

EsitoEliminazioneVoce EliminaVoceDocumentiConEsito(const QString &path, bool cestino,
                                                   const std::function<bool()> &perSempre) {
    if (!rawExists(path))
        return EsitoEliminazioneVoce::NonRiuscita;
    // Neither the trash nor a delete for good can take a name out of a
    // folder that cannot be changed: asked first, so that nothing is offered
    // that cannot happen.
    const QByteArray cartella = encodeFileName(path.section(QLatin1Char('/'), 0, -2));
    // Removing a name needs write and search rights on the folder that holds it, not on the item.
    // Errors other than the ones told apart below fall through to the attempt itself. A path with
    // no folder part skips the check.
    if (!cartella.isEmpty() && ::access(cartella.constData(), W_OK | X_OK) != 0) {
        if (errno == EROFS)
            return EsitoEliminazioneVoce::SolaLettura;
        if (errno == EACCES || errno == EPERM)
            return EsitoEliminazioneVoce::SenzaPermesso;
    }
    // A link skips the trash and is removed for good without asking perSempre.
    if (cestino && !QFileInfo(path).isSymLink()) {
        QString errore;
        if (moveToDesktopTrash(path, &errore))
            return EsitoEliminazioneVoce::Eliminata;
        qWarning("Not moved to the trash: %s", qPrintable(errore));
        // An empty perSempre counts as a yes; calling it untested would throw.
        if (perSempre && !perSempre())
            return EsitoEliminazioneVoce::Tenuta;
    }
    return removeForGood(path) ? EsitoEliminazioneVoce::Eliminata : EsitoEliminazioneVoce::NonRiuscita;
}
