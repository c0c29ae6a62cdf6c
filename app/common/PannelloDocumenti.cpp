/*
 * Lists the files of one record's folder and lets the user open, add, rename, delete, link, scan
 * and drop files there. What it needs to know of the record comes through callbacks in m_ospite,
 * many of them optional, with chiedi() reading an absent yes/no one as no. m_sottoCartella is the
 * sub-folder on show, empty at the record's root, and commands that change files end by refilling
 * the list from disk in ShowFile(). While a record is in preparation, arriving files are noted
 * against its folder so that AnnullaArrivi can send them back; otherwise a file replaced by a move
 * is set aside until ConfermaArrivi or AnnullaArrivi settles it.
 */
#include "app/common/PannelloDocumenti.h"

#include "app/common/FinestreCondivise.h"
#include "app/common/NomiPulsanti.h"
#include "core/documents/FileTrascinati.h"
#include "core/files/FileFingerprint.h"
#include "core/files/RawFileNames.h"
#include "core/files/RecordFolders.h"
#include "core/files/ShellOpen.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/RunState.h"
#include "core/startup/Startup.h"
#include "core/text/Language.h"
#include "platform/clipboard/ClipboardFiles.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/shell/Shell.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace dlg = vlt::dialogs;

namespace {

// Kept on column 0 of each row. The visible text cannot stand in for them, since it goes through
// NomeVisualizzato and changes as the user edits it.
constexpr int kRuoloPercorso = Qt::UserRole;
constexpr int kRuoloCartella = Qt::UserRole + 1;
constexpr int kRuoloNome = Qt::UserRole + 2; // the name on disk (RawFileNames form)

QToolButton *pulsante(QWidget *parent, const char *nome, const char *icona, QStyle::StandardPixmap riserva) {
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(nome));
    // Desktops without an icon theme get the style's own pictures.
    b->setIcon(QIcon::fromTheme(QString::fromLatin1(icona), parent->style()->standardIcon(riserva)));
    b->setAutoRaise(true);
    return b;
}

// Two texts joined by a blank, [F] the file name.
QString dueTesti(const char *a, const char *b, const QString &nome) {
    // The two texts are joined before the replacement, so [F] may stand in either of them.
    QString t = LeggiStringaLingua(QString::fromLatin1(a)) + QLatin1Char(' ') +
                LeggiStringaLingua(QString::fromLatin1(b));
    return t.replace(QStringLiteral("[F]"), nome);
}

// The file chosen to go into an existing folder; "" when there is no folder
// or the user cancelled.
QString scegliFile(const QString &cartella, const char *chiaveTitolo) {
    // No dialog opens without a folder to receive the file. Callers see the same empty text as for
    // a cancel and stop quietly.
    if (cartella.isEmpty() || !QFileInfo(cartella).isDir())
        return {};
    // By its bytes: a name that is not UTF-8 is chosen like any other.
    return decodeFileName(dlg::openFileBytes(LeggiStringaLingua(QString::fromLatin1(chiaveTitolo)), QString(),
                                             QStringLiteral("All Files (*.*)")));
}

// A callback the host left unset counts as false: without modificabile, for instance, renames,
// drops and the file menu are all refused.
template <typename F> bool chiedi(F f) {
    return f ? f() : false;
}

} // namespace

PannelloDocumenti::PannelloDocumenti(const ConfigurazioneDocumenti &configurazione, QWidget *parent)
    : QWidget(parent), m_config(configurazione) {
    lblFileAssociati = new QLabel(this);
    lblFileAssociati->setObjectName(QStringLiteral("lblFileAssociati"));
    cmdLivelloSup = pulsante(this, "cmdLivelloSup", "go-up", QStyle::SP_FileDialogToParent);
    cmdLivelloSup->hide();
    cmdAggiungi = pulsante(this, "cmdAggiungi", "list-add", QStyle::SP_DialogOpenButton);
    cmdScansione = pulsante(this, "cmdScansione", "scanner", QStyle::SP_DesktopIcon);
    cmdScansione->hide();
    cmdElimina = pulsante(this, "cmdElimina", "edit-delete", QStyle::SP_TrashIcon);
    cmdCollegamento = pulsante(this, "cmdCollegamento", "insert-link", QStyle::SP_FileLinkIcon);
    cmdVerificaImpronta =
        pulsante(this, "cmdVerificaImpronta", "security-high", QStyle::SP_DialogApplyButton);
    listViewFiles = new QTreeWidget(this);
    listViewFiles->setObjectName(QStringLiteral("listViewFiles"));
    listViewFiles->setRootIsDecorated(false);
    listViewFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listViewFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listViewFiles->setAcceptDrops(false);
    // Drags, drops and resizes reach the viewport, while keys reach the tree itself, so both are
    // filtered and eventFilter tells them apart by object.
    listViewFiles->viewport()->installEventFilter(this);
    listViewFiles->setContextMenuPolicy(Qt::CustomContextMenu);

    auto *testa = new QHBoxLayout;
    testa->setContentsMargins(0, 0, 0, 0);
    testa->addWidget(lblFileAssociati);
    testa->addStretch();
    for (QToolButton *b :
         {cmdLivelloSup, cmdAggiungi, cmdScansione, cmdElimina, cmdCollegamento, cmdVerificaImpronta})
        testa->addWidget(b);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addLayout(testa);
    l->addWidget(listViewFiles, 1);

    connect(listViewFiles, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *it, int) { listViewFiles_DblClick(it); });
    connect(listViewFiles, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *it, int c) {
        // itemChanged also fires while ShowFile fills the rows, and m_inRinomina keeps those
        // changes from being taken for renames. Only column 0 holds a name.
        if (c == 0 && !m_inRinomina)
            rinomina(it);
    });
    connect(listViewFiles, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { apriMenuFile(p); });
    listViewFiles->installEventFilter(this); // the menu key and Shift+F10
    connect(cmdLivelloSup, &QToolButton::clicked, this, [this] { cmdLivelloSup_Click(); });
    connect(cmdAggiungi, &QToolButton::clicked, this, [this] { cmdAggiungi_Click(); });
    connect(cmdScansione, &QToolButton::clicked, this, [this] { cmdScansione_Click(); });
    connect(cmdElimina, &QToolButton::clicked, this, [this] { cmdElimina_Click(); });
    connect(cmdCollegamento, &QToolButton::clicked, this, [this] { cmdCollegamento_Click(); });
    connect(cmdVerificaImpronta, &QToolButton::clicked, this, [this] { cmdVerificaImpronta_Click(); });
    // The texts come first, because the next call names the icon-only buttons from the tooltips
    // set here. The panel then starts with its editing commands off.
    CambiaLingua();
    NominaPulsantiDaSuggerimento(this);
    AbilitaComandiFile(false);
}

