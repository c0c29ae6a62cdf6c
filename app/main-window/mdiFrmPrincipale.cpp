#include "app/main-window/mdiFrmPrincipale.h"

#include "core/startup/RunState.h"
#include "core/startup/Startup.h"
#include "core/register/collDestinatari.h"
#include "core/register/collUtenti.h"

#include <QCloseEvent>
#include <QStackedWidget>

mdiFrmPrincipale::mdiFrmPrincipale(vlt::db::Connection &conn, QWidget *parent)
    : QMainWindow(parent), m_conn(conn) {
    setWindowTitle(kTitoloProgramma);
    // The pending collections exist before any section window opens.
    Stato().DestinatariProtocollo = std::make_shared<collDestinatari>();
    Stato().UtentiDaSegnalare = std::make_shared<collUtenti>();
    Stato().UtentiDaSegnalarePratica = std::make_shared<collUtenti>();
    m_sezioni = new QStackedWidget(this);
    setCentralWidget(m_sezioni);
    resize(1024, 768);
}

void mdiFrmPrincipale::closeEvent(QCloseEvent *e) {
    e->accept();
    Stato().DestinatariProtocollo.reset();
    Stato().UtentiDaSegnalare.reset();
    Stato().UtentiDaSegnalarePratica.reset();
    // Closing the main window ends the run.
    ChiudiProgramma();
}
