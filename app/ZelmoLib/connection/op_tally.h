#pragma once
// The replies of "op" requests, counted. An "op" reply names no request and carries nothing
// but its result, so it proves only that some request that still owed a reply was answered,
// and how. Replies are therefore never handed to a request: they are counted per window.
//
// A window holds the requests sent while replies were owed: the first request sent when
// none is owed opens one, and every request sent while it owes replies joins it. Its counts
// (requests, "OK" replies, refusals) are all that its replies prove, for all its requests
// alike. A request whose reply never comes keeps its window owing, so no later reply is
// ever taken for a newer window's: a late or silent reply can only settle a count it may
// belong to. A reply that comes while no window owes one (an answer sent twice) is counted
// nowhere.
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
  // Replies still owed; 0 once every request of the window was answered.
  int missing() const { return m_requests > m_taken + m_refused ? m_requests - m_taken - m_refused : 0; }
  bool complete() const { return missing() == 0; }
  // The link that carried the requests ended while replies were owed: none will come.
  bool lost() const { return m_lost; }
  // The last reply counted: the answer of the request when the window held that one alone.
  const boost::json::array& lastReply() const { return m_last; }

 private:
  friend class OpTally;
  int m_requests = 0;
  int m_taken = 0;
  int m_refused = 0;
  QString m_refusal;
  boost::json::array m_last;
  bool m_lost = false;
};

// The windows of one reply key ("op", or a site's "op") on one link.
class ZELMO_MODEL_EXPORT OpTally {
 public:
  OpTally() = default;
  OpTally(const OpTally&) = delete;
  OpTally& operator=(const OpTally&) = delete;
  ~OpTally();

  // A request went out: counted in the window that owes replies, or in a new one.
  std::shared_ptr<OpWindow> sent();
  // A reply came: counted in the window that owes replies as taken or refused. False (and
  // counted nowhere) when no window owes one.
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
