/*
 * Lets the user compose one e-mail with attachments and sends it over SMTP on a worker thread, so
 * the window keeps responding. Attachments are first copied into the folder m_cartella; the list,
 * the double-click, the deletion and the send all work on those copies. Sending checks the two
 * address fields, takes a snapshot of the input, and gets progress and result back as queued calls
 * in the window's thread. A non-null m_thread means a send is running, and it blocks a second send
 * and any closing. The remembered field values are read in the constructor and written once when
 * the dialog ends.
 */
#include "app/mail/frmInviaEmail.h"

#include "app/common/FormLayer.h"

#include "core/database/DataAccess.h"
#include "core/documents/RegoleDocumenti.h"
#include "core/files/DocumentiRecord.h"
#include "core/files/RawFileNames.h"
#include "core/files/ShellOpen.h"
#include "core/mail/MessaggioEmail.h"
#include "core/startup/ErrorReport.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/shell/Shell.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileIconProvider>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

namespace dialogs = vlt::dialogs;

// The widgets must exist before anything else here runs, and the files are staged before ShowFile,
// which fills the list from the staging folder. The recipients are not set here: they come through
// ImpostaDestinatari or from the user.
frmInviaEmail::frmInviaEmail(vlt::db::Connection &conn, int IDUtente, const QStringList &file,
                             QWidget *parent)
    : QDialog(parent), m_conn(conn), m_idUtente(IDUtente) {
    setObjectName(QStringLiteral("frmInviaEmail"));
    setModal(true);
    creaControlli();
    disponi();
    resize(720, 560);
    ImpostaCaption();
    preparaAllegati(file);
    const ValoriRicordati v = LeggiValoriRicordati(m_conn, m_idUtente);
    if (v.MemorizzaMittente) {
        txtMittente->setText(v.Mittente);
        chkMemorizzaMittente->setChecked(true);
    }
    if (v.MemorizzaMessaggio) {
        txtMessaggio->setPlainText(txtMessaggio->toPlainText() + v.Messaggio);
        chkMemorizzaMessaggio->setChecked(true);
    }
    // Only the tick is restored for the subject; its text is left to ImpostaOggetto or the user.
    if (v.MemorizzaOggetto)
        chkMemorizzaOggetto->setChecked(true);
    ShowFile();
    collega();
}

// The cancel button, the progress bar and lblServiti are created with an extra flag; inInvio and
// invioFinito decide later when they are visible.
void frmInviaEmail::creaControlli() {
    using vlt::form::make;
    Label1 = make<QLabel>(this, QStringLiteral("Label1"));
    Label4 = make<QLabel>(this, QStringLiteral("Label4"));
    Label3 = make<QLabel>(this, QStringLiteral("Label3"));
    Label2 = make<QLabel>(this, QStringLiteral("Label2"));
    Label5 = make<QLabel>(this, QStringLiteral("Label5"));
    txtMittente = make<QLineEdit>(this, QStringLiteral("txtMittente"));
    txtDestinatario = make<QLineEdit>(this, QStringLiteral("txtDestinatario"));
    txtOggetto = make<QLineEdit>(this, QStringLiteral("txtOggetto"));
    txtMessaggio = make<QPlainTextEdit>(this, QStringLiteral("txtMessaggio"));
    chkMemorizzaMittente = make<QCheckBox>(this, QStringLiteral("chkMemorizzaMittente"));
    chkMemorizzaOggetto = make<QCheckBox>(this, QStringLiteral("chkMemorizzaOggetto"));
    chkMemorizzaMessaggio = make<QCheckBox>(this, QStringLiteral("chkMemorizzaMessaggio"));
    listViewFiles = make<QTreeWidget>(this, QStringLiteral("listViewFiles"));
    listViewFiles->setRootIsDecorated(false);
    listViewFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listViewFiles->setColumnCount(4);
    cmdAggiungi = make<QToolButton>(this, QStringLiteral("cmdAggiungi"));
    cmdAggiungi->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    cmdElimina = make<QToolButton>(this, QStringLiteral("cmdElimina"));
    cmdElimina->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    cmdInvia = make<QPushButton>(this, QStringLiteral("cmdInvia"));
    // Enter in one of the line edits triggers the default button, so it starts a send.
    cmdInvia->setDefault(true);
    cmdAnnulla = make<QPushButton>(this, QStringLiteral("cmdAnnulla"), true);
    barraInvio = make<QProgressBar>(this, QStringLiteral("barraInvio"), true);
    lblServiti = make<QLabel>(this, QStringLiteral("lblServiti"), true);
    lblServiti->setWordWrap(true);
}

