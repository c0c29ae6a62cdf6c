/*
 * Builds a read-only panel for one register entry and lists the files in the entry's folder. The
 * constructor makes the widgets once, then sets captions and list headers.
 * VisualizzaDettagliProtocollo() later reads the entry, signals its direction, chooses between the
 * address page and the recipients list, and hands the folder name to ShowFile(). ShowFile() takes
 * the names from ListFiles(), which also fills the icon cache the rows draw from, and the details
 * from GetFileAttribute(). The full path stored in a row is what a double click opens.
 */
#include "app/register/dialogs/RiepilogoProtocollo.h"
#include "app/common/FormLayer.h"

#include "app/register/dialogs/DatiRiepilogoProtocollo.h"
#include "core/files/ShellOpen.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/Connection.h"
#include "platform/dialogs/Dialogs.h"

#include <QDateTime>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QLineEdit *box(QWidget *parent, const char *name) {
    auto *b = new QLineEdit(parent);
    b->setObjectName(QLatin1String(name));
    b->setReadOnly(true);
    return b;
}

// A label above its box, which screen readers hear by it.
QWidget *campo(QLabel *etichetta, QWidget *controllo) {
    // CambiaLingua() follows this buddy link to give the control its accessible name, so a field
    // built without campo() or setBuddy() would get none there.
    etichetta->setBuddy(controllo);
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(1);
    v->addWidget(etichetta);
    v->addWidget(controllo);
    return w;
}

// Both callers report under the same number, 53; the place and the description tell a missing
// folder from a missing file.
void erroreFile(const char *luogo, const QString &descrizione) {
    MostraErrore(QString::fromLatin1(luogo), 53, descrizione);
}

} // namespace

