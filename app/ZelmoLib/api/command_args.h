#pragma once
// Argument structs of the commands that carry several values of one type, and the rule for
// the names they carry. Callers fill them with designated initialisers, so that a name and an
// icon, or a name and a password, cannot trade places unnoticed.
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <cstdint>
#include <optional>

#include "app_export.h"

namespace zelmo {

// Names of groups, scenes, programs, patterns, calendars and accounts must have 1 to 50
// characters; other names are refused without sending.
ZELMO_MODEL_EXPORT bool isValidName(const QString& name);

// One account of "add_account" / "modify_account". An empty optional is sent as null on
// add; on modify it is left out (except "class", which is always sent, and the password,
// which is only sent when given).
struct AccountFields {
  QString name{};
  std::optional<QString> passwd{};
  std::optional<QString> accountClass{};  // "class": "Admin" or "User"
  std::optional<bool> spProh{};
  std::optional<bool> modeProh{};
  std::optional<boost::json::object> points{};  // point id -> bool
  std::optional<boost::json::object> sites{};   // site id -> bool (multi-site manager)
  std::optional<bool> notify{};
  std::optional<bool> mailAlert{};
  QStringList mailAddr{};
  std::optional<QString> lang{};
  std::optional<bool> userReg{};  // "user_reg" of a new account; granted when unset
};

// The own account's name and its new password.
struct PasswordChange {
  QString name{};
  QString passwd{};
};

// The favourite point, group and scene ids of an account.
struct FavoriteLists {
  QStringList device{};
  QStringList group{};
  QStringList scene{};
};

// A group as "add" and "modify" send it; an empty target is sent as null.
struct GroupDefinition {
  QString name{};
  QString icon{};
  QStringList mp{};
  std::optional<QString> tempTarg{};
  std::optional<QString> valueTarg{};
};

// A new scene; the controller records its owner.
struct SceneDefinition {
  QString name{};
  QString icon{};
  boost::json::object action{};  // point id -> action entry
};

// A changed scene, with the owner it was read with.
struct SceneChange {
  QString name{};
  QString icon{};
  QString owner{};
  boost::json::object action{};
};

// A schedule program; its "exec" flag is false when added and passed on modify.
struct ScheduleProgram {
  QString name{};
  QStringList target{};
  boost::json::object action{};  // pattern id -> {"exec_dow", "exec_cal"}
};

// A day pattern: its timed actions by "HH:MM".
struct SchedulePattern {
  QString name{};
  boost::json::object action{};
};

// A calendar with its day rules by date and by weekday.
struct ScheduleCalendar {
  QString name{};
  boost::json::value date{};
  boost::json::value dow{};
};

// An interlock program; `action` maps target id -> action entry (sent as pairs).
struct InterlockProgram {
  QString name{};
  bool exec = false;
  QString execCondition{};  // "all", "one" or a count as text
  std::int64_t duration = 0;
  boost::json::array condition{};
  boost::json::object action{};
};

// An emergency-stop program; its "exec" flag is false when added and passed on modify.
struct EmergencyStopProgram {
  QString name{};
  QString trigger{};
  QStringList target{};
};

// A changeover group; its "enable" flag is false when added and passed on modify.
struct ChangeoverProgram {
  QString name{};
  QString mode{};  // "fix" or "vote"
  QStringList points{};
  std::optional<QString> target{};
  bool heatOverride = false;
  boost::json::object weight{};  // point id -> integer weight
};

}  // namespace zelmo
