#pragma once
// The section table of the main window: every use of a menu position (the
// captions, the click dispatch, the jumps) goes through it, so reordering the
// sections on the menu bar means changing only this table.

#include <QString>

inline const QString kSezioneProtocollo = QStringLiteral("Protocollo");
inline const QString kSezioneAnagrafica = QStringLiteral("Anagrafica");
inline const QString kSezionePratiche = QStringLiteral("Pratiche");
inline const QString kSezioneNotifiche = QStringLiteral("Notifiche");
inline const QString kSezioneArchiviDiBase = QStringLiteral("ArchiviDiBase");
inline const QString kSezioneAziendeSettori = QStringLiteral("AziendeSettori");
inline const QString kSezioneOpzioniEUtility = QStringLiteral("OpzioniEUtility");
inline const QString kSezioneInfo = QStringLiteral("Info");

// Menu positions 1 to 8.
inline constexpr int kNumeroSezioni = 8;

// The section key of a menu position; "" outside 1 to 8.
QString NomeSezioneDaPosizione(int posizione);
// The position of a section key; 0 when no position carries it.
int PosizioneDaNomeSezione(const QString &chiave);
// The menu caption of a section key: the text of its language key, eight
// blanks and "?" for the about box; "" for an unknown key.
QString CaptionSezione(const QString &chiave);
// True for the sections that refresh themselves each time they become the
// active one (frmActivate).
bool SezioneConAttivazione(const QString &chiave);

// Orders in which the main window calls into its loaded section windows.
// Layout after a resize:
inline const QString kOrdineRidimensionamento[] = {
    kSezioneProtocollo,    kSezioneAnagrafica,      kSezionePratiche, kSezioneAziendeSettori,
    kSezioneArchiviDiBase, kSezioneOpzioniEUtility, kSezioneNotifiche};
// Rights applied again (sectors and notifications are not asked):
inline const QString kOrdinePermessi[] = {kSezioneProtocollo, kSezioneAnagrafica, kSezioneArchiviDiBase,
                                          kSezioneOpzioniEUtility, kSezionePratiche};
// Pending edits at exit (sectors and notifications are not covered):
inline const QString kOrdineModificheInSospeso[] = {kSezioneProtocollo, kSezioneAnagrafica,
                                                    kSezioneArchiviDiBase, kSezionePratiche};

// The main window's title: the section name in capitals (when given), the
// product name, then the custom title (machine setting Settings/Titolo) or
// the maker's credit, then the text of "1892" and the user name.
QString ComponiTitolo(const QString &sezione, const QString &titoloPersonalizzato, const QString &utente);
