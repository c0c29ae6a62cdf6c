#pragma once
// Fixed facts about the product that the shell windows show.

#include "core/startup/SitoProgramma.h"

#include <QString>

// The version shown to users, whatever the build's own version.
inline const QString kVersioneProgramma = QStringLiteral("4.1.0");
// The support address.
inline const QString kEmailAssistenza = QStringLiteral("assistenza@veltrona.example");

class QIcon;
class QWidget;
class QLabel;

// Opens the product's web site in the desktop's browser.
void ApriSitoWebProgramma(QWidget *owner);
// The product logo, as a label that reports clicks through its linkActivated signal.
QLabel *CreaLogoProgramma(QWidget *parent);
// The program's window icon, drawn at the sizes desktops ask for.
QIcon IconaProgramma();
