#pragma once
// The product's web host: its pages (the site, help pages) are opened in the
// desktop's browser.

#include <QString>

inline const QString kSitoWebProgramma = QStringLiteral("www.veltrona.example");
