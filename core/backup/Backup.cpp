#include "core/backup/Backup.h"

#include "core/database/DatabaseSchema.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/RegistrySettings.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/Connection.h"
#include "platform/dialogs/Dialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QTemporaryFile>

#include <cstdio>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

const QString kSezione = QStringLiteral("Settings");
const QString kCRLF = QStringLiteral("\r\n");
constexpr int kPaginePerPasso = 1024;
// Restarts (another connection wrote meanwhile) before copying in one step.
constexpr int kRipartenzeMassime = 3;
constexpr int kAttesaOccupatoMs = 30000;

QString leggi(const QString &name) { return GetSettingReg(kTitoloProgramma, kSezione, name); }
void scrivi(const QString &name, const QString &value) { SaveSettingReg(kTitoloProgramma, kSezione, name, value); }

bool fsyncPercorso(const QString &path, bool folder) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool annullato(const OpzioniBackup &o) { return o.cancel && o.cancel->load(); }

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
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &dst, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(dst));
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
    int passo = kPaginePerPasso, ripartenze = 0, precedenti = -1, atteso = 0;
    for (;;) {
        const int rc = sqlite3_backup_step(b, passo);
        if (rc == SQLITE_DONE)
            break;
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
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
        const int restanti = sqlite3_backup_remaining(b), totale = sqlite3_backup_pagecount(b);
        // A write by another connection starts the copy again; under steady
        // writes, copy the rest in one step (writers wait for it).
        if (rc == SQLITE_OK && precedenti >= 0 && restanti >= precedenti && ++ripartenze >= kRipartenzeMassime)
            passo = -1;
        precedenti = restanti;
        if (annullato(o) || (o.progress && !o.progress(totale - restanti, totale))) {
            esito = EsitoCopia::Annullata;
            break;
        }
    }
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

EsitoBackup esito(EsitoCopia e, const QString &stamp, const QString &key, const QString &file = {}) {
    return {e, stamp, key, file};
}

// A cancelled copy ends quietly; a failed one with the "0960"/"0961" box.
EsitoBackup copiaDatabaseNonRiuscita(EsitoCopia e, const QString &motivo) {
    if (e == EsitoCopia::Annullata)
        return esito(e, {}, QStringLiteral("BK04"));
    qWarning("Database backup failed: %s", qPrintable(motivo));
    vlt::dialogs::MsgBox(LeggiStringaLingua("0960") + kCRLF + LeggiStringaLingua("0961"), vlt::dialogs::Critical,
                         LeggiStringaLingua("0014"));
    return esito(e, {}, QStringLiteral("0963"));
}

QDateTime momento(const OpzioniBackup &o) { return o.adesso.isValid() ? o.adesso : QDateTime::currentDateTime(); }

// The documents copy shared by the documents and the combined job.
EsitoCopia copiaDocumenti(const QString &cartellaBackup, const OpzioniBackup &o, QString *error) {
    std::function<bool(qint64, qint64)> avanzamento = [&o](qint64 done, qint64 total) {
        return !annullato(o) && (!o.progress || o.progress(done, total));
    };
    const EsitoCopia e =
        CopiaAlberoCartella(Stato().CartellaDocumenti, NomeCartellaBackupDocumenti(cartellaBackup), avanzamento, error);
    if (e == EsitoCopia::Riuscita)
        scrivi(QStringLiteral("DataUltimoBackupFile"), TestoDataBackup(momento(o)));
    return e;
}

} // namespace

