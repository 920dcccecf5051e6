#pragma once
// Schedules with their patterns and calendars, interlocks, emergency stops and changeovers.
//
// Each family needs its feature word ("schedule", "interlock", "em_stop", "change_over") and
// an account of the class "Admin"; without them nothing is sent ("no_feature", "no_right"),
// nor with a name of other than 1 to 50 characters ("wrong_name"). None of them is kept in
// memory: the pages read them again after every change.
#include <QString>
#include <boost/json.hpp>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/api/command_args.h"
#include "ZelmoLib/connection/outcome.h"
#include "app_export.h"

namespace zelmo {

class Requests;
class AccountInfo;

class ZELMO_MODEL_EXPORT ProgramCommands {
 public:
  ProgramCommands(Requests& requests, const AccountInfo& account) : m_requests(requests), m_account(account) {}
  ProgramCommands(const ProgramCommands&) = delete;
  ProgramCommands& operator=(const ProgramCommands&) = delete;

  // An add is answered with the id of what it made, taken from the reply's record of it
  // ({id: record}; for a pattern, the first member, with the name sent); a reply without
  // one is refused as "bad_reply".

  // {"program", "pattern", "calendar"} as the controller keeps them.
  QCoro::Task<Outcome<boost::json::object>> getScheduleSettings();
  // A new program starts disabled; the list enables it.
  QCoro::Task<Outcome<QString>> addScheduleProgram(ScheduleProgram program);
  QCoro::Task<Sent> modifyScheduleProgram(QString programId, bool exec, ScheduleProgram program);
  QCoro::Task<Sent> deleteScheduleProgram(QString programId);
  QCoro::Task<Sent> enableScheduleProgram(QString programId, bool enable);
  QCoro::Task<Outcome<QString>> addActions(SchedulePattern pattern);
  QCoro::Task<Sent> modifyActions(QString patternId, SchedulePattern pattern);
  QCoro::Task<Sent> deleteActions(QString patternId);
  QCoro::Task<Outcome<QString>> addCalendar(ScheduleCalendar calendar);
  QCoro::Task<Sent> modifyCalendar(QString calendarId, ScheduleCalendar calendar);
  QCoro::Task<Sent> deleteCalendar(QString calendarId);

  // Every program's "action" pairs come back as a map target -> entry.
  QCoro::Task<Outcome<boost::json::object>> getInterlockSettings();
  QCoro::Task<Outcome<QString>> addInterlockProgram(InterlockProgram program);
  QCoro::Task<Sent> modifyInterlockProgram(QString programId, InterlockProgram program);
  QCoro::Task<Sent> deleteInterlockProgram(QString programId);
  QCoro::Task<Sent> enableInterlockProgram(QString programId, bool enable);

  QCoro::Task<Outcome<boost::json::object>> getEmergencyStopSettings();
  QCoro::Task<Outcome<QString>> addEmergencyStopProgram(EmergencyStopProgram program);
  QCoro::Task<Sent> modifyEmergencyStopProgram(QString programId, bool exec, EmergencyStopProgram program);
  QCoro::Task<Sent> deleteEmergencyStopProgram(QString programId);
  QCoro::Task<Sent> enableEmergencyStopProgram(QString programId, bool enable);

  QCoro::Task<Outcome<boost::json::object>> getChangeOverSettings();
  QCoro::Task<Outcome<QString>> addChangeOverProgram(ChangeoverProgram program);
  QCoro::Task<Sent> modifyChangeOverProgram(QString groupId, bool enable, ChangeoverProgram program);
  QCoro::Task<Sent> deleteChangeOverProgram(QString groupId);
  QCoro::Task<Sent> enableChangeOverProgram(QString groupId, bool enable);

 private:
  // Why a request of the family `feature` may not go out; empty when it may.
  QString refusedBeforeSending(const QString& feature) const;
  QString refusedBeforeSending(const QString& feature, const QString& name) const;
  // `message` sent unless `why` says why not.
  QCoro::Task<Outcome<boost::json::object>> read(QString why, boost::json::array message);
  // `idOf` finds the new id in the reply (by default the key of its one record).
  using IdOf = std::function<std::optional<QString>(const boost::json::object&)>;
  QCoro::Task<Outcome<QString>> add(QString why, boost::json::array message, IdOf idOf = {});
  QCoro::Task<Sent> change(QString why, boost::json::array message);

  Requests& m_requests;
  const AccountInfo& m_account;
};

}  // namespace zelmo
