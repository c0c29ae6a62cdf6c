#include "app/common/FinestreCondivise.h"

#include "app/options/frmVisualizzaLog.h"

#include <QLineEdit>

int MostraLogProtocollo(vlt::db::Connection &conn, QWidget *parent, const QString &idProtocollo,
                        const QString &titolo, const std::function<void(int)> &apri,
                        const MostraModaleFn &mostra) {
    // The entry's key before the first read: nothing of another entry is read.
    frmVisualizzaLog f(conn, parent, idProtocollo);
    if (apri)
        f.ImpostaApriProtocollo(apri);
    f.setWindowTitle(titolo);
    return mostra(f);
}
