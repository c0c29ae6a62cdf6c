#pragma once
// What one section offers the others. A section reaches another through the
// main window (OspiteSezioni::VaiASezione, Sezione) and one of these
// interfaces, never through its controls; whether the other holds a record
// being typed it reads from the bars that section registered
// (FinestraSezione::RecordInModifica).

#include <QString>
#include <functional>

class OspiteSezioni;
class QObject;

// The register as the reference windows see it: for a jump it clears its
// filter and filters by a type, sector or registering user; after the
// filing scheme changed it refills its two classification trees (the filter
// tree and its reset label shown only with at least one node) and lays
// itself out again.
class RegistroFiltrabile {
public:
    enum class Filtro { TipoCorrispondenza, TipoDocumento, Settore };
    virtual ~RegistroFiltrabile() = default;
    virtual void PulisciFiltro() = 0;
    virtual void FiltraPer(Filtro filtro, const QString &testo) = 0;
    virtual void VisualizzaProtocolliDiUtente(int idUtente) = 0;
    virtual void AggiornaAlberiTitolario() = 0;
    // One entry, if the signed-in user may see it.
    virtual void VisualizzaProtocolloDaID(int idProtocollo) = 0;
    // Moves to one entry within what the user may see.
    virtual void VaiAProtocollo(int idProtocollo) = 0;
    // Empties the filter and lists the entries of a case file (the register's
    // case filter names a case by its title).
    virtual void FiltraPerPratica(const QString &titolo) = 0;
    // Lists the entries of the case and starts a new entry carrying the case
    // and, when a key is given, that contact; nothing while an entry is typed
    // or for a user who may not add entries.
    virtual void NuovoProtocolloPerPratica(const QString &IDPratica, const QString &titolo,
                                           const QString &IDContatto) = 0;
};

// The register and case-file sections as a jump from the contacts window
// sees them.
class SezioneFiltroContatto {
public:
    virtual ~SezioneFiltroContatto() = default;
    // Empties the section's filter and lists the records of the contact; the
    // name is what the section's contact picker shows.
    virtual void FiltraPerContatto(const QString &nomeContatto, const QString &idContatto) = 0;
};

// The contacts section as a jump from a recipient sees it.
class SezioneSchedaContatto {
public:
    virtual ~SezioneSchedaContatto() = default;
    // Filters the list by the name and moves the card to the contact; a card
    // holding a contact being typed is left as it is.
    virtual void MostraContattoInScheda(const QString &IDContatto, const QString &nome) = 0;
};

// The case-file section as the other sections see it. Its documents, linked
// entries, prints, e-mail and notices to users come here as they are built.
class SezionePratiche {
public:
    virtual ~SezionePratiche() = default;
    // Lists the case of that number, open or closed, its other filters
    // emptied but the contact's, and shows it; a case being typed stays.
    virtual void VaiAPratica(const QString &numeroPratica) = 0;
};

// The log viewer's jump to a row's entry: the register section is shown and
// moves to the entry; while its entry is being typed it is only shown, with
// a word on why.
std::function<void(int IDProtocollo)> ProtocolloNelRegistroDa(OspiteSezioni &ospite);
// The jump to a case in the case-file section: while a case is being typed
// there the section is only shown, with a word on why (in front of davanti,
// or of the section) and the language key of how to try again by the road
// the user came (by default: open the notification again).
std::function<void(const QString &numeroPratica)>
PraticaInSezioneDa(OspiteSezioni &ospite, QObject *davanti = nullptr,
                   const QString &comeRiprovare = QStringLiteral("1263"));
// The jump from a recipient to its contact card.
std::function<void(const QString &IDContatto, const QString &nome)> SchedaContattoDa(OspiteSezioni &ospite);
