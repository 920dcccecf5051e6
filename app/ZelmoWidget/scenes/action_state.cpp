/*
 * Turns a JSON action entry into value holders for an editor and back into an entry. The
 * constructor only stores the entry; addInclude() then loads one attribute into its holder and
 * makes an include holder that is on when the entry has it, and setExecuteKey() does the like for
 * the execute flag. actions() lays the included values over the loaded entry, which itself stays
 * unchanged. An attribute for which addInclude() was not called is not managed and passes through
 * as stored. The remote-controller prohibitions are one key to the editor but up to four in the
 * entry, and wireKeys() translates between them.
 */
#include "ZelmoWidget/scenes/action_state.h"

#include <cmath>

#include "ZelmoLib/json_util.h"
#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/words/number_field.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

// The order is fixed: item i of rcProh is stored under key i, and the one-item forms use the
// first.
const QStringList kRcKeys = {QStringLiteral("rop_proh"), QStringLiteral("rsp_proh"), QStringLiteral("rmode_proh"),
                             QStringLiteral("rfan_proh")};

// The entry's member, none when absent or null.
const bj::value* present(const bj::object& entry, const QString& key) {
  // A null member counts as absent, so {"sp": null} leaves the include holder of "sp" off.
  const bj::value* v = entry.if_contains(json::toStd(key));
  return v && !v->is_null() ? v : nullptr;
}

std::optional<double> numberOf(const bj::value& v) {
  if (auto n = json::asNumber(v)) return n;
  if (auto s = json::asString(v)) {
    bool ok = false;
    const double d = s->toDouble(&ok);
    if (ok && std::isfinite(d)) return d;
  }
  return std::nullopt;
}

QString textOf(const bj::value& v) {
  if (auto s = json::asString(v)) return *s;
  return json::writeQ(v);
}

}  // namespace

ActionState::ActionState(bj::object entry) : m_entry(std::move(entry)) {}

std::optional<double> ActionState::avNumber(const QString& text) {
  const FieldNumber n = readFieldNumber(text, kPointValueRange);
  return n.isNumber() ? std::optional(n.value) : std::nullopt;
}

QStringList ActionState::wireKeys(const QString& key) const {
  // As many keys as rcProh has items now. With a single item only "rop_proh" is managed, and the
  // other three stay in the entry as stored.
  if (key == QLatin1String("rc_proh")) return kRcKeys.mid(0, rcProh.value().size());
  if (key == QLatin1String("rc_proh_hrv")) return {kRcKeys[0]};
  return {key};
}

// The returned reference stays valid while more keys are added, since the vector moves the
// pointers and not the holders.
Observable<bool>& ActionState::addInclude(const QString& key, int rcItems) {
  for (auto& [k, holder] : m_include) {
    if (k != key) continue;
    // The four-item prohibition stays in force once one target brought it.
    if (key == QLatin1String("rc_proh") && rcItems > rcProh.value().size()) {
      // Going from one item to four reads all of them from the entry again and works out the
      // include state anew, so what was edited before is replaced. A later call with fewer items
      // changes nothing.
      load(key, rcItems);
      bool on = false;
      for (const QString& wire : wireKeys(key)) on = on || present(m_entry, wire);
      holder->set(on);
    }
    return *holder;
  }
  // Loading comes first because it sets the length of rcProh, from which wireKeys() tells how many
  // keys to look for.
  load(key, rcItems);
  bool on = false;
  for (const QString& wire : wireKeys(key)) on = on || present(m_entry, wire);
  m_include.emplace_back(key, std::make_unique<Observable<bool>>(on));
  return *m_include.back().second;
}

