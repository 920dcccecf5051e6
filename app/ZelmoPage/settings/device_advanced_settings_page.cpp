/*
 * Shows the advanced settings of one point as a column of rows and sends each change to the
 * controller. assembleLayout picks the row keys from the point's type and capabilities, and build
 * makes a control for each. Every row builder notes the starting value in m_confirmed and a way to
 * set its control back in m_revert. A change goes through send or delaySend to run, which updates
 * m_confirmed on success and otherwise has unanswered or notTaken put the control back.
 * m_reverting is on during that step, so that the holders' listeners don't send the restored value
 * as a new choice.
 */
#include "ZelmoPage/settings/device_advanced_settings_page.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "ZelmoLib/commands/equipment_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/equipment/pending_sends.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoLib/status/point_status.h"
#include "ZelmoPage/equipment/point_sheet.h"
#include "ZelmoWidget/equipment/value_slider.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/date_fields.h"
#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoWidget/kit/expand_switch_tile.h"
#include "ZelmoWidget/kit/list_rows.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/std_switch.h"
#include "ZelmoWidget/kit/tab_selection.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

bool isType(const QString& type, std::initializer_list<const char*> types) {
  for (const char* t : types)
    if (type == QLatin1String(t)) return true;
  return false;
}

// A holder that lives as long as the control it feeds.
template <class T>
Observable<T>* ownedHolder(QObject* owner, T initial) {
  auto* h = new Observable<T>(std::move(initial));
  h->setParent(owner);
  return h;
}

// [lower, upper] of a list of two numbers.
std::optional<std::pair<double, double>> pairOf(const bj::object& o, std::string_view key) {
  const bj::array* a = json::getArray(o, key);
  if (!a || a->size() != 2) return std::nullopt;
  const auto lo = json::asNumber((*a)[0]);
  const auto hi = json::asNumber((*a)[1]);
  // Both entries must be finite numbers. Anything else, like a list of three, counts as missing,
  // and the caller's default applies.
  if (!lo || !hi || !std::isfinite(*lo) || !std::isfinite(*hi)) return std::nullopt;
  return std::pair{*lo, *hi};
}

// A prohibition value: true, or a text other than "off".
bool prohibited(const bj::value* v) {
  if (!v) return false;
  if (const auto b = json::asBool(*v)) return *b;
  if (const auto s = json::asStringView(*v)) return *s != "off";
  return false;
}

// "HH:MM" -> minutes.
std::optional<std::int64_t> minutesOf(const QString& text) {
  const QStringList parts = text.split(QLatin1Char(':'));
  if (parts.size() != 2) return std::nullopt;
  bool okH = false, okM = false;
  const int h = parts[0].toInt(&okH);
  const int m = parts[1].toInt(&okM);
  // Hours have no upper limit, as the text is a length of time: "25:30" gives 25 * 60 + 30 = 1530,
  // while "1:60" is rejected.
  if (!okH || !okM || h < 0 || m < 0 || m > 59) return std::nullopt;
  return std::int64_t(h) * 60 + m;
}

QWidget* framed(QWidget* row) { return new Frame({row}, {.margin = {8, 8, 8, 0}, .padding = {8, 4, 8, 4}}); }

}  // namespace

DeviceAdvancedSettingsPage::DeviceAdvancedSettingsPage(QString id, QWidget* parent)
    : ZelmoPage(parent), pointId(std::move(id)) {
  setObjectName(QStringLiteral("deviceAdvancedSettingsPage"));
  ZelmoController* c = rsys().current();
  // Without a connection an empty object stands in, so that info can be read all the same; having
  // no type, it gives no rows.
  info = c ? c->model().pointData(pointId) : std::make_shared<const bj::object>();
  m_rows = assembleLayout(*info, c && c->model().isAvailable(QStringLiteral("setback")),
                          c && c->model().isAvailable(QStringLiteral("rc_proh")));
}

