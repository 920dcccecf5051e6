/*
 * Loads a timed entry into observable values for editing and builds the entry again from them. One
 * table of keys drives both directions: the constructor goes through it to fill values and include
 * switches, and entry() goes through it to write what is included. Some holders live in `values`,
 * the others in TimedEntry itself, and include() and flag() hide that difference. The entry as
 * loaded is kept beside them, so that members the editor cannot show survive an edit.
 */
#include "ZelmoWidget/schedules/timed_entry.h"

#include <cmath>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/words/number_field.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

using F = TimedKey::Form;

// Keys whose value holder lives in `ActionState`.
bool actionStateKey(const QString& key) {
  // Decides where include() looks: in `values` for these keys, in m_include for the others except
  // exec.
  static const QStringList keys = {"stat",     "off_timer", "sp",     "csp",    "hsp",   "fanstep", "mode",
                                   "apu_mode", "hum_sp",    "sb_csp", "sb_hsp", "vmode", "vamount", "av"};
  return keys.contains(key);
}

// A cooling or heating set point, which the editor shows only where an entry stores it.
bool modeSetPointKey(const QString& key) { return key == QLatin1String("csp") || key == QLatin1String("hsp"); }

// A member stored as null counts as absent, so a flag stored that way starts out not included.
const bj::value* present(const bj::object& entry, const QString& key) {
  const bj::value* v = entry.if_contains(json::toStd(key));
  return v && !v->is_null() ? v : nullptr;
}

}  // namespace

// The order of the rows is the order in which entry() writes the keys, and so the order of the
// tile's items. The table is built on the first call and lives until the program ends, so pointers
// from find() stay valid.
const std::vector<TimedKey>& TimedKey::all() {
  static const std::vector<TimedKey> keys = {
      {.key = "stat", .form = F::OnOff, .defaultText = "off"},
      {.key = "off_timer", .form = F::OnOff, .defaultText = "off"},
      {.key = "notify", .form = F::Flag},
      {.key = "sp", .form = F::Number, .defaultNumber = 24.0, .min = 16, .max = 32, .step = 0.5},
      // A cooling or heating set point an entry stores: shown and kept, not offered anew.
      {.key = "csp", .form = F::Number, .defaultNumber = 24.0, .min = 16, .max = 32, .step = 0.5},
      {.key = "hsp", .form = F::Number, .defaultNumber = 20.0, .min = 16, .max = 32, .step = 0.5},
      {.key = "fanstep",
       .form = F::Option,
       .defaultText = "L",
       .options = {"L", "M", "H", "A", "Q"},
       .iconKind = "fanstep3"},
      {.key = "mode", .form = F::Option, .defaultText = "C", .options = {"C", "H", "F", "D", "A"}, .iconKind = "mode"},
      {.key = "apu_mode",
       .form = F::Option,
       .defaultText = "MA",
       .options = {"MA", "AA", "ECO", "PET", "CRC"},
       .iconKind = "apu_mode"},
      {.key = "hum_sp", .form = F::Number, .defaultNumber = 50.0, .min = 30, .max = 80, .step = 1},
      {.key = "sb_csp", .form = F::Setback, .defaultNumber = 28.0, .min = 24, .max = 35, .step = 1},
      {.key = "sb_hsp", .form = F::Setback, .defaultNumber = 18.0, .min = 12, .max = 20, .step = 1},
      {.key = "rop_proh", .form = F::Flag},
      {.key = "rmode_proh", .form = F::Flag},
      {.key = "rfan_proh", .form = F::Flag},
      {.key = "rsp_proh", .form = F::Flag},
      {.key = "exec", .form = F::Execute},
      {.key = "enable", .form = F::Flag},
      {.key = "vmode", .form = F::Option, .defaultText = "A", .options = {"A", "HX", "S"}, .iconKind = "vmode"},
      {.key = "vamount", .form = F::Option, .defaultText = "L", .options = {"L", "H"}, .iconKind = "vamount"},
      {.key = "av", .form = F::Level, .defaultText = "0"},
  };
  return keys;
}

