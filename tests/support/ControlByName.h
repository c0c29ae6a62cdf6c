#pragma once
// A window's control found by its object name, as a user's tools find it: a
// missing or ambiguous name stops the test at once.

#include <QList>
#include <QObject>
#include <QPushButton>
#include <QtGlobal>

template <class Control = QPushButton> Control *ctl(const QObject &window, const char *name) {
    const QList<Control *> found = window.findChildren<Control *>(QLatin1String(name));
    if (found.size() != 1)
        qFatal("%s: %lld controls named %s", qPrintable(window.objectName()), qlonglong(found.size()), name);
    return found.first();
}
template <class Control = QPushButton> Control *ctl(const QObject *window, const char *name) {
    return ctl<Control>(*window, name);
}
