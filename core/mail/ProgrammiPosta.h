#pragma once
// Handing a message to the desktop's mail program for the user to finish and
// send: the default client through xdg-email, or the compose command set for
// this computer. Programs are started with an argument list, never a shell.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

struct ComposizioneEmail {
    QStringList Destinatari; // bare addresses
    QString Oggetto;
    QStringList Allegati; // full paths of files, in list order
};

// The files among paths (folders and missing files left out), in their
// order. A file whose name is not UTF-8 stays as it is, or with cartellaCopie
// is copied there under its shown name, since a mail program can only be
// given such a copy.
QStringList SoloFile(const QStringList &paths, const QString &cartellaCopie = {});

// Addresses of a ";"-joined text that a program may take as arguments.
QStringList IndirizziPerProgramma(const QString &text);

// xdg-email's arguments: subject, one --attach per file, one argument per address.
QStringList ArgomentiXdgEmail(const ComposizioneEmail &c);

// mailto: link with the recipients and the subject (a link carries no files).
QUrl LinkMailto(const ComposizioneEmail &c);

// The compose command of this computer, as the options store it.
QString ComandoComposizione();
void ImpostaComandoComposizione(const QString &comando);

struct ArgomentiPosta {
    QStringList argomenti; // the program, then its arguments; empty for no command
    QString rifiutato;     // a value the command cannot carry as a value; nothing runs
};

// The program and arguments of a compose command. The command is split into
// arguments as written (quotes group, no shell); in each argument "%s" is
// the subject, "%t" the addresses joined by ",", "%u" the files as file:// URLs
// joined by ","; an argument "%r" alone stands for one argument per address,
// "%a" alone for one argument per file. A value set into a longer argument
// must stay one value there: inside '...' or "..." it may not hold that quote,
// bare it may hold none of , ' " (the compose syntaxes split fields on them);
// otherwise the command is refused.
ArgomentiPosta ArgomentiComposizione(const QString &comando, const ComposizioneEmail &c);

struct EsitoProgrammaPosta {
    bool avviato = false;
    int codiceUscita = 0;
    QString errore;
    QString rifiutato;              // see ArgomentiPosta
    bool clientPredefinito = false; // xdg-email ran (or was looked for)
    QString programma;              // as started (empty: none was found)
    bool ok() const { return avviato && codiceUscita == 0; }
};

// The key of what to tell the user about a program that did not take the
// message: no mail program set up on this computer, or the program failed.
QString ChiaveEsitoProgrammaPosta(const EsitoProgrammaPosta &e);
// The details of such a box in the program's words: what failed (no program
// set to open e-mail links, the program's exit code, why it did not start).
QString DettagliEsitoProgrammaPosta(const EsitoProgrammaPosta &e);

// Starts xdg-email found on PATH; false when it is not there (the caller
// offers the mailto: link and says that files are added by hand).
bool AvviaClientPredefinito(const ComposizioneEmail &c,
                            std::function<void(const EsitoProgrammaPosta &)> done);

// Starts the compose command set for this computer; with none set, the
// default client as above. A refused value ends it at once, through done.
bool AvviaComandoComposizione(const ComposizioneEmail &c,
                              std::function<void(const EsitoProgrammaPosta &)> done);

// Starts program with args. done is called once: when the program cannot
// start, or when it ends (its exit code). The program is not waited for.
void AvviaProgrammaPosta(const QString &program, const QStringList &args,
                         std::function<void(const EsitoProgrammaPosta &)> done);
