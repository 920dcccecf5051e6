/*
 * Edits one action that applies to several targets at once. The constructor turns the targets into
 * items and registers the includes their types need in a single action state. On build,
 * makeRowKeys() merges what the items offer into one list without duplicates, and each key becomes
 * a row bound to that shared state, so one control stands for every target that has the attribute.
 * Where a row needs parameters, they come from the last item of a fitting type, or are worked out
 * over the items, as for set-point bounds. Row keys such as "onoff" differ from the state's
 * attribute keys such as "stat", and build() maps one to the other.
 */
#include "ZelmoWidget/scenes/operation_screen_2.h"

#include <algorithm>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoWidget/scenes/operation_panel.h"
#include "ZelmoWidget/scenes/operation_screen.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

// A point without the capability map, or without "S" in it, counts as 0 steps, which fails the
// "more than 1" tests in makeRowKeys().
int fanSteps(const bj::object& point) {
  const bj::object* fan = json::getObject(point, "fanstep_cap");
  return fan ? int(json::getInt(*fan, "S").value_or(0)) : 0;
}

QString typeOf(const bj::object& item) { return json::stringOr(item, "type"); }

}  // namespace

// Items keep the order of the targets, and both the row order and last() depend on that. Targets
// known by their id prefix are handled without the controller; the others need its point data.
OperationScreen2::OperationScreen2(ZelmoController* controller, QStringList targets, int kind, bj::object entry,
                                   QWidget* parent)
    : ZelmoWidget(parent),
      m_controller(controller),
      m_targets(std::move(targets)),
      m_kind(kind),
      m_state(std::move(entry)) {
  ZelmoController* c = m_controller;
  bool ac = false;
  for (const QString& id : m_targets) {
    if (id.startsWith(QLatin1String("scen")) || id.startsWith(QLatin1String("intl")) ||
        id.startsWith(QLatin1String("sched"))) {
      // These targets have no point data, so a small item is made whose type is the whole id. For
      // "scen12" the type is "scen12", which is why makeRowKeys() compares these types by prefix
      // and the others for equality.
      m_items.push_back(bj::object{{"type", json::toStd(id)}});
      m_state.setExecuteKey(id.startsWith(QLatin1String("scen")) ? QStringLiteral("exec") : QStringLiteral("enable"));
      continue;
    }
    bj::object info;
    if (c)
      if (auto p = c->model().pointData(id)) info = *p;
    // A target without point data adds neither an item nor an include, and so has no influence on
    // the rows.
    if (info.empty()) continue;
    // Read before info is moved into m_items on the next line; afterwards its content can't be
    // relied on.
    const QString type = typeOf(info);
    m_items.push_back(std::move(info));
    ac = ac || type == QLatin1String("Ac");
    const QStringList attrs = OperationScreen::attributesOf(type);
    // A cooling or heating set point the entry stores is kept as stored, and shown beside "sp".
    if (attrs.contains(QStringLiteral("sp")))
      for (const QString& key : m_state.storedModeSetPoints()) m_state.addInclude(key);
    for (const QString& key : attrs) {
      if (key == QLatin1String("rc_proh_hrv")) {
        // One prohibition holder for every target: four items as soon as an "Ac" is there.
        if (!ac) m_state.addInclude(QStringLiteral("rc_proh"), 1);
      } else {
        m_state.addInclude(key, key == QLatin1String("rc_proh") ? 4 : 1);
      }
    }
  }
  // Without a controller the header's defaults stand, and administrator rows stay hidden.
  if (c) {
    m_isAdmin = c->model().accountClass() == QLatin1String("Admin");
    m_allowSp = c->model().allowSpOp();
    m_allowMode = c->model().allowModeOp();
  }
}

// Searches from the back, so the position of the item decides and not the order of the types
// given. The pointer refers into m_items and holds only while that container is unchanged; null
// means no item has one of the types.
const bj::object* OperationScreen2::last(std::initializer_list<const char*> types) const {
  for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
    for (const char* t : types)
      if (typeOf(*it) == QLatin1String(t)) return &*it;
  return nullptr;
}

