#pragma once
// Enter moves on to the next field as Tab does, in single-line boxes, combos
// and check boxes (multi-line boxes keep Enter for new lines).

class QEvent;
class QObject;

// Called from an event filter: true when the event was a plain Enter in such
// a field and the focus has moved on (the filter then eats the event).
bool InvioComeTab(QObject *watched, QEvent *event);
