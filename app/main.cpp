#include "core/RunState.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(kTitoloProgramma);
    QMainWindow w;
    w.setWindowTitle(kTitoloProgramma);
    w.resize(1024, 768);
    w.show();
    return app.exec();
}
