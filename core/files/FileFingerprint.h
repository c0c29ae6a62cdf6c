#pragma once
// The SHA1 fingerprint of an attached document, stored with the entry and
// computed again later to tell whether the document changed.

#include <QString>
#include <functional>

// Called after every chunk read; returning false stops the work (the result
// is then empty).
using ProgressoImpronta = std::function<bool(qint64 done, qint64 total)>;

// Lower-case hexadecimal SHA1 of the file's bytes. Empty when the path is not
// an ordinary visible file, or when reading fails (the failure is reported).
QString FingerPrintFile(const QString &path, const ProgressoImpronta &progress = {});
