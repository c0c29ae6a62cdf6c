#include "app/common/FinestreCondivise.h"

#include "app/options/frmVisualizzaLog.h"

#include <QLineEdit>

int MostraLogProtocollo(vlt::db::Connection &conn, QWidget *parent, const QString &idProtocollo,
                        const QString &titolo, const std::function<void(int)> &apri,
                        const MostraModaleFn &mostra) {
    frmVisualizzaLog f(conn, parent);
    if (apri)
        f.ImpostaApriProtocollo(apri);
    f.txtIDProtocolloFiltro->setText(idProtocollo);
    f.VisualizzaLogOperazioni();
    f.setWindowTitle(titolo);
    return mostra(f);
}