// Gives the union of the rows the items offer, in the order they are first met: a "Switch"
// followed by a "Shutter" gives "onoff", then "offtimer" for an administrator, then "shutter".
// Stored cooling and heating set points are placed directly after "sp"; with "sp" at index 2 and
// both stored, they land at 3 and 4.
QStringList OperationScreen2::makeRowKeys() const {
  ZelmoController* c = m_controller;
  auto available = [c](const QString& word) { return c && c->model().isAvailable(word); };
  QStringList keys;
  // Adding is idempotent, so two targets with the same attribute share one row.
  auto add = [&keys](const QString& k) {
    if (!keys.contains(k)) keys.append(k);
  };
  for (const bj::object& item : m_items) {
    const QString type = typeOf(item);
    const bool ir = json::isTrue(item, "ir");
    const bool spCap = json::isTrue(item, "sp_cap");
    const bool rcCap = json::isTrue(item, "rc_proh_cap");
    auto onOffTimer = [&](bool timer) {
      add(QStringLiteral("onoff"));
      if (timer) add(QStringLiteral("offtimer"));
    };
    if (type.startsWith(QLatin1String("scen")))
      add(QStringLiteral("exec"));
    else if (type.startsWith(QLatin1String("intl")))
      add(QStringLiteral("intl"));
    else if (type.startsWith(QLatin1String("sched")))
      add(QStringLiteral("sched"));
    else if (type == QLatin1String("Switch"))
      onOffTimer(m_isAdmin);
    else if (type == QLatin1String("Level"))
      add(QStringLiteral("av"));
    else if (type == QLatin1String("LevelSw")) {
      onOffTimer(m_isAdmin);
      add(QStringLiteral("av"));
    } else if (type == QLatin1String("Rgbw")) {
      onOffTimer(m_isAdmin);
      add(QStringLiteral("rgbw"));
    } else if (type == QLatin1String("Shutter"))
      add(QStringLiteral("shutter"));
    else if (type == QLatin1String("Lock"))
      add(QStringLiteral("lock"));
    else if (type == QLatin1String("Dehumi")) {
      onOffTimer(m_isAdmin);
      add(QStringLiteral("humSp"));
      add(QStringLiteral("fanstep"));
    } else if (type == QLatin1String("Ac")) {
      // Leaving the timer out for an "ir" item doesn't remove it from the list: another item that
      // permits it still adds the row.
      onOffTimer(m_isAdmin && !ir);
      if (m_allowSp && spCap) add(QStringLiteral("sp"));
      if (m_allowMode && OperationPanel::anyCap(item, "mode_cap")) add(QStringLiteral("mode"));
      if (fanSteps(item) > 1 && !ir) add(QStringLiteral("fanstep"));
      if (m_isAdmin && spCap && available(QStringLiteral("setback")) && !ir) {
        add(QStringLiteral("sbCsp"));
        add(QStringLiteral("sbHsp"));
      }
      if (m_isAdmin && rcCap && available(QStringLiteral("rc_proh")))
        add(json::isTrue(item, "rc_sproh") ? QStringLiteral("rcOff") : QStringLiteral("rcProh"));
    } else if (type == QLatin1String("Chiller")) {
      onOffTimer(m_isAdmin);
      if (m_allowSp && spCap) add(QStringLiteral("sp"));
      if (m_allowMode && OperationPanel::anyCap(item, "mode_cap")) add(QStringLiteral("mode"));
    } else if (type == QLatin1String("Hrv")) {
      onOffTimer(m_isAdmin);
      add(QStringLiteral("vmode"));
      add(QStringLiteral("vamount"));
      if (m_isAdmin && rcCap && available(QStringLiteral("rc_proh"))) add(QStringLiteral("rcProhOnOff"));
    } else if (type == QLatin1String("Apu")) {
      onOffTimer(m_isAdmin);
      if (m_allowMode && OperationPanel::anyCap(item, "apu_mode_cap")) add(QStringLiteral("apu_mode"));
      if (fanSteps(item) > 1) add(QStringLiteral("fanstep"));
    }
  }
  // The four-box row already has a box for the operation, and both rows would be bound to the same
  // rc_proh include and list, so the single-box row gives way.
  if (keys.contains(QStringLiteral("rcProh"))) keys.removeAll(QStringLiteral("rcProhOnOff"));
  // Beside the set point, a cooling or heating set point the entry stores.
  if (qsizetype at = keys.indexOf(QStringLiteral("sp")); at >= 0)
    for (const QString& key : m_state.storedModeSetPoints()) keys.insert(++at, key);
  return keys;
}

