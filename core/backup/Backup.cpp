/*
 * Copies the database, the documents folder or both into a backup folder. CopiaDatabase writes to
 * a temporary file beside the target, through SQLite's online backup or pg_dump, then checks it if
 * asked, syncs it and renames it, so the target name only ever gets a finished copy. The
 * EseguiBackUp functions build the file names, call it, and record dates and folder in the
 * settings only after success. Those stored stamps matter later: the next dated backup rebuilds
 * the name of the oldest copy from them to delete it. Cancellation and progress travel in
 * OpzioniBackup and are polled while copying.
 */
#include "core/backup/Backup.h"

#include "core/database/DatabaseSchema.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/RegistrySettings.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/Connection.h"
#include "platform/db/Schema.h"
#include "platform/dialogs/Dialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDriver>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cstdio>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

const QString kSezione = QStringLiteral("Settings");
const QString kCRLF = QStringLiteral("\r\n");
// Between steps other connections can write and cancellation is polled. With 4096-byte pages one
// step is 4 MiB: a larger value copies faster but reacts later.
constexpr int kPaginePerPasso = 1024;
// Restarts (another connection wrote meanwhile) before copying in one step.
constexpr int kRipartenzeMassime = 3;
constexpr int kAttesaOccupatoMs = 30000;

QString leggi(const QString &name) {
    return GetSettingReg(kTitoloProgramma, kSezione, name);
}
void scrivi(const QString &name, const QString &value) {
    SaveSettingReg(kTitoloProgramma, kSezione, name, value);
}

// Syncing a folder makes a rename inside it durable, which syncing the file alone does not.
// O_DIRECTORY makes open() fail when the path is not a folder.
bool fsyncPercorso(const QString &path, bool folder) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool annullato(const OpzioniBackup &o) {
    return o.cancel && o.cancel->load();
}

// Gives the raw handle that Qt's driver holds, or null when the connection is closed or not
// SQLite. The type name is checked before the cast, since the QVariant only holds an untyped
// pointer to the data. The handle still belongs to the Qt connection and must not be closed here.
sqlite3 *handleSqlite(vlt::db::Connection &conn) {
    if (conn.dialect() != vlt::db::Dialect::SQLite || !conn.isOpen())
        return nullptr;
    const QVariant h = conn.database().driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(h.constData());
}

// Online backup from src into the empty file at path.
EsitoCopia copiaOnline(sqlite3 *src, const QString &path, const OpzioniBackup &o, QString *error) {
    sqlite3 *dst = nullptr;
    // Without SQLITE_OPEN_CREATE the file must exist already; CopiaDatabase creates it.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &dst, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(dst));
        // SQLite hands out a handle even when opening fails, to carry the error text, so it has to
        // be closed here too.
        sqlite3_close(dst);
        return EsitoCopia::Fallita;
    }
    // The copy is synced as a whole before it gets its name.
    sqlite3_exec(dst, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    sqlite3_backup *b = sqlite3_backup_init(dst, "main", src, "main");
    if (!b) {
        *error = QString::fromUtf8(sqlite3_errmsg(dst));
        sqlite3_close(dst);
        return EsitoCopia::Fallita;
    }
    EsitoCopia esito = EsitoCopia::Riuscita;
    // passo is pages per step, -1 meaning all that remain; precedenti is -1 until a step has run;
    // atteso adds up the waits in milliseconds.
    int passo = kPaginePerPasso, ripartenze = 0, precedenti = -1, atteso = 0;
    for (;;) {
        const int rc = sqlite3_backup_step(b, passo);
        if (rc == SQLITE_DONE)
            break;
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            // The wait is summed over the whole copy and never reset: 3000 pauses of 10 ms are
            // allowed, and the next busy answer ends the copy. After a pause the loop goes on to
            // the cancel test below, so a waiting copy can still be stopped.
            if ((atteso += 10) > kAttesaOccupatoMs) {
                *error = QStringLiteral("database busy");
                esito = EsitoCopia::Fallita;
                break;
            }
            sqlite3_sleep(10);
        } else if (rc != SQLITE_OK) {
            *error = QString::fromUtf8(sqlite3_errstr(rc));
            esito = EsitoCopia::Fallita;
            break;
        }
        // A restart shows as a remaining count that did not fall. With 10000 pages the steps leave
        // 8976, then 7952; a write by another connection brings it back to 8976, which counts as
        // one restart, and the third sets passo to -1. Busy steps copy nothing and would look the
        // same, so only SQLITE_OK counts.
        const int restanti = sqlite3_backup_remaining(b), totale = sqlite3_backup_pagecount(b);
        // A write by another connection starts the copy again; under steady
        // writes, copy the rest in one step (writers wait for it).
        if (rc == SQLITE_OK && precedenti >= 0 && restanti >= precedenti &&
            ++ripartenze >= kRipartenzeMassime)
            passo = -1;
        precedenti = restanti;
        if (annullato(o) || (o.progress && !o.progress(totale - restanti, totale))) {
            esito = EsitoCopia::Annullata;
            break;
        }
    }
    // Needed after failure and cancellation too: it frees the backup object, and dst cannot be
    // closed while one is open. Its code counts only if the loop succeeded, so the first error's
    // text is kept.
    const int fine = sqlite3_backup_finish(b);
    if (esito == EsitoCopia::Riuscita && fine != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errstr(fine));
        esito = EsitoCopia::Fallita;
    }
    if (sqlite3_close(dst) != SQLITE_OK && esito == EsitoCopia::Riuscita) {
        *error = QStringLiteral("cannot close the copy");
        esito = EsitoCopia::Fallita;
    }
    return esito;
}