void frmInviaEmail::disponi() {
    using vlt::form::cell;
    auto *g = new QGridLayout(this);
    // The message's caption and check stay level with its first line.
    vlt::form::place(g, {{Label1, 0, 0},
                         {txtMittente, 0, 1},
                         {chkMemorizzaMittente, 0, 2},
                         {Label4, 1, 0},
                         {txtDestinatario, 1, 1, 1, 2},
                         {Label3, 2, 0},
                         {txtOggetto, 2, 1},
                         {chkMemorizzaOggetto, 2, 2},
                         {cell({{Label2}, {nullptr, 1}}, true), 3, 0},
                         {txtMessaggio, 3, 1},
                         {cell({{chkMemorizzaMessaggio}, {nullptr, 1}}, true), 3, 2},
                         {cell({{Label5}, {nullptr, 1}, {cmdAggiungi}, {cmdElimina}}), 4, 0, 1, 3},
                         {listViewFiles, 5, 0, 1, 3},
                         {lblServiti, 6, 0, 1, 3}});
    // The bar takes the room while sending; the buttons keep to the right.
    auto *fondo = new QHBoxLayout;
    fondo->addWidget(barraInvio, 1);
    // A hidden widget takes no room in a layout, so outside a send this stretch is what pushes the
    // buttons to the right.
    fondo->addStretch();
    fondo->addWidget(cmdAnnulla);
    fondo->addWidget(cmdInvia);
    g->addLayout(fondo, 7, 0, 1, 3);
    vlt::form::tabOrder({txtMittente, chkMemorizzaMittente, txtDestinatario, txtOggetto, chkMemorizzaOggetto,
                         txtMessaggio, chkMemorizzaMessaggio, cmdAggiungi, cmdElimina, listViewFiles,
                         cmdAnnulla, cmdInvia});
}

// Copies that fail do not stop the others: the names are gathered and shown in one message, and
// the window opens with whatever could be staged.
void frmInviaEmail::preparaAllegati(const QStringList &file) {
    QStringList mancanti;
    for (const QString &f : file)
        if (!stageFile(f))
            mancanti << shownFileName(f.section(QLatin1Char('/'), -1));
    if (!mancanti.isEmpty())
        dialogs::MsgBox(LeggiStringaLingua("DC04") + QStringLiteral("\n") + mancanti.join(QLatin1Char('\n')),
                        dialogs::Exclamation, LeggiStringaLingua("0014"));
}

void frmInviaEmail::collega() {
    connect(cmdInvia, &QPushButton::clicked, this, &frmInviaEmail::cmdInvia_Click);
    connect(cmdAggiungi, &QToolButton::clicked, this, &frmInviaEmail::cmdAggiungi_Click);
    connect(cmdElimina, &QToolButton::clicked, this, &frmInviaEmail::cmdElimina_Click);
    // Cancelling only asks the worker to stop. The window stays in its sending state until the
    // worker returns and invioFinito runs. Outside a send m_annulla is null and the click does
    // nothing.
    connect(cmdAnnulla, &QPushButton::clicked, this, [this] {
        if (m_annulla)
            m_annulla->interrompi();
    });
    // The staged copy is opened, not the original, so changes saved from the opened program land
    // in the copy that the list refers to.
    connect(listViewFiles, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        // The opener's end counts, not only its start.
        vlt::shell::openUrlReported(QUrl::fromLocalFile(item->data(0, Qt::UserRole).toString()), this,
                                    [this](bool ok) {
                                        if (!ok)
                                            AvvisaFileNonAperto(this);
                                    });
    });
}

