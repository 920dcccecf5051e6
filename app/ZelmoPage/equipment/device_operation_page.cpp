/*
 * Offers the controls that fit one point and the account's rights, and sends what the user sets. A
 * control sends at once through `sendNow` or after a pause through `delaySend`; both end in `run`,
 * which waits for the answer. Controls register a show function with `onRevert`, and that is how a
 * failed send, a push or a reconnection puts the reported value back. `m_reverting` marks such
 * changes so that listeners do not send them out again. `showPushed` also rebuilds the controls
 * when the unit's state calls for other ones.
 */
#include "ZelmoPage/equipment/device_operation_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ZelmoLib/commands/equipment_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/equipment/pending_sends.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoLib/status/point_status.h"
#include "ZelmoPage/equipment/point_sheet.h"
#include "ZelmoWidget/equipment/op_controls.h"
#include "ZelmoWidget/equipment/setpoint_panel.h"
#include "ZelmoWidget/equipment/value_slider.h"
#include "ZelmoWidget/kit/bind.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoWidget/kit/selection_buttons.h"
#include "ZelmoWidget/kit/std_switch.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace bj = boost::json;

namespace {
// Option and state buttons are 60 pixels square.
constexpr int kSquare = 60;
const QMargins kAround(4, 4, 4, 4);

// Without a controller this is an empty object, so callers can read fields without asking first
// and get their fallbacks.
std::shared_ptr<const bj::object> infoOf(ZelmoController* c, const QString& id) {
  return c ? c->model().pointData(id) : std::make_shared<const bj::object>();
}

// A missing key or a value that is not a text counts as no match, so buttons built from it start
// in their off state.
bool isText(const bj::object& o, std::string_view key, std::string_view text) {
  const bj::value* v = json::member(o, key);
  const auto s = v ? json::asStringView(*v) : std::nullopt;
  return s && *s == text;
}

// Rows that span the page's width in narrow windows; the region does not align them.
const char* const kFillsWidth = "fillsWidth";

// Aligns the region's children, those its first build made included.
void alignChildren(KeyedRegion* r, Qt::Alignment a) {
  r->setItemAlignment(a);
  QBoxLayout* box = r->boxLayout();
  for (int i = 0; i < box->count(); ++i)
    if (QWidget* w = box->itemAt(i)->widget(); w && !w->property(kFillsWidth).toBool()) box->setAlignment(w, a);
}

// The buttons of a row stand equally high: a label that takes two lines in one language
// makes its neighbours as tall, not only its own button.
void evenHeights(KeyedRegion* row) {
  QList<QWidget*> buttons;
  int height = 0;
  QBoxLayout* box = row->boxLayout();
  for (int i = 0; i < box->count(); ++i)
    if (QWidget* w = box->itemAt(i)->widget()) {
      w->setMinimumHeight(0);
      buttons << w;
      height = qMax(height, w->sizeHint().height());
    }
  // A second pass is needed because the greatest height is known only after the first: hints of
  // 60, 84 and 60 make all three 84.
  for (QWidget* w : buttons) w->setMinimumHeight(height);
}

// A control together with the holder it shows; the holder lives as long as the control.
template <class T>
Observable<T>* ownedHolder(QWidget* owner, T initial) {
  auto* h = new Observable<T>(std::move(initial));
  h->setParent(owner);
  return h;
}
}  // namespace

DeviceOperationPage::DeviceOperationPage(QString pointId, QWidget* parent)
    : ZelmoPage(parent), m_id(std::move(pointId)) {
  m_controller = rsys().current();
  if (m_controller) {
    // The rights are read once here and hold for the life of the page; without a controller they
    // keep their defaults and nothing is bound.
    m_account = {m_controller->model().accountClass() == QLatin1String("Admin"), m_controller->model().allowModeOp(),
                 m_controller->model().allowSpOp()};
    // Back from a lost connection: the controls show what the controller holds now.
    connect(m_controller, &ZelmoController::listsReloaded, this, [this] { showReported(); });
    ZelmoController* c = m_controller;
    bindReloaded(
        c, &ZelmoController::listsReloaded, [c, id = m_id] { return c->model().getPointStatusProvider(id); }, this,
        [this](const StateMap& state) { showPushed(state); });
  }
  setObjectName(QStringLiteral("deviceOperationPage"));
}

