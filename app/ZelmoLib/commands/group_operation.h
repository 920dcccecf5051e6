#pragma once
// What the members of a group made of one group operation, judged by what they report.
//
// An "op" reply names no point. The members' requests all wait under the one key "op" and
// each reply goes to the oldest request still waiting, so the replies tell how many members
// took the operation, never which: a silent member leaves the next member's reply on its own
// request. A member therefore counts as having taken the operation when its live state shows
// the requested values, from the controller's pushes or, for the members that do not show
// them within `Timing::memberSettle`, from one read of the point list. The replies are only
// counted: a member is named when its state (or nothing having gone out to it) proves it, and
// the members of which neither tells are counted, never named.
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <vector>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/connection/outcome.h"
#include "app_export.h"

namespace zelmo {

class Requests;
class ModelReads;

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

// One member's request: the point and the outcome of its "op".
struct MemberSend {
  QString pointId;
  QCoro::Task<Sent> sent;
};

// Judges the members of one group operation from their replies and their live state;
// `attrs` is the map every member was sent. Not sent (with the first member's why) when no
// member's request went out.
ZELMO_MODEL_EXPORT QCoro::Task<Outcome<GroupOperation>> judgeMembers(Requests& requests, const ModelReads& model,
                                                                     boost::json::object attrs,
                                                                     std::vector<MemberSend> sends);

}  // namespace zelmo
