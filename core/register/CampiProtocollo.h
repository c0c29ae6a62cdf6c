#pragma once
// Small rules of the entry's fields that follow other fields.

#include <QString>

// A correspondence type named "fax" in any letter case (the whole name) uses
// the fax box in place of the e-mail box.
bool TipoCorrispondenzaFax(const QString &tipo);

// The delivery state an entry takes when its direction is chosen (1 incoming,
// 2 outgoing): an outgoing entry still marked received becomes sent and the
// reverse; "" leaves the state as it is.
QString StatoDopoDirezione(const QString &verso, const QString &stato);
