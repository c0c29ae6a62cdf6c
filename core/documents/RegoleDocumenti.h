#pragma once
// Rules of a record's documents folder as the folder browser lists and
// changes it: which folder belongs to a record, how a name is shown, the
// size text, and the free names given to renamed files, new folders,
// shortcuts and messages.

#include <QLocale>
#include <QString>

#include <functional>

// Where a kind of record keeps its documents. An entry's folder is
// <documents root>/<key>; a case's is <documents root>/Dossiers/<key>. While
// a record is new its files are staged under the run's temporary folder in
// the same layout.
struct ConfigurazioneDocumenti {
    QString sottoCartella;          // "" for entries, "Dossiers" for cases
    bool menuPratica = false;       // the file menu of case files
    bool registraOperazioni = true; // file operations go to the operations log
    bool eliminaNelCestino = false; // deleted items go to the desktop's trash
};

ConfigurazioneDocumenti ConfigurazioneProtocollo();
ConfigurazioneDocumenti ConfigurazionePratica();

// The record's root folder (no trailing "/"): under radiceTemporanea when
// staged, else under radiceDocumenti. Empty when the key is not one plain
// folder name or the chosen root is empty.
QString CartellaRadiceRecord(const ConfigurazioneDocumenti &c, const QString &radiceDocumenti,
                             const QString &radiceTemporanea, const QString &chiave, bool inPreparazione);

// What the browser found before listing a record's folder.
enum class StatoCartellaRecord {
    Presente,           // the folder is there: it is listed
    Nessuna,            // nothing to list (no folder yet, a staged folder gone): nothing said
    RadiceNonImpostata, // no documents root set
    RadiceMancante,     // the documents root itself is gone (a share not mounted)
    Ricreata,           // a stored record's folder was gone: made again, empty
    NonRicreata,        // the same, but it could not be made
};
// Looks at the folder to list (cartella, "" when the record has none): a
// stored record's folder (memorizzata) that is gone while the documents
// root is there is made again, empty, so the user is told and can add to it.
StatoCartellaRecord VerificaCartellaRecord(const QString &radiceDocumenti, const QString &cartella,
                                           bool memorizzata);

// The part after the last "."; the whole name without one; "lnk" names with
// a part before take "lnk." + that part (offer.pdf.lnk -> lnk.pdf).
QString ChiaveEstensione(const QString &nome);
// The name without its extension key and dot when the key is shorter than it.
QString NomeVisualizzato(const QString &nome);
// "0 KB", "1 KB" below 1024 bytes, else whole kilobytes (a remainder of 200
// bytes or more rounds up) with the locale's thousands separator.
QString FormatFileDimension(qint64 byte, const QLocale &locale = QLocale());

// The name a file takes when its shown name is changed to testo: the old
// extension goes on (offer.pdf renamed "contract" -> contract.pdf).
QString NomeDopoRinomina(const QString &nomeVecchio, const QString &testo, bool cartella);

// True when a file or folder may be renamed to testo: a valid file name
// (NomeFileValido) that does not start with ".", which would hide it from
// the list for good.
bool NomeRinominaValido(const QString &testo);

// "Nuova Cartella", or "Nuova Cartella(n)" with the first n from 1 free in folder.
QString NomeNuovaCartella(const QString &cartella);
// name.ext.lnk, or name.ext(n).lnk with the first n from 2 free in folder.
QString NomeCollegamento(const QString &cartella, const QString &nomeFile);
// A "._eml" file's new name: base.eml, or base(n).eml with the first n from 1.
QString NomeEmailDaRinominare(const QString &cartella, const QString &nomeFile);

// Names of message files: ".eml", "._eml" or ".msg" at the end (exact case).
bool FileMessaggio(const QString &nome);

// Stored and computed fingerprints compare without blanks and letter case,
// so fingerprints stored by earlier tools still match. An empty computed
// fingerprint (a folder, an unreadable file) never matches.
bool ImprontaUguale(const QString &memorizzata, const QString &calcolata);

// Deletes a file or a folder with what it holds: for good, or with cestino
// to the desktop's trash, where the user can undo it. When no trash can
// take it, it goes for good only if perSempre (asked then) says yes; with
// none given it goes for good. False when it is still there.
bool EliminaVoceDocumenti(const QString &path, bool cestino, const std::function<bool()> &perSempre = {});

// What became of an item to delete.
enum class EsitoEliminazioneVoce {
    Eliminata,
    Tenuta,        // perSempre said no
    SolaLettura,   // its folder is on a read-only disk: nothing could go
    SenzaPermesso, // its folder is not the user's to change: nothing could go
    NonRiuscita,
};
// As EliminaVoceDocumenti, telling why the item is still there. When its
// folder cannot be changed nothing is tried and perSempre is not asked.
EsitoEliminazioneVoce EliminaVoceDocumentiConEsito(const QString &path, bool cestino,
                                                   const std::function<bool()> &perSempre = {});