void DeviceOperationPage::delaySend(const QString& attr, bj::value value) {
  ZelmoController* c = rsys().current();
  if (!c) return;
  // The pending send belongs to the connection: it still goes out when the sheet closes.
  PendingSends::of(*c).delaySend(
      QStringLiteral("p\x1f") + m_id + QChar(0x1f) + attr,
      [page = QPointer<DeviceOperationPage>(this), id = m_id, attr, value = std::move(value)](ZelmoController& c) {
        launch(run(page, &c, id, attr, value));
      });
}

// A choice is on its way in two stages: held back in `PendingSends`, then sent and not yet
// answered. Both must count, or a push arriving in one of them would move the control back under
// the user's hand.
bool DeviceOperationPage::sendWaits(const QString& attr) const {
  if (m_unanswered.value(attr) > 0) return true;
  ZelmoController* c = m_controller;
  return c && PendingSends::of(*c).isPending(QStringLiteral("p\x1f") + m_id + QChar(0x1f) + attr);
}

void DeviceOperationPage::showPushed(const StateMap& state) {
  const StateMap before = std::exchange(m_seen, state);
  // The first state is only remembered: with nothing to compare it to, no attribute can be said to
  // have changed.
  if (!state || !before) return;
  for (const auto& kv : *state) {
    if (kv.value().is_null()) continue;
    // Only changed values reach the controls, so a push about one attribute leaves the others
    // alone.
    if (const bj::value* was = before->if_contains(kv.key()); was && *was == kv.value()) continue;
    const QString attr = json::toQ(kv.key());
    // If the user has just picked 24 and a push still brings 22, the control stays at 24; should
    // the send fail, `run` shows the reported value.
    if (m_revert.contains(attr) && !sendWaits(attr)) revert(attr, kv.value());
  }
  // The controls offered follow the unit (the filter reset goes once the filter sign is out);
  // those that stay keep their values.
  if (!m_controls) return;
  const bj::object now = facts();
  // The list of controls is compared with the one last built, so ordinary value pushes cause no
  // rebuild.
  if (equip::deviceControls(equip::typeOf(now), now, m_account) != m_builtControls) m_controls->rebuild();
}

void DeviceOperationPage::sendNow(const QString& attr, bj::value value) {
  launch(run(this, rsys().current(), m_id, attr, std::move(value)));
}

// Sends one attribute and deals with the outcome. The arguments are taken by value because the
// coroutine outlives its caller's variables, and page and controller are weak pointers since
// either may go away during the wait.
QCoro::Task<void> DeviceOperationPage::run(QPointer<DeviceOperationPage> page, QPointer<ZelmoController> c, QString id,
                                           QString attr, bj::value value) {
  // Numbers the sends per attribute. With two quick taps the first is 1 and the second 2; if 1
  // fails after 2 has started, the numbers differ and 1 says nothing.
  const int number = page ? ++page->m_sends[attr] : 0;
  if (page) ++page->m_unanswered[attr];
  const std::string key = json::toStd(attr);
  // `operate` shows a descriptive attribute (the off timer) in the information at once;
  // what the information held before is put back when the controller does not take it.
  bj::value before;
  if (c)
    if (const bj::value* held = json::member(*c->model().pointData(id), key)) before = *held;
  // This outcome stands when there is no controller, so being offline takes the same path as a
  // refusal.
  Sent sent = Sent::notSent(QString::fromLatin1(not_sent::kOffline));
  if (c) {
    bj::object attrs;
    attrs[key] = std::move(value);
    sent = co_await c->equipment().operate(id, std::move(attrs));
  }
  // Taken back before the early return for success. Left standing, the count would make
  // `sendWaits` true for good and pushes would no longer reach this control. The page is tested
  // again, as it may have closed during the wait.
  if (page) --page->m_unanswered[attr];
  if (sent) co_return;
  // Not taken, or its unit does not show it while its answer is missing (the controller may
  // yet carry it out): either way the information and the control show what the unit
  // reports, not the choice, and follow its pushes.
  qCWarning(lcUi) << "operation:" << (sent.isUnknown() ? "not shown, no answer for" : "not taken for") << id << attr
                  << sent.word();
  // (Without answer, `operate` has the point show what the controller holds now.)
  if (c && !before.is_null() && !sent.isUnknown())
    if (auto status = c->model().getPointStatusProvider(id)) status->updateAttr(bj::object{{key, before}});
  // A later send of the same attribute tells its own outcome.
  if (!page || page->m_sends.value(attr) != number) co_return;
  if (sent.isUnknown())
    page->unanswered(attr);
  else
    page->refused(attr, sent);
}

