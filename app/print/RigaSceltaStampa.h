#pragma once
// One row of a print chooser: its caption, a preview button and a print
// button, named and captioned from language keys.

class QLabel;
class QToolButton;
class QWidget;

struct RigaSceltaStampa {
    QLabel *etichetta = nullptr;
    QToolButton *anteprima = nullptr;
    QToolButton *stampa = nullptr;
};

RigaSceltaStampa CreaRigaSceltaStampa(QWidget *parent, const char *etichetta, const char *chiaveEtichetta,
                                      const char *anteprima, const char *chiaveAnteprima, const char *stampa,
                                      const char *chiaveStampa);
