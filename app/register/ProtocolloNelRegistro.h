#pragma once
// The log viewer's jump to a row's entry: the main window shows the register
// section, which moves to the entry; while the register's entry is being
// typed it is only shown, with a word on why.

#include "app/options/frmVisualizzaLog.h"

class mdiFrmPrincipale;

frmVisualizzaLog::ApriProtocollo ProtocolloNelRegistroDa(mdiFrmPrincipale &principale);
