#pragma once
// The timed action entry of a day pattern: the attribute keys in the order the timed editor
// writes them, with their value form and the editor's default, range and step; the edit
// state of one entry (value holders shared with the scene and interlock editors'
// `ActionState`, an include holder per key), and the putting of an entry into a pattern's
// "action" map under its "HH:MM" time key.
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <memory>
#include <optional>
#include <vector>

#include "ZelmoLib/observable.h"
#include "ZelmoWidget/scenes/action_state.h"
#include "app_export.h"

namespace zelmo {

class ZelmoController;

struct ZELMO_KIT_EXPORT TimedKey {
  enum class Form {
    OnOff,    // "on" / "off"
    Flag,     // true / false
    Number,   // a double, °C or %
    Setback,  // a double in °C, or "--" with setback off
    Option,   // one of `options`
    Execute,  // true, or absent
    Level,    // a whole number
  };
  QString key;
  Form form;
  QString defaultText = {};  // OnOff "off", Option its first choice, Level "0"
  bool defaultFlag = false;
  double defaultNumber = 0;
  double min = 0;
  double max = 0;
  double step = 1;
  QStringList options = {};
  QString iconKind = {};  // the icon-table kind of an Option key

  // The keys in writing order.
  static const std::vector<TimedKey>& all();
  static const TimedKey* find(const QString& key);
  // The "sp" range: -10 to 65 when the controller has a "Chiller" point, else 16 to 32.
  static std::pair<double, double> spRange(bool chiller);
  // Whether any point of the connection's point list has the type "Chiller" (none: false).
  static bool siteHasChiller(const ZelmoController* c);
};

class ZELMO_KIT_EXPORT TimedEntry {
 public:
  // The entry stored under the time being edited, or an empty one for a new time.
  explicit TimedEntry(boost::json::object entry = {});

  // Value holders of "stat", "off_timer", "sp", "hum_sp", "sb_csp"/"sb_hsp" (with their setback
  // holders), "fanstep", "mode", "apu_mode", "vmode", "vamount" and "av".
  ActionState values;
  // Values of the keys `ActionState` keeps no single holder for.
  Observable<bool> notify{false};
  Observable<bool> ropProh{false};
  Observable<bool> rspProh{false};
  Observable<bool> rmodeProh{false};
  Observable<bool> rfanProh{false};
  Observable<bool> enable{false};
  // "exec": include switch and value at once.
  Observable<bool> exec{false};

  // The include holder of a key of the table ("exec" gives its one switch).
  Observable<bool>& include(const QString& key);
  // The boolean value holder of an OnOff or Flag key; none for other keys.
  Observable<bool>* flag(const QString& key);

  // The entry for the holders now: included keys in table order, then the loaded members
  // the table does not know, unchanged; none when "av" is included and not a whole number.
  std::optional<boost::json::object> entry() const;

  // A whole number within `kPointValueRange`, as the level field holds it (`readFieldNumber`).
  static std::optional<std::int64_t> levelOf(const QString& text);
  // Puts `entry` under `time`, removing `oldTime` first when the entry moved; replaces
  // whatever `time` held.
  static void put(boost::json::object& actions, const QString& oldTime, const QString& time, boost::json::object entry);

 private:
  boost::json::object m_loaded;
  std::vector<std::pair<QString, std::unique_ptr<Observable<bool>>>> m_include;
};

}  // namespace zelmo
