#pragma once
// A page of a gallery grabbed to PNG for a look by eye (build/tests/gallery), and audited as the
// picture is taken: what a screen reader, the keyboard and a drag meet on it.
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QTest>
#include <QWidget>

#include "a11y_audit.h"
#include "support/page_driver.h"
#include "support/test_paths.h"

namespace zelmo::test {

// Once what the last step queued has run and `pauseMs` have let its animations end, grabs
// `root` to `<file>.png` in the gallery folder (`file` begins with the area: "msm_site_add_wide")
// and audits what it shows.
inline void shoot(QWidget* root, const QString& file, int pauseMs = 80) {
  settle();
  QTest::qWait(pauseMs);
  settle();
  const QString path = galleryDir() + QLatin1Char('/') + file + QStringLiteral(".png");
  QVERIFY2(root->grab().toImage().save(path), qPrintable(path));
  ZELMO_VERIFY_ACCESSIBLE(root);
}

// The rows of a gallery function's data: its pages in a wide and in a narrow window (column
// "size", rows "wide" and "narrow").
inline void addWindowRows(QSize narrow = QSize(600, 720)) {
  QTest::addColumn<QSize>("size");
  QTest::newRow("wide") << QSize(1280, 720);
  QTest::newRow("narrow") << narrow;
}

}  // namespace zelmo::test
