#pragma once
// The main window on its register, for the tests of another program holding
// the database.

#include "DatabaseDelProgramma.h"
#include "PrincipaleDiProva.h"
#include "TestDatabase.h"
#include "app/register/frmProtocollo.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "core/register/NumerazioneProtocolli.h"
#include "core/shell/SezioniMenu.h"
#include "core/startup/RunState.h"
#include "platform/dialogs/Dialogs.h"

#include <QComboBox>
#include <QtTest>
#include <functional>
#include <memory>

// Entries 1 and 2 of this year, numbered as the first start's template
// writes them (the classified number is the plain one), contact C1, and the
// main window on a connection of its own whose statements wait 200 ms for
// a lock, as the program's own wait is short beside the save's bound.
struct ProgrammaConRegistro : DatabaseDelProgramma {
    vlt::db::Connection conn;
    std::unique_ptr<PrincipaleDiProva> programma;
    frmProtocollo *registro = nullptr;
    PannelloProtocollo *pannello = nullptr;
    vlt::rekalon::Rekalon8_ML *bar = nullptr;

    // prima() may move the database before the program opens it.
    explicit ProgrammaConRegistro(const std::function<bool(ProgrammaConRegistro &)> &prima = {}) {
        const QString anno = QString::number(QDate::currentDate().year());
        ok = ok && c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale) VALUES ('C1', 'Verdi')");
        for (int i = 1; ok && i <= 2; ++i)
            ok = c.exec(
                "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, NumProtocolloTitolario, "
                "DataProtocollo, EntrataUscita, IDSettore, IDTipoCorrispondenza, IDTipoDocumento, "
                "IDUtente, Oggetto, MittenteDestinatario) VALUES (?, ?, ?, ?, 1, 1, 1, 1, 1, ?, 'Rossi')",
                {i, i, QString::number(i), anno + QStringLiteral("-01-0%1 00:00:00").arg(i),
                 QStringLiteral("Voce %1").arg(i)});
        ok = ok && AllineaNumerazione(c) && (!prima || prima(*this)) &&
             ApriDatabaseDiProva(conn, IndirizzoDatabaseDiProva(c), 200);
        if (!ok)
            return;
        programma = std::make_unique<PrincipaleDiProva>(conn, SezioniProgramma(), w.file("documenti"));
        Stato().LogOperazioniAttivo = true;
        programma->principale->ClickSuMenuProtocollo();
        registro = dynamic_cast<frmProtocollo *>(programma->principale->Sezione(kSezioneProtocollo));
        ok = registro != nullptr;
        if (!ok)
            return;
        pannello = registro->fraProtocolloCont();
        bar = registro->BarraNavigazioneRecord();
        // The sector of a new entry is the one the combo proposes.
        pannello->ImpostaSelettoreSettore([](QComboBox *) {});
    }
    int conta(const QString &sql) { return c.scalar(sql).toInt(); }
    QString testo(const QString &sql) { return c.scalar(sql).toString(); }
};

// Questions are answered yes; what the user is told is kept.
struct RisposteDiProva {
    vlt::dialogs::Script script;
    QStringList detti;
    QStringList dettagli;
    RisposteDiProva() {
        script.handler = [this](const vlt::dialogs::ShownBox &b, int *risposta, QString *) {
            if ((b.buttons & 0xf) == vlt::dialogs::YesNo || (b.buttons & 0xf) == vlt::dialogs::YesNoCancel ||
                (b.buttons & 0xf) == vlt::dialogs::OKCancel)
                *risposta =
                    (b.buttons & 0xf) == vlt::dialogs::OKCancel ? vlt::dialogs::OK : vlt::dialogs::Yes;
            else {
                detti << b.text;
                dettagli << b.detail;
                *risposta = vlt::dialogs::OK;
            }
            return true;
        };
    }
};

// Each operation with the database released within the bound and held past it.
inline void RigheTenute(const QStringList &operazioni) {
    QTest::addColumn<QString>("operazione");
    QTest::addColumn<int>("tenutaMs");
    QTest::addColumn<int>("limiteMs");
    for (const QString &op : operazioni) {
        QTest::newRow(qPrintable(op + QStringLiteral(", released within the bound"))) << op << 1200 << 6000;
        QTest::newRow(qPrintable(op + QStringLiteral(", held past the bound"))) << op << 2500 << 700;
    }
}
