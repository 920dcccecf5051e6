#pragma once
#include <QtCore/qglobal.h>

// Each layer exports its own symbols and imports those of the layers below it.
#if defined(ZELMO_APP_LIBRARY)
#define ZELMO_EXPORT Q_DECL_EXPORT
#else
#define ZELMO_EXPORT Q_DECL_IMPORT
#endif

#if defined(ZELMO_CORE_LIBRARY)
#define ZELMO_CORE_EXPORT Q_DECL_EXPORT
#else
#define ZELMO_CORE_EXPORT Q_DECL_IMPORT
#endif

#if defined(ZELMO_LINK_LIBRARY)
#define ZELMO_LINK_EXPORT Q_DECL_EXPORT
#else
#define ZELMO_LINK_EXPORT Q_DECL_IMPORT
#endif

#if defined(ZELMO_MODEL_LIBRARY)
#define ZELMO_MODEL_EXPORT Q_DECL_EXPORT
#else
#define ZELMO_MODEL_EXPORT Q_DECL_IMPORT
#endif

#if defined(ZELMO_KIT_LIBRARY)
#define ZELMO_KIT_EXPORT Q_DECL_EXPORT
#else
#define ZELMO_KIT_EXPORT Q_DECL_IMPORT
#endif