// Gives the value the unit reports: the live state first, then the information list. A null in the
// live state counts as missing, and null is returned when neither has the attribute.
bj::value DeviceOperationPage::reported(const QString& attr) const {
  if (!m_controller) return nullptr;
  const std::string key = json::toStd(attr);
  if (auto status = m_controller->model().getPointStatusProvider(m_id))
    if (const bj::value* v = json::member(*status->state(), key); v && !v->is_null()) return *v;
  const auto info = m_controller->model().pointData(m_id);
  const bj::value* v = json::member(*info, key);
  return v ? *v : bj::value(nullptr);
}

void DeviceOperationPage::onRevert(const QString& attr, QObject* owner, std::function<void(const bj::value&)> show) {
  // A later registration replaces the earlier one, so after a rebuild the new control is the one
  // that gets shown values.
  m_revert[attr] = {owner, std::move(show)};
}

void DeviceOperationPage::revert(const QString& attr, const bj::value& value) {
  const auto it = m_revert.constFind(attr);
  if (it == m_revert.constEnd() || !it->owner) return;
  // The flag is restored to its former value, not cleared: a show function may revert again
  // inside, and the outer one must stay marked until it ends.
  const bool was = std::exchange(m_reverting, true);
  it->show(value);
  m_reverting = was;
}

void DeviceOperationPage::showReported() {
  // The keys are copied first, so a show function that leads to new registrations does not disturb
  // the loop.
  const QStringList attrs = m_revert.keys();
  for (const QString& attr : attrs) revert(attr, reported(attr));
}

void DeviceOperationPage::refused(const QString& attr, const Sent& sent) {
  // The control goes back before the message opens, so the user reads it beside the value that
  // holds.
  revert(attr, reported(attr));
  tellFailure(outcomeWordKey(sent, {}, QStringLiteral("set_fail")), true);
}

void DeviceOperationPage::unanswered(const QString& attr) {
  revert(attr, reported(attr));
  tellFailure(outcomeWordKey(OutcomeKind::Unknown, {}, {}, {}), false);
}

void DeviceOperationPage::tellFailure(const QString& word, bool error) {
  // One message at a time: if several sends fail together, the first is told and the rest just put
  // their controls back.
  if (m_failShown) return;
  m_failShown = true;
  // The lambda captures nothing and takes its data as parameters. Captures would live in the
  // temporary lambda object, which is gone when the coroutine resumes; parameters are kept in the
  // coroutine itself.
  launch([](DeviceOperationPage* self, QString word, bool error) -> QCoro::Task<void> {
    co_await self->alive(error ? ZelmoDialog::error(self, word) : ZelmoDialog::message(self, word));
    self->m_failShown = false;
  }(this, word, error));
}

QWidget* DeviceOperationPage::build() {
  ZelmoPage::build();
  auto* scroll = scrollArea(QStringLiteral("operationScroll"));
  auto* column = region([this](KeyedRegion& r) { buildControls(r); });
  alignChildren(column, Qt::AlignHCenter);
  column->setTrailingStretch(true);
  column->setObjectName(QStringLiteral("controls"));
  // Set once the column exists; until then `showPushed` and `showEvent` find it null and ask for
  // no rebuild.
  m_controls = column;
  scroll->setWidget(column);
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  body = scroll;
  return body;
}