frmInviaEmail::~frmInviaEmail() {
    // The worker still posts calls to this window and reads the staged files, so the destructor
    // blocks until it has ended. The interruption comes first to keep that wait short.
    if (m_thread) {
        if (m_annulla)
            m_annulla->interrompi();
        m_thread->wait();
    }
}

// The captions and tooltips have to be set before the accessible names, which copy their current
// text. A later change of language would need this whole method again, not just the first half.
void frmInviaEmail::ImpostaCaption() {
    setWindowTitle(LeggiStringaLingua("IE01"));
    vlt::form::setCaptions(this, {{"chkMemorizzaMessaggio", "IE02"},
                                  {"chkMemorizzaOggetto", "IE03"},
                                  {"chkMemorizzaMittente", "IE04"},
                                  {"cmdInvia", "IE07"},
                                  {"Label5", "IE08"},
                                  {"Label4", "IE09"},
                                  {"Label3", "IE10"},
                                  {"Label2", "IE11"},
                                  {"Label1", "IE12"},
                                  {"cmdAnnulla", "IE13"}});
    cmdAggiungi->setToolTip(LeggiStringaLingua("IE05"));
    cmdElimina->setToolTip(LeggiStringaLingua("IE06"));
    listViewFiles->setHeaderLabels({LeggiStringaLingua("1729"), QStringLiteral("Dimensione"),
                                    QStringLiteral("Tipo"), LeggiStringaLingua("0554")});
    // Each control is named for assistive tools by its label, caption or tooltip.
    vlt::form::setAccessibleNames({{txtMittente, Label1->text()},
                                   {txtDestinatario, Label4->text()},
                                   {txtOggetto, Label3->text()},
                                   {txtMessaggio, Label2->text()},
                                   {listViewFiles, Label5->text()},
                                   {cmdAggiungi, cmdAggiungi->toolTip()},
                                   {cmdElimina, cmdElimina->toolTip()},
                                   {cmdInvia, cmdInvia->text()},
                                   {cmdAnnulla, cmdAnnulla->text()},
                                   {chkMemorizzaMittente, chkMemorizzaMittente->text()},
                                   {chkMemorizzaOggetto, chkMemorizzaOggetto->text()},
                                   {chkMemorizzaMessaggio, chkMemorizzaMessaggio->text()}});
}

// The text is taken as it is; the addresses are checked only when the user sends, in
// ControllaDatiEmail.
void frmInviaEmail::ImpostaDestinatari(const QString &testo) {
    txtDestinatario->setText(testo);
}

void frmInviaEmail::ImpostaOggetto(const QString &oggetto) {
    txtOggetto->setText(oggetto);
    txtOggetto->setCursorPosition(0); // a long subject shows its beginning
}

QString frmInviaEmail::Oggetto() const {
    return txtOggetto->text();
}

// Reads the paths stored in the list rows, not the folder, so it is right only if ShowFile has run
// since the last change to the staged files.
QStringList frmInviaEmail::Allegati() const {
    QStringList out;
    for (int i = 0; i < listViewFiles->topLevelItemCount(); ++i)
        out << listViewFiles->topLevelItem(i)->data(0, Qt::UserRole).toString();
    return out;
}

