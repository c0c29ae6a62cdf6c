#pragma once
// The record navigation bar: a toolbar (first, previous, record box, next,
// last, new, modify, save, delete, cancel, duplicate, print) over one or more
// data sources, each a clsADONavigator binding a container's controls to a
// table. The active source's events reach the host as the bar's signals, in
// the order below; hosts connect them directly (the cancellable ones carry a
// flag a handler may set and never clears).

#include "controls/record-bar/ButtonStates.h"
#include "controls/record-bar/RekalonExport.h"
#include "controls/record-bar/clsADONavigator.h"

#include <QMap>
#include <QPointer>
#include <QWidget>
#include <memory>

class QAction;
class QComboBox;
class QLineEdit;
class QToolBar;

namespace vlt::rekalon {

// The list on show beside the bar: its rows are the records the bar walks
// and its current row is the record shown (rows of its whole result, from 0).
struct ListaMostrata {
    std::function<int(bool contaTutte)> righe;      // its rows (all of them counted first, when asked)
    std::function<int()> corrente;                  // its current row, -1: none
    std::function<QVariant(int)> chiave;            // a row's key
    std::function<void(int)> rendiCorrente;         // makes a row current (-1: none)
    std::function<int(const QVariant &)> rigaDi;    // the row of a key among those shown, -1: none
    std::function<int()> primaMostrata;             // the first row shown, -1: none
    std::function<bool(const QVariant &)> contiene; // its result holds the key (on a row not shown)
    std::function<bool()> contoIntero;              // its row count is the whole result's
    std::function<void()> rileggi;                  // reads its rows again as the host fills it
    std::function<bool()> lettaInParte;             // a read of its rows failed part way
};

class REKALON_EXPORT Rekalon8_ML : public QWidget {
    Q_OBJECT
public:
    explicit Rekalon8_ML(QWidget *parent = nullptr);
    ~Rekalon8_ML() override;

    // Permissions of the host; each sets its buttons at once.
    void setNuovoEnabled(bool v);
    void setModificaEnabled(bool v);
    void setEliminaEnabled(bool v);
    void setDuplicaEnabled(bool v);
    void setTastiScorrimentoEnabled(bool v);
    void setConsultazioneEnabled(bool v);
    bool NuovoEnabled() const { return m_permessi.nuovo; }
    bool ModificaEnabled() const { return m_permessi.modifica; }
    bool EliminaEnabled() const { return m_permessi.elimina; }
    bool DuplicaEnabled() const { return m_permessi.duplica; }
    bool TastiScorrimentoEnabled() const { return m_permessi.tastiScorrimento; }
    bool ConsultazioneEnabled() const { return m_permessi.consultazione; }

    // Stored, handed to the active source and to every source added later.
    void setMessaggioConfermaNuovoDisabilitato(bool v);
    void setMessaggioConfermaClonaDisabilitato(bool v);
    void setMessaggioConfermaEliminaDisabilitato(bool v);
    bool MessaggioConfermaNuovoDisabilitato() const { return m_msgNuovo; }
    bool MessaggioConfermaClonaDisabilitato() const { return m_msgClona; }
    bool MessaggioConfermaEliminaDisabilitato() const { return m_msgElimina; }
    void setInitCharTag(const QString &marker);
    QString InitCharTag() const { return m_initCharTag; }
    void setTipoDatabase(int v);
    int TipoDatabase() const { return m_tipoDatabase; }

    QString ContenitoreName() const { return m_contenitoreName; }
    int State() const;          // of the active source; 0 when there is none
    QString Condizione() const; // the active source's filter text
    // The bar's own "Enabled" (QWidget's setEnabled stays Qt's).
    void setBarEnabled(bool abilitata);

    // Data sources, keyed by the container's objectName + secondaParte
    // (letter case ignored). A multi-line box with the property vltCrLf set
    // stores its lines joined by CR LF.
    bool AddFonteDati(db::Connection &theConnection, const QString &tableName, QWidget *container,
                      const QString &orderField, const QStringList &arrayOfLink = {},
                      const QString &secondaParteDelNomeControllo = {}, const QString &initCharOfTag = {},
                      const Filter &condizione = {});
    void SetFonteDatiAttiva(const QString &containerName);
    // False when the user cancels, or when the save the user asked for failed
    // (the source then stays, still editing).
    bool RemoveFonteDati(const QString &containerName);
    std::shared_ptr<clsADONavigator> FonteDati() const { return m_attiva; }
    std::shared_ptr<clsADONavigator> fonte(const QString &key) const;

    // Lookup combos across loaded windows.
    void ClearLoadedFormsSet();
    void AddInLoadedFormsSet(QWidget *frm);
    void SincronizzaTabelleCombo(QComboBox *combo);
    void UpdateCombo();
    void RefreshCombo(const QString &contenitore, QComboBox *cmb);

    // Commands on the active source.
    void Addnew();
    void Update();
    void Edit();
    void Delete();
    void MoveTo(const QString &primaryKey);
    void ImpostaCondizione(const Filter &condizione);
    void Annulla();

