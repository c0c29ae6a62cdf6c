#include "core/files/RecordFolders.h"

#include "core/files/DocumentiRecord.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const QString kCRLF = QStringLiteral("\r\n");

fs::path toFs(const QString &p) {
    return fs::path(QFile::encodeName(p).toStdString());
}

// Something (even a dangling link) already carries this name.
bool occupato(const QString &path) {
    QFileInfo fi(path);
    return fi.exists() || fi.isSymLink();
}

bool cartellaVera(const QString &path) {
    QFileInfo fi(path);
    return fi.isDir() && !fi.isSymLink();
}

QString senzaBarraFinale(QString p) {
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

QString documenti() {
    return senzaBarraFinale(Stato().CartellaDocumenti);
}

QDir::Filters tutteLeVoci() {
    return QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
}

// Deletes what lies directly in the folder and is not a folder (links
// included, never what they point to).
void eliminaFileDiretti(const QString &folder) {
    if (folder.isEmpty())
        return;
    const QFileInfoList voci = QDir(folder).entryInfoList(tutteLeVoci());
    for (const QFileInfo &fi : voci) {
        if (fi.isDir() && !fi.isSymLink())
            continue;
        QFile::remove(fi.absoluteFilePath());
    }
}

// Anything but a tree of empty folders carries the name: a file or a link at
// any depth, or a file or link in the place of the folder.
bool occupataInProfondita(const QString &path) {
    if (!occupato(path))
        return false;
    if (!cartellaVera(path))
        return true;
    QDirIterator it(path, tutteLeVoci(), QDirIterator::Subdirectories);
    while (it.hasNext())
        if (!cartellaVera(it.next()))
            return true;
    return false;
}

// Removes a tree of empty folders, deepest first; a folder that meanwhile got
// an entry stays (rmdir refuses it).
void rimuoviCartelleVuote(const QString &path) {
    QStringList cartelle;
    QDirIterator it(path, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        cartelle << it.next();
    std::sort(cartelle.begin(), cartelle.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &d : std::as_const(cartelle))
        QDir().rmdir(d);
    QDir().rmdir(path);
}

// Removes a folder with its content, or whatever else carries the name (a
// link goes, never what it points to).
void rimuoviAlbero(const QString &path) {
    if (cartellaVera(path))
        QDir(path).removeRecursively();
    else if (occupato(path))
        QFile::remove(path);
}

QByteArray sha1DiFile(const QString &path, qint64 *size) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha1);
    if (!h.addData(&f))
        return {};
    if (size)
        *size = f.size();
    return h.result();
}

// A copy made under a temporary name beside its final place and read back;
// it replaces the final file only when every copy of the batch succeeded, so
// a failure leaves the destination as it was.
class CopiaControllata {
public:
    ~CopiaControllata() { annulla(); }

    QString errore;
    bool annullata = false;
    // Told the bytes of each block written; false stops the copy.
    std::function<bool(qint64)> avanzamento;

    // Makes the folder and its missing parents, remembering what it made.
    bool creaCartella(const QString &path) {
        if (QFileInfo(path).isDir())
            return true;
        if (occupato(path)) {
            errore = QStringLiteral("a file is in the way of folder %1").arg(path);
            return false;
        }
        const QString padre = QFileInfo(path).absolutePath();
        if (padre != path && !creaCartella(padre))
            return false;
        if (!QDir().mkdir(path)) {
            errore = QStringLiteral("cannot create folder %1").arg(path);
            return false;
        }
        m_cartelleCreate << path;
        return true;
    }

