/*
 * Picks the folder browser's owner by scanning the top-level windows for a visible
 * frmImpostazioni, skipping its own class; nullptr when none is found.
 */
#include "app/settings/frmImpostazioniDocumenti.h"

#include <QApplication>

frmImpostazioniDocumenti::frmImpostazioniDocumenti(QWidget *parent) : frmImpostazioni(parent) {}

QWidget *frmImpostazioniDocumenti::proprietarioSfoglia() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && qobject_cast<frmImpostazioni *>(w) &&
            !qobject_cast<frmImpostazioniDocumenti *>(w))
            return w;
    return nullptr;
}
