/*
 * Turns each edit of a schedule, interlock, emergency stop or changeover into one function message
 * for the controller and hands it to one of three coroutines: `read` for the settings, `add` for a
 * new item's id, `change` for the rest. The public methods compute a reason not to send and build
 * the message side by side; the coroutine then sends only if the reason is empty. The free
 * functions above them translate between the application's structs and the controller's JSON.
 * Nothing is remembered between calls, so an edit must carry the whole definition it should leave
 * behind.
 */
#include "ZelmoLib/commands/program_commands.h"

#include "ZelmoLib/api/account_info.h"
#include "ZelmoLib/api/requests.h"
#include "ZelmoLib/json_util.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

// These words are for the feature check only; the messages spell their own family name. The two
// differ for changeovers: the feature is "change_over", while the messages say "changeover", so
// one can't be substituted for the other.
const QString kSchedule = QStringLiteral("schedule");
const QString kInterlock = QStringLiteral("interlock");
const QString kEmStop = QStringLiteral("em_stop");
const QString kChangeOver = QStringLiteral("change_over");

// {id: definition}, the argument of most modify sub-commands.
bj::object keyed(const QString& id, bj::value definition) {
  // For example, id "3" with {"enable": true} becomes {"3": {"enable": true}}: the id travels as
  // the key, not as a field of the definition.
  bj::object o;
  o[json::toStd(id)] = std::move(definition);
  return o;
}

bj::object enableArgument(const QString& id, bool enable) { return keyed(id, bj::object{{"enable", enable}}); }

// The id of what an add made: the key of the reply's one record, beside its "result".
std::optional<QString> newId(const bj::object& reply) {
  // Members that are not objects are skipped, and the first object wins if there are several.
  // {"result": "OK", "7": {"name": "A"}} gives "7"; an empty reply, or one with only "result",
  // gives nothing, which `add` turns into "bad_reply".
  for (const auto& kv : reply)
    if (kv.key() != "result" && kv.value().is_object()) return json::toQ(kv.key());
  return std::nullopt;
}

// A new pattern comes back as the reply's first member, its record with the name it was
// sent with.
std::optional<QString> newPatternId(const bj::object& reply, const QString& name) {
  // Must come before the dereference of begin(), which is undefined on an empty object.
  if (reply.empty()) return std::nullopt;
  // Boost.JSON keeps members in the order they were inserted, so "first" means first in the reply.
  // Later members are not searched: if the first is not an object, or bears another name, no id is
  // returned even when a matching record follows.
  const auto& first = *reply.begin();
  const bj::object* record = first.value().if_object();
  if (!record || json::getString(*record, "name") != name) return std::nullopt;
  return json::toQ(first.key());
}

// `exec` is a separate argument so that an add can force it to false while a modify passes on the
// caller's choice.
bj::object scheduleProgramBody(const ScheduleProgram& p, bool exec) {
  return bj::object{
      {"name", json::fromQ(p.name)}, {"exec", exec}, {"target", json::fromStringList(p.target)}, {"action", p.action}};
}

bj::object patternBody(const SchedulePattern& p) {
  return bj::object{{"name", json::fromQ(p.name)}, {"action", p.action}};
}

bj::object calendarBody(const ScheduleCalendar& c) {
  return bj::object{{"name", json::fromQ(c.name)}, {"date", c.date}, {"dow", c.dow}};
}

// The editors keep an interlock's actions as a map target -> entry; the controller wants
// the list of pairs [target, entry], in the map's order.
bj::array actionPairs(const bj::object& actions) {
  bj::array pairs;
  pairs.reserve(actions.size());
  // {"a": x, "b": y} becomes [["a", x], ["b", y]]. The inner type is spelled out as an array
  // because Boost.JSON may read a braced list of string-and-value pairs as an object.
  for (const auto& kv : actions) pairs.push_back(bj::array{bj::string(kv.key()), kv.value()});
  return pairs;
}

