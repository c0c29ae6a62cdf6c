/*
 * Carries out the file commands of a record's documents panel: clipboard copy and paste, new empty
 * files and a new document from a template. Folders, selection and the stored entry are reached
 * through the DocumentiRecord passed in. New files go through creaConNomeLibero, which takes a
 * name from NomeFileLibero and hands it to a maker that must refuse an existing file, so a name
 * lost to another program leads to the next one, not to an overwrite. Paste gives items to
 * CopiaVoceInCartella with callbacks into the record. The list is refreshed before an item is
 * selected in it.
 */
#include "core/files/DocumentiRecord.h"

#include "core/files/BinaryTemplates.h"
#include "core/files/FileOffice.h"
#include "core/files/OfficeConversion.h"
#include "core/files/RecordFolders.h"
#include "core/text/Language.h"
#include "platform/clipboard/ClipboardFiles.h"
#include "platform/dialogs/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

using namespace vlt;

namespace {

QString inCartella(const QString &cartella, const QString &nome) {
    QString c = cartella;
    // Trailing separators go, so "/a/b//" and "x" give "/a/b/x". IncollaFile compares these paths
    // as plain strings, and a doubled separator would hide a match.
    while (c.size() > 1 && (c.endsWith(QLatin1Char('/')) || c.endsWith(QLatin1Char('\\'))))
        c.chop(1);
    return c + QLatin1Char('/') + nome;
}

bool occupato(const QString &path) {
    // exists() follows links and is false for one whose target is gone; isSymLink() still counts
    // that name as taken.
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

// Makes a new file under a free name of the folder with the given maker,
// which must refuse an existing file; tries the next name when another
// program took the one chosen meanwhile. The path made, or "".
QString creaConNomeLibero(const QString &cartella, const QString &base, const QString &estensione,
                          const std::function<bool(const QString &)> &crea) {
    if (!QFileInfo(cartella).isDir())
        return {};
    // Bounded, so a folder where other programs keep taking the names cannot hold the command for
    // ever.
    for (int tentativo = 0; tentativo < 100; ++tentativo) {
        const QString path = inCartella(cartella, NomeFileLibero(cartella, base, estensione));
        if (crea(path))
            return path;
        if (!occupato(path))
            return {}; // it failed for another reason than the name
    }
    return {};
}

bool creaFileVuoto(const QString &path) {
    QFile f(path);
    // NewOnly makes the open fail on an existing file, as creaConNomeLibero requires of its
    // makers.
    return f.open(QIODevice::WriteOnly | QIODevice::NewOnly);
}

// A copy of src at path, which must not exist yet.
bool copiaSenzaSostituire(const QString &src, const QString &path) {
    QFile in(src);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    while (!in.atEnd()) {
        const QByteArray b = in.read(1 << 20);
        // An empty read counts as a failure only when the file reports an error; a short write, as
        // on a full disk, always does.
        if ((b.isEmpty() && in.error() != QFileDevice::NoError) || out.write(b) != b.size()) {
            out.close();
            // Besides leaving no partial copy, this frees the name again, so creaConNomeLibero
            // sees a failure unrelated to the name and stops.
            out.remove();
            return false;
        }
    }
    return out.flush();
}

QString nuovoFile(DocumentiRecord &r, const QString &base, const QString &estensione,
                  const std::function<bool(const QString &)> &crea) {
    const QString path = creaConNomeLibero(r.CartellaNuoviFile(), base, estensione, crea);
    r.AggiornaElenco();
    if (!path.isEmpty())
        r.SelezionaVoce(QFileInfo(path).fileName(), true);
    return path;
}

} // namespace

bool CopiaFileSelezionati(DocumentiRecord &r) {
    return clipboard::ClipboardCopyFiles(r.FileSelezionati());
}

void IncollaFile(DocumentiRecord &r) {
    QList<QByteArray> files;
    bool tagliati = false;
    QStringList falliti;
    // By their bytes: names that are not UTF-8 arrive like any other.
    if (clipboard::ClipboardPasteFileBytes(files, &tagliati) > 0) {
        const QString cartella = r.CartellaCorrente();
        // Asks whether to replace a file; the wording depends on whether the items were cut or
        // copied.
        const auto sostituisci = [tagliati](const QString &destinazione) {
            QString t = LeggiStringaLingua("0564") + QLatin1Char(' ') +
                        LeggiStringaLingua(tagliati ? QStringLiteral("FY05") : QStringLiteral("0565"));
            t.replace(QStringLiteral("[F]"), shownFileName(destinazione.section(QLatin1Char('/'), -1)));
            return dialogs::MsgBox(t, dialogs::YesNo | dialogs::Exclamation, LeggiStringaLingua("0539")) ==
                   dialogs::Yes;
        };
        QStringList portati; // what this paste put in the folder
        for (const QByteArray &byte : std::as_const(files)) {
            QString path = decodeFileName(byte);
            // Without this a folder given as "/a/dir/" would yield an empty name below.
            while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
                path.chop(1);
            QString nome = path.section(QLatin1Char('/'), -1);
            // Already there: nothing to do.
            if (inCartella(cartella, nome) == path)
                continue;
            // Two items of one name from two folders: the second never
            // replaces the first, which may be the only copy left.
            if (portati.contains(inCartella(cartella, nome))) {
                // With /a/x.txt and /b/x.txt pasted together, the first lands as x.txt and is
                // listed in portati, so the second gets a free name without any question.
                const QString libero = NomeLiberoAccanto(cartella, nome);
                if (libero.isEmpty()) {
                    falliti << shownFileName(nome);
                    continue;
                }
                nome = libero;
            }
            QString errore;
            QString nonAccantonato;
            bool tenuto = false; // the user kept what was there
            // A no and a failed PrimaDiSostituire both return false; tenuto tells them apart, so
            // the user's own refusal is not recorded as a pasted item. The record is asked to set
            // the old file aside only after a yes, and only for a move.
            const auto chiedi = [&](const QString &destinazione) {
                if (!sostituisci(destinazione)) {
                    tenuto = true;
                    return false;
                }
                return !tagliati || r.PrimaDiSostituire(destinazione, &nonAccantonato);
            };
            // A reason left in nonAccantonato counts as a failure whatever the call returned.
            if (!CopiaVoceInCartella(path, cartella, tagliati, chiedi, &errore,
                                     ArrivoNelRecord(r, path, nome)) ||
                !nonAccantonato.isEmpty()) {
                qWarning("Paste: %s", qPrintable(errore.isEmpty() ? nonAccantonato : errore));
                falliti << shownFileName(nome);
            } else if (!tenuto) {
                portati << inCartella(cartella, nome);
            }
        }
    }
    r.AggiornaElenco();
    if (!falliti.isEmpty())
        dialogs::MsgBox(LeggiStringaLingua("DC04") + QStringLiteral("\n") + falliti.join(QLatin1Char('\n')),
                        dialogs::Exclamation, LeggiStringaLingua("0014"));
}

ArrivoVoce ArrivoNelRecord(DocumentiRecord &r, const QString &sorgente, const QString &nome) {
    ArrivoVoce a;
    a.nome = nome;
    // The record is captured by reference and must outlive the returned ArrivoVoce; the source
    // path is held by value.
    a.ricorda = [&r, sorgente](const QString &destinazione) {
        return r.RicordaArrivo(sorgente, destinazione);
    };
    a.dimentica = [&r](const QString &destinazione) { r.ArrivoMancato(destinazione); };
    return a;
}

QString NomeFileLibero(const QString &cartella, const QString &base, const QString &estensione) {
    QString nome = base + estensione;
    // For "Lettera" and ".odt" the names tried are Lettera.odt, Lettera(1).odt, Lettera(2).odt.
    // The answer holds only at the moment of the check, so the file must still be created
    // exclusively.
    for (int n = 1; occupato(inCartella(cartella, nome)); ++n)
        nome = base + QLatin1Char('(') + QString::number(n) + QLatin1Char(')') + estensione;
    return nome;
}

QString NuovoFileDiTesto(DocumentiRecord &r) {
    return nuovoFile(r, LeggiStringaLingua("1918"), QStringLiteral(".txt"), creaFileVuoto);
}

QString NuovoDocumento(DocumentiRecord &r) {
    return nuovoFile(r, LeggiStringaLingua("1917"), QStringLiteral(".odt"), CreaDocumentoVuoto);
}

QString NuovoFoglioDiCalcolo(DocumentiRecord &r) {
    return nuovoFile(r, LeggiStringaLingua("1916"), QStringLiteral(".ods"), CreaFoglioDiCalcoloVuoto);
}

QString NuovoDocumentoDaModello(DocumentiRecord &r) {
    const QString modello = r.PercorsoModello();
    const QFileInfo fm(modello);
    if (modello.isEmpty() || !fm.isFile())
        return {};
    // The last suffix is the extension: Lettera.bozza.docx is a .docx.
    const QString base = fm.completeBaseName();
    const QString estensione = fm.suffix();
    static const QStringList videoscrittura = {QStringLiteral("doc"), QStringLiteral("docx"),
                                               QStringLiteral("dot"), QStringLiteral("odt")};
    // A template ending in ".DOCX" is therefore copied as it is, with no bookmarks read and no
    // request to store the entry.
    const bool perVideoscrittura = videoscrittura.contains(estensione); // exact case, as always
    QString cartella = r.CartellaNuoviFile();
    bool conSegnalibri = false;
    // Read by what it holds: a .doc may be an RTF or a .docx. Compound
    // files and RTF are read and filled through a .docx copy.
    const TemplateContent contenuto =
        perVideoscrittura ? ReadTemplateContent(modello) : TemplateContent::Other;
    const bool perSuite = NeedsOfficeSuite(contenuto);
    // Declared out here because the conversion opened for the bookmark check is used again to fill
    // the copy.
    BinaryTemplate convertito;
    QString avviso; // why the copy stays unfilled, told once it is made
    const auto nonCompilabile = [&] {
        return LeggiStringaLingua("DC07").replace(QStringLiteral("[F]"), fm.fileName());
    };
    if (perVideoscrittura) {
        r.MostraOccupato(true);
        QString errore;
        // A missing suite only sets the notice: conSegnalibri stays false and the copy is still
        // made.
        if (perSuite && OfficeProgram().isEmpty()) {
            avviso = LeggiStringaLingua("DC06").replace(QStringLiteral("[P]"), kOfficePackage);
        } else if (perSuite) {
            if (convertito.open(modello, &errore))
                conSegnalibri = VerificaSegnalibriModelloWord(convertito.docx());
            else
                avviso = nonCompilabile();
        } else if (contenuto == TemplateContent::Zip) {
            conSegnalibri = VerificaSegnalibriModelloWord(modello);
        } else {
            errore = modello + QStringLiteral(": not a word-processor document");
            avviso = nonCompilabile();
        }
        r.MostraOccupato(false);
        if (!errore.isEmpty())
            qWarning("Template bookmarks: %s", qPrintable(errore));
    }
    if (perVideoscrittura) {
        if (r.NumeroProtocollo().isEmpty()) {
            if (dialogs::MsgBox(LeggiStringaLingua("1802") + QStringLiteral("\r\n") +
                                    LeggiStringaLingua("1803"),
                                dialogs::YesNo | dialogs::Exclamation) != dialogs::Yes)
                return {};
            // A stand-in file lets a save that wants a document go through.
            const QString segnaposto = inCartella(r.CartellaLavoro(), base);
            // Never overwrites a file already there; creato then keeps the removal below from
            // deleting one this command did not make.
            const bool creato = copiaSenzaSostituire(modello, segnaposto);
            r.AggiornaElenco();
            r.SalvaRecord();
            if (creato)
                QFile::remove(inCartella(r.CartellaLavoro(), base));
            r.AggiornaElenco();
            // Whether the save worked is judged by the protocol number, not by what SalvaRecord
            // returns.
            if (r.NumeroProtocollo().isEmpty())
                return {};
            // The folder chosen earlier was read before the entry was stored.
            cartella = r.CartellaRecord();
        }
    }
    // suffix() comes without its dot; a template without extension must not gain a trailing one.
    const QString suffisso = estensione.isEmpty() ? QString() : QLatin1Char('.') + estensione;
    const QString destinazione = creaConNomeLibero(
        cartella, base, suffisso, [&](const QString &path) { return copiaSenzaSostituire(modello, path); });
    r.AggiornaElenco();
    if (destinazione.isEmpty())
        return {};
    // The source is empty because the file was made here, not moved in. The record is told before
    // the filling, so it knows of the copy even if that fails.
    r.FileArrivato(QString(), destinazione);
    bool riempito = false;
    if (conSegnalibri) {
        // The values arrive under text keys such as "T003", while the filling looks them up by the
        // language's text for each key. If two keys share a text, the later key's value wins.
        QMap<QString, QString> perNome;
        const QMap<QString, QString> valori = r.ValoriSegnalibri();
        for (auto it = valori.cbegin(); it != valori.cend(); ++it)
            perNome.insert(LeggiStringaLingua(it.key()), it.value());
        QString errore;
        r.MostraOccupato(true);
        riempito = perSuite ? convertito.fill(destinazione, perNome, &errore)
                            : RiempiSegnalibri(destinazione, perNome, &errore);
        r.MostraOccupato(false);
        if (!riempito) {
            qWarning("Template bookmarks: %s", qPrintable(errore));
            avviso = nonCompilabile();
        }
    }
    // A filled copy is about to be opened, so its name is not put in editing; an unfilled one is
    // offered for naming.
    r.SelezionaVoce(QFileInfo(destinazione).fileName(), !riempito);
    if (!avviso.isEmpty())
        dialogs::MsgBox(avviso, dialogs::Exclamation, LeggiStringaLingua("0014"));
    if (riempito)
        r.ApriDocumento(destinazione);
    return destinazione;
}
