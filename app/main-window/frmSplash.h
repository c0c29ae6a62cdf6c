#pragma once
// The window shown while the program starts.

#include <QWidget>

class QLabel;
class QProgressBar;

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
    // at once: the start's work runs on this thread.
    void MostraAvanzamento(const QString &testo, int fatti, int totale);

private:
    void Form_Load();
};