const QString kChiaveCartella = QStringLiteral("0961");
const QString kChiaveSenzaPgDump = QStringLiteral("BK05");
const QString kChiaveServer = QStringLiteral("BK06");

// The server's database, dumped by pg_dump into the file at path. The
// address reaches pg_dump through its environment, the password too (else
// libpq's ~/.pgpass or $PGPASSFILE), never through its arguments.
EsitoCopia dumpServer(vlt::db::Connection &conn, const QString &path, const OpzioniBackup &o, QString *error,
                      QString *chiave) {
    const QString programma = QStandardPaths::findExecutable(QStringLiteral("pg_dump"));
    if (programma.isEmpty()) {
        *chiave = kChiaveSenzaPgDump;
        *error = QStringLiteral("pg_dump not found");
        return EsitoCopia::Fallita;
    }
    // pg_dump names each table as it copies it: the progress.
    const qint64 tabelle = qMax<qint64>(1, vlt::db::SchemaReader(conn).tables().size());
    const vlt::db::ServerAddress a = conn.serverAddress();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGHOST"), a.host);
    env.insert(QStringLiteral("PGPORT"), QString::number(a.port));
    env.insert(QStringLiteral("PGDATABASE"), a.database);
    env.insert(QStringLiteral("PGUSER"), a.user);
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QString::number(a.connectTimeoutS));
    if (!a.password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), a.password);
    // Its messages are read for the progress: untranslated.
    env.remove(QStringLiteral("LC_ALL"));
    // LC_ALL would override this variable, which is why it is removed first. The text matching in
    // leggiRighe needs the English messages.
    env.insert(QStringLiteral("LC_MESSAGES"), QStringLiteral("C"));
    QProcess p;
    p.setProcessEnvironment(env);
    // pg_dump reports on standard error; merging lets readLine() see those lines. The dump goes to
    // --file, so no data mixes with them.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setProgram(programma);
    // With --no-password a missing password is an error; otherwise pg_dump could wait for an
    // answer at a prompt.
    p.setArguments({QStringLiteral("--format=custom"), QStringLiteral("--verbose"),
                    QStringLiteral("--no-password"), QStringLiteral("--file=") + path});
    p.start(QIODevice::ReadOnly);
    if (!p.waitForStarted()) {
        *chiave = kChiaveSenzaPgDump;
        *error = programma + QStringLiteral(": ") + p.errorString();
        return EsitoCopia::Fallita;
    }
    qint64 fatte = 0;
    QStringList errori;
    // While pg_dump runs, only whole lines are taken, since half a line could be misjudged. Once
    // it has ended, tutto also takes a last line that has no line break.
    auto leggiRighe = [&](bool tutto) {
        while (p.canReadLine() || (tutto && p.bytesAvailable() > 0)) {
            const QString riga = QString::fromLocal8Bit(p.readLine()).trimmed();
            // Lines that start with "pg_dump: " are running commentary and are dropped, except
            // error, detail and hint. Lines without that prefix are kept, as they may continue a
            // server message. Blank lines are kept as well and removed before the text is joined.
            if (riga.contains(QLatin1String("dumping contents of table")))
                ++fatte;
            else if (!riga.startsWith(QLatin1String("pg_dump: ")) ||
                     riga.startsWith(QLatin1String("pg_dump: error:")) ||
                     riga.startsWith(QLatin1String("pg_dump: detail:")) ||
                     riga.startsWith(QLatin1String("pg_dump: hint:")))
                errori << riga;
        }
    };
    for (;;) {
        // This is also the loop's pause: a cancel is noticed after about 100 ms at most, plus the
        // time the progress callback takes.
        const bool finito = p.waitForFinished(100);
        leggiRighe(false);
        // pg_dump may name more tables than were counted before the start; qMin keeps the progress
        // within its total, which is at least 1.
        if (annullato(o) || (o.progress && !o.progress(qMin(fatte, tabelle), tabelle))) {
            // The wait after kill() has no limit, because the caller deletes the file next and
            // pg_dump must no longer be writing to it.
            p.kill();
            p.waitForFinished(-1);
            return EsitoCopia::Annullata;
        }
        // waitForFinished() also returns false for a process that has already ended, so the state
        // is tested as well; without it the loop might not stop.
        if (finito || p.state() == QProcess::NotRunning)
            break;
    }
    leggiRighe(true);
    // The exit code has a meaning only after a normal exit, so a crash is tested first.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *chiave = kChiaveServer;
        errori.removeAll(QString());
        *error = errori.isEmpty() ? QStringLiteral("pg_dump: exit code %1").arg(p.exitCode())
                                  : errori.join(QLatin1Char('\n'));
        return EsitoCopia::Fallita;
    }
    return EsitoCopia::Riuscita;
}

