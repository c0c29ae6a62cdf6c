#pragma once
// The commands of the document-file menus over a record's documents folder
// (a register entry or a case file): copy and paste through the clipboard,
// new sub-folder, new empty files, new document from the entry's template,
// send by e-mail. The documents panels of the record windows implement
// DocumentiRecord; the commands know nothing else of them.

#include "core/files/RecordFolders.h"

#include <QMap>
#include <QString>
#include <QStringList>

class DocumentiRecord {
public:
    virtual ~DocumentiRecord() = default;

    // The folder the list shows (a sub-folder, or the record's own folder).
    virtual QString CartellaCorrente() const = 0;
    // Where new files go; the folder shown unless the record says otherwise.
    virtual QString CartellaNuoviFile() const { return CartellaCorrente(); }
    // Full paths of the selected items, in list order.
    virtual QStringList FileSelezionati() const = 0;
    // Lists the folder again.
    virtual void AggiornaElenco() = 0;
    // Selects the item of that name and scrolls it into view; with rinomina,
    // starts editing its name.
    virtual void SelezionaVoce(const QString &nome, bool rinomina) = 0;
    // New sub-folder in the folder shown, selected and being named.
    virtual void CreaSottoCartella() = 0;
    // Sends the selected files by the user's e-mail route; false when the
    // record offers no sending.
    virtual bool InviaEmail() { return false; }

    // New document from a template (register entries).
    // The template of the entry's document type; "" when it has none.
    virtual QString PercorsoModello() const { return {}; }
    // The entry's protocol number; "" while it is not stored yet.
    virtual QString NumeroProtocollo() const { return {}; }
    // The folder where the entry being edited collects its files.
    virtual QString CartellaLavoro() const { return CartellaNuoviFile(); }
    // The stored entry's own folder under the documents root.
    virtual QString CartellaRecord() const { return CartellaNuoviFile(); }
    // Stores the entry as its bar's save does; false when it was not stored.
    virtual bool SalvaRecord() { return false; }
    // Values of the placeholder keys ("T003" ...) for the bookmarks.
    virtual QMap<QString, QString> ValoriSegnalibri() const { return {}; }
    // Opens a document with the desktop's program for it.
    virtual void ApriDocumento(const QString &) {}
    // Shows the program busy while a template is read or filled.
    virtual void MostraOccupato(bool) {}
    // A document made in the folder from a template: a record not stored in
    // its folder yet remembers it, so that a cancel loses nothing.
    virtual void FileArrivato(const QString &sorgente, const QString &destinazione) {
        (void)sorgente;
        (void)destinazione;
    }
    // A file about to move in from sorgente: a record not stored in its
    // folder yet remembers it first; false refuses the move.
    virtual bool RicordaArrivo(const QString &sorgente, const QString &destinazione) {
        (void)sorgente;
        (void)destinazione;
        return true;
    }
    // The move RicordaArrivo was told of did not happen.
    virtual void ArrivoMancato(const QString &destinazione) { (void)destinazione; }
    // A file a move is about to replace, the user having said yes: a record
    // that has its folder sets it aside where a cancel finds it; false
    // (errore says why) keeps it, and the move of that item is refused.
    virtual bool PrimaDiSostituire(const QString &path, QString *errore) {
        (void)path;
        (void)errore;
        return true;
    }
};

// What a move into the record writes first and takes back: its journal
// line, through the record.
ArrivoVoce ArrivoNelRecord(DocumentiRecord &r, const QString &sorgente, const QString &nome = {});

// Copy: the selected items go on the clipboard. False when nothing was put there.
bool CopiaFileSelezionati(DocumentiRecord &r);
// Paste: the clipboard's files and folders are copied into the folder shown,
// or moved there when they were cut; a file of the same name is replaced
// only when the user says so, and never one the same paste brought (the
// later item takes a free name beside it). The list is refreshed.
void IncollaFile(DocumentiRecord &r);

// A free name in the folder: base + ext, else base + "(n)" + ext with the
// first n from 1 that no file or folder holds.
QString NomeFileLibero(const QString &cartella, const QString &base, const QString &estensione);

// New empty text file, text document (.odt) or spreadsheet (.ods), named
// after the texts of "1918", "1917" and "1916", selected and being named.
// The path made; "" when nothing was made.
QString NuovoFileDiTesto(DocumentiRecord &r);
QString NuovoDocumento(DocumentiRecord &r);
QString NuovoFoglioDiCalcolo(DocumentiRecord &r);

// New document from the entry's template; the path of the copy made, "" when
// none was made. Word-processor templates (doc, docx, dot, odt) of an entry
// not yet stored ask first and store the entry; copies whose template has
// placeholder bookmarks get them filled and are opened. A template is read
// by what it holds, whatever its name says: a .docx or .odt archive is
// filled here, a binary .doc or .dot or an RTF through the office suite.
// Without the suite the user is told which package brings it; a template
// that cannot be read or filled is said so; either way the copy stays
// unfilled and is offered for naming.
QString NuovoDocumentoDaModello(DocumentiRecord &r);
