#include "core/mail/ProgrammiPosta.h"

#include "core/files/DocumentiRecord.h"
#include "core/files/RawFileNames.h"
#include "core/mail/MessaggioEmail.h"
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
    if (comando.trimmed().isEmpty())
        vlt::settings::removeMachineValue(kSezione, kChiave);
    else
        vlt::settings::setMachineValue(kSezione, kChiave, comando.trimmed());
}

QStringList ArgomentiComposizione(const QString &comando, const ComposizioneEmail &c) {
    const QStringList parti = QProcess::splitCommand(comando);
    if (parti.isEmpty())
        return {};
    QStringList urls;
    for (const QString &f : c.Allegati)
        urls.append(QUrl::fromLocalFile(f).toString(QUrl::FullyEncoded));
    const QString oggetto = PulisciIntestazione(c.Oggetto);
    QStringList out{parti.first()};
    for (int i = 1; i < parti.size(); ++i) {
        const QString &p = parti.at(i);
        if (p == QLatin1String("%r")) {
            out.append(c.Destinatari);
        } else if (p == QLatin1String("%a")) {
            out.append(c.Allegati);
        } else {
            // One pass, so a subject holding "%t" is not replaced again.
            QString arg;
            for (int k = 0; k < p.size(); ++k) {
                if (p.at(k) == QLatin1Char('%') && k + 1 < p.size()) {
                    const QChar code = p.at(k + 1);
                    if (code == QLatin1Char('s')) {
                        arg += oggetto;
                        ++k;
                        continue;
                    }
                    if (code == QLatin1Char('t')) {
                        arg += c.Destinatari.join(QLatin1Char(','));
                        ++k;
                        continue;
                    }
                    if (code == QLatin1Char('u')) {
                        arg += urls.join(QLatin1Char(','));
                        ++k;
                        continue;
                    }
                }
                arg += p.at(k);
            }
            out.append(arg);
        }
    }
    return out;
}

void AvviaProgrammaPosta(const QString &program, const QStringList &args,
                         std::function<void(const EsitoProgrammaPosta &)> done) {
    auto *p = new QProcess;
    p->setProgram(program);
    p->setArguments(args);
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(p, &QProcess::errorOccurred, p, [p, done](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart)
            return;
        EsitoProgrammaPosta r;
        r.errore = p->errorString();
        done(r);
        p->deleteLater();
    });
    QObject::connect(p, &QProcess::finished, p, [p, done](int code, QProcess::ExitStatus status) {
        EsitoProgrammaPosta r;
        r.avviato = true;
        r.codiceUscita = status == QProcess::NormalExit ? code : -1;
        if (!r.ok())
            r.errore = p->errorString();
        done(r);
        p->deleteLater();
    });
    p->start();
}

bool AvviaClientPredefinito(const ComposizioneEmail &c,
                            std::function<void(const EsitoProgrammaPosta &)> done) {
    const QString xdg = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (xdg.isEmpty())
        return false;
    AvviaProgrammaPosta(xdg, ArgomentiXdgEmail(c), std::move(done));
    return true;
}

bool AvviaComandoComposizione(const ComposizioneEmail &c,
                              std::function<void(const EsitoProgrammaPosta &)> done) {
    const QStringList args = ArgomentiComposizione(ComandoComposizione(), c);
    if (args.isEmpty())
        return AvviaClientPredefinito(c, std::move(done));
    AvviaProgrammaPosta(args.first(), args.mid(1), std::move(done));
    return true;
}
