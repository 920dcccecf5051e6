/*
 * Turns path macros from the build into strings; galleryDir alone touches the disk, the others
 * return their path unchecked.
 */
#include "support/test_paths.h"

#include <QDir>

// The definitions come from tests/CMakeLists.txt, for this source only.
namespace zelmo::test {

// QStringLiteral needs the macro to expand to a quoted literal.
QString galleryRoot() { return QStringLiteral(ZELMO_GALLERY_DIR); }

QString galleryDir(const QString& sub) {
  const QString dir = sub.isEmpty() ? galleryRoot() : galleryRoot() + u'/' + sub;
  // Makes missing parents too, the root included; an existing folder is no error.
  QDir().mkpath(dir);
  return dir;
}

QString qorExpectedDir() { return QStringLiteral(ZELMO_QOR_EXPECTED_DIR); }

QString reportsSiteFile() { return QStringLiteral(ZELMO_REPORTS_SITE); }

QString atspiReader() { return QStringLiteral(ZELMO_ATSPI_READER); }

QString simulatorProgram() { return QStringLiteral(ZELMO_SIM_EXE); }

QString hostProgram() { return QStringLiteral(ZELMO_HOST_EXE); }

}  // namespace zelmo::test
