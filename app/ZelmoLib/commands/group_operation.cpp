#include "ZelmoLib/commands/group_operation.h"

#include <QObject>
#include <QPointer>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "ZelmoLib/api/data_model.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/api/requests.h"
#include "ZelmoLib/connection/completion.h"
#include "ZelmoLib/connection/op_tally.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoLib/status/point_status.h"
#include "ZelmoLib/status/status_model_access.h"
#include "ZelmoLib/timing.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

bool sameValue(const bj::value& a, const bj::value& b) {
  if (a.is_number() && b.is_number()) return a.to_number<double>() == b.to_number<double>();
  return a == b;
}

// What a unit's state shows once it took `attrs`: the requested values, and for a request that
// sets no attribute of its own, the attribute that proves it (a filter reset puts the filter
// sign out). A request that nothing shows (an off timer) is left to the counts of its window.
bj::object shownBy(const bj::object& attrs) {
  bj::object out;
  for (const auto& kv : attrs) {
    if (kv.key() == "cl_filter")
      out["filter"] = "off";
    else
      out[kv.key()] = kv.value();
  }
  return out;
}

struct Member {
  QString id;
  std::shared_ptr<PointStatus> status;
  // The attributes that show the request (`shownBy`) and that its point-list entry or live
  // state holds: what proves whether it took it.
  std::vector<std::string> keys;
  // Every one of `keys` is in its live state, which the pushes keep current.
  bool live = false;
  std::optional<QString> notSent;
  bool shows = false;  // it holds every value of `keys` that shows the request
  // What a read of the point list said of it: none when it was not read.
  std::optional<bool> readHolds;

  bool judged() const { return !keys.empty(); }
  bool wentOut() const { return !notSent; }
  bool holds(const bj::object& state, const bj::object& attrs) const {
    for (const std::string& key : keys) {
      const bj::value* v = state.if_contains(key);
      if (!v || !sameValue(*v, attrs.at(key))) return false;
    }
    return true;
  }
  void see(const bj::object& attrs) {
    if (judged()) shows = (live && holds(*status->state(), attrs)) || readHolds.value_or(false);
  }
};

// Shared with the handlers that wake the judgement, which may outlive it.
struct Run {
  std::vector<Member> members;
  std::shared_ptr<Completion<bool>> wake = std::make_shared<Completion<bool>>();
  bool timedOut = false;
  void poke() { wake->complete(true); }
};

// Reads the point list for the members that went out and do not show the operation; false
// when the list could not be read. A `peek` only learns who holds it: what a member does not
// hold yet it may still take.
QCoro::Task<bool> readStates(QPointer<Requests> requests, std::shared_ptr<Run> run, bj::object attrs, bool peek) {
  if (!requests) co_return false;
  Outcome<bj::object> points = co_await requests->_requestData(bj::array{"mplist"});
  if (!points) {
    qCWarning(lcApi) << "operation: the members' state could not be read:" << points.word();
    co_return false;
  }
  for (Member& m : run->members) {
    if (!m.wentOut() || !m.judged() || m.shows) continue;
    const bj::object* entry = json::getObject(*points, json::toStd(m.id));
    const bool holds = entry && m.holds(*entry, attrs);
    if (holds || !peek) m.readHolds = holds;
  }
  co_return true;
}

}  // namespace

OpSends sendOps(ZelmoController& controller, DataModel& model, const QStringList& points, const bj::object& attrs) {
  OpSends out;
  int wentOut = 0;
  const bj::object shown = shownBy(attrs);
  for (const QString& id : points) {
    // What its entry holds of the request before the request's descriptive attributes (an off
    // timer, say) are shown in it at once.
    std::vector<std::string> stored;
    const auto info = model.pointData(id);
    const StateMap state = model.pointState(id);
    for (const auto& kv : shown)
      if ((info && info->contains(kv.key())) || (state && state->contains(kv.key()))) stored.emplace_back(kv.key());
    model::showOperatedAttributes(model, id, attrs);
    bj::object body;
    body[json::toStd(id)] = attrs;
    auto sent = controller.sendOp(bj::array{"op", std::move(body)});
    if (sent) {
      // Nothing is read between the sends: they all join one window.
      out.window = std::move(*sent);
      ++wentOut;
      out.members.push_back({id, std::nullopt, std::move(stored)});
    } else {
      out.members.push_back({id, sent.word(), std::move(stored)});
    }
  }
  if (out.window) out.before = out.window->requests() - wentOut;
  return out;
}

