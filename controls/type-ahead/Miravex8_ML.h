#pragma once
// The type-ahead select box: a single-line box with a drop-down list of the
// rows of one table whose search expression begins with the typed letters.
// Once enough letters are typed the list drops down over the host's other
// widgets, the box is completed with the first row, and the key of the row
// finally chosen reaches the host as SelectedElement; a text that matches
// nothing offers to create a new element (NewElement).
//
// The control reports its own errors in message boxes (title "FS01") and
// never throws into the host.

#include <QColor>
#include <QVariantList>
#include <QWidget>

class QLineEdit;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace vlt::db {
class Connection;
class Recordset;
} // namespace vlt::db

namespace vlt::miravex {

class Miravex8_ML : public QWidget {
    Q_OBJECT
public:
    explicit Miravex8_ML(QWidget *parent = nullptr);
    ~Miravex8_ML() override;

    // Set-up: the first field is the key, the second the text the box shows;
    // further fields are extra columns. Height, when given, is the box's.
    void Init_class(const QString &fields, const QString &table, const QString &searchField, int height = 0);
    void setConnection(db::Connection &connection) { m_connection = &connection; }
    void CambiaLingua(const QString &percorsoFileLingua);

    // Puts a text into the box without searching and without events.
    void InsertInTextbox(const QString &value);
    QString GetText() const;

    QTreeWidget *ListView() const { return m_initialised ? lstvElenco : nullptr; }
    QLineEdit *TextBox() const { return m_initialised ? txtCasellaIns : nullptr; }

    QString Fields() const { return m_fields; }
    void setFields(const QString &v) { m_fields = v; }
    QString Table() const { return m_table; }
    void setTable(const QString &v) { m_table = v; }
    QString SearchField() const { return m_searchField; }
    void setSearchField(const QString &v) { m_searchField = v; }
    QString InitText() const { return m_initText; }
    void setInitText(const QString &v) { m_initText = v; }
    int NumLettereMinimoPerRicerca() const { return m_minLetters; }
    void setNumLettereMinimoPerRicerca(int v) { m_minLetters = v; }
    // Which column a choice copies into the box: 1 the row's text, n > 1
    // column n, 0 or less nothing.
    void setMainColumn(int v) { m_mainColumn = v - 1; }
    // The list drops down twice as wide as the box when this is wider.
    int ListviewWidht() const { return m_listviewWidth; }
    void setListviewWidht(int v) { m_listviewWidth = v; }
    // Height of the box with the drop-down open (the list fills the rest).
    int AltezzaEstesa() const { return m_altezzaEstesa; }
    void setAltezzaEstesa(int v) { m_altezzaEstesa = v; }
    // At most this many rows are listed; typing on narrows them.
    int MaxRighe() const { return m_maxRows; }
    void setMaxRighe(int v) { m_maxRows = v; }
    // Only rows that also meet this condition are listed (values bound).
    void setCondition(const QString &sql, const QVariantList &values) {
        m_condition = sql;
        m_conditionValues = values;
    }

    QColor CasellaAttivaBackColor() const { return m_activeColour; }
    void setCasellaAttivaBackColor(const QColor &c) { m_activeColour = c; }
    QColor CasellaInattivaBackColor() const { return m_inactiveColour; }
    void setCasellaInattivaBackColor(const QColor &c);
    QColor ListaBackColor() const { return m_listColour; }
    void setListaBackColor(const QColor &c) { m_listColour = c; }

    QString ChiaveSelezionata() const { return m_chiave; }
    bool ElencoAperto() const;
    // After a choice a host may move the focus on only while the focus is
    // the control's: in its box or list, or just handed on by its Enter. A
    // user who left the box by Tab, Shift+Tab or a click keeps the control he
    // went to.
    bool PuoSpostareIlFuoco() const;
    // The focus on to the host's next stop after the box, as Tab takes it.
    void focusAfterControl();

signals:
    void NewElement(const QString &protoItem);
    void SelectedElement(const QString &primaryKey);
    void DeselectElement();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void txtCasellaIns_GotFocus();
    void txtCasellaIns_KeyPress(int keyCode);
    void removeSelection();
    bool txtCasellaIns_Validate(); // false: the focus goes back to the box
    void txtCasellaIns_LostFocus();
    void lstvElenco_GotFocus();
    void lstvElenco_LostFocus();
    void lstvElenco_Choose();
    void lstvElenco_KeyPress(int keyCode);
    void Timer1_Timer();
    void ExitFocus();

    void RiempiListViewConIniziali(QLineEdit *typed, int &keyCode);
    bool RiempiListView(db::Recordset &rs);
    void chooseRow(QTreeWidgetItem *item);
    QString chosenText(QTreeWidgetItem *item) const;
    void setOpen(bool open);
    void placeList();
    void annunciaSuggerimenti();
    void paintBoxes(const QColor &c);
    bool ours(QWidget *w) const;
    void errorBox(const QString &where, int number, const QString &description);
    void askedForNew(const QString &text);

    QLineEdit *txtCasellaIns = nullptr;
    QLineEdit *txtTestoDigitato = nullptr;
    QTreeWidget *lstvElenco = nullptr;
    QTimer *Timer1 = nullptr;

    db::Connection *m_connection = nullptr;
    QString m_fields, m_table, m_searchField, m_initText, m_chiave;
    int m_minLetters = 0;
    int m_mainColumn = 0;
    int m_listviewWidth = 0;
    int m_altezzaEstesa = 120;
    int m_maxRows = 200;
    QString m_condition;
    QVariantList m_conditionValues;
    bool m_open = false;
    bool m_passaggioALista = false;
    bool m_initialised = false;
    bool m_refocusing = false;
    bool m_validating = false;
    bool m_lasciataConInvio = false;
    // The name the host put in the box for the element it made on NewElement.
    QString m_nuovoElemento;
    QString m_chiestoPer;           // the text the no-match question was last asked for
    bool m_ricercaRipetuta = false; // the box's text searched again as it gets the focus
    QColor m_activeColour{0xC0, 0xFF, 0xFF};
    QColor m_inactiveColour{0xD8, 0xE4, 0xF8};
    QColor m_listColour{0xDF, 0xFF, 0xDF};
};

} // namespace vlt::miravex
