#include "app/main-window/mdiFrmPrincipale.h"

#include "core/RunState.h"
#include "core/Startup.h"

#include <QCloseEvent>
#include <QStackedWidget>

mdiFrmPrincipale::mdiFrmPrincipale(QWidget *parent) : QMainWindow(parent) {
    setWindowTitle(kTitoloProgramma);
    m_sezioni = new QStackedWidget(this);
    setCentralWidget(m_sezioni);
    resize(1024, 768);
}

void mdiFrmPrincipale::closeEvent(QCloseEvent *e) {
    e->accept();
    // Closing the main window ends the run.
    ChiudiProgramma();
}