RiepilogoProtocollo::RiepilogoProtocollo(vlt::db::Connection &conn, Ospite ospite, QWidget *parent)
    : QWidget(parent), m_conn(conn), m_ospite(ospite) {
    const bool annullamento = ospite == Ospite::Annullamento;
    fraProtocolloCont = new QGroupBox(this);
    fraProtocolloCont->setObjectName(QStringLiteral("fraProtocolloCont"));
    txtIDProtocollo = box(fraProtocolloCont, "txtIDProtocollo");
    // Never shown: it holds the entry's key as text, and IDProtocollo() reads it back from here.
    txtIDProtocollo->hide();
    txtNumProtocollo = box(fraProtocolloCont, "txtNumProtocollo");
    txtDataProtocollo = box(fraProtocolloCont, "txtDataProtocollo");
    txtTipoCorrispondenza = box(fraProtocolloCont, "txtTipoCorrispondenza");
    txtTipiDocumento = box(fraProtocolloCont, "txtTipiDocumento");
    txtDataDocumento = box(fraProtocolloCont, "txtDataDocumento");
    txtOggetto = box(fraProtocolloCont, "txtOggetto");
    txtPratica = box(fraProtocolloCont, "txtPratica");
    for (QLineEdit *b : {txtNumProtocollo, txtDataProtocollo, txtDataDocumento})
        b->setMinimumWidth(95);
    txtNote = new QPlainTextEdit(fraProtocolloCont);
    txtNote->setObjectName(QStringLiteral("txtNote"));
    txtNote->setReadOnly(true);
    txtNote->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtNote->setMinimumHeight(44);
    txtNote->setMaximumHeight(60);
    optEntrata = new QRadioButton(fraProtocolloCont);
    optEntrata->setObjectName(QStringLiteral("optEntrataUscita_0"));
    optUscita = new QRadioButton(fraProtocolloCont);
    optUscita->setObjectName(QStringLiteral("optEntrataUscita_1"));
    for (QRadioButton *o : {optEntrata, optUscita})
        o->setAttribute(Qt::WA_TransparentForMouseEvents); // read-only

    // Contact and address, or in their place the list of recipients.
    m_indirizzoODestinatari = new QStackedWidget(fraProtocolloCont);
    auto *pagina = new QWidget;
    txtMittenteDestinatario = box(pagina, "txtMittenteDestinatario");
    txtIndirizzo = box(pagina, "txtIndirizzo");
    txtComune = box(pagina, "txtComune");
    txtCap = box(pagina, "txtCap");
    txtProvincia = box(pagina, "txtProvincia");
    txtFrazione = box(pagina, "txtFrazione");
    txtNazione = box(pagina, "txtNazione");
    // A neutral caption until an entry is loaded; VisualizzaDettagliProtocollo() then replaces it
    // with the one for that entry's direction.
    lblMittenteDestinatario = etichetta("0640", "Mittente / Destinatario");
    lblMittenteDestinatario->setObjectName(QStringLiteral("lblMittenteDestinatario"));
    auto *gIndirizzo = new QGridLayout(pagina);
    gIndirizzo->setContentsMargins(0, 0, 0, 0);
    gIndirizzo->addWidget(campo(lblMittenteDestinatario, txtMittenteDestinatario), 0, 0, 1, 5);
    gIndirizzo->addWidget(campo(etichetta("0333", "Indirizzo"), txtIndirizzo), 1, 0, 1, 5);
    m_lblProvincia = etichetta("0339", "Provincia");
    m_lblFrazione = etichetta("0341", "Frazione");
    QWidget *provincia = campo(m_lblProvincia, txtProvincia);
    QWidget *frazione = campo(m_lblFrazione, txtFrazione);
    gIndirizzo->addWidget(campo(etichetta("0343", "Nazione"), txtNazione), 2, 0);
    gIndirizzo->addWidget(campo(etichetta("0335", "Comune"), txtComune), 2, 1);
    gIndirizzo->addWidget(campo(etichetta("0337", "CAP"), txtCap), 2, 2);
    gIndirizzo->addWidget(provincia, 2, 3);
    gIndirizzo->addWidget(frazione, 2, 4);
    gIndirizzo->setColumnStretch(1, 2);
    // Hiding the wrapper made by campo() takes label and box away together. The hidden boxes still
    // exist and are still filled on loading, so no other code has to ask which host is in use.
    frazione->hide();
    if (annullamento)
        provincia->hide();
    // Becomes page 0 of the stack and the list added further down page 1;
    // VisualizzaDettagliProtocollo() switches by these numbers, so the order of the two
    // addWidget() calls matters.
    m_indirizzoODestinatari->addWidget(pagina);

    lstvDestinatari = new QTreeWidget;
    lstvDestinatari->setObjectName(QStringLiteral("lstvDestinatari"));
    lstvDestinatari->setRootIsDecorated(false);
    // Sizes are in twips, at 15 to the pixel: 960 / 15 gives 64 pixels.
    lstvDestinatari->setMinimumHeight(960 / 15);
    lstvDestinatari->setHeaderLabels({QStringLiteral("Destinatario"), QStringLiteral("Indirizzo"),
                                      QStringLiteral("Comune"), QStringLiteral("Cap"),
                                      QStringLiteral("Provincia"), QStringLiteral("Frazione"),
                                      QStringLiteral("Nazione")});
    // One entry per header above, in the same order. Columns 0, 2 and 3 stay visible at 240, 106
    // and 66 pixels (3600, 1600 and 1000 divided by 15, fractions dropped); the others hold their
    // text but are hidden.
    static const int larghezze[] = {3600, 1, 1600, 1000, 1, 1, 1};
    for (int i = 0; i < 7; ++i) {
        // A width of one twip is a hidden column.
        if (larghezze[i] <= 1)
            lstvDestinatari->setColumnHidden(i, true);
        else
            lstvDestinatari->setColumnWidth(i, larghezze[i] / 15);
    }
    m_indirizzoODestinatari->addWidget(lstvDestinatari);

    lblUtente = new QLabel(fraProtocolloCont);
    lblUtente->setObjectName(QStringLiteral("lblUtente"));
    lblSettore = new QLabel(fraProtocolloCont);
    lblSettore->setObjectName(QStringLiteral("lblSettore"));
    QLabel *lblPratica = etichetta("0364", "Pratica");
    lblPratica->setObjectName(QStringLiteral("lblPratica"));

    auto *g = new QGridLayout(fraProtocolloCont);
    g->addWidget(campo(etichetta("1520", "Num. Prot."), txtNumProtocollo), 0, 0);
    g->addWidget(campo(etichetta("1521", "Data prot."), txtDataProtocollo), 0, 1);
    g->addWidget(campo(etichetta("0188", "Data documento"), txtDataDocumento), 0, 2);
    auto *direzione = new QHBoxLayout;
    direzione->addWidget(optEntrata);
    direzione->addWidget(optUscita);
    direzione->addStretch(1);
    g->addLayout(direzione, 0, 3);
    g->addWidget(campo(etichetta("0637", "Tipo corrispondenza"), txtTipoCorrispondenza), 1, 0, 1, 2);
    g->addWidget(campo(etichetta(annullamento ? "FP46" : "0326", "Tipo documento"), txtTipiDocumento), 1, 2,
                 1, 2);
    g->addWidget(campo(etichetta(annullamento ? "FP53" : "0327", "Oggetto"), txtOggetto), 2, 0, 1, 4);
    g->addWidget(m_indirizzoODestinatari, 3, 0, 1, 4);
    g->addWidget(campo(etichetta("0283", "Note"), txtNote), 4, 0, 1, 4);
    g->addWidget(campo(lblPratica, txtPratica), 5, 0, 1, 4);
    auto *chi = new QHBoxLayout;
    chi->addWidget(etichetta("1538", "Protocollato da:"));
    chi->addWidget(lblUtente, 1);
    // With the key "0633" CambiaLingua() adds the colon itself; the text of "FP45" is shown as the
    // language table gives it.
    QLabel *lblAziendaOSettore = etichetta(annullamento ? "FP45" : "0633", "Azienda/Settore:");
    lblAziendaOSettore->setObjectName(QStringLiteral("lblAziendaOSettore"));
    chi->addWidget(lblAziendaOSettore);
    chi->addWidget(lblSettore, 1);
    g->addLayout(chi, 6, 0, 1, 4);
    for (int c = 0; c < 4; ++c)
        g->setColumnStretch(c, 1);
    // Tab follows the summary as it reads, top to bottom.
    vlt::form::tabOrder({txtNumProtocollo, txtDataProtocollo, txtDataDocumento, optEntrata, optUscita,
                         txtTipoCorrispondenza, txtTipiDocumento, txtOggetto, txtMittenteDestinatario,
                         txtIndirizzo, txtNazione, txtComune, txtCap, txtProvincia, txtFrazione,
                         lstvDestinatari, txtNote, txtPratica});

    listViewFiles = new QTreeWidget(this);
    listViewFiles->setObjectName(QStringLiteral("listViewFiles"));
    listViewFiles->setRootIsDecorated(false);
    listViewFiles->setMinimumWidth(260);
    connect(listViewFiles, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *it, int) { listViewFiles_DblClick(it); });
    lblFileAssociati = etichetta("DP01", "File associati");
    lblFileAssociati->setObjectName(QStringLiteral("lblFileAssociati"));
    lblFileAssociati->setBuddy(listViewFiles);
    auto *file = new QVBoxLayout;
    file->addWidget(lblFileAssociati);
    file->addWidget(listViewFiles, 1);

    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(fraProtocolloCont, 3);
    h->addLayout(file, 2);

    // The search goes down through the group box and the stacked page, so it has to run after the
    // last line edit is created and placed. The notes box is a QPlainTextEdit and is not reached
    // by it.
    for (QLineEdit *b : findChildren<QLineEdit *>())
        vlt::form::paintField(b, vlt::form::FieldState::Browse);
    // Replaces the built-in captions given to etichetta(); it must come after the last of those
    // calls, because it handles just the labels registered by then.
    CambiaLingua();
    ShowFile(QString()); // the headers, no rows
}