QString TestoDataBackup(const QDateTime &when) {
    return when.toString(when.time() == QTime(0, 0) ? QStringLiteral("dd/MM/yyyy") : QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString NomeFileBackupDatabase(const QString &folder, const QString &stamp) {
    QString s = stamp;
    s.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char(' '), QLatin1Char('-')).replace(QLatin1Char(':'), QLatin1Char('-'));
    return folder + QStringLiteral("/BAK-") + s + QLatin1Char('_') + kNomeFileDatabase;
}

QString NomeFileBackupCompleto(const QString &folder) { return folder + QStringLiteral("/BAK_") + kNomeFileDatabase; }

QString NomeCartellaBackupDocumenti(const QString &folder) { return folder + QStringLiteral("/BAK_VLTDocuments"); }

bool VerificaIntegritaDatabase(const QString &file, QString *error) {
    sqlite3 *db = nullptr;
    QString esito;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            esito = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        else
            esito = QString::fromUtf8(sqlite3_errmsg(db));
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
                         QString *error) {
    QString motivo;
    auto fine = [&](EsitoCopia e) {
        if (error)
            *error = motivo;
        return e;
    };
    sqlite3 *src = handleSqlite(conn);
    if (!src) {
        motivo = QStringLiteral("no open SQLite database to copy");
        return fine(EsitoCopia::Fallita);
    }
    const QString cartella = QFileInfo(target).absolutePath();
    QString temp;
    {
        QTemporaryFile t(cartella + QStringLiteral("/.BAK-XXXXXX.part"));
        if (!t.open()) {
            motivo = target + QStringLiteral(": ") + t.errorString();
            return fine(EsitoCopia::Fallita);
        }
        t.setAutoRemove(false);
        temp = t.fileName();
    }
    auto togli = [&temp] {
        QFile::remove(temp);
        QFile::remove(temp + QStringLiteral("-journal"));
    };
    EsitoCopia e = copiaOnline(src, temp, opzioni, &motivo);
    if (e == EsitoCopia::Riuscita && opzioni.verificaIntegrita && !VerificaIntegritaDatabase(temp, &motivo))
        e = EsitoCopia::Fallita;
    if (e == EsitoCopia::Riuscita && !fsyncPercorso(temp, false)) {
        motivo = temp + QStringLiteral(": cannot sync");
        e = EsitoCopia::Fallita;
    }
    if (e == EsitoCopia::Riuscita && annullato(opzioni))
        e = EsitoCopia::Annullata;
    if (e == EsitoCopia::Riuscita &&
        std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
        motivo = target + QStringLiteral(": cannot rename the copy");
        e = EsitoCopia::Fallita;
    }
    if (e != EsitoCopia::Riuscita) {
        togli();
        return fine(e);
    }
    fsyncPercorso(cartella, true);
    return fine(e);
}

EsitoBackup EseguiBackUp(vlt::db::Connection &conn, const OpzioniBackup &opzioni) {
    const QString S = TestoDataBackup(momento(opzioni));
    const QString L = leggi(QStringLiteral("DataUltimoBackup"));
    const QString P = leggi(QStringLiteral("DataPenultimoUltimoBackup"));
    const QString F = leggi(QStringLiteral("PercorsoBackup"));
    QString motivo;
    const QString file = NomeFileBackupDatabase(F, S);
    const EsitoCopia e = F.isEmpty() ? EsitoCopia::Fallita : CopiaDatabase(conn, file, opzioni, &motivo);
    if (e != EsitoCopia::Riuscita)
        return copiaDatabaseNonRiuscita(e, motivo);
    // Only now, with the new copy in place and checked, the oldest goes.
    const QString F2 = leggi(QStringLiteral("PercorsoBackup"));
    // A second backup within the same second replaced the last one: the
    // penultimate stays so two different copies remain.
    if (S != L) {
        if (!L.isEmpty())
            scrivi(QStringLiteral("DataPenultimoUltimoBackup"), L);
        if (!P.isEmpty() && P != L && P != S)
            QFile::remove(NomeFileBackupDatabase(F2, P));
    }
    scrivi(QStringLiteral("PercorsoUltimoBackup"), F2);
    scrivi(QStringLiteral("DataUltimoBackup"), S);
    return esito(e, S, QStringLiteral("0959"), file);
}

EsitoBackup EseguiBackUpFileAssociati(const QString &cartellaBackup, const OpzioniBackup &opzioni) {
    QString motivo;
    const EsitoCopia e = copiaDocumenti(cartellaBackup, opzioni, &motivo);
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
    QString motivo;
    const QString file = NomeFileBackupCompleto(cartellaBackup);
    EsitoCopia e = cartellaBackup.isEmpty() ? EsitoCopia::Fallita : CopiaDatabase(conn, file, opzioni, &motivo);
    if (e != EsitoCopia::Riuscita)
        return copiaDatabaseNonRiuscita(e, motivo);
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

EsitoBackup EseguiBackupTipo(const QString &tipoBackup, vlt::db::Connection &conn, const QString &cartellaBackup,
                             const OpzioniBackup &opzioni) {
    if (tipoBackup == QLatin1String("FileAssociati"))
        return EseguiBackUpFileAssociati(cartellaBackup, opzioni);
    if (tipoBackup == QLatin1String("Tutto"))
        return EseguiBackUpDatabaseEFileAssociati(conn, cartellaBackup, opzioni);
    return EseguiBackUp(conn, opzioni);
}
