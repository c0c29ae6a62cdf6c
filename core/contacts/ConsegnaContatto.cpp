/*
 * Turns a dialog's caller text into a delivery mode, then lets that mode decide how much of the
 * contact reaches the caller through RiceviContatto.
 */
#include "core/contacts/ConsegnaContatto.h"

ModoConsegna ModoCercaContatto(const QString &chiamante) {
    if (chiamante == QLatin1String("GestioneProtocollo"))
        return ModoConsegna::ContattoProtocollo;
    if (chiamante == QLatin1String("GestionePratiche"))
        return ModoConsegna::ContattoPratica;
    if (chiamante == QLatin1String("FiltroPratiche"))
        return ModoConsegna::FiltroPratiche;
    if (chiamante == QLatin1String("FiltroProtocollo"))
        return ModoConsegna::FiltroProtocolli;
    return ModoConsegna::Nessuno;
}

// The texts differ from the search dialog's: "Protocollo" gives here what "GestioneProtocollo"
// gives there, and "GestioneProtocollo" itself gives Nessuno.
ModoConsegna ModoNuovoContatto(const QString &chiamante) {
    if (chiamante == QLatin1String("Protocollo"))
        return ModoConsegna::ContattoProtocollo;
    if (chiamante == QLatin1String("Pratiche"))
        return ModoConsegna::ContattoPratica;
    if (chiamante == QLatin1String("FiltroProtocollo"))
        return ModoConsegna::FiltroProtocolli;
    if (chiamante == QLatin1String("FiltroPratica"))
        return ModoConsegna::FiltroPratiche;
    return ModoConsegna::Nessuno;
}

ContattoConsegnato ContattoDaConsegnare(ModoConsegna modo, const ContattoConsegnato &completo) {
    switch (modo) {
    case ModoConsegna::ContattoProtocollo:
        return completo;
    case ModoConsegna::FiltroProtocolli:
    case ModoConsegna::ContattoPratica:
    case ModoConsegna::FiltroPratiche: {
        // Starts empty and copies two fields, so a field added to ContattoConsegnato stays
        // withheld from these modes until it is copied here.
        ContattoConsegnato c;
        c.IDContatto = completo.IDContatto;
        c.Nome = completo.Nome;
        return c;
    }
    case ModoConsegna::Nessuno:
        break;
    }
    return {};
}

bool ConsegnaContatto(ChiamanteContatto *chiamante, ModoConsegna modo, const ContattoConsegnato &c) {
    // Nessuno is stopped here because ContattoDaConsegnare would return an empty contact for it,
    // and the caller would receive that.
    if (!chiamante || modo == ModoConsegna::Nessuno)
        return false;
    chiamante->RiceviContatto(ContattoDaConsegnare(modo, c));
    return true;
}
