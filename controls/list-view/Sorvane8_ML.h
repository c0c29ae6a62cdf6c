#pragma once
// The list control: the rows of a query shown page by page (or all of them)
// in a table, with a paging bar below it and a panel of tools above it (find,
// column statistics, spreadsheet export). It reads only the rows it shows
// through the paged model, remembers its page mode and column widths per user,
// and reports its own failures in message boxes; nothing it does throws into
// the host.

#include "controls/list-view/ListRowsModel.h"
#include "controls/list-view/clsColonna.h"
#include "platform/db/Connection.h"
#include "platform/db/PagedQueryModel.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QModelIndex>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableView;
class QToolButton;

namespace vlt::sorvane {

// Rows that fit in a list (all sizes in twips): rowHeight 0 when the list
// holds no row; columnsWidth the sum of the column widths.
int RigheVisibiliPer(int listHeight, int listWidth, int rowHeight, int columnCount, int columnsWidth);

class Sorvane8_ML : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Query READ Query WRITE setQuery)
    Q_PROPERTY(bool Paged READ Paged WRITE setPaged)
    Q_PROPERTY(int AbsolutePage READ AbsolutePage WRITE setAbsolutePage)
    Q_PROPERTY(bool IntestazioneVisibile READ IntestazioneVisibile WRITE setIntestazioneVisibile)
public:
    explicit Sorvane8_ML(QWidget *parent = nullptr);
    ~Sorvane8_ML() override;

    // rst: the rows to show, a SELECT (no ORDER BY) on the host's connection
    // whose first field is the row key; every later field is one column.
    bool setRst(db::Connection &conn, const QString &select, const QVariantList &values = {});
    db::PagedQueryModel *rst() const { return m_rst.get(); }

    collColonne &Columns() { return *m_columns; }
    // clsColonna of the column shown for field k (1 = first shown column).
    clsColonna *Columns(int k) { return m_columns->Item(k); }
    QTableView *ListView() const { return m_listViewSet ? lstv : nullptr; }
    QList<QIcon> ImageList() const { return m_imageList; }
    // names: what each picture means, heard in place of the icon column's number.
    void setImageList(const QList<QIcon> &icons, const QStringList &names = {}) {
        m_imageList = icons;
        m_imageNames = names;
    }

    bool IntestazioneVisibile() const;
    void setIntestazioneVisibile(bool visible);
    int ColonnaIndiceImmagine() const { return m_colonnaIndiceImmagine; }
    void setColonnaIndiceImmagine(int v);
    bool Paged() const { return m_paged; }
    void setPaged(bool v);
    int PageSize() const { return m_pageSize; }
    void setPageSize(int v);
    int AbsolutePage() const { return m_absolutePage; }
    void setAbsolutePage(int v) { m_absolutePage = v; }
    bool CheckBoxes() const { return m_checkBoxes; }
    void setCheckBoxes(bool v);
    QString Query() const { return m_query; }
    void setQuery(const QString &q);
    // The connection Init_class opens Query on, and the one the probe checks.
    void setDBConnection(db::Connection *conn);
    // Results of more rows than this show their first rows at once and are
    // counted in the background; the count and the pages follow (0: never).
    void setCountLaterFrom(int rows) { m_countLaterFrom = rows; }
    // That count stops past this many rows (0: it counts them all): "more
    // than" so many, the rest counted once the user goes past them.
    void setCountCap(int rows) { m_countCap = rows; }

    void Init_class(const QString &AppTitle = {}, bool NonMemorizzareDimensioni = false);
    void PopulateList();
    // A row the host has just added on the list's connection, shown first
    // without reading the list again when its rows tell nothing else
    // changed (db::PagedQueryModel::takeOwnInsert); false: fill it again.
    bool showInsertedRow(const QVariant &key);
    // The same for a row the host has just changed, shown where it is
    // (db::PagedQueryModel::takeOwnUpdate).
    bool showUpdatedRow(const QVariant &key);
    void MoveToLastPage();
    void MoveToFirstPage();
    void MoveToNextPage();
    void MoveToPreviousPage();
    void GoToPage(int Page);
    // The row of the whole result that is the list's current one (-1:
    // none), and making a row current (-1: none), its page shown first.
    int RigaCorrente() const;
    void RendiCorrente(int row);
    void CambiaLingua(const QString &PercorsoFileLingua);

    // The paging state the bar shows (tests, hosts).
    int PageCount() const;
    int RecordCount() const;
    int RigheVisibili() const;
    // The height that shows this many whole rows under the titles, with room
    // for a horizontal scroll bar and the paging bar.
    int heightForRows(int rows) const;
    // The list never gets less height than heightForRows(rows), as its
    // titles and rows grow with its font.
    void setMinimumRows(int rows);
    ListRowsModel *righe() const { return m_rows; }

    // Children, by the names the host and the tests know them by.
    QFrame *pctIntestazione = nullptr;
    QLabel *pctEstendi = nullptr;
    QLabel *pctNascondi = nullptr;
    QTableView *lstv = nullptr;
    QFrame *fraPaginazione = nullptr;
    QLabel *Label1 = nullptr;
    QComboBox *cmbCercaIn = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *txtRicerca = nullptr;
    QToolButton *cmdTrova = nullptr;
    QToolButton *cmdSomma = nullptr;
    QToolButton *cmdEsportaInExcel = nullptr;
    QRadioButton *optTutti = nullptr;
    QRadioButton *optSelezionati = nullptr;
    QLabel *lblNumRecord = nullptr;
    QLabel *lblPagine = nullptr;
    QLabel *lblPag[8] = {};
    QLabel *imgPrimaPagina = nullptr;
    QLabel *imgPrecedente = nullptr;
    QLabel *imgSuccessiva = nullptr;
    QLabel *imgUltimaPagina = nullptr;
    QLabel *lblCaricatutti = nullptr;
    QLabel *lblPaginaRisultati = nullptr;

    // User actions, as the children's handlers run them.
    void lblPag_Click(int Index);
    void imgPrimaPagina_Click();
    void imgUltimaPagina_Click();
    void lblCaricatutti_Click();
    void lblPaginaRisultati_Click();
    void pctEstendi_Click();
    void pctNascondi_Click();
    void cmdTrova_Click();
    void cmdSomma_Click();
    void cmdEsportaInExcel_Click();
    void lstv_ColumnClick(int column);
    void EliminaRigheSelezionate();
    // Writes page mode and column widths to the per-user store.
    void MemorizzaImpostazioni();

