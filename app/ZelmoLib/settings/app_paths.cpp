/*
 * Works out where the application keeps its settings, downloads and cache, and under which service
 * name its credentials are stored, looking each one up anew on every call.
 */
#include "ZelmoLib/settings/app_paths.h"

#include <QStandardPaths>

namespace zelmo::paths {

namespace {
// A variable set to an empty string counts as not set and gives the fallback.
QString fromEnv(const char* name, const QString& fallback) {
  const QString v = qEnvironmentVariable(name);
  return v.isEmpty() ? fallback : v;
}
}  // namespace

QString settingsFile() {
  return fromEnv("ZELMO_SETTINGS_FILE",
                 QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/zelmo.ini"));
}

QString credentialService() { return fromEnv("ZELMO_CREDENTIAL_SERVICE", QStringLiteral("ZelmoOffice")); }

QString downloadsDir() {
  return fromEnv("ZELMO_DOWNLOADS_DIR", QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
}

QString cacheDir() {
  return fromEnv("ZELMO_CACHE_DIR", QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
}

}  // namespace zelmo::paths
