#pragma once
// What the members of an operation made of it, judged by what they report. A single point's
// operation is judged the same way, as an operation of one member.
//
// An "op" reply names no point, so the replies are never taken as the answer of one request:
// they are counted per window (ZelmoLib/connection/op_tally.h), where the requests of other
// operations, members that never answered, answers sent twice and late answers may be counted
// too. So the state decides: a member took the operation when its state shows what it asked
// for (the requested values; a filter reset, the filter sign out), from the controller's pushes
// or, for the members that do not show it within `Timing::memberSettle`, from one read of the
// point list; and a member whose state, read then, does not show it did not take it, whatever
// the replies say. The outcome is given then, and a reply still owed then is written off with
// its window: the next operation is counted apart from it.
// The counts only tell why a member did not take it (refused, or no answer), and, for a request
// that no state shows (an off timer), whether it was taken: only when every request of the
// window was answered "OK", with no reply beyond them and no request written off meanwhile.
// A member is named when its state (or nothing having gone out to it) proves it, and the
// members of which neither tells are counted, never named.
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/connection/outcome.h"
#include "app_export.h"

namespace zelmo {

class Requests;
class ModelReads;
class OpWindow;
class ZelmoController;
class DataModel;

// Every member that is not listed or counted holds what the operation asked for.
struct GroupOperation {
  // Proven not to hold it: nothing went out to them, or their state, read after the replies
  // or the settling time, shows that they did not take it.
  QStringList failed;
  // As `failed`, and the replies that are missing are exactly theirs: no answer came.
  QStringList silent;
  // How many more members may not hold it: members that no state shows (or whose state
  // could not be read) and that the replies do not prove to have taken it.
  int unproven = 0;
  // When the replies that were not "OK" were of both kinds, refusals and answers that never
  // came: how many of each. Neither tells which member gave which (a missing reply shifts
  // the later ones onto other members), so the members in `failed` and `unproven` are said
  // with these counts, never each as refused or silent. Both zero otherwise.
  int refusedReplies = 0;
  int missingReplies = 0;
  bool allTook() const { return failed.isEmpty() && silent.isEmpty() && unproven == 0; }
  bool operator==(const GroupOperation&) const = default;
};

// The requests of one operation: for each member the point and why its request was not sent
// (none when it went out), and the window the requests that went out are counted in, which
// held `before` requests of other operations when they went out.
struct OpSends {
  struct Member {
    QString pointId;
    std::optional<QString> notSent;
    // The attributes that show the request (the requested ones, the filter sign for a filter
    // reset) that its point-list entry or live state held when it went out.
    std::vector<std::string> stored;
  };
  std::vector<Member> members;
  std::shared_ptr<OpWindow> window;
  int before = 0;
};

// Sends ["op", {point: attrs}] for each point at once, in one turn of the event loop, after
// showing the request's descriptive attributes in the point's entry (`showOperatedAttributes`).
ZELMO_MODEL_EXPORT OpSends sendOps(ZelmoController& controller, DataModel& model, const QStringList& points,
                                   const boost::json::object& attrs);

// Judges the members of one operation from their live state and the counts of their window;
// `attrs` is the map every member was sent. Not sent (with the first member's why) when no
// member's request went out.
ZELMO_MODEL_EXPORT QCoro::Task<Outcome<GroupOperation>> judgeMembers(Requests& requests, const ModelReads& model,
                                                                     boost::json::object attrs, OpSends sends);

// The outcome of a single point's operation from its judgement as one member: answered when
// it took it (its state shows it, or, for a request no state shows, the counts prove it);
// refused (with the controller's last refusal word) when its state shows it did not and a
// refusal was counted in its window; unknown ("unsettled") otherwise: a reply that is missing
// may yet carry it out.
ZELMO_MODEL_EXPORT Sent singleOutcome(const Outcome<GroupOperation>& judged, const OpWindow* window);

}  // namespace zelmo
