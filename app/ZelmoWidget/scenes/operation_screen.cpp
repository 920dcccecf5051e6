/*
 * Edits the action of one target. The constructor reads the point data and the account's rights
 * through the controller, and registers an include switch in the action state for each attribute
 * of the point's type. Later build() asks createPanels() for the rows that the rights and the
 * point's capabilities permit. Rows are bound to the holders of that one state, so the finished
 * entry is read from the state and not from the widgets. The includes must exist before the rows
 * are made, because an attribute row is bound to its include by reference. A scene target gets the
 * execute line alone.
 */
#include "ZelmoWidget/scenes/operation_screen.h"

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoWidget/scenes/operation_panel.h"

namespace zelmo {

namespace bj = boost::json;

// The keys serve twice: the constructor registers an include for each, and createPanels() tests
// some of them before adding a row. A type missing from the table yields an empty list, so such a
// point gets no includes from here and no rows.
QStringList OperationScreen::attributesOf(const QString& type) {
  static const QHash<QString, QStringList> table = {
      {"Switch", {"stat", "off_timer"}},
      {"Level", {"av"}},
      {"LevelSw", {"stat", "off_timer", "av"}},
      {"Ac", {"stat", "off_timer", "sp", "mode", "fanstep", "sb_csp", "sb_hsp", "rc_proh"}},
      {"Chiller", {"stat", "off_timer", "sp", "mode"}},
      {"Hrv", {"stat", "off_timer", "vmode", "vamount", "rc_proh_hrv"}},
      {"Rgbw", {"stat", "off_timer", "rgbw"}},
      {"Shutter", {"shutter"}},
      {"Lock", {"lock"}},
      {"Dehumi", {"stat", "off_timer", "hum_sp", "fanstep"}},
      {"Apu", {"stat", "off_timer", "apu_mode", "fanstep"}},
  };
  return table.value(type);
}

OperationScreen::OperationScreen(ZelmoController* controller, QString targetId, bj::object entry, QWidget* parent)
    : ZelmoWidget(parent), m_controller(controller), m_target(std::move(targetId)), m_state(std::move(entry)) {
  ZelmoController* c = m_controller;
  if (m_target.startsWith(QLatin1String("scen"))) {
    m_state.setExecuteKey(QStringLiteral("exec"));
  } else {
    // Without a controller, or when the model has no data for the id, m_point stays an empty
    // object.
    if (c)
      if (auto info = c->model().pointData(m_target)) m_point = *info;
    const QStringList attrs = attributesOf(json::stringOr(m_point, "type"));
    // Includes are registered for the whole type, even where a right or capability later hides the
    // row, so createPanels() can look up an attribute of the type without testing for it.
    for (const QString& key : attrs) m_state.addInclude(key);
    // A cooling or heating set point the entry stores is kept as stored, and shown beside "sp".
    if (attrs.contains(QStringLiteral("sp")))
      for (const QString& key : m_state.storedModeSetPoints()) m_state.addInclude(key);
  }
  // Without a controller the defaults stand: not an administrator, but set point and mode
  // operation allowed.
  if (c) {
    m_isAdmin = c->model().accountClass() == QLatin1String("Admin");
    m_allowSp = c->model().allowSpOp();
    m_allowMode = c->model().allowModeOp();
  }
}

QList<QWidget*> OperationScreen::createPanels() {
  QList<QWidget*> rows;
  // Cleared first so that a second build doesn't append to the keys of the previous one.
  m_rowKeys.clear();
  if (!m_state.executeKey().isEmpty()) {
    rows.append(OperationPanel::scene(m_state.execute));
    m_rowKeys.append(QStringLiteral("exec"));
    return rows;
  }
  ZelmoController* c = m_controller;
  // Optional features count as unavailable when there is no controller.
  auto available = [c](const QString& word) { return c && c->model().isAvailable(word); };
  const QString type = json::stringOr(m_point, "type");
  const bool ir = json::isTrue(m_point, "ir");
  const bool spCap = json::isTrue(m_point, "sp_cap");
  const bool rcCap = json::isTrue(m_point, "rc_proh_cap");
  ActionState& s = m_state;
  // Dereferences the result of the lookup, so it may be asked only for keys the constructor has
  // registered.
  auto inc = [&s](const char* key) -> Observable<bool>& { return *s.include(QString::fromLatin1(key)); };
  // A builder returns null where the point cannot have the row. Skipping it here keeps rows and
  // m_rowKeys the same length and in the same order.
  auto add = [&](const char* key, QWidget* row) {
    if (!row) return;
    rows.append(row);
    m_rowKeys.append(QString::fromLatin1(key));
  };
  const QStringList attrs = attributesOf(type);
  if (attrs.contains("stat")) add("stat", OperationPanel::onOff(inc("stat"), s.stat));
  // The timer is kept for administrators, and an "Ac" point flagged "ir" doesn't get it even then.
  if (attrs.contains("off_timer") && m_isAdmin && !(type == QLatin1String("Ac") && ir))
    add("off_timer", OperationPanel::offTimer(inc("off_timer"), s.offTimer));
  if (type == QLatin1String("Level") || type == QLatin1String("LevelSw")) {
    add("av", OperationPanel::av(inc("av"), s.av, m_point));
  } else if (type == QLatin1String("Ac") || type == QLatin1String("Chiller")) {
    if (m_allowSp && spCap) {
      add("sp", OperationPanel::sp(inc("sp"), s.sp, m_point));
      // These includes were registered in the constructor from the same stored keys. Each row
      // writes its own holder, while the limits come from the same point as for "sp".
      for (const QString& key : s.storedModeSetPoints())
        add(key == QLatin1String("csp") ? "csp" : "hsp",
            OperationPanel::sp(*s.include(key), key == QLatin1String("csp") ? s.csp : s.hsp, m_point, key));
    }
    if (m_allowMode && OperationPanel::anyCap(m_point, "mode_cap"))
      add("mode", OperationPanel::mode(inc("mode"), s.mode, m_point));
    if (type == QLatin1String("Ac")) {
      const bj::object* fan = json::getObject(m_point, "fanstep_cap");
      // A fan row needs a choice: "S" of 1 or a missing "S" (taken as 0) gives none, 3 gives one.
      if (fan && json::getInt(*fan, "S").value_or(0) > 1)
        add("fanstep", OperationPanel::fanspeed(inc("fanstep"), s.fanstep, m_point));
      if (m_isAdmin && spCap && available(QStringLiteral("setback")) && !ir) {
        add("sb_csp", OperationPanel::sbCsp(inc("sb_csp"), s.sbCsp, s.sbCspOn));
        add("sb_hsp", OperationPanel::sbHsp(inc("sb_hsp"), s.sbHsp, s.sbHspOn));
      }
      if (m_isAdmin && rcCap && available(QStringLiteral("rc_proh")))
        add("rc_proh",
            OperationPanel::rcProhAc(inc("rc_proh"), s.rcProh,
                                     json::isTrue(m_point, "rc_sproh") ? QStringLiteral("ACs") : QStringLiteral("Ac")));
    }
  } else if (type == QLatin1String("Hrv")) {
    add("vmode", OperationPanel::vmode(inc("vmode"), s.vmode, m_point));
    add("vamount", OperationPanel::vamount(inc("vamount"), s.vamount, m_point));
    // The include has its own key here, but the values go into the same rcProh holder that the
    // "Ac" row uses.
    if (m_isAdmin && rcCap && available(QStringLiteral("rc_proh")))
      add("rc_proh_hrv", OperationPanel::rcProhHrv(inc("rc_proh_hrv"), s.rcProh));
  } else if (type == QLatin1String("Rgbw")) {
    add("rgbw", OperationPanel::rgbw(inc("rgbw"), s.rgbw));
  } else if (type == QLatin1String("Shutter")) {
    add("shutter", OperationPanel::shutter(inc("shutter"), s.shutter));
  } else if (type == QLatin1String("Lock")) {
    add("lock", OperationPanel::lock(inc("lock"), s.lock));
  } else if (type == QLatin1String("Dehumi")) {
    add("hum_sp", OperationPanel::humiSp(inc("hum_sp"), s.humSp, m_point));
    add("fanstep", OperationPanel::fanspeed(inc("fanstep"), s.fanstep, m_point));
  } else if (type == QLatin1String("Apu")) {
    if (m_allowMode && OperationPanel::anyCap(m_point, "apu_mode_cap"))
      add("apu_mode", OperationPanel::apuMode(inc("apu_mode"), s.apuMode, m_point));
    const bj::object* fan = json::getObject(m_point, "fanstep_cap");
    if (fan && json::getInt(*fan, "S").value_or(0) > 1)
      add("fanstep", OperationPanel::fanspeed(inc("fanstep"), s.fanstep, m_point));
  }
  return rows;
}

QWidget* OperationScreen::build() {
  ZelmoWidget::build();
  return OperationPanel::scrollColumn(createPanels(), 0, false);
}

}  // namespace zelmo
