// Schedule, interlock, emergency-stop and changeover programs. None of them is kept in
// memory: the pages read them again after every change.
#include "ZelmoLib/api/api_impl.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/connection/zelmo_controller.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

// Names the flag argument that the requests below hand to _requestFuncData and _sendFuncCommand.
// readScheduleSettings is the exception: it calls readFuncData, which gets no flag, and compares
// the account class itself.
constexpr bool kAdminOnly = true;

// {id: definition}, the argument of most modify sub-commands.
bj::object keyed(const QString& id, bj::value definition) {
  // The key is only known at run time, so it is set through operator[]; the object stores its own
  // copy of the key, and the temporary string from toStd may go away afterwards. The definition is
  // moved in, not copied. For id "7" and {"name": "A"} the result is {"7": {"name": "A"}}.
  bj::object o;
  o[json::toStd(id)] = std::move(definition);
  return o;
}

// Switching a program on or off sends just this one field, so the caller needs no full definition:
// id "3" and true give {"3": {"enable": true}}. Schedules, interlocks, emergency stops and
// changeover groups share this shape.
bj::object enableArgument(const QString& id, bool enable) { return keyed(id, bj::object{{"enable", enable}}); }

}  // namespace

// ---- Schedules -----------------------------------------------------------------------------

namespace {

// Used for the availability check that comes first in each schedule method; the messages spell the
// function name separately as a literal.
const QString kSchedule = QStringLiteral("schedule");

// exec is a separate parameter because the two callers differ: adding fixes it to false, while
// modifying passes on the caller's value. The action goes out in the form the caller supplied,
// without the list conversion that interlock actions need.
bj::object scheduleProgramBody(const ScheduleProgram& p, bool exec) {
  return bj::object{{"name", json::fromQ(p.name)},
                    {"exec", exec},
                    {"target", json::fromStringList(p.target)},
                    {"action", p.action}};
}

bj::object patternBody(const SchedulePattern& p) {
  return bj::object{{"name", json::fromQ(p.name)}, {"action", p.action}};
}

// Date and day-of-week values are passed through as they are; of a calendar, only the name is
// checked, and that happens in the callers before this runs.
bj::object calendarBody(const ScheduleCalendar& c) {
  return bj::object{{"name", json::fromQ(c.name)}, {"date", c.date}, {"dow", c.dow}};
}

}  // namespace

// Where schedules are unavailable the answer is an empty object and no request is sent. Callers
// therefore have to accept an object without the expected members.
QCoro::Task<bj::object> ApiImpl::getScheduleSettings() {
  if (!isAvailable(kSchedule)) co_return bj::object{};
  co_return co_await _requestFuncData(funcMessage("schedule", "get_program"), kAdminOnly);
}

// Differs from getScheduleSettings in its optional result. An unavailable function or an account
// class other than exactly "Admin" gives a present but empty object, not nullopt, so such a caller
// sees "no schedules" and the optional is left to report what readFuncData returns.
QCoro::Task<std::optional<bj::object>> ApiImpl::readScheduleSettings() {
  if (!isAvailable(kSchedule) || m_accountClass != QLatin1String("Admin")) co_return bj::object{};
  co_return co_await readFuncData(funcMessage("schedule", "get_program"));
}

// Parameters of these coroutines are taken by value so that the coroutine frame owns them; a
// reference could dangle once the caller goes on while the request is pending. A rejected name
// gives an empty object before anything is sent.
QCoro::Task<bj::object> ApiImpl::addScheduleProgram(ScheduleProgram program) {
  if (!isAvailable(kSchedule) || !isValidName(program.name)) co_return bj::object{};
  // A new program starts disabled; the list page enables it.
  co_return co_await _requestFuncData(funcMessage("schedule", "add_program", scheduleProgramBody(program, false)),
                                      kAdminOnly);
}

// The message carries the whole definition including exec, so a caller that changes only the name
// must pass the current exec value along with the other fields.
QCoro::Task<bool> ApiImpl::modifyScheduleProgram(QString programId, bool exec, ScheduleProgram program) {
  if (!isAvailable(kSchedule) || !isValidName(program.name)) co_return false;
  co_return co_await _sendFuncCommand(
      funcMessage("schedule", "modify_program", keyed(programId, scheduleProgramBody(program, exec))), kAdminOnly);
}

