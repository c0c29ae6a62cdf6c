#pragma once
// The e-mail recipients chooser: the user gathers recipients by hand, from
// the contacts (search) or as new contacts (the contacts' own quick entry).
// Its confirm gives one address per row, each followed by ";".

#include "core/contacts/ConsegnaContatto.h"
#include "core/mail/DestinatariEmail.h"

#include <QDialog>
#include <QMap>

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace vlt::db {
class Connection;
}

class frmAggiungiDestinatariEmail : public QDialog, public ChiamanteContatto {
    Q_OBJECT
public:
    explicit frmAggiungiDestinatariEmail(vlt::db::Connection &conn, QWidget *parent = nullptr);

    // The addresses of the confirmed list ("" when the window was closed otherwise).
    QString txtEmailDestinatari() const { return m_risultato; }
    QList<RigaDestinatarioEmail> Righe() const { return m_righe; }

    void pctNuovo_Click();
    void pctModifica_Click();
    void pctSalvaModifica_Click();
    void pctEliminaDestinatario_Click();
    void cmdOK_Click();

    QString Chiamante() const override { return m_chiamante; }
    void RiceviContatto(const ContattoConsegnato &contatto) override;

private:
    enum Casella {
        Nome = 13,
        Email = 0,
        PEC = 1,
        Indirizzo = 14,
        Comune = 5,
        CAP = 4,
        Provincia = 9,
        Frazione = 7,
        Nazione = 6
    };
    void ImpostaCaption();
    void lstvDestinatari_Click();
    void riempiLista();
    void BloccaCaselleDestinatario(bool blocca);
    void fineModifica();
    RigaDestinatarioEmail rigaDaCaselle() const;
    void caselleDaRiga(const RigaDestinatarioEmail &r);

    vlt::db::Connection &m_conn;
    QList<RigaDestinatarioEmail> m_righe;
    QString m_ModalitaModifica; // "Nuovo", "Modifica" or empty
    QString m_idInModifica;
    QString m_chiamante;
    QString m_risultato;
    QMap<int, QLineEdit *> txtCasellaInserimento;
    QTreeWidget *lstvDestinatari;
    QPushButton *pctNuovo, *pctModifica, *pctSalvaModifica, *pctEliminaDestinatario, *cmdCercaContatto,
        *cmdNuovoContatto, *cmdOK;
};
