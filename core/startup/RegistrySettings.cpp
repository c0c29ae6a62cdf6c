/*
 * Reads and writes the program's machine-wide values, the database settings built on them, and the
 * desktop file that starts the program with the session. Machine values pass through
 * SaveSettingReg and GetSettingReg, which turn failures into a log line or a box, while
 * LeggiValoreRegistroConEsito stays silent and answers with a bool. Registry-style key paths are
 * mapped either to a section of the machine file or to the autostart entry. ComandoExecDesktop and
 * ProgrammaDaComandoExec are a pair: one encodes the program path for the Exec line and the other
 * undoes the same steps in reverse, so a change to one needs its match in the other.
 */
#include "core/startup/RegistrySettings.h"

#include "core/startup/ErrorReport.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/settings/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Set once the failure box has been shown and cleared by AzzeraAvvisoImpostazioni; the log line in
// SaveSettingReg does not depend on it.
bool g_scritturaSegnalata = false;

// Error numbers of the settings routines' failure box.
constexpr int kErroreLettura = 1;

// Gives the section part of a key path, or "" when the path is not this program's.
// "SOFTWARE\Veltrona\ServerDataBase" splits into three parts, loses the first, and answers
// "ServerDataBase"; "Veltrona/ServerDataBase" gives the same. A deeper path, or one with another
// title, leaves the wrong count or first part and answers "".
QString sezioneDaChiave(const QString &keyPath) {
    // Works on a copy because replace changes the string in place; skipping empty parts makes
    // leading or doubled separators harmless.
    QStringList parts = QString(keyPath)
                            .replace(QLatin1Char('\\'), QLatin1Char('/'))
                            .split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!parts.isEmpty() && parts.first().compare(QLatin1String("SOFTWARE"), Qt::CaseInsensitive) == 0)
        parts.removeFirst();
    if (parts.size() != 2 || parts.first().compare(kTitoloProgramma, Qt::CaseInsensitive) != 0)
        return {};
    return parts.last();
}

// Reads the autostart file: the program path of its entry, "" when there is
// none or it is marked hidden (deleted, in the desktop's terms).
bool leggiEsecuzioneAutomatica(QString &program) {
    // Cleared first, so each early return below leaves "" with its false.
    program.clear();
    QFile f(FileEsecuzioneAutomatica());
    if (!f.open(QIODevice::ReadOnly))
        return false;
    bool inEntry = false;
    QString exec;
    bool hidden = false;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Another group header switches reading off again, so an Exec line of a later group
            // cannot replace the one of the main entry.
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry || line.startsWith(QLatin1Char('#')))
            continue;
        // Only the first = splits the line; a path that itself contains = stays whole in the
        // value.
        int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        QString key = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("Exec"))
            exec = value;
        else if (key == QLatin1String("Hidden"))
            hidden = value == QLatin1String("true");
    }
    if (hidden || exec.isEmpty())
        return false;
    // An Exec value with an unclosed quote decodes to "", which counts as no entry.
    program = ProgrammaDaComandoExec(exec);
    return !program.isEmpty();
}

} // namespace

void SaveSettingReg(const QString &app, const QString &section, const QString &name, const QString &text) {
    Q_UNUSED(app); // machine.ini is the program's own key
    if (vlt::settings::setMachineValue(section, name, text))
        return;
    const QString file = QDir::toNativeSeparators(vlt::settings::machineFile());
    qWarning("SaveSettingReg: %s/%s not written to %s", qPrintable(section), qPrintable(name),
             qPrintable(file));
    // One message a run: the next writes fail for the same reason.
    if (g_scritturaSegnalata)
        return;
    // Set before the box opens, so a write that fails while it is shown does not open a second
    // one.
    g_scritturaSegnalata = true;
    vlt::dialogs::MsgBox(LeggiStringaLingua("CF03").replace(QLatin1String("[F]"), file),
                         vlt::dialogs::Exclamation, LeggiStringaLingua("0014"));
}

