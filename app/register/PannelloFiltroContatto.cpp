// The contact filter: the type-ahead's choice, the contact search and the
// quick new-contact dialog. Only the key filters; the name is what shows.

#include "app/common/FinestraModale.h"
#include "app/common/FinestreCondivise.h"
#include "app/register/PannelloFiltro.h"
#include "controls/type-ahead/Miravex8_ML.h"
#include "core/startup/ErrorReport.h"
#include "core/text/Language.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"

#include <QLineEdit>

void PannelloFiltro::miravexContattiFiltro_SelectedElement(const QString &chiave) {
    // The nation joins by LEFT JOIN: a contact stored without one is still
    // the contact the user chose.
    vlt::db::Recordset rs = m_conn.query(QStringLiteral("SELECT Contatti.IDContatto FROM Contatti LEFT JOIN "
                                                        "Country ON Contatti.IDCountry = Country.IDCountry "
                                                        "WHERE Contatti.IDContatto = ?"),
                                         {chiave});
    if (!rs.isOpen()) {
        MostraErroreDatabase(QStringLiteral("miravexContattiFiltro_SelectedElement "), m_conn, true);
        return;
    }
    if (!rs.hasCurrent()) {
        vlt::dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("1423")),
                             vlt::dialogs::Critical | vlt::dialogs::OKOnly,
                             LeggiStringaLingua(QStringLiteral("0014")));
        return;
    }
    txtIDContatto->setText(rs.value(0).toString());
    esegui();
}

void PannelloFiltro::miravexContattiFiltro_NewElement() {
    ApriNuovoContatto(m_conn, this, window(), MostraFinestraModale);
}

void PannelloFiltro::cmdCercaClienteFiltro_Click() {
    ApriCercaContatto(m_conn, this, window(), MostraFinestraModale);
}

void PannelloFiltro::RiceviContatto(const ContattoConsegnato &c) {
    ImpostaContatto(c.IDContatto, c.Nome);
    esegui();
}