// Narrows the range over the "Ac" items to what suits each of them in both cooling and heating.
// With cooling 18 to 30 and heating 16 to 28 the first gives 18 to 28; a second with 20 to 30 and
// 17 to 27 narrows it to 20 to 27. The step is the coarsest found and at least 0.5, so 0.5 and 1
// give 1.
std::optional<std::tuple<double, double, double>> OperationScreen2::spBounds() const {
  double step = 0.5;
  std::optional<double> low, high;
  for (const bj::object& item : m_items) {
    const QString type = typeOf(item);
    if (type != QLatin1String("Ac") && type != QLatin1String("Chiller")) continue;
    const bj::array* csp = json::getArray(item, "csp_range");
    const bj::array* hsp = json::getArray(item, "hsp_range");
    // An item lacking a complete pair of ranges is passed over and doesn't void the bounds found
    // from the others.
    if (!csp || !hsp || csp->size() < 2 || hsp->size() < 2) continue;
    const auto cLow = json::asNumber((*csp)[0]), cHigh = json::asNumber((*csp)[1]);
    const auto hLow = json::asNumber((*hsp)[0]), hHigh = json::asNumber((*hsp)[1]);
    if (!cLow || !cHigh || !hLow || !hHigh) continue;
    if (type == QLatin1String("Chiller")) {
      low = *cLow;
      high = *hHigh;
      continue;
    }
    step = std::max(step, json::getNumber(item, "sp_step").value_or(0));
    // value_or seeds the limit with the item's own value while none is set yet, so the first item
    // isn't compared with an arbitrary start.
    low = std::max({low.value_or(*cLow), *cLow, *hLow});
    high = std::min({high.value_or(*cHigh), *cHigh, *hHigh});
  }
  // No usable ranges means no bounds, and build() then leaves out the set-point rows.
  if (!low || !high) return std::nullopt;
  return std::make_tuple(*low, *high, step);
}

// Has two modes. With a nonzero m_kind the keys are fixed by the types present: L, M and H, then A
// if there is an "Ac" and Q if there is an "Apu". With zero they are those of the last fan-bearing
// item's icon map. An empty list makes build() drop the row.
QStringList OperationScreen2::fanKeys() const {
  if (m_kind != 0) {
    bool ac = false, apu = false;
    for (const bj::object& item : m_items) {
      ac = ac || typeOf(item) == QLatin1String("Ac");
      apu = apu || typeOf(item) == QLatin1String("Apu");
    }
    if (!ac && !apu) return {};
    QStringList keys = {QStringLiteral("L"), QStringLiteral("M"), QStringLiteral("H")};
    if (ac) keys.append(QStringLiteral("A"));
    if (apu) keys.append(QStringLiteral("Q"));
    return keys;
  }
  const bj::object* item = last({"Ac", "Dehumi", "Apu"});
  if (!item) return {};
  const bj::object* cap = json::getObject(*item, "fanstep_cap");
  const IconMap* kind = cap ? ZelmoIcons::getIconMap(QStringLiteral("fanstep%1").arg(fanSteps(*item))) : nullptr;
  if (!kind) return {};
  QStringList keys;
  // A and Q are kept only where the capability map sets them to true, a missing flag counting as
  // false; other keys of the icon map pass unchecked.
  for (const auto& [key, asset] : *kind) {
    if (key == QLatin1String("A") && !json::getBool(*cap, "A").value_or(false)) continue;
    if (key == QLatin1String("Q") && !json::getBool(*cap, "Q").value_or(false)) continue;
    keys.append(key);
  }
  return keys;
}

// Must choose by the same rule as fanKeys(), since the keys returned there are used with this icon
// kind. With m_kind zero and a last item of 4 steps, both use "fanstep4".
QString OperationScreen2::fanKind() const {
  if (m_kind != 0) return QStringLiteral("fanstep3");
  const bj::object* item = last({"Ac", "Dehumi", "Apu"});
  return QStringLiteral("fanstep%1").arg(item ? fanSteps(*item) : 0);
}

