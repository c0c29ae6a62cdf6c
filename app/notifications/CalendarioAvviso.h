#pragma once
// The calendar the notification windows drop down under their date buttons.

#include <QDate>

class QWidget;

// Shows a calendar at the date (today when null) under the button and waits
// for a day; null when the calendar is closed without one.
QDate ScegliGiorno(QWidget *pulsante, const QDate &iniziale);
