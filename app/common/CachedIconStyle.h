#pragma once
// The desktop's style with its standard icons kept once made: the style
// decodes a picture file for every icon asked for, and a window asks for
// dozens while it is built.

#include <QHash>
#include <QIcon>
#include <QProxyStyle>

class CachedIconStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
    void polish(QApplication *app) override;
    using QProxyStyle::polish;

    // Puts it in front of the application's style (once).
    static void install();
    // Makes the standard icons [from, to) ahead of their first use, while
    // the program waits for the user (a window's first build asks for
    // dozens). Nothing without this style in front.
    static void prepare(int from, int to);
    static constexpr int kStandardIcons = SP_TabCloseButton + 1;

private:
    mutable QHash<int, QIcon> m_icons;
};