QCoro::Task<bool> ApiImpl::deleteScheduleProgram(QString programId) {
  if (!isAvailable(kSchedule)) co_return false;
  co_return co_await _sendFuncCommand(funcMessage("schedule", "delete_program", json::fromQ(programId)), kAdminOnly);
}

QCoro::Task<bool> ApiImpl::enableScheduleProgram(QString programId, bool enable) {
  if (!isAvailable(kSchedule)) co_return false;
  co_return co_await _sendFuncCommand(funcMessage("schedule", "enable", enableArgument(programId, enable)), kAdminOnly);
}

// Patterns have no exec field, so there is nothing to enable afterwards. As with the other add
// methods, the reply object is returned, where modify and delete give only a bool.
QCoro::Task<bj::object> ApiImpl::addActions(SchedulePattern pattern) {
  if (!isAvailable(kSchedule) || !isValidName(pattern.name)) co_return bj::object{};
  co_return co_await _requestFuncData(funcMessage("schedule", "add_pattern", patternBody(pattern)), kAdminOnly);
}

QCoro::Task<bool> ApiImpl::modifyActions(QString patternId, SchedulePattern pattern) {
  if (!isAvailable(kSchedule) || !isValidName(pattern.name)) co_return false;
  co_return co_await _sendFuncCommand(funcMessage("schedule", "modify_pattern", keyed(patternId, patternBody(pattern))),
                                      kAdminOnly);
}

QCoro::Task<bool> ApiImpl::deleteActions(QString patternId) {
  if (!isAvailable(kSchedule)) co_return false;
  co_return co_await _sendFuncCommand(funcMessage("schedule", "delete_pattern", json::fromQ(patternId)), kAdminOnly);
}

QCoro::Task<bj::object> ApiImpl::addCalendar(ScheduleCalendar calendar) {
  if (!isAvailable(kSchedule) || !isValidName(calendar.name)) co_return bj::object{};
  co_return co_await _requestFuncData(funcMessage("schedule", "add_calendar", calendarBody(calendar)), kAdminOnly);
}

// False stands for an unavailable function and a rejected name as well as for a command that did
// not succeed; the caller cannot tell these apart from the result.
QCoro::Task<bool> ApiImpl::modifyCalendar(QString calendarId, ScheduleCalendar calendar) {
  if (!isAvailable(kSchedule) || !isValidName(calendar.name)) co_return false;
  co_return co_await _sendFuncCommand(
      funcMessage("schedule", "modify_calendar", keyed(calendarId, calendarBody(calendar))), kAdminOnly);
}

QCoro::Task<bool> ApiImpl::deleteCalendar(QString calendarId) {
  if (!isAvailable(kSchedule)) co_return false;
  co_return co_await _sendFuncCommand(funcMessage("schedule", "delete_calendar", json::fromQ(calendarId)), kAdminOnly);
}

// ---- Interlocks ----------------------------------------------------------------------------

namespace {

const QString kInterlock = QStringLiteral("interlock");

// The editors keep actions as a map target -> entry; the controller wants the list of
// pairs [target, entry], in the map's order.
bj::array actionPairs(const bj::object& actions) {
  // An object {"u1": x, "u2": y} becomes [["u1", x], ["u2", y]]. An empty map gives an empty list,
  // so the "action" member is still sent.
  bj::array pairs;
  pairs.reserve(actions.size());
  for (const auto& kv : actions) pairs.push_back(bj::array{bj::string(kv.key()), kv.value()});
  return pairs;
}

// The reverse: pairs without a text target are dropped, and a later pair of the same
// target replaces the earlier one.
bj::object actionMap(const bj::value* pairs) {
  // With [["a", 1], ["b", 2], ["a", 3], [5, 4]] the result is {"a": 3, "b": 2}: the second "a"
  // overwrites the first, and the numeric target is skipped. A null pointer or a value that is not
  // an array gives an empty map.
  bj::object actions;
  const bj::array* list = pairs ? pairs->if_array() : nullptr;
  if (!list) return actions;
  for (const bj::value& element : *list) {
    const bj::array* pair = element.if_array();
    if (!pair) continue;
    // Both lookups are tested for null before use, so a pair lacking its target or its entry is
    // skipped without ending the loop. Elements after the second are ignored.
    const bj::value* target = json::at(*pair, 0);
    const bj::value* entry = json::at(*pair, 1);
    const auto key = target ? json::asStringView(*target) : std::nullopt;
    if (!key || !entry) continue;
    actions[*key] = *entry;
  }
  return actions;
}

// Unlike the schedule and emergency-stop bodies, exec is read from the program itself, so adding
// an interlock sends whatever state the caller put there. The action map is turned back into pairs
// here, which makes this the counterpart of the conversion in getInterlockSettings.
bj::object interlockBody(const InterlockProgram& p) {
  return bj::object{{"name", json::fromQ(p.name)},
                    {"exec", p.exec},
                    {"exec_condition", json::fromQ(p.execCondition)},
                    {"duration", p.duration},
                    {"condition", p.condition},
                    {"action", actionPairs(p.action)}};
}

}  // namespace

