/*
 * Checks the settings store and the start-at-login entry through a registry-style interface.
 * Values are written with the save functions and read back by section or by registry path, and the
 * current user's run key is answered from a desktop file instead of the settings. Tests that touch
 * files build a fresh TestWorld first, and those on the start entry add a TestHome inside it, so
 * neither values nor entries pass from one test to the next. The language folder set at the start
 * is shared by the whole run.
 */
#include "TestHome.h"
#include "TestWorld.h"
#include "core/startup/RegistrySettings.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/settings/Settings.h"

#include <QCoreApplication>
#include <QLockFile>
#include <QtTest>

using namespace vlt;

// Qt Test runs the private slots in the order declared here, initTestCase first.
class TstRegistrySettings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // No language files: every text shows as its key.
        ImpostaCartellaProgramma(m_lingua.path());
    }
    void machineValuesKeepTheirText();
    void unreadableSettingsFileIsReported();
    void readingWithOutcome();
    void removingAUserSection();
    void unfinishedWritesRemoved();
    // Paired with execValueQuoting by the _data suffix; renaming one without the other leaves the
    // test without its rows.
    void execValueQuoting_data();
    void execValueQuoting();
    void startEntryOnAndOff();
    void startEntryFollowsXdgConfigHome();
    void hiddenOrForeignEntryReadsAsOff();

private:
    // A member, not a local of initTestCase, because QTemporaryDir deletes its folder when
    // destroyed and the path must stay valid for all the tests.
    QTemporaryDir m_lingua;
};

void TstRegistrySettings::machineValuesKeepTheirText() {
    TestWorld w;
    dialogs::Script s;
    // A value that was never written reads as an empty string, with no dialog, as the last check
    // confirms.
    QCOMPARE(GetSettingReg(kTitoloProgramma, "Opzioni", "Documenti"), QString());
    // The outer blanks, the inner blank and the accented letter must all survive the trip through
    // the file; trimming or a wrong encoding would break this.
    SaveSettingReg(kTitoloProgramma, "Opzioni", "DataBase", "  /srv/Città db/  ");
    QCOMPARE(GetSettingReg(kTitoloProgramma, "Opzioni", "DataBase"), QString("  /srv/Città db/  "));
    SaveSettingReg(kTitoloProgramma, "Settings", "EsecuzioneAutomatica", "False");
    QCOMPARE(settings::machineValue("Settings", "EsecuzioneAutomatica"), QString("False"));
    QVERIFY(s.shown().isEmpty());
}

void TstRegistrySettings::unreadableSettingsFileIsReported() {
    TestWorld w;
    dialogs::Script s;
    // A folder where the settings file should be: neither readable nor writable as a file.
    QVERIFY(QDir().mkpath(settings::machineFile()));
    // Has to come before the failing writes: the count below relies on the write warning not
    // having been given yet.
    AzzeraAvvisoImpostazioni();
    SaveSettingReg(kTitoloProgramma, "Opzioni", "Documenti", "/x");
    SaveSettingReg(kTitoloProgramma, "Opzioni", "DataBase", "/y");
    QCOMPARE(GetSettingReg(kTitoloProgramma, "Opzioni", "Documenti"), QString());
    // Writes that fail are told once, in the program's language, with the file.
    QCOMPARE(s.shown().size(), 2);
    QCOMPARE(s.shown()[0].text, QString("CF03"));
    // Entry 0 comes from the two writes together, entry 1 from the read. The failed read has a
    // critical message of its own and still returns an empty string.
    QCOMPARE(s.shown()[0].icon, int(dialogs::Exclamation));
    QCOMPARE(s.shown()[0].title, QString("0014"));
    QVERIFY(s.shown()[1].detail.startsWith("GetSettingReg \rErr = "));
    QCOMPARE(s.shown()[1].text, LeggiStringaLingua(QStringLiteral("AG44")));
    QCOMPARE(s.shown()[1].icon, int(dialogs::Critical));
    QCOMPARE(s.shown()[1].title, QString("0024"));
}

