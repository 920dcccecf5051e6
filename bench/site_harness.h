#pragma once
// What the benchmarks that run the application against a large simulated site share: the
// simulator answering from a thread of its own, and a probe of the event loop's pauses.
#include <QElapsedTimer>
#include <QHostAddress>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "fixtures/simulated_site.h"

namespace zelmo::bench {

// A simulated site whose simulator lives and answers on its own thread.
class ThreadedSite {
 public:
  ThreadedSite(QHostAddress address, int points) {
    m_thread.start();
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    QMetaObject::invokeMethod(
        m_context,
        [&] {
          // The controller is another machine: here it shares the one CPU, and yields to the
          // application's threads as a process of its own would not need to.
          ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 10);
          m_site = std::make_unique<fixtures::SimulatedSite>(address, sim::SiteModel::generated(points));
          m_started = m_site->start();
        },
        Qt::BlockingQueuedConnection);
  }
  ~ThreadedSite() {
    QMetaObject::invokeMethod(
        m_context,
        [&] {
          m_site.reset();
          delete m_context;
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
  }
  bool started() const { return m_started; }
  std::shared_ptr<ZelmoController> connection() const { return m_site->connection(); }

 private:
  QThread m_thread;
  QObject* m_context = nullptr;
  std::unique_ptr<fixtures::SimulatedSite> m_site;
  bool m_started = false;
};

// The longest time the event loop goes without turning while it is armed.
class PauseProbe {
 public:
  PauseProbe() {
    m_tick.setInterval(1);
    m_tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_tick, &QTimer::timeout, [this] { mark(); });
  }
  void start() {
    m_clock.start();
    m_last = 0;
    m_worst = 0;
    m_tick.start();
  }
  double stop() {
    mark();
    m_tick.stop();
    return double(m_worst);
  }

 private:
  void mark() {
    const qint64 now = m_clock.elapsed();
    m_worst = std::max(m_worst, now - m_last);
    m_last = now;
  }
  QTimer m_tick;
  QElapsedTimer m_clock;
  qint64 m_last = 0, m_worst = 0;
};

}  // namespace zelmo::bench