// Creates a label and registers it with its language key, so that CambiaLingua() can set its text
// again at any time. The layout that later receives the label gives it its final parent; the key
// is copied into a QByteArray.
QLabel *RiepilogoProtocollo::etichetta(const char *key, const char *progetto) {
    auto *l = new QLabel(QString::fromUtf8(progetto), this);
    m_etichette << qMakePair(l, QByteArray(key));
    return l;
}

void RiepilogoProtocollo::CambiaLingua() {
    for (const auto &e : std::as_const(m_etichette)) {
        QString t = LeggiStringaLingua(QString::fromLatin1(e.second));
        if (e.second == "0633")
            t += QLatin1Char(':');
        e.first->setText(t);
        // A label with a buddy also names that control for screen readers, without the closing
        // colon: "Note:" on screen is heard as "Note". Labels with no buddy, such as the one
        // before the user's name, only change their text.
        if (QWidget *casella = e.first->buddy()) {
            t = t.trimmed();
            casella->setAccessibleName(t.endsWith(QLatin1Char(':')) ? t.chopped(1) : t);
        }
    }
    // The recipients list has no label of its own and takes the place of the address page, so it
    // borrows the contact box's name. The loop above must have set that name first.
    lstvDestinatari->setAccessibleName(txtMittenteDestinatario->accessibleName());
    optEntrata->setText(LeggiStringaLingua("1335"));
    optUscita->setText(LeggiStringaLingua("1336"));
}

QString RiepilogoProtocollo::IDProtocollo() const {
    return txtIDProtocollo->text();
}

