#include "ZelmoLib/heap_release.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zelmo::heap {

namespace {
// The quiet time before a release: the pages a closing page or a finished load frees go in
// the turns after it.
constexpr int kQuietMs = 700;
}  // namespace

void releaseSoon() {
#if defined(__GLIBC__)
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  static QPointer<QTimer> timer;
  if (!timer) {
    timer = new QTimer(app);
    timer->setSingleShot(true);
    timer->setInterval(kQuietMs);
    QObject::connect(timer, &QTimer::timeout, app,
                     [] { QThreadPool::globalInstance()->start([] { malloc_trim(0); }); });
  }
  timer->start();
#endif
}

}  // namespace zelmo::heap
