/*
 * Runs the dialog's own event loop and returns its result.
 */
#include "app/common/FinestraModale.h"

std::function<int(QDialog &)> MostraFinestraModale = [](QDialog &d) { return d.exec(); };
