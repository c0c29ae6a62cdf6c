/*
 * Turns one ComposizioneEmail into the argument list of a mail program, starts that program and
 * words how it ended. AvviaComandoComposizione expands the stored command through
 * ArgomentiComposizione and falls back to AvviaClientPredefinito when no command is set; both
 * routes start the program in AvviaProgrammaPosta, which reports an EsitoProgrammaPosta through
 * done. From that result ChiaveEsitoProgrammaPosta picks the message key and
 * DettagliEsitoProgrammaPosta the detail text. SoloFile and IndirizziPerProgramma prepare the file
 * and address lists beforehand. The one thing kept between calls is the command in the machine
 * settings.
 */
#include "core/mail/ProgrammiPosta.h"

#include "core/files/DocumentiRecord.h"
#include "core/files/RawFileNames.h"
#include "core/mail/MessaggioEmail.h"
#include "core/text/Language.h"
#include "platform/settings/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrlQuery>

namespace {
const QString kSezione = QStringLiteral("Opzioni");
const QString kChiave = QStringLiteral("ComandoComposizioneEmail");
} // namespace

QStringList SoloFile(const QStringList &paths, const QString &cartellaCopie) {
    QStringList out;
    for (const QString &p : paths) {
        if (!hasRawBytes(p)) {
            // isFile is false for folders and for missing paths, so both drop out here. The
            // absolute path is passed on, which frees the name from the current working folder.
            const QFileInfo fi(p);
            if (fi.isFile())
                out.append(fi.absoluteFilePath());
            continue;
        }
        if (!rawIsFile(p))
            continue;
        if (cartellaCopie.isEmpty()) {
            out.append(p); // read by its bytes
            continue;
        }
        // A mail program cannot be handed a name that is not UTF-8: it gets
        // a copy named as shown (a failed copy is still named, and refused there).
        const QFileInfo nome(shownFileName(p.section(QLatin1Char('/'), -1)));
        const QString copia =
            QDir(cartellaCopie)
                .filePath(
                    NomeFileLibero(cartellaCopie, nome.completeBaseName(),
                                   nome.suffix().isEmpty() ? QString() : QLatin1Char('.') + nome.suffix()));
        // mkpath also succeeds when the folder is already there. If it or the copy fails, the
        // shown name of the original goes into the list, so the file does not silently vanish from
        // the message.
        out.append(QDir().mkpath(cartellaCopie) && copyRaw(p, copia) ? copia : shownFileName(p));
    }
    return out;
}

QStringList IndirizziPerProgramma(const QString &text) {
    QStringList out;
    for (const QString &a : DividiDestinatari(text)) {
        const QString bare = IndirizzoNudo(a);
        if (!bare.isEmpty())
            out.append(bare);
    }
    return out;
}

// The entry itself is appended, not the address taken out of it, so c.Destinatari must already
// hold bare addresses.
QStringList ArgomentiXdgEmail(const ComposizioneEmail &c) {
    QStringList args{QStringLiteral("--utf8")};
    if (!c.Oggetto.isEmpty())
        args << QStringLiteral("--subject") << PulisciIntestazione(c.Oggetto);
    for (const QString &f : c.Allegati)
        args << QStringLiteral("--attach") << f;
    // Addresses are checked bare, so none can be taken for an option.
    for (const QString &a : c.Destinatari)
        if (!IndirizzoNudo(a).isEmpty())
            args << a;
    return args;
}

QUrl LinkMailto(const ComposizioneEmail &c) {
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(c.Destinatari.join(QLatin1Char(',')));
    if (!c.Oggetto.isEmpty()) {
        QUrlQuery q;
        // QUrlQuery takes its items as already encoded. Encoding first turns "A&B" into "A%26B"; a
        // bare "&" would end the subject and start another item.
        q.addQueryItem(QStringLiteral("subject"),
                       QString::fromLatin1(QUrl::toPercentEncoding(PulisciIntestazione(c.Oggetto))));
        url.setQuery(q);
    }
    return url;
}

QString ComandoComposizione() {
    return vlt::settings::machineValue(kSezione, kChiave).trimmed();
}