void TstRegistrySettings::readingWithOutcome() {
    TestWorld w;
    SaveSettingReg(kTitoloProgramma, "Settings", "PercorsoBackup", "/srv/backup");
    SaveSettingReg(kTitoloProgramma, "Settings", "Vuoto", "");
    // A non-empty start value shows that the call really overwrites t, on success and on failure
    // alike.
    QString t = "old";
    QVERIFY(LeggiValoreRegistroConEsito(RadiceRegistro::LocalMachine, "SOFTWARE\\Veltrona\\Settings",
                                        "PercorsoBackup", t));
    QCOMPARE(t, QString("/srv/backup"));
    // The same value is reached with forward slashes and without the SOFTWARE prefix.
    QCOMPARE(LeggiValoreRegistro(RadiceRegistro::LocalMachine, "Veltrona/Settings", "PercorsoBackup"),
             QString("/srv/backup"));
    // Stored but empty gives true, absent gives false, and t ends up empty both times, so the
    // return value alone tells the two apart.
    QVERIFY(LeggiValoreRegistroConEsito(RadiceRegistro::LocalMachine, "SOFTWARE\\Veltrona\\Settings", "Vuoto",
                                        t));
    QCOMPARE(t, QString());
    t = "old";
    QVERIFY(!LeggiValoreRegistroConEsito(RadiceRegistro::LocalMachine, "SOFTWARE\\Veltrona\\Settings",
                                         "Manca", t));
    QCOMPARE(t, QString());
    QVERIFY(!LeggiValoreRegistroConEsito(RadiceRegistro::LocalMachine, "SOFTWARE\\Altro\\Settings",
                                         "PercorsoBackup", t));
    // The user's root does not fall back to the machine's values, though the path and name are the
    // same as in the first read.
    QVERIFY(!LeggiValoreRegistroConEsito(RadiceRegistro::CurrentUser, "SOFTWARE\\Veltrona\\Settings",
                                         "PercorsoBackup", t));
}

void TstRegistrySettings::removingAUserSection() {
    TestWorld w;
    settings::SaveSetting(kTitoloProgramma, "sorvaneProtocolli", "11", "1000");
    settings::SaveSetting(kTitoloProgramma, "Opzioni", "UltimoAccesso", "2");
    EliminaSezioneImpostazioni("sorvaneProtocolli");
    // Removing a section that does not exist must leave the others as they were.
    EliminaSezioneImpostazioni("MaiScritta");
    QVERIFY(settings::settingKeys(kTitoloProgramma, "sorvaneProtocolli").isEmpty());
    QCOMPARE(settings::GetSetting(kTitoloProgramma, "Opzioni", "UltimoAccesso"), QString("2"));
}

