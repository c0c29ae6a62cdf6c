#include "app/mail/frmInviaEmail.h"

#include "app/common/FormLayer.h"

#include "core/database/DataAccess.h"
#include "core/documents/RegoleDocumenti.h"
#include "core/files/DocumentiRecord.h"
#include "core/files/RawFileNames.h"
#include "core/mail/MessaggioEmail.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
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

namespace {
QString L(const char *k) {
    return LeggiStringaLingua(QLatin1String(k));
}
} // namespace

frmInviaEmail::frmInviaEmail(vlt::db::Connection &conn, int IDUtente, const QStringList &file,
                             QWidget *parent)
    : QDialog(parent), m_conn(conn), m_idUtente(IDUtente) {
    setObjectName(QStringLiteral("frmInviaEmail"));
    setModal(true);
    auto *g = new QGridLayout(this);
    using vlt::form::makeBound;
    auto label = [this](const char *name) { return makeBound<QLabel>(this, QLatin1String(name), {}); };
    auto line = [this](const char *name) { return makeBound<QLineEdit>(this, QLatin1String(name), {}); };
    auto check = [this](const char *name) { return makeBound<QCheckBox>(this, QLatin1String(name), {}); };
    Label1 = label("Label1");
    Label4 = label("Label4");
    Label3 = label("Label3");
    Label2 = label("Label2");
    Label5 = label("Label5");
    txtMittente = line("txtMittente");
    txtDestinatario = line("txtDestinatario");
    txtOggetto = line("txtOggetto");
    txtMessaggio = new QPlainTextEdit(this);
    txtMessaggio->setObjectName(QStringLiteral("txtMessaggio"));
    chkMemorizzaMittente = check("chkMemorizzaMittente");
    chkMemorizzaOggetto = check("chkMemorizzaOggetto");
    chkMemorizzaMessaggio = check("chkMemorizzaMessaggio");
    listViewFiles = new QTreeWidget(this);
    listViewFiles->setObjectName(QStringLiteral("listViewFiles"));
    listViewFiles->setRootIsDecorated(false);
    listViewFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listViewFiles->setColumnCount(4);
    cmdAggiungi = new QToolButton(this);
    cmdAggiungi->setObjectName(QStringLiteral("cmdAggiungi"));
    cmdAggiungi->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    cmdElimina = new QToolButton(this);
    cmdElimina->setObjectName(QStringLiteral("cmdElimina"));
    cmdElimina->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    cmdInvia = new QPushButton(this);
    cmdInvia->setObjectName(QStringLiteral("cmdInvia"));
    cmdInvia->setDefault(true);
    cmdAnnulla = new QPushButton(this);
    cmdAnnulla->setObjectName(QStringLiteral("cmdAnnulla"));
    cmdAnnulla->hide();
    barraInvio = new QProgressBar(this);
    barraInvio->setObjectName(QStringLiteral("barraInvio"));
    barraInvio->hide();
    lblServiti = label("lblServiti");
    lblServiti->setWordWrap(true);
    lblServiti->hide();

    int r = 0;
    g->addWidget(Label1, r, 0);
    g->addWidget(txtMittente, r, 1);
    g->addWidget(chkMemorizzaMittente, r++, 2);
    g->addWidget(Label4, r, 0);
    g->addWidget(txtDestinatario, r++, 1, 1, 2);
    g->addWidget(Label3, r, 0);
    g->addWidget(txtOggetto, r, 1);
    g->addWidget(chkMemorizzaOggetto, r++, 2);
    g->addWidget(Label2, r, 0, Qt::AlignTop);
    g->addWidget(txtMessaggio, r, 1);
    g->addWidget(chkMemorizzaMessaggio, r++, 2, Qt::AlignTop);
    auto *bottoni = new QHBoxLayout;
    bottoni->addWidget(Label5);
    bottoni->addStretch();
    bottoni->addWidget(cmdAggiungi);
    bottoni->addWidget(cmdElimina);
    g->addLayout(bottoni, r++, 0, 1, 3);
    g->addWidget(listViewFiles, r++, 0, 1, 3);
    g->addWidget(lblServiti, r++, 0, 1, 3);
    auto *fondo = new QHBoxLayout;
    fondo->addWidget(barraInvio, 1);
    fondo->addStretch();
    fondo->addWidget(cmdAnnulla);
    fondo->addWidget(cmdInvia);
    g->addLayout(fondo, r++, 0, 1, 3);
    resize(720, 560);

    ImpostaCaption();
    QStringList mancanti;
    for (const QString &f : file)
        if (!stageFile(f))
            mancanti << shownFileName(f.section(QLatin1Char('/'), -1));
    if (!mancanti.isEmpty())
        dialogs::MsgBox(L("DC04") + QStringLiteral("\n") + mancanti.join(QLatin1Char('\n')),
                        dialogs::Exclamation, L("0014"));
    const ValoriRicordati v = LeggiValoriRicordati(m_conn, m_idUtente);
    if (v.MemorizzaMittente) {
        txtMittente->setText(v.Mittente);
        chkMemorizzaMittente->setChecked(true);
    }
    if (v.MemorizzaMessaggio) {
        txtMessaggio->setPlainText(txtMessaggio->toPlainText() + v.Messaggio);
        chkMemorizzaMessaggio->setChecked(true);
    }
    if (v.MemorizzaOggetto)
        chkMemorizzaOggetto->setChecked(true);
    ShowFile();

    connect(cmdInvia, &QPushButton::clicked, this, &frmInviaEmail::cmdInvia_Click);
    connect(cmdAggiungi, &QToolButton::clicked, this, &frmInviaEmail::cmdAggiungi_Click);
    connect(cmdElimina, &QToolButton::clicked, this, &frmInviaEmail::cmdElimina_Click);
    connect(cmdAnnulla, &QPushButton::clicked, this, [this] {
        if (m_annulla)
            m_annulla->interrompi();
    });
    connect(listViewFiles, &QTreeWidget::itemDoubleClicked, this, [](QTreeWidgetItem *item) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(item->data(0, Qt::UserRole).toString())))
            dialogs::MsgBox(L("0561"), dialogs::Exclamation, L("0539"));
    });
}