// Returns false when the source is not a file, the staging folder could not be made, or the copy
// fails. The name is whatever follows the last '/' of the path.
bool frmInviaEmail::stageFile(const QString &path) {
    if (!rawIsFile(path) || !m_cartella.isValid())
        return false;
    // The copy takes the name as shown: a name that is not UTF-8 is sent
    // with replacement characters rather than left out.
    const QString nome = shownFileName(path.section(QLatin1Char('/'), -1));
    QString dest = m_cartella.filePath(nome);
    // Two different raw names can turn into the same shown name once their unreadable bytes are
    // replaced, so a converted name goes through NomeFileLibero instead of being used directly.
    // For "a.tar.gz" the parts passed are "a.tar" and ".gz"; a name without a suffix passes an
    // empty one, so no stray dot is added.
    if (nome != path.section(QLatin1Char('/'), -1))
        dest = m_cartella.filePath(NomeFileLibero(
            m_cartella.path(), QFileInfo(nome).completeBaseName(),
            QFileInfo(nome).suffix().isEmpty() ? QString() : QLatin1Char('.') + QFileInfo(nome).suffix()));
    // An unconverted name is reused as it is, so staging a second "x.pdf" from another folder
    // takes the place of the first.
    QFile::remove(dest);
    if (!copyRaw(path, dest))
        return false;
    // The list shows the document's own time, not the copy's.
    keepModifiedTime(path, dest);
    return true;
}

// Rebuilds the list from the folder's content, so the folder is the one record of what is
// attached. Call it after each change there. Any selection is lost.
void frmInviaEmail::ShowFile() {
    listViewFiles->clear();
    static const QMimeDatabase db;
    QFileIconProvider icone;
    // Hidden files are included, otherwise a staged name beginning with a dot would be neither
    // listed nor sent.
    const QFileInfoList files = QDir(m_cartella.path()).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &fi : files) {
        auto *item = new QTreeWidgetItem(listViewFiles);
        item->setText(0, fi.fileName());
        item->setIcon(0, icone.icon(fi));
        item->setText(1, QLocale().formattedDataSize(fi.size()));
        item->setText(2, db.mimeTypeForFile(fi).comment());
        item->setText(3, QLocale().toString(fi.lastModified(), QLocale::ShortFormat));
        // This full path is what Allegati, the deletion and the double-click use; the text columns
        // are for display only.
        item->setData(0, Qt::UserRole, fi.absoluteFilePath());
    }
    listViewFiles->header()->resizeSection(0, 300);
}

void frmInviaEmail::cmdAggiungi_Click() {
    const QString scelto = dialogs::openFile(LeggiStringaLingua("0563"));
    // The list holds just the one chosen path, so each "continue" below leads straight to the
    // refresh. An empty path means the chooser was cancelled.
    for (const QString &path : QStringList{scelto}) {
        if (path.isEmpty())
            continue;
        const QString nome = QFileInfo(path).fileName();
        // When the name is already staged the user answers two questions, first about this
        // existing file and then the general confirmation; both need a Yes.
        if (QFileInfo::exists(m_cartella.filePath(nome)) &&
            dialogs::MsgBox(LeggiStringaLingua("0564").replace(QLatin1String("[F]"), nome) +
                                QLatin1Char(' ') + LeggiStringaLingua("0565"),
                            dialogs::YesNo | dialogs::Exclamation,
                            LeggiStringaLingua("0539")) != dialogs::Yes)
            continue;
        // Asked before anything is copied; No adds nothing.
        QString domanda = LeggiStringaLingua("0567") + QLatin1Char(' ') + LeggiStringaLingua("0568");
        if (dialogs::MsgBox(domanda.replace(QLatin1String("[F]"), nome),
                            dialogs::YesNo | dialogs::Exclamation,
                            LeggiStringaLingua("0539")) != dialogs::Yes)
            continue;
        stageFile(path);
    }
    ShowFile();
}

void frmInviaEmail::cmdElimina_Click() {
    // Only the staged copies go, to the desktop's trash; the record's own
    // files are never touched.
    for (QTreeWidgetItem *item : listViewFiles->selectedItems())
        EliminaVoceDocumenti(item->data(0, Qt::UserRole).toString(), true);
    // The folder is read again instead of removing the rows, so a copy that could not be deleted
    // stays listed and would still be sent.
    ShowFile();
}