void AzzeraAvvisoImpostazioni() {
    g_scritturaSegnalata = false;
}

QString GetSettingReg(const QString &app, const QString &section, const QString &name) {
    Q_UNUSED(app);
    bool ok = true;
    // The ok flag tells an unreadable file from a missing value, which just gives the empty
    // default and no box.
    QString v = vlt::settings::machineValue(section, name, {}, &ok);
    if (!ok) {
        MostraErrore(
            QStringLiteral("GetSettingReg "), kErroreLettura,
            QStringLiteral("cannot read %1").arg(QDir::toNativeSeparators(vlt::settings::machineFile())));
        return {};
    }
    return v;
}

bool LeggiValoreRegistroConEsito(RadiceRegistro root, const QString &keyPath, const QString &name,
                                 QString &text) {
    text.clear();
    if (root == RadiceRegistro::CurrentUser) {
        // The per-user side knows a single value; other keys or names answer false without
        // touching the autostart file.
        if (keyPath.compare(kChiaveEsecuzioneAutomatica, Qt::CaseInsensitive) != 0 ||
            name.compare(kTitoloProgramma, Qt::CaseInsensitive) != 0)
            return false;
        return leggiEsecuzioneAutomatica(text);
    }
    QString section = sezioneDaChiave(keyPath);
    if (section.isEmpty())
        return false;
    bool ok = true;
    // Asked first because a missing value would otherwise look like a stored empty one: the former
    // answers false, the latter true with "".
    if (!vlt::settings::hasMachineValue(section, name))
        return false;
    text = vlt::settings::machineValue(section, name, {}, &ok);
    if (!ok)
        text.clear();
    return ok;
}

QString LeggiValoreRegistro(RadiceRegistro root, const QString &keyPath, const QString &name) {
    QString text;
    // Missing, unreadable and stored-empty values all come out as ""; callers that must tell them
    // apart use LeggiValoreRegistroConEsito.
    return LeggiValoreRegistroConEsito(root, keyPath, name, text) ? text : QString();
}

void EliminaSezioneImpostazioni(const QString &section) {
    if (!section.isEmpty())
        vlt::settings::DeleteSetting(kTitoloProgramma, section);
}

QString FileEsecuzioneAutomatica() {
    // Relative values are to be ignored, as the base-directory rules say.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/autostart/") + kTitoloProgramma + QStringLiteral(".desktop");
}