QCoro::Task<Outcome<GroupOperation>> judgeMembers(Requests& requests, const ModelReads& model, bj::object attrs,
                                                  OpSends sends) {
  using R = Outcome<GroupOperation>;
  QPointer<Requests> self(&requests);
  const bj::object shown = shownBy(attrs);
  auto run = std::make_shared<Run>();
  GroupOperation result;
  std::optional<QString> notSentWhy;
  int notSent = 0;
  for (OpSends::Member& s : sends.members) {
    Member m{
        s.pointId,   model.getPointStatusProvider(s.pointId), std::move(s.stored), false, std::move(s.notSent), false,
        std::nullopt};
    const StateMap& state = m.status->state();
    m.live = std::all_of(m.keys.begin(), m.keys.end(),
                         [&state](const std::string& key) { return state && state->contains(key); });
    if (!m.wentOut()) {
      ++notSent;
      if (!notSentWhy) notSentWhy = *m.notSent;
      result.failed << m.id;
    }
    run->members.push_back(std::move(m));
  }
  if (!run->members.empty() && notSent == int(run->members.size())) co_return R::notSent(*notSentWhy);
  const std::shared_ptr<OpWindow> window = sends.window;
  if (!window) co_return R::answered(std::move(result));
  const int ours = int(run->members.size()) - notSent;
  // Only while no other operation's request shares the window do its counts tell how many of
  // these members refused or did not answer.
  const auto alone = [&] { return sends.before == 0 && window->requests() == ours; };

  QObject watching;
  for (const Member& m : run->members)
    if (m.live) QObject::connect(m.status.get(), &ObservableBase::changed, &watching, [run] { run->poke(); });
  QObject::connect(window.get(), &ObservableBase::changed, &watching, [run] { run->poke(); });
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &watching, [run] {
    run->timedOut = true;
    run->poke();
  });
  const auto settle = Timing::current().memberSettle;
  QElapsedTimer since;
  since.start();
  deadline.start(settle);

  // A member whose state shows the request took it; one whose state does not show it did not,
  // whatever the replies say: they name no request, and a reply sent twice or late counts as
  // any other. So the members' state is awaited until every member shows it, or every reply
  // of the window is in and its refusals account for the members that do not show it, or the
  // settling time passed and the members that do not show it were read once. A reply still
  // owed then is written off: a silent member costs the settling time, never the link, and
  // never a later operation.
  // A member whose live state does not follow the shown attributes is read once a reply came
  // since the last read, while the replies may be other requests'.
  const auto replies = [&window] { return window->taken() + window->refused(); };
  int peeked = replies();
  bool read = false;
  for (;;) {
    int open = 0;
    int unjudged = 0;
    bool unseen = false;
    for (Member& m : run->members) {
      m.see(shown);
      if (m.wentOut() && m.judged() && !m.shows) ++open;
      if (m.wentOut() && m.judged() && !m.shows && !m.live) unseen = true;
      if (m.wentOut() && !m.judged()) ++unjudged;
    }
    if (open == 0 && unjudged == 0) break;
    if (window->lost()) break;
    // Only counts are left to wait for, and they are in.
    if (window->complete() && open == 0) break;
    // Every reply is in and this operation's refusals are as many as its members that do not
    // show it: their state, read below, tells.
    if (window->complete() && alone() && window->refused() > 0 && open <= window->refused()) break;
    if (!run->timedOut && unseen && replies() > peeked && (!alone() || window->complete())) {
      peeked = replies();
      co_await readStates(self, run, shown, true);
      if (!self) co_return R::unknown(QString::fromLatin1(unknown_why::kLinkLost));
      continue;
    }
    if (run->timedOut) {
      if (read || open == 0) break;
      read = co_await readStates(self, run, shown, false);
      if (!self) co_return R::unknown(QString::fromLatin1(unknown_why::kLinkLost));
      if (!read) break;
      continue;
    }
    run->wake = std::make_shared<Completion<bool>>();
    co_await *run->wake;
  }
  deadline.stop();
  // Written off once the settling time passed with replies owed; judged before it, the window
  // is written off when it passes, unless the replies came.
  const bool givenUpBefore = window->givenUp();
  if (!window->complete() && !window->lost()) {
    if (run->timedOut) {
      window->giveUp();
    } else {
      const auto left =
          std::max(std::chrono::milliseconds(0), std::chrono::duration_cast<std::chrono::milliseconds>(settle) -
                                                     std::chrono::milliseconds(since.elapsed()));
      QTimer::singleShot(left, window.get(), [w = std::weak_ptr<OpWindow>(window)] {
        if (auto open = w.lock(); open && !open->complete() && !open->lost()) open->giveUp();
      });
    }
  }

  for (Member& m : run->members) m.see(shown);
  // Every member that was sent it shows it: what the replies say changes nothing.
  const bool allShow = std::all_of(run->members.begin(), run->members.end(),
                                   [](const Member& m) { return !m.wentOut() || (m.judged() && m.shows); });
  if (allShow) co_return R::answered(std::move(result));
  if (window->lost()) co_return R::unknown(QString::fromLatin1(unknown_why::kLinkLost));

  const bool only = alone();
  const int refusals = window->refused();
  const bool anyRefused = refusals > 0;
  // The answers that were not "OK" and may be these members': all of the window's when it
  // holds their requests alone, else at most one each. A window that was written off before
  // these members were judged, or that counted more replies than its requests, proves
  // nothing of the members that no state shows: each of them may have failed.
  const bool countsHold = !givenUpBefore && !window->surplus();
  const int failures = only ? refusals + window->missing() : std::min(ours, refusals + window->missing());
  int unjudged = 0;
  for (const Member& m : run->members)
    if (m.wentOut() && !m.judged()) ++unjudged;
  // No reply at all to a window of their own, and no state that shows it: nothing is known.
  if (only && window->taken() == 0 && refusals == 0 &&
      std::none_of(run->members.begin(), run->members.end(), [](const Member& m) { return m.shows; }))
    co_return R::unknown(QString::fromLatin1(unknown_why::kUnsettled));

  // Every reply of a window of their own refused, none beyond: none of them took it, and the
  // members that do not show it say so.
  if (only && countsHold && window->complete() && refusals == ours) {
    for (const Member& m : run->members)
      if (m.wentOut() && !(m.judged() && m.shows)) result.failed << m.id;
    co_return R::answered(std::move(result));
  }
  // The members whose state does not show it are read once, unless that was done after the
  // settling time.
  if (!read && self && std::any_of(run->members.begin(), run->members.end(), [](const Member& m) {
        return m.wentOut() && m.judged() && !m.shows;
      })) {
    read = co_await readStates(self, run, shown, false);
    if (!self) co_return R::unknown(QString::fromLatin1(unknown_why::kLinkLost));
  }
  QStringList notShown;
  for (Member& m : run->members) {
    if (m.judged()) m.shows = m.shows || m.readHolds.value_or(false);
    if (m.wentOut() && m.judged() && !m.shows) notShown << m.id;
  }
  // Proven by their state: these did not take it. Were all the failures missing answers,
  // and as many as these members, the missing answers are theirs.
  const QStringList provenNot = read ? notShown : QStringList();
  if (!provenNot.isEmpty()) {
    if (!anyRefused && provenNot.size() == failures)
      result.silent = provenNot;
    else
      result.failed << provenNot;
  }
  // Members that no state judges took it when every reply of the window is in, "OK", and
  // their own; else the failures that the states do not account for lie among them. Members
  // whose state could not be read are counted with them.
  const int unread = read ? 0 : int(notShown.size());
  const int owedToThem = countsHold ? std::max(0, failures - int(provenNot.size())) : unjudged;
  result.unproven = std::min(owedToThem, unjudged) + unread;
  // Refused and unanswered alike, the members are named or counted together above: how
  // many of each the replies hold is all that tells them apart, and only while they are
  // these members' replies alone.
  if (only && anyRefused && countsHold && failures > refusals && (!result.failed.isEmpty() || result.unproven > 0)) {
    result.refusedReplies = refusals;
    result.missingReplies = failures - refusals;
  }
  qCWarning(lcApi) << "operation:" << failures << "answers were not \"OK\"; not taken by" << result.failed << "silent"
                   << result.silent << "unproven" << result.unproven;
  co_return R::answered(std::move(result));
}

Sent singleOutcome(const Outcome<GroupOperation>& judged, const OpWindow* window) {
  if (!judged) return Sent(judged);
  if (judged->allTook()) return Sent::answered({});
  // Its state shows that it did not take it, and a refusal was counted where its reply was.
  if ((!judged->failed.isEmpty() || !judged->silent.isEmpty()) && window && window->refused() > 0)
    return Sent::refused(window->refusal());
  return Sent::unknown(QString::fromLatin1(unknown_why::kUnsettled));
}

}  // namespace zelmo
