#pragma once
// Loads of which only the latest counts. An owner (a page, a control, a model) holds a
// `LatestTask`; a load takes its turn with `next()` and awaits through it: once a later load has
// taken a turn, or the owner is gone, the load stops at that await (it unwinds as a coroutine
// whose page went, see page_task.h) and so never writes what it read over a newer load's result.
#include <QtGlobal>
#include <memory>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/page_task.h"

namespace zelmo {

// Thrown through a load that a later one took over from; `launch` ends it quietly, and a
// handler of `PageGone` lets it through as it does a gone page.
struct Superseded : PageGone {
  const char* what() const noexcept override { return "a later load took over"; }
};

class LatestTask {
  struct State {
    quint64 latest = 0;
    bool gone = false;
  };

 public:
  // One load's right to go on.
  class Turn {
   public:
    // Awaits `task`, then goes on only while this is the latest load of an owner that still
    // exists. A task that ends with an error after that is no longer so stops the load too.
    template <class T>
    QCoro::Task<T> operator()(QCoro::Task<T> task) const {
      return awaitTurn(m_state, m_number, std::move(task));
    }
    bool isLatest() const { return !m_state->gone && m_state->latest == m_number; }
    // The load's number: each load of an owner has a greater one than the loads before it.
    quint64 number() const { return m_number; }

   private:
    friend class LatestTask;
    Turn(std::shared_ptr<const State> state, quint64 number) : m_state(std::move(state)), m_number(number) {}

    static void goOn(const State& state, quint64 number) {
      if (state.gone) throw PageGone();
      if (state.latest != number) throw Superseded();
    }
    template <class T>
    static QCoro::Task<T> awaitTurn(std::shared_ptr<const State> state, quint64 number, QCoro::Task<T> task) {
      if constexpr (std::is_void_v<T>) {
        try {
          co_await std::move(task);
        } catch (...) {
          goOn(*state, number);
          throw;
        }
        goOn(*state, number);
      } else {
        std::optional<T> value;
        try {
          value.emplace(co_await std::move(task));
        } catch (...) {
          goOn(*state, number);
          throw;
        }
        goOn(*state, number);
        co_return std::move(*value);
      }
    }

    std::shared_ptr<const State> m_state;
    quint64 m_number;
  };

  LatestTask() = default;
  ~LatestTask() { m_state->gone = true; }
  LatestTask(const LatestTask&) = delete;
  LatestTask& operator=(const LatestTask&) = delete;

  // A new load: every load that took its turn before is superseded.
  Turn next() { return Turn(m_state, ++m_state->latest); }
  // A part of the load under way (not a new load): it ends where that load would.
  Turn current() const { return Turn(m_state, m_state->latest); }
  // Ends every load under way without starting another.
  void supersede() { ++m_state->latest; }
  // How many loads began or were ended by `supersede` so far.
  quint64 turns() const { return m_state->latest; }

  // Awaits a load of such a runner: one that a later load superseded ends here like one that
  // ran to its end (a gone owner still stops the caller).
  static QCoro::Task<void> settled(QCoro::Task<void> load) {
    try {
      co_await std::move(load);
    } catch (const Superseded&) {
    }
  }

 private:
  std::shared_ptr<State> m_state = std::make_shared<State>();
};

}  // namespace zelmo
