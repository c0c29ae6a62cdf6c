#pragma once
// The two failure reports of the program's routines.

#include <QString>

// Long form: critical box titled with text "0024":
// "<location>" CR "Err = <number>  <description>".
void MostraErrore(const QString &location, int number, const QString &description);

// Short form: no icon, program title: "<location><number> <description>".
void MostraErroreBreve(const QString &location, int number, const QString &description);
