/*
 * Keeps, by column name, the text on screen and the text last refused, and decides from them
 * whether a write is due. mostra sets the starting point and scrivi compares with it. A column
 * never given to mostra counts as shown empty, so mostra has to come first.
 */
#include "app/options/TestiMostrati.h"

#include "core/database/DataAccess.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/RowMerge.h"
#include "platform/dialogs/Dialogs.h"

#include <QWidget>

void TestiMostrati::mostra(const QString &colonna, const QString &testo) {
    m_mostrati.insert(colonna, testo);
    m_rifiutati.remove(colonna);
}

bool TestiMostrati::scrivi(vlt::db::Connection &conn, const QString &tabella, const QString &dove,
                           const QVariantList &parametri, const QString &colonna, const QString &testo,
                           const QVariant &valore, const QString &didascalia, QWidget *finestra) {
    const QString mostrato = m_mostrati.value(colonna);
    if (mostrato == testo)
        return true;
    if (const auto r = m_rifiutati.constFind(colonna); r != m_rifiutati.constEnd() && *r == testo)
        return true;
    vlt::dialogs::ParentWindowScope scope(finestra);
    QString ora;
    switch (AggiornaCampoMostrato(conn, tabella, colonna, dove, parametri, mostrato, valore, &ora)) {
    case EsitoTestoMostrato::Scritto:
        mostra(colonna, testo);
        break;
    // Shown 5, stored meanwhile 7, typed 9: 7 becomes the text compared with and 9 the refused
    // one, so a repeated call with 9 returns true without writing. After riscritto, 9 is offered
    // against 7.
    case EsitoTestoMostrato::CambiatoAltrove:
        MostraAvviso(QStringLiteral("CZ01"),
                     vlt::db::conflictText(
                         LeggiStringaLingua(QStringLiteral("CZ01")),
                         {{didascalia, ora.isEmpty() ? LeggiStringaLingua(QStringLiteral("CZ02")) : ora}},
                         LeggiStringaLingua(QStringLiteral("CZ09"))));
        // The user has now seen the stored value: a text typed anew is his
        // change over it.
        m_mostrati.insert(colonna, ora);
        m_rifiutati.insert(colonna, testo);
        return false;
    // The shown text is left unchanged, so the next call tries again.
    case EsitoTestoMostrato::NonScritto:
        break;
    }
    return true;
}