QCoro::Task<bj::object> ApiImpl::getInterlockSettings() {
  if (!isAvailable(kInterlock)) co_return bj::object{};
  // Not const, because the programs inside the reply are rewritten in place before it is returned.
  bj::object settings = co_await _requestFuncData(funcMessage("interlock", "get_program"), kAdminOnly);
  // A failed or refused request gives an empty map, handed on as it is.
  bj::object* programs = json::getObjectMut(settings, "program");
  if (!programs) co_return settings;
  // Each program's action list is replaced by a map. The right side of the assignment is evaluated
  // first, so the old list has been read before the "action" member is looked up for writing or
  // created. A program without that member ends up with an empty map; values that are not objects
  // stay untouched.
  for (auto& kv : *programs) {
    bj::object* program = kv.value().if_object();
    if (!program) continue;
    (*program)["action"] = actionMap(json::member(*program, "action"));
  }
  co_return settings;
}

QCoro::Task<bj::object> ApiImpl::addInterlockProgram(InterlockProgram program) {
  if (!isAvailable(kInterlock) || !isValidName(program.name)) co_return bj::object{};
  co_return co_await _requestFuncData(funcMessage("interlock", "add_program", interlockBody(program)), kAdminOnly);
}

// Expects the action in the map form that getInterlockSettings returns; interlockBody does the
// conversion, so callers must not build the pairs themselves.
QCoro::Task<bool> ApiImpl::modifyInterlockProgram(QString programId, InterlockProgram program) {
  if (!isAvailable(kInterlock) || !isValidName(program.name)) co_return false;
  co_return co_await _sendFuncCommand(
      funcMessage("interlock", "modify_program", keyed(programId, interlockBody(program))), kAdminOnly);
}

QCoro::Task<bool> ApiImpl::deleteInterlockProgram(QString programId) {
  if (!isAvailable(kInterlock)) co_return false;
  co_return co_await _sendFuncCommand(funcMessage("interlock", "delete_program", json::fromQ(programId)), kAdminOnly);
}

QCoro::Task<bool> ApiImpl::enableInterlockProgram(QString programId, bool enable) {
  if (!isAvailable(kInterlock)) co_return false;
  co_return co_await _sendFuncCommand(funcMessage("interlock", "enable", enableArgument(programId, enable)), kAdminOnly);
}

// ---- Emergency stop ------------------------------------------------------------------------

namespace {

const QString kEmStop = QStringLiteral("em_stop");

// Same split as for schedules: the enabled state comes from the caller's argument, not from the
// program structure.
bj::object emergencyStopBody(const EmergencyStopProgram& p, bool exec) {
  return bj::object{{"name", json::fromQ(p.name)},
                    {"exec", exec},
                    {"trigger", json::fromQ(p.trigger)},
                    {"target", json::fromStringList(p.target)}};
}

}  // namespace

QCoro::Task<bj::object> ApiImpl::getEmergencyStopSettings() {
  if (!isAvailable(kEmStop)) co_return bj::object{};
  co_return co_await _requestFuncData(funcMessage("em_stop", "get_program"), kAdminOnly);
}

