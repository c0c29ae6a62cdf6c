#pragma once
// The sign-in window's world, made again for every test: a database with the
// users anna (2), luca (3, a clear password as an older database keeps it),
// mario (4) and the disabled zeta (5), and one network card.

#include "TestDatabase.h"
#include "TestWorld.h"
#include "app/login/frmLogin.h"
#include "core/signin/LogOperazioni.h"
#include "core/signin/PasswordHash.h"
#include "core/startup/RunState.h"
#include "platform/db/Connection.h"
#include "platform/settings/Settings.h"

#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

struct AccessoDiProva {
    TestWorld *world = nullptr;
    vlt::db::Connection *db = nullptr;
    // Slow hashes made once for all the tests of a program.
    QString hashMario, hashAnna, hashZeta;

    void preparaHash() {
        hashMario = HashPassword("Rossi.77");
        hashAnna = HashPassword("Bianchi");
        hashZeta = HashPassword("zeta");
    }
    void apri() {
        world = new TestWorld;
        db = new vlt::db::Connection;
        QVERIFY(CreaDatabaseDiProva(*db, world->file("VeltronaDB.sqlite")));
        Stato() = StatoProgramma();
        ImpostaElencoSchedeRete([] {
            SchedaRete s;
            s.nome = "eth0";
            s.ethernet = true;
            s.indirizzo = QByteArray::fromHex("001a2b3c4d5e");
            return QList<SchedaRete>{s};
        });
        // Users in UserID order: anna (2), luca (3), mario (4); zeta is disabled.
        addUser(4, "mario", hashMario);
        addUser(2, "anna", hashAnna);
        addUser(3, "luca", "Verdi2009"); // clear text, as an older database keeps it
        addUser(5, "zeta", hashZeta, true);
    }
    void chiudi() {
        ImpostaElencoSchedeRete({});
        Stato() = StatoProgramma();
        delete db;
        delete world;
    }

    void addUser(int id, const QString &name, const QString &password, bool disabled = false) {
        QVERIFY2(db->exec("INSERT INTO Utenti (IDUtente, UserID, Password, Disabilitato) VALUES (?, ?, ?, ?)",
                          {id, name, password, disabled}),
                 qPrintable(db->lastError()));
    }
    QString storedPassword(int id) {
        return db->scalar("SELECT Password FROM Utenti WHERE IDUtente = ?", {id}).toString();
    }
    int logRows() { return db->scalar("SELECT COUNT(*) FROM LogOperazioni").toInt(); }
    void setLog(bool on) { QVERIFY(db->exec("UPDATE Opzioni SET LogOperazioniAbilitato = ?", {on})); }
    QString lastAccess() { return vlt::settings::GetSetting("Veltrona", "Opzioni", "UltimoAccesso"); }

    // Fills the boxes and presses OK.
    void signIn(frmLogin &f, const QString &name, const QString &password) {
        f.cmbUtente->setEditText(name);
        f.txtPassword->setText(password);
        f.cmdOK_Click();
    }
};