void PannelloDocumenti::CambiaLingua() {
    lblFileAssociati->setText(LeggiStringaLingua(QStringLiteral("FP48")));
    listViewFiles->setAccessibleName(lblFileAssociati->text());
    cmdAggiungi->setToolTip(LeggiStringaLingua(QStringLiteral("0563")));
    cmdScansione->setToolTip(LeggiStringaLingua(QStringLiteral("1845")));
    cmdElimina->setToolTip(LeggiStringaLingua(QStringLiteral("FP31")));
    cmdCollegamento->setToolTip(LeggiStringaLingua(QStringLiteral("0604")));
    cmdVerificaImpronta->setToolTip(LeggiStringaLingua(QStringLiteral("1884")));
    listViewFiles->setHeaderLabels({LeggiStringaLingua(QStringLiteral("1729")), QStringLiteral("Dimensione"),
                                    LeggiStringaLingua(QStringLiteral("1567")),
                                    LeggiStringaLingua(QStringLiteral("0554"))});
    listViewFiles->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    // Divided by 15 these give pixels, rounded down: 2300 becomes 153, 1500 becomes 100 and 2000
    // becomes 133.
    const int larghezze[] = {2300, 1500, 1500, 2000}; // twips
    for (int c = 0; c < 4; ++c)
        listViewFiles->setColumnWidth(c, larghezze[c] / 15);
    // The room beyond the columns goes to the file names, not to the date.
    listViewFiles->header()->setStretchLastSection(false);
    // The least width of the names column. It must be set before AllargaNomi, which also runs on
    // each later resize of the viewport.
    m_larghezzaNomi = larghezze[0] / 15;
    AllargaNomi();
}

void PannelloDocumenti::AllargaNomi() {
    QHeaderView *h = listViewFiles->header();
    int altre = 0;
    for (int c = 1; c < h->count(); ++c)
        altre += h->sectionSize(c);
    // With the other columns at 100, 100 and 133, a viewport of 600 leaves 267 for the names. At
    // 400 only 67 would remain, so the names keep 153 and the list is wider than its viewport.
    h->resizeSection(0, qMax(m_larghezzaNomi, listViewFiles->viewport()->width() - altre));
}

void PannelloDocumenti::MostraEtichetta(bool mostra) {
    lblFileAssociati->setVisible(mostra);
}

void PannelloDocumenti::AggiungiComando(QWidget *comando) {
    // The row above the list is the panel's first layout.
    if (auto *testa = qobject_cast<QBoxLayout *>(layout()->itemAt(0)->layout()))
        testa->addWidget(comando);
}

void PannelloDocumenti::AbilitaComandiFile(bool modifica) {
    for (QToolButton *b : {cmdAggiungi, cmdScansione, cmdElimina})
        b->setEnabled(modifica);
    // The scan button is shown from here and not from setOspite, so after a host is set this
    // method must run before the button appears.
    cmdScansione->setVisible(bool(m_ospite.scansione));
    // Unlike the questions put through chiedi(), an unset collegamentiVisibili means yes.
    cmdCollegamento->setEnabled(modifica &&
                                (!m_ospite.collegamentiVisibili || m_ospite.collegamentiVisibili()));
    listViewFiles->setAcceptDrops(modifica);
    listViewFiles->viewport()->setAcceptDrops(modifica);
    // The rows always carry the editable flag from ShowFile; these triggers decide whether the
    // edit key or a click on a selected row starts an edit.
    listViewFiles->setEditTriggers(modifica ? QAbstractItemView::EditKeyPressed |
                                                  QAbstractItemView::SelectedClicked
                                            : QAbstractItemView::NoEditTriggers);
}

void PannelloDocumenti::setOspite(Ospite o) {
    m_ospite = std::move(o);
    cmdVerificaImpronta->setVisible(bool(m_ospite.impronta));
}

QString PannelloDocumenti::radiceDocumenti() const {
    return m_ospite.radiceDocumenti ? m_ospite.radiceDocumenti() : Stato().CartellaDocumenti;
}

QString PannelloDocumenti::identificativo() const {
    // A host without its own identificativo is identified by its key.
    const auto f = m_ospite.identificativo ? m_ospite.identificativo : m_ospite.chiave;
    return f ? f().trimmed() : QString();
}

QString PannelloDocumenti::CartellaRadice() const {
    const QString chiave = m_ospite.chiave ? m_ospite.chiave().trimmed() : QString();
    // May give the folder of a record in preparation, depending on the last argument. The root is
    // asked for anew at each call, so callers must not assume that it stays the same across a
    // dialog or a save.
    return CartellaRadiceRecord(m_config, radiceDocumenti(),
                                m_ospite.radiceTemporanea ? m_ospite.radiceTemporanea()
                                                          : Stato().CartellaTemp,
                                chiave, chiedi(m_ospite.inPreparazione));
}

QString PannelloDocumenti::CartellaRecord() const {
    // Always asks as for a record not in preparation and passes no temporary root, unlike
    // CartellaRadice().
    return CartellaRadiceRecord(m_config, radiceDocumenti(), QString(), identificativo(), false);
}

QString PannelloDocumenti::PercorsoModello() const {
    return m_ospite.modello ? m_ospite.modello().trimmed() : QString();
}

QString PannelloDocumenti::NumeroProtocollo() const {
    return m_ospite.numeroProtocollo ? m_ospite.numeroProtocollo().trimmed() : QString();
}

bool PannelloDocumenti::SalvaRecord() {
    return chiedi(m_ospite.salva);
}

