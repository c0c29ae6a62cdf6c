/*
 * Forwards the opening of a new comune to the frmComuni window.
 */
#include "app/common/FinestreCondivise.h"

#include "app/archives/frmComuni.h"

void ApriSuNuovoComune(vlt::db::Connection &conn, QWidget *parent, const QString &nomeComune) {
    frmComuni::ApriSuNuovoComune(conn, parent, nomeComune);
}
