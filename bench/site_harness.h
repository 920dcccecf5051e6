#pragma once
// What the benchmarks that run the application against a large simulated site share: the
// benchmark process and its run, the simulator answering from a thread of its own, and a probe
// of the event loop's pauses.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <boost/json.hpp>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <functional>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/timing.h"
#include "ZelmoPage/global_access.h"
#include "fixtures/controller_entry.h"
#include "fixtures/simulated_site.h"
#include "ratio_reporter.h"
#include "support/test_support.h"

namespace zelmo::bench {

// The runs of each measurement within one program run: its goal line gives their median.
inline constexpr int kRuns = 3;

// The application of a benchmark program: drawn offscreen, debug output off unless
// QT_LOGGING_RULES asks for it, a private environment named `tag` with discovery on
// `discovery`, and the preferences and words loaded (`loaded()`).
class BenchProcess {
 public:
  BenchProcess(int& argc, char** argv, const QString& tag, const QHostAddress& discovery)
      : m_app(offscreen(argc), argv),
        m_env(fixtures::SimulatedSite::prepareProcess(tag, discovery)),
        m_loaded(test::await(rsys().load())) {}
  bool loaded() const { return m_loaded; }
  // Runs the benchmarks the command line chooses, each reported as it ends; a blank line
  // follows, before the goals.
  void run(int& argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
  }

 private:
  // Set before the application is made, which reads them; gives `argc` back for it.
  static int& offscreen(int& argc) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES")) qputenv("QT_LOGGING_RULES", "*.debug=false");
    return argc;
  }
  QApplication m_app;
  std::unique_ptr<QTemporaryDir> m_env;
  bool m_loaded = false;
};

// A simulated site whose simulator lives and answers on its own thread.
class ThreadedSite {
 public:
  ThreadedSite(QHostAddress address, int points) : ThreadedSite(address, sim::SiteModel::generated(points)) {}
  // The site `site` describes (a generated one changed).
  ThreadedSite(QHostAddress address, boost::json::object site) {
    m_thread.start();
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    QMetaObject::invokeMethod(
        m_context,
        [&] {
          // The controller is another machine: here it shares the one CPU, and yields to the
          // application's threads as a process of its own would not need to.
          ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 10);
          m_site = std::make_unique<fixtures::SimulatedSite>(address, std::move(site));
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
  // The entry the preferences keep for this controller, as choosing it in the list records it.
  boost::json::object entry() const { return fixtures::controllerEntry(*m_site); }
  // Runs one step of the simulation on the simulator's thread, which pushes what it changed
  // to every logged-in session; returns at once.
  void tick() {
    QMetaObject::invokeMethod(m_context, [this] { m_site->sim().tick(); });
  }
  // Runs `f` on the simulator's thread with the site's model, and pushes the messages it
  // gives to every logged-in session; returns at once.
  void run(std::function<std::vector<boost::json::array>(sim::SiteModel&)> f) {
    QMetaObject::invokeMethod(m_context, [this, f = std::move(f)] {
      for (const auto& message : f(m_site->sim().model())) m_site->sim().push(message);
    });
  }

 private:
  QThread m_thread;
  QObject* m_context = nullptr;
  std::unique_ptr<fixtures::SimulatedSite> m_site;
  bool m_started = false;
};

// The heap in use, every arena, bytes (what the allocator can give back given back first).
inline double heapInUse() {
  malloc_trim(0);
  const struct mallinfo2 m = mallinfo2();
  return double(m.uordblks + m.hblkhd);
}

// The CPU time the calling thread has used, ms.
inline double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The longest time the event loop goes without turning while it is armed: on the wall clock
// (`stop()`), and in the UI thread's own time (`cpu()`), which other programs on a shared CPU
// do not lengthen.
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
    m_cpuLast = threadCpuMs();
    m_cpuWorst = 0;
    m_tick.start();
  }
  // Disarms it; the longest wall-clock pause since start(), ms.
  double stop() {
    mark();
    m_tick.stop();
    return double(m_worst);
  }
  // The longest pause in the thread's own time, ms, up to the last stop().
  double cpu() const { return m_cpuWorst; }