signals:
    void DoubleClickListItem(const QModelIndex &Item);
    void ClickListItem(const QModelIndex &Item);
    void PopulatedList();
    // The current row changed (the row of the whole result, -1: none), by
    // the mouse, the keys or RendiCorrente.
    void RigaCorrenteCambiata(int row);
    // The background count of the rows landed: the count and the pages now
    // say it (what follows the list, a record bar, says it too).
    void ConteggioArrivato();
    // A property was written (the container's "property changed").
    void PropertyChanged(const QString &name);

protected:
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void buildChildren();
    // The rows shown again once take() has taken the host's own row.
    bool showOwnRow(const std::function<bool()> &take);
    void UserControl_Resize();
    void RiempiListView(int pageSize, int *absolutePage);
    void RiempiComboConIntestazioniListView();
    void Paginazione();
    void PaginazioneIndietro();
    void placeLinks(int *w, int *top);
    void showPrevious(bool arrows, int T);
    // The rows read before leave the screen for the current ones.
    void releaseShownRows();
    void finishBar(int P, int N, int T, bool offerPaged);
    // again false: a bad index already reported for these rows is not
    // reported a second time (the rows are checked again when a count comes).
    void CaricaIcone(bool again = true);
    void loadAll();
    bool ConnessioneAttiva();
    void applyBackground();
    void refill(int page, bool backward);
    void highlight(int index);
    bool rstOpen() const;
    void newRst(db::Connection &conn);
    void countCame();
    void countNow();
    QString settingsApp() const;
    // Runs a step, showing the location's error box for what it throws.
    void guarded(const QString &location, const std::function<void()> &step);
    void errore(const QString &location, int number, const QString &description, bool newline = true);
    bool toldAsDatabaseFailure(const QString &description, const QString &details);
    void report(const QString &description, const QString &details);
    // The count line of rows that could not all be read: never a count
    // that reads as the whole result, even once the box was told before.
    void sayNotRead();
    // The last failed read of the rows, told as the database's failure or
    // as this list's own.
    void tellReadFailure();

    int tw(int twips) const; // twips to pixels
    int twOf(int px) const;  // pixels to twips
    // A column's first width in pixels from its width in twips; sample is the
    // shown text of a usual value it must leave whole (empty: none).
    int columnWidth(int section, int twips, int tipoCampo, const QString &sample) const;
    // The widths the descriptors, the settings or the user gave, taken as
    // the columns' own; then the room the list has beyond them shared among
    // its text columns.
    void takeOwnWidths();
    void shareEmptyWidth();
    void place(QWidget *w, int left, int top, int width, int height);

    std::unique_ptr<db::PagedQueryModel> m_rst;
    std::unique_ptr<db::PagedQueryModel> m_shownRst; // on screen while m_rst reads its first rows
    std::unique_ptr<db::PagedQueryModel> m_queryRst; // opened from Query
    std::unique_ptr<collColonne> m_columns;
    ListRowsModel *m_rows = nullptr;
    db::Connection *m_dbConnection = nullptr;
    QList<QIcon> m_imageList;
    QStringList m_imageNames;
    int m_colonnaIndiceImmagine = 0;
    bool m_iconErrorShown = false; // for the rows shown now
    bool m_paged = false;
    int m_pageSize = 0;
    int m_absolutePage = 0;
    int m_rstPageSize = 10; // the page size the last fill applied
    bool m_checkBoxes = false;
    QString m_query;
    QString m_appTitle;
    bool m_nonMemorizzareDimensioni = false;
    bool m_listViewSet = false;
    bool m_sortAscending = true; // the list's one sort direction, flipped by every header click
    bool m_inLayout = false;
    QHash<QObject *, std::function<void()>> m_clicks; // the clickable labels and pictures
    bool m_rstFresh = false;                          // rows handed over and not yet shown
    bool m_widthsApplied = false;                     // the descriptors' widths were set since Init_class
    int m_widthsCount = 0;
    QList<int> m_ownWidths; // the columns' widths before the empty room is shared
    bool m_sharing = false; // the list itself resizes its columns
    int m_countLaterFrom = 0;
    int m_countCap = 0;
    int m_minimumRows = 0;
};

} // namespace vlt::sorvane
