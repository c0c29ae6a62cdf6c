// The program's first start in a process of its own, so that a test can kill
// it at any moment: the proposed folders are taken, the start question is
// answered No and the sign-in given up. HOME and VELTRONA_CONFIG_DIR come from
// the caller. Exits 0 when the start ran through without showing a message;
// the messages it showed go to stderr.

#include "app/main-window/Main.h"
#include "app/main-window/frmEsecuzioneAutomatica.h"
#include "app/settings/FinestraCartella.h"
#include "core/startup/Startup.h"
#include "platform/dialogs/Dialogs.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vlt::dialogs::Script script;
    MostraFinestraModale = [](QDialog &d) {
        if (auto *f = qobject_cast<FinestraCartella *>(&d))
            f->cmdOK_Click();
        else if (auto *q = qobject_cast<frmEsecuzioneAutomatica *>(&d))
            q->cmdNo_Click();
        return d.result();
    };
    ApriLogin = [](vlt::db::Connection &) { return int(QDialog::Rejected); };
    vlt::db::Connection conn;
    Main(conn);
    for (const auto &b : script.shown())
        std::fprintf(stderr, "box: %s\n", qPrintable(b.text));
    return ProgrammaTerminato() && script.shown().isEmpty() ? 0 : 1;
}
