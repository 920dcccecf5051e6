#include "ZelmoLib/connection/reply_waiter.h"

namespace zelmo {

ReplyWaiter::~ReplyWaiter() {
  // The last owner may let go inside the timer's own signal.
  if (m_timer) m_timer.release()->deleteLater();
}

bool ReplyWaiter::deliver(boost::json::array message) {
  return complete(Outcome<boost::json::array>::answered(std::move(message)));
}

bool ReplyWaiter::fail() { return complete(Outcome<boost::json::array>::unknown(unknown_why::kLinkLost)); }

void ReplyWaiter::startTimeout(std::chrono::milliseconds timeout) {
  if (isDone()) return;
  m_timer = std::make_unique<QTimer>();
  m_timer->setSingleShot(true);
  std::weak_ptr<Completion> weak = weak_from_this();
  QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [weak] {
    if (auto self = weak.lock()) self->complete(Outcome<boost::json::array>::unknown(unknown_why::kTimeout));
  });
  m_timer->start(timeout);
}

QCoro::Task<bool> ReplyWaiter::turn() {
  auto turn = m_turn;
  co_return co_await *turn;
}

void ReplyWaiter::giveTurn(bool go) { m_turn->complete(go); }

void ReplyWaiter::onCompleted() {
  if (m_timer) m_timer->stop();
  // Settled before its turn came: it is not sent.
  m_turn->complete(false);
}

}  // namespace zelmo
