#pragma once
// The notice that the barcode font is missing: why it is needed and a link to
// the help page on installing a font. It stays above other windows until it
// is closed; the caller shows it after finding the font missing.

#include <QDialog>
#include <QUrl>

class QLabel;
class QPushButton;

namespace vlt::print {

// The help page on installing a font, on the program's web site.
QUrl IndirizzoIstruzioniFont(const QString &sito);

class frmFontNonIstallato : public QDialog {
    Q_OBJECT
public:
    explicit frmFontNonIstallato(QWidget *parent = nullptr);

    void CambiaLingua();
    void lblIstruzioni_Click();
    void cmdOK_Click();

    QLabel *Picture1 = nullptr;
    QLabel *lblMessaggio = nullptr;
    QLabel *lblIstruzioniVista = nullptr;
    QPushButton *cmdOK = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace vlt::print