    void CambiaLingua(const QString &percorsoFileLingua);
    // Runs inside every save's transaction, for every source of the bar.
    void setSaveHook(SaveHook hook);
    // Gives every source's new row its key under the save's lock.
    void setNewKeyHook(NewKeyHook hook);
    // Deletes what goes with a row inside the row's delete transaction.
    void setDeleteHook(DeleteHook hook);
    // The rows of the sources bound to `table` are written and deleted by the
    // host (see RowWriter).
    void setRowWriter(const QString &table, RowWriter w, RowDeleter d);
    // How long every source's save waits for its turn to write.
    void setSaveWaitMs(int ms);
    int SaveWaitMs() const { return m_saveWaitMs; }
    // Called when a source's save was refused or failed, before the reason is shown.
    void setSaveFailedHandler(std::function<void()> f);
    void AggiornaStatoPulsanti();

    // The bar follows a list on show: its moves walk the list's rows, its
    // position and count are the list's, and with no row on show no record
    // is shown and the commands on the record shown are off.
    void seguiLista(ListaMostrata lista);
    bool segueLista() const { return bool(m_lista.righe); }
    // The list was filled again: the record shown is its current row, or
    // else its first row shown, or none.
    void ListaCambiata();
    // Sources whose opening could not read (the database did not answer)
    // are opened again; their section is shown again or read anew.
    void RileggiSeNonLetta();
    // The user made another row of the list current (mouse, keys).
    void RigaScelta(int riga);

    // Parts of the bar (tests, layout).
    QToolBar *toolbar() const { return m_toolbar; }
    QLineEdit *recordBox() const { return m_txtNumRec; }
    QAction *button(Pulsante p) const { return m_buttons[size_t(p)]; }
    QString testoPosizione();

signals:
    void OnCurrent();
    void AfterCurrent();
    void AddnewEvent(QWidget *contenitoreControlli);
    void BeforeInsert(bool *cancel);
    void AfterInsert();
    void BeforeUpdate();
    void AfterUpdate();
    void DeleteEvent();
    void BeforeDelConfirm(bool *cancel);
    void AfterDelConfirm();
    void AfterDelete();
    void ValidateBeforeSave(bool *cancel);
    void Clone(QWidget *contenitoreControlli);
    void AfterAnnulla();
    void ClickPrint(bool *cancel);

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override;
    void changeEvent(QEvent *ev) override;

private:
    // The record box shows the active source's position once it is known.
    void spegniMosseSuRigaUnica();
    void mostraPosizione(const std::shared_ptr<clsADONavigator> &e);
    struct Source {
        QString key;
        std::shared_ptr<clsADONavigator> engine;
    };
    void activate(const std::shared_ptr<clsADONavigator> &engine);
    void ToolbarMoveRecord_ButtonClick(QAction *action);
    // After a command pressed from the keyboard: the focus where the work
    // goes on, never passed on to the next button.
    void fuocoDopoComando();
    void txtNumRec_Enter();
    void refillCombo(QComboBox *combo, const QString &sourceKey);
    void applySize();
    void errorReport(const QString &location, const QString &description);
    // The row of the list that is the record shown, -1 when the record
    // shown is not the list's current row (the engine's own state then).
    int rigaMostrata() const;
    // Makes a row of the list current and shows it; diga: say so when the
    // record of the row was deleted meanwhile. False when the row was not
    // reached.
    // rileggiRecord: the record is read again when it is the one shown.
    bool vaiARiga(int riga, bool diga = true, bool rileggiRecord = false);
    // The list's rows, or the bar's keys, were read only in part.
    bool lettaInParte();
    // A move the list could not make as its rows were read only in part.
    void dettaLetturaInParte();
    void seguiRecordMostrato();
    // Another computer deleted the record shown, or a row the clerk moved
    // to: the list is read again and the bar shows a row of it.
    void rigaScomparsa(const QVariant &chiave);
    void installaRigaScomparsa(clsADONavigator *e);

    QToolBar *m_toolbar = nullptr;
    QLineEdit *m_txtNumRec = nullptr;
    std::array<QAction *, NumeroPulsanti> m_buttons{};
    QList<QAction *> m_separators;

    QMap<QString, Source> m_fonti; // lower-case key
    std::shared_ptr<clsADONavigator> m_attiva;
    QList<QPair<QString, QPointer<QWidget>>> m_loadedForms;
    Permessi m_permessi;
    bool m_msgNuovo = false;
    bool m_msgClona = false;
    bool m_msgElimina = false;
    QString m_initCharTag;
    int m_tipoDatabase = 0;
    QString m_contenitoreName;
    SaveHook m_saveHook;
    NewKeyHook m_newKeyHook;
    DeleteHook m_deleteHook;
    QString m_rowWriterTable;
    RowWriter m_rowWriter;
    RowDeleter m_rowDeleter;
    int m_saveWaitMs = 30000;
    std::function<void()> m_saveFailed;
    ListaMostrata m_lista;
    bool m_muoveLista = false;        // the bar itself is moving the list's current row
    int m_rigaDopoScomparsa = -1;     // the row to show once the list is read again after a row left it
    bool m_chiaviDanneggiate = false; // a source's keys met a damaged database (kept across sources)
};

// Keeps a lookup combo to the linked table's rows that meet the condition
// (over the linked table's columns, values bound); an empty one lists all.
REKALON_EXPORT void setLookupFilter(QComboBox *combo, const Filter &condition);

} // namespace vlt::rekalon