QWidget* OperationScreen2::build() {
  ZelmoWidget::build();
  ActionState& s = m_state;
  // The lookup is dereferenced unchecked, so it takes the attribute keys registered by the
  // constructor, not the row keys: "sb_csp", not "sbCsp".
  auto inc = [&s](const char* key) -> Observable<bool>& { return *s.include(QString::fromLatin1(key)); };
  QList<QWidget*> rows;
  m_rowKeys.clear();
  for (const QString& key : makeRowKeys()) {
    QWidget* row = nullptr;
    if (key == QLatin1String("onoff"))
      row = OperationPanel::onOff(inc("stat"), s.stat);
    else if (key == QLatin1String("offtimer"))
      row = OperationPanel::offTimer(inc("off_timer"), s.offTimer);
    else if (key == QLatin1String("sp") || key == QLatin1String("csp") || key == QLatin1String("hsp")) {
      // The three set-point rows differ in holder and include but share the bounds computed over
      // the items.
      Observable<double>& value = key == QLatin1String("csp") ? s.csp : key == QLatin1String("hsp") ? s.hsp : s.sp;
      if (auto b = spBounds())
        row =
            OperationPanel::spWithin(*s.include(key), value, {std::get<0>(*b), std::get<1>(*b), std::get<2>(*b)}, key);
    } else if (key == QLatin1String("mode")) {
      // One row serves all the targets, so a single item, the last of a fitting type, supplies its
      // parameters. The same holds for the other rows below that call last().
      if (const bj::object* item = last({"Ac", "Chiller"})) row = OperationPanel::mode(inc("mode"), s.mode, *item);
    } else if (key == QLatin1String("apu_mode")) {
      if (const bj::object* item = last({"Apu"})) row = OperationPanel::apuMode(inc("apu_mode"), s.apuMode, *item);
    } else if (key == QLatin1String("fanstep")) {
      if (const QStringList keys = fanKeys(); !keys.isEmpty())
        row = OperationPanel::fanSteps(inc("fanstep"), s.fanstep, fanKind(), keys);
    } else if (key == QLatin1String("sbCsp"))
      row = OperationPanel::sbCsp(inc("sb_csp"), s.sbCsp, s.sbCspOn);
    else if (key == QLatin1String("sbHsp"))
      row = OperationPanel::sbHsp(inc("sb_hsp"), s.sbHsp, s.sbHspOn);
    else if (key == QLatin1String("rcProh"))
      row = OperationPanel::rcProhAc(inc("rc_proh"), s.rcProh, "Ac");
    else if (key == QLatin1String("rcOff"))
      row = OperationPanel::rcProhAc(inc("rc_proh"), s.rcProh, "ACs");
    else if (key == QLatin1String("rcProhOnOff"))
      row = OperationPanel::rcProhHrv(inc("rc_proh"), s.rcProh);
    else if (key == QLatin1String("vmode")) {
      if (const bj::object* item = last({"Hrv"})) row = OperationPanel::vmode(inc("vmode"), s.vmode, *item);
    } else if (key == QLatin1String("vamount")) {
      if (const bj::object* item = last({"Hrv"})) row = OperationPanel::vamount(inc("vamount"), s.vamount, *item);
    } else if (key == QLatin1String("av")) {
      if (const bj::object* item = last({"Level", "LevelSw"})) row = OperationPanel::av(inc("av"), s.av, *item);
    } else if (key == QLatin1String("rgbw"))
      row = OperationPanel::rgbw(inc("rgbw"), s.rgbw);
    else if (key == QLatin1String("shutter"))
      row = OperationPanel::shutter(inc("shutter"), s.shutter);
    else if (key == QLatin1String("lock"))
      row = OperationPanel::lock(inc("lock"), s.lock);
    else if (key == QLatin1String("humSp")) {
      if (const bj::object* item = last({"Dehumi"})) row = OperationPanel::humiSp(inc("hum_sp"), s.humSp, *item);
    } else if (key == QLatin1String("exec"))
      row = OperationPanel::scene(s.execute);
    else if (key == QLatin1String("intl"))
      row = OperationPanel::enableLine(s.execute, QStringLiteral("interlock"));
    else if (key == QLatin1String("sched"))
      row = OperationPanel::enableLine(s.execute, QStringLiteral("schedule"));
    // A key whose row could not be made is left out of m_rowKeys too, so rowKeys() can be shorter
    // than the list from makeRowKeys() but matches the rows shown.
    if (!row) continue;
    rows.append(row);
    m_rowKeys.append(key);
  }
  return OperationPanel::scrollColumn(rows, 24, true);
}

}  // namespace zelmo