// A write killed halfway leaves its temporary copy beside the file; the next
// start removes it, but never a copy a running write still holds.
void TstRegistrySettings::unfinishedWritesRemoved() {
    TestWorld w;
    SaveSettingReg(kTitoloProgramma, "Opzioni", "DataBase", "/srv/db");
    settings::SaveSetting(kTitoloProgramma, "Opzioni", "UltimoAccesso", "2");
    const QDir cartella(settings::configDir());
    const auto crea = [&](const QString &nome) {
        QFile f(cartella.filePath(nome));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Opzioni]\n");
    };
    // The first two are a settings file's name plus a six-character ending and must go.
    // machine.ini.bak has another kind of ending and altro.ini is no settings file, so both stay.
    for (const char *n : {"machine.ini.Ab12Cd", "user.ini.x9Y8z7", "machine.ini.bak", "altro.ini.Ab12Cd"})
        crea(n);
    settings::removeUnfinishedWrites();
    QStringList resta = cartella.entryList(QDir::Files, QDir::Name);
    QCOMPARE(resta, QStringList({"altro.ini.Ab12Cd", "machine.ini", "machine.ini.bak", "user.ini"}));
    QCOMPARE(GetSettingReg(kTitoloProgramma, "Opzioni", "DataBase"), QString("/srv/db"));

    // A lock file a kill left before it named its owner: the copy goes and
    // the next write does not wait for the lock to grow old.
    crea("user.ini.lock");
    crea("user.ini.Qw12Er");
    QFile vecchio(cartella.filePath("user.ini.lock"));
    QVERIFY(vecchio.open(QIODevice::ReadWrite));
    // Emptied first and dated afterwards, since truncating would set the modification time to now
    // again.
    vecchio.resize(0);
    QVERIFY(vecchio.setFileTime(QDateTime::currentDateTime().addSecs(-5), QFileDevice::FileModificationTime));
    vecchio.close();
    settings::removeUnfinishedWrites();
    QVERIFY(!cartella.exists("user.ini.Qw12Er"));
    QElapsedTimer t;
    t.start();
    QVERIFY(settings::SaveSetting(kTitoloProgramma, "Opzioni", "UltimoAccesso", "3"));
    // The save must succeed within five seconds despite the ownerless lock file.
    QCOMPARE_LT(t.elapsed(), 5000);

    // A write under way holds the lock: its copy stays.
    QLockFile scrive(settings::machineFile() + ".lock");
    // The name must be the one the settings code locks for machine.ini, or the copy below would
    // count as abandoned. The lock is released when scrive goes out of scope.
    QVERIFY(scrive.lock());
    crea("machine.ini.Zz99Qq");
    settings::removeUnfinishedWrites();
    QVERIFY(cartella.exists("machine.ini.Zz99Qq"));
}

// The expected texts are raw strings, so their backslashes are those in the file. Two layers
// apply: quoting for Exec puts a backslash before a quote, dollar, backtick or backslash, then the
// desktop file's string escaping doubles each backslash.
void TstRegistrySettings::execValueQuoting_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain") << "/opt/veltrona/bin/veltrona"
                           << R"("/opt/veltrona/bin/veltrona")";
    QTest::newRow("blank") << "/home/mario rossi/veltrona"
                           << R"("/home/mario rossi/veltrona")";
    QTest::newRow("quote") << R"(/tmp/a"b/veltrona)"
                           << R"("/tmp/a\\"b/veltrona")";
    QTest::newRow("dollar") << "/tmp/$HOME/veltrona"
                            << R"("/tmp/\\$HOME/veltrona")";
    QTest::newRow("backtick") << "/tmp/a`id`/veltrona"
                              << R"("/tmp/a\\`id\\`/veltrona")";
    // One backslash becomes two by quoting, then four by string escaping.
    QTest::newRow("backslash") << R"(/tmp/a\b/veltrona)"
                               << R"("/tmp/a\\\\b/veltrona")";
    // A percent sign starts a field code in Exec, so a literal one is doubled: 100%u becomes
    // 100%%u.
    QTest::newRow("percent") << "/tmp/100%u/veltrona"
                             << R"("/tmp/100%%u/veltrona")";
    // A real line break would end the entry's line; it is written as a backslash and the letter n.
    QTest::newRow("newline") << "/tmp/a\nb/veltrona"
                             << R"("/tmp/a\nb/veltrona")";
    QTest::newRow("accents") << "/srv/città/veltrona"
                             << R"("/srv/città/veltrona")";
}

// Checked both ways, so a change to the quoting needs the matching change in the parser.
void TstRegistrySettings::execValueQuoting() {
    QFETCH(QString, program);
    QFETCH(QString, exec);
    QCOMPARE(ComandoExecDesktop(program), exec);
    QCOMPARE(ProgrammaDaComandoExec(exec), program);
}