// Encodes in three passes whose order matters. For /opt/a$b the quoting gives "/opt/a\$b" and the
// key-file pass then doubles the backslash: "/opt/a\\$b". A backslash in the path itself therefore
// ends up as four.
QString ComandoExecDesktop(const QString &program) {
    // Quoting first: inside double quotes ", `, $ and \ take a backslash...
    QString arg = QStringLiteral("\"");
    for (QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            arg += QLatin1Char('\\');
        arg += c;
    }
    arg += QLatin1Char('"');
    // ...a literal % is doubled so it is no field code...
    arg.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // ...and then the whole value gets the escapes of a key-file string.
    QString out;
    // Runs over the finished argument, because the backslashes added by the quoting need escaping
    // too.
    for (QChar c : arg) {
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Undoes ComandoExecDesktop from the outside in: key-file escapes, then quoting, then doubled
// percent signs. "/opt/a\\$b" with its quotes becomes "/opt/a\$b" and then /opt/a$b. Anything
// after the first argument is ignored.
QString ProgrammaDaComandoExec(const QString &exec) {
    // Undo the key-file string escapes.
    QString s;
    for (int i = 0; i < exec.size(); ++i) {
        QChar c = exec.at(i);
        // A backslash at the very end has no partner and is kept as it is.
        if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
            QChar n = exec.at(++i);
            switch (n.unicode()) {
            case 's':
                s += QLatin1Char(' ');
                break;
            case 'n':
                s += QLatin1Char('\n');
                break;
            case 't':
                s += QLatin1Char('\t');
                break;
            case 'r':
                s += QLatin1Char('\r');
                break;
            case '\\':
                s += QLatin1Char('\\');
                break;
            // Unknown escapes keep both characters, so a single-backslash \$ still reaches the
            // quote handling below and is resolved there.
            default:
                s += c;
                s += n;
            }
        } else {
            s += c;
        }
    }
    // The first argument, quoted or not.
    int i = 0;
    while (i < s.size() && (s.at(i) == QLatin1Char(' ') || s.at(i) == QLatin1Char('\t')))
        ++i;
    QString arg;
    if (i < s.size() && s.at(i) == QLatin1Char('"')) {
        bool closed = false;
        for (++i; i < s.size(); ++i) {
            QChar c = s.at(i);
            if (c == QLatin1Char('\\') && i + 1 < s.size()) {
                arg += s.at(++i);
            } else if (c == QLatin1Char('"')) {
                closed = true;
                break;
            } else {
                arg += c;
            }
        }
        // Without a closing quote the end of the path is unknown, so no partial path is returned.
        if (!closed)
            return {};
    } else {
        while (i < s.size() && s.at(i) != QLatin1Char(' ') && s.at(i) != QLatin1Char('\t'))
            arg += s.at(i++);
    }
    return arg.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

bool AttivaEsecuzioneAutomatica() {
    QString path = FileEsecuzioneAutomatica();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // QSaveFile writes to a temporary file and replaces the entry only at commit, so a failed
    // write leaves the previous entry in place.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QString program = QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath();
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nTerminal=false\n")
                       .arg(kTitoloProgramma, ComandoExecDesktop(program));
    f.write(text.toUtf8());
    // The result of write is not needed: commit answers false when an earlier write failed.
    return f.commit();
}

// An entry that is already gone counts as success, so the call can be repeated.
bool DisattivaEsecuzioneAutomatica() {
    QString path = FileEsecuzioneAutomatica();
    return !QFileInfo::exists(path) || QFile::remove(path);
}

namespace {
const QString kSezioneServer = QStringLiteral("ServerDataBase");
} // namespace

ImpostazioniDataBase LeggiImpostazioniDataBase() {
    auto leggi = [](const char *nome) {
        return GetSettingReg(kTitoloProgramma, kSezioneServer, QString::fromLatin1(nome)).trimmed();
    };
    ImpostazioniDataBase i;
    // Only the word "Server", in any case, selects the server; a missing or different value means
    // the local file.
    i.server = leggi("Tipo").compare(QLatin1String("Server"), Qt::CaseInsensitive) == 0;
    i.host = leggi("Host");
    bool ok = false;
    const int porta = leggi("Porta").toInt(&ok);
    // Accepts 1 to 65535. An empty value, "abc" or "70000" leaves the default 5432 from the
    // struct.
    if (ok && porta > 0 && porta < 65536)
        i.porta = porta;
    i.database = leggi("NomeDataBase");
    i.utente = leggi("Utente");
    i.filePassword = leggi("FilePassword");
    return i;
}

// Each value is a separate write, so a failure midway can leave old and new values mixed; each
// failure is logged, but the box appears for the first one only.
void SalvaImpostazioniDataBase(const ImpostazioniDataBase &i) {
    auto scrivi = [](const char *nome, const QString &valore) {
        SaveSettingReg(kTitoloProgramma, kSezioneServer, QString::fromLatin1(nome), valore);
    };
    scrivi("Tipo", i.server ? QStringLiteral("Server") : QStringLiteral("Locale"));
    scrivi("Host", i.host);
    scrivi("Porta", QString::number(i.porta));
    scrivi("NomeDataBase", i.database);
    scrivi("Utente", i.utente);
    scrivi("FilePassword", i.filePassword);
}
