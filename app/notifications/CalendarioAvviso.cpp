#include "app/notifications/CalendarioAvviso.h"

#include <QCalendarWidget>
#include <QMenu>
#include <QWidgetAction>

QDate ScegliGiorno(QWidget *pulsante, const QDate &iniziale) {
    QMenu menu(pulsante);
    auto *calendario = new QCalendarWidget(&menu);
    calendario->setObjectName(QStringLiteral("calendarioAvviso"));
    calendario->setSelectedDate(iniziale.isValid() ? iniziale : QDate::currentDate());
    auto *azione = new QWidgetAction(&menu);
    azione->setDefaultWidget(calendario);
    menu.addAction(azione);
    QDate scelta;
    // Enter on a day picks it too.
    QObject::connect(calendario, &QCalendarWidget::activated, &menu, [&](const QDate &giorno) {
        scelta = giorno;
        menu.close();
    });
    QObject::connect(calendario, &QCalendarWidget::clicked, &menu, [&](const QDate &giorno) {
        scelta = giorno;
        menu.close();
    });
    menu.exec(pulsante->mapToGlobal(QPoint(0, pulsante->height())));
    return scelta;
}
