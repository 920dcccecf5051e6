#pragma once
// Coroutines that belong to a page (or another object: a model's loads end the same way).
// `alive(page, task)` awaits `task` and then goes on only while `page` still exists: once it is
// gone, the coroutine stops there (a `PageGone` unwinds it, running the destructors of its
// guards) instead of touching a deleted page. `launch` starts such a coroutine from a click
// handler and lets a `PageGone` end it quietly.
#include <QObject>
#include <QPointer>
#include <exception>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

namespace zelmo {

// Thrown through a page coroutine whose page went while it waited.
struct PageGone : std::exception {
  const char* what() const noexcept override { return "the page has gone"; }
};

// A task that ends with an error after its page went (the link lost as the page closed, say)
// also ends as `PageGone`: whoever catches the error must not touch the page.
template <class T>
QCoro::Task<T> alive(QPointer<QObject> page, QCoro::Task<T> task) {
  if constexpr (std::is_void_v<T>) {
    try {
      co_await std::move(task);
    } catch (...) {
      if (!page) throw PageGone();
      throw;
    }
    if (!page) throw PageGone();
  } else {
    std::optional<T> value;
    try {
      value.emplace(co_await std::move(task));
    } catch (...) {
      if (!page) throw PageGone();
      throw;
    }
    if (!page) throw PageGone();
    co_return std::move(*value);
  }
}

namespace detail {
inline QCoro::Task<void> runQuietly(QCoro::Task<void> task) {
  try {
    co_await std::move(task);
  } catch (const PageGone&) {
  }
}
}  // namespace detail

// Starts a page coroutine; its end by `PageGone` is no error.
inline void launch(QCoro::Task<void> task) { detail::runQuietly(std::move(task)); }

}  // namespace zelmo
