/*
 * Shows message, input, folder and file boxes through Qt, or hands them to an installed Script.
 * Each function first describes its box as a ShownBox; if a script is installed, that takes the
 * box and replies from its handler or queue, and no Qt dialog is created. Otherwise the box opens
 * over the window owner() picks, and the result is translated back to the Answer numbers or a
 * text. Title, parent window and current script are shared globals without locking, and both
 * scopes and scripts restore the previous value when they end, so they must end in reverse order
 * of creation.
 */
#include "platform/dialogs/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QUrl>
#include <cstdio>

namespace vlt::dialogs {

namespace {
QString g_title = QStringLiteral("Veltrona");
// Turns null when the window is destroyed, and owner() then falls back to the window in use.
QPointer<QObject> g_parent;

// Not owned: the script sets and resets it from its own constructor and destructor.
Script *g_script = nullptr;

QMessageBox::Icon qtIcon(int icon) {
    switch (icon) {
    case Critical:
        return QMessageBox::Critical;
    case Question:
        return QMessageBox::Question;
    case Exclamation:
        return QMessageBox::Warning;
    case Information:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

struct ButtonSet {
    QList<QPair<QMessageBox::StandardButton, int>> list;
};

// The order of each list matters, since MsgBox picks the default button by its index here.
ButtonSet buttonsFor(int buttons) {
    switch (buttons) {
    case OKCancel:
        return {{{QMessageBox::Ok, OK}, {QMessageBox::Cancel, Cancel}}};
    case AbortRetryIgnore:
        return {{{QMessageBox::Abort, Abort}, {QMessageBox::Retry, Retry}, {QMessageBox::Ignore, Ignore}}};
    case YesNoCancel:
        return {{{QMessageBox::Yes, Yes}, {QMessageBox::No, No}, {QMessageBox::Cancel, Cancel}}};
    case YesNo:
        return {{{QMessageBox::Yes, Yes}, {QMessageBox::No, No}}};
    case RetryCancel:
        return {{{QMessageBox::Retry, Retry}, {QMessageBox::Cancel, Cancel}}};
    default:
        return {{{QMessageBox::Ok, OK}}};
    }
}

// What a closed box (Esc, window close) answers: Cancel where there is one,
// else the last button.
int escapeAnswer(int buttons) {
    switch (buttons) {
    case OKCancel:
    case YesNoCancel:
    case RetryCancel:
        return Cancel;
    case AbortRetryIgnore:
        return Abort;
    case YesNo:
        return No;
    default:
        return OK;
    }
}

// A label wraps only where the text allows a line break, so a long run with
// none (a file name of 255 bytes) would run past the box: such a run gets a
// zero-width break opportunity between its characters. Rich text is left as
// it is, its tags must stay whole.
QString conPuntiDiRottura(const QString &text) {
    constexpr int lungo = 30; // a run this long may be cut anywhere
    // Qt would show such text as rich text by itself, so the same test decides here.
    if (Qt::mightBeRichText(text))
        return text;
    QString out;
    QTextBoundaryFinder righe(QTextBoundaryFinder::Line, text);
    // toNextBoundary gives -1 past the end, which stops the loop; an empty text yields an empty
    // result. Each piece runs from one allowed line break to the next.
    for (qsizetype da = 0, a = righe.toNextBoundary(); a > 0; da = a, a = righe.toNextBoundary()) {
        const QString pezzo = text.mid(da, a - da);
        if (pezzo.size() <= lungo) {
            out += pezzo;
            continue;
        }
        // Cutting at grapheme boundaries keeps surrogate pairs and combining marks together. A run
        // of 40 plain letters gets 39 break characters, none after the last letter, and comes out
        // 79 long.
        QTextBoundaryFinder lettere(QTextBoundaryFinder::Grapheme, pezzo);
        for (qsizetype d = 0, f = lettere.toNextBoundary(); f > 0; d = f, f = lettere.toNextBoundary()) {
            out += pezzo.mid(d, f - d);
            if (f < pezzo.size())
                out += QChar(0x200B);
        }
    }
    return out;
}

QString titleOr(const QString &t) {
    return t.isEmpty() ? g_title : t;
}

// The window a box is shown over: the one set, else the modal window that is
// running, else the active one; its own window when a child widget was set.
QWidget *owner() {
    QWidget *w = qobject_cast<QWidget *>(g_parent.data());
    // The fallback applies only when no parent is set; a parent that is set but is no widget gives
    // a box without owner. The application check keeps the widget calls out of programs that run
    // without a QApplication.
    if (!g_parent && qobject_cast<QApplication *>(QCoreApplication::instance())) {
        w = QApplication::activeModalWidget();
        if (!w)
            w = QApplication::activeWindow();
    }
    return w ? w->window() : nullptr;
}
} // namespace

void setDefaultTitle(const QString &title) {
    g_title = title;
}
QString defaultTitle() {
    return g_title;
}
void setParentWindow(QObject *w) {
    g_parent = w;
}
QObject *parentWindow() {
    return g_parent;
}

ParentWindowScope::ParentWindowScope(QObject *w) : m_previous(g_parent) {
    g_parent = w;
}
ParentWindowScope::~ParentWindowScope() {
    g_parent = m_previous;
}

int MsgBox(const QString &text, int style, const QString &title) {
    // The explicit QString() selects the overload with four arguments; without it this function
    // would call itself.
    return MsgBox(text, style, title, QString());
}

int MsgBox(const QString &text, int style, const QString &title, const QString &detail) {
    // The style packs three fields. YesNo | Question | DefaultButton2 is 4 + 32 + 256 = 292:
    // masking with 0x70 gives 32, the icon, and with 0x7 gives 4, the buttons. The default button
    // bits are read further down.
    ShownBox b{Kind::Message, text, titleOr(title), style & 0x70, style & 0x7, owner(), detail};
    // The script comes before the application check, so scripted boxes work in programs without
    // widgets too.
    if (g_script)
        return g_script->takeAnswer(b);
    // Without a QApplication no widget can be made: the message goes to the error stream and the
    // caller gets the answer of a closed box.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(b.title), qPrintable(text));
        if (!detail.isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(detail));
        return escapeAnswer(b.buttons);
    }
    const QString mostrato = conPuntiDiRottura(text);
    QMessageBox box(qtIcon(b.icon), b.title, mostrato, QMessageBox::NoButton,
                    qobject_cast<QWidget *>(b.parent));
    // A screen reader says the text as given, without the break opportunities.
    if (auto *etichetta = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        etichetta && mostrato != text)
        etichetta->setAccessibleName(text);
    if (!detail.isEmpty())
        box.setDetailedText(detail);
    ButtonSet set = buttonsFor(b.buttons);
    // The third button is tested first and wins if both bits are set. With 292 the index is 1,
    // which is No in a Yes/No box. An index past the last button matches nothing, and the choice
    // is left to Qt.
    int defIndex = (style & DefaultButton3) ? 2 : ((style & DefaultButton2) ? 1 : 0);
    for (int i = 0; i < set.list.size(); ++i) {
        QPushButton *btn = box.addButton(set.list[i].first);
        if (i == defIndex)
            box.setDefaultButton(btn);
    }
    // A short message in a box narrower than its title lets the window
    // manager cut the title: the box is made as wide as the title needs.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        const int larghezza = box.fontMetrics().horizontalAdvance(b.title) + 120;
        // A spacer of no height in a new last row, across all columns, forces the width without
        // moving the other contents. Resizing the box would not do, as QMessageBox sets its own
        // size when shown.
        grid->addItem(new QSpacerItem(larghezza, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    box.exec();
    // Null when the box closed without a button; the loop then finds no match and the escape
    // answer is returned.
    QAbstractButton *clicked = box.clickedButton();
    for (const auto &p : set.list)
        if (clicked && box.standardButton(clicked) == p.first)
            return p.second;
    return escapeAnswer(b.buttons);
}

namespace {
// Shared by InputBox and PasswordBox, which differ only in echo mode and preset text. A script
// sees neither of these, so both look like Kind::Input to it. An empty result may be a confirmed
// empty text; only *cancelled tells the two apart.
QString askText(const QString &prompt, const QString &title, const QString &def, QLineEdit::EchoMode echo,
                bool *cancelled) {
    ShownBox b{Kind::Input, prompt, titleOr(title), 0, 0, owner(), {}};
    bool c = false;
    QString out;
    if (g_script) {
        out = g_script->takeText(b, &c);
    } else {
        bool ok = false;
        out = QInputDialog::getText(qobject_cast<QWidget *>(b.parent), b.title, prompt, echo, def, &ok);
        c = !ok;
        if (c)
            out.clear();
    }
    if (cancelled)
        *cancelled = c;
    return out;
}
} // namespace

QString InputBox(const QString &prompt, const QString &title, const QString &def, bool *cancelled) {
    return askText(prompt, title, def, QLineEdit::Normal, cancelled);
}

QString PasswordBox(const QString &prompt, const QString &title, bool *cancelled) {
    return askText(prompt, title, {}, QLineEdit::Password, cancelled);
}

QString browseFolder(const QString &prompt, const QString &start) {
    ShownBox b{Kind::Folder, prompt, g_title, 0, 0, owner(), {}};
    if (g_script) {
        bool c = false;
        QString t = g_script->takeText(b, &c);
        return c ? QString() : t;
    }
    return QFileDialog::getExistingDirectory(qobject_cast<QWidget *>(b.parent), prompt, start);
}

// The caption is recorded as the box's text, so a script finds a file box by it through texts() or
// anyTextContains().
QString openFile(const QString &title, const QString &start, const QString &filter) {
    ShownBox b{Kind::OpenFile, title, g_title, 0, 0, owner(), {}};
    if (g_script) {
        bool c = false;
        QString t = g_script->takeText(b, &c);
        return c ? QString() : t;
    }
    return QFileDialog::getOpenFileName(qobject_cast<QWidget *>(b.parent), title, start, filter);
}

namespace {
// The bytes of a local file URL's path; empty for any other URL.
QByteArray percorsoDaUrl(const QUrl &u) {
    if (!u.isLocalFile())
        return {};
    // The fully encoded path is plain ASCII, so toLatin1 loses nothing, and decoding the escapes
    // restores the raw bytes. A name ending in "%E9" ends in the single byte 0xE9, which is not
    // valid UTF-8 and would not survive a QString.
    return QByteArray::fromPercentEncoding(u.path(QUrl::FullyEncoded).toLatin1());
}
} // namespace

QByteArray openFileBytes(const QString &title, const QString &start, const QString &filter) {
    ShownBox b{Kind::OpenFile, title, g_title, 0, 0, owner(), {}};
    if (g_script) {
        bool c = false;
        const QString t = g_script->takeText(b, &c);
        if (c || t.isEmpty())
            return {};
        // A scripted file URL takes the same way as a real choice, so it can carry names that are
        // not UTF-8; a plain path is passed on as UTF-8.
        return t.startsWith(QLatin1String("file:")) ? percorsoDaUrl(QUrl::fromEncoded(t.toLatin1()))
                                                    : t.toUtf8();
    }
    // A cancelled dialog returns an empty URL, which is not a local file and so gives empty bytes.
    return percorsoDaUrl(QFileDialog::getOpenFileUrl(qobject_cast<QWidget *>(b.parent), title,
                                                     start.isEmpty() ? QUrl() : QUrl::fromLocalFile(start),
                                                     filter));
}

QString saveFile(const QString &title, const QString &start, const QString &filter) {
    ShownBox b{Kind::SaveFile, title, g_title, 0, 0, owner(), {}};
    if (g_script) {
        bool c = false;
        QString t = g_script->takeText(b, &c);
        return c ? QString() : t;
    }
    return QFileDialog::getSaveFileName(qobject_cast<QWidget *>(b.parent), title, start, filter);
}

// Scripts nest: an inner one (a helper answering its own boxes) hands the
// outer one back when it ends.
Script::Script() : m_previous(g_script) {
    g_script = this;
}

Script::~Script() {
    // Only the script on top uninstalls itself; one that is covered leaves the current script in
    // place.
    if (g_script == this)
        g_script = m_previous;
}

Script &Script::answer(int a) {
    // Returns the script itself, so replies can be chained in the order the boxes are expected.
    m_queue.append({false, a, {}, false});
    return *this;
}

Script &Script::text(const QString &t) {
    m_queue.append({true, 0, t, false});
    return *this;
}

Script &Script::cancelText() {
    m_queue.append({true, 0, {}, true});
    return *this;
}

QStringList Script::texts() const {
    QStringList out;
    for (const ShownBox &b : m_shown)
        out << b.text;
    return out;
}

bool Script::anyTextContains(const QString &part) const {
    for (const ShownBox &b : m_shown)
        if (b.text.contains(part))
            return true;
    return false;
}

int Script::takeAnswer(const ShownBox &b) {
    // Recorded before any reply is looked for, so unexpected boxes show up in shown() as well.
    m_shown.append(b);
    int a = 0;
    QString t;
    if (handler && handler(b, &a, &t))
        return a;
    // Replies of both sorts share one queue and only its head is looked at. If the head is a text,
    // it stays there for a later input or file box, and this box counts as unexpected.
    if (!m_queue.isEmpty() && !m_queue.first().isText)
        return m_queue.takeFirst().answer;
    ++m_unexpected;
    return escapeAnswer(b.buttons);
}

QString Script::takeText(const ShownBox &b, bool *cancelled) {
    m_shown.append(b);
    int a = 0;
    QString t;
    *cancelled = false;
    // The handler cancels by setting its answer to Cancel; left at 0, the text counts as entered.
    if (handler && handler(b, &a, &t)) {
        *cancelled = a == Cancel;
        return t;
    }
    if (!m_queue.isEmpty() && m_queue.first().isText) {
        Queued q = m_queue.takeFirst();
        *cancelled = q.cancel;
        return q.text;
    }
    // With no text at the head of the queue the box counts as cancelled, so the caller takes its
    // cancel path.
    ++m_unexpected;
    *cancelled = true;
    return {};
}

} // namespace vlt::dialogs
