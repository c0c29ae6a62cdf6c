// GMime (through GLib) comes first: Qt's keyword macros must not reach it.
#include <gmime/gmime.h>

#include "core/mail/MessaggioEmail.h"

#include "core/files/RawFileNames.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <utility>

namespace {

void avviaGMime() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

template <typename T> struct Ref {
    T *p = nullptr;
    explicit Ref(T *o) : p(o) {}
    ~Ref() {
        if (p)
            g_object_unref(p);
    }
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;
};

QByteArray utf8(const QString &s) {
    return s.toUtf8();
}

// The text's UTF-8 in pieces of whole characters, each byte as `scrivi`
// writes it, no piece over `massimo` bytes.
QList<QByteArray> pezziCodificati(const QString &testo, qsizetype massimo, QByteArray (*scrivi)(char)) {
    const QByteArray b = utf8(testo);
    QList<QByteArray> out;
    QByteArray pezzo;
    for (qsizetype i = 0; i < b.size();) {
        qsizetype n = 1; // one character's bytes
        while (i + n < b.size() && (static_cast<unsigned char>(b.at(i + n)) & 0xC0) == 0x80)
            ++n;
        QByteArray c;
        for (qsizetype k = i; k < i + n; ++k)
            c += scrivi(b.at(k));
        if (!pezzo.isEmpty() && pezzo.size() + c.size() > massimo)
            out << std::exchange(pezzo, {});
        pezzo += c;
        i += n;
    }
    if (!pezzo.isEmpty())
        out << pezzo;
    return out;
}

bool alfanumerico(char x) {
    return (x >= 'a' && x <= 'z') || (x >= 'A' && x <= 'Z') || (x >= '0' && x <= '9');
}

QByteArray esadecimale(char prefisso, char x) {
    return prefisso + QByteArray(1, x).toHex().toUpper();
}

// A byte of an encoded word's "Q" form.
QByteArray byteQ(char x) {
    if (alfanumerico(x) || (x && std::strchr("!*+-/", x)))
        return QByteArray(1, x);
    return x == ' ' ? QByteArrayLiteral("_") : esadecimale('=', x);
}

// A byte of an RFC 2231 value: attribute characters as they are.
QByteArray byte2231(char x) {
    if (alfanumerico(x) || (x && std::strchr("!#$&+-.^_`|~", x)))
        return QByteArray(1, x);
    return esadecimale('%', x);
}

// The text as a header's raw value of encoded words (UTF-8, "Q" form),
// each of whole characters and within a line's 76 characters, one a line.
// Not base64: readers that join adjacent words' data stop at its padding.
QByteArray paroleCodificate(const QString &testo) {
    QByteArray out;
    for (const QByteArray &parola : pezziCodificati(testo, 63, byteQ))
        out += " =?utf-8?q?" + parola + "?=\n";
    return out.isEmpty() ? QByteArrayLiteral(" \n") : out;
}

// A parameter in RFC 2231 form (UTF-8, continued one piece a line), with
// the ";" before it.
QByteArray parametro2231(const QByteArray &nome, const QString &valore) {
    QByteArray out;
    const QList<QByteArray> pezzi = pezziCodificati(valore, 48, byte2231);
    for (qsizetype i = 0; i < pezzi.size(); ++i)
        out += ";\n " + nome + '*' + QByteArray::number(i) + "*=" + (i ? "" : "utf-8''") + pezzi.at(i);
    return out;
}

// The address after the last "<" and before its ">", or the whole text.
QString parteIndirizzo(const QString &text) {
    const QString t = text.trimmed();
    const int open = t.lastIndexOf(QLatin1Char('<'));
    if (open >= 0 && t.endsWith(QLatin1Char('>')))
        return t.mid(open + 1, t.size() - open - 2).trimmed();
    return t;
}

GMimeObject *parteTesto(const QString &testo) {
    GMimeTextPart *text = g_mime_text_part_new_with_subtype("plain");
    // GMime labels the text with the smallest charset that holds it.
    g_mime_text_part_set_text(text, utf8(testo).constData());
    g_mime_part_set_content_encoding(GMIME_PART(text), GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    return GMIME_OBJECT(text);
}

// One attachment part reading the file as it is written out.
GMimeObject *parteAllegato(const QString &path, QString &errore) {
    // A name that is not UTF-8 is read by its bytes and sent as shown.
    const QString nome = shownFileName(path.section(QLatin1Char('/'), -1));
    GMimeStream *stream = rawIsFile(path)
                              ? g_mime_stream_fs_open(encodeFileName(path).constData(), O_RDONLY, 0, nullptr)
                              : nullptr;
    if (!stream) {
        errore = shownFileName(path);
        return nullptr;
    }
    static const QMimeDatabase db;
    const QByteArray type = (hasRawBytes(path) ? db.mimeTypeForFile(nome, QMimeDatabase::MatchExtension)
                                               : db.mimeTypeForFile(QFileInfo(path)))
                                .name()
                                .toLatin1();
    const int slash = type.indexOf('/');
    GMimePart *part =
        slash > 0 ? g_mime_part_new_with_type(type.left(slash).constData(), type.mid(slash + 1).constData())
                  : g_mime_part_new_with_type("application", "octet-stream");
    GMimeDataWrapper *content = g_mime_data_wrapper_new_with_stream(stream, GMIME_CONTENT_ENCODING_DEFAULT);
    g_object_unref(stream);
    g_mime_part_set_content(part, content);
    g_object_unref(content);
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    g_mime_object_set_disposition(GMIME_OBJECT(part), GMIME_DISPOSITION_ATTACHMENT);
    const QString inviato = PulisciIntestazione(nome);
    g_mime_part_set_filename(part, utf8(inviato).constData());
    // As with the subject: a name that looks like an encoded word would be
    // decoded by the receiver, so it goes whole in RFC 2231 form, which
    // readers take as it is.
    if (inviato.contains(QLatin1String("=?"))) {
        GMimeHeaderList *headers = g_mime_object_get_header_list(GMIME_OBJECT(part));
        char *mime = g_mime_content_type_get_mime_type(g_mime_object_get_content_type(GMIME_OBJECT(part)));
        const QByteArray tipo = QByteArray(" ") + mime + parametro2231("name", inviato) + '\n';
        g_free(mime);
        const QByteArray disposizione = " attachment" + parametro2231("filename", inviato) + '\n';
        if (GMimeHeader *h = g_mime_header_list_get_header(headers, "Content-Type"))
            g_mime_header_set_raw_value(h, tipo.constData());
        if (GMimeHeader *h = g_mime_header_list_get_header(headers, "Content-Disposition"))
            g_mime_header_set_raw_value(h, disposizione.constData());
    }
    return GMIME_OBJECT(part);
}

} // namespace

QString PulisciIntestazione(const QString &value) {
    QString clean = value;
    for (QChar &c : clean)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    return clean;
}

QString IndirizzoNudo(const QString &text) {
    const QString addr = parteIndirizzo(text);
    if (addr.isEmpty() || addr.startsWith(QLatin1Char('-')) || !addr.contains(QLatin1Char('@')))
        return {};
    for (QChar c : addr)
        if (c.isSpace() || c.category() == QChar::Other_Control || QStringLiteral("<>,;\"()[]\\").contains(c))
            return {};
    return addr;
}

QString NomeIndirizzo(const QString &text) {
    const QString t = text.trimmed();
    const int open = t.lastIndexOf(QLatin1Char('<'));
    if (open < 0 || !t.endsWith(QLatin1Char('>')))
        return {};
    QString name = PulisciIntestazione(t.left(open)).trimmed();
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2);
    return name;
}

