#pragma once
// Loads that follow holders: the first one on `start`, then one per event-loop turn in
// which any watched holder changed, each numbered; only the newest number's result counts.
#include <QObject>
#include <QTimer>
#include <functional>

#include "ZelmoLib/observable.h"

namespace zelmo {

class NewestLoad {
 public:
  // `run` starts load number n; `context` owns the scheduling.
  NewestLoad(QObject* context, std::function<void(quint64)> run) : m_context(context), m_run(std::move(run)) {}

  // Loads again when `holder` changes (after `start`).
  void watch(ObservableBase* holder) {
    QObject::connect(holder, &ObservableBase::changed, m_context, [this] { schedule(); });
  }
  void start() {
    if (m_started) return;
    m_started = true;
    m_run(++m_generation);
  }
  // A load in the next event-loop turn, however many changes come before it.
  void schedule() {
    if (!m_started || m_queued) return;
    m_queued = true;
    QTimer::singleShot(0, m_context, [this] {
      m_queued = false;
      m_run(++m_generation);
    });
  }
  bool isNewest(quint64 generation) const { return generation == m_generation; }

 private:
  QObject* m_context;
  std::function<void(quint64)> m_run;
  bool m_started = false;
  bool m_queued = false;
  quint64 m_generation = 0;
};

}  // namespace zelmo
