/*
 * Checks the settings store, then the message boxes, both with scripted answers and as real modal
 * windows. While a dialogs::Script is alive, MsgBox and InputBox take their replies from it and it
 * records what was asked. With none, MsgBox blocks on a real box, so the sizing tests queue a
 * zero-delay timer before calling it. The timer fires inside the box's own event loop, copies
 * sizes and texts into locals and closes the box; the checks run once MsgBox has returned.
 */
#include "TestWorld.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/settings/Settings.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

using namespace vlt;

class TstSettingsDialogs : public QObject {
    Q_OBJECT
private slots:
    void settingsStayInTheWorld();
    void scriptAnswersAndRecords();
    void boxAsWideAsItsTitle();
    void longNameWrapsInsideTheBox_data();
    void longNameWrapsInsideTheBox();
};

void TstSettingsDialogs::settingsStayInTheWorld() {
    TestWorld w;
    QVERIFY(settings::configDir().startsWith(w.path()));
    // Must come before the set: it shows that a new world starts without the value.
    QVERIFY(!settings::hasMachineValue("Opzioni", "Documenti"));
    QVERIFY(settings::setMachineValue("Opzioni", "Documenti", "/tmp/Città Docs"));
    QCOMPARE(settings::machineValue("Opzioni", "Documenti"), QString("/tmp/Città Docs"));
    QVERIFY(settings::removeMachineValue("Opzioni", "Documenti"));
    QCOMPARE(settings::machineValue("Opzioni", "Documenti", "none"), QString("none"));

    QVERIFY(settings::SaveSetting("Veltrona", "Opzioni", "UltimoAccesso", "mario"));
    QCOMPARE(settings::GetSetting("Veltrona", "Opzioni", "UltimoAccesso"), QString("mario"));
    // Same section and key under another application name: getting the default back shows that
    // values are kept apart by application.
    QCOMPARE(settings::GetSetting("Other", "Opzioni", "UltimoAccesso", "x"), QString("x"));
    // No key is given, so the whole section goes and UltimoAccesso with it.
    QVERIFY(settings::DeleteSetting("Veltrona", "Opzioni"));
    QVERIFY(settings::GetSetting("Veltrona", "Opzioni", "UltimoAccesso").isEmpty());
}

void TstSettingsDialogs::scriptAnswersAndRecords() {
    dialogs::Script s;
    s.answer(dialogs::Retry).text("typed");
    QCOMPARE(dialogs::MsgBox("Disk?", dialogs::AbortRetryIgnore | dialogs::Critical, "T"),
             int(dialogs::Retry));
    QCOMPARE(dialogs::InputBox("Name?"), QString("typed"));
    // Nothing queued: the safe answer, counted as unexpected.
    QCOMPARE(dialogs::MsgBox("Sure?", dialogs::YesNo | dialogs::Question), int(dialogs::No));
    bool cancelled = false;
    QVERIFY(dialogs::InputBox("Again?", {}, {}, &cancelled).isEmpty());
    QVERIFY(cancelled);
    // Four calls against one queued answer and one queued text: "Sure?" and "Again?" found nothing
    // waiting, yet all four are recorded, in call order from 0.
    QCOMPARE(s.unexpected(), 2);
    QCOMPARE(s.shown().size(), 4);
    QCOMPARE(s.shown()[0].icon, int(dialogs::Critical));
    QCOMPARE(s.shown()[0].title, QString("T"));
    QCOMPARE(s.shown()[2].title, dialogs::defaultTitle());
    QCOMPARE(s.shown()[2].icon, int(dialogs::Question));
    QVERIFY(s.anyTextContains("Disk"));
}

QTEST_MAIN(TstSettingsDialogs)
// A short text under a long title: the box is wide enough for the title and
// the frame's buttons beside it, so the window manager has no reason to cut it.
void TstSettingsDialogs::boxAsWideAsItsTitle() {
    const QString titolo = QStringLiteral("Veltrona - 2 notifiche non lette e un promemoria scaduto");
    int larghezza = 0, serve = 0;
    QTimer::singleShot(0, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            larghezza = box->width();
            serve = box->fontMetrics().horizontalAdvance(titolo);
            // Ends the modal loop; without it MsgBox would not return.
            box->done(0);
        }
    });
    dialogs::MsgBox(QStringLiteral("Aprire?"), dialogs::YesNo | dialogs::Question, titolo);
    // Still 0 if the timer found no box, which tells a missing box from a narrow one.
    QVERIFY(serve > 0);
    // A title measuring 400 pixels needs a box at least 500 wide.
    QVERIFY2(larghezza >= serve + 100, qPrintable(QStringLiteral("%1 < %2 + 100").arg(larghezza).arg(serve)));
}

void TstSettingsDialogs::longNameWrapsInsideTheBox_data() {
    QTest::addColumn<QString>("nome");
    QTest::newRow("ASCII") << QString(251, QLatin1Char('x')) + QStringLiteral(".pdf");
    // U+00E8 takes two bytes in UTF-8: 120 * 2 + 15 = 255.
    QTest::newRow("accented") << QString(120, QChar(0xE8)) + QStringLiteral("_relazione1.pdf");
    // Three bytes a character: 120 * 3 + 4 = 364 for the last path component, the only part
    // measured against 255.
    QTest::newRow("in a path") << QStringLiteral("/srv/archivio/pratiche/") + QString(120, QChar(0x4E2D)) +
                                      QStringLiteral(".odt");
}

// A file name of 255 bytes with no blank in it, in the delete question: the
// label wraps it inside the box, and every line of it fits the label.
void TstSettingsDialogs::longNameWrapsInsideTheBox() {
    QFETCH(QString, nome);
    QVERIFY(nome.section(QLatin1Char('/'), -1).toUtf8().size() >= 255);
    const QString testo = QStringLiteral("Eliminare ") + nome + QStringLiteral(" ?");
    QRect box, etichetta;
    int serve = 0, alta = 0;
    bool visibile = false;
    QString mostrato, letto;
    QTimer::singleShot(0, [&] {
        if (auto *b = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            if (auto *l = b->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
                box = b->rect();
                // Mapped to the box's coordinates, so that it can be compared with the box's
                // rect().
                etichetta = QRect(l->mapTo(b, QPoint(0, 0)), l->size());
                visibile = l->isVisible();
                mostrato = l->text();
                letto = QAccessible::queryAccessibleInterface(l)->text(QAccessible::Name);
                serve = l->minimumSizeHint().width();
                alta = l->heightForWidth(l->width());
            }
            b->done(0);
        }
    });
    dialogs::MsgBox(testo, dialogs::YesNo | dialogs::Exclamation);
    // Comes first because, with no label found, the width and height checks below would pass as 0
    // <= 0.
    QVERIFY(visibile);
    QVERIFY2(
        box.contains(etichetta),
        qPrintable(QStringLiteral("label %1 wide in a box %2 wide").arg(etichetta.right()).arg(box.width())));
    QVERIFY2(serve <= etichetta.width(),
             qPrintable(QStringLiteral("text needs %1, label is %2").arg(serve).arg(etichetta.width())));
    QVERIFY2(alta <= etichetta.height(),
             qPrintable(QStringLiteral("text %1 high, label %2").arg(alta).arg(etichetta.height())));
    // Only break opportunities are added: the words read as given.
    QCOMPARE(mostrato.remove(QChar(0x200B)), testo);
    // Compared without removing U+200B: the accessible name must not contain the added breaks.
    QCOMPARE(letto, testo);
}

#include "tst_settings_dialogs.moc"