// The reverse: pairs without a text target are dropped, and a later pair of the same
// target replaces the earlier one.
bj::object actionMap(const bj::value* pairs) {
  bj::object actions;
  // A missing "action" (null pointer) or one that is not an array yields an empty map, so readers
  // find an object either way.
  const bj::array* list = pairs ? pairs->if_array() : nullptr;
  if (!list) return actions;
  for (const bj::value& element : *list) {
    const bj::array* pair = element.if_array();
    if (!pair) continue;
    const bj::value* target = json::at(*pair, 0);
    const bj::value* entry = json::at(*pair, 1);
    const auto key = target ? json::asStringView(*target) : std::nullopt;
    // A pair too short to have an entry is dropped as well. [["a", x], ["b"], ["a", y]] gives
    // {"a": y}.
    if (!key || !entry) continue;
    // The entry is copied, so the result doesn't depend on the array it was read from. A repeated
    // target keeps its first position in the map and takes the last entry.
    actions[*key] = *entry;
  }
  return actions;
}

// Unlike the other program bodies, the run flag comes from the struct itself, so both an add and a
// modify send whatever `p.exec` holds.
bj::object interlockBody(const InterlockProgram& p) {
  return bj::object{
      {"name", json::fromQ(p.name)}, {"exec", p.exec},           {"exec_condition", json::fromQ(p.execCondition)},
      {"duration", p.duration},      {"condition", p.condition}, {"action", actionPairs(p.action)}};
}

bj::object emergencyStopBody(const EmergencyStopProgram& p, bool exec) {
  return bj::object{{"name", json::fromQ(p.name)},
                    {"exec", exec},
                    {"trigger", json::fromQ(p.trigger)},
                    {"target", json::fromStringList(p.target)}};
}