QStringList DeviceAdvancedSettingsPage::assembleLayout(const bj::object& info, bool setback, bool rcProh) {
  const QString type = json::stringOr(info, "type");
  const bool ir = json::isTrue(info, "ir");
  const bool spCap = json::isTrue(info, "sp_cap");
  // The controller must offer the prohibitions and the unit must support them; one without the
  // other adds no row.
  const bool rcCap = rcProh && json::isTrue(info, "rc_proh_cap");
  QStringList rows;
  if (type == QLatin1String("Ac")) {
    if (!ir) rows << "off_duration";
    if (spCap) {
      rows << "csp_limit"
           << "hsp_limit";
      // Setback needs three things at once: set points on the unit, setback on the controller, and
      // a unit that is not "ir".
      if (setback && !ir)
        rows << "sb_csp"
             << "sb_hsp";
    }
    if (rcCap) {
      // Such a unit gets one prohibition row instead of four. It keeps the key "rop_proh", and
      // switchOperation labels it "rc_proh".
      if (json::isTrue(info, "rc_sproh"))
        rows << "rop_proh";
      else
        rows << "rop_proh"
             << "rsp_proh"
             << "rmode_proh"
             << "rfan_proh";
    }
  } else if (type == QLatin1String("Chiller")) {
    rows << "off_duration";
    if (spCap)
      rows << "csp_limit"
           << "hsp_limit";
  } else if (type == QLatin1String("Hrv")) {
    rows << "off_duration";
    if (rcCap) rows << "rop_proh";
  } else if (isType(type, {"Switch", "LevelSw", "Rgbw", "Dehumi", "Apu"})) {
    rows << "off_duration";
  }
  return rows;
}