// For numbers and texts, a missing member or one of the wrong type leaves the holder's default.
// The on/off flags and the prohibitions are set to off instead.
void ActionState::load(const QString& key, int rcItems) {
  const bj::value* v = present(m_entry, key);
  auto flag = [&](Observable<bool>& h) { h.set(v && json::asString(*v) == QStringLiteral("on")); };
  auto number = [&](Observable<double>& h) {
    if (v)
      if (auto n = numberOf(*v)) h.set(*n);
  };
  auto text = [&](Observable<QString>& h) {
    if (v)
      if (auto s = json::asString(*v)) h.set(*s);
  };
  // The text "--" means that the setback is off; the holder then keeps its number, ready for when
  // it is switched on. A number sets both holders, and other content changes neither.
  auto setback = [&](Observable<double>& h, Observable<bool>& on) {
    if (!v) return;
    if (json::asString(*v) == QStringLiteral("--")) {
      on.set(false);
    } else if (auto n = numberOf(*v)) {
      h.set(*n);
      on.set(true);
    }
  };
  if (key == QLatin1String("stat"))
    flag(stat);
  else if (key == QLatin1String("off_timer"))
    flag(offTimer);
  else if (key == QLatin1String("sp"))
    number(sp);
  else if (key == QLatin1String("csp"))
    number(csp);
  else if (key == QLatin1String("hsp"))
    number(hsp);
  else if (key == QLatin1String("hum_sp"))
    number(humSp);
  else if (key == QLatin1String("mode"))
    text(mode);
  else if (key == QLatin1String("fanstep"))
    text(fanstep);
  else if (key == QLatin1String("apu_mode"))
    text(apuMode);
  else if (key == QLatin1String("vmode"))
    text(vmode);
  else if (key == QLatin1String("vamount"))
    text(vamount);
  else if (key == QLatin1String("shutter"))
    text(shutter);
  else if (key == QLatin1String("lock"))
    text(lock);
  else if (key == QLatin1String("sb_csp"))
    setback(sbCsp, sbCspOn);
  else if (key == QLatin1String("sb_hsp"))
    setback(sbHsp, sbHspOn);
  else if (key == QLatin1String("av")) {
    if (v) av.set(textOf(*v));
  } else if (key == QLatin1String("rgbw")) {
    // Only values that fit 32 unsigned bits are converted; a negative or larger one leaves the
    // colour as it was.
    if (v)
      if (auto n = json::asInt(*v); n && *n >= 0 && *n <= 0xFFFFFFFFLL) rgbw.set(ZelmoStyle::convRgbw(quint32(*n)));
  } else if (key == QLatin1String("rc_proh") || key == QLatin1String("rc_proh_hrv")) {
    const int count = key == QLatin1String("rc_proh") ? rcItems : 1;
    QList<bool> items;
    // The list gets exactly `count` items, with false for a missing key, so its length can be
    // relied on by wireKeys().
    for (int i = 0; i < count; ++i) {
      const bj::value* item = present(m_entry, kRcKeys[i]);
      items.append(item && json::asBool(*item).value_or(false));
    }
    rcProh.set(items);
  }
}

void ActionState::setExecuteKey(const QString& wireKey) {
  m_executeKey = wireKey;
  const bj::value* v = present(m_entry, wireKey);
  // A missing flag or one that is no boolean counts as true, and actions() writes it out from then
  // on.
  execute.set(v ? json::asBool(*v).value_or(true) : true);
}

Observable<bool>* ActionState::include(const QString& key) const {
  for (const auto& [k, holder] : m_include)
    if (k == key) return holder.get();
  return nullptr;
}

QStringList ActionState::storedModeSetPoints() const {
  QStringList keys;
  // One that is no number is not shown as one: it stays as stored.
  for (const char* key : {"csp", "hsp"})
    if (const bj::value* v = present(m_entry, QLatin1String(key)); v && numberOf(*v)) keys.append(QLatin1String(key));
  return keys;
}

QStringList ActionState::includeKeys() const {
  QStringList keys;
  for (const auto& entry : m_include) keys.append(entry.first);
  return keys;
}

QString ActionState::valueProblem() const {
  const Observable<bool>* on = include(QStringLiteral("av"));
  // An excluded value isn't written, so its text can't be a problem, whatever it holds.
  if (!on || !on->value()) return {};
  const FieldNumber n = readFieldNumber(av.value(), kPointValueRange);
  if (n.isNumber()) return {};
  return n.message.isEmpty() ? displayLocale().getWord(QStringLiteral("invalid_input")) : n.message;
}