    // Copies a regular file to a temporary name in the destination's folder
    // and checks size and SHA1 of what was written against the source.
    bool preparaFile(const QString &src, const QString &dst) {
        if (cartellaVera(dst)) {
            errore = QStringLiteral("a folder is in the way of file %1").arg(dst);
            return false;
        }
        QFile in(src);
        if (!in.open(QIODevice::ReadOnly)) {
            errore = src + QStringLiteral(": ") + in.errorString();
            return false;
        }
        QTemporaryFile out(QFileInfo(dst).absolutePath() + QStringLiteral("/.vlt-XXXXXX.part"));
        if (!out.open()) {
            errore = dst + QStringLiteral(": ") + out.errorString();
            return false;
        }
        QCryptographicHash h(QCryptographicHash::Sha1);
        qint64 copiati = 0;
        QByteArray buf;
        while (!in.atEnd()) {
            buf = in.read(1 << 20);
            if (buf.isEmpty() && in.error() != QFileDevice::NoError)
                break;
            if (out.write(buf) != buf.size()) {
                errore = dst + QStringLiteral(": ") + out.errorString();
                return false;
            }
            h.addData(buf);
            copiati += buf.size();
            if (avanzamento && !avanzamento(buf.size())) {
                annullata = true;
                errore = QStringLiteral("copy cancelled");
                return false;
            }
        }
        if (in.error() != QFileDevice::NoError) {
            errore = src + QStringLiteral(": ") + in.errorString();
            return false;
        }
        // On disk before the source may be deleted.
        if (!out.flush() || ::fsync(out.handle()) != 0) {
            errore = dst + QStringLiteral(": ") + out.errorString();
            return false;
        }
        const QString temp = out.fileName();
        out.close();
        qint64 scritti = -1;
        if (copiati != QFileInfo(src).size() || sha1DiFile(temp, &scritti) != h.result() ||
            scritti != copiati) {
            errore = QStringLiteral("the copy of %1 differs from its source").arg(src);
            return false;
        }
        QFile::setPermissions(temp, in.permissions());
        std::error_code ec;
        fs::last_write_time(toFs(temp), fs::last_write_time(toFs(src), ec), ec);
        out.setAutoRemove(false);
        m_inAttesa.append({temp, dst});
        return true;
    }

    bool preparaCollegamento(const QString &src, const QString &dst) {
        if (cartellaVera(dst)) {
            errore = QStringLiteral("a folder is in the way of link %1").arg(dst);
            return false;
        }
        const QString temp = QFileInfo(dst).absolutePath() + QStringLiteral("/.vlt-") +
                             QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".link");
        std::error_code ec;
        fs::copy_symlink(toFs(src), toFs(temp), ec);
        if (ec) {
            errore = src + QStringLiteral(": ") + QString::fromStdString(ec.message());
            return false;
        }
        m_inAttesa.append({temp, dst});
        return true;
    }

    // Copies the content of folder src into dst, merging with what is there.
    bool preparaAlbero(const QString &src, const QString &dst) {
        if (!creaCartella(dst))
            return false;
        const QFileInfoList voci = QDir(src).entryInfoList(tutteLeVoci(), QDir::Name);
        for (const QFileInfo &fi : voci) {
            const QString dest = dst + QLatin1Char('/') + fi.fileName();
            bool ok = true;
            if (fi.isSymLink())
                ok = preparaCollegamento(fi.absoluteFilePath(), dest);
            else if (fi.isDir())
                ok = preparaAlbero(fi.absoluteFilePath(), dest);
            else if (fi.isFile())
                ok = preparaFile(fi.absoluteFilePath(), dest);
            // sockets and pipes are no documents: nothing to copy
            if (!ok)
                return false;
        }
        return true;
    }

    // Puts every prepared copy in its place (a rename in the same folder,
    // which replaces a file of the same name in one step).
    bool conferma() {
        while (!m_inAttesa.isEmpty()) {
            const auto [temp, dst] = m_inAttesa.takeFirst();
            std::error_code ec;
            fs::rename(toFs(temp), toFs(dst), ec);
            if (ec) {
                errore = dst + QStringLiteral(": ") + QString::fromStdString(ec.message());
                QFile::remove(temp);
                return false;
            }
        }
        m_cartelleCreate.clear();
        return true;
    }

    // Removes the temporary copies and the folders this copy made.
    void annulla() {
        for (const auto &p : std::as_const(m_inAttesa))
            QFile::remove(p.first);
        m_inAttesa.clear();
        for (auto it = m_cartelleCreate.crbegin(); it != m_cartelleCreate.crend(); ++it)
            QDir().rmdir(*it);
        m_cartelleCreate.clear();
    }