 private:
  void mark() {
    const qint64 now = m_clock.elapsed();
    m_worst = std::max(m_worst, now - m_last);
    m_last = now;
    const double cpu = threadCpuMs();
    m_cpuWorst = std::max(m_cpuWorst, cpu - m_cpuLast);
    m_cpuLast = cpu;
  }
  QTimer m_tick;
  QElapsedTimer m_clock;
  qint64 m_last = 0, m_worst = 0;
  double m_cpuLast = 0, m_cpuWorst = 0;
};

// The window as a probe that pings it every 20 ms feels it: the longest stop is the longest
// time between two pings beyond the 20 ms between them (a ping that comes late found the event
// loop busy).
class PingProbe {
 public:
  static constexpr int kIntervalMs = 20;
  PingProbe() {
    m_ping.setInterval(kIntervalMs);
    m_ping.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_ping, &QTimer::timeout, [this] { mark(); });
  }
  void start() {
    m_clock.start();
    m_last = 0;
    m_worst = 0;
    m_ping.start();
  }
  // Disarms it; the longest stop since start(), ms.
  double stop() {
    mark();
    m_ping.stop();
    return double(std::max<qint64>(0, m_worst - kIntervalMs));
  }

 private:
  void mark() {
    const qint64 now = m_clock.elapsed();
    m_worst = std::max(m_worst, now - m_last);
    m_last = now;
  }
  QTimer m_ping;
  QElapsedTimer m_clock;
  qint64 m_last = 0, m_worst = 0;
};

// The simulator shares the CPU at a lower priority: on a busy machine it may take long to send
// a list of 100,000 points, which the link must not take for a lost network.
inline void patientLink() {
  Timing::current().quietLink = std::chrono::minutes(2);
  Timing::current().pongWait = std::chrono::minutes(2);
  Timing::current().keyExchangeTimeout = std::chrono::minutes(1);
  Timing::current().loginReplyTimeout = std::chrono::minutes(1);
}

// Runs the event loop for `ms` milliseconds.
inline void runFor(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Runs the event loop until `done()` holds; false after `ms` milliseconds.
template <class F>
bool runUntil(F done, int ms = 120000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// One notch of a mouse's wheel, down, over the top left of `view`.
inline void wheelNotch(QAbstractScrollArea* view) {
  const QPointF at(40, 40);
  QWheelEvent notch(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(view->viewport(), &notch);
}

// Counts the pushes of changes the connection hands to its model.
class PushCounter {
 public:
  explicit PushCounter(ZelmoController* c) {
    m_connection = QObject::connect(c, &ZelmoController::handedToModel, [this](const QString& call) {
      if (call == QLatin1String("cos")) ++m_count;
    });
  }
  ~PushCounter() { QObject::disconnect(m_connection); }
  int count() const { return m_count; }

 private:
  QMetaObject::Connection m_connection;
  int m_count = 0;
};

// The longest pauses of a measured step: on the wall clock and in the UI thread's own time.
struct Longest {
  double wall = 0, cpu = 0;
  // Takes what `probe` saw since its start(), and disarms it.
  void take(PauseProbe& probe) {
    wall = std::max(wall, probe.stop());
    cpu = std::max(cpu, probe.cpu());
  }
};

// The longest pauses of `steps` wheel notches down `view`, each followed by `turn()`.
template <class Turn>
Longest wheelSteps(QAbstractScrollArea* view, Turn turn, int steps = 60) {
  PauseProbe probe;
  Longest longest;
  for (int step = 0; step < steps; ++step) {
    probe.start();
    wheelNotch(view);
    turn();
    longest.take(probe);
  }
  return longest;
}

// The longest pauses of `bursts` steps of `site`, each until its push of changes reaches `c`
// (within `ms`) and then applied and drawn over the turns of the next 0.7 s; none when a push
// did not come. `pushes` gets how many came.
inline std::optional<Longest> pushBursts(ThreadedSite& site, ZelmoController* c, int bursts, int ms,
                                         int* pushes = nullptr) {
  PushCounter counted(c);
  PauseProbe probe;
  Longest longest;
  for (int burst = 0; burst < bursts; ++burst) {
    probe.start();
    site.tick();
    if (!runUntil([&] { return counted.count() > burst; }, ms)) return std::nullopt;
    runFor(700);
    longest.take(probe);
  }
  if (pushes) *pushes = counted.count();
  return longest;
}

}  // namespace zelmo::bench