// Null means that the key is not in the table. entry() relies on this to pick out the members it
// has to carry over unchanged.
const TimedKey* TimedKey::find(const QString& key) {
  for (const TimedKey& k : all())
    if (k.key == key) return &k;
  return nullptr;
}

// Without a chiller the range equals the limits of the "sp" row in the table; with one it is wider
// at both ends.
std::pair<double, double> TimedKey::spRange(bool chiller) {
  return chiller ? std::pair{-10.0, 65.0} : std::pair{16.0, 32.0};
}

// One chiller among the points is enough. Points without data or without a type are passed over,
// and no controller means no chiller.
bool TimedKey::siteHasChiller(const ZelmoController* c) {
  if (!c) return false;
  for (const QString& id : c->model().pointIdList())
    if (const auto info = c->model().pointData(id); info && json::stringOr(*info, "type") == QLatin1String("Chiller"))
      return true;
  return false;
}

// `values` must be declared before m_loaded in the class: members are initialised in that order,
// and `entry` is moved from once m_loaded has taken it.
TimedEntry::TimedEntry(bj::object entry) : values(entry), m_loaded(std::move(entry)) {
  // The defaults of the timed editor where they differ from the action editors'.
  values.av.set(QStringLiteral("0"));
  const QStringList storedSetPoints = values.storedModeSetPoints();
  for (const TimedKey& k : TimedKey::all()) {
    if (modeSetPointKey(k.key)) {
      // Only one stored as a number has a row; another stays as stored.
      if (storedSetPoints.contains(k.key)) values.addInclude(k.key);
      continue;
    }
    if (actionStateKey(k.key)) {
      values.addInclude(k.key);
      continue;
    }
    const bj::value* v = present(m_loaded, k.key);
    // This key has no include switch. False and absent mean the same, and entry() leaves the key
    // out for both.
    if (k.form == TimedKey::Form::Execute) {
      exec.set(v && json::asBool(*v).value_or(false));
      continue;
    }
    // A stored value that does not read as a boolean becomes false, yet its key still counts as
    // included below. An absent key leaves the holder at its default.
    if (Observable<bool>* value = flag(k.key); value && v) value->set(json::asBool(*v).value_or(false));
    m_include.emplace_back(k.key, std::make_unique<Observable<bool>>(v != nullptr));
  }
}

// Finds the switch that says whether `key` is written; for exec that is its value itself. The
// holders in m_include are allocated one by one, so a returned reference stays valid when the list
// grows.
Observable<bool>& TimedEntry::include(const QString& key) {
  if (key == QLatin1String("exec")) return exec;
  if (actionStateKey(key)) return values.addInclude(key);
  for (auto& [k, holder] : m_include)
    if (k == key) return *holder;
  // Not a key of the table: a holder of its own that nothing reads.
  m_include.emplace_back(key, std::make_unique<Observable<bool>>(false));
  return *m_include.back().second;
}

// Null for a key without a boolean holder. entry() uses the result unchecked for the OnOff and
// Flag forms, so each table row of those forms needs a branch here.
Observable<bool>* TimedEntry::flag(const QString& key) {
  if (key == QLatin1String("stat")) return &values.stat;
  if (key == QLatin1String("off_timer")) return &values.offTimer;
  if (key == QLatin1String("notify")) return &notify;
  if (key == QLatin1String("rop_proh")) return &ropProh;
  if (key == QLatin1String("rsp_proh")) return &rspProh;
  if (key == QLatin1String("rmode_proh")) return &rmodeProh;
  if (key == QLatin1String("rfan_proh")) return &rfanProh;
  if (key == QLatin1String("enable")) return &enable;
  return nullptr;
}

