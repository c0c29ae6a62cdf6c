/*
 * Carries out the start-up and shutdown steps that need no window of their own: preparing folders,
 * creating the first database, opening a file or server connection, and ending the run. Opening is
 * a loop that ends with an open connection or with the user giving up, and giving up goes through
 * ChiudiProgramma. Shutdown closes the windows, then the connection, then calls TerminaProgramma,
 * which marks the run as ended and stops the running event loops. It does not leave the process,
 * so control comes back to the caller, which has to check the result or ProgrammaTerminato and
 * stop.
 */
#include "core/startup/Startup.h"

#include "core/database/DatabaseServer.h"
#include "core/database/SchemaUpgrade.h"
#include "core/files/PartFile.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/RegistrySettings.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSqlDatabase>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vlt;

namespace {
// Both are set by TerminaProgramma and cleared by AzzeraTerminazione.
bool g_terminato = false;
int g_codiceUscita = 0;

// A plain line feed, despite the name.
const QString kCrLf = QStringLiteral("\n");

// Adds the separator without looking at the folder's end, which is why stored folder values go
// through TogliSeparatoreFinale first.
QString unisci(const QString &folder, const QString &name) {
    return folder + QLatin1Char('/') + name;
}

QString radiceUtente() {
    return unisci(QDir::homePath(), kCartellaProgrammaUtente);
}

// The nearest folder that exists on the way to path refuses this user new
// entries: the failure is one of rights.
bool permessoNegatoPerCreare(const QString &path) {
    // Climbs from the wanted path to the first ancestor that exists: for /srv/a/b with only /srv
    // present, /srv is tested. The root check ends the climb.
    QFileInfo fi(QDir::cleanPath(QDir(path).absolutePath()));
    while (!fi.exists() && !fi.isRoot() && fi.absolutePath() != fi.absoluteFilePath())
        fi.setFile(fi.absolutePath());
    // Making an entry in a folder takes both write and search rights. errno is read only after
    // access has failed, so it still belongs to that call; a read-only file system is not counted
    // as a matter of rights.
    return fi.isDir() && ::access(QFile::encodeName(fi.absoluteFilePath()).constData(), W_OK | X_OK) != 0 &&
           (errno == EACCES || errno == EPERM);
}

// Failures that are not about the file itself: trying again may help.
bool erroreNonDelFile(db::OpenError e) {
    // A missing SQLite driver is grouped with a lock because choosing another folder would cure
    // neither; CreaConnessione then retries the same path.
    return e == db::OpenError::Locked || !QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"));
}
} // namespace

// Trimmed, so a value of blanks counts as no group.
QString GruppoDatabase() {
    return vlt::settings::machineValue(QStringLiteral("Settings"), QStringLiteral("GruppoDatabase"),
                                       QString())
        .trimmed();
}