private:
    QList<QPair<QString, QString>> m_inAttesa; // temporary name, final name
    QStringList m_cartelleCreate;
};

// Moves a file or folder to the desktop's trash. Qt keeps the home trash in
// the user's data folder and, when that folder is missing, would take the
// working folder for the trash: without a data folder there is no trash.
bool nelCestino(const QString &path) {
    const QString dati = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dati.isEmpty() || !QDir().mkpath(dati))
        return false;
    return QFile::moveToTrash(path);
}

// Moves the content of the working folder S into D. The working folder goes
// only once every file has reached D and was checked; on failure D is left
// without the copies and S stays.
bool spostaCartella(const QString &S, const QString &D) {
    const QString s = senzaBarraFinale(S);
    const QFileInfo origine(s);
    if (s.isEmpty() || !origine.isDir()) {
        // Nothing was staged: the record just gets its (empty) folder.
        CopiaControllata c;
        return c.creaCartella(D) && c.conferma();
    }
    const QString cs = origine.canonicalFilePath();
    const QString cd = QFileInfo(D).canonicalFilePath();
    if (!cd.isEmpty()) {
        if (cs == cd)
            return true; // the record already works in its own folder
        if (cd.startsWith(cs + QLatin1Char('/')) || cs.startsWith(cd + QLatin1Char('/')))
            return false;
    }
    CopiaControllata c;
    if (!c.preparaAlbero(s, D) || !c.conferma()) {
        qWarning("Record folder not moved: %s", qPrintable(c.errore));
        return false;
    }
    QDir(s).removeRecursively();
    return true;
}

// Bytes of the regular files below a folder.
qint64 dimensioneAlbero(const QString &folder) {
    qint64 totale = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        totale += it.fileInfo().size();
    }
    return totale;
}

std::unique_ptr<QTemporaryDir> &cartellaTempDellaSessione() {
    static std::unique_ptr<QTemporaryDir> d;
    return d;
}

} // namespace