QMap<QString, QString> PannelloDocumenti::ValoriSegnalibri() const {
    return m_ospite.valoriSegnalibri ? m_ospite.valoriSegnalibri() : QMap<QString, QString>();
}

void PannelloDocumenti::MostraOccupato(bool occupato) {
    // Qt stacks override cursors, so each call with true needs its own call with false, on early
    // exits too.
    if (occupato)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// Tells whether *cartella can be listed, and explains to the user when it cannot. It may change
// *cartella, because a missing root can be reconnected or replaced while its dialog is open.
bool PannelloDocumenti::cartellaDaElencare(QString *cartella) {
    // A stored record's folder: not one being staged.
    const bool memorizzata = !chiedi(m_ospite.inPreparazione) && !identificativo().isEmpty();
    const StatoCartellaRecord stato = VerificaCartellaRecord(radiceDocumenti(), *cartella, memorizzata);
    if (stato == StatoCartellaRecord::Presente)
        return true;
    // One box at a time: the list may be asked for again while one is open.
    if (m_inAvviso || stato == StatoCartellaRecord::Nessuna)
        return false;
    // Said only when a stored record's folder is to be listed.
    const bool conCartella = m_ospite.chiave && !m_ospite.chiave().trimmed().isEmpty();
    // A root that was never set is passed over in silence for a record in preparation, or one
    // without identifier or key.
    if (stato == StatoCartellaRecord::RadiceNonImpostata && !(memorizzata && conCartella))
        return false;
    m_inAvviso = true;
    dlg::ParentWindowScope finestra(this);
    switch (stato) {
    case StatoCartellaRecord::RadiceNonImpostata:
        dlg::MsgBox(LeggiStringaLingua(QStringLiteral("0555")), dlg::Critical, kTitoloProgramma);
        break;
    case StatoCartellaRecord::RadiceMancante: {
        ChiediCartellaDocumentiMancante(window());
        // This branch returns by itself, so it must lower the flag here; left raised, it would
        // silence later warnings.
        m_inAvviso = false;
        // Reconnected (or another root chosen): listed now, not only once
        // another record is shown.
        *cartella = CartellaCorrente();
        // The second check shows no message: if the folder is still not there, the list just stays
        // empty.
        return VerificaCartellaRecord(radiceDocumenti(), *cartella, memorizzata) ==
               StatoCartellaRecord::Presente;
    }
    case StatoCartellaRecord::Ricreata:
        dlg::MsgBox(LeggiStringaLingua(QStringLiteral("0643")) + QLatin1Char(' ') + identificativo() +
                        QStringLiteral("!\r\n") + LeggiStringaLingua(QStringLiteral("0644")),
                    dlg::Critical, LeggiStringaLingua(QStringLiteral("0014")).toUpper());
        break;
    default:
        MostraAvviso(dlg::Failure::Routine, LeggiStringaLingua(QStringLiteral("AG44")),
                     QStringLiteral("ListFiles \rErr = ") + *cartella);
        break;
    }
    m_inAvviso = false;
    return false;
}

QString PannelloDocumenti::CartellaCorrente() const {
    // m_sottoCartella holds a whole path, not a name relative to the root.
    return m_sottoCartella.isEmpty() ? CartellaRadice() : m_sottoCartella;
}

void PannelloDocumenti::TornaAllaRadice() {
    // Cleared before ShowFile(), which would otherwise list the sub-folder again.
    m_sottoCartella.clear();
    cmdLivelloSup->hide();
    ShowFile();
}

void PannelloDocumenti::ShowFile() {
    // Raised while rows are built: setting the text of an item already in the tree emits
    // itemChanged, and the handler would start a rename.
    m_inRinomina = true;
    listViewFiles->clear();
    QString cartella = CartellaCorrente();
    // A reference into the program's shared state: the configuration without a sub-folder writes
    // the protocol working folder, any other the one for pratiche. It receives the record's root,
    // not the sub-folder on show.
    QString &lavoro =
        m_config.sottoCartella.isEmpty() ? Stato().CartellaLavoroProtocollo : Stato().CartellaLavoroPratica;
    lavoro = CartellaRadice();
    // A missing folder is said; a root reconnected meanwhile is listed now.
    const bool elencare = cartellaDaElencare(&cartella);
    // Set again because the missing-root dialog may have ended with another root.
    lavoro = CartellaRadice();
    if (elencare) {
        // Built once and shared by all panels, as they hold nothing that belongs to one record.
        static QFileIconProvider icone;
        static QMimeDatabase tipi;
        // Listed by their bytes: a name that is not UTF-8 is shown with
        // replacement characters and every command still reaches the file.
        for (const RawDirEntry &e : VociCartellaDocumenti(cartella)) {
            const QString mostrato = shownFileName(e.name);
            const QFileInfo fi(e.path);
            auto *it = new QTreeWidgetItem(listViewFiles);
            it->setText(0, NomeVisualizzato(mostrato));
            it->setToolTip(0, mostrato);
            it->setData(0, kRuoloPercorso, e.path);
            it->setData(0, kRuoloCartella, e.dir);
            it->setData(0, kRuoloNome, e.name);
            // QFileInfo cannot reach a file whose name holds raw bytes, so its type is told from
            // the extension of the shown name alone, without opening the file.
            if (hasRawBytes(e.name)) {
                const QMimeType tipo = tipi.mimeTypeForFile(mostrato, QMimeDatabase::MatchExtension);
                it->setIcon(0, e.dir
                                   ? icone.icon(QFileIconProvider::Folder)
                                   : QIcon::fromTheme(tipo.iconName(), icone.icon(QFileIconProvider::File)));
                if (!e.dir)
                    it->setText(2, tipo.comment());
            } else {
                it->setIcon(0, icone.icon(fi));
                if (!e.dir)
                    it->setText(2, tipi.mimeTypeForFile(fi).comment());
            }
            it->setFlags(it->flags() | Qt::ItemIsEditable);
            if (!e.dir) {
                it->setText(1, FormatFileDimension(e.size));
                it->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
                it->setText(3, QLocale().toString(e.modified, QLocale::ShortFormat));
            }
        }
    }
    m_inRinomina = false;
    // Sent after an empty or failed listing too, so listeners can follow the count down to zero.
    emit ElencoCambiato();
}

QStringList PannelloDocumenti::NomiElencati() const {
    QStringList n;
    // The tooltip has the shown name in full, while column 0 has what NomeVisualizzato made of it.
    for (int i = 0; i < listViewFiles->topLevelItemCount(); ++i)
        n << listViewFiles->topLevelItem(i)->toolTip(0);
    return n;
}

int PannelloDocumenti::NumeroVoci() const {
    return listViewFiles->topLevelItemCount();
}

QStringList PannelloDocumenti::FileSelezionati() const {
    QStringList p;
    // Walks the rows, so the paths come in list order whatever the order of selection. They are
    // copies and outlive the items that the next ShowFile() deletes.
    for (int i = 0; i < listViewFiles->topLevelItemCount(); ++i)
        if (listViewFiles->topLevelItem(i)->isSelected())
            p << listViewFiles->topLevelItem(i)->data(0, kRuoloPercorso).toString();
    return p;
}

void PannelloDocumenti::SelezionaVoce(const QString &nome, bool rinomina) {
    listViewFiles->clearSelection();
    for (int i = 0; i < listViewFiles->topLevelItemCount(); ++i) {
        QTreeWidgetItem *it = listViewFiles->topLevelItem(i);
        // Compared with the name on disk, not the visible text, so callers must pass the name in
        // that form.
        if (it->data(0, kRuoloNome).toString() != nome)
            continue;
        it->setSelected(true);
        listViewFiles->setCurrentItem(it);
        listViewFiles->scrollToItem(it);
        if (rinomina && chiedi(m_ospite.modificabile))
            // Once the file menu that asked for it has closed and given the
            // focus back, which would end an edit started now.
            QTimer::singleShot(0, listViewFiles, [this, nome] {
                // The row is looked for again by name: a refill in the meantime would have deleted
                // the item found above. If it is gone or no longer selected, no edit starts.
                for (int j = 0; j < listViewFiles->topLevelItemCount(); ++j)
                    if (QTreeWidgetItem *voce = listViewFiles->topLevelItem(j);
                        voce->data(0, kRuoloNome).toString() == nome && voce->isSelected())
                        listViewFiles->editItem(voce, 0);
            });
        return;
    }
}

void PannelloDocumenti::CreaSottoCartella() {
    const QString base = CartellaCorrente();
    if (base.isEmpty() || !QFileInfo(base).isDir())
        return;
    const QString nome = NomeNuovaCartella(base);
    if (!QDir(base).mkdir(nome))
        return;
    // The list must be refilled first, or the next line would find no row with the new name.
    ShowFile();
    SelezionaVoce(nome, true);
}

// Runs after the edit, when the cell already shows the typed text. Both giving up and succeeding
// therefore end in ShowFile(), which puts back what the disk really holds.
void PannelloDocumenti::rinomina(QTreeWidgetItem *item) {
    const QString vecchio = item->data(0, kRuoloPercorso).toString();
    const QString nomeVecchio = item->data(0, kRuoloNome).toString();
    const QString testo = item->text(0).trimmed();
    auto annulla = [this] { ShowFile(); };
    if (!chiedi(m_ospite.modificabile) || testo.isEmpty() ||
        testo == NomeVisualizzato(shownFileName(nomeVecchio)))
        return annulla();
    const QString nuovo = NomeDopoRinomina(nomeVecchio, testo, item->data(0, kRuoloCartella).toBool());
    // The path ends in the old name, so cutting that many characters leaves the folder with its
    // slash: "/doc/12/a.pdf" less the 5 of "a.pdf" is "/doc/12/", and the new name follows.
    const QString destinazione = vecchio.left(vecchio.size() - nomeVecchio.size()) + nuovo;
    const QString titolo = LeggiStringaLingua(QStringLiteral("0539"));
    // Tested before the question, so the user is not asked to confirm a name already taken.
    if (rawExists(destinazione)) {
        dlg::MsgBox(LeggiStringaLingua(QStringLiteral("0617")) + testo + QLatin1Char('.'), dlg::Critical,
                    titolo);
        return annulla();
    }
    if (dlg::MsgBox(LeggiStringaLingua(QStringLiteral("0619")) + QLatin1Char(' ') + testo + QLatin1Char('?'),
                    dlg::YesNo | dlg::Exclamation, titolo) != dlg::Yes)
        return annulla();
    if (!NomeRinominaValido(testo)) {
        dlg::MsgBox(LeggiStringaLingua(QStringLiteral("0624")) + QLatin1Char('"'), dlg::Critical,
                    LeggiStringaLingua(QStringLiteral("0014")));
        return annulla();
    }
    // After a rename in a folder being prepared, the notes of moved files are given both paths, so
    // they can follow the file to its new name.
    if (!renameRaw(vecchio, destinazione))
        MostraAvviso(dlg::Failure::Routine, LeggiStringaLingua(QStringLiteral("AG44")),
                     QStringLiteral("listViewFiles_AfterLabelEdit \rErr = ") + shownFileName(nuovo));
    else if (chiedi(m_ospite.inPreparazione))
        SpostamentoRinominato(CartellaRadice(), vecchio, destinazione);
    ShowFile();
}

void PannelloDocumenti::listViewFiles_DblClick(QTreeWidgetItem *item) {
    if (!item)
        return;
    const QString path = item->data(0, kRuoloPercorso).toString();
    // A real folder is entered in the panel. A link to a folder goes to the desktop through apri
    // instead and never becomes m_sottoCartella.
    if (item->data(0, kRuoloCartella).toBool() && !QFileInfo(path).isSymLink()) {
        m_sottoCartella = path;
        cmdLivelloSup->show();
        ShowFile();
        return;
    }
    // Logged only once it opened: a desktop with no program for it opens nothing.
    std::function<void()> aperto;
    // registraApertura is called now but only hands back the action that will write the log; apri
    // runs it once the file has opened. A record still new gets no such line.
    if (m_ospite.registraApertura && !chiedi(m_ospite.nuovo))
        aperto = m_ospite.registraApertura(shownFileName(item->data(0, kRuoloNome).toString()));
    apri(path, std::move(aperto));
}

void PannelloDocumenti::ApriDocumento(const QString &path) {
    apri(path, {});
}

void PannelloDocumenti::apri(const QString &path, std::function<void()> aperto) {
    QUrl url;
    if (hasRawBytes(path)) {
        // Qt cannot name such a file; its URL keeps the bytes.
        if (rawExists(path))
            url = rawFileUrl(path);
    } else {
        // For a link the target is tested, so a link whose target is gone leaves url empty and
        // ends in the failure message.
        const QFileInfo fi(path);
        // A shortcut opens what it points to: the user chose that file.
        const QString bersaglio = fi.isSymLink() ? fi.symLinkTarget() : fi.absoluteFilePath();
        if (QFileInfo::exists(bersaglio))
            url = QUrl::fromLocalFile(bersaglio);
    }
    // Owns the logging action, because the opener may report long after apri has returned. The
    // same closure serves the failure known at once and the later answer.
    const auto esito = [this, aperto = std::move(aperto)](bool ok) {
        if (ok) {
            if (aperto)
                aperto();
            return;
        }
        AvvisaFileNonAperto(window());
    };
    if (url.isEmpty())
        return esito(false);
    // The opener's end counts, not only its start; the window keeps working meanwhile.
    vlt::shell::openUrlReported(url, this, esito);
}

void PannelloDocumenti::cmdLivelloSup_Click() {
    if (m_sottoCartella.isEmpty()) {
        cmdLivelloSup->hide();
        return;
    }
    const QString su = QFileInfo(m_sottoCartella).absolutePath();
    // From /doc/12/a/b under the root /doc/12 the parent /doc/12/a is shown. From /doc/12/a the
    // parent is the root itself, so the sub-folder is cleared and the button hidden. A parent that
    // does not start with the root's path leads back to the root too.
    if (QDir(su) == QDir(CartellaRadice()) || !su.startsWith(CartellaRadice()))
        return TornaAllaRadice();
    m_sottoCartella = su;
    ShowFile();
}

void PannelloDocumenti::cmdAggiungi_Click() {
    const QString dest = CartellaCorrente();
    const QString sorgente = scegliFile(dest, "0563");
    if (sorgente.isEmpty())
        return;
    // The path is split at the slash as text rather than by QFileInfo, so a name with raw bytes
    // survives.
    const QString nome = sorgente.section(QLatin1Char('/'), -1);
    // The first test compares the paths as written; the second also catches the same folder
    // reached through a link. The second is left out for raw names, which QFileInfo cannot
    // resolve.
    if (sorgente.section(QLatin1Char('/'), 0, -2) == dest ||
        (!hasRawBytes(sorgente) &&
         QFileInfo(sorgente).canonicalPath() == QFileInfo(dest).canonicalFilePath()))
        return; // the file is in the folder already
    const QString titolo = LeggiStringaLingua(QStringLiteral("0539"));
    auto testo = [&nome](const char *a, const char *b) { return dueTesti(a, b, shownFileName(nome)); };
    // 0, also used when the host gives no preference, confirms and copies; 1 confirms and moves; 2
    // lets the user choose between the two.
    const int preferenza = m_ospite.dopoAssociazioneFile ? m_ospite.dopoAssociazioneFile() : 0;
    bool sposta = false;
    if (preferenza == 0 &&
        dlg::MsgBox(testo("0597", "0598"), dlg::YesNo | dlg::Exclamation, titolo) != dlg::Yes)
        return;
    if (preferenza == 1) {
        if (dlg::MsgBox(testo("0600", "0601"), dlg::YesNo | dlg::Exclamation, titolo) != dlg::Yes)
            return;
        sposta = true;
    }
    if (preferenza == 2) {
        const QString scelta = ChiediCopiaOSposta(window());
        if (scelta.isEmpty())
            return;
        sposta = scelta == QLatin1String("Sposta");
    }
    // The fingerprint is of the file as chosen, before a move takes it away.
    const QString impronta = chiedi(m_ospite.registrazioneImpronta) ? FingerPrintFile(sorgente) : QString();
    QString errore;
    // Filled when a file about to be replaced could not be set aside. Together with rifiutato it
    // tells a failure, which is reported, from the user's own no, which ends quietly.
    QString nonAccantonato;
    bool rifiutato = false;
    const bool ok = CopiaVoceInCartella(
        sorgente, dest, sposta,
        [&](const QString &d) {
            rifiutato = dlg::MsgBox(testo("0564", sposta ? "FY05" : "0565"), dlg::YesNo | dlg::Exclamation,
                                    titolo) != dlg::Yes;
            // Copying replaces as soon as the user agrees. Moving also needs the old file set
            // aside first, and a failure there stops the replacement.
            return !rifiutato && (!sposta || PrimaDiSostituire(d, &nonAccantonato));
        },
        &errore, ArrivoNelRecord(*this, sorgente));
    if (rifiutato)
        return;
    if (!ok || !nonAccantonato.isEmpty()) {
        // Nothing was added: no fingerprint, no log line, the source stays.
        MostraAvviso(dlg::Failure::Routine, LeggiStringaLingua(QStringLiteral("AG44")),
                     QStringLiteral("cmdAggiungi_Click \rErr = ") + (ok ? nonAccantonato : errore));
        return;
    }
    // A fingerprint already on the record is kept, so only the first file added supplies one. A
    // new record has it set but not stored here.
    if (!impronta.isEmpty() && m_ospite.impronta && m_ospite.impronta().trimmed().isEmpty()) {
        m_ospite.impostaImpronta(impronta);
        if (!chiedi(m_ospite.nuovo) && m_ospite.memorizzaImpronta)
            m_ospite.memorizzaImpronta(impronta);
    }
    // A new record gets no log line. For the others the fingerprint is added to the text when one
    // was taken.
    if (m_ospite.registra && !chiedi(m_ospite.nuovo))
        m_ospite.registra(QStringLiteral("0872"), QStringLiteral("0873"), shownFileName(nome),
                          impronta.isEmpty()
                              ? QStringLiteral(".")
                              : QStringLiteral(". ") + LeggiStringaLingua(QStringLiteral("1883")) +
                                    QLatin1Char(' ') + impronta);
    ShowFile();
}

void PannelloDocumenti::FileArrivato(const QString &sorgente, const QString &destinazione) {
    if (chiedi(m_ospite.inPreparazione))
        RicordaSpostamento(CartellaRadice(), sorgente, destinazione);
}

bool PannelloDocumenti::RicordaArrivo(const QString &sorgente, const QString &destinazione) {
    // Outside a preparation there is nothing to note and the answer is true. During one, the
    // answer is whether the note could be written.
    return !chiedi(m_ospite.inPreparazione) || RicordaSpostamento(CartellaRadice(), sorgente, destinazione);
}

void PannelloDocumenti::ArrivoMancato(const QString &destinazione) {
    // Takes back the note made for an arrival that did not happen, so that a later undo does not
    // look for the file.
    if (chiedi(m_ospite.inPreparazione))
        SpostamentoEliminato(CartellaRadice(), destinazione);
}

bool PannelloDocumenti::PrimaDiSostituire(const QString &path, QString *errore) {
    // A staged folder puts a moved-in file back first (CopiaVoceInCartella).
    if (chiedi(m_ospite.inPreparazione))
        return true;
    return AccantonaSostituito(CartellaAccantonati(), path, errore);
}

QString PannelloDocumenti::CartellaAccantonati() const {
    const QString sessione = m_ospite.sessione ? m_ospite.sessione() : QString();
    const QString chiave = m_ospite.chiave ? m_ospite.chiave().trimmed() : QString();
    // An empty result means there is no place for replaced files, and ConfermaArrivi and
    // AnnullaArrivi then do nothing with it. The key becomes a folder name below, so it must pass
    // ChiaveCartellaValida first.
    if (chiedi(m_ospite.inPreparazione) || sessione.isEmpty() || !ChiaveCartellaValida(chiave))
        return {};
    // With session folder /s, sub-folder X and key 12 this gives /s/sostituiti/X/12, and without a
    // sub-folder /s/sostituiti/12. The sub-folder keeps equal keys of different record kinds
    // apart.
    QString c = sessione + QStringLiteral("/sostituiti/");
    if (!m_config.sottoCartella.isEmpty())
        c += m_config.sottoCartella + QLatin1Char('/');
    return c + chiave;
}

void PannelloDocumenti::ConfermaArrivi() {
    // Once the arrivals are confirmed the replaced files are no longer needed, so AnnullaArrivi
    // can bring back nothing from before this call.
    const QString accantonati = CartellaAccantonati();
    if (!accantonati.isEmpty())
        ScartaAccantonati(accantonati);
}

void MostraFileRimessi(const QString &testo, const QList<FileRimesso> &file) {
    QStringList righe;
    for (const FileRimesso &r : file) {
        // Three outcomes: the file went to the trash, it stayed where it was, with [C] becoming
        // the folder part of its path, or it now lies at the path shown.
        const QString dove = r.cestino   ? LeggiStringaLingua(QStringLiteral("FY03"))
                             : r.rimasto ? LeggiStringaLingua(QStringLiteral("FY04"))
                                               .replace(QStringLiteral("[C]"),
                                                        shownFileName(r.ora.section(QLatin1Char('/'), 0, -2)))
                                         : shownFileName(r.ora);
        righe << r.nome + QStringLiteral(" \u2192 ") + dove;
    }
    dlg::MsgBox(testo + QStringLiteral("\n") + righe.join(QLatin1Char('\n')), dlg::Exclamation,
                LeggiStringaLingua(QStringLiteral("0014")));
}

void PannelloDocumenti::AnnullaArrivi(bool recordNuovo) {
    // Undoes arrivals in one of three ways: a record not in preparation gets back its replaced
    // files, a new one sends its moved files back to their sources, and an existing one in
    // preparation goes through RestituisciSpostamenti.
    if (!chiedi(m_ospite.inPreparazione)) {
        // What a move replaced in the record's own folder comes back beside
        // the file that took its place.
        const QString accantonati = CartellaAccantonati();
        if (accantonati.isEmpty() || !SpostamentiRicordati(accantonati))
            return;
        QList<FileRimesso> altrove;
        // Files that are back at their own path need no message; only those with no known place,
        // or with another one, are listed.
        for (const FileRimesso &r : RimettiAccantonati(accantonati))
            if (r.ora.isEmpty() || r.ora != r.sorgente)
                altrove << r;
        if (!altrove.isEmpty())
            MostraFileRimessi(LeggiStringaLingua(QStringLiteral("FY07")), altrove);
        return;
    }
    if (recordNuovo) {
        QList<FileRimesso> altrove;
        for (const FileRimesso &r : RimettiSpostamenti(CartellaRadice()))
            if (r.ora.isEmpty() || r.ora != r.sorgente)
                altrove << r;
        if (!altrove.isEmpty())
            MostraFileRimessi(LeggiStringaLingua(QStringLiteral("FY01")), altrove);
        return;
    }
    // What comes back is the list of files that could not be returned, and an empty list shows
    // nothing.
    const QStringList rimasti = RestituisciSpostamenti(CartellaRadice());
    if (!rimasti.isEmpty())
        dlg::MsgBox(LeggiStringaLingua(QStringLiteral("FX01")) + QStringLiteral("\n") +
                        rimasti.join(QLatin1Char('\n')),
                    dlg::Exclamation, LeggiStringaLingua(QStringLiteral("0014")));
}

void PannelloDocumenti::cmdScansione_Click() {
    const QString dest = CartellaCorrente();
    if (!m_ospite.scansione || dest.isEmpty() || !QFileInfo(dest).isDir())
        return;
    // The folder is read before the call and must not be used after it, since the scan may save
    // the record and so change its folder.
    m_ospite.scansione(dest);
    if (!m_sottoCartella.isEmpty() && !QFileInfo(m_sottoCartella).isDir())
        return TornaAllaRadice(); // the record's folder moved with its save
    ShowFile();
}

void PannelloDocumenti::cmdElimina_Click() {
    QStringList nomi;
    // Counted once, before anything goes; the list is not refilled until the loop ends, and nomi
    // keeps track of what has gone.
    const int voci = NumeroVoci();
    for (const QString &path : FileSelezionati()) {
        // Keeps the last entry when the record must have one. With 3 entries, all selected, the
        // first two pass (2 <= 0 and 2 <= 1 are false) and the third is refused (2 <= 2). A
        // deletion that failed or was declined does not count.
        if (chiedi(m_ospite.fileObbligatorio) && voci - 1 <= nomi.size()) {
            dlg::MsgBox(LeggiStringaLingua(QStringLiteral("1610")), dlg::Exclamation,
                        LeggiStringaLingua(QStringLiteral("0014")));
            continue;
        }
        const QString nome = shownFileName(path.section(QLatin1Char('/'), -1));
        if (dlg::MsgBox(LeggiStringaLingua(QStringLiteral("1609")) + nome + QStringLiteral(" ?"),
                        dlg::YesNo | dlg::Exclamation) != dlg::Yes)
            continue;
        // Only what really went is named in the log. What no trash takes
        // goes for good only when the user says so, as on the desktop.
        const auto perSempre = [&] {
            return dlg::MsgBox(
                       LeggiStringaLingua(QStringLiteral("FY06")).replace(QStringLiteral("[F]"), nome),
                       dlg::YesNo | dlg::Exclamation) == dlg::Yes;
        };
        const EsitoEliminazioneVoce esito =
            EliminaVoceDocumentiConEsito(path, m_config.eliminaNelCestino, perSempre);
        if (esito == EsitoEliminazioneVoce::Eliminata) {
            nomi << nome;
            // A file deleted from a folder in preparation must lose its note too, or an undo would
            // try to send it back.
            if (chiedi(m_ospite.inPreparazione))
                SpostamentoEliminato(CartellaRadice(), path);
        } else if (esito == EsitoEliminazioneVoce::SolaLettura ||
                   esito == EsitoEliminazioneVoce::SenzaPermesso) {
            // Nothing was offered that could not happen: only why it stays.
            dlg::MsgBox(LeggiStringaLingua(esito == EsitoEliminazioneVoce::SolaLettura
                                               ? QStringLiteral("FZ01")
                                               : QStringLiteral("FZ02"))
                            .replace(QStringLiteral("[F]"), nome)
                            .replace(QStringLiteral("[C]"),
                                     QDir::toNativeSeparators(path.section(QLatin1Char('/'), 0, -2))),
                        dlg::Exclamation, LeggiStringaLingua(QStringLiteral("0014")));
        } else if (esito == EsitoEliminazioneVoce::NonRiuscita) {
            MostraAvviso(dlg::Failure::Routine, LeggiStringaLingua(QStringLiteral("AG44")),
                         QStringLiteral("cmdElimina_Click \rErr = ") + nome);
        }
    }
    // One line covers the whole round, with separate texts for one file and for several. The names
    // are those really deleted.
    if (!nomi.isEmpty() && m_ospite.registra && !chiedi(m_ospite.nuovo)) {
        const bool uno = nomi.size() == 1;
        m_ospite.registra(uno ? QStringLiteral("1621") : QStringLiteral("1615"),
                          uno ? QStringLiteral("1622") : QStringLiteral("1616"),
                          nomi.join(QStringLiteral(", ")), QString());
    }
    ShowFile();
}

void PannelloDocumenti::cmdCollegamento_Click() {
    const QString radice = CartellaRadice();
    const QString bersaglio = scegliFile(radice, "0604");
    if (bersaglio.isEmpty())
        return;
    const QString nome = QFileInfo(bersaglio).fileName();
    if (dlg::MsgBox(dueTesti("0605", "0606", nome), dlg::YesNo | dlg::Exclamation,
                    LeggiStringaLingua(QStringLiteral("0539"))) != dlg::Yes)
        return;
    // Shortcuts go into the record's root folder, whatever sub-folder is shown.
    const QString collegamento = NomeCollegamento(radice, nome);
    // The target is given as an absolute path, because a relative one would be resolved from the
    // folder that holds the link.
    if (!QFile::link(QFileInfo(bersaglio).absoluteFilePath(), radice + QLatin1Char('/') + collegamento)) {
        MostraAvviso(dlg::Failure::Routine, LeggiStringaLingua(QStringLiteral("AG44")),
                     QStringLiteral("cmdCollegamento_Click \rErr = ") + collegamento);
        return;
    }
    if (m_ospite.registra && !chiedi(m_ospite.nuovo))
        m_ospite.registra(QStringLiteral("0872"), QStringLiteral("0873"), collegamento, QString());
    ShowFile();
}

void PannelloDocumenti::cmdVerificaImpronta_Click() {
    const QList<QTreeWidgetItem *> sel = listViewFiles->selectedItems();
    if (sel.isEmpty() || !m_ospite.impronta)
        return;
    // Off while the file is read and the answer shown. The paths below all reach the line that
    // turns it on again.
    cmdVerificaImpronta->setEnabled(false);
    // With several files selected only the first is checked.
    const QString path = sel.first()->data(0, kRuoloPercorso).toString();
    const QString nome = QFileInfo(path).fileName();
    const QString calcolata = FingerPrintFile(path);
    const QString memorizzata = m_ospite.impronta();
    auto mostra = [&](const char *k) {
        dlg::MsgBox(LeggiStringaLingua(QString::fromLatin1(k))
                        .replace(QStringLiteral("[F]"), nome)
                        .replace(QStringLiteral("[I]"), calcolata),
                    dlg::Exclamation);
    };
    if (calcolata.isEmpty()) {
        // A folder or an unreadable file has no fingerprint to store or compare.
        mostra("DC03");
    } else if (memorizzata.trimmed().isEmpty()) {
        // With no fingerprint on the record, the computed one is taken over if the record can be
        // edited; otherwise the user is only told.
        if (chiedi(m_ospite.modificabile)) {
            m_ospite.impostaImpronta(calcolata);
            mostra("1885");
        } else {
            mostra("1886");
        }
    } else {
        mostra(ImprontaUguale(memorizzata, calcolata) ? "1887" : "1888");
    }
    cmdVerificaImpronta->setEnabled(true);
}

void PannelloDocumenti::apriMenuFile(const QPoint &punto) {
    if (!chiedi(m_ospite.modificabile) || !m_ospite.menu)
        return;
    // Asked for on empty space, the menu must not act on files selected earlier.
    if (!listViewFiles->itemAt(punto))
        listViewFiles->clearSelection();
    m_ospite.menu(*this, listViewFiles->viewport()->mapToGlobal(punto));
}

bool PannelloDocumenti::eventFilter(QObject *o, QEvent *e) {
    // The event is not consumed, so the tree still does its own layout.
    if (o == listViewFiles->viewport() && e->type() == QEvent::Resize)
        AllargaNomi();
    if (o == listViewFiles && e->type() == QEvent::KeyPress) {
        // The keyboard's way to the file menu: under the current file, or
        // at the list's corner when none is current.
        const auto *k = static_cast<QKeyEvent *>(e);
        const bool menu =
            k->key() == Qt::Key_Menu || (k->key() == Qt::Key_F10 && k->modifiers() == Qt::ShiftModifier);
        if (!menu)
            return QWidget::eventFilter(o, e);
        QTreeWidgetItem *corrente = listViewFiles->currentItem();
        const QRect r = corrente ? listViewFiles->visualItemRect(corrente) : QRect();
        // The point lies one row height in from the left and halfway down the row, so that itemAt
        // in apriMenuFile finds the file; a point off the row would clear the selection.
        apriMenuFile(r.isValid() ? QPoint(r.left() + r.height(), r.center().y()) : QPoint(1, 1));
        return true;
    }
    if (o != listViewFiles->viewport())
        return QWidget::eventFilter(o, e);
    if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove) {
        auto *d = static_cast<QDropEvent *>(e);
        if (chiedi(m_ospite.modificabile) &&
            (d->mimeData()->hasUrls() || d->mimeData()->hasFormat(QStringLiteral("message/rfc822")))) {
            // A copy is reported whatever the source proposed. A source told of a move might
            // delete its original, perhaps before the queued copying has run.
            d->setDropAction(Qt::CopyAction);
            d->accept();
        } else {
            d->ignore();
        }
        // Answered here for accepted and refused drags alike, so the tree's own drag handling does
        // not change the decision.
        return true;
    }
    if (e->type() == QEvent::Drop) {
        auto *d = static_cast<QDropEvent *>(e);
        // By their bytes, as the file manager gave them: any name arrives.
        QStringList percorsi;
        for (const QByteArray &p : vlt::clipboard::FileDaDatiGrezzi(d->mimeData()))
            percorsi << decodeFileName(p);
        QList<QByteArray> messaggi;
        // The bytes are copied out now, because the mime data belongs to the drag and may be gone
        // when the queued call runs.
        if (d->mimeData()->hasFormat(QStringLiteral("message/rfc822")))
            messaggi << d->mimeData()->data(QStringLiteral("message/rfc822"));
        d->setDropAction(Qt::CopyAction);
        d->accept();
        // The drag source waits for the drop to end; the copying comes after.
        QMetaObject::invokeMethod(
            this, [this, percorsi, messaggi] { RiceviTrascinati(percorsi, messaggi); }, Qt::QueuedConnection);
        return true;
    }
    return QWidget::eventFilter(o, e);
}

