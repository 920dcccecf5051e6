#pragma once
// The one-shot receiver a pending request waits on: it settles as answered with the reply
// message, or as unknown when the link ends first or its time-out passes first.
#include <QTimer>
#include <boost/json.hpp>
#include <chrono>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/connection/completion.h"
#include "ZelmoLib/connection/outcome.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_MODEL_EXPORT ReplyWaiter : public Completion<Outcome<boost::json::array>> {
 public:
  ReplyWaiter() = default;
  ~ReplyWaiter() override;

  // Hands over the reply; false when the waiter was settled before.
  bool deliver(boost::json::array message);
  // Settles as unknown: the link ended before the reply came (or, not yet sent, the request
  // can no longer go out; its sender reads that from `isSent`).
  bool fail();
  // Settles as unknown ("timeout") after `timeout` unless settled before.
  void startTimeout(std::chrono::milliseconds timeout);

  // One request of a kind is on the link at a time: a request queued behind another of its
  // key is sent once it is first in line. `turn` completes with true then, or with false
  // when the request can no longer be sent (its connection state ended).
  QCoro::Task<bool> turn();
  void giveTurn(bool go);
  // Sent, and so the one request of its key that a reply answers.
  bool isSent() const { return m_sent; }
  void setSent() { m_sent = true; }

 protected:
  void onCompleted() override;

 private:
  std::unique_ptr<QTimer> m_timer;
  std::shared_ptr<Completion<bool>> m_turn = std::make_shared<Completion<bool>>();
  bool m_sent = false;
};

}  // namespace zelmo
