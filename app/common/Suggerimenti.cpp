/*
 * Builds hint panels in two steps: CreaSuggerimento lays out the labels and leaves a language key
 * on each text label as a dynamic property, and TraduciSuggerimento later turns those keys into
 * text. A new panel is therefore hidden and wordless until its owner translates and shows it.
 * SeguiArea is an event filter that lets the owner react when a watched area changes size or
 * appears.
 */
#include "app/common/Suggerimenti.h"

#include "core/text/Language.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>

namespace {
// The language key a hint's label shows.
const char *const kChiave = "vltChiaveTesto";
// Width of a hint, about that of the original pictures.
constexpr int kLarghezzaSuggerimento = 400;
} // namespace

QFrame *CreaSuggerimento(QWidget *padre, const QString &nome, const char *titolo, const char *chiaveTitolo,
                         std::initializer_list<RigaSuggerimento> righe) {
    auto *s = new QFrame(padre);
    s->setObjectName(nome);
    s->setFrameShape(QFrame::StyledPanel);
    s->setAutoFillBackground(true);
    QPalette p = s->palette();
    p.setColor(QPalette::Window, p.color(QPalette::ToolTipBase));
    p.setColor(QPalette::WindowText, p.color(QPalette::ToolTipText));
    s->setPalette(p);
    auto *g = new QGridLayout(s);
    g->setColumnStretch(1, 1);
    auto *t = new QLabel(s);
    t->setObjectName(QLatin1String(titolo));
    t->setProperty(kChiave, QLatin1String(chiaveTitolo));
    QFont f = t->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    t->setFont(f);
    // The title has to be the first item of the layout, because TraduciSuggerimento takes the
    // accessible name from item 0.
    g->addWidget(t, 0, 0, 1, 2);
    int r = 1;
    for (const RigaSuggerimento &riga : righe) {
        auto *l = new QLabel(s);
        l->setObjectName(QLatin1String(riga.nome));
        l->setProperty(kChiave, QLatin1String(riga.chiave));
        l->setWordWrap(true);
        // The icon name is dereferenced, so it may be empty but not null.
        if (*riga.icona) {
            auto *i = new QLabel(s);
            i->setObjectName(QLatin1String(riga.nome) + QStringLiteral("Icona"));
            const QIcon icona =
                QIcon::fromTheme(QLatin1String(riga.icona), s->style()->standardIcon(riga.riserva));
            i->setPixmap(icona.pixmap(24, 24));
            g->addWidget(i, r, 0, Qt::AlignTop);
            g->addWidget(l, r++, 1);
        } else {
            g->addWidget(l, r++, 0, 1, 2);
        }
    }
    g->setRowStretch(r, 1);
    s->setFixedWidth(kLarghezzaSuggerimento);
    s->hide();
    return s;
}

void TraduciSuggerimento(QFrame *s) {
    for (QLabel *l : s->findChildren<QLabel *>()) {
        // Picture labels carry no key and are skipped; setting a text on them would drop their
        // pixmap.
        const QString k = l->property(kChiave).toString();
        if (!k.isEmpty())
            l->setText(LeggiStringaLingua(k));
    }
    if (auto *titolo = qobject_cast<QLabel *>(s->layout()->itemAt(0)->widget()))
        s->setAccessibleName(titolo->text());
    // The width is fixed, so only the height follows the newly wrapped text.
    s->adjustSize();
}

bool SeguiArea::eventFilter(QObject *o, QEvent *e) {
    if (e->type() == QEvent::Resize || e->type() == QEvent::Show)
        m_f();
    return QObject::eventFilter(o, e);
}