frmInviaEmail::~frmInviaEmail() {
    if (m_thread) {
        if (m_annulla)
            m_annulla->interrompi();
        m_thread->wait();
    }
}

void frmInviaEmail::ImpostaCaption() {
    setWindowTitle(L("IE01"));
    chkMemorizzaMessaggio->setText(L("IE02"));
    chkMemorizzaOggetto->setText(L("IE03"));
    chkMemorizzaMittente->setText(L("IE04"));
    cmdAggiungi->setToolTip(L("IE05"));
    cmdElimina->setToolTip(L("IE06"));
    cmdInvia->setText(L("IE07"));
    Label5->setText(L("IE08"));
    Label4->setText(L("IE09"));
    Label3->setText(L("IE10"));
    Label2->setText(L("IE11"));
    Label1->setText(L("IE12"));
    cmdAnnulla->setText(L("IE13"));
    listViewFiles->setHeaderLabels(
        {L("1729"), QStringLiteral("Dimensione"), QStringLiteral("Tipo"), L("0554")});
    // Each control is named for assistive tools by its label, caption or tooltip.
    auto nome = [](const QString &t) { return QString(t).remove(QLatin1Char(':')).trimmed(); };
    const std::pair<QWidget *, QString> nomi[] = {{txtMittente, Label1->text()},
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
                                                  {chkMemorizzaMessaggio, chkMemorizzaMessaggio->text()}};
    for (const auto &[w, t] : nomi)
        w->setAccessibleName(nome(t));
}

void frmInviaEmail::ImpostaDestinatari(const QString &testo) {
    txtDestinatario->setText(testo);
}

void frmInviaEmail::ImpostaOggetto(const QString &oggetto) {
    txtOggetto->setText(oggetto);
}

QString frmInviaEmail::Oggetto() const {
    return txtOggetto->text();
}

QStringList frmInviaEmail::Allegati() const {
    QStringList out;
    for (int i = 0; i < listViewFiles->topLevelItemCount(); ++i)
        out << listViewFiles->topLevelItem(i)->data(0, Qt::UserRole).toString();
    return out;
}

bool frmInviaEmail::stageFile(const QString &path) {
    if (!rawIsFile(path) || !m_cartella.isValid())
        return false;
    // The copy takes the name as shown: a name that is not UTF-8 is sent
    // with replacement characters rather than left out.
    const QString nome = shownFileName(path.section(QLatin1Char('/'), -1));
    QString dest = m_cartella.filePath(nome);
    if (nome != path.section(QLatin1Char('/'), -1))
        dest = m_cartella.filePath(NomeFileLibero(
            m_cartella.path(), QFileInfo(nome).completeBaseName(),
            QFileInfo(nome).suffix().isEmpty() ? QString() : QLatin1Char('.') + QFileInfo(nome).suffix()));
    QFile::remove(dest);
    return copyRaw(path, dest);
}