void DeviceOperationPage::showEvent(QShowEvent* e) {
  ZelmoPage::showEvent(e);
  // A page made before its sheet was on screen laid its rows out for a window size it had
  // to guess; once shown, the rows follow the window it is in.
  if (m_controls && pageSize().width() != m_builtWidth) m_controls->rebuild();
}

// Merges what is known about the point, each layer over the one before: the information list, the
// live state without its nulls, then the air-cleaner mode just chosen. The result is a copy, so
// the model is not changed.
bj::object DeviceOperationPage::facts() const {
  bj::object facts = *infoOf(m_controller, m_id);
  // What the unit reports now (its filter sign, say) over what the list said.
  if (m_controller)
    if (const StateMap state = m_controller->model().pointState(m_id))
      for (const auto& kv : *state)
        if (!kv.value().is_null()) facts[kv.key()] = kv.value();
  // The choice comes last so that the offered controls can follow it before the unit has reported
  // it.
  if (m_chosenApuMode) facts["apu_mode"] = json::fromQ(*m_chosenApuMode);
  return facts;
}

// Lays the controls out in their given order, joining neighbours marked `inRow` into one
// horizontal row. For two such controls, a slider and one more, the result is row0 with two, the
// slider, and row1 with one. Widgets are kept by key across rebuilds, so those that stay keep
// their state.
void DeviceOperationPage::buildControls(KeyedRegion& r) {
  const bj::object facts = this->facts();
  const QString type = equip::typeOf(facts);
  // Kept for `showPushed`, which compares it with the controls the unit would get now.
  m_builtControls = equip::deviceControls(type, facts, m_account);
  const int width = pageSize().width();
  m_builtWidth = width;
  std::vector<equip::ControlSpec>* row = nullptr;
  QHash<QString, std::vector<equip::ControlSpec>> rows;
  QStringList rowOrder;
  auto flushRow = [&] {
    if (!row) return;
    const QString key = rowOrder.last();
    auto* region = r.child(key, [this, key] {
      auto* rr = new KeyedRegion(
          [this, key](KeyedRegion& rr) {
            // Reads `m_rows`, not the local `rows`: the row region can build itself again long
            // after this method has returned.
            for (const equip::ControlSpec& control : m_rows.value(key))
              rr.child(QStringLiteral("ctl:") + control.attr, [&] {
                QWidget* w = makeControl(control);
                w->setObjectName(QStringLiteral("ctl:") + control.attr);
                return w;
              });
          },
          Qt::Horizontal);
      rr->boxLayout()->setSpacing(ZelmoMetrics::rowSpacing);
      rr->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
      alignChildren(rr, Qt::AlignVCenter);
      evenHeights(rr);
      connect(rr, &KeyedRegion::rebuilt, rr, [rr] { evenHeights(rr); });
      return rr;
    });
    // A new row is first built from an empty list; the difference found here fills it. On later
    // passes an unchanged row is left alone.
    if (m_rows.value(key) != *row) {
      m_rows[key] = *row;
      region->rebuild();
    }
    row = nullptr;
  };
  for (const equip::ControlSpec& control : m_builtControls) {
    if (control.inRow) {
      if (!row) {
        rowOrder << QStringLiteral("row%1").arg(rowOrder.size());
        // The pointer into the hash is valid only until the next insertion. That holds because
        // another row is opened only after `flushRow` has set it back to null.
        row = &rows[rowOrder.last()];
        if (!m_rows.contains(rowOrder.last())) m_rows[rowOrder.last()] = {};
      }
      row->push_back(control);
      continue;
    }
    flushRow();
    // The kind of control is part of the key, so an attribute that changes from one kind to
    // another gets a new widget, not the old one.
    QWidget* w = r.child(QStringLiteral("ctl:") + control.attr + QString::number(int(control.control)), [&] {
      QWidget* made = makeControl(control);
      // A slider names itself in `makeControl`; that name is kept.
      if (made->objectName().isEmpty()) made->setObjectName(QStringLiteral("ctl:") + control.attr);
      return made;
    });
    if (control.control == equip::Control::Slider || control.control == equip::Control::OffTimer ||
        control.control == equip::Control::FilterReset) {
      // Side by side pages give these rows 45 % of the window; in narrower windows they
      // span the page, whatever width the sheet leaves it.
      const bool fills = width < kPointSheetSideBySideWidth;
      // Read by `alignChildren`, which would otherwise centre the widget and so stop it from
      // filling the width.
      w->setProperty(kFillsWidth, fills);
      r.boxLayout()->setAlignment(w, fills ? Qt::Alignment() : Qt::AlignHCenter);
      if (fills) {
        // Undoes the fixed width a wider layout may have set on this same widget; in a window of
        // 1000 that was 450.
        w->setMinimumWidth(0);
        w->setMaximumWidth(QWIDGETSIZE_MAX);
      } else {
        w->setFixedWidth(int(width * 0.45));
      }
    }
  }
  // A row at the end of the list has no control after it to close it, so it is built here.
  flushRow();
}

