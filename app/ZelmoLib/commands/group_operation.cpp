#include "ZelmoLib/commands/group_operation.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/api/requests.h"
#include "ZelmoLib/connection/completion.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoLib/status/point_status.h"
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
  // The requested attributes that its live state holds: what shows whether it took it.
  std::vector<std::string> keys;
  std::optional<Sent> reply;
  bool shows = false;  // its state holds every requested value of `keys`
  // What the one read of the point list said of it: none when it was not read.
  std::optional<bool> readHolds;

  bool judged() const { return !keys.empty(); }
  bool wentOut() const { return !reply || !reply->isNotSent(); }
  bool holds(const bj::object& state, const bj::object& attrs) const {
    for (const std::string& key : keys) {
      const bj::value* v = state.if_contains(key);
      if (!v || !sameValue(*v, attrs.at(key))) return false;
    }
    return true;
  }
};

// Shared with the coroutines that collect the replies, which may outlive the judgement.
struct Run {
  std::vector<Member> members;
  std::shared_ptr<Completion<bool>> wake = std::make_shared<Completion<bool>>();
  bool timedOut = false;
  void poke() { wake->complete(true); }
};

QCoro::Task<void> collect(std::shared_ptr<Run> run, std::size_t i, QCoro::Task<Sent> send) {
  Sent sent = co_await std::move(send);
  run->members[i].reply = std::move(sent);
  run->poke();
}

// Reads the point list once for the members that went out and whose live state does not show
// the operation; false when the list could not be read.
QCoro::Task<bool> readStates(QPointer<Requests> requests, std::shared_ptr<Run> run, bj::object attrs) {
  if (!requests) co_return false;
  Outcome<bj::object> points = co_await requests->_requestData(bj::array{"mplist"});
  if (!points) {
    qCWarning(lcApi) << "group operation: the members' state could not be read:" << points.word();
    co_return false;
  }
  for (Member& m : run->members) {
    if (!m.wentOut() || !m.judged() || m.shows) continue;
    const bj::object* entry = json::getObject(*points, json::toStd(m.id));
    m.readHolds = entry && m.holds(*entry, attrs);
  }
  co_return true;
}

}  // namespace

QCoro::Task<Outcome<GroupOperation>> judgeMembers(Requests& requests, const ModelReads& model, bj::object attrs,
                                                  std::vector<MemberSend> sends) {
  using R = Outcome<GroupOperation>;
  QPointer<Requests> self(&requests);
  auto run = std::make_shared<Run>();
  for (const MemberSend& s : sends) {
    Member m{s.pointId, model.getPointStatusProvider(s.pointId), {}, std::nullopt, false, std::nullopt};
    if (const StateMap& state = m.status->state())
      for (const auto& kv : attrs)
        if (state->contains(kv.key())) m.keys.emplace_back(kv.key());
    run->members.push_back(std::move(m));
  }
  QObject watching;
  for (const Member& m : run->members)
    if (m.judged()) QObject::connect(m.status.get(), &ObservableBase::changed, &watching, [run] { run->poke(); });
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &watching, [run] {
    run->timedOut = true;
    run->poke();
  });
  deadline.start(Timing::current().memberSettle);
  for (std::size_t i = 0; i < sends.size(); ++i) collect(run, i, std::move(sends[i].sent));

  // Until every member answered "OK", or the states that can still change have shown what
  // the replies allow. After `memberSettle` the members that do not show it are read once;
  // a member whose reply is still missing then may yet take it (a late answer comes with its
  // state), so the judgement waits for the replies as long as they may come: until they
  // come, time out, or are given up for a newer operation.
  int failures = 0;
  int pending = 0;
  bool read = false;
  for (;;) {
    failures = pending = 0;
    int open = 0;
    int unjudged = 0;
    for (Member& m : run->members) {
      if (m.judged()) m.shows = m.holds(*m.status->state(), attrs) || m.readHolds.value_or(false);
      if (!m.reply)
        ++pending;
      else if (m.reply->isRefused() || m.reply->isUnknown())
        ++failures;
      if (m.wentOut() && m.judged() && !m.shows) ++open;
      if (m.wentOut() && !m.judged()) ++unjudged;
    }
    if (pending == 0 && (failures == 0 || open <= failures)) break;
    // Every member shows it: what their answers say changes nothing.
    if (open == 0 && unjudged == 0) break;
    if (run->timedOut && !read && open > 0) {
      read = co_await readStates(self, run, attrs);
      if (!self) co_return R::unknown(QString::fromLatin1(unknown_why::kLinkLost));
      if (!read) break;
      continue;
    }
    if (run->timedOut && pending == 0) break;
    run->wake = std::make_shared<Completion<bool>>();
    co_await *run->wake;
  }
  deadline.stop();
  // A reply still missing is an answer that did not come.
  const int refusals = int(std::count_if(run->members.begin(), run->members.end(),
                                         [](const Member& m) { return m.reply && m.reply->isRefused(); }));
  const bool anyRefused = refusals > 0;
  failures += pending;

  GroupOperation result;
  std::optional<QString> notSentWhy;
  int notSent = 0;
  for (const Member& m : run->members) {
    if (m.wentOut()) continue;
    ++notSent;
    if (!notSentWhy) notSentWhy = m.reply->word();
    result.failed << m.id;
  }
  if (!run->members.empty() && notSent == int(run->members.size())) co_return R::notSent(*notSentWhy);
  // Every member that was sent it shows it: what their answers say changes nothing.
  const bool allShow = std::all_of(run->members.begin(), run->members.end(),
                                   [](const Member& m) { return !m.wentOut() || (m.judged() && m.shows); });
  if (failures == 0 || allShow) co_return R::answered(std::move(result));
  // No member that was sent it answered "OK": the count names them all. Refused by all, they
  // did not take it; unanswered by all, nothing at all is known.
  const int sent = int(run->members.size()) - notSent;
  if (failures == sent) {
    if (!anyRefused) co_return R::unknown(QString::fromLatin1(unknown_why::kTimeout));
    if (pending == 0 && std::all_of(run->members.begin(), run->members.end(),
                                    [](const Member& m) { return !m.reply || !m.reply->isUnknown(); })) {
      for (const Member& m : run->members)
        if (m.wentOut()) result.failed << m.id;
      co_return R::answered(std::move(result));
    }
  }

  // Some did not take it: the members whose state does not show it are read once, unless
  // that was done while the replies were awaited.
  if (!read && self && std::any_of(run->members.begin(), run->members.end(), [](const Member& m) {
        return m.wentOut() && m.judged() && !m.shows;
      })) {
    read = co_await readStates(self, run, attrs);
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
  // many of each the replies hold is all that tells them apart.
  if (anyRefused && failures > refusals && (!result.failed.isEmpty() || result.unproven > 0)) {
    result.refusedReplies = refusals;
    result.missingReplies = failures - refusals;
  }
  qCWarning(lcApi) << "group operation:" << failures << "members did not answer \"OK\"; not taken by" << result.failed
                   << "silent" << result.silent << "unproven" << result.unproven;
  co_return R::answered(std::move(result));
}

}  // namespace zelmo
