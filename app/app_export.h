#pragma once
#include <QtCore/qglobal.h>

#if defined(ZELMO_APP_LIBRARY)
#define ZELMO_EXPORT Q_DECL_EXPORT
#else
#define ZELMO_EXPORT Q_DECL_IMPORT
#endif