// Checks the sender and the recipients only; an empty subject or message does not hold the send
// back. On failure the focus goes to the field to correct.
bool frmInviaEmail::ControllaDatiEmail() {
    switch (ControllaIndirizziInvio(txtMittente->text(), txtDestinatario->text())) {
    case IndirizziInvio::Validi:
        return true;
    case IndirizziInvio::MittenteNonValido:
        dialogs::MsgBox(LeggiStringaLingua("0538"), dialogs::Exclamation, LeggiStringaLingua("0014"));
        txtMittente->setFocus();
        return false;
    case IndirizziInvio::DestinatariNonValidi:
        dialogs::MsgBox(LeggiStringaLingua("0540"), dialogs::Exclamation, LeggiStringaLingua("0014"));
        txtDestinatario->setFocus();
        return false;
    }
    // Reached only by a result outside the three cases above, which counts as not valid.
    return false;
}

// Switches the whole window between editing and sending. Leaving the sending state enables all the
// inputs again, so invioFinito must call this before it locks some of them after an incomplete
// send.
void frmInviaEmail::inInvio(bool si) {
    for (QWidget *w : std::initializer_list<QWidget *>{
             txtMittente, txtDestinatario, txtOggetto, txtMessaggio, chkMemorizzaMittente,
             chkMemorizzaOggetto, chkMemorizzaMessaggio, listViewFiles, cmdAggiungi, cmdElimina, cmdInvia})
        w->setEnabled(!si);
    cmdAnnulla->setVisible(si);
    barraInvio->setVisible(si);
    if (si)
        barraInvio->setValue(0);
    setCursor(si ? Qt::BusyCursor : Qt::ArrowCursor);
}

void frmInviaEmail::cmdInvia_Click() {
    // The button is disabled during a send, but the thread check also holds if this method is
    // called directly.
    if (m_thread || !ControllaDatiEmail())
        return;
    // The password is read now and lives only as long as this send.
    ImpostazioniSMTP s = LeggiImpostazioniSMTP(m_conn);
    s.FileCertificati = m_fileCertificati;
    RichiestaInvioEmail r{txtMittente->text(), txtDestinatario->text(),
                          txtOggetto->text(),  txtMessaggio->toPlainText(),
                          Allegati(),          m_serviti};
    inInvio(true);
    m_annulla = std::make_shared<InterruzioneInvio>();
    // The worker holds its own share of the interruption object, so it stays alive until the
    // worker ends, whatever happens to m_annulla.
    auto annulla = m_annulla;
    QPointer<frmInviaEmail> self(this);
    m_thread = QThread::create([s, r, annulla, self] {
        QElapsedTimer ultimo;
        ultimo.start();
        const RisultatoInvioEmail esito = InviaEmailSMTP(
            s, r,
            [&](int recipient, int count, qint64 inviati, qint64 totale) {
                // At most about ten updates a second are posted. A report every 10 ms would
                // otherwise fill the event queue. The last report may be dropped, so the bar need
                // not reach its end.
                if (ultimo.elapsed() > 100) {
                    ultimo.restart();
                    QMetaObject::invokeMethod(
                        self,
                        [=] {
                            if (self)
                                self->progresso(recipient, count, inviati, totale);
                        },
                        Qt::QueuedConnection);
                }
                // The progress callback never asks to stop; cancelling goes through the
                // interruption object alone.
                return true;
            },
            annulla.get());
        // Posted once and without the time limit. Queued calls to one object keep their order, so
        // every progress update posted earlier is handled before invioFinito clears the thread.
        QMetaObject::invokeMethod(
            self,
            [=] {
                if (self)
                    self->invioFinito(esito);
            },
            Qt::QueuedConnection);
    });
    m_thread->start();
}

// Maps the progress onto 0 to 1000, giving each recipient an equal share. With recipient 1, count
// 4 and 50 of 100 bytes sent, parte is 500 and the bar shows (1000 + 500) / 4 = 375. A zero total
// or count does not cause a division by zero.
void frmInviaEmail::progresso(int recipient, int count, qint64 inviati, qint64 totale) {
    const qint64 parte = totale > 0 ? 1000 * inviati / totale : 0;
    barraInvio->setMaximum(1000);
    barraInvio->setValue(int((1000 * recipient + parte) / qMax(1, count)));
}

