#include "core/Language.h"

#include <QCoreApplication>

namespace {
QString g_programDir;
}

void ImpostaCartellaProgramma(const QString &dir) { g_programDir = dir; }

QString CartellaProgramma() {
    if (g_programDir.isEmpty() && QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return g_programDir;
}

// Placeholder until the language files are read: the key stands for its text.
QString LeggiStringaLingua(const QString &key) { return key; }