bool ChiaveCartellaValida(const QString &name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

bool CartellaProtocolloOccupata(const QString &K) {
    const QString root = documenti();
    if (root.isEmpty() || !ChiaveCartellaValida(K))
        return false;
    return occupataInProfondita(root + QLatin1Char('/') + K);
}

bool SalvaCartellaLavoroProtocollo(const QString &K) {
    const QString root = documenti();
    if (root.isEmpty() || !ChiaveCartellaValida(K))
        return false;
    const QString D = root + QLatin1Char('/') + K;
    const QString S = senzaBarraFinale(Stato().CartellaLavoroProtocollo);
    const QString cs = QFileInfo(S).canonicalFilePath();
    if (!cs.isEmpty() && cs == QFileInfo(D).canonicalFilePath())
        return true; // the entry already works in its own folder
    // What is there may be another entry's documents: only a person can
    // tell, so the save is refused rather than anything moved or deleted.
    if (occupataInProfondita(D))
        return false;
    rimuoviCartelleVuote(D);
    return spostaCartella(S, D);
}

bool SalvaCartellaLavoroPratica(const QString &K) {
    const QString root = documenti();
    if (root.isEmpty() || !ChiaveCartellaValida(K))
        return false;
    const QString D = root + QLatin1Char('/') + kCartellaDossiers + QLatin1Char('/') + K;
    if (occupato(D))
        return false;
    return spostaCartella(Stato().CartellaLavoroPratica, D);
}

bool SpostaCartellaLavoro(const QString &S, const QString &D) {
    return !D.isEmpty() && !occupato(D) && spostaCartella(S, D);
}

void PreparaCartellaLavoro(const QString &K) {
    const QString base = senzaBarraFinale(Stato().CartellaTemp);
    if (base.isEmpty() || !ChiaveCartellaValida(K))
        return;
    // The run's private folder: what an abandoned entry staged is no document yet.
    const QString cartella = base + QLatin1Char('/') + K;
    rimuoviAlbero(cartella);
    QDir().mkpath(cartella);
}

void PreparaCartellaLavoroPratica(const QString &K) {
    const QString base = senzaBarraFinale(Stato().CartellaTemp);
    if (base.isEmpty() || !ChiaveCartellaValida(K))
        return;
    const QString dossiers = base + QLatin1Char('/') + kCartellaDossiers;
    const QString cartella = dossiers + QLatin1Char('/') + K;
    eliminaFileDiretti(cartella);
    QDir().rmdir(cartella);
    QDir().rmdir(dossiers);
    QDir().mkdir(dossiers);
    QDir().mkdir(cartella);
}

void EliminaFileProtocollo(const QString &K) {
    const QString root = documenti();
    if (root.isEmpty() || !ChiaveCartellaValida(K))
        return;
    // The key is given again to a later entry: nothing of this one may stay.
    const QString D = root + QLatin1Char('/') + K;
    if (occupato(D) && !nelCestino(D))
        rimuoviAlbero(D);
}

void EliminaFilePratica(const QString &K) {
    const QString root = documenti();
    if (root.isEmpty() || !ChiaveCartellaValida(K))
        return;
    eliminaFileDiretti(root + QLatin1Char('/') + kCartellaDossiers + QLatin1Char('/') + K);
}

QList<RawDirEntry> VociCartellaDocumenti(const QString &cartella) {
    QList<RawDirEntry> file, cartelle;
    for (const RawDirEntry &e : listFolderRaw(cartella)) {
        if (e.dir)
            cartelle << e;
        else if (!e.name.startsWith(QLatin1Char('.')))
            file << e;
    }
    return file + cartelle;
}

QStringList NomiCartellaDocumenti(const QString &cartella) {
    QStringList nomi;
    for (const RawDirEntry &e : VociCartellaDocumenti(cartella))
        nomi << shownFileName(e.name);
    return nomi;
}

CartellaRimasta SpostaCartellaRimasta(const QString &K) {
    CartellaRimasta r;
    const QString root = documenti();
    if (root.isEmpty() || !ChiaveCartellaValida(K))
        return r;
    const QString D = root + QLatin1Char('/') + K;
    // Only a folder: anything else in its place stops the documents' move,
    // which says so and keeps them to be offered again.
    if (!cartellaVera(D) || listFolderRaw(D).isEmpty())
        return r;
    r.da = D;
    // Beside it under a name no key takes, so that nothing of it is lost.
    const QString nome = NomeFileLibero(
        root,
        K + QLatin1Char(' ') + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss")),
        {});
    if (renameRaw(D, root + QLatin1Char('/') + nome))
        r.a = root + QLatin1Char('/') + nome;
    else
        r.bloccata = true;
    return r;
}

QString NomeCartellaPraticaLibera(const QString &numeroPratica) {
    const QString base = documenti() + QLatin1Char('/') + kCartellaDossiers + QLatin1Char('/');
    if (!occupato(base + numeroPratica))
        return numeroPratica;
    for (int n = 1;; ++n) {
        const QString nome = numeroPratica + QLatin1Char('(') + QString::number(n) + QLatin1Char(')');
        if (!occupato(base + nome))
            return nome;
    }
}

EsitoCopia CopiaAlberoCartella(const QString &source, const QString &destination,
                               const std::function<bool(qint64, qint64)> &progress, QString *error) {
    auto fallita = [&](const QString &why) {
        if (error)
            *error = why;
        return EsitoCopia::Fallita;
    };
    const QString s = senzaBarraFinale(source);
    const QFileInfo origine(s);
    if (s.isEmpty() || !origine.isDir())
        return fallita(QStringLiteral("folder not found: %1").arg(source));
    // A target inside the source would copy itself again on every run.
    const QString cs = origine.canonicalFilePath();
    const QString cd = QFileInfo(destination).absoluteFilePath();
    const QString cdv = QFileInfo(destination).canonicalFilePath();
    for (const QString &d : {cd, cdv})
        if (!d.isEmpty() && (d == cs || d.startsWith(cs + QLatin1Char('/'))))
            return fallita(QStringLiteral("%1 lies inside %2").arg(destination, source));
    const qint64 totale = dimensioneAlbero(s);
    qint64 fatti = 0;
    CopiaControllata c;
    if (progress) {
        c.avanzamento = [&](qint64 n) { return progress(fatti += n, totale); };
        if (!progress(0, totale))
            return EsitoCopia::Annullata;
    }
    if (!c.preparaAlbero(s, destination) || !c.conferma()) {
        if (error)
            *error = c.errore;
        return c.annullata ? EsitoCopia::Annullata : EsitoCopia::Fallita;
    }
    return EsitoCopia::Riuscita;
}

bool CopiaFile(const QString &source, const QString &destination) {
    const QString dettagli = LeggiStringaLingua("0033") + QLatin1Char(' ') + source + kCRLF +
                             LeggiStringaLingua("0034") + QLatin1Char(' ') + destination;
    auto errore = [&](int numero, const QString &descrizione) {
        vlt::dialogs::MsgBox(QStringLiteral("CopiaFile ") + QString::number(numero) + QLatin1Char(' ') +
                                 descrizione + kCRLF + kCRLF + dettagli,
                             vlt::dialogs::Critical, LeggiStringaLingua("0024"));
        return false;
    };
    const QFileInfo src(source);
    if (!src.exists())
        return errore(53, QStringLiteral("File not found"));
    if (!src.isFile())
        return errore(75, QStringLiteral("Path/File access error"));
    if (destination.isEmpty() || !QFileInfo(QFileInfo(destination).absolutePath()).isDir())
        return errore(76, QStringLiteral("Path not found"));
    {
        CopiaControllata c;
        if (!c.preparaFile(source, destination) || !c.conferma())
            return errore(75, c.errore);
    }
    const QFileInfo dst(destination);
    if (!dst.isFile()) {
        vlt::dialogs::MsgBox(LeggiStringaLingua("0032") + kCRLF + kCRLF + dettagli, vlt::dialogs::Critical,
                             LeggiStringaLingua("0014"));
        return false;
    }
    return true;
}

QString TempDirectory() {
    auto &d = cartellaTempDellaSessione();
    // A temporary-file cleaner may remove an old folder while the program runs.
    if (d && d->isValid() && QFileInfo(d->path()).isDir())
        return d->path();
    d = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/veltrona-XXXXXX"));
    if (!d->isValid()) {
        const QString motivo = d->errorString();
        d.reset();
        MostraErrore(QStringLiteral("TempDirectory "), 75, motivo);
        return {};
    }
    return d->path();
}

QString TempDirectoryOB() {
    const QString t = TempDirectory();
    if (t.isEmpty())
        return {};
    const QString p = t + QStringLiteral("/OBTemp");
    if (!QDir().mkpath(p)) {
        MostraErrore(QStringLiteral("TempDirectoryOB "), 75, QStringLiteral("Path/File access error"));
        return {};
    }
    return p;
}

bool NomeFileValido(const QString &name) {
    static const QString vietati = QStringLiteral("*:/\\\"?<>|");
    for (QChar c : name)
        if (vietati.contains(c) || c.isNull())
            return false;
    return true;
}

void EliminaFile(const QString &path) {
    if (path.isEmpty())
        return;
    const QFileInfo fi(path);
    QString nome = fi.fileName();
    if (!nome.contains(QLatin1Char('*')) && !nome.contains(QLatin1Char('?'))) {
        if (!(fi.isDir() && !fi.isSymLink()))
            QFile::remove(path);
        return;
    }
    if (nome == QLatin1String("*.*"))
        nome = QStringLiteral("*"); // matches names without a dot too
    const QFileInfoList voci =
        QDir(fi.path(), nome, QDir::NoSort, QDir::Files | QDir::Hidden | QDir::System).entryInfoList();
    for (const QFileInfo &v : voci)
        QFile::remove(v.absoluteFilePath());
}

bool VerificaScritturaCartella(const QString &folder) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    // A probe of its own name: a user's file is never replaced or deleted.
    QTemporaryFile probe(senzaBarraFinale(folder) + QStringLiteral("/xob-XXXXXX.txt"));
    probe.setAutoRemove(false);
    if (!probe.open())
        return false;
    const bool scritto = probe.write("\n") == 1 && probe.flush();
    probe.close();
    return QFile::remove(probe.fileName()) && scritto;
}

