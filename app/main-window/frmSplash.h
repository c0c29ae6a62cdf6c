#pragma once
// The window shown while the program starts.

#include <QWidget>

class QLabel;
class QProgressBar;
class QTimer;

class frmSplash : public QWidget {
    Q_OBJECT
public:
    explicit frmSplash(QWidget *parent = nullptr);
    QLabel *imgLogo = nullptr;
    QLabel *lblVersione = nullptr;
    QLabel *lblSitoWeb = nullptr;
    // The line of a long start's work (the database upgrade) and its bar;
    // hidden until there is something to say.
    QLabel *lblAvanzamento = nullptr;
    QProgressBar *prgAvanzamento = nullptr;
    void imgLogo_Click();
    // Shows the line and fatti of totale (no bar when totale is 0), painted
    // at once. A step that goes on past kAttesaOccupato ms turns the bar into
    // a busy bar, until the next call.
    void MostraAvanzamento(const QString &testo, int fatti, int totale);
    static constexpr int kAttesaOccupato = 1000;
    QTimer *tmrOccupato = nullptr;

private:
    void Form_Load();
};
