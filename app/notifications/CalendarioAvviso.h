#pragma once
// The reminder's row both notification dialogs show.

#include <QDate>

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QWidget;

// The reminder's box, its calendar button and the three shift buttons, named
// as the windows know them.
struct ControlliAvviso {
    QLineEdit *txtDataAvviso = nullptr;
    QPushButton *cmdDataAvviso = nullptr;
    QPushButton *cmdTogli1Ora = nullptr;
    QPushButton *cmdAumenta1Ora = nullptr;
    QPushButton *cmdAumenta30Minuti = nullptr;

    static ControlliAvviso crea(QWidget *parent);
    // The five side by side.
    QHBoxLayout *riga() const;
    // Named for screen readers by the box's caption.
    void nomina(const QString &didascalia) const;
    // Moves the reminder by seconds (from now when the box holds none).
    void sposta(int secondi) const;
    // The calendar under its button: a day picked becomes the reminder (no
    // time); false when none was picked.
    bool scegliGiorno() const;
};