void frmInviaEmail::invioFinito(const RisultatoInvioEmail &r) {
    // The result is posted from inside the worker's function, so the thread may still be winding
    // down; a QThread must not be deleted while it runs.
    m_thread->wait();
    m_thread->deleteLater();
    // Must be null before accept() below, because done() returns without closing while a thread is
    // set.
    m_thread = nullptr;
    m_annulla.reset();
    m_serviti = r.Serviti;
    inInvio(false);
    if (r.completo()) {
        // Emitted before accept(), so directly connected listeners hear of the success while the
        // dialog is still open.
        emit InvioConcluso(true);
        accept();
        return;
    }
    // Whether the recipient being served got the message is not known: a new
    // send starts from the register again, never from here.
    // What was sent stays readable, nothing of it can be changed, and the
    // dialog says where a new send starts.
    cmdInvia->setEnabled(false);
    // Read-only rather than disabled, so the text can still be selected and copied.
    for (QLineEdit *t : {txtMittente, txtDestinatario, txtOggetto})
        t->setReadOnly(true);
    txtMessaggio->setReadOnly(true);
    cmdAggiungi->setEnabled(false);
    cmdElimina->setEnabled(false);
    // With recipients already served, their line comes first, joined as "a; b", and the fixed text
    // follows on the next line; with none, only the fixed text is shown.
    QString testo = LeggiStringaLingua("IE25");
    if (!m_serviti.isEmpty())
        testo.prepend(LeggiStringaLingua("IE14") + QLatin1Char(' ') + m_serviti.join(QStringLiteral("; ")) +
                      QLatin1Char('\n'));
    lblServiti->setText(testo);
    lblServiti->show();
    // A send the user cancelled shows no error box. For the others the message is built the same
    // way and only the box title depends on whether the connection failed.
    if (!r.annullato) {
        if (r.Esito.connessione)
            dialogs::MsgBox(TestoErroreSMTP(r.Esito), dialogs::Critical, LeggiStringaLingua("0014"));
        else
            dialogs::MsgBox(TestoErroreSMTP(r.Esito), dialogs::Critical, LeggiStringaLingua("0024"));
    }
    emit InvioConcluso(false);
}

// Passes the texts together with their ticks, whether ticked or not.
void frmInviaEmail::memorizza() {
    if (m_memorizzato)
        return;
    // Set before the write, so a failed write is reported once and not tried again if done() runs
    // a second time.
    m_memorizzato = true;
    if (!ScriviValoriRicordati(m_conn, m_idUtente,
                               {txtMittente->text(), txtOggetto->text(), txtMessaggio->toPlainText(),
                                chkMemorizzaMittente->isChecked(), chkMemorizzaOggetto->isChecked(),
                                chkMemorizzaMessaggio->isChecked()})) {
        // Only what the next send proposes is lost: the window still closes.
        dialogs::ParentWindowScope finestra(this);
        MostraErroreDatabase(QStringLiteral("ScriviValoriRicordati "), m_conn, false, {},
                             LeggiStringaLingua("IE26"));
    }
}

void frmInviaEmail::closeEvent(QCloseEvent *e) {
    if (m_thread) {
        e->ignore(); // the send finishes or is cancelled first
        return;
    }
    // QDialog's own handler rejects a visible dialog, which leads through done() and so also
    // stores the remembered values.
    QDialog::closeEvent(e);
}

// Accepting, rejecting and the Escape key all end here. Escape does not pass through closeEvent,
// so the check for a running send is needed in both places. The values are remembered even when
// the dialog is closed without sending.
void frmInviaEmail::done(int r) {
    if (m_thread)
        return;
    memorizza();
    QDialog::done(r);
}
