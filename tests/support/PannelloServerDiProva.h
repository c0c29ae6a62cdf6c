#pragma once
// The database window's server part filled in as the user would, and
// whether the test command gave a PostgreSQL server (VELTRONA_TEST_PG).

#include "TestServer.h"
#include "app/settings/PannelloServerDatabase.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

inline bool ConServerDiProva() {
    return !ServerDiProva().database.isEmpty();
}

inline void CompilaServer(PannelloServerDatabase &p, const vlt::db::ServerAddress &a) {
    p.optServer->setChecked(true);
    p.txtHost->setText(a.host);
    p.txtPorta->setValue(a.port);
    p.txtNomeDataBase->setText(a.database);
    p.txtUtente->setText(a.user);
}