// Sets the group first and the mode last, so the group bits of 0660 or 02770 are not granted while
// the former group still owns the path. errore is written without a check and must not be null. On
// a failed chmod the group change stays.
bool RendiPrivatoAlDatabase(const QString &path, bool cartella, QString *errore) {
    const QByteArray nativo = QFile::encodeName(path);
    const QString gruppo = GruppoDatabase();
    mode_t modo = cartella ? 0700 : 0600;
    if (!gruppo.isEmpty()) {
        const struct group *g = ::getgrnam(gruppo.toLocal8Bit().constData());
        // A configured group that does not exist is a failure; falling back to 0600 would silently
        // shut the other members out.
        if (!g) {
            *errore = QStringLiteral("Settings/GruppoDatabase: no group %1").arg(gruppo);
            return false;
        }
        // The -1 leaves the owner unchanged; only the group is set.
        if (::chown(nativo.constData(), uid_t(-1), g->gr_gid) != 0) {
            *errore = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        // The group's files made inside stay the group's.
        modo = cartella ? 02770 : 0660;
    }
    if (::chmod(nativo.constData(), modo) != 0) {
        *errore = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

QString TogliSeparatoreFinale(const QString &folder) {
    // The size check keeps "/" itself from becoming empty. Only one separator goes: "/a//" becomes
    // "/a/".
    if (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        return folder.chopped(1);
    return folder;
}

QString NormalizzaCartellaDocumenti(const QString &stored) {
    return TogliSeparatoreFinale(stored.trimmed());
}

QString NormalizzaCartellaDatabase(const QString &stored) {
    // Not trimmed, unlike the documents folder: blanks at either end stay part of the name.
    return TogliSeparatoreFinale(stored);
}

QString CartellaDocumentiPredefinita() {
    return unisci(radiceUtente(), kNomeCartellaDocumenti);
}

QString CartellaDatabasePredefinita() {
    return unisci(radiceUtente(), kNomeCartellaDatabase);
}

bool PreparaCartella(const QString &folder) {
    // mkpath also succeeds for a folder that is already there, so this serves both to create and
    // to check.
    if (!folder.isEmpty() && QDir().mkpath(folder) && QFileInfo(folder).isDir())
        return true;
    dialogs::MsgBox(
        (permessoNegatoPerCreare(folder) ? LeggiStringaLingua("AD04") : LeggiStringaLingua("AV01")) + kCrLf +
            QDir::toNativeSeparators(folder),
        dialogs::Exclamation, LeggiStringaLingua("0014"));
    return false;
}

bool PreparaCartellaDocumenti(const QString &folder) {
    // Noted before PreparaCartella runs, since afterwards a new folder cannot be told from an old
    // one.
    const bool nuova = !folder.isEmpty() && !QFileInfo::exists(folder);
    if (!PreparaCartella(folder))
        return false;
    QString errore;
    // A mode that cannot be set is only logged and the folder is still used, whereas
    // CreaDatabaseIniziale stops in the same case.
    if (nuova && !RendiPrivatoAlDatabase(folder, true, &errore))
        qWarning("Documents folder mode: %s", qPrintable(errore));
    return true;
}

QString TestoInfoDocumenti() {
    // The empty QString becomes a blank line when the texts are joined.
    return QStringList{LeggiStringaLingua("0001"), LeggiStringaLingua("0002"),
                       LeggiStringaLingua("0003"), QString(),
                       LeggiStringaLingua("0004"), LeggiStringaLingua("0005")}
        .join(kCrLf);
}

QString TestoInfoDatabase() {
    return QStringList{LeggiStringaLingua("0001"), LeggiStringaLingua("0007"),
                       LeggiStringaLingua("0003"), QString(),
                       LeggiStringaLingua("0004"), LeggiStringaLingua("0005")}
        .join(kCrLf);
}

QString TestoInfoDatabaseMancante() {
    return QStringList{LeggiStringaLingua("0013"), LeggiStringaLingua("0015"), LeggiStringaLingua("0004"),
                       LeggiStringaLingua("0005")}
        .join(kCrLf);
}

QString TestoInfoDocumentiMancanti() {
    return QStringList{LeggiStringaLingua("0014").toUpper(), LeggiStringaLingua("0647"),
                       LeggiStringaLingua("0648"),           QString(),
                       LeggiStringaLingua("0004"),           LeggiStringaLingua("0005")}
        .join(kCrLf);
}

int RimuoviResiduiCreazione(const QString &folder) {
    // The base name must be the one CreaDatabaseIniziale gives to PartFile, or the leftovers would
    // not be matched.
    return folder.isEmpty() ? 0
                            : RemoveStalePartFiles(folder, QFileInfo(kNomeFileDatabase).completeBaseName());
}

// Prepares the folder, clears leftovers, and answers true at once if the database is already
// there. Otherwise it builds the file under a temporary name, restricts its access before any data
// goes in, runs the upgrade steps and moves it into place. Most failures leave ok false and their
// reason in error, for the one box at the end; folder and rights failures show their own box and
// return early.
bool CreaDatabaseIniziale(const QString &folder) {
    const bool nuova = !QFileInfo::exists(folder);
    if (!PreparaCartella(folder))
        return false;
    QString error;
    // A folder made here holds the database alone: it is as private as the file.
    if (nuova && !RendiPrivatoAlDatabase(folder, true, &error)) {
        dialogs::MsgBox(LeggiStringaLingua("AV02") + kCrLf + QDir::toNativeSeparators(folder) + kCrLf + error,
                        dialogs::Exclamation, LeggiStringaLingua("0014"));
        return false;
    }
    RimuoviResiduiCreazione(folder);
    const QString target = unisci(folder, kNomeFileDatabase);
    if (QFileInfo::exists(target))
        return true;
    bool ok = false;
    // Built under a locked name of its own and moved into place only when
    // complete: a failure never leaves a half-made database where the road
    // looks, and a killed run leaves a file the next start knows to remove.
    PartFile part(folder, QFileInfo(kNomeFileDatabase).completeBaseName());
    if (!part.create()) {
        // Rights and read-only failures get a message naming the folder; other errors fall through
        // to the general box with the system's text.
        if (part.errorNumber() == EACCES || part.errorNumber() == EPERM || part.errorNumber() == EROFS) {
            dialogs::MsgBox(
                LeggiStringaLingua("AD03").replace(QLatin1String("[F]"), QDir::toNativeSeparators(folder)),
                dialogs::Exclamation, LeggiStringaLingua("0014"));
            return false;
        }
        error = QString::fromLocal8Bit(std::strerror(part.errorNumber()));
    } else if (!RendiPrivatoAlDatabase(part.path(), false, &error)) {
        // The file holds the options' SMTP password: it is never made readable to all.
    } else {
        db::Connection c;
        // Nobody uses the file before it is complete: no flush at each of the
        // upgrade's steps, one at the end (moveTo) before it is moved in.
        if (ApriDatabase(c, part.path(), &error, true) == db::OpenError::None &&
            c.exec(QStringLiteral("PRAGMA synchronous = OFF"))) {
            // A new file has nothing to report as updated.
            const EsitoAggiornamento esito = EseguiPassiAggiornamento(c);
            ok = esito.completato;
            error = esito.errore;
        }
        // Closed before the move, so no connection still holds the file under its temporary name.
        c.close();
        // The queue of the file's writers was its own: nobody else knew the file.
        QFile::remove(db::writersQueueFile(part.path()));
        // A finished database that cannot be moved is still a failure, so ok is taken back and the
        // box below appears.
        if (ok && !part.moveTo(target)) {
            ok = false;
            error = QStringLiteral("%1: %2").arg(target,
                                                 QString::fromLocal8Bit(std::strerror(part.errorNumber())));
        }
    }
    if (!ok)
        dialogs::MsgBox(LeggiStringaLingua("AV02") + kCrLf + QDir::toNativeSeparators(folder) + kCrLf + error,
                        dialogs::Exclamation, LeggiStringaLingua("0014"));
    return ok;
}

bool CreaConnessione(QString &cartella, const QString &nomeFile, db::Connection &conn, const QString &sezione,
                     const QString &valore, QObject *owner) {
    // A missing file leads straight to the folder dialog. Its answer is not checked here, not even
    // when cancelled; the loop below tries it as it is.
    if (!QFileInfo(unisci(cartella, nomeFile)).isFile()) {
        dialogs::MsgBox(LeggiStringaLingua("0013"), dialogs::Exclamation | dialogs::OKOnly,
                        LeggiStringaLingua("0014"));
        cartella = SfogliaCartella(owner, LeggiStringaLingua("0015"));
    }
    // Each round tries the current folder. Retry starts another round, on the same path for a lock
    // or missing driver and on a newly chosen folder for other errors; any other answer ends the
    // program.
    for (;;) {
        const QString path = unisci(cartella, nomeFile);
        QString motivo;
        const db::OpenError e = ApriDatabase(conn, path, &motivo);
        if (e == db::OpenError::None) {
            // Stored only after a successful open, so a folder that did not work never replaces
            // the saved one. cartella is also the caller's variable and carries the folder finally
            // used.
            SaveSettingReg(kTitoloProgramma, sezione, valore, cartella);
            return true;
        }
        int answer;
        if (erroreNonDelFile(e)) {
            answer = dialogs::MsgBox(
                motivo + QStringLiteral("\r\r") + LeggiStringaLingua("0022") + QLatin1Char('\r') +
                    LeggiStringaLingua("0023"),
                dialogs::AbortRetryIgnore | dialogs::Critical, LeggiStringaLingua("0024"),
                QStringLiteral("CreaConnessione Err = ") + QString::number(conn.lastNativeError()) +
                    QLatin1Char(' ') + conn.lastError());
            if (answer == dialogs::Retry)
                continue;
        } else {
            answer =
                dialogs::MsgBox(LeggiStringaLingua("0016") + kCrLf + motivo,
                                dialogs::AbortRetryIgnore | dialogs::Exclamation, LeggiStringaLingua("0014"));
            if (answer == dialogs::Retry) {
                cartella = SfogliaCartella(owner, LeggiStringaLingua("0015"));
                continue;
            }
        }
        // Ignore does not carry on without a database: it adds one more message and then ends the
        // program like Abort.
        if (answer == dialogs::Ignore)
            dialogs::MsgBox(LeggiStringaLingua("0020") + QLatin1Char('\r') + LeggiStringaLingua("0021"),
                            dialogs::Critical, kTitoloProgramma);
        ChiudiProgramma();
        return false;
    }
}

QString SfogliaCartella(QObject *owner, const QString &prompt) {
    // The dialog parent is shared by all boxes, so the previous one is put back afterwards for the
    // caller's later messages.
    QObject *previous = dialogs::parentWindow();
    dialogs::setParentWindow(owner);
    QString folder = dialogs::browseFolder(prompt);
    dialogs::setParentWindow(previous);
    return folder;
}

bool EsisteFile(const QString &path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

namespace {
// COUNT(*) counts from the smallest index; naming the key column reads every row.
int conta(db::Connection &c, const QString &sql, bool *ok) {
    bool letto = false;
    QVariant v;
    // A closed connection skips the query and leaves letto false, so the answer is 0 with *ok
    // false; an empty table gives 0 with *ok true.
    if (c.isOpen())
        v = c.scalar(sql, {}, &letto);
    if (ok)
        *ok = letto;
    return letto ? v.toInt() : 0;
}
} // namespace

int ContaProtocolli(db::Connection &c, bool *ok) {
    return conta(c, QStringLiteral("SELECT COUNT(*) AS NumProtocolli FROM Protocolli"), ok);
}

int ContaPratiche(db::Connection &c, bool *ok) {
    return conta(c, QStringLiteral("SELECT COUNT(*) AS NumPratiche FROM Pratiche"), ok);
}

namespace {
// Not owned. Whoever owns the connection must set this to null before destroying it, because
// ChiudiConnessione uses the pointer as long as it is set.
db::Connection *g_connessioneAperta = nullptr;
// May be empty, as when no windows are registered; ChiudiProgramma checks before calling it.
std::function<void()> g_chiudiFinestre;
} // namespace

void ImpostaConnessioneDaChiudere(db::Connection *c) {
    g_connessioneAperta = c;
}

void ImpostaChiusuraFinestre(std::function<void()> chiudi) {
    g_chiudiFinestre = std::move(chiudi);
}

// Reads the connection's last error, so call it right after the failed read, before another
// statement runs on conn. On false the program is already shut down and the caller has to stop.
bool SegnalaLetturaFallita(db::Connection &conn, const QString &location) {
    if (conn.lastErrorWasCorrupt()) {
        // Working on would write onto damaged pages.
        dialogs::MsgBox(MessaggioAperturaDatabase(db::OpenError::Damaged, conn.fileName()) + kCrLf +
                            LeggiStringaLingua("0021"),
                        dialogs::Critical, LeggiStringaLingua("0014"));
        ChiudiProgramma();
        return false;
    }
    MostraErrore(location, conn.lastNativeError(), conn.lastError());
    return true;
}

void ChiudiConnessione() {
    // The pointer stays set after closing; only ImpostaConnessioneDaChiudere changes it.
    if (g_connessioneAperta)
        g_connessioneAperta->close();
}

namespace {
bool g_chiusuraInCorso = false;
} // namespace

bool ChiusuraProgrammaInCorso() {
    return g_chiusuraInCorso;
}

void ChiudiProgramma() {
    bool &inCorso = g_chiusuraInCorso;
    // Closing a window can lead back here; the nested call returns and the outer one finishes the
    // work.
    if (inCorso)
        return;
    inCorso = true;
    // Windows go first, while the connection is still open, so that what they run on closing can
    // still use the database.
    if (g_chiudiFinestre)
        g_chiudiFinestre();
    // Override cursors form a stack and each restore removes one, hence the loop. The cast gives
    // null without a GUI application, where there are none to remove.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    ChiudiConnessione();
    TerminaProgramma(0);
    // Cleared so that a later run in the same process can be shut down too.
    inCorso = false;
}

// Sets the mark and code before stopping the loops, so code that resumes after a loop returns
// already sees them. A later call replaces the code of an earlier one.
void TerminaProgramma(int code) {
    g_terminato = true;
    g_codiceUscita = code;
    // Only running loops are told: exit() with none would also stop any
    // event loop started later in the process.
    if (QCoreApplication::instance() && QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(code);
}

bool ProgrammaTerminato() {
    return g_terminato;
}

int CodiceUscita() {
    return g_codiceUscita;
}

// Also lets the settings write warning appear again. The registered connection and window-closing
// function are kept.
void AzzeraTerminazione() {
    AzzeraAvvisoImpostazioni();
    g_terminato = false;
    g_codiceUscita = 0;
}

EsitoConnessioneServer CreaConnessioneServer(db::Connection &conn) {
    for (;;) {
        QString motivo;
        // The settings are read inside the loop, so every retry asks for them again instead of
        // reusing the first values.
        if (ApriDatabaseServer(conn, LeggiImpostazioniDataBase(), &motivo) == db::OpenError::None)
            return EsitoConnessioneServer::Aperta;
        switch (dialogs::MsgBox(motivo + QStringLiteral("\n\n") + LeggiStringaLingua("PG21"),
                                dialogs::AbortRetryIgnore | dialogs::Exclamation,
                                LeggiStringaLingua("0014"))) {
        case dialogs::Retry:
            // Inside the switch, continue goes to the next round of the for loop.
            continue;
        case dialogs::Ignore:
            return EsitoConnessioneServer::Impostazioni;
        // Abort, and any answer other than Retry or Ignore, ends the program.
        default:
            ChiudiProgramma();
            return EsitoConnessioneServer::Terminato;
        }
    }
}