void ImpostaComandoComposizione(const QString &comando) {
    // A blank command removes the setting instead of storing an empty text; without a command the
    // default client is used.
    if (comando.trimmed().isEmpty())
        vlt::settings::removeMachineValue(kSezione, kChiave);
    else
        vlt::settings::setMachineValue(kSezione, kChiave, comando.trimmed());
}

namespace {

// A file as a URL in which none of the separators of a compose syntax is left bare.
QString urlFile(const QString &path) {
    // FullyEncoded leaves "'" and "," as they are, since both are legal in a URL. Replacing them
    // by hand means that a file URL cannot fail valoreSicuro: "a,b.pdf" ends in "a%2Cb.pdf".
    QString u = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    u.replace(QLatin1Char('\''), QLatin1String("%27"));
    u.replace(QLatin1Char('"'), QLatin1String("%22"));
    u.replace(QLatin1Char(','), QLatin1String("%2C"));
    return u;
}

// Whether value stays one value where it is set: inside quote (0 when bare).
bool valoreSicuro(const QString &value, QChar quote) {
    if (!quote.isNull())
        return !value.contains(quote);
    return !value.contains(QLatin1Char(',')) && !value.contains(QLatin1Char('\'')) &&
           !value.contains(QLatin1Char('"'));
}

} // namespace

ArgomentiPosta ArgomentiComposizione(const QString &comando, const ComposizioneEmail &c) {
    ArgomentiPosta r;
    const QStringList parti = QProcess::splitCommand(comando);
    // An empty result without a refused value tells AvviaComandoComposizione to take the default
    // client.
    if (parti.isEmpty())
        return r;
    QStringList urls;
    for (const QString &f : c.Allegati)
        urls.append(urlFile(f));
    const QStringList oggetto{PulisciIntestazione(c.Oggetto)};
    // Any other code gives nullptr and is copied as written, so "%r" or "%a" inside a longer
    // argument stays literal text.
    auto valori = [&](QChar code) -> const QStringList * {
        if (code == QLatin1Char('s'))
            return &oggetto;
        if (code == QLatin1Char('t'))
            return &c.Destinatari;
        if (code == QLatin1Char('u'))
            return &urls;
        return nullptr;
    };
    QStringList out{parti.first()};
    for (int i = 1; i < parti.size(); ++i) {
        const QString &p = parti.at(i);
        if (p == QLatin1String("%r")) {
            out.append(c.Destinatari);
            continue;
        }
        if (p == QLatin1String("%a")) {
            out.append(c.Allegati);
            continue;
        }
        // An argument that is just "%s", "%t" or "%u" needs no check: the value fills it
        // completely and there is no surrounding syntax it could break out of.
        const bool solo = p.size() == 2 && p.at(0) == QLatin1Char('%');
        // One pass, so a subject holding "%t" is not replaced again.
        QString arg;
        // The quote open at this point of the argument, null when none. splitCommand groups by
        // double quotes and leaves single ones in place, so "to='%t',subject='%s'" arrives with
        // its single quotes: the subject "L'atto" is refused there, while "Atto, copia" passes.
        QChar quote;
        for (int k = 0; k < p.size(); ++k) {
            const QChar ch = p.at(k);
            const QStringList *v = ch == QLatin1Char('%') && k + 1 < p.size() ? valori(p.at(k + 1)) : nullptr;
            if (!v) {
                // A quote character of the other kind inside an open quote is plain text and
                // changes nothing.
                if (ch == QLatin1Char('\'') || ch == QLatin1Char('"'))
                    quote = quote.isNull() ? ch : (quote == ch ? QChar() : quote);
                arg += ch;
                continue;
            }
            // Values are checked one by one before they are joined, because the comma added by
            // join is wanted and one inside a value is not.
            for (const QString &value : *v)
                if (!solo && !valoreSicuro(value, quote)) {
                    r.rifiutato = value;
                    return r;
                }
            arg += v->join(QLatin1Char(','));
            ++k;
        }
        out.append(arg);
    }
    r.argomenti = out;
    return r;
}

