#pragma once
// What the skinning library exports, and what its users import.

#include <QtGlobal>

#if defined(LOOKBRIDGE_LIBRARY)
#define LOOKBRIDGE_EXPORT Q_DECL_EXPORT
#else
#define LOOKBRIDGE_EXPORT Q_DECL_IMPORT
#endif
