#pragma once
// The four states of a connection. The connection hands every frame of its inbound stream
// to the current state, which acts on it and names the next state, if any. The ready state
// also routes replies to the requests that wait for them.
#include <QPointer>
#include <QString>
#include <boost/json.hpp>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "ZelmoLib/connection/op_tally.h"
#include "ZelmoLib/connection/reply_waiter.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "app_export.h"

namespace zelmo {

class ZelmoController;
class ZelmoWs;

class ZELMO_MODEL_EXPORT ConnectionState {
 public:
  enum class Kind { Logout, Loggingin, Preparing, Ready };

  ConnectionState(ZelmoController& connection, Kind kind);
  virtual ~ConnectionState();
  ConnectionState(const ConnectionState&) = delete;
  ConnectionState& operator=(const ConnectionState&) = delete;

  Kind kind() const { return m_kind; }
  // "logout", "waiting" or "login": the login status value of this state.
  QString name() const;
  ZelmoController& connection() const { return m_connection; }

  // Acts on one frame [tag, route, message] that the link `from` received from its peer and
  // returns the next state, or null to stay. The base ignores every frame. The frame is
  // dropped after: what the connection keeps of it (a list, a reply) is moved out of it.
  virtual std::unique_ptr<ConnectionState> dispatch(boost::json::array& frame, ZelmoWs* from);
  // The same for an event of the link `from` itself, [null, null, [event, arg]]. Events
  // reach the states only this way: a peer's frame with an event's word is a frame.
  virtual std::unique_ptr<ConnectionState> dispatchEvent(const boost::json::array& event, ZelmoWs* from);

  // Reply waiters, first in first out per reply key. Only the first of a key is on the link
  // (its request sent); the others wait for their turn (`ReplyWaiter::turn`), which comes
  // when the one before them has its answer or is given up. A reply thus answers the
  // request it belongs to, even when an earlier one of its kind got none. "op" requests wait
  // for no reply of their own: their replies are counted (`opSent`).
  void setReturnStream(const std::string& key, std::shared_ptr<ReplyWaiter> waiter);
  // The waiter of `key` whose request is on the link, taken off its queue (the next one
  // gets its turn); null when none of the key is sent.
  std::shared_ptr<ReplyWaiter> removeReturnStream(const std::string& key);
  // Takes one given waiter off its queue (a request that timed out or was not sent); the
  // next one gets its turn when this one was first.
  void withdrawReturnStream(const std::string& key, const ReplyWaiter* waiter);
  // Settles every queued waiter with ["fail"] and forgets them; the "op" windows that owe
  // replies are lost.
  void failWaiters();
  // An "op" request under `key` went out: the window its reply is counted in (op_tally.h).
  std::shared_ptr<OpWindow> opSent(const std::string& key) { return m_opTallies[key].sent(); }
  // An "op" reply under `key` came: counted in the window that owes one; false when none does.
  bool opReplied(const std::string& key, const boost::json::array& message);
  // Whether replies under `key` are counted in windows rather than handed to a request:
  // "op" and a site's "op", whose replies name no request.
  static bool isCountedKey(const std::string& key);
  std::size_t waitingCount() const;

  // Closes the connection's links and stream and gives a fresh logged-out state.
  std::unique_ptr<ConnectionState> logout();

  // The key a received message is routed under: the command word, followed by the
  // sub-command for the function-command families; for a site's "msm" message the key of
  // its inner message qualified by the site (`ZelmoController::siteReplyKey`), and "msm"
  // for the manager's own. Empty for a malformed message.
  static std::string routingKey(const boost::json::array& message);

 private:
  ZelmoController& m_connection;
  Kind m_kind;
  // Gives the first waiter of the queue under `it` its turn, dropping settled ones.
  void nextInLine(std::map<std::string, std::deque<std::shared_ptr<ReplyWaiter>>>::iterator it);

  std::map<std::string, std::deque<std::shared_ptr<ReplyWaiter>>> m_waiters;
  std::map<std::string, OpTally> m_opTallies;
};

class ZELMO_MODEL_EXPORT StateLogout : public ConnectionState {
 public:
  explicit StateLogout(ZelmoController& connection) : ConnectionState(connection, Kind::Logout) {}
};

class ZELMO_MODEL_EXPORT StateLoggingin : public ConnectionState {
 public:
  // `attemptLimit` 0 means retrying without end; `attemptCount` failed attempts are
  // already counted.
  StateLoggingin(ZelmoController& connection, int attemptLimit, int attemptCount = 0);
  std::unique_ptr<ConnectionState> dispatch(boost::json::array& frame, ZelmoWs* from) override;
  std::unique_ptr<ConnectionState> dispatchEvent(const boost::json::array& event, ZelmoWs* from) override;

  int attemptCount() const { return m_attemptCount; }
  int attemptLimit() const { return m_attemptLimit; }
  // Schedules the connection's next attempt after `delay` and returns at once.
  void delayLogin(std::chrono::milliseconds delay);
  // An attempt failed without a link left (an opening, or a step that got no answer in
  // time): retried after a while without end, or counted against the limit.
  void openingFailed();

 private:
  // No link of the attempt is left: count it against the limit (logging out at the limit)
  // or retry after `delay`.
  void attemptFailed(std::chrono::milliseconds delay);

  int m_attemptCount = 0;
  int m_attemptLimit = 0;
  // What the last key exchange said, and the link it came over: stored only when the login
  // on that link succeeds.
  ZelmoController::InfoUpdate m_exchange;
  QPointer<ZelmoWs> m_exchangeLink;
};

class ZELMO_MODEL_EXPORT StatePreparing : public ConnectionState {
 public:
  // Carries the attempt limit and count of the logging in that led here: lists that never
  // come count as a failed attempt of that logging in.
  explicit StatePreparing(ZelmoController& connection, int attemptLimit = 0, int attemptCount = 0)
      : ConnectionState(connection, Kind::Preparing), m_attemptLimit(attemptLimit), m_attemptCount(attemptCount) {}
  std::unique_ptr<ConnectionState> dispatch(boost::json::array& frame, ZelmoWs* from) override;
  std::unique_ptr<ConnectionState> dispatchEvent(const boost::json::array& event, ZelmoWs* from) override;

  int attemptLimit() const { return m_attemptLimit; }
  int attemptCount() const { return m_attemptCount; }

 private:
  int m_attemptLimit = 0;
  int m_attemptCount = 0;
};

class ZELMO_MODEL_EXPORT StateReady : public ConnectionState {
 public:
  explicit StateReady(ZelmoController& connection) : ConnectionState(connection, Kind::Ready) {}
  std::unique_ptr<ConnectionState> dispatch(boost::json::array& frame, ZelmoWs* from) override;
  std::unique_ptr<ConnectionState> dispatchEvent(const boost::json::array& event, ZelmoWs* from) override;
};

}  // namespace zelmo
