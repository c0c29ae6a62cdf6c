#pragma once
// The database window's choice between this computer only (the SQLite file
// in the folder the window asks for) and the office's shared server, with the
// server's connection fields and a connection test. The password is never
// typed here: it comes from ~/.pgpass or a password file only its owner reads.

#include "core/database/DatabaseServer.h"
#include "core/startup/RegistrySettings.h"

#include <QGroupBox>
#include <QList>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
class QVBoxLayout;

class PannelloServerDatabase : public QObject {
    Q_OBJECT
public:
    // Builds the two parts into the window's column: the choice above the
    // folder prompt, the server fields below the folder box. cartella: the
    // folder's widgets, enabled only for "this computer only".
    PannelloServerDatabase(QVBoxLayout *colonna, QWidget *primaDellaCartella,
                           const QList<QWidget *> &cartella);

    QGroupBox *fraPosizione = nullptr;
    QRadioButton *optLocale = nullptr;
    QRadioButton *optServer = nullptr;
    QGroupBox *fraServer = nullptr;
    QLineEdit *txtHost = nullptr;
    QSpinBox *txtPorta = nullptr;
    QLineEdit *txtNomeDataBase = nullptr;
    QLineEdit *txtUtente = nullptr;
    QLineEdit *txtFilePassword = nullptr;
    QToolButton *cmdSfogliaPassword = nullptr;
    QPushButton *cmdProva = nullptr;
    // The move of this computer's register to the server: shown only where
    // the window offers it (opened by an administrator from the options).
    QPushButton *cmdTrasferisci = nullptr;
    QLabel *lblEsito = nullptr;

    bool server() const;
    ImpostazioniDataBase impostazioni() const;

    void cmdProva_Click();
    void cmdSfogliaPassword_Click();
    // OK of the window. Shared server: tests the connection and, when it
    // serves and accetta (when given) takes it, stores the settings; false
    // (the window stays) after saying why. This computer only: stores that
    // choice; always true.
    bool conferma(const std::function<bool(EsitoProvaServer)> &accetta = {});

private:
    void aggiornaAbilitazione();
    QList<QWidget *> m_cartella;
};