// The dump is read back as pg_restore reads it: its table of contents.
bool verificaDump(const QString &path, QString *error) {
    const QString programma = QStandardPaths::findExecutable(QStringLiteral("pg_restore"));
    if (programma.isEmpty()) {
        *error = QStringLiteral("pg_restore not found");
        return false;
    }
    QProcess p;
    // Only the exit code matters, so the list itself is discarded; standard error stays readable
    // for the reason.
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(programma, {QStringLiteral("--list"), path});
    if (!p.waitForStarted() || !p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit ||
        p.exitCode() != 0) {
        *error =
            programma + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        return false;
    }
    return true;
}

EsitoBackup esito(EsitoCopia e, const QString &stamp, const QString &key, const QString &file = {}) {
    return {e, stamp, key, file};
}

// A cancelled copy ends quietly; a failed one with the "0960" box and the
// reason: the folder and the free space, no pg_dump, or the server's text.
EsitoBackup copiaDatabaseNonRiuscita(EsitoCopia e, const QString &motivo, const QString &chiave) {
    if (e == EsitoCopia::Annullata)
        return esito(e, {}, QStringLiteral("BK04"));
    qWarning("Database backup failed: %s", qPrintable(motivo));
    QString testo =
        LeggiStringaLingua("0960") + kCRLF + LeggiStringaLingua(chiave.isEmpty() ? kChiaveCartella : chiave);
    // The key is empty when no backup folder was set and no copy was tried; the text then falls
    // back to the folder message. The box shows the reason only for a pg_dump run that ended
    // badly, while the log line above gets it for every failure.
    if (chiave == kChiaveServer && !motivo.isEmpty())
        testo += kCRLF + motivo;
    vlt::dialogs::MsgBox(testo, vlt::dialogs::Critical, LeggiStringaLingua("0014"));
    return esito(e, {}, QStringLiteral("0963"));
}

