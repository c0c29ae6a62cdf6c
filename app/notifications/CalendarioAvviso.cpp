/*
 * Builds and drives a row made of a date box, a calendar button and three shift buttons. The box's
 * text is the only state: sposta() and scegliGiorno() parse it, work out a new moment and write it
 * back as text. Storing that text is left to the dialog that owns the row. crea() must come first,
 * because the other methods use the pointers it fills.
 */
#include "app/notifications/CalendarioAvviso.h"

#include "app/common/DatePopup.h"
#include "app/common/FormLayer.h"
#include "core/notifications/NotificheUtenti.h"
#include "core/text/DateText.h"
#include "core/text/Language.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

ControlliAvviso ControlliAvviso::crea(QWidget *parent) {
    using vlt::form::make;
    ControlliAvviso c;
    c.txtDataAvviso = make<QLineEdit>(parent, QStringLiteral("txtDataAvviso"));
    c.cmdDataAvviso = make<QPushButton>(parent, QStringLiteral("cmdDataAvviso"));
    c.cmdDataAvviso->setText(QStringLiteral(">"));
    c.cmdTogli1Ora = make<QPushButton>(parent, QStringLiteral("cmdTogli1Ora"));
    c.cmdAumenta1Ora = make<QPushButton>(parent, QStringLiteral("cmdAumenta1Ora"));
    c.cmdAumenta30Minuti = make<QPushButton>(parent, QStringLiteral("cmdAumenta30Minuti"));
    vlt::form::setCaptions(
        parent, {{"cmdTogli1Ora", "SU04"}, {"cmdAumenta1Ora", "SU06"}, {"cmdAumenta30Minuti", "SU02"}});
    c.cmdTogli1Ora->setToolTip(LeggiStringaLingua("SU05"));
    c.cmdAumenta1Ora->setToolTip(LeggiStringaLingua("SU07"));
    c.cmdAumenta30Minuti->setToolTip(LeggiStringaLingua("SU03"));
    // The lambdas hold a copy of c, since the local is gone once crea() returns; the copy points
    // to the same widgets.
    QObject::connect(c.cmdTogli1Ora, &QPushButton::clicked, parent, [c] { c.sposta(-3600); });
    QObject::connect(c.cmdAumenta1Ora, &QPushButton::clicked, parent, [c] { c.sposta(3600); });
    QObject::connect(c.cmdAumenta30Minuti, &QPushButton::clicked, parent, [c] { c.sposta(1800); });
    return c;
}

QHBoxLayout *ControlliAvviso::riga() const {
    auto *r = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{txtDataAvviso, cmdDataAvviso, cmdTogli1Ora,
                                                       cmdAumenta1Ora, cmdAumenta30Minuti})
        r->addWidget(w);
    return r;
}

void ControlliAvviso::nomina(const QString &didascalia) const {
    vlt::form::setAccessibleNames({
        {txtDataAvviso, didascalia},
        {cmdDataAvviso, vlt::form::calendarName(didascalia)},
        {cmdTogli1Ora, LeggiStringaLingua("SU05")},
        {cmdAumenta1Ora, LeggiStringaLingua("SU07")},
        {cmdAumenta30Minuti, LeggiStringaLingua("SU03")},
    });
}

// Unreadable text counts as no reminder and starts from now. With 1800 seconds, 23:45 becomes
// 00:15 of the next day.
void ControlliAvviso::sposta(int secondi) const {
    const QDateTime base = LeggiDataOraTesto(txtDataAvviso->text());
    txtDataAvviso->setText(
        TestoAvviso((base.isValid() ? base : QDateTime::currentDateTime()).addSecs(secondi)));
}

bool ControlliAvviso::scegliGiorno() const {
    const QDate giorno =
        DatePopup::pick(cmdDataAvviso, txtDataAvviso, LeggiDataOraTesto(txtDataAvviso->text()).date());
    if (giorno.isValid())
        txtDataAvviso->setText(TestoAvviso(QDateTime(giorno, QTime(0, 0))));
    // The focus returns to the box whether or not a day was picked.
    txtDataAvviso->setFocus();
    return giorno.isValid();
}