bool VerificaFileTrascinati(const QMimeData *data) {
    bool cartella = false;
    if (!data || !data->hasUrls())
        return false;
    const QList<QUrl> urls = data->urls();
    for (const QUrl &u : urls) {
        if (!u.isLocalFile())
            continue;
        const QString p = u.toLocalFile();
        if (!p.isEmpty() && QFileInfo(p).isDir())
            cartella = true;
    }
    return cartella;
}

namespace {
// Gathers the copies of a file or a tree, leaving out the files the user
// keeps; the sources copied are remembered for a move.
bool preparaVoce(CopiaControllata &c, const QFileInfo &src, const QString &dst,
                 const std::function<bool(const QString &)> &sostituisci, QStringList &copiati) {
    if (src.isSymLink()) {
        if (QFileInfo::exists(dst) || QFileInfo(dst).isSymLink()) {
            if (!sostituisci(dst))
                return true;
        }
        copiati << src.absoluteFilePath();
        return c.preparaCollegamento(src.absoluteFilePath(), dst);
    }
    if (src.isDir()) {
        if (!c.creaCartella(dst))
            return false;
        for (const QFileInfo &fi : QDir(src.absoluteFilePath()).entryInfoList(tutteLeVoci(), QDir::Name))
            if (!preparaVoce(c, fi, dst + QLatin1Char('/') + fi.fileName(), sostituisci, copiati))
                return false;
        return true;
    }
    if (!src.isFile())
        return true;
    if (QFileInfo(dst).isFile() && !sostituisci(dst))
        return true;
    copiati << src.absoluteFilePath();
    return c.preparaFile(src.absoluteFilePath(), dst);
}
} // namespace