// "guard_timer", "diff" and "hodiff" are fixed: the application neither shows nor edits
// them, whatever the stored group holds.
bj::object changeoverBody(const ChangeoverProgram& p, bool enable) {
  // The flag is called "enable" here, not "exec". "target" is sent even when the group has none,
  // as an explicit null.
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

// ---- the checks and the three forms of request ----------------------------------------------

QString ProgramCommands::refusedBeforeSending(const QString& feature) const {
  // The feature is tested first, so an account lacking both the feature and the right is told
  // "no_feature". The class must match "Admin" exactly, including case.
  if (!m_account.isAvailable(feature)) return QString::fromLatin1(not_sent::kNoFeature);
  if (m_account.accountClass() != QLatin1String("Admin")) return QString::fromLatin1(not_sent::kNoRight);
  return {};
}

QString ProgramCommands::refusedBeforeSending(const QString& feature, const QString& name) const {
  // The name is judged last: a bad name is reported only to someone who could otherwise have made
  // the change.
  QString why = refusedBeforeSending(feature);
  if (why.isEmpty() && !isValidName(name)) why = QString::fromLatin1(not_sent::kWrongName);
  return why;
}

// The parameters are taken by value because the coroutine may outlive the full expression that
// called it; references to the callers' temporaries would dangle after the first suspension. The
// same holds for `add` and `change`.
QCoro::Task<Outcome<bj::object>> ProgramCommands::read(QString why, bj::array message) {
  if (!why.isEmpty()) co_return Outcome<bj::object>::notSent(why);
  co_return co_await m_requests._requestFuncData(std::move(message), true);
}

QCoro::Task<Outcome<QString>> ProgramCommands::add(QString why, bj::array message, IdOf idOf) {
  using R = Outcome<QString>;
  if (!why.isEmpty()) co_return R::notSent(why);
  auto reply = co_await m_requests._requestFuncData(std::move(message), true);
  // A failed request keeps its own outcome, converted to the id's type; the finder runs only on a
  // reply that arrived.
  if (!reply) co_return R(reply);
  const std::optional<QString> id = idOf ? idOf(*reply) : newId(*reply);
  // By now the request has gone out and been answered, so this outcome doesn't prove that nothing
  // was made; reading the settings again shows what the controller holds.
  if (!id) co_return R::refused(QStringLiteral("bad_reply"));
  co_return R::answered(*id);
}

QCoro::Task<Sent> ProgramCommands::change(QString why, bj::array message) {
  if (!why.isEmpty()) co_return Sent::notSent(why);
  co_return co_await m_requests._sendFuncCommand(std::move(message), true);
}

// ---- Schedules -------------------------------------------------------------------------------

QCoro::Task<Outcome<bj::object>> ProgramCommands::getScheduleSettings() {
  return read(refusedBeforeSending(kSchedule), Requests::funcMessage("schedule", "get_program"));
}

QCoro::Task<Outcome<QString>> ProgramCommands::addScheduleProgram(ScheduleProgram program) {
  // Both arguments read `program` and C++ leaves their order of evaluation open, so neither may
  // move from it. The same applies to the other adds and modifies.
  return add(refusedBeforeSending(kSchedule, program.name),
             Requests::funcMessage("schedule", "add_program", scheduleProgramBody(program, false)));
}

// The flag goes out together with the definition, so the caller must pass the state the program is
// to have after the edit, not just the edited fields.
QCoro::Task<Sent> ProgramCommands::modifyScheduleProgram(QString programId, bool exec, ScheduleProgram program) {
  return change(
      refusedBeforeSending(kSchedule, program.name),
      Requests::funcMessage("schedule", "modify_program", keyed(programId, scheduleProgramBody(program, exec))));
}

QCoro::Task<Sent> ProgramCommands::deleteScheduleProgram(QString programId) {
  // A delete sends the bare id as its argument, where modify and enable send an object keyed by
  // it.
  return change(refusedBeforeSending(kSchedule),
                Requests::funcMessage("schedule", "delete_program", json::fromQ(programId)));
}

QCoro::Task<Sent> ProgramCommands::enableScheduleProgram(QString programId, bool enable) {
  return change(refusedBeforeSending(kSchedule),
                Requests::funcMessage("schedule", "enable", enableArgument(programId, enable)));
}

QCoro::Task<Outcome<QString>> ProgramCommands::addActions(SchedulePattern pattern) {
  return add(refusedBeforeSending(kSchedule, pattern.name),
             Requests::funcMessage("schedule", "add_pattern", patternBody(pattern)),
             [name = pattern.name](const bj::object& reply) { return newPatternId(reply, name); });
}

QCoro::Task<Sent> ProgramCommands::modifyActions(QString patternId, SchedulePattern pattern) {
  return change(refusedBeforeSending(kSchedule, pattern.name),
                Requests::funcMessage("schedule", "modify_pattern", keyed(patternId, patternBody(pattern))));
}

QCoro::Task<Sent> ProgramCommands::deleteActions(QString patternId) {
  return change(refusedBeforeSending(kSchedule),
                Requests::funcMessage("schedule", "delete_pattern", json::fromQ(patternId)));
}

QCoro::Task<Outcome<QString>> ProgramCommands::addCalendar(ScheduleCalendar calendar) {
  // No finder is passed, so the id comes from `newId`, unlike for a pattern.
  return add(refusedBeforeSending(kSchedule, calendar.name),
             Requests::funcMessage("schedule", "add_calendar", calendarBody(calendar)));
}

QCoro::Task<Sent> ProgramCommands::modifyCalendar(QString calendarId, ScheduleCalendar calendar) {
  return change(refusedBeforeSending(kSchedule, calendar.name),
                Requests::funcMessage("schedule", "modify_calendar", keyed(calendarId, calendarBody(calendar))));
}

QCoro::Task<Sent> ProgramCommands::deleteCalendar(QString calendarId) {
  return change(refusedBeforeSending(kSchedule),
                Requests::funcMessage("schedule", "delete_calendar", json::fromQ(calendarId)));
}

// ---- Interlocks ------------------------------------------------------------------------------

QCoro::Task<Outcome<bj::object>> ProgramCommands::getInterlockSettings() {
  // This getter is itself a coroutine, since it must await the reply before reshaping it; the
  // other getters just return the task of `read`.
  auto settings = co_await read(refusedBeforeSending(kInterlock), Requests::funcMessage("interlock", "get_program"));
  if (!settings) co_return settings;
  // Without a "program" object the settings are returned as they came, and entries that are not
  // objects are left alone. In the assignment the right side is evaluated first, so the old pairs
  // are fully converted before "action" is looked up, or inserted if absent, and overwritten.
  if (bj::object* programs = json::getObjectMut(*settings, "program"))
    for (auto& kv : *programs)
      if (bj::object* program = kv.value().if_object())
        (*program)["action"] = actionMap(json::member(*program, "action"));
  co_return settings;
}

QCoro::Task<Outcome<QString>> ProgramCommands::addInterlockProgram(InterlockProgram program) {
  return add(refusedBeforeSending(kInterlock, program.name),
             Requests::funcMessage("interlock", "add_program", interlockBody(program)));
}

QCoro::Task<Sent> ProgramCommands::modifyInterlockProgram(QString programId, InterlockProgram program) {
  // `interlockBody` turns the action map back into pairs, the reverse of what
  // `getInterlockSettings` did, so an edited program can be sent in the form it was read.
  return change(refusedBeforeSending(kInterlock, program.name),
                Requests::funcMessage("interlock", "modify_program", keyed(programId, interlockBody(program))));
}

QCoro::Task<Sent> ProgramCommands::deleteInterlockProgram(QString programId) {
  return change(refusedBeforeSending(kInterlock),
                Requests::funcMessage("interlock", "delete_program", json::fromQ(programId)));
}

QCoro::Task<Sent> ProgramCommands::enableInterlockProgram(QString programId, bool enable) {
  return change(refusedBeforeSending(kInterlock),
                Requests::funcMessage("interlock", "enable", enableArgument(programId, enable)));
}

// ---- Emergency stop --------------------------------------------------------------------------

QCoro::Task<Outcome<bj::object>> ProgramCommands::getEmergencyStopSettings() {
  return read(refusedBeforeSending(kEmStop), Requests::funcMessage("em_stop", "get_program"));
}

QCoro::Task<Outcome<QString>> ProgramCommands::addEmergencyStopProgram(EmergencyStopProgram program) {
  // A new emergency stop is sent with "exec" false; it takes a later enable or modify to switch it
  // on.
  return add(refusedBeforeSending(kEmStop, program.name),
             Requests::funcMessage("em_stop", "add_program", emergencyStopBody(program, false)));
}

QCoro::Task<Sent> ProgramCommands::modifyEmergencyStopProgram(QString programId, bool exec,
                                                              EmergencyStopProgram program) {
  return change(refusedBeforeSending(kEmStop, program.name),
                Requests::funcMessage("em_stop", "modify_program", keyed(programId, emergencyStopBody(program, exec))));
}

QCoro::Task<Sent> ProgramCommands::deleteEmergencyStopProgram(QString programId) {
  return change(refusedBeforeSending(kEmStop),
                Requests::funcMessage("em_stop", "delete_program", json::fromQ(programId)));
}

QCoro::Task<Sent> ProgramCommands::enableEmergencyStopProgram(QString programId, bool enable) {
  return change(refusedBeforeSending(kEmStop),
                Requests::funcMessage("em_stop", "enable", enableArgument(programId, enable)));
}

// ---- Changeover ------------------------------------------------------------------------------

QCoro::Task<Outcome<bj::object>> ProgramCommands::getChangeOverSettings() {
  return read(refusedBeforeSending(kChangeOver), Requests::funcMessage("changeover", "get_groups"));
}

QCoro::Task<Outcome<QString>> ProgramCommands::addChangeOverProgram(ChangeoverProgram program) {
  // As with schedules, a new group goes out switched off, whatever the caller intends to do with
  // it next.
  return add(refusedBeforeSending(kChangeOver, program.name),
             Requests::funcMessage("changeover", "add", changeoverBody(program, false)));
}

QCoro::Task<Sent> ProgramCommands::modifyChangeOverProgram(QString groupId, bool enable, ChangeoverProgram program) {
  return change(refusedBeforeSending(kChangeOver, program.name),
                Requests::funcMessage("changeover", "modify", keyed(groupId, changeoverBody(program, enable))));
}

QCoro::Task<Sent> ProgramCommands::deleteChangeOverProgram(QString groupId) {
  return change(refusedBeforeSending(kChangeOver), Requests::funcMessage("changeover", "delete", json::fromQ(groupId)));
}

QCoro::Task<Sent> ProgramCommands::enableChangeOverProgram(QString groupId, bool enable) {
  // Only the flag is sent. A modify would resend the whole body, the fixed numbers of
  // `changeoverBody` included.
  return change(refusedBeforeSending(kChangeOver),
                Requests::funcMessage("changeover", "enable", enableArgument(groupId, enable)));
}

}  // namespace zelmo