void PannelloDocumenti::RiceviTrascinati(const QStringList &percorsi, const QList<QByteArray> &messaggi) {
    // Asked again because this call was queued at the drop, and the record may have left editing
    // since.
    if (!chiedi(m_ospite.modificabile))
        return;
    const QString titolo = LeggiStringaLingua(QStringLiteral("0539"));
    const EsitoTrascinamento e =
        CopiaTrascinati(percorsi, messaggi, CartellaCorrente(), [&](const QString &nome) {
            return dlg::MsgBox(dueTesti("0564", "0565", nome), dlg::YesNo | dlg::Exclamation, titolo) ==
                   dlg::Yes;
        });
    if (e.cartellaRifiutata) {
        dlg::MsgBox(LeggiStringaLingua(QStringLiteral("1426")), dlg::Exclamation,
                    LeggiStringaLingua(QStringLiteral("0014")));
        return;
    }
    if (!e.falliti.isEmpty())
        dlg::MsgBox(LeggiStringaLingua(QStringLiteral("DC04")) + QStringLiteral("\n") +
                        e.falliti.join(QLatin1Char('\n')),
                    dlg::Exclamation, LeggiStringaLingua(QStringLiteral("0014")));
    // Runs even when some files failed, so those that did arrive are still fingerprinted and
    // logged.
    dopoAggiunta(e.scritti);
}

