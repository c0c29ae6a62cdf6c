/*
 * Creates user records, each filed under its own number as text.
 */
#include "core/register/collUtenti.h"

std::shared_ptr<clsUtenti> collUtenti::Add(qint32 IDUtente) {
    auto u = std::make_shared<clsUtenti>();
    u->IDUtente = IDUtente;
    aggiungi(QString::number(IDUtente), u);
    return u;
}
