#pragma once
// Outside-facing folders and names, each overridable by an environment variable so
// that tests run against their own temporary folders and credential service.
#include <QString>

#include "app_export.h"

namespace zelmo::paths {

// ZELMO_SETTINGS_FILE: the plain preference store's file (INI format).
ZELMO_CORE_EXPORT QString settingsFile();
// ZELMO_CREDENTIAL_SERVICE: the service name of the protected credential store entries.
ZELMO_CORE_EXPORT QString credentialService();
// ZELMO_DOWNLOADS_DIR: where ".qrc" files are read and CSV exports are written.
ZELMO_CORE_EXPORT QString downloadsDir();
// ZELMO_CACHE_DIR: the application's cache folder.
ZELMO_CORE_EXPORT QString cacheDir();

}  // namespace zelmo::paths
