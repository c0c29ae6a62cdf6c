#pragma once
// Classification of one entry: what a click in the filing-scheme tree puts in
// the entry's boxes, the level's default subject, and the classified number
// (the protocol number written through the office's classification template).
// No widgets: the entry panel applies the results.

#include "core/database/LetturaValore.h"
#include "platform/db/Connection.h"

#include <QString>
#include <QVariantMap>

// The boxes a node click fills. Keys are decimal text; empty for a level
// not chosen. tabella/colonna name the row whose Oggetto is the default
// subject (empty for an unknown node key).
struct SceltaTitolario {
    QString IDTitolo;
    QString IDClasse;
    QString IDSottoClasse;
    QString tabella;
    QString colonna;
    QString chiave;
};

// From the clicked node's key and its parent's and grandparent's keys
// ("_" title, "c" class, "s" sub-class, followed by the level's key).
SceltaTitolario SceltaDaNodoTitolario(const QString &nodo, const QString &padre, const QString &nonno);

// The Oggetto of the chosen level ("" when it has none or the node is unknown).
QString OggettoLivelloTitolario(vlt::db::Connection &conn, const SceltaTitolario &s);

// What the level's subject does to the subject typed in the entry.
enum class AzioneOggettoTitolario { Lascia, Copia, Chiedi };
AzioneOggettoTitolario OggettoDaTitolario(const QString &oggettoProtocollo, const QString &oggettoLivello);
// The question asked before a typed subject is replaced.
QString DomandaOggettoTitolario(const QString &oggettoProtocollo, const QString &oggettoLivello);

// The template with the placeholders of the stored entry filled in (the
// entry read by its key; an unknown key leaves them as they are).
QString StringaTitolarioCompleta(vlt::db::Connection &conn, const QString &modello,
                                 const QString &IDProtocollo);
// The template with the entry's placeholders filled from its Protocolli
// columns as given (NumProtocollo): the save fills it from the number it has
// just assigned, with nothing read back.
QString CompilaNumeroTitolario(const QString &modello, const QVariantMap &valori);

// What an entry's save takes of its classification, read before its turn:
// the template of the deepest level and, when the Collocazione box is
// editable, the classification text ("" without a template, as the window
// shows nothing then).
struct TitolarioDaSalvare {
    QString modello;
    QString classificazione;
};
// Without a box: false with the failure in *g (a lock another program holds
// included, for the caller to wait within its bound).
bool LeggiTitolarioDaSalvare(vlt::db::Connection &conn, const QString &IDTitolo, const QString &IDClasse,
                             const QString &IDSottoClasse, bool conClassificazione, TitolarioDaSalvare *t,
                             GuastoDB *g);

// What ComponiNumeroTitolario shows. numero is set (and mostraNumero true)
// only when the entry has its yearly number; classificazione only when the
// Collocazione box is editable.
struct NumeroTitolarioComposto {
    QString modello;
    QString numero;
    bool mostraNumero = false;
    QString classificazione;
};
NumeroTitolarioComposto ComponiNumeroTitolario(vlt::db::Connection &conn, const QString &IDTitolo,
                                               const QString &IDClasse, const QString &IDSottoClasse,
                                               const QString &NumProtocollo, const QString &IDProtocollo,
                                               bool collocazioneModificabile);

// The classified number stored with the entry after its save: the template
// of its deepest level with the stored entry's placeholders filled ("" when
// there is no template).
QString NumeroTitolarioProtocollo(vlt::db::Connection &conn, const QString &IDTitolo, const QString &IDClasse,
                                  const QString &IDSottoClasse, const QString &IDProtocollo);
