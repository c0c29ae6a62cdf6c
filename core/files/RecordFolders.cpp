#include "core/files/RecordFolders.h"

#include "core/files/DesktopTrash.h"
#include "core/files/DocumentiRecord.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/RunState.h"
#include "core/startup/Startup.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const QString kCRLF = QStringLiteral("\r\n");

// Paths keep their bytes (RawFileNames): a name that is not UTF-8 is copied,
// moved and checked like any other.
fs::path toFs(const QString &p) {
    return fs::path(encodeFileName(p).toStdString());
}

// Something (even a dangling link) already carries this name.
bool occupato(const QString &path) {
    return rawExists(path);
}

bool cartellaVera(const QString &path) {
    struct stat st {};
    return ::lstat(encodeFileName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The system's own words for the last failure ("No space left on device").
QString motivoDiSistema(int numero = errno) {
    return QString::fromLocal8Bit(std::strerror(numero));
}

QString senzaBarraFinale(QString p) {
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

QString documenti() {
    return senzaBarraFinale(Stato().CartellaDocumenti);
}

// Deletes what lies directly in the folder and is not a folder (links
// included, never what they point to).
void eliminaFileDiretti(const QString &folder) {
    if (folder.isEmpty())
        return;
    for (const RawDirEntry &e : listFolderRaw(folder))
        if (!e.dir || e.symLink)
            ::unlink(encodeFileName(e.path).constData());
}

// Anything but a tree of empty folders carries the name: a file or a link at
// any depth, or a file or link in the place of the folder.
bool occupataInProfondita(const QString &path) {
    if (!occupato(path))
        return false;
    if (!cartellaVera(path))
        return true;
    for (const RawDirEntry &e : listFolderRaw(path))
        if (occupataInProfondita(e.path))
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
// link goes, never what it points to), by the names' bytes: a name that is
// not UTF-8 goes like any other.
void rimuoviAlbero(const QString &path) {
    if (occupato(path) && !removeForGood(path))
        qWarning("Not removed: %s", qPrintable(shownFileName(path)));
}

QByteArray sha1DiFile(const QString &path, qint64 *size) {
    QFile f;
    if (!openRaw(f, path, QIODevice::ReadOnly))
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
        if (rawIsDir(path))
            return true;
        if (occupato(path)) {
            errore = QStringLiteral("a file is in the way of folder %1").arg(shownFileName(path));
            return false;
        }
        const QString padre = path.section(QLatin1Char('/'), 0, -2);
        if (!padre.isEmpty() && padre != path && !creaCartella(padre))
            return false;
        if (::mkdir(encodeFileName(path).constData(), 0777) != 0) {
            errore =
                QStringLiteral("cannot create folder %1: %2").arg(shownFileName(path), motivoDiSistema());
            return false;
        }
        // A record's folder is as private as the documents folder: the user's, or the office group's.
        const QString radice = documenti();
        QString modo;
        if (!radice.isEmpty() && path.startsWith(radice + QLatin1Char('/')) &&
            !RendiPrivatoAlDatabase(path, true, &modo))
            qWarning("Record folder mode: %s", qPrintable(modo));
        m_cartelleCreate << path;
        return true;
    }

    // Copies a regular file to a temporary name in the destination's folder
    // and checks size and SHA1 of what was written against the source.
    bool preparaFile(const QString &src, const QString &dst) {
        const QString mostrato = shownFileName(dst);
        if (cartellaVera(dst)) {
            errore = QStringLiteral("a folder is in the way of file %1").arg(mostrato);
            return false;
        }
        QFile in;
        if (!openRaw(in, src, QIODevice::ReadOnly)) {
            errore = shownFileName(src) + QStringLiteral(": ") + motivoDiSistema();
            return false;
        }
        struct stat sorgente {};
        if (::fstat(in.handle(), &sorgente) != 0) {
            errore = shownFileName(src) + QStringLiteral(": ") + motivoDiSistema();
            return false;
        }
        // A hidden name of its own beside the final place, made only here.
        const QString temp = dst.section(QLatin1Char('/'), 0, -2) + QStringLiteral("/.vlt-") +
                             QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".part");
        const int fd =
            ::open(encodeFileName(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            errore = mostrato + QStringLiteral(": ") + motivoDiSistema();
            return false;
        }
        QFile out;
        out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
        // Until it is listed as pending, a failure removes it here.
        bool tenuto = false;
        const auto togli = qScopeGuard([&] {
            if (!tenuto) {
                out.close();
                ::unlink(encodeFileName(temp).constData());
            }
        });
        QCryptographicHash h(QCryptographicHash::Sha1);
        qint64 copiati = 0;
        QByteArray buf;
        while (!in.atEnd()) {
            buf = in.read(1 << 20);
            if (buf.isEmpty() && in.error() != QFileDevice::NoError)
                break;
            errno = 0;
            if (out.write(buf) != buf.size() || !out.flush()) {
                errore = mostrato + QStringLiteral(": ") + (errno ? motivoDiSistema() : out.errorString());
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
            errore = shownFileName(src) + QStringLiteral(": ") + in.errorString();
            return false;
        }
        // On disk before the source may be deleted; a full disk often says so only here.
        if (::fsync(out.handle()) != 0) {
            errore = mostrato + QStringLiteral(": ") + motivoDiSistema();
            return false;
        }
        ::fchmod(out.handle(), sorgente.st_mode & 07777);
        const timespec tempi[2] = {{0, UTIME_OMIT}, sorgente.st_mtim};
        ::futimens(out.handle(), tempi);
        out.close();
        qint64 scritti = -1;
        if (copiati != sorgente.st_size || sha1DiFile(temp, &scritti) != h.result() || scritti != copiati) {
            errore = QStringLiteral("the copy of %1 differs from its source").arg(shownFileName(src));
            return false;
        }
        tenuto = true;
        m_inAttesa.append({temp, dst});
        return true;
    }

    bool preparaCollegamento(const QString &src, const QString &dst) {
        if (cartellaVera(dst)) {
            errore = QStringLiteral("a folder is in the way of link %1").arg(dst);
            return false;
        }
        const QString temp = dst.section(QLatin1Char('/'), 0, -2) + QStringLiteral("/.vlt-") +
                             QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".link");
        std::error_code ec;
        fs::copy_symlink(toFs(src), toFs(temp), ec);
        if (ec) {
            errore = shownFileName(src) + QStringLiteral(": ") + QString::fromStdString(ec.message());
            return false;
        }
        m_inAttesa.append({temp, dst});
        return true;
    }

    // Copies the content of folder src into dst, merging with what is there.
    bool preparaAlbero(const QString &src, const QString &dst) {
        if (!creaCartella(dst))
            return false;
        // Read by their bytes: every entry is copied, whatever its name.
        for (const RawDirEntry &e : listFolderRaw(src)) {
            const QString dest = dst + QLatin1Char('/') + e.name;
            bool ok = true;
            if (e.symLink)
                ok = preparaCollegamento(e.path, dest);
            else if (e.dir)
                ok = preparaAlbero(e.path, dest);
            else if (rawIsFile(e.path))
                ok = preparaFile(e.path, dest);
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
            if (::rename(encodeFileName(temp).constData(), encodeFileName(dst).constData()) != 0) {
                errore = shownFileName(dst) + QStringLiteral(": ") + motivoDiSistema();
                ::unlink(encodeFileName(temp).constData());
                return false;
            }
        }
        m_cartelleCreate.clear();
        return true;
    }

    // Removes the temporary copies and the folders this copy made.
    void annulla() {
        for (const auto &p : std::as_const(m_inAttesa))
            ::unlink(encodeFileName(p.first).constData());
        m_inAttesa.clear();
        for (auto it = m_cartelleCreate.crbegin(); it != m_cartelleCreate.crend(); ++it)
            ::rmdir(encodeFileName(*it).constData());
        m_cartelleCreate.clear();
    }

private:
    QList<QPair<QString, QString>> m_inAttesa; // temporary name, final name
    QStringList m_cartelleCreate;
};

// Moves a file or folder to the desktop's trash; false, with it left where
// it was, when no trash can take it.
bool nelCestino(const QString &path) {
    QString errore;
    if (moveToDesktopTrash(path, &errore))
        return true;
    qWarning("Not moved to the trash: %s", qPrintable(errore));
    return false;
}

// Moves the content of the working folder S into D. The working folder goes
// only once every file has reached D and was checked; on failure D is left
// without the copies and S stays.
bool spostaCartella(const QString &S, const QString &D) {
    const QString s = senzaBarraFinale(S);
    const QFileInfo origine(s);
    if (s.isEmpty() || !rawIsDir(s)) {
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
    removeForGood(s);
    return true;
}

// Bytes of the regular files below a folder.
qint64 dimensioneAlbero(const QString &folder) {
    qint64 totale = 0;
    for (const RawDirEntry &e : listFolderRaw(folder)) {
        if (e.symLink)
            continue;
        totale += e.dir ? dimensioneAlbero(e.path) : e.size;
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
    // The run's private folder: what an abandoned entry staged is no document
    // yet, unless it came by a move and could not go back.
    const QString cartella = base + QLatin1Char('/') + K;
    if (RestituisciSpostamenti(cartella).isEmpty())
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

namespace {

QString fileSpostamenti(const QString &cartella) {
    return senzaBarraFinale(cartella) + QStringLiteral(".moves");
}

QString fileScritture(const QString &cartella) {
    return senzaBarraFinale(cartella) + QStringLiteral(".record");
}

// Lines of percent-encoded fields separated by tabs, written whole beside
// the folder and renamed over the old list; no line removes the list.
bool scriviRighe(const QString &path, const QList<QList<QByteArray>> &righe) {
    if (righe.isEmpty())
        return removeForGood(path);
    QByteArray dati;
    for (const QList<QByteArray> &campi : righe) {
        QList<QByteArray> codificati;
        for (const QByteArray &c : campi)
            codificati << c.toPercentEncoding();
        dati += codificati.join('\t') + '\n';
    }
    const QString temp = path + QStringLiteral(".new");
    QFile f;
    if (!openRaw(f, temp, QIODevice::WriteOnly))
        return false;
    const bool scritto = f.write(dati) == dati.size() && f.flush() && ::fsync(f.handle()) == 0;
    f.close();
    if (scritto && ::rename(encodeFileName(temp).constData(), encodeFileName(path).constData()) == 0)
        return true;
    // A full disk: the old list stays whole, and no half copy beside it.
    ::unlink(encodeFileName(temp).constData());
    return false;
}

struct Spostamento {
    QString sorgente, destinazione; // sorgente empty: made in the folder
};

QList<QList<QByteArray>> leggiRighe(const QString &path) {
    QList<QList<QByteArray>> out;
    QFile f;
    if (!openRaw(f, path, QIODevice::ReadOnly))
        return out;
    for (const QByteArray &r : f.readAll().split('\n')) {
        if (r.isEmpty())
            continue;
        QList<QByteArray> campi = r.split('\t');
        for (QByteArray &c : campi)
            c = QByteArray::fromPercentEncoding(c);
        out << campi;
    }
    return out;
}

QList<Spostamento> leggiSpostamenti(const QString &cartella) {
    QList<Spostamento> out;
    for (const QList<QByteArray> &campi : leggiRighe(fileSpostamenti(cartella)))
        if (campi.size() == 2)
            out.append({decodeFileName(campi[0]), decodeFileName(campi[1])});
    return out;
}

bool scriviSpostamenti(const QString &cartella, const QList<Spostamento> &voci) {
    QList<QList<QByteArray>> righe;
    for (const Spostamento &v : voci)
        righe.append({encodeFileName(v.sorgente), encodeFileName(v.destinazione)});
    return scriviRighe(fileSpostamenti(cartella), righe);
}

} // namespace

bool RicordaSpostamento(const QString &cartellaStaged, const QString &sorgente, const QString &destinazione) {
    if (cartellaStaged.isEmpty())
        return false;
    QList<Spostamento> voci = leggiSpostamenti(cartellaStaged);
    voci.append({sorgente, destinazione});
    if (scriviSpostamenti(cartellaStaged, voci))
        return true;
    qWarning("Move not remembered: %s: %s", qPrintable(shownFileName(destinazione)),
             qPrintable(motivoDiSistema()));
    return false;
}

bool SpostamentiRicordati(const QString &cartellaStaged) {
    return !cartellaStaged.isEmpty() && !leggiSpostamenti(cartellaStaged).isEmpty();
}

namespace {

// Moves the staged file *qui into folder cartella as nome, never over
// anything there (a file of the staged folder holding that name stays).
bool rimettiIn(QString *qui, const QString &cartella, const QString &nome) {
    const QString arrivo = cartella + QLatin1Char('/') + nome;
    if (!rawIsDir(cartella) || rawExists(arrivo))
        return false; // out of reach, or its place taken meanwhile
    QString errore;
    ArrivoVoce comeSuo;
    comeSuo.nome = nome;
    const bool tornato = CopiaVoceInCartella(
                             *qui, cartella, true, [](const QString &) { return false; }, &errore, comeSuo) &&
                         rawExists(arrivo) && !rawExists(*qui);
    if (!tornato)
        qWarning("Not moved back: %s: %s", qPrintable(shownFileName(arrivo)), qPrintable(errore));
    return tornato;
}

// A name of folder cartella that nothing carries: nome, else "base(n).ext".
// A name longer than the system takes is cut (at a whole character) so that
// "(n)" still fits; empty when none of the first names is free.
QString nomeLibero(const QString &cartella, const QString &nome) {
    constexpr qsizetype kLunghezzaMassima = 255; // bytes of one name
    const int punto = nome.lastIndexOf(QLatin1Char('.'));
    const QByteArray base = encodeFileName(punto > 0 ? nome.left(punto) : nome);
    const QByteArray estensione = encodeFileName(punto > 0 ? nome.mid(punto) : QString());
    if (!rawExists(cartella + QLatin1Char('/') + nome))
        return nome;
    for (int n = 1; n <= 1000; ++n) {
        const QByteArray numero = '(' + QByteArray::number(n) + ')';
        QByteArray b = base;
        const qsizetype spazio = kLunghezzaMassima - numero.size() - estensione.size();
        if (spazio < 1)
            return {};
        if (b.size() > spazio) {
            qsizetype taglio = spazio;
            while (taglio > 0 && (static_cast<unsigned char>(b.at(taglio)) & 0xC0) == 0x80)
                --taglio;
            b.truncate(taglio > 0 ? taglio : spazio);
        }
        const QString libero = decodeFileName(b + numero + estensione);
        if (!rawExists(cartella + QLatin1Char('/') + libero))
            return libero;
    }
    return {};
}

// The folder's journal holds a file at path.
bool ricordatoIn(const QString &cartella, const QString &path) {
    const QList<Spostamento> voci = leggiSpostamenti(cartella);
    return std::any_of(voci.cbegin(), voci.cend(),
                       [&](const Spostamento &v) { return v.destinazione == path; });
}

} // namespace

QString NomeLiberoAccanto(const QString &cartella, const QString &nome) {
    return nomeLibero(senzaBarraFinale(cartella), nome);
}

QStringList RestituisciSpostamenti(const QString &cartellaStaged) {
    QStringList rimasti;
    QList<Spostamento> restano;
    // The last move first, as an undo: a file moved into a folder moved
    // before it goes back to its own source, not with the folder.
    const QList<Spostamento> voci = leggiSpostamenti(cartellaStaged);
    for (auto it = voci.crbegin(); it != voci.crend(); ++it) {
        const Spostamento &v = *it;
        if (!rawExists(v.destinazione))
            continue; // deleted or renamed by the user meanwhile
        QString qui = v.destinazione;
        // Renamed in the record meanwhile, it still goes back under its own name.
        const bool tornato = !v.sorgente.isEmpty() && !rawExists(v.sorgente) &&
                             rimettiIn(&qui, v.sorgente.section(QLatin1Char('/'), 0, -2),
                                       v.sorgente.section(QLatin1Char('/'), -1));
        if (!tornato) {
            restano.prepend({v.sorgente, qui});
            rimasti.prepend(shownFileName(qui.section(QLatin1Char('/'), -1)));
        }
    }
    scriviSpostamenti(cartellaStaged, restano);
    return rimasti;
}

QList<FileRimesso> RimettiSpostamenti(const QString &cartellaStaged) {
    QList<FileRimesso> esito;
    QList<Spostamento> restano;
    const QList<Spostamento> voci = leggiSpostamenti(cartellaStaged);
    for (auto it = voci.crbegin(); it != voci.crend(); ++it) {
        const Spostamento &v = *it;
        if (!rawExists(v.destinazione))
            continue;
        QString qui = v.destinazione;
        FileRimesso r;
        r.nome = shownFileName(v.destinazione.section(QLatin1Char('/'), -1));
        r.sorgente = v.sorgente;
        if (!v.sorgente.isEmpty()) {
            const QString cartella = v.sorgente.section(QLatin1Char('/'), 0, -2);
            QString nome = v.sorgente.section(QLatin1Char('/'), -1);
            // Its place taken meanwhile: beside it under a free name.
            if (rimettiIn(&qui, cartella, nome) ||
                (rawIsDir(cartella) && !(nome = nomeLibero(cartella, nome)).isEmpty() &&
                 rimettiIn(&qui, cartella, nome))) {
                r.ora = cartella + QLatin1Char('/') + nome;
                esito.prepend(r);
                continue;
            }
        }
        // Made in the folder, or its own folder out of reach: the desktop's
        // trash keeps it where the user looks for what was thrown away.
        if (nelCestino(qui)) {
            r.cestino = true;
        } else {
            // No trash takes it: kept beside the record's folder, with a
            // journal of its own, so that the next record of the key does
            // not list it and the next start tries again.
            // The line that finds it there is written before it moves: a
            // journal that cannot be written keeps it where it was.
            const QString staged = senzaBarraFinale(cartellaStaged);
            const QString accanto = staged + QStringLiteral(".rimasti");
            QString nome;
            if (!staged.endsWith(QLatin1String(".rimasti")) && qui.startsWith(staged + QLatin1Char('/')) &&
                (rawIsDir(accanto) || ::mkdir(encodeFileName(accanto).constData(), 0700) == 0) &&
                !(nome = nomeLibero(accanto, qui.section(QLatin1Char('/'), -1))).isEmpty() &&
                RicordaSpostamento(accanto, v.sorgente, accanto + QLatin1Char('/') + nome)) {
                if (renameRaw(qui, accanto + QLatin1Char('/') + nome)) {
                    qui = accanto + QLatin1Char('/') + nome;
                } else {
                    SpostamentoEliminato(accanto, accanto + QLatin1Char('/') + nome);
                    restano.prepend({v.sorgente, qui});
                }
            } else {
                restano.prepend({v.sorgente, qui});
            }
            r.ora = qui;
            r.rimasto = true;
        }
        esito.prepend(r);
    }
    // A list that cannot be written stays as it was, every line in it.
    scriviSpostamenti(cartellaStaged, restano);
    // Offered again only what a journal still holds.
    for (FileRimesso &r : esito)
        if (r.rimasto && !ricordatoIn(cartellaStaged, r.ora) &&
            !ricordatoIn(senzaBarraFinale(cartellaStaged) + QStringLiteral(".rimasti"), r.ora))
            r.rimasto = false;
    return esito;
}

void SpostamentoRinominato(const QString &cartellaStaged, const QString &da, const QString &a) {
    QList<Spostamento> voci = leggiSpostamenti(cartellaStaged);
    bool cambiato = false;
    for (Spostamento &v : voci)
        if (v.destinazione == da || v.destinazione.startsWith(da + QLatin1Char('/'))) {
            v.destinazione = a + v.destinazione.mid(da.size());
            cambiato = true;
        }
    if (cambiato)
        scriviSpostamenti(cartellaStaged, voci);
}

void SpostamentoEliminato(const QString &cartellaStaged, const QString &path) {
    QList<Spostamento> voci = leggiSpostamenti(cartellaStaged);
    const qsizetype prima = voci.size();
    voci.removeIf([&](const Spostamento &v) {
        return v.destinazione == path || v.destinazione.startsWith(path + QLatin1Char('/'));
    });
    if (voci.size() != prima)
        scriviSpostamenti(cartellaStaged, voci);
}

void DimenticaSpostamenti(const QString &cartellaStaged) {
    if (cartellaStaged.isEmpty())
        return;
    removeForGood(fileSpostamenti(cartellaStaged));
    DimenticaScritture(cartellaStaged);
}

bool AccantonaSostituito(const QString &cartellaAccantonati, const QString &path, QString *errore) {
    auto fallisci = [&](const QString &perche) {
        if (errore)
            *errore = perche;
        return false;
    };
    const QString base = senzaBarraFinale(cartellaAccantonati);
    if (base.isEmpty() || !rawExists(path))
        return fallisci(shownFileName(path) + QStringLiteral(": nowhere to set it aside"));
    if (!rawIsDir(base) && !QDir().mkpath(base))
        return fallisci(shownFileName(base) + QStringLiteral(": ") + motivoDiSistema());
    QFile::setPermissions(base, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A folder of its own for each, so that the file keeps its name.
    QString cartella;
    for (int n = 1; n <= 10000 && cartella.isEmpty(); ++n) {
        const QString c = base + QLatin1Char('/') + QString::number(n);
        if (!occupato(c) && ::mkdir(encodeFileName(c).constData(), 0700) == 0)
            cartella = c;
    }
    if (cartella.isEmpty())
        return fallisci(shownFileName(base) + QStringLiteral(": ") + motivoDiSistema());
    const QString nome = path.section(QLatin1Char('/'), -1);
    const QString qui = cartella + QLatin1Char('/') + nome;
    if (!RicordaSpostamento(base, path, qui)) {
        const QString motivo = motivoDiSistema();
        ::rmdir(encodeFileName(cartella).constData());
        return fallisci(shownFileName(nome) + QStringLiteral(": not remembered: ") + motivo);
    }
    QString perche;
    if (CopiaVoceInCartella(
            path, cartella, true, [](const QString &) { return false; }, &perche) &&
        !rawExists(path))
        return true;
    SpostamentoEliminato(base, qui);
    ::rmdir(encodeFileName(cartella).constData());
    return fallisci(perche.isEmpty() ? shownFileName(nome) + QStringLiteral(": not moved") : perche);
}

void ScartaAccantonati(const QString &cartellaAccantonati) {
    const QString base = senzaBarraFinale(cartellaAccantonati);
    if (base.isEmpty())
        return;
    QList<Spostamento> restano;
    for (const Spostamento &v : leggiSpostamenti(base)) {
        if (!rawExists(v.destinazione))
            continue;
        if (nelCestino(v.destinazione))
            ::rmdir(encodeFileName(v.destinazione.section(QLatin1Char('/'), 0, -2)).constData());
        else
            restano << v;
    }
    if (scriviSpostamenti(base, restano) && restano.isEmpty())
        rimuoviCartelleVuote(base);
}

QList<FileRimesso> RimettiAccantonati(const QString &cartellaAccantonati) {
    const QString base = senzaBarraFinale(cartellaAccantonati);
    const QList<FileRimesso> esito = RimettiSpostamenti(base);
    if (!SpostamentiRicordati(base))
        rimuoviCartelleVuote(base);
    return esito;
}

void RicordaScrittura(const QString &cartellaStaged, const QStringList &nota) {
    if (cartellaStaged.isEmpty())
        return;
    QList<QList<QByteArray>> righe = leggiRighe(fileScritture(cartellaStaged));
    QList<QByteArray> campi;
    for (const QString &c : nota)
        campi << c.toUtf8();
    righe << campi;
    if (!scriviRighe(fileScritture(cartellaStaged), righe))
        qWarning("Write not remembered: %s", qPrintable(nota.join(QLatin1Char(' '))));
}

QList<QStringList> ScrittureRicordate(const QString &cartellaStaged) {
    QList<QStringList> note;
    for (const QList<QByteArray> &campi : leggiRighe(fileScritture(cartellaStaged))) {
        QStringList nota;
        for (const QByteArray &c : campi)
            nota << QString::fromUtf8(c);
        note << nota;
    }
    return note;
}

void DimenticaScritture(const QString &cartellaStaged) {
    if (!cartellaStaged.isEmpty())
        removeForGood(fileScritture(cartellaStaged));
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
    return SpostaCartellaRimastaIn(documenti(), K);
}

CartellaRimasta SpostaCartellaRimastaIn(const QString &radice, const QString &K) {
    CartellaRimasta r;
    const QString root = senzaBarraFinale(radice);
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
    if (renameRaw(D, root + QLatin1Char('/') + nome)) {
        r.a = root + QLatin1Char('/') + nome;
    } else {
        r.bloccata = true;
        r.motivo = motivoDiSistema();
    }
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
    if (s.isEmpty() || !rawIsDir(s))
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
        MostraAvviso(vlt::dialogs::Failure::Routine, LeggiStringaLingua("AG44") + kCRLF + kCRLF + dettagli,
                     QStringLiteral("CopiaFile ") + QString::number(numero) + QLatin1Char(' ') + descrizione);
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
// keeps; the sources copied are remembered for a move. Read by their bytes.
bool preparaVoce(CopiaControllata &c, const QString &src, const QString &dst,
                 const std::function<bool(const QString &)> &sostituisci, QStringList &copiati) {
    struct stat st {};
    if (::lstat(encodeFileName(src).constData(), &st) != 0)
        return true;
    if (S_ISLNK(st.st_mode)) {
        if (occupato(dst) && !sostituisci(dst))
            return true;
        copiati << src;
        return c.preparaCollegamento(src, dst);
    }
    if (S_ISDIR(st.st_mode)) {
        if (!c.creaCartella(dst))
            return false;
        for (const RawDirEntry &e : listFolderRaw(src))
            if (!preparaVoce(c, e.path, dst + QLatin1Char('/') + e.name, sostituisci, copiati))
                return false;
        return true;
    }
    if (!S_ISREG(st.st_mode))
        return true;
    if (rawIsFile(dst) && !sostituisci(dst))
        return true;
    copiati << src;
    return c.preparaFile(src, dst);
}

// Folders of a moved tree left empty go, deepest first; what the user kept
// stays with its folders.
void rimuoviCartelleSvuotate(const QString &cartella) {
    for (const RawDirEntry &e : listFolderRaw(cartella))
        if (e.dir && !e.symLink)
            rimuoviCartelleSvuotate(e.path);
    ::rmdir(encodeFileName(cartella).constData());
}

// A remembered move (with a source) whose file is path, or holds it.
struct Ricordo {
    QString cartella; // the staged folder whose journal has it; empty: none
    int indice = -1;
    bool esatto = false; // path is the moved item itself
};
Ricordo spostamentoDi(const QString &path) {
    QString d = path;
    for (int livello = 0; livello < 64; ++livello) {
        const int barra = d.lastIndexOf(QLatin1Char('/'));
        if (barra <= 0)
            break;
        d.truncate(barra);
        if (!rawExists(fileSpostamenti(d)))
            continue;
        const QList<Spostamento> voci = leggiSpostamenti(d);
        for (int i = voci.size() - 1; i >= 0; --i) {
            const Spostamento &v = voci.at(i);
            if (v.sorgente.isEmpty())
                continue;
            if (path == v.destinazione)
                return {d, i, true};
            if (path.startsWith(v.destinazione + QLatin1Char('/')))
                return {d, i, false};
        }
        break;
    }
    return {};
}

// Puts one remembered file back at its source, as a cancel would, and
// forgets it; false when its place is taken or out of reach.
bool rimettiAlSuoPosto(const Ricordo &r) {
    QList<Spostamento> voci = leggiSpostamenti(r.cartella);
    if (r.indice < 0 || r.indice >= voci.size())
        return false;
    const Spostamento v = voci.at(r.indice);
    QString qui = v.destinazione;
    if (rawExists(v.sorgente) || !rimettiIn(&qui, v.sorgente.section(QLatin1Char('/'), 0, -2),
                                            v.sorgente.section(QLatin1Char('/'), -1)))
        return false;
    voci.removeAt(r.indice);
    scriviSpostamenti(r.cartella, voci);
    return true;
}

// The real path of an existing item, by its bytes; empty when there is none.
QString percorsoReale(const QString &path) {
    char *reale = ::realpath(encodeFileName(path).constData(), nullptr);
    if (!reale)
        return {};
    const QString r = decodeFileName(QByteArray(reale));
    std::free(reale);
    return r;
}
} // namespace

bool CopiaVoceInCartella(const QString &sorgente, const QString &cartella, bool sposta,
                         const std::function<bool(const QString &)> &sostituisci, QString *errore,
                         const ArrivoVoce &arrivo) {
    auto fallisci = [&](const QString &perche) {
        if (errore)
            *errore = perche;
        return false;
    };
    if (!rawExists(sorgente))
        return fallisci(shownFileName(sorgente) + QStringLiteral(": not found"));
    const QString src = senzaBarraFinale(sorgente);
    const QString nome = arrivo.nome.isEmpty() ? src.section(QLatin1Char('/'), -1) : arrivo.nome;
    if (!ChiaveCartellaValida(nome))
        return fallisci(shownFileName(nome) +
                        QStringLiteral(": a name with a control character or a backslash is refused"));
    if (!rawIsDir(cartella))
        return fallisci(shownFileName(cartella) + QStringLiteral(": not a folder"));
    const QString dst = senzaBarraFinale(cartella) + QLatin1Char('/') + nome;
    // Already there: copying it over itself and removing the "source" would lose it.
    const QString realeSrc = percorsoReale(src);
    if (rawExists(dst) && percorsoReale(dst) == realeSrc)
        return true;
    const bool albero = cartellaVera(src);
    if (albero) {
        const QString cc = percorsoReale(cartella);
        if (cc == realeSrc || cc.startsWith(realeSrc + QLatin1Char('/')))
            return fallisci(shownFileName(sorgente) + QStringLiteral(": a folder cannot go into itself"));
    }
    // A file moved into a record still being prepared is the only copy of
    // what left its place: it is never replaced or merged into. A replaced
    // file goes back where it came from first, as a cancel would put it.
    const QString custodito =
        shownFileName(nome) + QStringLiteral(": the one there was moved in and could not go back");
    if (albero && rawExists(dst) && !spostamentoDi(dst).cartella.isEmpty())
        return fallisci(custodito);
    bool trattenuto = false;
    const auto sostituisciCustodito = [&](const QString &d) {
        const Ricordo r = spostamentoDi(d);
        if (r.cartella.isEmpty())
            return sostituisci(d);
        if (r.esatto && !sostituisci(d))
            return false; // the user keeps it
        if (r.esatto && rimettiAlSuoPosto(r))
            return true;
        trattenuto = true;
        return false;
    };
    // A moved source leaves its place only once it can be found again.
    bool ricordato = false;
    const auto ricorda = [&] {
        if (!sposta || !arrivo.ricorda || ricordato)
            return true;
        ricordato = arrivo.ricorda(dst);
        return ricordato;
    };
    const auto nonArrivato = [&](const QString &perche) {
        if (ricordato && arrivo.dimentica)
            arrivo.dimentica(dst);
        return fallisci(perche);
    };
    const QString nonRicordato = shownFileName(nome) + QStringLiteral(": the move could not be remembered");
    // A move to a name that is free is one rename when both are on one disk.
    if (sposta && !occupato(dst)) {
        if (!ricorda())
            return fallisci(nonRicordato);
        if (::rename(encodeFileName(src).constData(), encodeFileName(dst).constData()) == 0)
            return true;
    }
    CopiaControllata c;
    QStringList copiati;
    if (!preparaVoce(c, src, dst, sostituisciCustodito, copiati))
        return nonArrivato(c.errore);
    if (trattenuto)
        return nonArrivato(custodito);
    if (!copiati.isEmpty() && !ricorda())
        return fallisci(nonRicordato);
    if (!c.conferma())
        return nonArrivato(c.errore);
    if (sposta) {
        for (const QString &f : std::as_const(copiati))
            ::unlink(encodeFileName(f).constData());
        if (albero)
            rimuoviCartelleSvuotate(src);
    }
    return true;
}
