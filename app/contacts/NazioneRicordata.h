#pragma once
// The nation of the last new contact saved, shared by the contacts card and
// the quick new-contact dialog. It is kept as the nation's key, since the two
// list the nations in different orders.

class QComboBox;

// Remembers the nation chosen in the combo (none when nothing is chosen).
void RicordaNazione(const QComboBox *cmbNazione);

// Selects the remembered nation; the combo is left as it is when none is
// remembered or its list lacks that key.
void ProponiNazioneRicordata(QComboBox *cmbNazione);
