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

void configure() {
#if defined(__GLIBC__)
  // Blocks of 256 KB and more (texts of lists, the tables of long lists) get pages of their
  // own, which go back to the system when freed. Setting the threshold also keeps the
  // allocator from raising it after each such block freed, which would put the next long
  // texts into the heap, where they leave holes.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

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