void frmInviaEmail::ShowFile() {
    listViewFiles->clear();
    static const QMimeDatabase db;
    QFileIconProvider icone;
    const QFileInfoList files = QDir(m_cartella.path()).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &fi : files) {
        auto *item = new QTreeWidgetItem(listViewFiles);
        item->setText(0, fi.fileName());
        item->setIcon(0, icone.icon(fi));
        item->setText(1, QLocale().formattedDataSize(fi.size()));
        item->setText(2, db.mimeTypeForFile(fi).comment());
        item->setText(3, QLocale().toString(fi.lastModified(), QLocale::ShortFormat));
        item->setData(0, Qt::UserRole, fi.absoluteFilePath());
    }
    listViewFiles->header()->resizeSection(0, 300);
}

void frmInviaEmail::cmdAggiungi_Click() {
    const QString scelto = dialogs::openFile(L("0563"));
    for (const QString &path : QStringList{scelto}) {
        if (path.isEmpty())
            continue;
        const QString nome = QFileInfo(path).fileName();
        if (QFileInfo::exists(m_cartella.filePath(nome)) &&
            dialogs::MsgBox(L("0564").replace(QLatin1String("[F]"), nome) + QLatin1Char(' ') + L("0565"),
                            dialogs::YesNo | dialogs::Exclamation, L("0539")) != dialogs::Yes)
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
    ShowFile();
}

bool frmInviaEmail::ControllaDatiEmail() {
    if (IndirizzoNudo(txtMittente->text()).isEmpty()) {
        dialogs::MsgBox(L("0538"), dialogs::Exclamation, L("0014"));
        txtMittente->setFocus();
        return false;
    }
    const QStringList destinatari = DividiDestinatari(txtDestinatario->text());
    bool validi = !destinatari.isEmpty();
    for (const QString &d : destinatari)
        validi = validi && !IndirizzoNudo(d).isEmpty();
    if (!validi) {
        dialogs::MsgBox(L("0540"), dialogs::Exclamation, L("0014"));
        txtDestinatario->setFocus();
        return false;
    }
    return true;
}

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
    auto annulla = m_annulla;
    QPointer<frmInviaEmail> self(this);
    m_thread = QThread::create([s, r, annulla, self] {
        QElapsedTimer ultimo;
        ultimo.start();
        const RisultatoInvioEmail esito = InviaEmailSMTP(
            s, r,
            [&](int recipient, int count, qint64 inviati, qint64 totale) {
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
                return true;
            },
            annulla.get());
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

void frmInviaEmail::progresso(int recipient, int count, qint64 inviati, qint64 totale) {
    const qint64 parte = totale > 0 ? 1000 * inviati / totale : 0;
    barraInvio->setMaximum(1000);
    barraInvio->setValue(int((1000 * recipient + parte) / qMax(1, count)));
}

void frmInviaEmail::invioFinito(const RisultatoInvioEmail &r) {
    m_thread->wait();
    m_thread->deleteLater();
    m_thread = nullptr;
    m_annulla.reset();
    m_serviti = r.Serviti;
    inInvio(false);
    if (r.completo()) {
        emit InvioConcluso(true);
        accept();
        return;
    }
    // Whether the recipient being served got the message is not known: a new
    // send starts from the register again, never from here.
    cmdInvia->setEnabled(false);
    if (!m_serviti.isEmpty()) {
        lblServiti->setText(L("IE14") + QLatin1Char(' ') + m_serviti.join(QStringLiteral("; ")));
        lblServiti->show();
    }
    if (!r.annullato) {
        if (r.Esito.connessione)
            dialogs::MsgBox(TestoErroreSMTP(r.Esito), dialogs::Critical, L("0014"));
        else
            dialogs::MsgBox(TestoErroreSMTP(r.Esito), dialogs::Critical, L("0024"));
    }
    emit InvioConcluso(false);
}

void frmInviaEmail::memorizza() {
    if (m_memorizzato)
        return;
    m_memorizzato = true;
    ScriviValoriRicordati(m_conn, m_idUtente,
                          {txtMittente->text(), txtOggetto->text(), txtMessaggio->toPlainText(),
                           chkMemorizzaMittente->isChecked(), chkMemorizzaOggetto->isChecked(),
                           chkMemorizzaMessaggio->isChecked()});
}

void frmInviaEmail::closeEvent(QCloseEvent *e) {
    if (m_thread) {
        e->ignore(); // the send finishes or is cancelled first
        return;
    }
    QDialog::closeEvent(e);
}

void frmInviaEmail::done(int r) {
    if (m_thread)
        return;
    memorizza();
    QDialog::done(r);
}
