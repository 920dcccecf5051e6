#pragma once
// What the members of an operation made of it, judged by what they report. A single point's
// operation is judged the same way, as an operation of one member.
//
// An "op" reply names no point, so the replies are never taken as the answer of one request:
// they are counted per window (ZelmoLib/connection/op_tally.h), where the requests of other
// operations, and those of members that never answered, may be counted too. A member counts
// as having taken the operation when its live state shows the requested values, from the
// controller's pushes or, for the members that do not show them within
// `Timing::memberSettle`, from one read of the point list; the outcome is given then, and a
// reply that is still owed then is left to its window. The counts are used only when they
// prove something: every request of the window answered "OK" means every member took it; a
// window holding only this operation's requests, with every reply in, says how many members
// refused. A member is named when its state (or nothing having gone out to it) proves it, and
// the members of which neither tells are counted, never named.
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
  // Proven not to hold it: nothing went out to them, or a reply said that some did not take
  // it and their state, read again, shows that they did not.
  QStringList failed;
  // As `failed`, and the replies that are missing are exactly theirs: no answer came.
  QStringList silent;
  // How many more members may not hold it: the replies say so, and neither the members'
  // state nor the replies tell which ones.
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
    // The requested attributes its point-list entry or live state held when it went out.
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
// it took it; refused (with the controller's word) when its state shows it did not and every
// reply of its window came, with a refusal among them; unknown ("unsettled") otherwise: the
// replies that are missing may yet carry it out.
ZELMO_MODEL_EXPORT Sent singleOutcome(const Outcome<GroupOperation>& judged, const OpWindow* window);

}  // namespace zelmo