void TstRegistrySettings::startEntryOnAndOff() {
    TestWorld w;
    TestHome h(w.path());
    const QString file = h.path() + "/.config/autostart/Veltrona.desktop";
    QCOMPARE(FileEsecuzioneAutomatica(), file);
    QCOMPARE(LeggiValoreRegistro(RadiceRegistro::CurrentUser, kChiaveEsecuzioneAutomatica, kTitoloProgramma),
             QString());

    QVERIFY(AttivaEsecuzioneAutomatica());
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY(text.startsWith("[Desktop Entry]\n"));
    QVERIFY(text.contains("\nType=Application\n"));
    QVERIFY(text.contains("\nName=Veltrona\n"));
    // The line breaks on both sides make this match the whole line, not part of a longer one.
    QVERIFY(text.contains("\nExec=" + ComandoExecDesktop(QCoreApplication::applicationFilePath()) + "\n"));
    // Reading the run key gives back the bare program path, with quotes and escapes undone.
    QCOMPARE(LeggiValoreRegistro(RadiceRegistro::CurrentUser, kChiaveEsecuzioneAutomatica, kTitoloProgramma),
             QCoreApplication::applicationFilePath());

    QVERIFY(DisattivaEsecuzioneAutomatica());
    QVERIFY(!QFile::exists(file));
    QCOMPARE(LeggiValoreRegistro(RadiceRegistro::CurrentUser, kChiaveEsecuzioneAutomatica, kTitoloProgramma),
             QString());
    QVERIFY(DisattivaEsecuzioneAutomatica()); // already off
}

void TstRegistrySettings::startEntryFollowsXdgConfigHome() {
    TestWorld w;
    TestHome h(w.path());
    qputenv("XDG_CONFIG_HOME", w.file("xdg").toUtf8());
    QCOMPARE(FileEsecuzioneAutomatica(), w.file("xdg/autostart/Veltrona.desktop"));
    QVERIFY(AttivaEsecuzioneAutomatica());
    QVERIFY(QFile::exists(w.file("xdg/autostart/Veltrona.desktop")));
    // Unset or relative: the default under the home folder.
    qputenv("XDG_CONFIG_HOME", "relative/xdg");
    QCOMPARE(FileEsecuzioneAutomatica(), h.path() + "/.config/autostart/Veltrona.desktop");
    // Leaves the variable unset, as the next test expects its entry under the home folder.
    qunsetenv("XDG_CONFIG_HOME");
    QCOMPARE(FileEsecuzioneAutomatica(), h.path() + "/.config/autostart/Veltrona.desktop");
}

void TstRegistrySettings::hiddenOrForeignEntryReadsAsOff() {
    TestWorld w;
    TestHome h(w.path());
    const QString rel = "home/.config/autostart/Veltrona.desktop";
    // Hidden=true makes the entry read as off even though its Exec is valid.
    w.write(rel, "[Desktop Entry]\nType=Application\nName=Veltrona\nExec=\"/opt/v/veltrona\"\nHidden=true\n");
    QCOMPARE(LeggiValoreRegistro(RadiceRegistro::CurrentUser, kChiaveEsecuzioneAutomatica, kTitoloProgramma),
             QString());
    // The Exec of the action group comes first but is passed over; the one under [Desktop Entry]
    // counts. It may be unquoted, and its argument is dropped: "/opt/v/veltrona --min" reads as
    // "/opt/v/veltrona".
    w.write(rel, "[Desktop Action x]\nExec=/opt/v/other\n[Desktop Entry]\nExec=/opt/v/veltrona --min\n");
    QCOMPARE(LeggiValoreRegistro(RadiceRegistro::CurrentUser, kChiaveEsecuzioneAutomatica, kTitoloProgramma),
             QString("/opt/v/veltrona"));
    // A quote that is never closed gives an empty value, not the part of the path read so far.
    w.write(rel, "[Desktop Entry]\nExec=\"/opt/v/unterminated\n");
    QCOMPARE(LeggiValoreRegistro(RadiceRegistro::CurrentUser, kChiaveEsecuzioneAutomatica, kTitoloProgramma),
             QString());
}

// Runs with a QCoreApplication and no GUI, which is enough for applicationFilePath; messages are
// read from dialogs::Script.
QTEST_GUILESS_MAIN(TstRegistrySettings)
#include "tst_registrysettings.moc"