// The false argument makes a new emergency stop start disabled; enableEmergencyStopProgram or a
// modify with exec set to true switches it on.
QCoro::Task<bj::object> ApiImpl::addEmergencyStopProgram(EmergencyStopProgram program) {
  if (!isAvailable(kEmStop) || !isValidName(program.name)) co_return bj::object{};
  co_return co_await _requestFuncData(funcMessage("em_stop", "add_program", emergencyStopBody(program, false)),
                                      kAdminOnly);
}

QCoro::Task<bool> ApiImpl::modifyEmergencyStopProgram(QString programId, bool exec, EmergencyStopProgram program) {
  if (!isAvailable(kEmStop) || !isValidName(program.name)) co_return false;
  co_return co_await _sendFuncCommand(
      funcMessage("em_stop", "modify_program", keyed(programId, emergencyStopBody(program, exec))), kAdminOnly);
}

QCoro::Task<bool> ApiImpl::deleteEmergencyStopProgram(QString programId) {
  if (!isAvailable(kEmStop)) co_return false;
  co_return co_await _sendFuncCommand(funcMessage("em_stop", "delete_program", json::fromQ(programId)), kAdminOnly);
}

QCoro::Task<bool> ApiImpl::enableEmergencyStopProgram(QString programId, bool enable) {
  if (!isAvailable(kEmStop)) co_return false;
  co_return co_await _sendFuncCommand(funcMessage("em_stop", "enable", enableArgument(programId, enable)), kAdminOnly);
}

// ---- Changeover ----------------------------------------------------------------------------

namespace {

// The availability name has an underscore, while the messages below address "changeover" without
// one. The two spellings are not interchangeable.
const QString kChangeOver = QStringLiteral("change_over");

// "guard_timer", "diff" and "hodiff" are fixed: the application neither shows nor edits
// them, whatever the stored group holds.
bj::object changeoverBody(const ChangeoverProgram& p, bool enable) {
  // The state is stored under "enable" here, where the other program bodies use "exec". An unset
  // target is sent as an explicit null, so the member is present in each message.
  return bj::object{{"enable", enable},
                    {"name", json::fromQ(p.name)},
                    {"guard_timer", 15},
                    {"points", json::fromStringList(p.points)},
                    {"mode", json::fromQ(p.mode)},
                    {"target", p.target ? json::fromQ(*p.target) : bj::value(nullptr)},
                    {"heat_override", p.heatOverride},
                    {"diff", 0.75},
                    {"hodiff", 2},
                    {"weight", p.weight}};
}

}  // namespace

QCoro::Task<bj::object> ApiImpl::getChangeOverSettings() {
  if (!isAvailable(kChangeOver)) co_return bj::object{};
  co_return co_await _requestFuncData(funcMessage("changeover", "get_groups"), kAdminOnly);
}

QCoro::Task<bj::object> ApiImpl::addChangeOverProgram(ChangeoverProgram program) {
  if (!isAvailable(kChangeOver) || !isValidName(program.name)) co_return bj::object{};
  co_return co_await _requestFuncData(funcMessage("changeover", "add", changeoverBody(program, false)), kAdminOnly);
}

// Since the body is built anew, a modify also sends the fixed values 15, 0.75 and 2 for the group,
// along with the enable state given by the caller.
QCoro::Task<bool> ApiImpl::modifyChangeOverProgram(QString groupId, bool enable, ChangeoverProgram program) {
  if (!isAvailable(kChangeOver) || !isValidName(program.name)) co_return false;
  co_return co_await _sendFuncCommand(funcMessage("changeover", "modify", keyed(groupId, changeoverBody(program, enable))),
                                      kAdminOnly);
}

QCoro::Task<bool> ApiImpl::deleteChangeOverProgram(QString groupId) {
  if (!isAvailable(kChangeOver)) co_return false;
  co_return co_await _sendFuncCommand(funcMessage("changeover", "delete", json::fromQ(groupId)), kAdminOnly);
}

QCoro::Task<bool> ApiImpl::enableChangeOverProgram(QString groupId, bool enable) {
  if (!isAvailable(kChangeOver)) co_return false;
  co_return co_await _sendFuncCommand(funcMessage("changeover", "enable", enableArgument(groupId, enable)), kAdminOnly);
}

}  // namespace zelmo
