#pragma once
// The main window: the frame in which the section windows run after login.

#include <QMainWindow>

class QStackedWidget;

class mdiFrmPrincipale : public QMainWindow {
    Q_OBJECT
public:
    explicit mdiFrmPrincipale(QWidget *parent = nullptr);
    QStackedWidget *sezioni() const { return m_sezioni; }

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    QStackedWidget *m_sezioni = nullptr;
};
