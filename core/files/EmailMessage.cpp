// GMime (through GLib) comes first: Qt's keyword macros must not reach it.
#include <gmime/gmime.h>

#include "core/files/EmailMessage.h"

#include "core/files/RawFileNames.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <mutex>

namespace {

void avviaGMime() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

QString numeroMese(const QString &abbreviation) {
    static const char *const mesi[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                       "jul", "aug", "sep", "oct", "nov", "dec"};
    const QString lower = abbreviation.toLower();
    for (int i = 0; i < 12; ++i)
        if (lower == QLatin1String(mesi[i]))
            return QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
    return abbreviation;
}

bool dataValida(const QString &day, const QString &month, const QString &year) {
    static const QRegularExpression giorno(QStringLiteral("^[0-9]{1,2}$"));
    static const QRegularExpression mese(QStringLiteral("^[0-9]{2}$"));
    static const QRegularExpression anno(QStringLiteral("^[0-9]{4}$"));
    if (!giorno.match(day).hasMatch() || !mese.match(month).hasMatch() || !anno.match(year).hasMatch())
        return false;
    return QDate(year.toInt(), month.toInt(), day.toInt()).isValid();
}

// The name "name (n).ext" for the n-th try.
QString nomeNumerato(const QString &name, int n) {
    if (n == 1)
        return name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString suffix = QStringLiteral(" (%1)").arg(n);
    if (dot <= 0)
        return name + suffix;
    return name.left(dot) + suffix + name.mid(dot);
}

// Shortens a name to what a Linux file name may hold, keeping its extension.
QString accorciaNome(const QString &name) {
    constexpr int kMaxBytes = 200; // leaves room for " (n)"
    if (name.toUtf8().size() <= kMaxBytes)
        return name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    QString ext = dot > 0 && name.size() - dot <= 16 ? name.mid(dot) : QString();
    QString base = name.left(name.size() - ext.size());
    while (!base.isEmpty() && (base + ext).toUtf8().size() > kMaxBytes)
        base.chop(base.size() >= 2 && base.at(base.size() - 1).isLowSurrogate() ? 2 : 1);
    return base + ext;
}

// Creates a new file in the folder under the first free form of the name; the
// file is created exclusively, so nothing existing (a link included) is followed
// or replaced.
bool creaFileNuovo(const QString &folder, const QString &name, QFile &file) {
    for (int n = 1; n < 10000; ++n) {
        const QString path = folder + nomeNumerato(name, n);
        const QFileInfo fi(path);
        if (fi.exists() || fi.isSymLink())
            continue;
        file.setFileName(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return true;
        const QFileInfo again(path);
        if (!again.exists() && !again.isSymLink())
            return false; // the folder refuses the file
    }
    return false;
}

struct Allegato {
    GMimeObject *part;
    QString name;
};

void raccogliAllegato(GMimeObject *, GMimeObject *part, gpointer data) {
    auto *list = static_cast<QList<Allegato> *>(data);
    const char *name = nullptr;
    if (GMIME_IS_PART(part)) {
        name = g_mime_part_get_filename(GMIME_PART(part));
    } else if (GMIME_IS_MESSAGE_PART(part)) {
        name = g_mime_object_get_content_disposition_parameter(part, "filename");
        if (!name)
            name = g_mime_object_get_content_type_parameter(part, "name");
    } else {
        return; // multiparts are walked into, not saved
    }
    // Body texts carry no file name; anything named is an attachment, inline
    // or not (certified-mail receipts attach their files inline).
    if (name)
        list->append({part, QString::fromUtf8(name)});
}

bool scriviAllegato(GMimeObject *part, QFile &file) {
    GMimeStream *out = g_mime_stream_fs_new(file.handle());
    g_mime_stream_fs_set_owner(GMIME_STREAM_FS(out), FALSE);
    ssize_t written = -1;
    if (GMIME_IS_PART(part)) {
        GMimeDataWrapper *content = g_mime_part_get_content(GMIME_PART(part));
        written = content ? g_mime_data_wrapper_write_to_stream(content, out) : 0;
    } else if (GMIME_IS_MESSAGE_PART(part)) {
        GMimeMessage *inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(part));
        written = inner ? g_mime_object_write_to_stream(GMIME_OBJECT(inner), nullptr, out) : 0;
    }
    const bool ok = written >= 0 && g_mime_stream_flush(out) == 0;
    g_object_unref(out);
    return ok;
}

} // namespace

QString ConvertiDataEmail(const QString &value) {
    // The text after the first comma, split at single blanks: the blank after
    // the comma makes piece 0 empty, then day, month, year, time.
    const QString rest = (value + QLatin1Char(',')).split(QLatin1Char(',')).value(1);
    const QStringList pieces = rest.split(QLatin1Char(' '));
    const QString day = pieces.value(1);
    const QString month = numeroMese(pieces.value(2));
    const QString year = pieces.value(3);
    const QString split = day + QLatin1Char('/') + month + QLatin1Char('/') + year;
    if (dataValida(day, month, year))
        return split;

    avviaGMime();
    GDateTime *dt = g_mime_utils_header_decode_date(value.toUtf8().constData());
    if (!dt)
        return split;
    const QString parsed = QStringLiteral("%1/%2/%3")
                               .arg(g_date_time_get_day_of_month(dt))
                               .arg(g_date_time_get_month(dt), 2, 10, QLatin1Char('0'))
                               .arg(g_date_time_get_year(dt));
    g_date_time_unref(dt);
    return parsed;
}

QString DecodificaIntestazione(const QString &value) {
    if (!value.contains(QLatin1String("=?")))
        return value;
    avviaGMime();
    char *testo = g_mime_utils_header_decode_text(nullptr, value.toUtf8().constData());
    if (!testo)
        return value;
    const QString r = QString::fromUtf8(testo);
    g_free(testo);
    return r;
}

QString NomeAllegatoSicuro(const QString &name) {
    // Senders name attachments with folders of either system: keep the last part.
    QString base = name;
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    base = base.mid(base.lastIndexOf(QLatin1Char('/')) + 1);
    QString clean;
    clean.reserve(base.size());
    for (QChar c : std::as_const(base))
        if (c.category() != QChar::Other_Control)
            clean.append(c);
    clean = clean.trimmed();
    // No hidden files, no "." or "..".
    while (clean.startsWith(QLatin1Char('.')))
        clean.remove(0, 1);
    return accorciaNome(clean.trimmed());
}

QStringList EstraiAllegatiEmail(const QString &messagePath, QString &folder) {
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');

    QStringList written;
    avviaGMime();
    GMimeStream *in = g_mime_stream_fs_open(encodeFileName(messagePath).constData(), O_RDONLY, 0, nullptr);
    if (!in)
        return written;
    GMimeParser *parser = g_mime_parser_new_with_stream(in);
    GMimeMessage *message = g_mime_parser_construct_message(parser, nullptr);
    g_object_unref(parser);
    g_object_unref(in);
    if (!message)
        return written;

    QList<Allegato> allegati;
    g_mime_message_foreach(message, raccogliAllegato, &allegati);
    for (const Allegato &a : std::as_const(allegati)) {
        const QString name = NomeAllegatoSicuro(a.name);
        if (name.isEmpty())
            continue;
        QFile file;
        if (!creaFileNuovo(folder, name, file))
            continue;
        if (scriviAllegato(a.part, file)) {
            file.close();
            written.append(file.fileName());
        } else {
            file.close();
            file.remove(); // no half-written attachment left behind
        }
    }
    g_object_unref(message);
    return written;
}
