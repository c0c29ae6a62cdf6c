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

private:
    mutable QHash<int, QIcon> m_icons;
};
