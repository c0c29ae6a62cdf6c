/*
 * Serves standard icons from a hash that fills as they are asked for and is emptied when the style
 * is polished for the application. Once install has put the style in place, prepare can fill the
 * hash early through the same lookup.
 */
#include "app/common/CachedIconStyle.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>

QIcon CachedIconStyle::standardIcon(StandardPixmap icon, const QStyleOption *option,
                                    const QWidget *widget) const {
    // An option may change the picture; arrows follow the writing direction.
    if (option)
        return QProxyStyle::standardIcon(icon, option, widget);
    const Qt::LayoutDirection dir = widget ? widget->layoutDirection() : QGuiApplication::layoutDirection();
    // Doubling leaves the low bit for the direction: icon 5 is kept under 10 left to right and 11
    // right to left.
    const int key = int(icon) * 2 + (dir == Qt::RightToLeft ? 1 : 0);
    const auto found = m_icons.constFind(key);
    if (found != m_icons.cend())
        return *found;
    const QIcon made = QProxyStyle::standardIcon(icon, option, widget);
    m_icons.insert(key, made);
    return made;
}

// A new theme or style may bring other pictures.
void CachedIconStyle::polish(QApplication *app) {
    m_icons.clear();
    QProxyStyle::polish(app);
}

void CachedIconStyle::install() {
    if (!qobject_cast<CachedIconStyle *>(QApplication::style()))
        QApplication::setStyle(new CachedIconStyle);
}

void CachedIconStyle::prepare(int from, int to) {
    auto *style = qobject_cast<CachedIconStyle *>(QApplication::style());
    if (!style)
        return;
    // With no widget passed, icons are made for the application's current direction only.
    for (int i = from; i < std::min(to, kStandardIcons); ++i)
        style->standardIcon(StandardPixmap(i));
}