QStringList DividiDestinatari(const QString &text) {
    QStringList out;
    for (const QString &part : text.split(QLatin1Char(';'))) {
        const QString t = part.trimmed();
        if (!t.isEmpty())
            out.append(t);
    }
    return out;
}

IndirizziInvio ControllaIndirizziInvio(const QString &mittente, const QString &destinatari) {
    if (IndirizzoNudo(mittente).isEmpty())
        return IndirizziInvio::MittenteNonValido;
    const QStringList parti = DividiDestinatari(destinatari);
    if (parti.isEmpty())
        return IndirizziInvio::DestinatariNonValidi;
    for (const QString &d : parti)
        if (IndirizzoNudo(d).isEmpty())
            return IndirizziInvio::DestinatariNonValidi;
    return IndirizziInvio::Validi;
}

MessaggioComposto ComponiMessaggio(const DatiMessaggio &dati) {
    MessaggioComposto result;
    const QString from = IndirizzoNudo(dati.Mittente);
    const QString to = IndirizzoNudo(dati.Destinatario);
    if (from.isEmpty()) {
        result.errore = dati.Mittente;
        return result;
    }
    if (to.isEmpty()) {
        result.errore = dati.Destinatario;
        return result;
    }
    avviaGMime();
    Ref<GMimeMessage> message(g_mime_message_new(TRUE));
    // Mailboxes are built from their parts, never parsed from the text, so a
    // name cannot bring in a second address.
    InternetAddress *mittente =
        internet_address_mailbox_new(utf8(NomeIndirizzo(dati.Mittente)).constData(), utf8(from).constData());
    internet_address_list_add(g_mime_message_get_from(message.p), mittente);
    g_object_unref(mittente);
    InternetAddress *destinatario = internet_address_mailbox_new(nullptr, utf8(to).constData());
    internet_address_list_add(g_mime_message_get_addresses(message.p, GMIME_ADDRESS_TYPE_TO), destinatario);
    g_object_unref(destinatario);
    const QString oggetto = PulisciIntestazione(dati.Oggetto);
    g_mime_message_set_subject(message.p, utf8(oggetto).constData(), "utf-8");
    // GMime sends text that looks like an encoded word as it is, and the
    // receiver would decode it into other text: such a subject goes whole
    // as encoded words, so that it reads as typed.
    if (oggetto.contains(QLatin1String("=?"))) {
        GMimeHeader *h =
            g_mime_header_list_get_header(g_mime_object_get_header_list(GMIME_OBJECT(message.p)), "Subject");
        if (h)
            g_mime_header_set_raw_value(h, paroleCodificate(oggetto).constData());
    }

    const QDateTime when = dati.Data.isValid() ? dati.Data : QDateTime::currentDateTime();
    GTimeZone *tz = g_time_zone_new_offset(when.offsetFromUtc());
    GDateTime *date = g_date_time_new_from_unix_local(when.toSecsSinceEpoch());
    GDateTime *zoned = g_date_time_to_timezone(date, tz);
    g_mime_message_set_date(message.p, zoned);
    g_date_time_unref(zoned);
    g_date_time_unref(date);
    g_time_zone_unref(tz);
    const QByteArray domain = utf8(from.mid(from.lastIndexOf(QLatin1Char('@')) + 1));
    char *id = g_mime_utils_generate_message_id(domain.constData());
    g_mime_message_set_message_id(message.p, id);
    g_free(id);

    GMimeObject *body = parteTesto(dati.Testo);
    if (!dati.Allegati.isEmpty()) {
        GMimeMultipart *mixed = g_mime_multipart_new_with_subtype("mixed");
        g_mime_multipart_add(mixed, body);
        g_object_unref(body);
        for (const QString &path : dati.Allegati) {
            GMimeObject *part = parteAllegato(path, result.errore);
            if (!part) {
                g_object_unref(mixed);
                return result;
            }
            g_mime_multipart_add(mixed, part);
            g_object_unref(part);
        }
        body = GMIME_OBJECT(mixed);
    }
    g_mime_message_set_mime_part(message.p, body);
    g_object_unref(body);

    GMimeFormatOptions *options = g_mime_format_options_clone(nullptr);
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    GByteArray *buffer = g_byte_array_new();
    GMimeStream *out = g_mime_stream_mem_new_with_byte_array(buffer);
    g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(out), FALSE);
    const ssize_t written = g_mime_object_write_to_stream(GMIME_OBJECT(message.p), options, out);
    g_mime_stream_flush(out);
    g_object_unref(out);
    g_mime_format_options_free(options);
    if (written < 0)
        result.errore = QStringLiteral("MIME");
    else
        result.bytes = QByteArray(reinterpret_cast<const char *>(buffer->data), int(buffer->len));
    g_byte_array_free(buffer, TRUE);
    return result;
}