// A caller can fix the moment through adesso; otherwise each call reads the clock.
QDateTime momento(const OpzioniBackup &o) {
    return o.adesso.isValid() ? o.adesso : QDateTime::currentDateTime();
}

// The documents copy shared by the documents and the combined job.
EsitoCopia copiaDocumenti(const QString &cartellaBackup, const OpzioniBackup &o, QString *error) {
    // The folder copy knows a single callback, whose false stops it, so the cancel flag and the
    // caller's progress are joined here. The flag is tested first: after a cancel, progress is not
    // called again.
    std::function<bool(qint64, qint64)> avanzamento = [&o](qint64 done, qint64 total) {
        return !annullato(o) && (!o.progress || o.progress(done, total));
    };
    const EsitoCopia e = CopiaAlberoCartella(Stato().CartellaDocumenti,
                                             NomeCartellaBackupDocumenti(cartellaBackup), avanzamento, error);
    // Written only when the whole folder was copied, so the date of the last complete documents
    // copy survives a failure. It is separate from the database's date.
    if (e == EsitoCopia::Riuscita)
        scrivi(QStringLiteral("DataUltimoBackupFile"), TestoDataBackup(momento(o)));
    return e;
}

} // namespace

// A moment of exactly 00:00:00 gives the day alone, any other the day and time. The text is stored
// in the settings and file names are derived from it, so a new format would change the names of
// later copies.
QString TestoDataBackup(const QDateTime &when) {
    return when.toString(when.time() == QTime(0, 0) ? QStringLiteral("dd/MM/yyyy")
                                                    : QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

namespace {
// completeBaseName() drops only the last suffix, so a pg_dump archive keeps the database's base
// name and ends in .dump.
QString nomeCopia(vlt::db::Dialect dialect) {
    return dialect == vlt::db::Dialect::SQLite
               ? kNomeFileDatabase
               : QFileInfo(kNomeFileDatabase).completeBaseName() + QStringLiteral(".dump");
}
} // namespace

QString NomeFileBackupDatabase(const QString &folder, const QString &stamp, vlt::db::Dialect dialect) {
    // "dd/MM/yyyy HH:mm:ss" becomes "dd-MM-yyyy-HH-mm-ss", as a slash would be read as a folder.
    // The same stamp must always give the same name: EseguiBackUp finds the copy to delete this
    // way.
    QString s = stamp;
    s.replace(QLatin1Char('/'), QLatin1Char('-'))
        .replace(QLatin1Char(' '), QLatin1Char('-'))
        .replace(QLatin1Char(':'), QLatin1Char('-'));
    return folder + QStringLiteral("/BAK-") + s + QLatin1Char('_') + nomeCopia(dialect);
}

QString NomeFileBackupCompleto(const QString &folder, vlt::db::Dialect dialect) {
    // There is no stamp in this name, so each combined backup replaces the one before it in the
    // same folder. "BAK_" instead of "BAK-" keeps it apart from the dated copies that EseguiBackUp
    // removes.
    return folder + QStringLiteral("/BAK_") + nomeCopia(dialect);
}

QString NomeCartellaBackupDocumenti(const QString &folder) {
    return folder + QStringLiteral("/BAK_VLTDocuments");
}

bool VerificaIntegritaDatabase(const QString &file, QString *error) {
    sqlite3 *db = nullptr;
    QString esito;
    // Opened read-only, so the check cannot change the copy.
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        // integrity_check answers with the single row "ok" or with a list of problems; the first
        // row is enough to tell, and becomes the error text.
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            esito = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        else
            esito = QString::fromUtf8(sqlite3_errmsg(db));
        // The statement must be finalized before sqlite3_close(), which refuses to close while one
        // is open.
        sqlite3_finalize(st);
    } else {
        esito = QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_close(db);
    if (esito == QLatin1String("ok"))
        return true;
    if (error)
        *error = esito;
    return false;
}

EsitoCopia CopiaDatabase(vlt::db::Connection &conn, const QString &target, const OpzioniBackup &opzioni,
                         QString *error, QString *messageKey) {
    QString motivo, chiave = kChiaveCartella;
    // Every exit passes here to fill the optional outputs. The key starts as the folder message
    // and is set even on success, so a caller must look at the result first.
    auto fine = [&](EsitoCopia e) {
        if (error)
            *error = motivo;
        if (messageKey)
            *messageKey = chiave;
        return e;
    };
    const bool server = conn.dialect() == vlt::db::Dialect::PostgreSQL;
    sqlite3 *src = server ? nullptr : handleSqlite(conn);
    if (server ? !conn.isOpen() : !src) {
        motivo = QStringLiteral("no open database to copy");
        return fine(EsitoCopia::Fallita);
    }
    const QString cartella = QFileInfo(target).absolutePath();
    QString temp;
    {
        // The temporary file lies in the target's own folder because rename() works only within
        // one file system.
        QTemporaryFile t(cartella + QStringLiteral("/.BAK-XXXXXX.part"));
        if (!t.open()) {
            motivo = target + QStringLiteral(": ") + t.errorString();
            return fine(EsitoCopia::Fallita);
        }
        // The file has to outlive this block, which closes it; the copy then opens it by name.
        t.setAutoRemove(false);
        temp = t.fileName();
    }
    auto togli = [&temp] {
        QFile::remove(temp);
        QFile::remove(temp + QStringLiteral("-journal"));
    };
    EsitoCopia e =
        server ? dumpServer(conn, temp, opzioni, &motivo, &chiave) : copiaOnline(src, temp, opzioni, &motivo);
    if (e == EsitoCopia::Riuscita && opzioni.verificaIntegrita &&
        !(server ? verificaDump(temp, &motivo) : VerificaIntegritaDatabase(temp, &motivo)))
        e = EsitoCopia::Fallita;
    // The sync comes before the rename: otherwise a power loss could leave the target name on a
    // file whose content never reached the disk. The SQLite copy was written with synchronous=OFF
    // and relies on this.
    if (e == EsitoCopia::Riuscita && !fsyncPercorso(temp, false)) {
        motivo = temp + QStringLiteral(": cannot sync");
        e = EsitoCopia::Fallita;
    }
    // The last moment a cancel counts; after the rename an earlier copy of the same name is
    // already gone.
    if (e == EsitoCopia::Riuscita && annullato(opzioni))
        e = EsitoCopia::Annullata;
    // rename() replaces an existing target in one step, whereas QFile::rename() would refuse it.
    if (e == EsitoCopia::Riuscita &&
        std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
        motivo = target + QStringLiteral(": cannot rename the copy");
        e = EsitoCopia::Fallita;
    }
    // Whatever went wrong, only the temporary file is removed; an earlier copy under the target
    // name is untouched.
    if (e != EsitoCopia::Riuscita) {
        togli();
        return fine(e);
    }
    // Makes the new name itself durable. The result is not tested, since the copy is already in
    // place.
    fsyncPercorso(cartella, true);
    return fine(e);
}

EsitoBackup EseguiBackUp(vlt::db::Connection &conn, const OpzioniBackup &opzioni) {
    const QString S = TestoDataBackup(momento(opzioni));
    const QString L = leggi(QStringLiteral("DataUltimoBackup"));
    const QString P = leggi(QStringLiteral("DataPenultimoUltimoBackup"));
    const QString F = leggi(QStringLiteral("PercorsoBackup"));
    QString motivo, chiave;
    // Built from the stamp taken before the copy starts, so name and recorded date agree however
    // long the copy lasts.
    const QString file = NomeFileBackupDatabase(F, S, conn.dialect());
    const EsitoCopia e =
        F.isEmpty() ? EsitoCopia::Fallita : CopiaDatabase(conn, file, opzioni, &motivo, &chiave);
    if (e != EsitoCopia::Riuscita)
        return copiaDatabaseNonRiuscita(e, motivo, chiave);
    // Only now, with the new copy in place and checked, the oldest goes.
    const QString F2 = leggi(QStringLiteral("PercorsoBackup"));
    // A second backup within the same second replaced the last one: the
    // penultimate stays so two different copies remain.
    if (S != L) {
        // With copies A (penultimate) and B (last), a new copy C makes B the penultimate, deletes
        // A's file and, below, becomes the last.
        if (!L.isEmpty())
            scrivi(QStringLiteral("DataPenultimoUltimoBackup"), L);
        // P must differ from both other stamps, or the file deleted would be one of the two to
        // keep. Its name is rebuilt with the present folder, so a copy in a former folder is not
        // found and stays.
        if (!P.isEmpty() && P != L && P != S)
            QFile::remove(NomeFileBackupDatabase(F2, P, conn.dialect()));
    }
    scrivi(QStringLiteral("PercorsoUltimoBackup"), F2);
    scrivi(QStringLiteral("DataUltimoBackup"), S);
    return esito(e, S, QStringLiteral("0959"), file);
}

EsitoBackup EseguiBackUpFileAssociati(const QString &cartellaBackup, const OpzioniBackup &opzioni) {
    QString motivo;
    const EsitoCopia e = copiaDocumenti(cartellaBackup, opzioni, &motivo);
    // A cancel ends without a box, while a failure shows one; neither returns a stamp.
    if (e == EsitoCopia::Annullata)
        return esito(e, {}, QStringLiteral("BK04"));
    if (e == EsitoCopia::Fallita) {
        MostraErrore(QStringLiteral("EseguiBackUpFileAssociati "), 75, motivo);
        return esito(e, {}, QStringLiteral("0963"));
    }
    return esito(e, TestoDataBackup(momento(opzioni)), QStringLiteral("0966"));
}

EsitoBackup EseguiBackUpDatabaseEFileAssociati(vlt::db::Connection &conn, const QString &cartellaBackup,
                                               const OpzioniBackup &opzioni) {
    const QString S = TestoDataBackup(momento(opzioni));
    QString motivo, chiave;
    const QString file = NomeFileBackupCompleto(cartellaBackup, conn.dialect());
    EsitoCopia e =
        cartellaBackup.isEmpty() ? EsitoCopia::Fallita : CopiaDatabase(conn, file, opzioni, &motivo, &chiave);
    if (e != EsitoCopia::Riuscita)
        return copiaDatabaseNonRiuscita(e, motivo, chiave);
    // Recorded before the documents are copied: the database copy is already complete and counts
    // even if the second half fails or is cancelled. That is why the results below carry the stamp
    // and file in those cases too.
    scrivi(QStringLiteral("PercorsoUltimoBackup"), cartellaBackup);
    scrivi(QStringLiteral("DataUltimoBackup"), S);
    e = copiaDocumenti(cartellaBackup, opzioni, &motivo);
    if (e == EsitoCopia::Annullata)
        return esito(e, S, QStringLiteral("BK04"), file);
    if (e == EsitoCopia::Fallita) {
        MostraErrore(QStringLiteral("EseguiBackUpDatabaseEFileAssociati "), 75, motivo);
        return esito(e, S, QStringLiteral("0983"), file);
    }
    return esito(e, S, QStringLiteral("0974"), file);
}

// Any other tipoBackup, an unknown one included, runs the dated database backup. That one ignores
// cartellaBackup and reads its folder from the settings.
EsitoBackup EseguiBackupTipo(const QString &tipoBackup, vlt::db::Connection &conn,
                             const QString &cartellaBackup, const OpzioniBackup &opzioni) {
    if (tipoBackup == QLatin1String("FileAssociati"))
        return EseguiBackUpFileAssociati(cartellaBackup, opzioni);
    if (tipoBackup == QLatin1String("Tutto"))
        return EseguiBackUpDatabaseEFileAssociati(conn, cartellaBackup, opzioni);
    return EseguiBackUp(conn, opzioni);
}
