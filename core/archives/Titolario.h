#pragma once
// The filing scheme (titles, classes, sub-classes): how a level's number is
// written in each numbering style, the nodes of the scheme's tree, and the
// display template of a classification with the levels' numbers written in.
// Nothing here keeps state: every call reads the options and rows afresh.

#include "core/database/LetturaValore.h"
#include "platform/db/Connection.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace vlt::db {
class Connection;
}

// The three levels, top down.
enum class LivelloTitolario { Titolo = 0, Classe = 1, SottoClasse = 2 };

// Numbering style codes as stored in Opzioni.
inline constexpr int kStileRomano = 0;
inline constexpr int kStileArabo = 1;
inline constexpr int kStileLettera = 2;

// What writing one number gave.
struct NumeroTitolario {
    enum Esito {
        Scritto,            // testo holds the number (possibly empty: Roman 0 or less)
        RomanoTroppoGrande, // Roman and 4000 or more: empty text, the user is told
        LetteraImpossibile, // letter style with 96 + n outside 0..255: an error
        StileSconosciuto,   // a code other than 0, 1, 2
        NumeroMancante      // a Null or non-numeric number
    };
    Esito esito = Scritto;
    QString testo;
};

// Pure: n written in style code stile. Roman: "" for 0 or less, "" with
// RomanoTroppoGrande from 4000; Arabic: decimal digits with a minus sign;
// letter: the Windows-1252 character of code 96 + n (1 "a", 26 "z", 27 "{").
NumeroTitolario ScriviNumeroTitolario(int stile, const QVariant &n);

// The style a level takes when its stored code is Null.
int StileTitolarioPredefinito(LivelloTitolario livello);

// The Roman numeral of n; "" for 0 or less; for 4000 or more the user is told
// (SegnalaNumeroRomanoTroppoGrande) and the text is empty.
QString NumRoman(qint64 n);
// Message "0436" with the information icon, title "0014".
void SegnalaNumeroRomanoTroppoGrande();

// The three stored style codes, Null kept as Null (invalid QVariant).
struct StiliTitolario {
    QVariant titoli;
    QVariant classi;
    QVariant sottoClassi;
    QVariant perLivello(LivelloTitolario l) const;
    // The code with the level's default for Null.
    int codice(LivelloTitolario l) const;
};
// Reads the Opzioni row; false when it cannot be read or there is none.
bool LeggiStiliTitolario(vlt::db::Connection &conn, StiliTitolario *out);

// One node of the scheme's tree: key "_" + IDTitolo, "c" + IDClasse or
// "s" + IDSottoClasse; parent key empty for a title; text "number description";
// image 1, 2, 3 by level. Nodes come titles first, then classes, then
// sub-classes, each group in number order.
struct NodoTitolario {
    QString chiave;
    QString chiavePadre;
    QString testo;
    int immagine = 1;
    LivelloTitolario livello = LivelloTitolario::Titolo;
    qint64 id = 0;
};

// The whole tree with one query for the options and one per level. A class
// whose title is missing is left out, and so are its sub-classes. Failures
// show the error box ("CaricaTitolario ") and end the reading with the nodes
// read so far; a number a style cannot show leaves that node's number empty
// and the reading goes on (the user is told once per reading).
QList<NodoTitolario> NodiTitolario(vlt::db::Connection &conn, bool *ok = nullptr);

// The key of a node for a level and id, and back.
QString ChiaveNodoTitolario(LivelloTitolario livello, qint64 id);
bool LeggiChiaveNodoTitolario(const QString &chiave, LivelloTitolario *livello, qint64 *id);

// The template of the classified number (Opzioni.VisualizzazioneTitolario;
// Null means "[[" + text of "T003" + "]]").
QString ModelloTitolarioPredefinito();
// The placeholder of a level's number: "[[" + text of T043, T044 or T045 + "]]".
QString SegnapostoLivello(LivelloTitolario livello);

// The level numbers and descriptions of one classification, from the title
// down to livello, bound by the key's text; an empty or blank title key
// stands for number 0 with no description. False after the error box (named
// luogo) when the key is no number, names no row or a number is Null. With
// stili, the scheme's styles are read too (the error box when they cannot be).
// With guasto, the failure goes there and nothing is shown.
bool LeggiLivelliClassificazione(vlt::db::Connection &conn, const QString &luogo, const QString &id,
                                 LivelloTitolario livello, QVariantList *numeri, QStringList *descrizioni,
                                 StiliTitolario *stili = nullptr, GuastoDB *guasto = nullptr);

// The template with the classification's level numbers written in and the
// placeholders of the levels below removed. The id is the key's decimal text;
// an id that is no number or names no row gives the error box and "". For a
// title an empty id stands for number 0.
QString TitolarioDaIDTitolo(vlt::db::Connection &conn, const QString &IDTitolo);
QString TitolarioDaIDClasse(vlt::db::Connection &conn, const QString &IDClasse);
QString TitolarioDaIDSottoClasse(vlt::db::Connection &conn, const QString &IDSottoClasse);
// The deepest level given: the sub-class, else the class, else the title
// (an empty title key included), with its key.
struct LivelloScelto {
    LivelloTitolario livello;
    QString id;
};
LivelloScelto LivelloPiuProfondo(const QString &IDTitolo, const QString &IDClasse,
                                 const QString &IDSottoClasse);
// The template of the deepest level given (sub-class, class, else title), as
// the three above make it, without a box: false with the failure in *g.
bool LeggiModelloTitolario(vlt::db::Connection &conn, const QString &IDTitolo, const QString &IDClasse,
                           const QString &IDSottoClasse, QString *modello, GuastoDB *g);
