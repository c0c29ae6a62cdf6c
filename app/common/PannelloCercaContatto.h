#pragma once
// The contact search a recipients window lays over its list: the text is
// searched from the second letter typed (quietly) or with the search button
// (which tells a miss), the matches listed through the paged model; the
// chosen row's columns go to the window, which closes the panel.

#include "platform/db/SqlCondition.h"

#include <QGroupBox>
#include <functional>

class QAbstractProxyModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace vlt::db {
class Connection;
class PagedQueryModel;
} // namespace vlt::db

class PannelloCercaContatto : public QGroupBox {
    Q_OBJECT
public:
    // The search of a text; its first column is the contact's key (hidden),
    // its second the name (the sort).
    using Ricerca = std::function<vlt::db::SqlCondition(const QString &testo)>;
    // titoli, when given, shows the results with its column titles.
    PannelloCercaContatto(vlt::db::Connection &conn, Ricerca ricerca, QAbstractProxyModel *titoli = nullptr,
                          QWidget *parent = nullptr);

    void CambiaLingua();
    // Ready for typing.
    void Apri();
    // Empties the text and the results.
    void Svuota();
    void cmdCerca_Click();
    // The current row (the first without one) goes out as Scelto.
    void cmdSeleziona_Click();

    QLabel *lblTestoDaCercare;
    QLineEdit *txtTestoDaCercare;
    QPushButton *cmdCerca, *cmdSeleziona, *cmdAnnullaCerca;
    QTableView *lstvRisultati;

signals:
    // The chosen row's columns, a Null as an empty text.
    void Scelto(const QStringList &colonne);
    void Annullato();

private:
    void CercaCliente(const QString &testo, bool avvisaSeVuoto);

    vlt::db::PagedQueryModel *m_risultati;
    QAbstractProxyModel *m_titoli;
    Ricerca m_ricerca;
};
