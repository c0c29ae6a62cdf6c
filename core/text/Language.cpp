/*
 * Looks up interface texts, sets up Qt's own texts and locale for the program's language, and
 * enciphers language files. Lookups share one reader, which follows the folder held in
 * g_programDir; LinguaCorrente reads that folder's settings afresh, apart from the reader.
 * Enciphering and deciphering both use a CryptoX with its default method and hex form, so changing
 * one side alone would make the files unreadable. A new folder does not by itself change the
 * installed translation or the default locale: their functions must be called again.
 */
#include "core/text/Language.h"

#include "core/startup/RunState.h"
#include "core/text/CryptoX.h"
#include "platform/lang/AnsiText.h"
#include "platform/lang/LanguageReader.h"
#include "platform/settings/Settings.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

QString g_programDir;

vlt::lang::LanguageReader &reader() {
    static vlt::lang::LanguageReader r([] {
        vlt::lang::ReaderRules rules;
        rules.userFile = true;
        rules.titleText = kTitoloProgramma;
        rules.keyWhenMissing = true;
        // The keyword is asked for each time a value is deciphered, not once when the reader is
        // built.
        rules.decipher = [](const QString &v) { return DecifraValoreLingua(v, ChiaveFileLingua()); };
        return rules;
    }());
    return r;
}

// The passphrase is the keyword as it stands: the values are only kept from
// casual reading, and whoever may change the setting may make the files.
QString passphrase(const QString &keyword) {
    return keyword;
}

} // namespace

void ImpostaCartellaProgramma(const QString &dir) {
    g_programDir = dir;
}

QString CartellaProgramma() {
    // applicationDirPath needs an application object; before there is one, the folder is empty.
    // The fallback is not stored, so a later call can still find it.
    if (g_programDir.isEmpty() && QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return g_programDir;
}

QString LeggiStringaLingua(const QString &key) {
    vlt::lang::LanguageReader &r = reader();
    const QString dir = CartellaProgramma();
    // Comparing on every lookup lets a folder set at any time take effect, without resetting the
    // reader when nothing changed.
    if (r.folder() != dir)
        r.setFolder(dir);
    return r.LeggiStringaLingua(key);
}

QString LinguaCorrente() {
    const QString dir = CartellaProgramma();
    if (dir.isEmpty())
        return {};
    return vlt::lang::LeggiValoreFileLingua(dir + QStringLiteral("/LangSetting.ini"),
                                            QStringLiteral("Language"), QStringLiteral("CurrentLanguage"),
                                            vlt::lang::ReaderRules())
        .trimmed()
        .toLower();
}

QString NomeTraduzioneQt(const QString &lingua) {
    static const QHash<QString, QString> kTraduzioni{
        {QStringLiteral("italian"), QStringLiteral("qtbase_it")},
        {QStringLiteral("english"), QStringLiteral("qtbase_en")}};
    return kTraduzioni.value(lingua.trimmed().toLower());
}

bool InstallaTraduzioneQt() {
    static QTranslator *installata = nullptr;
    // The old translator goes before the new one is loaded, so after a failure Qt's texts are
    // untranslated rather than in the former language.
    if (installata) {
        QCoreApplication::removeTranslator(installata);
        delete installata;
        installata = nullptr;
    }
    const QString nome = NomeTraduzioneQt(LinguaCorrente());
    if (nome.isEmpty())
        return false;
    auto *t = new QTranslator;
    if (!t->load(nome, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    // installTranslator does not take ownership; the pointer is kept so that the next call can
    // remove and delete it.
    installata = t;
    return true;
}

QLocale LocaleDellaLingua(const QString &lingua) {
    if (lingua.trimmed().toLower() == QLatin1String("english"))
        return QLocale(QLocale::English, QLocale::UnitedKingdom);
    return QLocale(QLocale::Italian, QLocale::Italy);
}

bool ImpostaLocaleProgramma(const QLocale &desktop) {
    // Only the C locale is replaced; a desktop with a language of its own keeps it, even when it
    // differs from the program's.
    if (desktop.language() != QLocale::C)
        return false;
    QLocale::setDefault(LocaleDellaLingua(LinguaCorrente()));
    return true;
}

QString ChiaveFileLingua() {
    return vlt::settings::machineValue(QStringLiteral("Settings"), QStringLiteral("ChiaveFileLingua"),
                                       QStringLiteral("qatrenvolusko"));
}

QString DecifraValoreLingua(const QString &value, const QString &keyword) {
    CryptoX c;
    c.setKeyword(passphrase(keyword));
    return c.Decrypt(value);
}

QString CifraValoreLingua(const QString &value, const QString &keyword) {
    CryptoX c;
    c.setKeyword(passphrase(keyword));
    return c.Encrypt(value);
}

bool CifraFileLingua(const QByteArray &input, const QString &keyword, QByteArray *output, QString *error) {
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // Tested up front because a file with no values to encipher would otherwise pass without a
    // keyword.
    if (keyword.isEmpty())
        return fail(QStringLiteral("the keyword setting is empty"));

    QList<QByteArray> lines = input.split('\n');
    // Input ending in a line break splits into one empty piece too many: "A=1\n" gives "A=1" and
    // "". Keeping it would add a blank line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // The first line decides for the whole file, so mixed line ends come out uniform.
    const QByteArray eol = (!lines.isEmpty() && lines.first().endsWith('\r')) ? "\r\n" : "\n";

    QByteArray out = vlt::lang::kCipherMarker.toUtf8() + eol;
    int lineNo = 0;
    for (QByteArray raw : lines) {
        ++lineNo;
        // A carriage return left on would be enciphered as part of the value.
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QString line = vlt::lang::fromUtf8OrAnsi(raw);
        if (line == vlt::lang::kCipherMarker)
            return fail(
                QStringLiteral("line %1 is the marker line: the file is enciphered already").arg(lineNo));
        const QString lead = line.trimmed();
        // Only the first "=" separates: "AB12=x=y" has the key "AB12" and the value "x=y". Blanks
        // around the value belong to it and are enciphered too.
        const qsizetype eq = line.indexOf(u'=');
        const QString key = eq < 0 ? QString() : line.left(eq).trimmed();
        if (lead.startsWith(u'[') || lead.startsWith(u';') || key.isEmpty()) {
            out += line.toUtf8() + eol;
            continue;
        }
        const QString value = line.mid(eq + 1);
        QString enciphered;
        // An empty value stays "KEY=". CryptoX returns the empty text for it, which would be taken
        // for a failure here.
        if (!value.isEmpty()) {
            enciphered = CifraValoreLingua(value, keyword);
            if (enciphered.isEmpty())
                return fail(QStringLiteral("line %1 could not be enciphered").arg(lineNo));
        }
        out += key.toUtf8() + '=' + enciphered.toLatin1() + eol;
    }
    // Files up to this size are read as profiles, which never decipher.
    const QByteArray pad = ';' + QByteArray(78, '-') + eol;
    if (out.size() <= vlt::lang::kProfileSizeLimit)
        out += "; padding: smaller language files are never deciphered" + eol;
    // The size must exceed the limit, so a file exactly at it gets one more line. Each adds 80
    // bytes, or 81 with "\r\n".
    while (out.size() <= vlt::lang::kProfileSizeLimit)
        out += pad;
    *output = out;
    return true;
}
