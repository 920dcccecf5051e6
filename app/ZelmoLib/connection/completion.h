#pragma once
// A one-shot result that one coroutine awaits and that is completed once.
//
// The awaiting coroutine is resumed on a later event-loop turn, never inside `complete`:
// whoever completes it (a connection state handling a frame, a destructor) is not re-entered
// by the caller's continuation. The shared owner keeps the object alive until then.
#include <QCoreApplication>
#include <QMetaObject>
#include <memory>
#include <optional>
#include <utility>

#include <qcoro/coroutine.h>

namespace zelmo {

template <class T>
class Completion : public std::enable_shared_from_this<Completion<T>> {
 public:
  Completion() = default;
  Completion(const Completion&) = delete;
  Completion& operator=(const Completion&) = delete;
  virtual ~Completion() = default;

  bool isDone() const { return m_value.has_value(); }

  // Settles the result; false (and nothing changes) when it was settled before.
  bool complete(T value) {
    if (m_value) return false;
    m_value.emplace(std::move(value));
    onCompleted();
    resumeLater();
    return true;
  }

  struct Awaiter {
    std::shared_ptr<Completion> self;
    bool await_ready() const noexcept { return self->m_value.has_value(); }
    void await_suspend(std::coroutine_handle<> awaiting) noexcept { self->m_awaiting = awaiting; }
    T await_resume() { return std::move(*self->m_value); }
  };
  Awaiter operator co_await() { return Awaiter{this->shared_from_this()}; }

 protected:
  virtual void onCompleted() {}

 private:
  void resumeLater() {
    if (!m_awaiting) return;
    auto awaiting = std::exchange(m_awaiting, {});
    auto* app = QCoreApplication::instance();
    if (!app) {
      awaiting.resume();
      return;
    }
    QMetaObject::invokeMethod(
        app, [awaiting, keep = this->shared_from_this()] { awaiting.resume(); }, Qt::QueuedConnection);
  }

  std::optional<T> m_value;
  std::coroutine_handle<> m_awaiting;
};

}  // namespace zelmo
