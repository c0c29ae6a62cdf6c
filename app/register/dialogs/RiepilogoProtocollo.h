#pragma once
// The read-only summary of one register entry that the possible-duplicate
// dialog and the cancellation dialog carry: number, dates, types, subject,
// main contact with address, notes, case file, registering user, sector, the
// further senders or recipients and the files of the entry's folder.

#include <QHash>
#include <QIcon>
#include <QStringList>
#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace vlt::db {
class Connection;
}

class RiepilogoProtocollo : public QWidget {
    Q_OBJECT
public:
    // The two hosts differ in a few captions and in the address row.
    enum class Ospite { Duplicato, Annullamento };
    RiepilogoProtocollo(vlt::db::Connection &conn, Ospite ospite, QWidget *parent = nullptr);

    // Fills the whole panel for that entry; reports nothing to the caller.
    void VisualizzaDettagliProtocollo(qint64 IDProtocollo);
    // Lists the files of that folder of the documents root.
    void ShowFile(const QString &cartella);
    // The file names of one folder; icons of new extension keys are kept.
    // False after the error box when the folder cannot be read.
    bool ListFiles(const QString &percorso, QStringList *nomi);
    // "Attributes" (letters, "H" for hidden), "Size", "Type",
    // "DateLastModified" of a file, as text; "" and the error box when the
    // file is gone.
    QString GetFileAttribute(const QString &percorso, const QString &proprieta);

    bool entrata() const { return m_entrata; }
    bool trovato() const { return m_trovato; }
    QString IDProtocollo() const;
    void CambiaLingua();

    // Controls, named as the entry windows name them.
    QGroupBox *fraProtocolloCont = nullptr;
    QLineEdit *txtIDProtocollo = nullptr;
    QLineEdit *txtNumProtocollo = nullptr, *txtDataProtocollo = nullptr, *txtTipoCorrispondenza = nullptr,
              *txtTipiDocumento = nullptr, *txtDataDocumento = nullptr, *txtOggetto = nullptr,
              *txtMittenteDestinatario = nullptr, *txtIndirizzo = nullptr, *txtComune = nullptr,
              *txtCap = nullptr, *txtProvincia = nullptr, *txtFrazione = nullptr, *txtNazione = nullptr,
              *txtPratica = nullptr;
    QPlainTextEdit *txtNote = nullptr;
    QLabel *lblUtente = nullptr, *lblSettore = nullptr, *lblMittenteDestinatario = nullptr,
           *lblFileAssociati = nullptr;
    QRadioButton *optEntrata = nullptr, *optUscita = nullptr;
    QTreeWidget *lstvDestinatari = nullptr;
    QTreeWidget *listViewFiles = nullptr;

signals:
    // The direction is known (the duplicate dialog words its message by it).
    void DirezioneLetta(bool entrata);

private:
    void listViewFiles_DblClick(QTreeWidgetItem *item);
    QLabel *etichetta(const char *key, const char *progetto);

    vlt::db::Connection &m_conn;
    Ospite m_ospite;
    QStackedWidget *m_indirizzoODestinatari = nullptr;
    QHash<QString, QIcon> imgListIconSmall;
    QList<QPair<QLabel *, QByteArray>> m_etichette;
    QLabel *m_lblProvincia = nullptr;
    QLabel *m_lblFrazione = nullptr;
    bool m_entrata = false;
    bool m_trovato = false;
};
