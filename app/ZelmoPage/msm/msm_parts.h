#pragma once
// Pieces the multi-site manager's pages share: a controller call that counts an error (a
// request left unanswered) as failure, the thin divider, a plain vertical scroll view, and
// the end of a successful save in a sheet.
#include <QString>
#include <exception>
#include <optional>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/connection/outcome.h"
#include "ZelmoLib/connection/request_timeout.h"
#include "ZelmoLib/logging.h"
#include "ZelmoWidget/kit/page_task.h"

class QFrame;
class QScrollArea;
class QWidget;

namespace zelmo::msmparts {

// The value of `task`, or none when it ends with an error; a page that is gone stops here.
template <class T>
QCoro::Task<std::optional<T>> orNone(QCoro::Task<T> task, const char* what) {
  try {
    co_return co_await std::move(task);
  } catch (const PageGone&) {
    throw;
  } catch (const std::exception& e) {
    qCWarning(lcUi) << "multi-site manager:" << what << "failed:" << e.what();
  }
  co_return std::nullopt;
}

// The value of `task`, or a default one (false, an empty map) when it ends with an error.
template <class T>
QCoro::Task<T> orDefault(QCoro::Task<T> task, const char* what) {
  std::optional<T> value = co_await orNone(std::move(task), what);
  co_return value ? std::move(*value) : T{};
}

// A save's outcome in the form the manager's save flow reads: whether it was taken, with an
// unknown outcome thrown as a request left unanswered.
inline QCoro::Task<bool> takenOrThrow(QCoro::Task<Sent> save) {
  const Sent sent = co_await std::move(save);
  if (sent.isUnknown()) {
    if (sent.word() == QLatin1String(unknown_why::kTimeout)) throw RequestTimeout();
    throw RequestUnanswered();
  }
  co_return sent.isAnswered();
}

QFrame* divider();
QScrollArea* verticalScroll(QWidget* content);
// Closes the sheet that holds `inSheet` and then shows "succeed" over what stays.
QCoro::Task<void> closeSheetWithSuccess(QWidget* inSheet);

}  // namespace zelmo::msmparts
