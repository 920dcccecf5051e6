#pragma once
// The replies of "op" requests, counted. An "op" reply names no request and carries nothing
// but its result. What it proves is only that some "op" request was answered, and how; not
// which one: a controller may answer a request twice, or late, and a recorded reply sent again
// is the same bytes every time. Replies are therefore never handed to a request: they are
// counted per window, and what a unit does is proven by its state alone.
//
// A window holds the requests sent while replies were owed: the first request sent when none
// is owed opens one, and every request sent while it owes replies joins it. Its counts
// (requests, "OK" replies, refusals) are all that its replies say, for all its requests alike,
// and they may include replies of other requests: every reply that comes is counted in the
// newest window, a reply more than its requests owe too (an answer sent twice, a late answer of
// a request written off). So a window whose every reply is "OK" does not prove that any of its
// units took what it was asked: where the unit's state shows the request, that state decides
// (ZelmoLib/commands/group_operation.h); a refusal counted says only that some request of the
// window may have been refused.
//
// A request whose reply has not come by its operation's settling time is written off by the
// operation once its unit's state was read (`giveUp`): no request joins its window after that,
// so one silent unit keeps no later operation from having a window of its own.
#include <QString>
#include <boost/json.hpp>
#include <memory>

#include "ZelmoLib/observable.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_MODEL_EXPORT OpWindow : public ObservableBase {
  Q_OBJECT
 public:
  int requests() const { return m_requests; }
  int taken() const { return m_taken; }
  int refused() const { return m_refused; }
  // The controller's word of the last refusal ("NG", "error", "bad_reply").
  const QString& refusal() const { return m_refusal; }
  // Replies still owed; 0 once the window counted as many replies as requests (which need
  // not be its own).
  int missing() const { return m_requests > m_taken + m_refused ? m_requests - m_taken - m_refused : 0; }
  bool complete() const { return missing() == 0; }
  // More replies were counted than its requests owe: some are not its own.
  bool surplus() const { return m_taken + m_refused > m_requests; }
  // The link that carried the requests ended while replies were owed: none will come.
  bool lost() const { return m_lost; }
  // The last reply counted: the answer of the request when the window held that one alone.
  const boost::json::array& lastReply() const { return m_last; }
  // Written off: its operations were judged after the settling time with replies still owed.
  bool givenUp() const { return m_givenUp; }
  // Writes the window off: a later request opens a new window. Replies that come while it is
  // the newest are still counted in it.
  void giveUp() { m_givenUp = true; }

 private:
  friend class OpTally;
  int m_requests = 0;
  int m_taken = 0;
  int m_refused = 0;
  QString m_refusal;
  boost::json::array m_last;
  bool m_lost = false;
  bool m_givenUp = false;
};

// The windows of one reply key ("op", or a site's "op") on one link.
class ZELMO_MODEL_EXPORT OpTally {
 public:
  OpTally() = default;
  OpTally(const OpTally&) = delete;
  OpTally& operator=(const OpTally&) = delete;
  ~OpTally();

  // A request went out: counted in the window that owes replies, unless it was written off,
  // or in a new one.
  std::shared_ptr<OpWindow> sent();
  // A reply came: counted in the newest window as taken or refused. False when that window
  // owed no reply (or there is none): the reply is one more than its requests.
  bool replied(const boost::json::array& message);
  // The link ended: the window that owes replies will get none.
  void lost();

  // The refusal word of an "op" reply: empty when it took the request, else "NG", "error",
  // or "bad_reply" for a reply that is not of an "op" reply's form.
  static QString refusalOf(const boost::json::array& message);

 private:
  std::shared_ptr<OpWindow> m_open;
};

}  // namespace zelmo
