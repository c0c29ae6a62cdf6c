#pragma once
// The contact of a case as its card shows it: name, address line, e-mail,
// telephone, website, up to three referents, the separate fields the new
// entry of the case takes; and the addresses the card opens, made into
// checked URLs (a plain mail address, an http or https site) or refused.

#include "platform/db/Connection.h"

#include <QStringList>
#include <QUrl>

struct SchedaContattoPratica {
    QString nome; // display name: "RagioneSociale Nome", trimmed
    QString residenza, email, telefono, web;
    QString indirizzo, cap, comune, provincia, frazione, nazione, fax;
    QStringList referenti, posizioni; // lines and their positions, at most three
};

// False when no contact of that key (with its nation) is stored.
bool LeggiContattoPratica(vlt::db::Connection &c, const QString &IDContatto, SchedaContattoPratica *scheda);

// "mailto:" and the address when the text is one plain mail address (no
// header fields, no blanks); an invalid URL otherwise.
QUrl UrlEmailContatto(const QString &testo);
// The site as an http or https URL ("www." without a scheme is http); an
// invalid URL for anything else (files, other schemes).
QUrl UrlSitoWebContatto(const QString &testo);
