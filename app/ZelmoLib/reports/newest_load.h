#pragma once
// Loads that follow holders: the first one on `start`, then one per event-loop turn in which any
// watched holder changed. Each load takes a turn of one `LatestTask` and awaits through it, so a
// load that a later one superseded, or whose owner went, stops at that await and writes nothing.
#include <QObject>
#include <QTimer>
#include <functional>
#include <utility>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/latest_task.h"
#include "ZelmoLib/observable.h"
#include "ZelmoLib/page_task.h"

namespace zelmo {

class NewestLoad {
 public:
  using Run = std::function<QCoro::Task<void>(LatestTask::Turn)>;
  // `run` starts a load with its turn; `context` owns the scheduling.
  NewestLoad(QObject* context, Run run) : m_context(context), m_run(std::move(run)) {}

  // Loads again when `holder` changes (after `start`).
  void watch(ObservableBase* holder) {
    QObject::connect(holder, &ObservableBase::changed, m_context, [this] { schedule(); });
  }
  void start() {
    if (m_started) return;
    m_started = true;
    run();
  }
  // A load in the next event-loop turn, however many changes come before it.
  void schedule() {
    if (!m_started || m_queued) return;
    m_queued = true;
    QTimer::singleShot(0, m_context, [this] {
      m_queued = false;
      run();
    });
  }

 private:
  void run() { launch(m_run(m_loads.next())); }

  QObject* m_context;
  Run m_run;
  bool m_started = false;
  bool m_queued = false;
  LatestTask m_loads;
};

}  // namespace zelmo
