#pragma once
// Sending a record's files by e-mail, by the signed-in user's route: the SMTP
// dialog, the desktop's default mail client, or the compose command set for
// this computer. The register and the case window call these.

#include "core/mail/RegoleEmail.h"

#include <QStringList>

#include <functional>

class QWidget;
class frmInviaEmail;
namespace vlt::db {
class Connection;
}

struct ContestoInvioEmail {
    vlt::db::Connection &conn;
    int IDUtente = 0;
    QWidget *parent = nullptr;
    // Shows the SMTP dialog (tests replace it); the default shows it modally.
    std::function<void(frmInviaEmail &)> mostraDialogo;
    // Where the SMTP dialog trusts certificates from (tests); empty: the system's.
    QString fileCertificati;
};

// The entry's selected files (folders are left out) to its contacts.
void InviaEmailProtocollo(const ContestoInvioEmail &ctx, const DatiProtocolloEmail &d,
                          const QStringList &file);

// A case's selected files (none when none is selected); the case's contact
// as the recipient.
void InviaEmailPratica(const ContestoInvioEmail &ctx, const QStringList &file, const QString &IDContatto);