void AvviaProgrammaPosta(const QString &program, const QStringList &args,
                         std::function<void(const EsitoProgrammaPosta &)> done) {
    auto *p = new QProcess;
    p->setProgram(program);
    p->setArguments(args);
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    // A crash raises errorOccurred and then finished. Leaving all but FailedToStart to the other
    // handler keeps done from being called twice.
    QObject::connect(p, &QProcess::errorOccurred, p, [p, done](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart)
            return;
        EsitoProgrammaPosta r;
        r.programma = p->program();
        r.errore = p->errorString();
        done(r);
        // The process has no parent and belongs to these handlers. It is still emitting its signal
        // here, so it may not be deleted at once.
        p->deleteLater();
    });
    QObject::connect(p, &QProcess::finished, p, [p, done](int code, QProcess::ExitStatus status) {
        EsitoProgrammaPosta r;
        r.avviato = true;
        r.programma = p->program();
        // After a crash the exit code means nothing; -1 makes ok() false.
        r.codiceUscita = status == QProcess::NormalExit ? code : -1;
        if (!r.ok())
            r.errore = p->errorString();
        done(r);
        p->deleteLater();
    });
    // Started after both handlers are connected, so that an early failure is not missed.
    p->start();
}

bool AvviaClientPredefinito(const ComposizioneEmail &c,
                            std::function<void(const EsitoProgrammaPosta &)> done) {
    const QString xdg = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    // done is not called on this path; the false return is the whole answer.
    if (xdg.isEmpty())
        return false;
    AvviaProgrammaPosta(xdg, ArgomentiXdgEmail(c), [done = std::move(done)](EsitoProgrammaPosta e) {
        e.clientPredefinito = true;
        done(e);
    });
    return true;
}

// Codes 2 and 3 have their meaning for xdg-email alone; the same codes from a user's own command
// give TQ02. rifiutato is not looked at here.
QString ChiaveEsitoProgrammaPosta(const EsitoProgrammaPosta &e) {
    // xdg-email's exit code 3: no tool to compose with; 2: a file it was
    // given is gone.
    if (!e.avviato || (e.clientPredefinito && e.codiceUscita == 3))
        return QStringLiteral("TQ01");
    if (e.clientPredefinito && e.codiceUscita == 2)
        return QStringLiteral("TQ03");
    return QStringLiteral("TQ02");
}

QString DettagliEsitoProgrammaPosta(const EsitoProgrammaPosta &e) {
    const QString nome = QFileInfo(e.programma).fileName();
    if (!e.avviato && nome.isEmpty())
        return LeggiStringaLingua(QStringLiteral("TQ08"));
    if (!e.avviato)
        return LeggiStringaLingua(QStringLiteral("TQ10"))
            .replace(QStringLiteral("[P]"), nome)
            .replace(QStringLiteral("[E]"), e.errore);
    const QString uscita = LeggiStringaLingua(QStringLiteral("TQ09"))
                               .replace(QStringLiteral("[P]"), nome)
                               .replace(QStringLiteral("[N]"), QString::number(e.codiceUscita));
    // The exit line alone would not say that no mail program is set, so that text goes above it.
    if (e.clientPredefinito && e.codiceUscita == 3)
        return LeggiStringaLingua(QStringLiteral("TQ08")) + QLatin1Char('\n') + uscita;
    return uscita;
}

bool AvviaComandoComposizione(const ComposizioneEmail &c,
                              std::function<void(const EsitoProgrammaPosta &)> done) {
    const ArgomentiPosta a = ArgomentiComposizione(ComandoComposizione(), c);
    // done runs here before the function returns. True means that the outcome goes through done,
    // not that a program was started.
    if (!a.rifiutato.isEmpty()) {
        EsitoProgrammaPosta r;
        r.rifiutato = a.rifiutato;
        done(r);
        return true;
    }
    if (a.argomenti.isEmpty())
        return AvviaClientPredefinito(c, std::move(done));
    AvviaProgrammaPosta(a.argomenti.first(), a.argomenti.mid(1), std::move(done));
    return true;
}
