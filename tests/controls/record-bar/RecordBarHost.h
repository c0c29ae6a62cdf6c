#pragma once
// A small host of the record bar for its tests: its own SQLite file with a
// table keyed by text (Contatti, with two lookup combos) and one keyed by
// number (Voci), two windows bound to them and a frame for the lookup table
// Categorie. Every event the bar raises is written down by name.

#include "controls/record-bar/Rekalon8_ML.h"
#include "controls/record-bar/RekalonLingua.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

namespace host {

using namespace vlt::rekalon;

// Divides the parts of a Tag. Written as a code point, so the encoding of the source file cannot
// change it.
inline const QString kSep = QString(QChar(0x00B8));

// VELTRONA_SOURCE_DIR must be a quoted string from the build, since it is joined to "/share" at
// compile time.
inline QString shareDir() {
    // Not __FILE__: ccache makes it relative to the build folder, not to where ctest runs.
    return QStringLiteral(VELTRONA_SOURCE_DIR "/share");
}

// Every question answered Yes.
inline void answerYes(vlt::dialogs::Script &script) {
    // The boxes still appear in the script's shown list, so a test can answer Yes to all and yet
    // count the questions.
    script.handler = [](const vlt::dialogs::ShownBox &, int *a, QString *) {
        *a = vlt::dialogs::Yes;
        return true;
    };
}

// Expected messages are looked up by key, so tests compare against the language files and not
// against fixed wording.
inline QString testo(const char *key) { return LeggiStringaLingua(QString::fromLatin1(key)); }

// Creates a control the bar can bind: the tag names its column, the object name lets findChild
// reach it. The parent owns it and needs its layout beforehand, or the control is created but not
// placed.
template <typename T>
T *bound(QWidget *parent, const QString &name, const QString &tag) {
    auto *w = new T(parent);
    w->setObjectName(name);
    w->setProperty("Tag", tag);
    if (parent->layout())
        parent->layout()->addWidget(w);
    return w;
}

// Run in order, one statement per entry: lookup tables and their rows come before the tables that
// refer to them. Lines without a comma between them join into one statement. Tests rely on the
// exact rows: ordered by Nome, Contatti reads Bianchi, D'Amico, Rossi, so opening on the last row
// shows Rossi.
inline const char *const kSchema[] = {
    "CREATE TABLE Categorie (IDCategoria INTEGER PRIMARY KEY, Descrizione VARCHAR(50) NOT NULL)",
    "CREATE TABLE Paesi (Sigla VARCHAR(2) NOT NULL PRIMARY KEY, Nome VARCHAR(50))",
    "CREATE TABLE Contatti (IDContatto VARCHAR(8) NOT NULL PRIMARY KEY, Nome VARCHAR(20) NOT NULL, Note TEXT,"
    " IDCategoria INTEGER REFERENCES Categorie(IDCategoria), Sigla VARCHAR(2) REFERENCES Paesi(Sigla),"
    " Importo DOUBLE PRECISION, Attivo BOOLEAN NOT NULL DEFAULT 0, Nascita DATETIME,"
    " Riservato VARCHAR(20) DEFAULT 'interno')",
    "CREATE TABLE Voci (IDVoce INTEGER PRIMARY KEY, Titolo VARCHAR(30), Quantita INTEGER,"
    " IDCategoria INTEGER REFERENCES Categorie(IDCategoria))",
    "CREATE TABLE Registro (ID INTEGER PRIMARY KEY, Tabella TEXT, Chiave TEXT, Nota TEXT)",
    "INSERT INTO Categorie VALUES (1, 'Clienti'), (2, 'Fornitori'), (3, 'Enti')",
    "INSERT INTO Paesi VALUES ('IT', 'Italia'), ('FR', 'Francia')",
    "INSERT INTO Contatti (IDContatto, Nome, Note, IDCategoria, Sigla, Importo, Attivo, Nascita, Riservato) VALUES"
    " ('C0000001', 'Rossi', 'primo', 1, 'IT', 10.5, 1, '1980-05-03 00:00:00', 'r1'),"
    " ('C0000002', 'D''Amico', NULL, 2, 'FR', NULL, 0, NULL, 'r2'),"
    " ('C0000003', 'Bianchi', 'terzo', NULL, NULL, 3, 1, '2001-12-31 14:07:09', 'r3')",
    "INSERT INTO Voci VALUES (1, 'Carta', 10, 1), (2, 'Penne', 5, 2), (3, 'Buste', 7, NULL), (4, 'Toner', 1, 3),"
    " (5, 'Cartelle', 20, 1)",
};

class Host {
public:
    Host() {
        // Process-wide, and it outlives the host. Typed values follow Italian habits: "12,5" is
        // stored as 12.5.
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        dbPath = dir.filePath(QStringLiteral("bar.sqlite"));
        QVERIFY(conn.openSqlite(dbPath, true));
        QVERIFY(conn.exec(QStringLiteral("PRAGMA synchronous = OFF"))); // a throw-away file
        {
            // The block closes the transaction before the bar opens its sources on the same
            // connection.
            vlt::db::WriteTransaction tx(conn);
            for (const char *sql : kSchema)
                QVERIFY2(conn.exec(QString::fromUtf8(sql)), qPrintable(conn.lastError()));
            QVERIFY(tx.commit());
        }

        frmContatti.setObjectName(QStringLiteral("frmContatti"));
        new QVBoxLayout(&frmContatti);
        txtID = bound<QLineEdit>(&frmContatti, "txtID", "IDContatto");
        txtNome = bound<QLineEdit>(&frmContatti, "txtNome", "Nome");
        txtNote = bound<QPlainTextEdit>(&frmContatti, "txtNote", "Note");
        // Three parts: the column stored, the lookup table, the column shown. Category 1 shows as
        // "Clienti" while the record keeps 1.
        cboCategoria = bound<QComboBox>(&frmContatti, "cboCategoria", "IDCategoria" + kSep + "Categorie" + kSep + "Descrizione");
        // The two further parts add a separator and a second shown column, so IT reads "Italia -
        // IT".
        cboPaese = bound<QComboBox>(&frmContatti, "cboPaese",
                                    "Sigla" + kSep + "Paesi" + kSep + "Nome" + kSep + " - " + kSep + "Sigla");
        txtImporto = bound<QLineEdit>(&frmContatti, "txtImporto", "Importo");
        chkAttivo = bound<QCheckBox>(&frmContatti, "chkAttivo", "Attivo");
        txtNascita = bound<QLineEdit>(&frmContatti, "txtNascita", "Nascita");
        txtCategoriaNome = bound<QLineEdit>(&frmContatti, "txtCategoriaNome", "IDCategoria" + kSep + "Descrizione");
        txtCategoriaNome->setReadOnly(true); // shows a column of another table

        frmVoci.setObjectName(QStringLiteral("frmVoci"));
        new QVBoxLayout(&frmVoci);
        txtIDVoce = bound<QLineEdit>(&frmVoci, "txtIDVoce", "IDVoce");
        txtTitolo = bound<QLineEdit>(&frmVoci, "txtTitolo", "Titolo");
        txtQuantita = bound<QLineEdit>(&frmVoci, "txtQuantita", "Quantita");
        cboCategoriaVoce = bound<QComboBox>(&frmVoci, "cboCategoriaVoce", "IDCategoria" + kSep + "Categorie" + kSep + "Descrizione");

        frmCategorie.setObjectName(QStringLiteral("frmCategorie"));
        new QVBoxLayout(&frmCategorie);
        fraCategorie = new QGroupBox(&frmCategorie);
        fraCategorie->setObjectName(QStringLiteral("fraCategorie"));
        frmCategorie.layout()->addWidget(fraCategorie);
        new QVBoxLayout(fraCategorie);
        txtIDCategoria = bound<QLineEdit>(fraCategorie, "txtIDCategoria", "IDCategoria");
        txtDescrizione = bound<QLineEdit>(fraCategorie, "txtDescrizione", "Descrizione");
        // Outside the frame: not bound to the frame's source.
        txtFuori = bound<QLineEdit>(&frmCategorie, "txtFuori", "Descrizione");

        bar.CambiaLingua(shareDir());
        record();
        // The handler is static, shared by every bar in the process: keep one Host alive at a
        // time, or the latest takes over the printing of the others.
        clsADONavigator::setPrintHandler([this](QWidget *w) {
            printed << w;
            return true;
        });
    }
    // The handler holds a pointer to this host, so it must go before the host does.
    ~Host() { clsADONavigator::setPrintHandler({}); }