std::optional<std::int64_t> TimedEntry::levelOf(const QString& text) {
  const FieldNumber n = readFieldNumber(text, kPointValueRange);
  // Only whole numbers pass: 12.5 is cut to 12, which differs, so it gives nothing.
  if (!n.isNumber() || n.value != std::trunc(n.value)) return std::nullopt;
  return std::int64_t(n.value);
}

// Builds a new object: included keys in table order, then loaded members that the table lacks.
// With {"x1": 5, "notify": true} loaded, exec switched on and nothing else included, the result is
// {"notify": true, "exec": true, "x1": 5}. When an included "av" is not a whole number there is no
// result at all, rather than an entry without it.
std::optional<bj::object> TimedEntry::entry() const {
  // include() and flag() are not const because they hand out changeable holders. The values are
  // only read here.
  auto* self = const_cast<TimedEntry*>(this);
  bj::object out;
  for (const TimedKey& k : TimedKey::all()) {
    const std::string key = json::toStd(k.key);
    if (k.form == TimedKey::Form::Execute) {
      if (exec.value()) out[key] = true;
      continue;
    }
    // A set point without a row keeps its stored value. This has to come before include() below,
    // which would call addInclude for the key.
    if (modeSetPointKey(k.key) && !values.include(k.key)) {
      if (const bj::value* v = present(m_loaded, k.key)) out[key] = *v;
      continue;
    }
    if (!self->include(k.key).value()) continue;
    switch (k.form) {
      case TimedKey::Form::OnOff:
        out[key] = self->flag(k.key)->value() ? "on" : "off";
        break;
      case TimedKey::Form::Flag:
        out[key] = self->flag(k.key)->value();
        break;
      case TimedKey::Form::Number:
        // The last arm takes whatever key is left, here and in the options below. A new number or
        // option row needs its own arm, or it would be written with the value of humSp or vamount.
        out[key] = k.key == QLatin1String("sp")    ? values.sp.value()
                   : k.key == QLatin1String("csp") ? values.csp.value()
                   : k.key == QLatin1String("hsp") ? values.hsp.value()
                                                   : values.humSp.value();
        break;
      case TimedKey::Form::Setback: {
        const bool cooling = k.key == QLatin1String("sb_csp");
        const bool on = cooling ? values.sbCspOn.value() : values.sbHspOn.value();
        // Switched off is stored as "--"; leaving the key out is what the include switch does.
        out[key] = on ? bj::value(cooling ? values.sbCsp.value() : values.sbHsp.value()) : bj::value("--");
        break;
      }
      case TimedKey::Form::Option: {
        const Observable<QString>* holder = k.key == QLatin1String("fanstep")    ? &values.fanstep
                                            : k.key == QLatin1String("mode")     ? &values.mode
                                            : k.key == QLatin1String("apu_mode") ? &values.apuMode
                                            : k.key == QLatin1String("vmode")    ? &values.vmode
                                                                                 : &values.vamount;
        out[key] = json::fromQ(holder->value());
        break;
      }
      case TimedKey::Form::Level: {
        const auto n = levelOf(values.av.value());
        if (!n) return std::nullopt;
        out[key] = *n;
        break;
      }
      case TimedKey::Form::Execute:
        break;
    }
  }
  // Members this editor does not know (a colour, keys of newer controllers) stay.
  for (const auto& member : m_loaded)
    if (!TimedKey::find(json::toQ(member.key())) && !out.contains(member.key())) out[member.key()] = member.value();
  return out;
}

void TimedEntry::put(bj::object& actions, const QString& oldTime, const QString& time, bj::object entry) {
  // Moving an entry from 08:00 to 09:00 removes the old key first. stable_erase keeps the other
  // times in order, where a plain erase would move the last one into the gap. An empty `oldTime`
  // means a new entry, and an entry already stored at `time` is replaced.
  if (!oldTime.isEmpty() && oldTime != time) actions.stable_erase(json::toStd(oldTime));
  actions[json::toStd(time)] = std::move(entry);
}

}  // namespace zelmo
