/*
 * Runs the scanning window: pages come from a scanner or a picture file, are put in order in a
 * strip, may get a registration stamp, and leave as a JPEG, BMP or PDF attachment. The page store
 * holds the pages and their order, PaginaSelezionata is an index into it, and after a change the
 * strip is rebuilt before the selected page is shown. A scan lives in m_run, which reports by
 * signals while the controls are disabled. The stamp's place is kept as a fraction of the page, so
 * the view and the PDF can share it. ApriScansione fills the gaps in the context and keeps its
 * helpers alive until the window is gone.
 */
#include "app/scanning/frmVBScan.h"

#include "app/common/FinestraModale.h"
#include "app/common/FormLayer.h"
#include "core/files/RecordFolders.h"
#include "core/scanning/AcquisitionRun.h"
#include "core/scanning/AllegaPagine.h"
#include "core/scanning/PageFolderClaim.h"
#include "core/scanning/SaneAcquirer.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/settings/Settings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

using namespace vlt::scanning;
namespace dialogs = vlt::dialogs;

namespace {
const QString kSezione = QStringLiteral("Settings");
// The window's smallest size (11060 x 7710 twips at 15 twips a pixel).
constexpr QSize kMinimo(737, 514);
// The upper size for thumbnails: pages are read at this size for the strip, and
// DimensioneMiniatura starts from it. The strip's fixed width follows from it, 111 + 40 = 151
// pixels.
constexpr QSize kMiniatura(111, 139); // 1665 x 2085 twips
// What a dragged stamp label carries: nothing but its kind.
const QString kTipoTimbro = QStringLiteral("application/x-veltrona-stamp");

// The tool buttons' pictures (the page tools show a picture only).
struct Icona {
    // Must be the object name of a QPushButton made in creaControlli or creaPagina: the lookup
    // result is used without a null test, so a misspelt name crashes on opening.
    const char *nome;
    QStyle::StandardPixmap icona;
};
const Icona kIcone[] = {
    {"cmdAvvia1Scansione", QStyle::SP_ArrowDown},
    {"cmdAvviaScansione", QStyle::SP_FileDialogListView},
    {"cmdInterrompi", QStyle::SP_MediaStop},
    {"cmdSpostaSu", QStyle::SP_ArrowUp},
    {"cmdSpostaGiu", QStyle::SP_ArrowDown},
    {"cmdRuota180", QStyle::SP_BrowserReload},
    {"cmdEliminaImmagine", QStyle::SP_TrashIcon},
    {"cmdZoom", QStyle::SP_TitleBarMaxButton},
    {"cmdAggiungiDaFile", QStyle::SP_DialogOpenButton},
    {"cmdAggiungiImmagine", QStyle::SP_DialogSaveButton},
    {"cmdAggiungiBMP", QStyle::SP_DialogSaveButton},
    {"cmdAggiungiPDF", QStyle::SP_DialogSaveButton},
    {"cmdAnnulla", QStyle::SP_DialogCancelButton},
};

// Tooltips by language key; a control without a caption is named by its tooltip.
struct Suggerimento {
    const char *nome;
    const char *chiave;
};
// The same rule holds here as for the icons: CambiaLingua uses the widget found under each name
// without testing it. Unlike the icon table, this one may name widgets of other kinds, such as the
// strip and the page area.
const Suggerimento kSuggerimenti[] = {
    {"cmbSorgenti", "VS19"}, {"cmdAvvia1Scansione", "VS06"}, {"cmdAvviaScansione", "VS17"},
    {"cmdZoom", "0930"},     {"cmdEliminaImmagine", "VS12"}, {"cmdSpostaGiu", "VS13"},
    {"cmdSpostaSu", "VS14"}, {"imgScan1", "VS23"},           {"AreaPagina", "VS24"},
};

// Device, resolution and mode for a scan; false when cancelled.
bool scegliImpostazioni(QWidget *parent, const QList<ScanDevice> &devices, ScanSettings &s) {
    QDialog d(parent);
    d.setWindowTitle(LeggiStringaLingua("VS02"));
    auto *form = new QFormLayout(&d);
    auto *dispositivo = new QComboBox(&d);
    for (const ScanDevice &dev : devices)
        dispositivo->addItem(dev.caption + QStringLiteral(" (") + dev.name + QLatin1Char(')'), dev.name);
    // findData gives -1 for an unknown or empty device name; qMax turns that into the first entry,
    // so the box does not open blank.
    dispositivo->setCurrentIndex(qMax(0, dispositivo->findData(s.device)));
    auto *dpi = new QSpinBox(&d);
    // The spin box clamps to this range, so a remembered resolution of 2400 would appear as 1200.
    // With none remembered yet (0) it proposes 300.
    dpi->setRange(50, 1200);
    dpi->setSuffix(QStringLiteral(" dpi"));
    dpi->setValue(s.resolution > 0 ? s.resolution : 300);
    auto *modo = new QComboBox(&d);
    modo->addItems({QStringLiteral("Gray"), QStringLiteral("Color"), QStringLiteral("Lineart")});
    // The box is not editable, so a mode outside the three entries selects nothing new and the
    // first one, Gray, stays chosen.
    modo->setCurrentText(s.mode.isEmpty() ? QStringLiteral("Gray") : s.mode);
    form->addRow(LeggiStringaLingua("VS19"), dispositivo);
    form->addRow(LeggiStringaLingua("VS20"), dpi);
    form->addRow(LeggiStringaLingua("VS21"), modo);
    dispositivo->setAccessibleName(LeggiStringaLingua("VS19"));
    dpi->setAccessibleName(LeggiStringaLingua("VS20"));
    modo->setAccessibleName(LeggiStringaLingua("VS21"));
    auto *bottoni = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    QObject::connect(bottoni, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(bottoni, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    form->addRow(bottoni);
    for (QAbstractButton *b : bottoni->buttons())
        b->setAccessibleName(b->text().remove(QLatin1Char('&')));
    // With no devices the function ends before the dialog is shown, with the same result as
    // Cancel.
    if (devices.isEmpty() || MostraFinestraModale(d) != QDialog::Accepted)
        return false;
    // s is written only after OK, so a cancelled dialog leaves the caller's settings as they were.
    // The feeder flag is not touched here; avvia sets it afterwards.
    s.device = dispositivo->currentData().toString();
    s.resolution = dpi->value();
    s.mode = modo->currentText();
    return true;
}
} // namespace

frmVBScan::frmVBScan(const ContestoScansione &contesto, QWidget *parent)
    : QDialog(parent), m_c(contesto), m_store(contesto.cartellaPagine) {
    setObjectName(QStringLiteral("frmVBScan"));
    setMinimumSize(kMinimo);
    resize(kMinimo);
    // The order matters: the layout needs the controls, CambiaLingua finds them by name, and
    // Form_Load may already touch all of them. The signals are connected before Form_Load so that
    // later clicks are served, yet the loading itself calls its handlers directly.
    creaControlli();
    disponi();
    CambiaLingua();
    collega();
    Form_Load();
}

// Made in the order the focus goes through them.
void frmVBScan::creaControlli() {
    using vlt::form::make;
    // The group ids are the indices of optDriver: 0 is WIA and 1 is TWAIN. optDriver_Click and the
    // saved setting rely on this numbering.
    m_driver = new QButtonGroup(this);
    for (int i = 0; i < 2; ++i) {
        optDriver[i] = make<QRadioButton>(this, QStringLiteral("optDriver_%1").arg(i));
        m_driver->addButton(optDriver[i], i);
    }
    // The drivers' names are the same in every language.
    optDriver[0]->setText(QStringLiteral("WIA"));
    optDriver[1]->setText(QStringLiteral("TWAIN"));
    cmbSorgenti = make<QComboBox>(this, QStringLiteral("cmbSorgenti"));
    cmbSorgenti->setMinimumWidth(180);
    cmdSelectTwainSource = make<QPushButton>(this, QStringLiteral("cmdSelectTwainSource"));
    cmdAvvia1Scansione = make<QPushButton>(this, QStringLiteral("cmdAvvia1Scansione"));
    cmdAvviaScansione = make<QPushButton>(this, QStringLiteral("cmdAvviaScansione"));
    fraInterrompiScansioni = make<QFrame>(this, QStringLiteral("fraInterrompiScansioni"), true);
    fraInterrompiScansioni->setFrameShape(QFrame::StyledPanel);
    Label2 = make<QLabel>(fraInterrompiScansioni, QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    cmdInterrompi = make<QPushButton>(fraInterrompiScansioni, QStringLiteral("cmdInterrompi"));
    creaPagina();
    chkTimbro = make<QCheckBox>(this, QStringLiteral("chkTimbro"));
    cmdAggiungiImmagine = make<QPushButton>(this, QStringLiteral("cmdAggiungiImmagine"));
    cmdAggiungiBMP = make<QPushButton>(this, QStringLiteral("cmdAggiungiBMP"));
    cmdAggiungiPDF = make<QPushButton>(this, QStringLiteral("cmdAggiungiPDF"));
    cmdAnnulla = make<QPushButton>(this, QStringLiteral("cmdAnnulla"));
    // Runs last because it looks the buttons up by name, including the page tools that creaPagina
    // made.
    for (const Icona &i : kIcone)
        findChild<QPushButton *>(QLatin1String(i.nome))->setIcon(style()->standardIcon(i.icona));
}

// The thumbnail strip, its page tools and the page view with the stamp label.
void frmVBScan::creaPagina() {
    using vlt::form::make;
    imgScan1 = make<QListWidget>(this, QStringLiteral("imgScan1"));
    imgScan1->setViewMode(QListView::IconMode);
    imgScan1->setFlow(QListView::TopToBottom);
    imgScan1->setWrapping(false);
    imgScan1->setMovement(QListView::Static);
    imgScan1->setIconSize(kMiniatura);
    imgScan1->setFixedWidth(kMiniatura.width() + 40);
    imgScan1->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // In an item view the viewport receives the drag events, not the list itself. That is why
    // drops are enabled and the filter installed there, and why eventFilter compares with the
    // viewport.
    imgScan1->viewport()->setAcceptDrops(true);
    imgScan1->viewport()->installEventFilter(this);
    cmdSpostaSu = make<QPushButton>(this, QStringLiteral("cmdSpostaSu"));
    cmdSpostaGiu = make<QPushButton>(this, QStringLiteral("cmdSpostaGiu"));
    cmdRuota180 = make<QPushButton>(this, QStringLiteral("cmdRuota180"));
    cmdEliminaImmagine = make<QPushButton>(this, QStringLiteral("cmdEliminaImmagine"));
    cmdZoom = make<QPushButton>(this, QStringLiteral("cmdZoom"));
    cmdAggiungiDaFile = make<QPushButton>(this, QStringLiteral("cmdAggiungiDaFile"));
    AreaPagina = make<QScrollArea>(this, QStringLiteral("AreaPagina"));
    AreaPagina->setAlignment(Qt::AlignCenter);
    AreaPagina->setBackgroundRole(QPalette::Dark);
    // Made without a parent because setWidget below hands it to the scroll area, which owns it
    // from then on.
    picScan = make<QLabel>(nullptr, QStringLiteral("picScan"));
    // The pixmap stretches to the label's size, so mostraPagina can zoom by resizing the label
    // while the pixmap keeps its full resolution.
    picScan->setScaledContents(true);
    picScan->setAcceptDrops(true);
    picScan->installEventFilter(this);
    AreaPagina->setWidget(picScan);
    // A child of the page label: its position is in page-label pixels and it scrolls along with
    // the page.
    lblTimbro = make<QLabel>(picScan, QStringLiteral("lblTimbro"), true);
    lblTimbro->setAutoFillBackground(true);
    lblTimbro->setFrameShape(QFrame::Box);
    lblTimbro->setMargin(3);
    // Its own roles: it would take the dark backdrop of the page area.
    lblTimbro->setBackgroundRole(QPalette::Window);
    lblTimbro->setForegroundRole(QPalette::WindowText);
    coloraTimbro(Qt::white);
    lblTimbro->setCursor(Qt::SizeAllCursor);
    // A short drag may end over the label itself, so it has to accept the drop too. Its
    // coordinates differ from the page's, which lblTimbro_DragDrop makes up for.
    lblTimbro->setAcceptDrops(true);
    lblTimbro->installEventFilter(this);
}

void frmVBScan::disponi() {
    using vlt::form::cell;
    auto *acquisizione = cell(
        {{cmbSorgenti}, {cmdSelectTwainSource}, {cmdAvvia1Scansione}, {cmdAvviaScansione}, {nullptr, 1}});
    acquisizione->insertLayout(0, cell({{optDriver[0]}, {optDriver[1]}}, true));
    auto *stop = new QHBoxLayout(fraInterrompiScansioni);
    stop->addWidget(Label2, 1);
    stop->addWidget(cmdInterrompi);
    auto *centro = cell({{imgScan1}, {AreaPagina, 1}});
    // Index 1 puts the page tools between the strip (0) and the page view, which moves on to 2.
    centro->insertLayout(1, cell({{cmdSpostaSu},
                                  {cmdSpostaGiu},
                                  {cmdRuota180},
                                  {cmdEliminaImmagine},
                                  {cmdZoom},
                                  {cmdAggiungiDaFile},
                                  {nullptr, 1}},
                                 true));
    auto *basso = cell(
        {{chkTimbro}, {cmdAggiungiImmagine}, {cmdAggiungiBMP}, {cmdAggiungiPDF}, {nullptr, 1}, {cmdAnnulla}});
    auto *tutto = new QVBoxLayout(this);
    tutto->addLayout(acquisizione);
    tutto->addWidget(fraInterrompiScansioni);
    tutto->addLayout(centro, 1);
    tutto->addLayout(basso);
}

// Captions and tooltips from the language; each reachable control is named
// for assistive tools by what it shows.
void frmVBScan::CambiaLingua() {
    setWindowTitle(LeggiStringaLingua("VS01"));
    // Captions come first, tooltips second and accessible names last, because a button without a
    // caption takes its name from the tooltip set just before.
    vlt::form::setCaptions(this, {{"cmdSelectTwainSource", "VS02"},
                                  {"chkTimbro", "VS03"},
                                  {"Label2", "VS04"},
                                  {"cmdAvvia1Scansione", "VS05"},
                                  {"cmdAggiungiImmagine", "VS07"},
                                  {"cmdAggiungiPDF", "VS08"},
                                  {"cmdAggiungiBMP", "VS09"},
                                  {"cmdAggiungiDaFile", "VS10"},
                                  {"cmdRuota180", "VS15"},
                                  {"cmdAvviaScansione", "VS16"},
                                  {"cmdInterrompi", "VS18"},
                                  {"cmdAnnulla", "0472"}});
    for (const Suggerimento &s : kSuggerimenti)
        findChild<QWidget *>(QLatin1String(s.nome))->setToolTip(LeggiStringaLingua(s.chiave));
    for (QAbstractButton *b : findChildren<QAbstractButton *>())
        nomina(b, b->text().isEmpty() ? b->toolTip() : b->text());
    for (QWidget *w : {static_cast<QWidget *>(cmbSorgenti), static_cast<QWidget *>(imgScan1),
                       static_cast<QWidget *>(AreaPagina)})
        nomina(w, w->toolTip());
}

void frmVBScan::nomina(QWidget *controllo, const QString &testo) {
    // The ampersand marks the shortcut letter in a caption and would otherwise be part of the
    // spoken name. The removal works on a copy, so the caption keeps its shortcut.
    controllo->setAccessibleName(QString(testo).remove(QLatin1Char('&')));
}

void frmVBScan::collega() {
    // idClicked comes from a user's click and not from setChecked. Form_Load therefore has to call
    // optDriver_Click itself after ticking the saved driver.
    connect(m_driver, &QButtonGroup::idClicked, this, [this](int i) { optDriver_Click(i); });
    // By SANE's name: places in the list move as scanners come and go.
    connect(cmbSorgenti, &QComboBox::activated, this, [this](int i) {
        // activated fires on a user's choice alone. When Form_Load selects an entry in code, the
        // remembered source is not overwritten, even if that scanner is absent today.
        vlt::settings::SaveSetting(kTitoloProgramma, kSezione, QStringLiteral("Sorgente"),
                                   cmbSorgenti->itemData(i).toString());
    });
    connect(cmdSelectTwainSource, &QPushButton::clicked, this, &frmVBScan::cmdSelectTwainSource_Click);
    connect(cmdAvvia1Scansione, &QPushButton::clicked, this, &frmVBScan::cmdAvvia1Scansione_Click);
    connect(cmdAvviaScansione, &QPushButton::clicked, this, &frmVBScan::cmdAvviaScansione_Click);
    // The button merely asks for a stop; the controls come back when the run reports finished.
    // Without a run the click has no effect.
    connect(cmdInterrompi, &QPushButton::clicked, this, [this] {
        if (m_run)
            m_run->requestStop();
    });
    // clicked is not sent by setChecked, so code that unticks the box must call chkTimbro_Click
    // itself when the stamp has to go with it.
    connect(chkTimbro, &QCheckBox::clicked, this, &frmVBScan::chkTimbro_Click);
    // Serves the keyboard as well as the mouse. The test drops the -1 of an emptied list and a
    // report of the page already selected.
    connect(imgScan1, &QListWidget::currentRowChanged, this, [this](int r) {
        if (r >= 0 && r != PaginaSelezionata)
            imgScan1_Click(r);
    });
    connect(cmdSpostaSu, &QPushButton::clicked, this, &frmVBScan::cmdSpostaSu_Click);
    connect(cmdSpostaGiu, &QPushButton::clicked, this, &frmVBScan::cmdSpostaGiu_Click);
    connect(cmdRuota180, &QPushButton::clicked, this, &frmVBScan::cmdRuota180_Click);
    connect(cmdEliminaImmagine, &QPushButton::clicked, this, &frmVBScan::cmdEliminaImmagine_Click);
    connect(cmdZoom, &QPushButton::clicked, this, &frmVBScan::cmdZoom_Click);
    connect(cmdAggiungiDaFile, &QPushButton::clicked, this, &frmVBScan::cmdAggiungiDaFile_Click);
    connect(cmdAggiungiImmagine, &QPushButton::clicked, this, &frmVBScan::cmdAggiungiImmagine_Click);
    connect(cmdAggiungiBMP, &QPushButton::clicked, this, &frmVBScan::cmdAggiungiBMP_Click);
    connect(cmdAggiungiPDF, &QPushButton::clicked, this, &frmVBScan::cmdAggiungiPDF_Click);
    connect(cmdAnnulla, &QPushButton::clicked, this, &QDialog::reject);
}

void frmVBScan::Form_Load() {
    // Anything other than TWAIN, including a setting not yet saved, means WIA.
    const bool twain = vlt::settings::GetSetting(kTitoloProgramma, kSezione,
                                                 QStringLiteral("DriverScanner")) == QLatin1String("TWAIN");
    optDriver[twain ? 1 : 0]->setChecked(true);
    // Sets which controls show for the driver; as a side effect it writes the same choice back to
    // the settings.
    optDriver_Click(twain ? 1 : 0);
    cmdAvviaScansione->show(); // the feeder button shows whichever driver was saved
    // The stamp needs a register entry whose panel is visible; otherwise the box is not offered.
    chkTimbro->setVisible(m_c.protocollo && m_c.protocollo->PannelloVisibile());
    if (m_c.acquirer) {
        // The device list arrives through the listed signal. Until then m_devices is empty, and a
        // press on a scan button ends in the message about missing devices.
        m_listing = std::make_unique<DeviceListing>(*m_c.acquirer);
        connect(
            m_listing.get(), &DeviceListing::listed, this,
            [this](const QList<ScanDevice> &devices, const QString &) {
                m_devices = devices;
                QStringList nomi;
                for (const ScanDevice &d : devices) {
                    // The caption is for reading and the item data carries the device name, which
                    // is what the settings store and what avvia passes to the scan.
                    cmbSorgenti->addItem(d.caption.isEmpty() ? d.name : d.caption, d.name);
                    nomi << d.name;
                }
                // One not offered now stays remembered until another is chosen.
                cmbSorgenti->setCurrentIndex(IndiceSorgente(
                    nomi, vlt::settings::GetSetting(kTitoloProgramma, kSezione, QStringLiteral("Sorgente"))));
                // TWAIN settings start on the first scanner found, but a device already chosen
                // there is kept.
                if (m_twain.device.isEmpty() && !devices.isEmpty())
                    m_twain.device = devices.first().name;
            });
        m_listing->start();
    }
    // Pages kept for the stamp, or left by a crash of this or another program.
    PageFolderClaim::gatherLeftPages(m_store.folder());
    // One an earlier version made open to others becomes the user's alone.
    if (QFileInfo(m_store.folder()).isDir())
        m_store.ensureFolder();
    m_store.reload();
    // Checked as a page added from a file is: a damaged one is never attached.
    const QStringList scartate = m_store.setAsideBrokenPages();
    // Used for the message alone, where it takes the place of [C] in the text; the names of the
    // pages set aside follow below it.
    const QString cartellaScartate = QDir::toNativeSeparators(m_store.folder() + QStringLiteral("/scartate"));
    if (!scartate.isEmpty())
        dialogs::MsgBox(LeggiStringaLingua("FX02").replace(QStringLiteral("[C]"), cartellaScartate) +
                            QLatin1Char('\n') + scartate.join(QLatin1Char('\n')),
                        dialogs::Exclamation, LeggiStringaLingua("0014"));
    // Built only after reload and setAsideBrokenPages are done, because a row number in the strip
    // is used directly as an index into the store.
    aggiornaStriscia();
    if (!m_store.isEmpty())
        imgScan1_Click(0);
    // Last, since which buttons are usable depends on the final page count and on the selected
    // page.
    AbilitaPulsanti(true);
}

frmVBScan::~frmVBScan() = default;

// Called for a click and once by Form_Load. WIA shows the source list and the feeder button; TWAIN
// shows the button that opens its settings instead.
void frmVBScan::optDriver_Click(int indice) {
    vlt::settings::SaveSetting(kTitoloProgramma, kSezione, QStringLiteral("DriverScanner"),
                               indice == 1 ? QStringLiteral("TWAIN") : QStringLiteral("WIA"));
    cmbSorgenti->setVisible(indice == 0);
    cmdSelectTwainSource->setVisible(indice == 1);
    cmdAvviaScansione->setVisible(indice == 0);
}

void frmVBScan::cmdSelectTwainSource_Click() {
    if (m_devices.isEmpty()) {
        dialogs::MsgBox(LeggiStringaLingua("0916"), dialogs::Exclamation | dialogs::OKOnly,
                        LeggiStringaLingua("0014"));
        return;
    }
    // The result can be ignored: m_twain changes only when the dialog is accepted.
    scegliImpostazioni(this, m_devices, m_twain);
}

void frmVBScan::cmdAvvia1Scansione_Click() {
    avvia(false);
}
void frmVBScan::cmdAvviaScansione_Click() {
    avvia(true);
}

// Starts a run for one page or, with alimentatore, for the feeder. Everything that can end it
// early, such as a missing scanner or a cancelled dialog, comes before the controls are disabled,
// so an early return has nothing to undo.
void frmVBScan::avvia(bool alimentatore) {
    if (scansioneInCorso() || !m_c.acquirer)
        return;
    // A feeder run does not count as TWAIN even when that driver is ticked: it asks for settings
    // and produces .jpg pages as a WIA run does.
    const bool twain = optDriver[1]->isChecked() && !alimentatore;
    if (m_devices.isEmpty()) {
        dialogs::MsgBox(LeggiStringaLingua(twain ? "0920" : "0916"), dialogs::Exclamation | dialogs::OKOnly,
                        LeggiStringaLingua("0014"));
        return;
    }
    ScanSettings s;
    if (twain) {
        s = m_twain;
    } else {
        // The scanner's own settings dialog: its Cancel ends quietly.
        s.device = cmbSorgenti->currentData().toString();
        // Resolution and mode are shared between both kinds of run through m_twain, so the dialog
        // proposes what was last used.
        s.resolution = m_twain.resolution;
        s.mode = m_twain.mode;
        if (!scegliImpostazioni(this, m_devices, s))
            return;
        // The device is left out on purpose of this copy: m_twain.device belongs to the TWAIN
        // settings and must not follow a WIA choice.
        m_twain.resolution = s.resolution;
        m_twain.mode = s.mode;
    }
    s.feeder = alimentatore;
    m_alimentatore = alimentatore;
    // More than a file ending: finisciScansione recognises a TWAIN run by .bmp, so changing a
    // suffix here means changing the test there.
    m_suffissoRun = twain ? QStringLiteral(".bmp") : QStringLiteral(".jpg");
    if (!m_store.ensureFolder())
        return;
    m_run = std::make_unique<AcquisitionRun>(*m_c.acquirer, s, m_store.folder(), m_suffissoRun);
    connect(m_run.get(), &AcquisitionRun::pageReady, this, [this](const QString &path, int dpi) {
        // Has to be read before adopt, which adds the page: afterwards the store would no longer
        // be empty and the first page could not be told from the rest.
        const bool prima = m_store.isEmpty();
        const QString nome = m_store.adopt(path, m_suffissoRun);
        if (nome.isEmpty())
            return;
        // A single scan sets the resolution that sizes the stamp label, while a feeder run does so
        // only with the first page of an empty store. A reported dpi below 1 counts as 100. So a
        // feeder run into an empty store sets the value once, at its first page, and later sheets
        // leave it alone.
        if (prima || !m_alimentatore)
            RisoluzioneScansione = dpi < 1 ? 100 : dpi;
        AccodaPagina(nome);
    });
    // The run asks and this window answers: answerStop receives true for Yes and false for No or a
    // closed box.
    connect(m_run.get(), &AcquisitionRun::stopQuestion, this, [this] {
        const int r = dialogs::MsgBox(LeggiStringaLingua("0927"), dialogs::YesNo | dialogs::Exclamation,
                                      LeggiStringaLingua("0014"));
        m_run->answerStop(r == dialogs::Yes);
    });
    connect(m_run.get(), &AcquisitionRun::finished, this, &frmVBScan::finisciScansione);
    AbilitaPulsanti(false);
    abilitaAcquisizione(false);
    // The stop panel is for feeder runs. A single page can still be stopped with Esc, which
    // keyPressEvent passes to the run.
    fraInterrompiScansioni->setVisible(alimentatore);
    // Override cursors stack up in Qt, so this one needs its restoreOverrideCursor, which
    // finisciScansione calls first. All signals are connected before start, so no page or end is
    // missed.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    m_run->start();
}

// What starts another run or changes the stamp waits for the run's end.
void frmVBScan::abilitaAcquisizione(bool abilita) {
    // The feeder button is not in this list because AbilitaPulsanti switches it together with the
    // page tools; avvia and finisciScansione call both.
    for (QWidget *w :
         {static_cast<QWidget *>(cmbSorgenti), static_cast<QWidget *>(optDriver[0]),
          static_cast<QWidget *>(optDriver[1]), static_cast<QWidget *>(chkTimbro),
          static_cast<QWidget *>(cmdAvvia1Scansione), static_cast<QWidget *>(cmdSelectTwainSource)})
        w->setEnabled(abilita);
}

// Undoes what avvia changed before it reports anything, so that the window is usable again once a
// message box closes. Pages that arrived before a failure stay in the store, and the last one is
// selected.
void frmVBScan::finisciScansione(const AcquireResult &r) {
    QApplication::restoreOverrideCursor();
    fraInterrompiScansioni->hide();
    abilitaAcquisizione(true);
    AbilitaPulsanti(true);
    if (!m_store.isEmpty())
        imgScan1_Click(m_store.count() - 1);
    const bool twain = m_suffissoRun == QLatin1String(".bmp");
    if (r.end == AcquireEnd::Failed) {
        // Names the kind of run in the error text. The feeder is tested first; twain decides only
        // between the two single-page cases.
        const QString routine = m_alimentatore ? QStringLiteral("ScansioneADF")
                                : twain        ? QStringLiteral("Scansione1PaginaTWAIN")
                                               : QStringLiteral("Scansione1PaginaWIA");
        // An empty feeder is worth a message just for a TWAIN run, as the branch below shows. In a
        // feeder run it is the normal end after the last sheet and passes without one.
        MostraErrore(routine + QLatin1Char(' '), r.status, r.statusText);
    } else if (twain && r.end == AcquireEnd::FeederEmpty) {
        dialogs::MsgBox(LeggiStringaLingua("0920"), dialogs::Exclamation | dialogs::OKOnly,
                        LeggiStringaLingua("0014"));
    }
    m_run.reset();
    // Sent after m_run is released, so a listener finds no run left in the window.
    emit scansioneTerminata();
}

// Called once the store already holds the new page at its end; it therefore shows count - 1 and
// has no use for the name.
void frmVBScan::AccodaPagina(const QString &nome) {
    Q_UNUSED(nome)
    aggiornaStriscia();
    imgScan1_Click(m_store.count() - 1);
    emit pagineCambiate();
}

void frmVBScan::aggiornaStriscia() {
    // clear() and the refill change the current row. Unblocked, those signals would reach
    // imgScan1_Click while the strip is half built.
    const QSignalBlocker b(imgScan1);
    imgScan1->clear();
    imgScan1->setIconSize(DimensioneMiniatura(m_store.count(), kMiniatura));
    for (int i = 0; i < m_store.count(); ++i) {
        // Each page is read once for its thumbnail: a feeder run stays smooth.
        QIcon &miniatura = m_miniature[m_store.pages().at(i)];
        if (miniatura.isNull()) {
            QImage immagine = ReadPagePicture(m_store.path(i), kMiniatura);
            // The picture read from the file does not carry the half turn, which the store reports
            // separately. Mirroring both ways equals a rotation by 180 degrees.
            if (m_store.turned(i))
                immagine = immagine.mirrored(true, true);
            miniatura = QIcon(QPixmap::fromImage(immagine));
        }
        imgScan1->addItem(new QListWidgetItem(miniatura, QString::number(i + 1)));
    }
    // After a deletion the selected index may lie past the end; then no row is marked here and the
    // caller selects one.
    if (PaginaSelezionata < imgScan1->count())
        imgScan1->setCurrentRow(PaginaSelezionata);
}

// Draws the selected page and, on the first page, the stamp label over it. It reads its state from
// PaginaSelezionata, m_adattaFinestra and TimbroAttivo, so callers set those first.
void frmVBScan::mostraPagina() {
    const QImage immagine = m_store.picture(PaginaSelezionata);
    // Covers an emptied store as well as an unreadable page: the old picture goes, and the label
    // shrinks to nothing so that no drop can land on it.
    if (immagine.isNull()) {
        picScan->clear();
        picScan->resize(0, 0);
        lblTimbro->hide();
        return;
    }
    picScan->setPixmap(QPixmap::fromImage(immagine));
    // Actual size unless fitting is on. Fitted example: a 2480 x 3508 page in a 504 x 704 view has
    // 500 x 700 to fill, the height decides, and the page becomes 494 x 700. The 4 pixels taken
    // off leave a margin inside the view.
    QSize dimensione = immagine.size();
    if (m_adattaFinestra)
        dimensione = dimensione.scaled(AreaPagina->viewport()->size() - QSize(4, 4), Qt::KeepAspectRatio);
    picScan->resize(dimensione);
    lblTimbro->setVisible(TimbroAttivo && PaginaSelezionata == 0);
    if (lblTimbro->isVisible()) {
        // As large over the page as the stamp will be, also on a page fitted to the window.
        const double scala = double(dimensione.width()) / immagine.width();
        // The font follows the page's scale, 494 / 2480 or about 0.2 in the example above. The
        // floor of 1 point is there because Qt refuses a size of zero or less.
        QFont carattere = lblTimbro->font();
        carattere.setPointSizeF(qMax(1.0, CorpoEtichettaTimbro(RisoluzioneScansione) * scala));
        lblTimbro->setFont(carattere);
        lblTimbro->setText(testoTimbro());
        lblTimbro->adjustSize();
        const TestoTimbro t = m_c.protocollo ? m_c.protocollo->Timbro() : TestoTimbro{};
        // A number that differs from the plain protocol number asks for the other label size;
        // timbroPdf makes the same comparison. The result is a lower limit: a longer text keeps
        // the larger size adjustSize gave it.
        const QSize minima =
            DimensioneEtichettaTimbro(RisoluzioneScansione, t.Numero != t.NumProtocollo) * scala;
        lblTimbro->resize(lblTimbro->size().expandedTo(minima));
        // The stored fraction is turned back into pixels of the page as shown now: 0.5 on a page
        // 494 wide gives x = 247. This is why the label keeps its spot when the page size changes.
        lblTimbro->move(int(m_posTimbro.x() * picScan->width()), int(m_posTimbro.y() * picScan->height()));
        lblTimbro->raise();
    }
}

// The one place that changes the shown page by index. An index out of range is ignored, which lets
// callers pass count - 1 without testing for an empty store.
void frmVBScan::imgScan1_Click(int indice) {
    if (indice < 0 || indice >= m_store.count())
        return;
    PaginaSelezionata = indice;
    {
        // PaginaSelezionata is already set, and the blocker keeps the row change from calling back
        // into this method. The inner braces end the blocking before the page is drawn.
        const QSignalBlocker b(imgScan1);
        imgScan1->setCurrentRow(indice);
    }
    mostraPagina();
    cmdSpostaSu->setEnabled(indice > 0);
    cmdSpostaGiu->setEnabled(indice < m_store.count() - 1);
    emit paginaSelezionataCambiata(indice);
}

// Sets the buttons from both the wish and the state of the store, so it has to be called again
// whenever the number of pages changes. With true and two pages, for example, PDF stays available
// while JPEG and BMP go off.
void frmVBScan::AbilitaPulsanti(bool abilita) {
    const bool pagine = !m_store.isEmpty();
    // These three need a page to work on. The next group also works with an empty store, where the
    // PDF button leads to a message from allega.
    for (QPushButton *b : {cmdRuota180, cmdEliminaImmagine, cmdZoom})
        b->setEnabled(abilita && pagine);
    for (QPushButton *b : {cmdAnnulla, cmdAggiungiPDF, cmdAvviaScansione, cmdAggiungiDaFile})
        b->setEnabled(abilita);
    // A JPEG or BMP file holds one page only.
    cmdAggiungiImmagine->setEnabled(abilita && m_store.count() < 2);
    cmdAggiungiBMP->setEnabled(abilita && m_store.count() < 2);
    cmdSpostaSu->setEnabled(abilita && PaginaSelezionata > 0);
    cmdSpostaGiu->setEnabled(abilita && PaginaSelezionata < m_store.count() - 1);
}

void frmVBScan::cmdSpostaSu_Click() {
    // A refused move, as for the first page, leaves the selection and the strip alone.
    if (!m_store.moveUp(PaginaSelezionata))
        return;
    // The selection follows the moved page and not the position, so repeated clicks carry the same
    // page further up. The strip is rebuilt after that, because it marks the row named by
    // PaginaSelezionata.
    --PaginaSelezionata;
    aggiornaStriscia();
    imgScan1_Click(PaginaSelezionata);
    emit pagineCambiate();
}

void frmVBScan::cmdSpostaGiu_Click() {
    if (!m_store.moveDown(PaginaSelezionata))
        return;
    // Follows the page down in the same way as the move up does.
    ++PaginaSelezionata;
    aggiornaStriscia();
    imgScan1_Click(PaginaSelezionata);
    emit pagineCambiate();
}

void frmVBScan::cmdEliminaImmagine_Click() {
    // The Delete key calls this method directly, so the button's enabled state has to be checked
    // here as well.
    if (m_store.isEmpty() || !cmdEliminaImmagine->isEnabled())
        return;
    if (dialogs::MsgBox(LeggiStringaLingua("0923"), dialogs::YesNo | dialogs::Question,
                        LeggiStringaLingua("0014")) != dialogs::Yes)
        return;
    const int eliminata = PaginaSelezionata;
    // The name must be looked up before remove, since afterwards this index belongs to another
    // page. If the removal fails, the thumbnail is simply read again later.
    m_miniature.remove(m_store.pages().value(eliminata));
    if (!m_store.remove(eliminata))
        return;
    // The page before the deleted one; the stamp belongs to the first page.
    PaginaSelezionata = qMax(0, eliminata - 1);
    // With its page gone the stamp is dropped and must be ticked again for the page that is now
    // first. setChecked sends no clicked, hence the direct call.
    if (eliminata == 0 && chkTimbro->isChecked()) {
        chkTimbro->setChecked(false);
        chkTimbro_Click();
    }
    // With no pages left, mostraPagina is called directly to blank the view, because
    // imgScan1_Click would ignore index 0. Otherwise the neighbour is selected: deleting index 2
    // shows 1, deleting 0 shows the new 0.
    aggiornaStriscia();
    if (m_store.isEmpty())
        mostraPagina();
    else
        imgScan1_Click(PaginaSelezionata);
    AbilitaPulsanti(true);
    emit pagineCambiate();
}

void frmVBScan::cmdRuota180_Click() {
    AbilitaPulsanti(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_store.rotate180(PaginaSelezionata);
    // The page keeps its name when it is turned, so its cached thumbnail has to be dropped for
    // aggiornaStriscia to read it anew.
    m_miniature.remove(m_store.pages().value(PaginaSelezionata));
    QApplication::restoreOverrideCursor();
    aggiornaStriscia();
    AbilitaPulsanti(true);
    imgScan1_Click(PaginaSelezionata);
    emit pagineCambiate();
}

void frmVBScan::cmdZoom_Click() {
    // Asked only on the way from actual size to fitted. Answering No returns before the toggle, so
    // view and stamp both stay.
    if (!m_adattaFinestra && chkTimbro->isChecked()) {
        // The stamp is placed at actual size only: fitting the page drops it.
        if (dialogs::MsgBox(LeggiStringaLingua("0931") + QStringLiteral("\r\n") + LeggiStringaLingua("0863"),
                            dialogs::YesNo | dialogs::Exclamation,
                            LeggiStringaLingua("0014")) != dialogs::Yes)
            return;
        chkTimbro->setChecked(false);
        chkTimbro_Click();
    }
    m_adattaFinestra = !m_adattaFinestra;
    // The tooltip names what the next click does, not the present state. As this button's spoken
    // name comes from its tooltip, nomina has to run again.
    cmdZoom->setToolTip(m_adattaFinestra ? QStringLiteral("Dimensioni reali") : LeggiStringaLingua("0930"));
    nomina(cmdZoom, cmdZoom->toolTip());
    mostraPagina();
}

void frmVBScan::cmdAggiungiDaFile_Click() {
    const QString file =
        dialogs::openFile(LeggiStringaLingua("VS10"), {},
                          LeggiStringaLingua("VS22") + QStringLiteral(" (*.bmp *.jpg *.jpeg *.gif *.png)"));
    if (file.isEmpty())
        return;
    PageStore::AddError errore;
    // An empty name means the file was refused; errore then holds the number and text for the
    // message, and the store's strip needs no update.
    if (m_store.addFromFile(file, &errore).isEmpty()) {
        MostraErrore(QStringLiteral("cmdAggiungiDaFile_Click "), errore.number, errore.description);
        return;
    }
    AccodaPagina(m_store.pages().last());
    // A second page makes JPEG and BMP unavailable, and a first one enables the page tools.
    AbilitaPulsanti(true);
}

// The label's text: the number line, the date line and, if the context asks for it, the sector cut
// to 19 characters. Without an entry it is empty.
QString frmVBScan::testoTimbro() const {
    if (!m_c.protocollo)
        return {};
    const TestoTimbro t = m_c.protocollo->Timbro();
    QString testo =
        RigaTimbro(LeggiStringaLingua("0853"), t, LeggiStringaLingua("0103"), LeggiStringaLingua("0104")) +
        QLatin1Char('\n') + RigaDataTimbro(LeggiStringaLingua("0108"), t);
    if (m_c.SettoreSuTimbro && !t.Settore.isEmpty())
        testo += QLatin1Char('\n') + t.Settore.left(19);
    return testo;
}

// Brings the stamp into line with the check box. Unticked, it hides the label and reports the
// change only if a stamp was active. Ticked, ControllaTimbro decides from the entry and the pages
// whether to refuse, to save first or to apply; a refusal unticks the box again.
void frmVBScan::chkTimbro_Click() {
    if (!chkTimbro->isChecked() || !m_c.protocollo) {
        const bool cambiato = TimbroAttivo;
        TimbroAttivo = false;
        lblTimbro->hide();
        if (cambiato)
            emit timbroCambiato(false);
        return;
    }
    ProtocolloPerScansione &p = *m_c.protocollo;
    const EsitoTimbro esito = ControllaTimbro(m_c.FileAssociatoProtocolloObbligatorio, !m_store.isEmpty(),
                                              p.Timbro().NumProtocollo, VerificaDatiTimbro(p.DatiTimbro()));
    switch (esito) {
    case EsitoTimbro::FileObbligatorio:
    case EsitoTimbro::NessunaPagina:
        chkTimbro->setChecked(false);
        TimbroAttivo = false;
        dialogs::MsgBox(LeggiStringaLingua(esito == EsitoTimbro::FileObbligatorio ? "0845" : "0847"),
                        dialogs::Exclamation | dialogs::OKOnly, LeggiStringaLingua("0014"));
        return;
    case EsitoTimbro::ConservaPagine:
        if (dialogs::MsgBox(LeggiStringaLingua("0849") + QStringLiteral("\r\n") + LeggiStringaLingua("0850") +
                                QStringLiteral("\r\n") + LeggiStringaLingua("0851"),
                            dialogs::YesNo | dialogs::Exclamation,
                            LeggiStringaLingua("0014")) == dialogs::Yes) {
            // Set before reject(), because done() reads it: the pages are then neither asked about
            // nor discarded, and the next window on the same folder finds them through reload.
            ConservaPagine = true;
            reject();
        } else {
            chkTimbro->setChecked(false);
        }
        return;
    case EsitoTimbro::SalvaPrima:
        // A stamp without a number is never shown: a refused save unticks the box.
        if (!p.SalvaEModifica() || p.Timbro().NumProtocollo.isEmpty()) {
            chkTimbro->setChecked(false);
            return;
        }
        // The save may have given the entry its working folder, so the destination is taken
        // afresh; allega hands it to AllegaPagine.
        CartellaDestinazione = p.CartellaLavoroProtocollo();
        break;
    case EsitoTimbro::Applica:
        break;
    }
    // Reached by Applica and by a successful save. Both flags are set before the click on page 0,
    // since that click redraws the page and mostraPagina shows the label only for an active stamp.
    TimbroAttivo = true;
    if (m_adattaFinestra)
        m_adattaFinestra = false;
    imgScan1_Click(0);
    emit timbroCambiato(true);
    AreaPagina->ensureWidgetVisible(lblTimbro);
    // A label wider than the view shows from its start, not from its middle.
    AreaPagina->ensureVisible(lblTimbro->x(), lblTimbro->y(), 10, 10);
}

void frmVBScan::coloraTimbro(const QColor &sfondo) {
    // Text is fixed to black along with the background, so a dark desktop theme cannot leave light
    // text on the white label.
    QPalette colori = lblTimbro->palette();
    colori.setColor(QPalette::Window, sfondo);
    colori.setColor(QPalette::WindowText, Qt::black);
    lblTimbro->setPalette(colori);
}

void frmVBScan::lblTimbro_MouseDown(const QPoint &presa) {
    // The grab point inside the label. It serves as the drag picture's hot spot and is later
    // subtracted from the drop point, so the corner lands where the picture showed it.
    m_presaTimbro = presa;
    m_timbroPremuto = true;
}

// The label travels as a picture under the pointer; where it lands decides.
void frmVBScan::trascinaTimbro() {
    // The drag takes over the mouse and the label may not see the release, so the pressed state is
    // ended here; otherwise a later plain move could start another drag.
    m_timbroPremuto = false;
    auto *dati = new QMimeData;
    // The data is empty because the format name alone tells eventFilter that a stamp is being
    // dragged.
    dati->setData(kTipoTimbro, {});
    auto *drag = new QDrag(lblTimbro);
    drag->setMimeData(dati);
    drag->setPixmap(lblTimbro->grab());
    drag->setHotSpot(m_presaTimbro);
    // Returns when the drag is over. By then a drop handler has already placed the label, so the
    // result is not needed; the QDrag object is deleted by Qt.
    drag->exec(Qt::MoveAction);
}

// The page and the label take the stamp anywhere; the strip only on the first thumbnail.
bool frmVBScan::accettaTimbro(QObject *o, const QPoint &punto) const {
    if (o == picScan || o == lblTimbro)
        return true;
    // Between or below the thumbnails indexAt has no item and gives row -1, which is refused like
    // a later page.
    return imgScan1->indexAt(punto).row() == 0;
}

void frmVBScan::posaTimbro(const QPoint &posizione) {
    // A blank page view has size zero, and the fractions below would divide by it.
    if (picScan->width() <= 0 || picScan->height() <= 0)
        return;
    // Kept on the page: the PDF draws it where the label sits.
    const QPoint p(qBound(0, posizione.x(), qMax(0, picScan->width() - lblTimbro->width())),
                   qBound(0, posizione.y(), qMax(0, picScan->height() - lblTimbro->height())));
    // Example: on a page 800 wide with a label 200 wide, a drop at x = 700 is held at 600, and 600
    // / 800 stores 0.75. The upper limit is kept from going negative, so a label larger than the
    // page sits at 0.
    lblTimbro->move(p);
    m_posTimbro = QPointF(double(p.x()) / picScan->width(), double(p.y()) / picScan->height());
}

void frmVBScan::picScan_DragDrop(const QPoint &punto) {
    posaTimbro(punto - m_presaTimbro);
    // White again, in case an earlier drop on the thumbnail had turned the label red.
    coloraTimbro(Qt::white);
}

// On the first thumbnail the stamp goes where the strip's picture lies in the
// window, and turns red.
void frmVBScan::imgScan1_DragDrop(int indice, const QPoint &punto) {
    // Repeats the rule of accettaTimbro for the drop itself; -1, for no thumbnail, ends here too.
    if (indice != 0)
        return;
    const QPoint miniatura = imgScan1->visualRect(imgScan1->model()->index(0, 0)).topLeft();
    const QPoint striscia = imgScan1->viewport()->mapTo(
        this, QPoint(-imgScan1->horizontalScrollBar()->value(), -imgScan1->verticalScrollBar()->value()));
    // Example: with the strip's viewport at (10, 60) in the window and no scrolling, a drop 40
    // right and 60 down inside the thumbnail, grabbed at (10, 5), gives (10 + 40 - 10, 60 + 60 -
    // 5) = (40, 115). posaTimbro takes that as a point on the page and keeps it within the edges.
    posaTimbro(striscia + (punto - miniatura) - m_presaTimbro);
    coloraTimbro(Qt::red);
}

void frmVBScan::lblTimbro_DragDrop(const QPoint &punto) {
    // The drop point is relative to the label, so its position is added. A label at (100, 50),
    // grabbed at (10, 5) and dropped at (30, 5), moves to (120, 50). The colour stays as it was.
    posaTimbro(lblTimbro->pos() + punto - m_presaTimbro);
}

// Handles mouse and drag events for the stamp label, the page and the strip's viewport. The
// label's mouse events are consumed in the switch; its drag events leave the switch and join the
// common part below.
bool frmVBScan::eventFilter(QObject *o, QEvent *e) {
    if (o == lblTimbro) {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
            lblTimbro_MouseDown(static_cast<QMouseEvent *>(e)->position().toPoint());
            return true;
        case QEvent::MouseMove:
            // A drag starts only once the pointer has left the grab point by the system's
            // distance, so that a shaky click does not move the stamp.
            if (m_timbroPremuto &&
                (static_cast<QMouseEvent *>(e)->position().toPoint() - m_presaTimbro).manhattanLength() >=
                    QApplication::startDragDistance())
                trascinaTimbro();
            return true;
        case QEvent::MouseButtonRelease:
            m_timbroPremuto = false;
            return true;
        default:
            break;
        }
    }
    if (o == lblTimbro || o == picScan || o == imgScan1->viewport()) {
        if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove) {
            // The enter and move events derive from QDropEvent, so one cast serves both. Without
            // the stamp's own format the filter steps aside and the widget deals with the event
            // itself.
            auto *d = static_cast<QDropEvent *>(e);
            if (!d->mimeData()->hasFormat(kTipoTimbro))
                return false;
            if (accettaTimbro(o, d->position().toPoint()))
                d->acceptProposedAction();
            else
                d->ignore();
            return true;
        }
        if (e->type() == QEvent::Drop) {
            auto *d = static_cast<QDropEvent *>(e);
            if (!d->mimeData()->hasFormat(kTipoTimbro))
                return false;
            // Relative to the widget under the pointer, which is why there are three drop
            // handlers, each converting to page coordinates in its own way.
            const QPoint punto = d->position().toPoint();
            if (o == lblTimbro)
                lblTimbro_DragDrop(punto);
            else if (o == picScan)
                picScan_DragDrop(punto);
            else
                imgScan1_DragDrop(imgScan1->indexAt(punto).row(), punto);
            d->acceptProposedAction();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void frmVBScan::keyPressEvent(QKeyEvent *e) {
    // While a scan runs, keys that reach the window are swallowed, so Delete cannot remove a page
    // under the run and Esc turns into a request to stop.
    if (scansioneInCorso()) {
        if (e->key() == Qt::Key_Escape)
            m_run->requestStop();
        return; // the dialog's own Esc would close it mid-run
    }
    if (e->key() == Qt::Key_Delete) {
        cmdEliminaImmagine_Click();
        return;
    }
    QDialog::keyPressEvent(e);
}

// accept(), reject(), Esc and the window's close button all pass through here. The window stays
// open during a run, and also when the user declines to lose the pages; otherwise the pages are
// discarded unless ConservaPagine is set.
void frmVBScan::done(int r) {
    if (scansioneInCorso())
        return;
    if (!m_store.isEmpty() && !ConservaPagine) {
        if (dialogs::MsgBox(LeggiStringaLingua("0934") + QStringLiteral("\r\n") + LeggiStringaLingua("0935"),
                            dialogs::YesNo | dialogs::Exclamation,
                            LeggiStringaLingua("0014")) != dialogs::Yes)
            return;
        m_store.discard();
    }
    QDialog::done(r);
}

void frmVBScan::cmdAggiungiImmagine_Click() {
    allega(FormatoAllegato::JPEG);
}
void frmVBScan::cmdAggiungiBMP_Click() {
    allega(FormatoAllegato::BMP);
}
void frmVBScan::cmdAggiungiPDF_Click() {
    allega(FormatoAllegato::PDF);
}

// Writes the attachment in the chosen format. The order carries the rule that pages are discarded
// only after the file was written and registered; a refusal or failure before that returns with
// the pages still in the store.
void frmVBScan::allega(FormatoAllegato formato) {
    if (m_store.isEmpty()) {
        dialogs::MsgBox(LeggiStringaLingua("0858") + QStringLiteral("\r\n") + LeggiStringaLingua("0859") +
                            QStringLiteral("\r\n") + LeggiStringaLingua("0860"),
                        dialogs::Exclamation | dialogs::OKOnly, LeggiStringaLingua("0014"));
        return;
    }
    const bool pdf = formato == FormatoAllegato::PDF;
    // Only the PDF carries the stamp, so for a picture the user must agree to go without it.
    if (!pdf && chkTimbro->isChecked() &&
        dialogs::MsgBox(LeggiStringaLingua(formato == FormatoAllegato::BMP ? "0862" : "0884") +
                            QStringLiteral("\r\n") + LeggiStringaLingua("0863"),
                        dialogs::YesNo | dialogs::Exclamation, LeggiStringaLingua("0014")) != dialogs::Yes)
        return;
    QString nome;
    if (!chiediNomeAllegato(formato, &nome))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The wait cursor is restored before the messages, which would otherwise appear under it. An
    // empty TimbroPdf goes along for pictures.
    const EsitoAllegaPagine esito =
        AllegaPagine(m_store, PaginaSelezionata, formato, nome, pdf ? timbroPdf() : TimbroPdf(),
                     {CartellaDestinazione, m_c.cartellaLavoro, m_c.cartellaProgramma});
    QApplication::restoreOverrideCursor();
    // Messages are shown before ok is tested, since a successful run may bring some as well.
    for (const auto &m : esito.messages)
        dialogs::MsgBox(m.text, m.errorIcon ? dialogs::Critical : dialogs::OKOnly,
                        m.isStandardError() ? LeggiStringaLingua("0024") : m.title);
    if (!esito.ok)
        return; // the pages stay for another try
    registraAllegato(pdf, esito.percorso);
    m_store.discard();
    // Calls the base class directly, which leaves out this window's own done() and its question
    // about unsaved pages.
    QDialog::done(QDialog::Accepted);
}

// The name prompt with the entry's document type proposed; false when
// nothing is to be written.
bool frmVBScan::chiediNomeAllegato(FormatoAllegato formato, QString *nome) {
    const bool pdf = formato == FormatoAllegato::PDF;
    const bool pannello = m_c.protocollo && m_c.protocollo->PannelloVisibile();
    // A name is proposed from the document type only while the entry's panel is visible; otherwise
    // the prompt starts empty.
    const QString predefinito =
        pannello ? NomeAllegatoPredefinito(m_c.protocollo->TipoDocumento()) : QString();
    const QString risposta = dialogs::InputBox(LeggiStringaLingua(pdf ? "0904" : "0865"),
                                               LeggiStringaLingua(pdf ? "0905" : "0866"), predefinito);
    const QString estensione = pdf                               ? QStringLiteral(".pdf")
                               : formato == FormatoAllegato::BMP ? QStringLiteral(".bmp")
                                                                 : QStringLiteral(".jpg");
    // An empty name ends without a message, a rejected one is explained first. Both return false,
    // and allega then stops with the pages kept.
    switch (NomeAllegato(risposta, estensione, nome)) {
    case EsitoNomeAllegato::Vuoto:
        return false;
    case EsitoNomeAllegato::Rifiutato:
        dialogs::MsgBox(LeggiStringaLingua("0624") + QLatin1Char('"'), dialogs::Critical,
                        LeggiStringaLingua("0014"));
        return false;
    case EsitoNomeAllegato::Valido:
        break;
    }
    return true;
}

// The stamp of the PDF: only while its label shows, that is over the first page.
TimbroPdf frmVBScan::timbroPdf() const {
    TimbroPdf timbro;
    // Returns the stamp as constructed, without setting attivo, when there is no label or no entry
    // to take the number from.
    if (!timbroVisibile() || !m_c.protocollo)
        return timbro;
    const TestoTimbro t = m_c.protocollo->Timbro();
    timbro.attivo = true;
    // Fractions of the page as set by posaTimbro, so the zoom at the time of export does not
    // matter.
    timbro.relX = m_posTimbro.x();
    timbro.relY = m_posTimbro.y();
    timbro.numeroClassificato = t.Numero != t.NumProtocollo;
    timbro.riga1 =
        RigaTimbro(LeggiStringaLingua("0102"), t, LeggiStringaLingua("0103"), LeggiStringaLingua("0104"));
    timbro.riga2 = RigaDataTimbro(LeggiStringaLingua("0108"), t);
    timbro.riga3 = m_c.SettoreSuTimbro ? t.Settore.left(20) : QString();
    return timbro;
}

// Fingerprint and log row for the entry the file belongs to.
void frmVBScan::registraAllegato(bool pdf, const QString &percorso) {
    const bool pannello = m_c.protocollo && m_c.protocollo->PannelloVisibile();
    // A picture is registered even when the entry's panel is hidden, a PDF only when it is
    // visible. Both need an entry and a database connection.
    if (!m_c.protocollo || !m_c.conn || (pdf && !pannello))
        return;
    ProtocolloPerScansione &p = *m_c.protocollo;
    const TestoTimbro t = p.Timbro();
    VoceAllegato voce{p.IDProtocollo(),
                      p.InInserimento(),
                      p.Impronta(),
                      {t.DataProtocollo, t.NumProtocollo, {}, {}, t.Entrata, m_c.RegistrazioneImpronta}};
    const EsitoRegistraAllegato r = RegistraAllegato(*m_c.conn, voce, percorso);
    if (!r.rifiuto.isEmpty()) {
        // Makes the scanning window the parent of the message for the length of this block.
        dialogs::ParentWindowScope finestra(this);
        dialogs::MsgBox(r.rifiuto, dialogs::OKOnly | dialogs::Exclamation, kTitoloProgramma);
    }
    // Hands a newly made fingerprint back to the entry. This step does not depend on the refusal
    // above, which only informs the user.
    if (r.improntaNuova)
        p.ImpostaImpronta(r.impronta);
}

void ApriScansione(QWidget *parent, const ContestoScansione &contesto, const QString &cartellaDestinazione) {
    // A copy, because the gaps are filled in below while the caller's context must stay unchanged.
    // sane and cartella are declared before the window and so are destroyed after it; the window
    // uses the scanner and the folder through this context.
    ContestoScansione c = contesto;
    SaneAcquirer sane;
    if (!c.acquirer)
        c.acquirer = &sane;
    // Without the program's own folder, one held while the window is open.
    std::unique_ptr<PageFolderClaim> cartella;
    if (c.cartellaPagine.isEmpty()) {
        // The claim lives until this function returns, that is for as long as the window is open.
        // If no folder could be had, its path is empty and the window does not open.
        cartella = std::make_unique<PageFolderClaim>(vlt::settings::configDir() + QStringLiteral("/obtemp"));
        c.cartellaPagine = cartella->folder();
        if (c.cartellaPagine.isEmpty())
            return;
    }
    if (c.cartellaLavoro.isEmpty())
        c.cartellaLavoro = TempDirectory() + QStringLiteral("/scansione");
    if (c.cartellaProgramma.isEmpty())
        c.cartellaProgramma = CartellaProgramma();
    frmVBScan finestra(c, parent);
    // Set before the window is shown; a save made for the stamp may replace it later.
    finestra.CartellaDestinazione = cartellaDestinazione;
    MostraFinestraModale(finestra);
}
