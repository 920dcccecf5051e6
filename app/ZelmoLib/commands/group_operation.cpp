#include "ZelmoLib/commands/group_operation.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>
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

struct Member {
  QString id;
  std::shared_ptr<PointStatus> status;
  // The requested attributes that its point-list entry holds: what a read of the list shows.
  std::vector<std::string> keys;
  // Every one of `keys` is in its live state, which the pushes keep current.
  bool live = false;
  std::optional<QString> notSent;
  bool shows = false;  // it holds every requested value of `keys`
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
  for (const QString& id : points) {
    // What its entry holds of the request before the request's descriptive attributes (an off
    // timer, say) are shown in it at once.
    std::vector<std::string> stored;
    const auto info = model.pointData(id);
    const StateMap state = model.pointState(id);
    for (const auto& kv : attrs)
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
  deadline.start(Timing::current().memberSettle);

  // Until every member shows it, or every reply of the window is in and what the members show
  // is all the refusals leave, or the settling time passed and the members that do not show it
  // were read once. A reply still owed then is left to the window: a silent member costs the
  // settling time, never the link.
  // In a window shared with other requests, a reply proves nothing of these: a member whose
  // live state does not follow the requested attributes is read once a reply came since.
  const auto replies = [&window] { return window->taken() + window->refused(); };
  int peeked = replies();
  bool read = false;
  for (;;) {
    int open = 0;
    int unjudged = 0;
    bool unseen = false;
    for (Member& m : run->members) {
      m.see(attrs);
      if (m.wentOut() && m.judged() && !m.shows) ++open;
      if (m.wentOut() && m.judged() && !m.shows && !m.live) unseen = true;
      if (m.wentOut() && !m.judged()) ++unjudged;
    }
    if (open == 0 && unjudged == 0) break;
    if (window->lost()) break;
    if (window->complete() && (window->refused() == 0 || (alone() && open <= window->refused()))) break;
    if (!run->timedOut && !alone() && unseen && replies() > peeked) {
      peeked = replies();
      co_await readStates(self, run, attrs, true);
      if (!self) co_return R::unknown(QString::fromLatin1(unknown_why::kLinkLost));
      continue;
    }
    if (run->timedOut) {
      if (read || open == 0) break;
      read = co_await readStates(self, run, attrs, false);
      if (!self) co_return R::unknown(QString::fromLatin1(unknown_why::kLinkLost));
      if (!read) break;
      continue;
    }
    run->wake = std::make_shared<Completion<bool>>();
    co_await *run->wake;
  }
  deadline.stop();

  for (Member& m : run->members) m.see(attrs);
  // Every member that was sent it shows it: what the replies say changes nothing.
  const bool allShow = std::all_of(run->members.begin(), run->members.end(),
                                   [](const Member& m) { return !m.wentOut() || (m.judged() && m.shows); });
  if (allShow) co_return R::answered(std::move(result));
  // Every request of the window was answered "OK", these members' among them.
  if (window->complete() && window->refused() == 0) co_return R::answered(std::move(result));
  if (window->lost()) co_return R::unknown(QString::fromLatin1(unknown_why::kLinkLost));

  const bool only = alone();
  const int refusals = window->refused();
  const bool anyRefused = refusals > 0;
  // The answers that were not "OK" and may be these members': all of the window's when it
  // holds their requests alone, else at most one each.
  const int failures = only ? refusals + window->missing() : std::min(ours, refusals + window->missing());
  // Every reply of a window of their own refused: the controller took it from none of them.
  if (only && window->complete() && refusals == ours) {
    for (const Member& m : run->members)
      if (m.wentOut()) result.failed << m.id;
    co_return R::answered(std::move(result));
  }
  // No reply at all to a window of their own, and no state that shows it: nothing is known.
  if (only && window->taken() == 0 && refusals == 0 &&
      std::none_of(run->members.begin(), run->members.end(), [](const Member& m) { return m.shows; }))
    co_return R::unknown(QString::fromLatin1(unknown_why::kUnsettled));

  // Some did not take it: the members whose state does not show it are read once, unless
  // that was done while the replies were awaited.
  if (!read && self && std::any_of(run->members.begin(), run->members.end(), [](const Member& m) {
        return m.wentOut() && m.judged() && !m.shows;
      })) {
    read = co_await readStates(self, run, attrs, false);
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
  // Failures that the states do not account for lie among the members that nothing judges.
  int unjudged = 0;
  for (const Member& m : run->members)
    if (m.wentOut() && (!m.judged() || (!m.shows && !read))) ++unjudged;
  result.unproven = std::min(std::max(0, failures - int(provenNot.size())), unjudged);
  // Refused and unanswered alike, the members are named or counted together above: how
  // many of each the replies hold is all that tells them apart, and only while they are
  // these members' replies alone.
  if (only && anyRefused && failures > refusals && (!result.failed.isEmpty() || result.unproven > 0)) {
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
  // Its state shows that it did not take it, and no reply is still to come that might yet
  // carry it out.
  if (!judged->failed.isEmpty() && window && window->complete() && window->refused() > 0)
    return Sent::refused(window->refusal());
  return Sent::unknown(QString::fromLatin1(unknown_why::kUnsettled));
}

}  // namespace zelmo