bj::object ActionState::actions() const {
  bj::object computed;
  auto put = [&](const QString& key, bj::value v) { computed[json::toStd(key)] = std::move(v); };
  auto onOff = [](bool b) { return bj::value(b ? "on" : "off"); };
  QStringList managed;
  for (const auto& [key, holder] : m_include) {
    // The keys are noted before the include test: an excluded attribute has to count as managed,
    // or the loop over the loaded entry would copy its old value back.
    managed += wireKeys(key);
    if (!holder->value()) continue;
    if (key == QLatin1String("stat"))
      put(key, onOff(stat.value()));
    else if (key == QLatin1String("off_timer"))
      put(key, onOff(offTimer.value()));
    else if (key == QLatin1String("sp"))
      put(key, sp.value());
    else if (key == QLatin1String("csp"))
      put(key, csp.value());
    else if (key == QLatin1String("hsp"))
      put(key, hsp.value());
    else if (key == QLatin1String("hum_sp"))
      put(key, humSp.value());
    else if (key == QLatin1String("sb_csp"))
      put(key, sbCspOn.value() ? bj::value(sbCsp.value()) : bj::value("--"));
    else if (key == QLatin1String("sb_hsp"))
      put(key, sbHspOn.value() ? bj::value(sbHsp.value()) : bj::value("--"));
    else if (key == QLatin1String("mode"))
      put(key, json::fromQ(mode.value()));
    else if (key == QLatin1String("apu_mode"))
      put(key, json::fromQ(apuMode.value()));
    else if (key == QLatin1String("fanstep"))
      put(key, json::fromQ(fanstep.value()));
    else if (key == QLatin1String("vmode"))
      put(key, json::fromQ(vmode.value()));
    else if (key == QLatin1String("vamount"))
      put(key, json::fromQ(vamount.value()));
    else if (key == QLatin1String("shutter"))
      put(key, json::fromQ(shutter.value()));
    else if (key == QLatin1String("lock"))
      put(key, json::fromQ(lock.value()));
    else if (key == QLatin1String("av")) {
      // A text that is no number writes nothing, and the stored value goes as well because "av" is
      // managed. valueProblem() lets a caller find this out before writing.
      if (auto n = avNumber(av.value())) put(key, *n);
    } else if (key == QLatin1String("rgbw")) {
      // Written as 64 bits because load() accepts values up to 0xFFFFFFFF, more than a signed
      // 32-bit integer holds.
      put(key, std::int64_t(ZelmoStyle::reverseRgbw(rgbw.value())));
    } else if (key == QLatin1String("rc_proh") || key == QLatin1String("rc_proh_hrv")) {
      const QList<bool> items = rcProh.value();
      const QStringList keys = wireKeys(key);
      // Both limits are needed: "rc_proh_hrv" has one key even when the list still has its four
      // default items.
      for (int i = 0; i < keys.size() && i < items.size(); ++i) put(keys[i], items[i]);
    }
  }
  if (!m_executeKey.isEmpty()) {
    managed += m_executeKey;
    put(m_executeKey, execute.value());
  }
  // The loaded members keep their places: an attribute still included takes its new value
  // there, one excluded goes, and a member no holder stands for stays as it was. Attributes
  // newly included follow in include order.
  bj::object out;
  // With {"sp": 22, "x": 1, "mode": "C"} loaded, "sp" on at 24, "mode" off and "stat" newly on,
  // this loop gives {"sp": 24, "x": 1}, and the next one appends "stat".
  for (const auto& member : m_entry) {
    const QString key = json::toQ(member.key());
    if (const bj::value* v = computed.if_contains(member.key()))
      out[member.key()] = *v;
    else if (!managed.contains(key))
      out[member.key()] = member.value();
  }
  for (const auto& member : computed)
    if (!out.contains(member.key())) out[member.key()] = member.value();
  return out;
}

void ActionState::dropSingleProhibitions(bj::object& entry) {
  // stable_erase() keeps the order of the remaining members, where a plain erase() would move the
  // last one into the gap.
  for (const char* k : {"rsp_proh", "rmode_proh", "rfan_proh"}) entry.stable_erase(k);
}

}  // namespace zelmo
