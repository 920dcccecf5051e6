#include "ZelmoPage/equipment/group_operation_page.h"

#include <QAccessible>
#include <QFrame>
#include <QHBoxLayout>
#include <QLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "ZelmoLib/commands/equipment_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/equipment/pending_sends.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoWidget/equipment/op_controls.h"
#include "ZelmoWidget/equipment/tile_paint.h"
#include "ZelmoWidget/equipment/value_slider.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/date_fields.h"
#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/page_regions.h"
#include "ZelmoWidget/kit/tab_selection.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace bj = boost::json;

namespace {
// A label and its buttons: the label at the left of the first line, the buttons at the
// end of the line. Buttons that do not fit wrap onto further lines, also at the end;
// `buttonsWidth` (0: the row's width) bounds the width the buttons take on each line.
class WrapRowLayout : public QLayout {
 public:
  // The buttons carry their own margins and stand edge to edge; the label keeps a gap.
  static constexpr int kLabelGap = 8;
  WrapRowLayout(QWidget* parent, int buttonsWidth) : QLayout(parent), m_buttonsWidth(buttonsWidth) { setSpacing(0); }
  ~WrapRowLayout() override {
    while (QLayoutItem* i = takeAt(0)) delete i;
  }
  void addItem(QLayoutItem* item) override { m_items << item; }
  int count() const override { return int(m_items.size()); }
  QLayoutItem* itemAt(int i) const override { return m_items.value(i); }
  QLayoutItem* takeAt(int i) override { return i >= 0 && i < m_items.size() ? m_items.takeAt(i) : nullptr; }
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override { return place(QRect(0, 0, w, 0), false); }
  QSize sizeHint() const override {
    int w = 0;
    for (int i = 1; i < m_items.size(); ++i) w += m_items[i]->sizeHint().width() + (i > 1 ? spacing() : 0);
    if (m_buttonsWidth > 0) w = std::min(w, m_buttonsWidth);
    if (!m_items.isEmpty()) w += m_items[0]->sizeHint().width() + kLabelGap;
    const QMargins m = contentsMargins();
    w += m.left() + m.right();
    return {w, heightForWidth(w)};
  }
  // As narrow as the widest item, as low as one line: the height that a width needs comes
  // from heightForWidth. (The height at the narrowest width, one button a line, would make
  // a scrolling column as tall as that even where the rows stand on a line or two.)
  QSize minimumSize() const override {
    int w = 0;
    int h = 0;
    for (QLayoutItem* i : m_items) {
      w = std::max(w, i->minimumSize().width());
      h = std::max(h, i->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {w + m.left() + m.right(), h + m.top() + m.bottom()};
  }
  void setGeometry(const QRect& r) override {
    QLayout::setGeometry(r);
    place(r, true);
  }

 private:
  int place(const QRect& rect, bool apply) const {
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    const int gap = spacing();
    const int labelGap = kLabelGap;
    if (m_items.isEmpty()) return m.top() + m.bottom();
    QLayoutItem* label = m_items[0];
    const QSize labelHint = label->sizeHint();
    const int labelW =
        std::clamp(labelHint.width(), std::min(label->minimumSize().width(), area.width()), std::max(0, area.width()));
    const int lineWidth = m_buttonsWidth > 0 ? std::min(m_buttonsWidth, area.width()) : area.width();
    // Lines of buttons; the first shares its line with the label.
    std::vector<std::vector<QLayoutItem*>> lines(1);
    // Bounded buttons that cannot have their whole width beside the label start under it.
    if (m_buttonsWidth > 0 && area.width() - labelW - labelGap < lineWidth && m_items.size() > 1) lines.emplace_back();
    int used = 0;
    for (int i = 1; i < m_items.size(); ++i) {
      const int w = m_items[i]->sizeHint().width();
      const int cap = lines.size() == 1 ? std::min(lineWidth, area.width() - labelW - labelGap) : lineWidth;
      const bool fits = used == 0 ? (w <= cap || lines.size() > 1) : used + gap + w <= cap;
      if (!fits) {
        lines.emplace_back();
        used = 0;
      }
      used += (used ? gap : 0) + w;
      lines.back().push_back(m_items[i]);
    }
    int y = area.top();
    for (std::size_t l = 0; l < lines.size(); ++l) {
      int h = l == 0 ? labelHint.height() : 0;
      int width = 0;
      for (QLayoutItem* b : lines[l]) {
        h = std::max(h, b->sizeHint().height());
        width += (width ? gap : 0) + b->sizeHint().width();
      }
      if (apply) {
        if (l == 0)
          label->setGeometry(QRect(area.left(), y + (h - labelHint.height()) / 2, labelW, labelHint.height()));
        int x = area.right() + 1 - width;
        for (QLayoutItem* b : lines[l]) {
          const QSize s = b->sizeHint();
          b->setGeometry(QRect(x, y + (h - s.height()) / 2, s.width(), s.height()));
          x += s.width() + gap;
        }
      }
      y += h;
    }
    return y - area.top() + m.top() + m.bottom();
  }

  QList<QLayoutItem*> m_items;
  int m_buttonsWidth;
};

// A framed row that starts with its label.
class OpRow : public QWidget {
 public:
  // The label on top, its control under it; `centred` centres the control under the label.
  OpRow(const QString& label, QWidget* control, int lines = 1, bool centred = false) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(14, 10, 14, 10);
    box->addWidget(makeLabel(label, lines));
    box->addWidget(control, 0, centred ? Qt::AlignHCenter : Qt::Alignment());
    setAccessibleName(label);
  }
  // The label at the left and the buttons at the end of the line, wrapping when short of
  // space. `labelWidth` fixes the label's width (0: its text's).
  OpRow(const QString& label, const QList<QWidget*>& buttons, int lines = 1, int labelWidth = 0, int buttonsWidth = 0) {
    auto* box = new WrapRowLayout(this, buttonsWidth);
    box->setContentsMargins(14, 10, 14, 10);
    QWidget* l = makeLabel(label, lines);
    if (labelWidth > 0) l->setFixedWidth(labelWidth);
    box->addWidget(l);
    for (QWidget* b : buttons) box->addWidget(b);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setAccessibleName(label);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    tilepaint::face(p, QRectF(rect()).adjusted(4, 4, -4, -4));
  }

 private:
  static QWidget* makeLabel(const QString& text, int lines) {
    auto* l = new FitLabel(text, lines);
    l->setObjectName(QStringLiteral("rowLabel"));
    return l;
  }
};

// Buttons side by side, in their natural size.
QWidget* buttonRow(const QList<QWidget*>& buttons) {
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(ZelmoMetrics::gapSmall);
  for (QWidget* b : buttons) h->addWidget(b);
  return w;
}

bj::object one(const char* key, bj::value v) {
  bj::object o;
  o[key] = std::move(v);
  return o;
}
}  // namespace

GroupOperationPage::GroupOperationPage(bj::object sections, QWidget* parent)
    : ZelmoPage(parent), m_sections(std::move(sections)) {
  setObjectName(QStringLiteral("groupOperationPage"));
  setTabOrderer(this, [this] { orderTabs(); });
  m_id = json::stringOr(m_sections, "id");
  if (ZelmoController* c = rsys().current()) {
    m_allowSpOp = c->model().allowSpOp();
    m_allowModeOp = c->model().allowModeOp();
    // Back from a lost connection: the controls show what the members hold.
    connect(c, &ZelmoController::listsReloaded, this, [this] {
      showTaken();
      startFromMembers(true);
      m_unsure.clear();
    });
  }
  startFromMembers();
  track("sp", setpoint);
  track("hum_sp", humidity);
  track("off_duration", duration);
  track("sb_csp", setbackCool);
  track("sb_hsp", setbackHeat);
  track("csp_limit", coolLimit);
  track("hsp_limit", heatLimit);
  for (const bj::object& m : members()) {
    const QString t = equip::typeOf(m);
    m_types.ac = m_types.ac || t == QLatin1String("Ac");
    m_types.apu = m_types.apu || t == QLatin1String("Apu");
    m_types.dehumi = m_types.dehumi || t == QLatin1String("Dehumi");
    m_types.chiller = m_types.chiller || t == QLatin1String("Chiller");
  }
}

namespace {

// The value every member that holds `read` gives; `mixed` when two differ.
template <class T>
struct Common {
  std::optional<T> value;
  bool mixed = false;
  void take(const std::optional<T>& v) {
    if (!v || mixed) return;
    if (!value)
      value = v;
    else if (*value != *v)
      mixed = true;
  }
};

std::optional<double> number(const bj::object& info, const char* key) { return json::getNumber(info, key); }

// A limit the member enforces: [low, high] while its flag is true.
std::optional<GroupOperationPage::Pair> limitOf(const bj::object& info, const char* key, const char* valid) {
  if (!json::isTrue(info, valid)) return std::nullopt;
  const bj::array* a = json::getArray(info, key);
  if (!a || a->size() != 2) return std::nullopt;
  const auto lo = json::asNumber((*a)[0]), hi = json::asNumber((*a)[1]);
  if (!lo || !hi) return std::nullopt;
  return GroupOperationPage::Pair{*lo, *hi};
}

}  // namespace

void GroupOperationPage::startFromMembers(bool again) {
  Common<double> sp, hum, sbC, sbH;
  Common<std::int64_t> off;
  Common<Pair> limC, limH;
  for (const bj::object& m : members()) {
    const QString type = equip::typeOf(m);
    // A group operation leaves refrigeration points alone; their values are not the group's.
    if (type == QLatin1String("Refrige")) continue;
    if (const equip::SetpointTarget t = equip::setpointTarget(type, m); t.key) sp.take(t.value);
    if (type == QLatin1String("Dehumi")) hum.take(number(m, "hum_sp"));
    sbC.take(number(m, "sb_csp"));  // "--" (no setback) is no number
    sbH.take(number(m, "sb_hsp"));
    off.take(json::getInt(m, "off_duration"));
    limC.take(limitOf(m, "csp_limit", "csp_limit_valid"));
    limH.take(limitOf(m, "hsp_limit", "hsp_limit_valid"));
  }
  auto start = [this, again](const char* row, auto& common, auto& holder) {
    if (again) {
      if (!m_unsure.contains(QString::fromLatin1(row)) || common.mixed || !common.value) return;
      const bool was = std::exchange(m_reverting, true);
      holder.set(*common.value);
      m_reverting = was;
      if (const auto it = m_taken.constFind(QString::fromLatin1(row)); it != m_taken.constEnd()) it->sent()();
      return;
    }
    if (common.mixed)
      m_mixed << QString::fromLatin1(row);
    else if (common.value)
      holder.set(*common.value);
  };
  start("sp", sp, setpoint);
  start("hum_sp", hum, humidity);
  start("sb_csp", sbC, setbackCool);
  start("sb_hsp", sbH, setbackHeat);
  start("csp_limit", limC, coolLimit);
  start("hsp_limit", limH, heatLimit);
  if (off.mixed) {
    if (!again) m_mixed << QStringLiteral("off_duration");
  } else if (off.value && *off.value >= 0 && (!again || m_unsure.contains(QStringLiteral("off_duration")))) {
    const bool was = std::exchange(m_reverting, again || m_reverting);
    duration.set(QStringLiteral("%1:%2")
                     .arg(*off.value / 60, 2, 10, QLatin1Char('0'))
                     .arg(*off.value % 60, 2, 10, QLatin1Char('0')));
    m_reverting = was;
    if (again)
      if (const auto it = m_taken.constFind(QStringLiteral("off_duration")); it != m_taken.constEnd()) it->sent()();
  }
}

std::vector<bj::object> GroupOperationPage::members() const {
  std::vector<bj::object> out;
  ZelmoController* c = rsys().current();
  if (!c) return out;
  const bj::object g = c->model().groupData(m_id);
  const bj::array* mp = json::getArray(g, "mp");
  if (!mp) return out;
  for (const QString& id : json::toStringList(*mp)) {
    const auto info = c->model().pointData(id);
    if (!info->empty()) out.push_back(*info);
  }
  return out;
}

bool GroupOperationPage::has(const QString& section, const char* word) const {
  const bj::array* a = json::getArray(m_sections, json::toStd(section));
  return a && json::toStringList(*a).contains(QLatin1String(word));
}

QStringList GroupOperationPage::sectionList() const {
  QStringList out;
  auto nonEmpty = [this](const char* s) {
    const bj::array* a = json::getArray(m_sections, s);
    return a && !a->empty();
  };
  if (nonEmpty("general")) out << "general";
  if (nonEmpty("ac") || m_types.dehumi) out << "ac";
  if (nonEmpty("hrv")) out << "hrv";
  if (nonEmpty("advanced")) out << "advanced";
  return out;
}

QStringList GroupOperationPage::rowsOf(const QString& s) const {
  QStringList rows;
  if (s == "general") {
    for (const char* w : {"stat", "off_timer"})
      if (has(s, w)) rows << w;
  } else if (s == "ac") {
    if (has(s, "sp")) rows << "sp";
    if (has(s, "mode")) rows << "mode";
    if (has(s, "apu_mode")) rows << "apu_mode";
    if (m_types.dehumi && m_allowSpOp) rows << "hum_sp";
    if (has(s, "fanstep") || m_types.dehumi) rows << "fanstep";
  } else if (s == "hrv") {
    if (has(s, "vmode") && m_allowModeOp) rows << "vmode";
    if (has(s, "vamount")) rows << "vamount";
  } else if (s == "advanced") {
    for (const char* w : {"off_duration", "sb_csp", "sb_hsp", "csp_limit", "hsp_limit", "rc_off", "rop_proh",
                          "rsp_proh", "rmode_proh", "rfan_proh"})
      if (has(s, w)) rows << w;
  }
  return rows;
}

template <class T>
void GroupOperationPage::track(const QString& control, Observable<T>& holder) {
  auto taken = std::make_shared<T>(holder.value());
  m_taken[control] = {[this, &holder, taken] {
                        const bool was = std::exchange(m_reverting, true);
                        holder.set(*taken);
                        m_reverting = was;
                      },
                      [&holder, taken] { return std::function<void()>([taken, v = holder.value()] { *taken = v; }); }};
}

void GroupOperationPage::showTaken() {
  for (const Taken& t : std::as_const(m_taken)) t.show();
}

std::function<void()> GroupOperationPage::sending(const QString& control) {
  const auto it = m_taken.constFind(control);
  return it == m_taken.constEnd() ? std::function<void()>() : it->sent();
}

void GroupOperationPage::send(bj::object attrs, const QString& control) {
  launch(run(this, rsys().current(), m_id, control, std::move(attrs), sending(control)));
}

void GroupOperationPage::sendLater(const QString& control, bj::object attrs) {
  ZelmoController* c = rsys().current();
  if (!c) return;
  // The pending send belongs to the connection: it still goes out when the sheet closes.
  PendingSends::of(*c).delaySend(
      QStringLiteral("g\x1f") + m_id + QChar(0x1f) + control,
      [page = QPointer<GroupOperationPage>(this), id = m_id, control, attrs = std::move(attrs),
       taken = sending(control)](ZelmoController& c) { launch(run(page, &c, id, control, attrs, taken)); });
}

QCoro::Task<void> GroupOperationPage::run(QPointer<GroupOperationPage> page, QPointer<ZelmoController> c, QString id,
                                          QString control, bj::object attrs, std::function<void()> taken) {
  const int number = page && taken ? ++page->m_sends[control] : 0;
  const int runNumber = page ? ++page->m_runs : 0;
  if (page) page->status.set(rsys().getWord(QStringLiteral("group_op_sending")));
  Outcome<GroupOperation> outcome = Outcome<GroupOperation>::notSent(QString::fromLatin1(not_sent::kOffline));
  if (c) outcome = co_await c->equipment().groupOperate(id, std::move(attrs));
  if (page && page->m_runs == runNumber) page->status.set(statusOf(outcome));
  const bool ok = outcome && outcome->allTook();
  // Members that may hold the value leave it unsure: the controls show what the members hold,
  // now and once the link is back (`listsReloaded`).
  const bool unsure = outcome.isUnknown() || (outcome && outcome->unproven > 0);
  if (!outcome)
    qCWarning(lcUi) << "group operation: not sent for" << id << outcome.word();
  else if (!ok)
    qCWarning(lcUi) << "group operation:" << id << "not taken by" << outcome->failed << outcome->silent << "unproven"
                    << outcome->unproven;
  // The value this send carried is the members' value once they all took it.
  if (ok && taken) {
    taken();
    if (page && page->m_sends.value(control) == number) page->m_unsure.remove(control);
  }
  if (ok || !page) co_return;
  // A later send of the same control tells its own outcome; the status line says this one.
  if (!taken || page->m_sends.value(control) != number) co_return;
  // The control shows the value the members were last proven to hold; where some may hold
  // the new one, what they hold (once it is read) then takes its place.
  page->m_taken[control].show();
  if (unsure) {
    page->m_unsure.insert(control);
    page->startFromMembers(true);
  }
}

QString GroupOperationPage::statusOf(const Outcome<GroupOperation>& outcome) {
  const auto word = [](const char* key) { return rsys().getWord(QString::fromLatin1(key)); };
  if (!outcome) return rsys().getWord(outcomeWordKey(outcome, {}, QStringLiteral("set_fail")));
  if (outcome->allTook()) return word("group_op_done");
  // The members by the names the user knows them by.
  const auto names = [](const QStringList& ids) {
    ZelmoController* c = rsys().current();
    QStringList out;
    for (const QString& id : ids) {
      const QString name = c ? json::stringOr(*c->model().pointData(id), "name") : QString();
      out << (name.isEmpty() ? id : name);
    }
    return out.join(QStringLiteral(", "));
  };
  QStringList lines;
  if (!outcome->failed.isEmpty()) lines << word("group_op_failed").arg(names(outcome->failed));
  if (!outcome->silent.isEmpty()) lines << word("group_op_silent").arg(names(outcome->silent));
  if (outcome->unproven > 0) lines << word("group_op_unproven").arg(outcome->unproven);
  // Refused and unanswered members are said apart by how many of each, which is all the
  // replies tell.
  if (outcome->refusedReplies > 0 && outcome->missingReplies > 0)
    lines << word("group_op_mixed").arg(outcome->refusedReplies).arg(outcome->missingReplies);
  return lines.join(QChar('\n'));
}

QWidget* GroupOperationPage::makeRow(const QString& key) {
  QWidget* row = makeControlRow(key);
  if (!m_mixed.contains(key) || !row) return row;
  // The members differ: the label says so until the user sets a value for all of them.
  auto* label = row->findChild<FitLabel*>(QStringLiteral("rowLabel"));
  if (!label) return row;
  const QString plain = label->text();
  label->setText(plain + QStringLiteral(" (") + rsys().getWord(QStringLiteral("mixed_values")) + u')');
  label->setObjectName(QStringLiteral("mixed:") + key);
  row->setAccessibleName(label->text());
  ObservableBase* holder = key == "sp"             ? static_cast<ObservableBase*>(&setpoint)
                           : key == "hum_sp"       ? &humidity
                           : key == "sb_csp"       ? &setbackCool
                           : key == "sb_hsp"       ? &setbackHeat
                           : key == "csp_limit"    ? &coolLimit
                           : key == "hsp_limit"    ? &heatLimit
                           : key == "off_duration" ? static_cast<ObservableBase*>(&duration)
                                                   : nullptr;
  if (holder)
    connect(holder, &ObservableBase::changed, label, [this, label, row, plain, key] {
      if (m_reverting) return;
      label->setText(plain);
      label->setObjectName(QStringLiteral("rowLabel"));
      row->setAccessibleName(plain);
      m_mixed.removeAll(key);
    });
  return row;
}

QWidget* GroupOperationPage::makeControlRow(const QString& key) {
  const bool wide = pageSize().width() >= kColumnsWidth;
  const int share = int(pageSize().width() * 0.065);
  auto textButton = [this, wide, share](const char* word, bj::object attrs) {
    ZelmoButton::Options o;
    o.callback = [this, attrs] { send(attrs); };
    o.margin = QMargins(2, 2, 2, 2);
    if (wide) o.width = std::max(share, 50);
    auto* b = new ZelmoButton(QString::fromLatin1(word), o);
    b->setObjectName(QString::fromLatin1(word));
    return b;
  };
  auto iconButtons = [this](const char* attr, const QString& kind, const QStringList& values) {
    QList<QWidget*> buttons;
    for (const QString& v : values) {
      auto* b = new IconFaceButton(ZelmoIcons::getIcon(kind, v).value_or(QStringLiteral("assets/icons/question.svg")),
                                   42.5, equip::optionWord(QString::fromLatin1(attr), v));
      b->setObjectName(QString::fromLatin1(attr) + ":" + v);
      connect(b, &QAbstractButton::clicked, this, [this, attr, v] { send(one(attr, json::fromQ(v))); });
      buttons << b;
    }
    return buttons;
  };
  auto label = [](const QString& w) { return rsys().getWord(w); };
  if (key == "stat" || key == "off_timer") {
    const std::string k = json::toStd(key);
    return new OpRow(label(key), {textButton("on", one(k.c_str(), "on")), textButton("off", one(k.c_str(), "off"))});
  }
  if (key == "sp") {
    const equip::Bounds b = equip::groupSpBounds(members(), m_types.chiller);
    auto* slider = new ValueSlider(setpoint, "DEG", b.low, b.high, {.stepSize = 0.5, .usage = "sp"});
    slider->setObjectName("slider:sp");
    setpoint.listen(slider, [this](const double&, const double& v) {
      if (!m_reverting) sendLater("sp", one("sp", v));
    });
    return new OpRow(label("sp"), slider);
  }
  if (key == "mode") return new OpRow(label("mode"), iconButtons("mode", "mode", {"C", "H", "F", "D", "A"}));
  if (key == "apu_mode") {
    // Between 1080 and 1620 pixels the five air-cleaner modes stand three a row.
    const int w = pageSize().width();
    return new OpRow(label("apu_mode"), iconButtons("apu_mode", "apu_mode", {"MA", "AA", "ECO", "PET", "CRC"}), 1, 0,
                     wide && w <= 1620 ? 150 : 0);
  }
  if (key == "hum_sp") {
    auto* slider = new ValueSlider(humidity, "%", 30, 80, {.stepSize = 1});
    slider->setObjectName("slider:hum_sp");
    humidity.listen(slider, [this](const double&, const double& v) {
      if (!m_reverting) sendLater("hum_sp", one("hum_sp", v));
    });
    return new OpRow(label("hum_sp"), slider);
  }
  if (key == "fanstep")
    return new OpRow(label("fanstep"), iconButtons("fanstep", "fanstep3", equip::groupFanSteps(m_types)));
  // Ventilation and prohibition labels take up to two lines; in columns the ventilation
  // labels take 7.5 % of the window.
  const int ventLabel = wide ? int(pageSize().width() * 0.075) : 0;
  if (key == "vmode") return new OpRow(label("vmode"), iconButtons("vmode", "vmode", {"A", "HX", "S"}), 2, ventLabel);
  if (key == "vamount")
    return new OpRow(label("vamount"), iconButtons("vamount", "fanstep2", {"L", "H", "A"}), 2, ventLabel);
  if (key == "off_duration") {
    // Hours and minutes in steps of five; a confirmed choice sends the minutes at once.
    auto* selector = new TimeSelector(duration, duration.value(), 5);
    selector->setObjectName("duration");
    // Read as "Off timer duration: 00:05".
    nameByLabel(selector, rsys().getWord(QStringLiteral("off_timer_duration")));
    duration.listen(selector, [this](const QString&, const QString& hm) {
      if (m_reverting) return;
      const QStringList p = hm.split(':');
      send(one("off_duration", std::int64_t(p.value(0).toInt() * 60 + p.value(1).toInt())), "off_duration");
    });
    return new OpRow(label("off_timer_duration"), QList<QWidget*>{selector});
  }
  if (key == "sb_csp" || key == "sb_hsp") {
    const bool cool = key == "sb_csp";
    Observable<double>& holder = cool ? setbackCool : setbackHeat;
    const std::string k = json::toStd(key);
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    auto* off = textButton("disable", one(k.c_str(), "--"));
    off->setFixedHeight(35);
    col->addWidget(off, 0, Qt::AlignRight);
    auto* slider = new ValueSlider(holder, "DEG", cool ? 24 : 12, cool ? 35 : 20, {.stepSize = 1, .usage = "sp"});
    slider->setObjectName("slider:" + key);
    holder.listen(slider, [this, k, key](const double&, const double& v) {
      if (!m_reverting) sendLater(key, one(k.c_str(), v));
    });
    col->addWidget(slider);
    return new OpRow(label(key), w);
  }
  if (key == "csp_limit" || key == "hsp_limit") {
    const bool cool = key == "csp_limit";
    Observable<Pair>& holder = cool ? coolLimit : heatLimit;
    const std::string valid = cool ? "csp_limit_valid" : "hsp_limit_valid";
    const std::string k = json::toStd(key);
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    auto* off = textButton("disable", one(valid.c_str(), false));
    off->setFixedHeight(35);
    col->addWidget(off, 0, Qt::AlignRight);
    const equip::Bounds b = equip::groupLimitBounds(members(), cool ? "C" : "H");
    auto* slider = new RangeValueSlider(holder, b.low, b.high);
    slider->setObjectName("slider:" + key);
    holder.listen(slider, [this, valid, k, key](const Pair&, const Pair& p) {
      if (m_reverting) return;
      bj::object attrs;
      attrs[valid] = true;
      attrs[k] = bj::array{p.first, p.second};
      sendLater(key, std::move(attrs));
    });
    col->addWidget(slider);
    return new OpRow(label("op_limit") + ": " + label(cool ? "C" : "H"), w);
  }
  // The prohibitions; "rc_off" is the single remote-controller prohibition of a unit that
  // has only that one, sent as "rop_proh".
  const std::string attr = key == "rc_off" ? "rop_proh" : json::toStd(key);
  const QString word = key == "rc_off" ? QStringLiteral("rc_proh") : key;
  QList<QWidget*> buttons{textButton("enable", one(attr.c_str(), true)),
                          textButton("disable", one(attr.c_str(), false))};
  // In columns the buttons stand centred under the label; in tabs at the end of the row.
  if (wide) return new OpRow(label(word), buttonRow(buttons), 2, true);
  return new OpRow(label(word), buttons, 2);
}

QWidget* GroupOperationPage::sectionColumn(const QString& section, bool withTitle) {
  auto* inner = new QWidget;
  auto* col = new QVBoxLayout(inner);
  col->setContentsMargins(6, 6, 6, 6);
  col->setSpacing(ZelmoMetrics::gapSmall);
  if (withTitle) col->addWidget(ZelmoStyle::text(rsys().getWord(section), ZelmoStyle::title));
  for (const QString& key : rowsOf(section)) {
    QWidget* row = makeRow(key);
    row->setObjectName("row:" + key);
    col->addWidget(row);
  }
  col->addStretch(1);
  auto* scroll = scrollArea("section:" + section);
  scroll->setWidget(inner);
  // The columns share the width equally, whatever their rows would like.
  scroll->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
  return scroll;
}

void GroupOperationPage::orderTabs() {
  // The tabs, then each section's column from the left, top to bottom and left to right in
  // it. Sliders make their controls when first shown, after the rows under them, so the
  // order in which the controls were made is not the order on screen.
  QList<QWidget*> parts;
  if (auto* tabs = findChild<QWidget*>(QStringLiteral("tabs")); tabs && tabs->isVisible()) parts << tabs;
  QList<QWidget*> columns;
  for (QWidget* w : findChildren<QWidget*>())
    if (w->objectName().startsWith(QLatin1String("section:")) && w->isVisible()) columns << w;
  std::sort(columns.begin(), columns.end(),
            [this](QWidget* a, QWidget* b) { return a->mapTo(this, QPoint()).x() < b->mapTo(this, QPoint()).x(); });
  tabInShownOrder(parts + columns);
}

bool GroupOperationPage::focusNextPrevChild(bool next) {
  orderTabs();
  return ZelmoPage::focusNextPrevChild(next);
}

void GroupOperationPage::showEvent(QShowEvent* e) {
  ZelmoPage::showEvent(e);
  // Once the sliders have made their controls.
  QTimer::singleShot(0, this, [this] { orderTabs(); });
}

QWidget* GroupOperationPage::build() {
  ZelmoPage::build();
  auto* outer = region([this](KeyedRegion& r) {
    const bool wide = pageSize().width() >= kColumnsWidth;
    const QStringList sections = sectionList();
    if (wide) {
      r.child("columns", [this, sections] {
        auto* w = new QWidget;
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        for (int i = 0; i < sections.size(); ++i) {
          h->addWidget(sectionColumn(sections[i], true), 1);
          if (i < sections.size() - 1 && i < 3) {
            auto* line = new QFrame;
            line->setFrameShape(QFrame::VLine);
            line->setStyleSheet("color: #E0E4EB");
            h->addWidget(line);
          }
        }
        return w;
      });
      return;
    }
    r.child("tabs", [this, sections] {
      auto* bar = new TabSelection(sections, tab);
      bar->setObjectName("tabs");
      return bar;
    });
    const int index = std::clamp(r.watch(tab), 0, std::max(0, int(sections.size()) - 1));
    if (!sections.isEmpty())
      r.child("tab:" + sections[index], [this, s = sections[index]] { return sectionColumn(s, false); });
  });
  auto* box = new QWidget;
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  // Said to screen readers as it changes, as an alert is.
  auto* line = ZelmoStyle::text(QString(), ZelmoStyle::std, ZelmoColors::fontBlack, Qt::AlignCenter);
  line->setObjectName(QStringLiteral("groupOpStatus"));
  line->setWordWrap(true);
  line->setContentsMargins(ZelmoMetrics::textInset, 4, ZelmoMetrics::textInset, 4);
  setAccessibleRole(line, QAccessible::AlertMessage);
  bind(status, [line](const QString& text) {
    line->setText(text);
    line->setAccessibleName(text);
    line->setVisible(!text.isEmpty());
    if (text.isEmpty()) return;
    QAccessibleEvent alert(line, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
  });
  col->addWidget(line);
  col->addWidget(outer, 1);
  body = box;
  return body;
}

}  // namespace zelmo