    // Rows are ordered by Nome, not by key. The window's object name is the key under which the
    // source is later activated, found or removed.
    bool openContatti(const Filter &f = {}) {
        const bool ok = bar.AddFonteDati(conn, QStringLiteral("Contatti"), &frmContatti, QStringLiteral("Nome"), {}, {},
                                         {}, f);
        bar.SetFonteDatiAttiva(QStringLiteral("frmContatti"));
        return ok;
    }
    bool openVoci(const Filter &f = {}) {
        const bool ok = bar.AddFonteDati(conn, QStringLiteral("Voci"), &frmVoci, QStringLiteral("IDVoce"), {}, {}, {}, f);
        bar.SetFonteDatiAttiva(QStringLiteral("frmVoci"));
        return ok;
    }
    // Bound to the frame and not to its window, so the source's key is "fraCategorie" and only
    // controls inside the frame take part.
    bool openCategorie() {
        const bool ok =
            bar.AddFonteDati(conn, QStringLiteral("Categorie"), fraCategorie, QStringLiteral("IDCategoria"));
        bar.SetFonteDatiAttiva(QStringLiteral("fraCategorie"));
        return ok;
    }

    // One row as text, every column (for before/after comparisons).
    QStringList rows(const QString &table) {
        QStringList out;
        // Sorting by the first column, the key in these tables, keeps two snapshots comparable. A
        // table name cannot be a query parameter, hence the arg.
        vlt::db::Recordset rs = conn.query(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table));
        for (rs.MoveFirst(); !rs.isEOF(); rs.MoveNext()) {
            QStringList cells;
            // NULL gets its own mark so that it differs from an empty text: the third row of Voci
            // reads "3|Buste|7|<null>".
            for (int i = 0; i < rs.fieldCount(); ++i)
                cells << (rs.value(i).isNull() ? QStringLiteral("<null>") : rs.value(i).toString());
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    QVariant value(const QString &sql, const QVariantList &params = {}) { return conn.scalar(sql, params); }

    // Refuses a disabled button by name, so a wrong state shows up here. A failed check leaves
    // only this method; the test carries on, already marked as failed.
    void click(Pulsante p) {
        QVERIFY2(bar.button(p)->isEnabled(), qPrintable(chiavePulsante(p) + " is disabled"));
        bar.button(p)->trigger();
    }

    // Members are destroyed in reverse order, which matters here: the bar goes before the windows
    // and the connection it uses, and the connection closes before the folder with its file is
    // removed.
    QTemporaryDir dir;
    QString dbPath;
    vlt::db::Connection conn;
    QWidget frmContatti, frmVoci, frmCategorie;
    QGroupBox *fraCategorie = nullptr;
    // Owned by their windows or frame; never delete them here.
    QLineEdit *txtID, *txtNome, *txtImporto, *txtNascita, *txtCategoriaNome;
    QPlainTextEdit *txtNote;
    QComboBox *cboCategoria, *cboPaese, *cboCategoriaVoce;
    QCheckBox *chkAttivo;
    QLineEdit *txtIDVoce, *txtTitolo, *txtQuantita, *txtIDCategoria, *txtDescrizione, *txtFuori;
    Rekalon8_ML bar;
    QStringList events;
    QList<QWidget *> printed;

private:
    void record() {
        // The recorder takes no arguments, which Qt allows for signals that carry some, so one
        // form serves the cancellable events too. Being connected in the constructor, it notes an
        // event before a test's own handler runs.
        auto note = [this](const char *name) { return [this, name] { events << QString::fromLatin1(name); }; };
        QObject::connect(&bar, &Rekalon8_ML::OnCurrent, note("OnCurrent"));
        QObject::connect(&bar, &Rekalon8_ML::AfterCurrent, note("AfterCurrent"));
        // Logged without the "Event" ending, as is DeleteEvent below; expected lists must use the
        // short names.
        QObject::connect(&bar, &Rekalon8_ML::AddnewEvent, note("Addnew"));
        QObject::connect(&bar, &Rekalon8_ML::BeforeInsert, note("BeforeInsert"));
        QObject::connect(&bar, &Rekalon8_ML::AfterInsert, note("AfterInsert"));
        QObject::connect(&bar, &Rekalon8_ML::BeforeUpdate, note("BeforeUpdate"));
        QObject::connect(&bar, &Rekalon8_ML::AfterUpdate, note("AfterUpdate"));
        QObject::connect(&bar, &Rekalon8_ML::DeleteEvent, note("Delete"));
        QObject::connect(&bar, &Rekalon8_ML::BeforeDelConfirm, note("BeforeDelConfirm"));
        QObject::connect(&bar, &Rekalon8_ML::AfterDelConfirm, note("AfterDelConfirm"));
        QObject::connect(&bar, &Rekalon8_ML::AfterDelete, note("AfterDelete"));
        QObject::connect(&bar, &Rekalon8_ML::ValidateBeforeSave, note("ValidateBeforeSave"));
        QObject::connect(&bar, &Rekalon8_ML::Clone, note("Clone"));
        QObject::connect(&bar, &Rekalon8_ML::AfterAnnulla, note("AfterAnnulla"));
        QObject::connect(&bar, &Rekalon8_ML::ClickPrint, note("ClickPrint"));
    }
};

} // namespace host
