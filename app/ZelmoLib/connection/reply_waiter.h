#pragma once
// The one-shot receiver a pending request waits on: it gets the reply message, ["fail"]
// when the request can no longer be answered, or nothing when its time-out passed first.
#include <QTimer>
#include <boost/json.hpp>
#include <chrono>
#include <memory>
#include <optional>

#include "ZelmoLib/connection/completion.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_EXPORT ReplyWaiter : public Completion<std::optional<boost::json::array>> {
 public:
  ReplyWaiter() = default;
  ~ReplyWaiter() override;

  // Hands over the reply; false when the waiter was settled before.
  bool deliver(boost::json::array message);
  // Settles with ["fail"], the answer of a request that cannot be answered any more.
  bool fail();
  // Settles with no message after `timeout` unless settled before.
  void startTimeout(std::chrono::milliseconds timeout);

 protected:
  void onCompleted() override;

 private:
  std::unique_ptr<QTimer> m_timer;
};

}  // namespace zelmo