// Makes the widget for one control, with a holder for its value, a listener that sends and usually
// a show function for `onRevert`. `I` is a view of information held only during this call;
// callbacks that need it later fetch it again.
QWidget* DeviceOperationPage::makeControl(const equip::ControlSpec& control) {
  const auto info = infoOf(m_controller, m_id);
  const bj::object& I = *info;
  const QString type = equip::typeOf(I);
  using equip::Control;
  switch (control.control) {
    case Control::SetpointOrIcon: {
      const equip::SetpointTarget target = equip::setpointTarget(type, I);
      auto* head = new QWidget;
      auto* holder = ownedHolder<double>(head, target.value);
      // The attribute the gauge edits; without one there is nothing to send.
      auto edited = std::make_shared<std::optional<QString>>(target.key);
      holder->listen(head, [this, edited](const double&, const double& v) {
        if (!m_reverting && *edited) delaySend(**edited, v);
      });
      auto* col = new QVBoxLayout(head);
      col->setContentsMargins(0, 0, 0, 0);
      auto* gauge = new SetpointHead(m_controller, *holder, m_id, m_account.allowSpOp);
      col->addWidget(gauge);
      // The gauge edits the set point the unit shows now (`equip::setpointKey`): when its live
      // mode (in automatic mode, what it runs in) names another one, the gauge takes it with
      // the controller's value.
      auto follow = [this, edited, holder, gauge](bool reread) {
        const auto info = infoOf(m_controller, m_id);
        const equip::SetpointTarget now = equip::setpointTarget(equip::typeOf(*info), *info);
        // When the mode turns from cooling to heating, the key may go from "csp" to "hsp"; the
        // gauge then jumps to the other value. The jump is marked with `m_reverting`, or it would
        // be sent as the user's choice.
        if (reread || now.key != *edited) {
          *edited = now.key;
          const bool was = std::exchange(m_reverting, true);
          holder->set(now.value);
          m_reverting = was;
        }
        gauge->setEditable(edited->has_value());
      };
      gauge->setEditable(edited->has_value());
      if (ZelmoController* c = m_controller)
        bindReloaded(
            c, &ZelmoController::listsReloaded, [c, id = m_id] { return c->model().getPointStatusProvider(id); }, head,
            [follow](const StateMap&) { follow(false); });
      // The value passed in is ignored and the information read again: the report may concern the
      // set point that the gauge is not showing.
      for (const char* key : {"csp", "hsp"}) onRevert(key, head, [follow](const bj::value&) { follow(true); });
      return head;
    }
    case Control::Icon:
      return new PointIconView(m_controller, m_id, 230);
    case Control::Stat:
    case Control::Lock: {
      const bool lock = control.control == Control::Lock;
      auto* holder = new Observable<bool>(lock ? isText(I, "lock", "open") : isText(I, "stat", "on"));
      auto* b = lock ? new IconStateButton(*holder, "assets/icons/lock_1.svg", kSquare,
                                           {.activeLabel = "open", .inactiveLabel = "closed", .margin = kAround})
                     : new IconStateButton(*holder, "assets/icons/power.svg", kSquare,
                                           {.activeLabel = "on", .inactiveLabel = "off", .margin = kAround});
      holder->setParent(b);
      // Compared with the same text as at the start, so any other value, or one that is no text,
      // shows the button as off.
      onRevert(control.attr, b, [holder, lock](const bj::value& v) {
        const auto s = json::asStringView(v);
        holder->set(s && *s == (lock ? "open" : "on"));
      });
      holder->listen(b, [this, lock](const bool&, const bool& on) {
        if (m_reverting) return;
        if (lock)
          sendNow("lock", on ? "open" : "close");
        else
          sendNow("stat", on ? "on" : "off");
      });
      return b;
    }
    case Control::Defrost: {
      auto* holder = new Observable<bool>(isText(I, "defrost", "on"));
      auto* b = new IconStateButton(*holder, "assets/icons/defrost.svg", kSquare,
                                    {.activeLabel = "on", .inactiveLabel = "off", .margin = kAround});
      holder->setParent(b);
      // Every tap asks for a defrost and the button stays lit; switching off is not offered.
      holder->listen(b, [this, holder](const bool&, const bool& on) {
        // A tap on the lit button switches the holder off; setting it back to true calls this
        // listener again with `on` true, and that second call sends.
        if (!on) {
          holder->set(true);
          return;
        }
        sendNow("defrost", "on");
      });
      return b;
    }
    case Control::Option: {
      const QString attr = control.attr;
      IconMap options;
      std::vector<IconMap::Entry> entries;
      for (const QString& key : equip::optionList(attr, I, type, m_account.allowModeOp))
        entries.emplace_back(key,
                             equip::optionIcon(attr, key, I).value_or(QStringLiteral("assets/icons/question.svg")));
      auto* holder = new Observable<QString>(equip::keyText(json::member(I, json::toStd(attr))));
      auto* b = new IconSelectButton(*holder,
                                     [this, attr](const QString& key) {
                                       delaySend(attr, equip::optionWireValue(attr, key));
                                       if (attr == QLatin1String("apu_mode")) {
                                         // Remembered before the refresh, because `facts` reads it
                                         // to decide which controls to offer while the send is
                                         // still waiting.
                                         m_chosenApuMode = key;
                                         refreshPage();
                                       }
                                     },
                                     IconMap(std::move(entries)),
                                     {.label = attr,
                                      .valueText = [attr](const QString& key) { return equip::optionWord(attr, key); },
                                      .margin = kAround,
                                      .width = kSquare});
      holder->setParent(b);
      onRevert(attr, b, [this, holder, attr](const bj::value& v) {
        holder->set(equip::keyText(&v));
        // The fan-step button follows the air-cleaner mode the controller holds.
        if (attr == QLatin1String("apu_mode") && m_chosenApuMode) {
          // From here the reported mode counts again. Without the reset the earlier choice would
          // go on covering it in `facts`.
          m_chosenApuMode.reset();
          refreshPage();
        }
      });
      return b;
    }
    case Control::Slider: {
      const QString attr = control.attr;
      // A dehumidifier keeps its bounds under another key. If the array or one of its numbers is
      // missing, that bound stays 0.
      const char* boundsKey = type == QLatin1String("Dehumi") ? "hum_range" : "limit";
      double lo = 0, hi = 0;
      if (const bj::array* a = json::getArray(I, boundsKey)) {
        if (const bj::value* v = json::at(*a, 0)) lo = json::asNumber(*v).value_or(0);
        if (const bj::value* v = json::at(*a, 1)) hi = json::asNumber(*v).value_or(0);
      }
      auto* holder = new Observable<double>(json::getNumber(I, json::toStd(attr)).value_or(0));
      const QString usage = json::stringOr(I, "usage");
      auto* slider = new ValueSlider(*holder, json::stringOr(I, "unit"), lo, hi,
                                     {.stepSize = 0.1, .usage = usage == QLatin1String("temp") ? usage : QString()});
      holder->setParent(slider);
      slider->setObjectName(QStringLiteral("slider:") + attr);
      holder->listen(slider, [this, attr](const double&, const double& v) {
        if (!m_reverting) delaySend(attr, v);
      });
      onRevert(attr, slider, [holder](const bj::value& v) { holder->set(json::asNumber(v).value_or(0)); });
      return slider;
    }
    case Control::OffTimer: {
      auto* sw = new StdSwitch(
          [this](bool on) {
            const auto info = infoOf(m_controller, m_id);
            // The wire value is worked out at the tap from the information of that moment; when
            // there is none, nothing is sent.
            if (auto wire = equip::offTimerWire(*info, on)) sendNow("off_timer", *wire);
          },
          equip::offTimerStart(I));
      sw->setAccessibleName(rsys().getWord("off_timer"));
      onRevert(QStringLiteral("off_timer"), sw, [sw](const bj::value& v) {
        // The bare value is wrapped in an object so that `offTimerStart` can read it just as it
        // reads the full information.
        sw->state().set(equip::offTimerStart(bj::object{{"off_timer", v}}));
      });
      return new LabeledRow("assets/icons/timer.svg", "off_timer", sw);
    }
    case Control::FilterReset: {
      auto* row = new LabeledRow("assets/icons/clean_filter.svg", "cl_filter");
      row->setCursor(Qt::PointingHandCursor);
      // The row holds no state of its own, so it registers nothing with `onRevert`; a failed send
      // is only told.
      row->onTap = [this] { sendNow("cl_filter", "on"); };
      return row;
    }
    case Control::Shutter: {
      auto* w = new QWidget;
      auto* h = new QHBoxLayout(w);
      h->setContentsMargins(0, 0, 0, 0);
      for (const char* dir : {"open", "close"}) {
        auto* b = new IconFaceButton(
            QString::fromLatin1(dir) == "open" ? "assets/icons/shutter_up.svg" : "assets/icons/shutter_down.svg", 55,
            rsys().getWord(dir));
        b->setObjectName(QString::fromLatin1(dir));
        // `dir` points to a string literal, so the captured pointer stays valid after the loop.
        // The buttons are plain commands without a holder, and each click sends.
        connect(b, &QAbstractButton::clicked, this, [this, dir] { sendNow("shutter", dir); });
        h->addWidget(b);
      }
      return w;
    }
    case Control::Rgbw: {
      const bj::value* v = json::member(I, "rgbw");
      // Narrowed to an unsigned 32-bit number, which has room for values such as 4278190080 that a
      // signed one has not. A missing or unreadable value goes to `convRgbw` as none.
      const auto n = v ? json::asInt(*v) : std::nullopt;
      auto* holder =
          new Observable<QColor>(ZelmoStyle::convRgbw(n ? std::optional<quint32>(quint32(*n)) : std::nullopt));
      auto* chip = new RgbButton(*holder);
      holder->setParent(chip);
      // Every colour the picker reports is sent at once.
      holder->listen(chip, [this](const QColor&, const QColor& c) {
        // Without the test, a colour reported by the unit would be sent straight back to it.
        if (!m_reverting) sendNow("rgbw", static_cast<std::int64_t>(ZelmoStyle::reverseRgbw(c)));
      });
      onRevert(QStringLiteral("rgbw"), chip, [holder](const bj::value& v) {
        const auto n = json::asInt(v);
        holder->set(ZelmoStyle::convRgbw(n ? std::optional<quint32>(quint32(*n)) : std::nullopt));
      });
      return chip;
    }
  }
  // Reached only for a control value that no case handles. `buildControls` uses the result
  // unchecked, so it gets an empty widget and not null.
  return new QWidget;
}

}  // namespace zelmo
