#pragma once
// The main window: the frame in which the section windows run after login.

#include "platform/db/Connection.h"

#include <QMainWindow>

class QStackedWidget;

class mdiFrmPrincipale : public QMainWindow {
    Q_OBJECT
public:
    explicit mdiFrmPrincipale(vlt::db::Connection &conn, QWidget *parent = nullptr);
    vlt::db::Connection &connessione() const { return m_conn; }
    QStackedWidget *sezioni() const { return m_sezioni; }

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    vlt::db::Connection &m_conn;
    QStackedWidget *m_sezioni = nullptr;
};