bool CopiaVoceInCartella(const QString &sorgente, const QString &cartella, bool sposta,
                         const std::function<bool(const QString &)> &sostituisci, QString *errore) {
    auto fallisci = [&](const QString &perche) {
        if (errore)
            *errore = perche;
        return false;
    };
    const QFileInfo src(sorgente);
    if (!src.exists() && !src.isSymLink())
        return fallisci(sorgente + QStringLiteral(": not found"));
    const QString nome = src.fileName();
    if (!ChiaveCartellaValida(nome) || !QFileInfo(cartella).isDir())
        return fallisci(cartella + QStringLiteral(": not a folder"));
    const QString dst = senzaBarraFinale(cartella) + QLatin1Char('/') + nome;
    // Already there: copying it over itself and removing the "source" would lose it.
    if (QFileInfo(dst).exists() && QFileInfo(dst).canonicalFilePath() == src.canonicalFilePath())
        return true;
    if (src.isDir() && !src.isSymLink()) {
        const QString cs = src.canonicalFilePath();
        const QString cc = QFileInfo(cartella).canonicalFilePath();
        if (cc == cs || cc.startsWith(cs + QLatin1Char('/')))
            return fallisci(sorgente + QStringLiteral(": a folder cannot go into itself"));
    }
    // A move to a name that is free is one rename when both are on one disk.
    if (sposta && !QFileInfo::exists(dst) && !QFileInfo(dst).isSymLink()) {
        std::error_code ec;
        fs::rename(toFs(src.absoluteFilePath()), toFs(dst), ec);
        if (!ec)
            return true;
    }
    CopiaControllata c;
    QStringList copiati;
    if (!preparaVoce(c, src, dst, sostituisci, copiati) || !c.conferma())
        return fallisci(c.errore);
    if (sposta) {
        for (const QString &f : std::as_const(copiati))
            QFile::remove(f);
        if (src.isDir() && !src.isSymLink()) {
            // Folders left empty go; what the user kept stays with its folders.
            QDirIterator it(src.absoluteFilePath(), QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                            QDirIterator::Subdirectories);
            QStringList cartelle;
            while (it.hasNext())
                cartelle.prepend(it.next());
            std::sort(cartelle.begin(), cartelle.end(),
                      [](const QString &a, const QString &b) { return a.size() > b.size(); });
            for (const QString &d : std::as_const(cartelle))
                QDir().rmdir(d);
            QDir().rmdir(src.absoluteFilePath());
        }
    }
    return true;
}