void RiepilogoProtocollo::VisualizzaDettagliProtocollo(qint64 id) {
    // Back to the address page, since the entry shown before may have left the recipients list in
    // front.
    m_indirizzoODestinatari->setCurrentIndex(0);
    // Stored before the read, so IDProtocollo() returns the requested key even when no entry is
    // found.
    txtIDProtocollo->setText(QString::number(id));
    const DatiRiepilogoProtocollo d = LeggiDatiRiepilogoProtocollo(m_conn, id, Stato().IDUtenteCorrente);
    // The method returns nothing, so trovato() is how a host learns that the key had no entry or
    // that the read failed.
    m_trovato = d.trovato;
    if (d.trovato) {
        txtNumProtocollo->setText(d.NumProtocollo);
        txtDataProtocollo->setText(d.DataProtocollo);
        txtTipoCorrispondenza->setText(d.TipoCorrispondenza);
        txtTipiDocumento->setText(d.TipoDocumento);
        txtDataDocumento->setText(d.DataDocumento);
        txtNote->setPlainText(d.Note);
        m_entrata = d.entrata;
        (d.entrata ? optEntrata : optUscita)->setChecked(true);
        // Ignoring the mouse does not stop the keyboard. Disabling the button of the other
        // direction leaves the arrow keys nothing to move to: for an incoming entry optEntrata
        // stays checked and enabled, optUscita is greyed.
        optEntrata->setEnabled(d.entrata);
        optUscita->setEnabled(!d.entrata);
        lblMittenteDestinatario->setText(LeggiStringaLingua(d.entrata ? "0331" : "0332"));
        // Sent in the middle of the filling: subject, contact and address boxes are not yet set
        // when a directly connected slot runs, so a slot should rely on the argument alone.
        emit DirezioneLetta(d.entrata);
        txtOggetto->setText(d.Oggetto);
        txtMittenteDestinatario->setText(d.Contatto);
        txtIndirizzo->setText(d.contattoPrincipale.Indirizzo);
        txtNazione->setText(d.contattoPrincipale.Nazione);
        txtComune->setText(d.contattoPrincipale.Comune);
        txtCap->setText(d.contattoPrincipale.CAP);
        txtProvincia->setText(d.contattoPrincipale.Provincia);
        txtFrazione->setText(d.contattoPrincipale.Frazione);
        txtPratica->setText(d.Pratica);
        lblUtente->setText(d.UserID);
        lblSettore->setText(d.Settore);
        // A long text is read from its beginning, as the user reads it.
        for (QLineEdit *b : findChildren<QLineEdit *>())
            if (b->isReadOnly())
                b->setCursorPosition(0);
    }
    // The first row is the summarised entry's own contact, never the one
    // being typed in the register window.
    lstvDestinatari->clear();
    // Starts as false, so the error box appears unless the reading function reports success. Rows
    // it returned are listed in either case.
    bool ok = false;
    const QList<RigaDestinatario> righe = RigheDestinatariMultipli(m_conn, id, d.contattoPrincipale, &ok);
    if (!ok)
        MostraErrore(QStringLiteral("VisualizzaDestinatariMultipli "), m_conn.lastNativeError(),
                     m_conn.lastError());
    for (const RigaDestinatario &r : righe)
        new QTreeWidgetItem(lstvDestinatari, {r.MittenteDestinatario, r.Indirizzo, r.Comune, r.CAP,
                                              r.Provincia, r.Frazione, r.Nazione});
    // A single row would only repeat the address page, so the list comes forward from two rows on:
    // main contact plus one further recipient gives 2 and shows it, the main contact alone gives 1
    // and does not.
    if (lstvDestinatari->topLevelItemCount() > 1)
        m_indirizzoODestinatari->setCurrentIndex(1);
    if (!d.FileAssociato.isEmpty())
        ShowFile(d.FileAssociato);
}