QString DeviceAdvancedSettingsPage::durationText(std::int64_t minutes) {
  // A negative length shows as "00:00". Otherwise 90 gives "01:30" and 1500 gives "25:00", as the
  // hours don't wrap at a day.
  if (minutes < 0) minutes = 0;
  return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

bj::value DeviceAdvancedSettingsPage::confirmed(const QString& key) const {
  const bj::value* v = m_confirmed.if_contains(json::toStd(key));
  // Null means that no value was recorded for the key. The failure paths test for it and then
  // leave the control as it is.
  return v ? *v : bj::value(nullptr);
}

QWidget* DeviceAdvancedSettingsPage::build() {
  ZelmoPage::build();
  auto* scroll = scrollArea();
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  auto* column = region([this](KeyedRegion& r) {
    // Rows are 45 % of a wide window; in a narrower one the off duration takes 90.5 % and
    // the others the whole width.
    const int window = pageSize().width();
    const bool wide = window >= kPointSheetSideBySideWidth;
    for (const QString& key : m_rows) {
      // The builder called depends on the key alone. Each one also fills m_confirmed and m_revert
      // for its key, which send and the failure paths rely on, so a new kind of row must do the
      // same.
      QWidget* row = r.child(QStringLiteral("adv:") + key, [&]() -> QWidget* {
        QWidget* w = nullptr;
        if (key == QLatin1String("off_duration"))
          w = timePickerOperation();
        else if (key == QLatin1String("csp_limit") || key == QLatin1String("hsp_limit"))
          w = expandSwitchRangeSliderOperation(key);
        else if (key == QLatin1String("sb_csp"))
          w = expandSwitchValueSlider(key, 24, 35, 28);
        else if (key == QLatin1String("sb_hsp"))
          w = expandSwitchValueSlider(key, 12, 20, 18);
        else
          w = switchOperation(key);
        w->setObjectName(QStringLiteral("adv:") + key);
        return w;
      });
      // Before the page has a width there is nothing to take a share of, and a maximum of 0 would
      // hide the row.
      if (window <= 0) continue;
      const double share = wide ? 0.45 : key == QLatin1String("off_duration") ? 0.905 : 1.0;
      // The limit is set outside the row's builder, so it also reaches a row made on an earlier
      // run. A wide window of 1200 gives int(1200 * 0.45) = 540.
      row->setMaximumWidth(share >= 1.0 ? QWIDGETSIZE_MAX : int(window * share));
    }
  });
  column->setItemAlignment(Qt::AlignHCenter);
  column->setTrailingStretch(true);
  column->setObjectName(QStringLiteral("advancedRows"));
  scroll->setWidget(column);
  body = scroll;
  return body;
}

// ---- rows --------------------------------------------------------------------------------

QWidget* DeviceAdvancedSettingsPage::timePickerOperation() {
  const QString key = QStringLiteral("off_duration");
  const std::int64_t minutes = json::getInt(*info, "off_duration").value_or(0);
  // Recorded as minutes, the form that is sent, not as the text the selector shows. A missing
  // value counts as 0.
  m_confirmed["off_duration"] = minutes;
  auto* frame = new QWidget;
  auto* holder = ownedHolder(frame, durationText(minutes));
  auto* selector = new TimeSelector(*holder, holder->value(), 5);
  selector->setObjectName(QStringLiteral("offDuration"));
  // Named as the duration it is: beside the operation page's off-timer switch, "off_duration"
  // would read as a second "Off timer".
  const QString labelKey = QStringLiteral("off_timer_duration");
  selector->setAccessibleName(rsys().getWord(labelKey));
  holder->listen(frame, [this, key](const QString&, const QString& text) {
    if (m_reverting) return;
    // Text that is not a valid duration is not sent. "01:30" goes out as the number 90.
    if (const auto m = minutesOf(text)) send(key, *m);
  });
  // Setting the holder also wakes the listener above; m_reverting, set around this call, keeps
  // that from becoming another send.
  m_revert[key] = [holder](const bj::value& v) { holder->set(durationText(json::asInt(v).value_or(0))); };
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(framed(new LabeledWidget(labelKey, {.child = selector})));
  return frame;
}

QWidget* DeviceAdvancedSettingsPage::expandSwitchRangeSliderOperation(const QString& key) {
  const std::string k = json::toStd(key);
  const std::string validKey = k + "_valid";
  const auto range =
      pairOf(*info, key == QLatin1String("csp_limit") ? "csp_range" : "hsp_range").value_or(std::pair{16.0, 32.0});
  // Without a stored limit the slider spans the whole range: with neither limit nor range stored,
  // both are 16 to 32.
  const auto limit = pairOf(*info, k).value_or(range);
  const bool valid = json::isTrue(*info, validKey);
  // The row has two settings, for example "csp_limit_valid" for the switch and "csp_limit" for the
  // pair. Each is recorded, sent and put back on its own, so a refused pair leaves the switch
  // alone.
  m_confirmed[validKey] = valid;
  m_confirmed[k] = bj::array{limit.first, limit.second};

  const QString title =
      rsys().getWord(QStringLiteral("op_limit")) + QStringLiteral(": ") +
      rsys().getWord(key == QLatin1String("csp_limit") ? QStringLiteral("cool") : QStringLiteral("heat"));
  auto* rangeHolder = new Observable<RangeValueSlider::Pair>(limit);
  auto* slider = new RangeValueSlider(*rangeHolder, range.first, range.second);
  // The slider refers to the holder, so the holder exists first and is then owned by the slider
  // and goes with it. The switch's holder is tied to the tile in the same way.
  rangeHolder->setParent(slider);
  slider->setObjectName(QStringLiteral("limitSlider"));
  auto* include = new Observable<bool>(valid);
  auto* tile = new ExpandSwitchTile(title, slider, *include, {8, 8, 8, 0});
  include->setParent(tile);

  const QString validName = QString::fromStdString(validKey);
  include->listen(tile, [this, validName](const bool&, const bool& on) {
    if (!m_reverting) send(validName, on);
  });
  // The switch sends at once, while the pair goes through delaySend. The pair is sent whole, even
  // when only one end has moved.
  rangeHolder->listen(tile, [this, key](const RangeValueSlider::Pair&, const RangeValueSlider::Pair& p) {
    if (!m_reverting) delaySend(key, bj::array{p.first, p.second});
  });
  m_revert[validName] = [include](const bj::value& v) { include->set(json::asBool(v).value_or(false)); };
  m_revert[key] = [rangeHolder](const bj::value& v) {
    const bj::array* a = v.if_array();
    // A value that is not a list of two numbers leaves the slider where it stands.
    if (!a || a->size() != 2) return;
    const auto lo = json::asNumber((*a)[0]), hi = json::asNumber((*a)[1]);
    if (lo && hi) rangeHolder->set({*lo, *hi});
  };
  return tile;
}

QWidget* DeviceAdvancedSettingsPage::expandSwitchValueSlider(const QString& key, double lowest, double highest,
                                                             double fallback) {
  const std::string k = json::toStd(key);
  const bj::value* stored = json::member(*info, k);
  const auto number = stored ? json::asNumber(*stored) : std::nullopt;
  // The text "--" (or nothing usable) means setback off.
  const bool on = number.has_value() && std::isfinite(*number);
  // One key carries both the switch and the number: a number means on at that temperature, the
  // text "--" means off.
  m_confirmed[k] = on ? bj::value(*number) : bj::value("--");

  // With setback off the slider waits at the fallback, so switching on "sb_csp" without moving it
  // first sends 28.
  auto* value = new Observable<double>(on ? *number : fallback);
  auto* slider = new ValueSlider(*value, QStringLiteral("DEG"), lowest, highest, {.usage = QStringLiteral("sp")});
  value->setParent(slider);
  slider->setObjectName(QStringLiteral("setbackSlider"));
  auto* include = new Observable<bool>(on);
  auto* tile = new ExpandSwitchTile(key, slider, *include, {8, 8, 8, 0});
  include->setParent(tile);

  // Both listeners send what this gives, so the switch and the slider can't disagree about the one
  // key. While the switch is off the result is "--", wherever the slider stands.
  const auto current = [include, value]() -> bj::value {
    return include->value() ? bj::value(value->value()) : bj::value("--");
  };
  include->listen(tile, [this, key, current](const bool&, const bool&) {
    if (!m_reverting) send(key, current());
  });
  value->listen(tile, [this, key, current](const double&, const double&) {
    if (!m_reverting) send(key, current());
  });
  m_revert[key] = [include, value, slider](const bj::value& v) {
    const auto n = json::asNumber(v);
    // For "--" only the switch goes off, and the slider keeps its number for the next time it is
    // switched on.
    include->set(n.has_value());
    if (n) {
      value->set(*n);
      // The slider keeps its position in a holder of its own, which is set along with the value.
      slider->positionHolder().set(*n);
    }
  };
  return tile;
}

QWidget* DeviceAdvancedSettingsPage::switchOperation(const QString& key) {
  const std::string k = json::toStd(key);
  const bj::value* stored = json::member(*info, k);
  // A unit that keeps its prohibitions as "on"/"off" is sent them so.
  const bool asText = stored && stored->is_string();
  const bool on = prohibited(stored);
  // Recorded in the same form as it is sent, so that putting it back in the point information
  // doesn't turn a text into a boolean. A text other than "off" is recorded as "on".
  m_confirmed[k] = asText ? bj::value(on ? "on" : "off") : bj::value(on);
  const QString label =
      json::isTrue(*info, "rc_sproh") && key == QLatin1String("rop_proh") ? QStringLiteral("rc_proh") : key;
  auto* sw = new StdSwitch(
      [this, key, asText](bool now) { send(key, asText ? bj::value(now ? "on" : "off") : bj::value(now)); }, on);
  sw->setObjectName(QStringLiteral("prohibition"));
  sw->setAccessibleName(rsys().getWord(label));
  QPointer<StdSwitch> guard(sw);
  m_revert[key] = [guard](const bj::value& v) {
    if (guard) guard->state().set(prohibited(&v));
  };
  auto* frame = new QWidget;
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(framed(new LabeledWidget(label, {.child = sw})));
  return frame;
}

// ---- sending -----------------------------------------------------------------------------

void DeviceAdvancedSettingsPage::send(const QString& key, bj::value value) {
  // The confirmed value is taken now, before the answer can change it; it is what a refusal goes
  // back to.
  launch(run(this, rsys().current(), pointId, key, std::move(value), confirmed(key)));
}

void DeviceAdvancedSettingsPage::delaySend(const QString& key, bj::value value) {
  ZelmoController* c = rsys().current();
  if (!c) return;
  // The pending send belongs to the connection: it still goes out when the sheet closes.
  QPointer<DeviceAdvancedSettingsPage> page(this);
  // The name joins point and key, so "csp_limit" and "hsp_limit" of one point wait under different
  // names.
  PendingSends::of(*c).delaySend(
      QStringLiteral("adv:%1:%2").arg(pointId, key),
      [page, id = pointId, key, value = std::move(value), before = confirmed(key)](ZelmoController& c) {
        // An earlier send may have been confirmed while this one waited, so the value to go back
        // to is read again here. The one captured at the start serves when the page has closed.
        launch(run(page, &c, id, key, value, page ? page->confirmed(key) : before));
      });
}

// Sends one setting and deals with the answer. The page and the connection may each go away during
// the wait, so both are guarded pointers and are tested again after it. The id, key and values are
// copies held by the coroutine, so the work can finish without the page.
QCoro::Task<void> DeviceAdvancedSettingsPage::run(QPointer<DeviceAdvancedSettingsPage> page,
                                                  QPointer<ZelmoController> c, QString id, QString key, bj::value value,
                                                  bj::value before) {
  // Numbers the sends of each key. If send 1 fails after send 2 of the same key has begun, the
  // count is 2 and send 1 leaves the control alone. Other keys count separately.
  const int number = page ? ++page->m_sends[key] : 0;
  // This answer stands when the connection has gone before the send starts.
  Sent sent = Sent::notSent(QString::fromLatin1(not_sent::kOffline));
  if (c) {
    bj::object attrs;
    attrs[json::toStd(key)] = value;
    sent = co_await c->equipment().operate(id, std::move(attrs));
  }
  if (sent.isUnknown()) {
    // The unit does not show it and its answer is missing: the controller may yet carry it
    // out. The control shows what the unit reports, not the choice; no refusal is told.
    qCWarning(lcUi) << "advanced settings: not shown, no answer for" << key << sent.word();
    // (`operate` has the point show what the controller holds now.)
    if (!page || page->m_sends.value(key) != number) co_return;
    const auto info = c ? c->model().pointData(id) : nullptr;
    const bj::value* held = info ? json::member(*info, json::toStd(key)) : nullptr;
    // When the point information lacks the key, the control goes back to the value confirmed
    // before the send.
    page->unanswered(key, held ? *held : before);
    co_return;
  }
  if (!sent) qCWarning(lcUi) << "advanced settings: not taken for" << key << sent.word();
  if (sent) {
    // From here on, a later refusal goes back to this value. It can be moved, since attrs was
    // given a copy.
    if (page) page->m_confirmed[json::toStd(key)] = std::move(value);
    co_return;
  }
  // `operate` wrote the refused value into the point information: put back what the
  // controller holds, unless a later send of the same key is under way.
  if (page && page->m_sends.value(key) != number) co_return;
  // This is done even when the page has closed, as the point information belongs to the connection
  // and other views may read it. A null means there is no known value to write back.
  if (c && !before.is_null()) {
    if (auto status = c->model().getPointStatusProvider(id)) status->updateAttr(bj::object{{json::toStd(key), before}});
  }
  if (page) page->notTaken(key, before, outcomeWordKey(sent, {}, QStringLiteral("set_fail")));
}

// Sets the control to the held value and says that the outcome is unknown. m_confirmed stays as it
// was, since nothing was confirmed.
void DeviceAdvancedSettingsPage::unanswered(const QString& key, const bj::value& held) {
  if (auto revert = m_revert.value(key); revert && !held.is_null()) {
    m_reverting = true;
    revert(held);
    m_reverting = false;
  }
  // One message at a time, shared with notTaken: when several settings fail together, each control
  // is still put back, but only the first opens a dialog.
  if (m_failShown) return;
  m_failShown = true;
  // The page is passed as a parameter, not captured: the lambda object is gone once this statement
  // ends, while parameters live on in the coroutine.
  launch([](DeviceAdvancedSettingsPage* self) -> QCoro::Task<void> {
    co_await self->alive(ZelmoDialog::message(self, QStringLiteral("save_unknown")));
    self->m_failShown = false;
  }(this));
}

// Unlike unanswered, this goes back to the value confirmed before the send and tells the reason
// for the failure.
void DeviceAdvancedSettingsPage::notTaken(const QString& key, const bj::value& before, const QString& why) {
  if (auto revert = m_revert.value(key); revert && !before.is_null()) {
    m_reverting = true;
    revert(before);
    m_reverting = false;
  }
  // Tested after the control is put back, so a dialog already open never keeps a refused value on
  // show.
  if (m_failShown) return;
  m_failShown = true;
  launch([](DeviceAdvancedSettingsPage* self, QString why) -> QCoro::Task<void> {
    co_await self->alive(ZelmoDialog::error(self, why));
    self->m_failShown = false;
  }(this, why));
}

// ---- the point operation sheet -------------------------------------------------------------

}  // namespace zelmo