void PannelloDocumenti::dopoAggiunta(const QStringList &scritti) {
    // Even with nothing written the list is refilled from disk.
    if (scritti.isEmpty()) {
        ShowFile();
        return;
    }
    OpzioniElaborazione o;
    o.nuovoProtocollo = chiedi(m_ospite.senzaNumero);
    o.estraiAllegati = chiedi(m_ospite.estraiAllegati);
    o.impronta = chiedi(m_ospite.registrazioneImpronta);
    // Attachments go to the record's root, even when the messages were dropped into a sub-folder.
    o.cartellaAllegati = CartellaRadice();
    const EsitoElaborazione e = ElaboraFileNuovi(scritti, o, m_ospite.importaMessaggio);
    // The same rule as in cmdAggiungi_Click: a fingerprint already on the record is not replaced.
    if (!e.primaImpronta.isEmpty() && m_ospite.impronta && m_ospite.impronta().trimmed().isEmpty()) {
        m_ospite.impostaImpronta(e.primaImpronta);
        if (!chiedi(m_ospite.nuovo) && m_ospite.memorizzaImpronta)
            m_ospite.memorizzaImpronta(e.primaImpronta);
    }
    if (m_ospite.registra && !chiedi(m_ospite.nuovo) && e.file > 0)
        m_ospite.registra(e.file == 1 ? QStringLiteral("0872") : QStringLiteral("1440"),
                          QStringLiteral("0873"), e.righeLog, QString());
    // Files a mail program wrote as "._eml" take a free ".eml" name.
    const QString radice = CartellaRadice();
    // Renamed only after the processing above, which was given the paths as first written.
    for (const QString &p : scritti)
        if (p.endsWith(QLatin1String("._eml")))
            QFile::rename(p,
                          radice + QLatin1Char('/') + NomeEmailDaRinominare(radice, QFileInfo(p).fileName()));
    ShowFile();
}