void RiepilogoProtocollo::ShowFile(const QString &cartella) {
    listViewFiles->clear();
    // Set before the early returns below, which is why the constructor can pass an empty folder
    // name to get a titled list without rows. The texts are read again on each call.
    listViewFiles->setHeaderLabels({LeggiStringaLingua("1729"), QStringLiteral("Dimensione"),
                                    LeggiStringaLingua("1567"),
                                    m_ospite == Ospite::Annullamento ? QStringLiteral("Data ultima modifica")
                                                                     : LeggiStringaLingua("0554")});
    listViewFiles->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    // Twips again: the columns come out at 153, 100, 100 and 133 pixels.
    static const int larghezze[] = {2300, 1500, 1500, 2000};
    for (int i = 0; i < 4; ++i)
        listViewFiles->setColumnWidth(i, larghezze[i] / 15);
    const QString radice = Stato().CartellaDocumenti;
    if (radice.isEmpty() || cartella.isEmpty())
        return;
    // Accepts a root with or without its closing slash: "/docs" and "/docs/" with folder "12" both
    // give "/docs/12/". The closing slash is needed because file names are appended directly.
    const QString percorso = radice + (radice.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) +
                             cartella + QLatin1Char('/');
    QStringList nomi;
    // ListFiles() has already shown its own error when it returns false. An empty icon cache means
    // that no file has been listed so far, so there is nothing to show.
    if (!ListFiles(percorso, &nomi) || imgListIconSmall.isEmpty())
        return;
    for (const QString &nome : nomi) {
        const QString completo = percorso + nome;
        // The file went away after ListFiles() named it. GetFileAttribute() is called here just
        // for its error box, its result is dropped, and the listing stops with the rows added so
        // far.
        if (!QFileInfo::exists(completo)) {
            GetFileAttribute(completo, QStringLiteral("Attributes"));
            vlt::dialogs::MsgBox(LeggiStringaLingua("0555"), vlt::dialogs::Critical, kTitoloProgramma);
            return;
        }
        if (GetFileAttribute(completo, QStringLiteral("Attributes")).contains(QLatin1Char('H')))
            continue;
        auto *it = new QTreeWidgetItem(listViewFiles);
        // The visible name lacks its extension and cannot be turned back into a path, so the full
        // one travels with the row for listViewFiles_DblClick().
        it->setData(0, Qt::UserRole, completo);
        it->setText(0, NomeFileMostrato(nome));
        // Must build the key exactly as ListFiles() does, or the lookup yields an empty icon.
        // "x.doc.lnk" gives "_lnk.doc"; a name without a dot gives just "_".
        it->setIcon(0, imgListIconSmall.value(QLatin1Char('_') + ChiaveEstensioneFile(nome)));
        it->setText(1, FormatFileDimension(GetFileAttribute(completo, QStringLiteral("Size")).toLongLong())
                           .rightJustified(20, QLatin1Char(' ')));
        it->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        it->setText(2, GetFileAttribute(completo, QStringLiteral("Type")));
        it->setText(3, GetFileAttribute(completo, QStringLiteral("DateLastModified")));
    }
}

bool RiepilogoProtocollo::ListFiles(const QString &percorso, QStringList *nomi) {
    const QDir dir(percorso);
    if (!dir.exists()) {
        erroreFile("ListFiles ", QStringLiteral("Path not found"));
        return false;
    }
    static QFileIconProvider icone;
    nomi->clear();
    // Hidden files are included here, and it is ShowFile() that leaves them out; subfolders are
    // not listed. Sorting by name fixes the order of the rows.
    for (const QFileInfo &fi : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        *nomi << fi.fileName();
        const QString chiave = QLatin1Char('_') + ChiaveEstensioneFile(fi.fileName());
        // The first file met with a given extension key supplies the icon for the later ones. The
        // cache lasts as long as the panel, across folders.
        if (!imgListIconSmall.contains(chiave))
            imgListIconSmall.insert(chiave, icone.icon(fi));
    }
    return true;
}

QString RiepilogoProtocollo::GetFileAttribute(const QString &percorso, const QString &proprieta) {
    if (percorso.isEmpty())
        return {};
    const QFileInfo fi(percorso);
    if (!fi.exists()) {
        erroreFile("GetFileAttribute ", QStringLiteral("File not found"));
        return {};
    }
    // The letters are joined without a separator, "HR" for a hidden file that cannot be written,
    // so callers test with contains() and not by equality.
    if (proprieta == QLatin1String("Attributes")) {
        QString a;
        if (fi.isHidden())
            a += QLatin1Char('H');
        if (!fi.isWritable())
            a += QLatin1Char('R');
        return a;
    }
    if (proprieta == QLatin1String("Size"))
        return QString::number(fi.size());
    if (proprieta == QLatin1String("Type"))
        return QMimeDatabase().mimeTypeForFile(fi).comment();
    if (proprieta == QLatin1String("DateLastModified"))
        return QLocale().toString(fi.lastModified(), QLocale::ShortFormat);
    // An unknown property name gives an empty text without an error box, unlike a missing file.
    return {};
}

void RiepilogoProtocollo::listViewFiles_DblClick(QTreeWidgetItem *item) {
    if (!item)
        return;
    const QString percorso = item->data(0, Qt::UserRole).toString();
    // The opener's end counts, not only its start.
    const auto aperto = [this](bool ok) {
        // The outcome may arrive after the double click has been handled, so the lambda captures
        // the panel and not the row, which a later ShowFile() would delete.
        if (!ok)
            AvvisaFileNonAperto(window());
    };
    // When the opener returns false, this line warns only if the file is no longer on disk; other
    // outcomes are left to the callback.
    if (!ApriConShell(this, percorso, aperto) && !QFileInfo::exists(percorso))
        AvvisaFileNonAperto(window());
}
