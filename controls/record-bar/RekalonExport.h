#pragma once
// The library is built with hidden visibility: only what carries this mark is
// seen by its hosts.

#include <QtGlobal>

#if defined(REKALON8_ML_LIBRARY)
#define REKALON_EXPORT Q_DECL_EXPORT
#else
#define REKALON_EXPORT Q_DECL_IMPORT
#endif
