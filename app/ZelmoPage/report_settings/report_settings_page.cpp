/*
 * Loads six items of report and billing settings from the current controller, shows them as
 * editable sections and sends them back in one save. `startLoads` starts a load per item; each
 * ends in `finish`, which stores its state and, once none is running, takes the first `m_opened`,
 * the snapshot that unsaved changes are measured against. The JSON members are plain data, so the
 * layout regions learn of a change through a `bump` of `m_structure` or `m_tenantRows`. The sheets
 * edit the shared maps in place. `save` checks the input, and `sendParts` sends the parts in a
 * fixed order, stopping at the first that fails.
 */
#include "ZelmoPage/report_settings/report_settings_page.h"

#include "ZelmoWidget/kit/page_regions.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "ZelmoLib/api/qor_forms.h"
#include "ZelmoLib/commands/billing_commands.h"
#include "ZelmoLib/commands/document_commands.h"
#include "ZelmoLib/connection/completion.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoLib/report_settings/report_settings_model.h"
#include "ZelmoPage/billing/bill_owner_page.h"
#include "ZelmoPage/qor/qor_unit_price_settings_page.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/app_bar.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/expand_switch_tile.h"
#include "ZelmoWidget/kit/list_rows.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/popup_menu.h"
#include "ZelmoWidget/kit/read_failed_screen.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/kit/sheet_editor.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "ZelmoWidget/report_settings/energy_category_list.h"
#include "ZelmoWidget/report_settings/meter_choices.h"
#include "ZelmoWidget/report_settings/meter_group_list.h"
#include "ZelmoWidget/settings/settings_parts.h"

namespace zelmo {

namespace bj = boost::json;
namespace rs = report_settings;

namespace {

// Takes a load's value whenever it arrives: none when it was not read. A controller without
// QOR answers its QOR items with nothing to show, which is no failed read.
template <class T>
QCoro::Task<void> takeLoad(QPointer<QObject> page, QCoro::Task<Outcome<T>> task,
                           std::function<void(std::optional<T>)> done) {
  // The callbacks passed as `done` capture the raw page pointer, so they may run just while the
  // page exists; the wait is tied to `page` through `alive`.
  Outcome<T> read = co_await alive<Outcome<T>>(page, std::move(task));
  // Ends in one of three ways: the value read, an empty `T` when the controller lacks the feature,
  // or none after a failure. The callers take the presence of a value, not its content, as
  // success.
  std::optional<T> value;
  if (read)
    value = std::move(read).value();
  else if (read.isNotSent() && read.word() == QLatin1String(not_sent::kNoFeature))
    value = T{};
  else
    qCWarning(lcUi) << "report settings: load failed:" << read.word();
  done(std::move(value));
}

// The place of an item's entries in `entries()`; none (-1) for the QOR point list, which is
// read, never sent.
int entryOf(ReportSettingsPage::Item item) {
  // These numbers are also the indices of `steps` and of the switch in `keepEntries`. A new item
  // has to take the same place in all of them.
  switch (item) {
    case ReportSettingsPage::Settings:
      return 0;
    case ReportSettingsPage::Tenants:
      return 1;
    case ReportSettingsPage::Owner:
      return 2;
    case ReportSettingsPage::Tariffs:
      return 3;
    case ReportSettingsPage::Calendar:
      return 4;
    default:
      return -1;
  }
}

// Takes text or a whole number, so "5" and 5 both give "5". A missing key or another type gives an
// empty string.
QString textOf(const bj::object& o, std::string_view key) {
  const auto* v = o.if_contains(key);
  if (!v) return QString();
  if (const auto s = json::asString(*v)) return *s;
  if (const auto i = json::asInt(*v)) return QString::number(*i);
  return QString();
}

}  // namespace

ReportSettingsPage::ReportSettingsPage(QWidget* parent) : UnnamedEditorPage(parent) {
  setObjectName(QStringLiteral("reportSettingsPage"));
  setTabOrderer(this, [this] { orderTabs(); });
  title = QStringLiteral("report_settings");
  setBackButton();
  // Without a controller both meter lists stay empty, and the page still opens.
  if (ZelmoController* c = rsys().current()) {
    const QStringList ids = c->model().pointIdList();
    const rs::PointInfo info = [c](const QString& id) { return rs::pointInfo(c, id); };
    m_energyMeters = rs::metersOf(ids, info, QStringLiteral("emeter"));
    m_waterMeters = rs::metersOf(ids, info, QStringLiteral("wmeter"));
  }
  // Set before the listeners below are connected, as they write into this object; a load replaces
  // it later.
  m_settings = rs::defaultSettings();
  startDay.listen(this, [this](const QString&, const QString& d) { m_settings["start_day"] = json::fromQ(d); });
  startMonth.listen(this, [this](const QString&, const QString& m) { monthChanged(m); });
  const std::pair<Observable<bool>*, const char*> switches[] = {{&showCategories, "is_show_energy_categories"},
                                                                {&energyGenerator, "is_energy_generator_enabled"},
                                                                {&waterConsumption, "is_water_consumption_enabled"},
                                                                {&recycledWater, "is_recycled_water_enabled"}};
  for (const auto& [holder, key] : switches) {
    // A plain copy for the lambda to capture. It points to a string literal, so it outlives the
    // array it came from.
    const char* k = key;
    holder->listen(this, [this, k](const bool&, const bool& on) { switchChanged(k, on); });
  }
}

// False without a controller too, so the sections that hang on a feature are then left out.
bool ReportSettingsPage::offers(const char* feature) const {
  ZelmoController* c = rsys().current();
  return c && c->model().isAvailable(QLatin1String(feature));
}

bool ReportSettingsPage::loadsRunning() const {
  for (Load l : m_load)
    if (l == Load::Running) return true;
  return false;
}

QStringList ReportSettingsPage::dayKeys() const {
  QStringList out;
  for (const auto& [k, v] : rs::dayChoices(startMonth.value().toInt())) out << json::toQ(k);
  return out;
}

void ReportSettingsPage::startLoads() {
  // A second call does nothing, so `build` can call this freely. `readStored` clears the flag when
  // it wants everything loaded again.
  if (std::exchange(m_started, true)) return;
  // Sent in the order of the items; each value is taken whenever it arrives.
  for (int i = 0; i < ItemCount; ++i) startLoad(static_cast<Item>(i));
}

void ReportSettingsPage::startLoad(Item item) {
  std::shared_ptr<ZelmoController> c = rsys().currentShared();
  // The item fails at once, inside this call, and not later from a coroutine. Callers must
  // therefore have their own state in place before they start a load.
  if (!c) {
    finish(item, false);
    return;
  }
  QPointer<QObject> self(this);
  switch (item) {
    case Tenants:
      launch(takeLoad<bj::object>(self, c->billing().loadTenantInfo(), [this](std::optional<bj::object> v) {
        // A failed load leaves the tenants as they were; the failed state keeps them from being
        // shown or sent.
        if (v) m_tenants = std::move(*v);
        m_tenantRows.bump();
        finish(Tenants, v.has_value());
      }));
      break;
    case Owner:
      launch(takeLoad<bj::object>(self, c->billing().loadOwnerInfo(), [this](std::optional<bj::object> v) {
        // Written into the shared object and not into a new one: `BillOwnerPage` was handed this
        // pointer and must go on working on the page's data.
        if (v) *m_owner = std::move(*v);
        finish(Owner, v.has_value());
      }));
      break;
    case Tariffs:
      launch(takeLoad<bj::object>(self, c->billing().loadPriceInfo(), [this](std::optional<bj::object> v) {
        // An answer without tariffs becomes the default map, so that the sheet has zones to edit.
        // This includes the empty value that `takeLoad` gives for a controller without the
        // feature.
        if (v) *m_tariffs = v->empty() ? rs::defaultTariffMap() : std::move(*v);
        finish(Tariffs, v.has_value());
      }));
      break;
    case Calendar:
      launch(takeLoad<bj::object>(self, c->billing().loadHolidayCalendar(), [this](std::optional<bj::object> v) {
        if (v) *m_calendar = std::move(*v);
        finish(Calendar, v.has_value());
      }));
      break;
    case Settings:
      // The settings have their own coroutine because a refused read may first need an answer from
      // the user.
      launch(loadSettings(std::move(c)));
      break;
    case QorPoints:
      launch(takeLoad<QStringList>(self, c->billing().getPointListQor(), [this](std::optional<QStringList> v) {
        if (v) m_qorPoints = std::move(*v);
        m_tenantRows.bump();
        finish(QorPoints, v.has_value());
      }));
      break;
    case ItemCount:
      break;
  }
}

QCoro::Task<void> ReportSettingsPage::loadSettings(std::shared_ptr<ZelmoController> c) {
  // `m_startNew` answers the question below in advance and is cleared when it is used, so it
  // counts for one refused read. A dialog closed without an answer counts as no. A yes turns the
  // refusal into an empty answer, which then goes the normal way through `rs::normalized`.
  Outcome<bj::object> read = co_await alive(c->billing().loadReportSettings());
  // A controller that holds no report settings yet refuses to give them ("NG"), though its
  // answer does not say that this is why: new settings are started only when the user says
  // so. Settings that could not be read otherwise are never taken for new ones, so nothing
  // is saved over them.
  if (isRefusedRead(read) &&
      (std::exchange(m_startNew, false) ||
       (co_await alive(ZelmoDialog::confirm(this, QStringLiteral("doc_start_new")))).value_or(false)))
    read = Outcome<bj::object>::answered(bj::object{});
  if (!read) qCWarning(lcUi) << "report settings: load failed:" << read.word();
  settingsArrived(read ? std::optional<bj::object>(std::move(read).value()) : std::nullopt);
}

void ReportSettingsPage::retry(QList<Item> items) {
  QList<Item> again;
  // Items that did not fail are passed over. With {Tariffs, Calendar} and just the calendar
  // failed, the calendar alone is read again and edits of the tariffs stay.
  for (Item item : items)
    if (m_load[item] == Load::Failed) {
      m_load[item] = Load::Running;
      // Matters once there is a snapshot: `finish` then puts the newly read part into it. Before
      // that, the first snapshot will include the part anyway.
      m_retried[item] = m_opened.has_value();
      again << item;
    }
  m_structure.bump();
  // Started after all the states are set. A load can fail inside `startLoad`, and `finish` would
  // otherwise see no load running while the next item still waits for its turn.
  for (Item item : again) startLoad(item);
}

QWidget* ReportSettingsPage::notLoaded(const QString& objectName, const QString& what, QList<Item> items) {
  auto* box = new QWidget;
  auto* line = new QHBoxLayout(box);
  line->setContentsMargins(0, 0, 0, 0);
  auto* l = ZelmoStyle::text(rsys().getWord(QStringLiteral("read_failed")), ZelmoStyle::std, ZelmoColors::alert);
  l->setObjectName(objectName);
  l->setWordWrap(true);
  line->addWidget(l, 1);
  // The button names all the items its section needs; `retry` picks out those that failed.
  auto* again = new ZelmoButton(QStringLiteral("retry"), {.callback = [this, items] { retry(items); }});
  again->setObjectName(QStringLiteral("retry:") + objectName);
  // Several may show: each is read with what it reads.
  again->setAccessibleDescription(rsys().getWord(what));
  line->addWidget(again);
  return box;
}

// Reads everything again while keeping what the user entered. The result lists the parts that the
// controller now holds differently from what the page knew, or is none when some item could not be
// read.
QCoro::Task<StoredRead> ReportSettingsPage::readStored() {
  QPointer<ReportSettingsPage> self(this);
  // Copied before the loads start, because they overwrite the members that `entries` reads.
  const bj::array entered = entries();
  // Without a snapshot there is nothing older to compare with, so the entries of this moment stand
  // in for it.
  const bj::array known = m_opened ? *m_opened : entered;
  for (auto& load : m_load) load = Load::Running;
  m_started = false;
  m_structure.bump();
  auto reloaded = std::make_shared<Completion<bool>>();
  // In place before the loads start, since the last `finish` completes it and that can happen
  // inside `startLoads`. In that case no load is running below and the wait is skipped.
  m_reloaded = reloaded;
  startLoads();
  if (loadsRunning()) co_await *reloaded;
  // The page may have been closed during the wait. Up to here just locals were used; from the next
  // lines on the members are needed.
  if (!self) throw PageGone();
  bool read = true;
  for (const Load load : m_load) read = read && load == Load::Done;
  // Taken between the loads and `keepEntries`: at this point the members hold what the controller
  // sent, and the next call puts the user's entries back over it.
  const bj::array held = entries();
  const QList<HeldDifference> changed = keepEntries(entered, known);
  // What the controller holds is what the page opened with from now on (when all was read).
  m_opened = read ? held : known;
  // The entries have been put back by now, so a failed read costs the user nothing that was typed.
  if (!read) co_return std::nullopt;
  co_return changed;
}

// Compares three states of each part. With known 1, entered 2 and read 1, the 2 is put back and
// nothing is reported. With known 1, entered 2 and read 3, the 2 is put back and the part is
// reported. With known 1, entered 2 and read 2, the entry has already reached the controller and
// the part is left alone.
QList<HeldDifference> ReportSettingsPage::keepEntries(const bj::array& entered, const bj::array& known) {
  const bj::array read = entries();
  // The parts in the order of `entries`, by the steps that send them.
  const char* steps[] = {"report_settings", "tenant_settings", "owner_settings", "unit_price_settings", "holiday"};
  QList<HeldDifference> changed;
  for (int i = 0; i < 5; ++i) {
    if (read[i] == entered[i]) continue;
    if (read[i] != known[i]) changed << HeldDifference{QString::fromLatin1(steps[i]), QString(), QString()};
    const bj::object* mine = entered[i].if_object();
    if (!mine) continue;
    switch (i) {
      case 0:
        // Goes through `showSettings` and not a plain assignment, because the menus and switches
        // show the holders, which have to follow.
        showSettings(*mine);
        break;
      case 1:
        m_tenants = *mine;
        m_tenantRows.bump();
        break;
      case 2:
        *m_owner = *mine;
        break;
      case 3:
        *m_tariffs = *mine;
        break;
      case 4:
        *m_calendar = *mine;
        break;
    }
  }
  m_structure.bump();
  return changed;
}

void ReportSettingsPage::settingsArrived(const std::optional<bj::object>& loaded) {
  if (!loaded) {
    finish(Settings, false);
    return;
  }
  // `showSettings` takes `categories` as an object and throws if it is anything else, so loaded
  // settings are normalized first.
  showSettings(rs::normalized(*loaded));
  // Comes after `showSettings`, whose listeners may rewrite the day and the switches. The snapshot
  // taken in `finish` then holds the rewritten values, and they do not count as a change by the
  // user.
  finish(Settings, true);
}

void ReportSettingsPage::showSettings(const bj::object& settings) {
  m_settings = settings;
  // Refers into `m_settings`, where `switchChanged` writes while the holders are set below. Each
  // switch writes its own key, so the flags still to be read are not touched.
  const bj::object& cats = m_settings["categories"].as_object();
  // The day first, so that the month's rule checks the loaded day.
  startDay.set(textOf(m_settings, "start_day"));
  const QString month = textOf(m_settings, "start_month");
  startMonth.set(month);
  // Called directly as well, so that the day is checked against the month even if the `set` above
  // reported no change.
  monthChanged(month);
  energyGenerator.set(json::isTrue(cats, "is_energy_generator_enabled"));
  showCategories.set(json::isTrue(cats, "is_show_energy_categories"));
  waterConsumption.set(json::isTrue(cats, "is_water_consumption_enabled"));
  recycledWater.set(json::isTrue(cats, "is_recycled_water_enabled"));
}

void ReportSettingsPage::finish(Item item, bool ok) {
  m_load[item] = ok ? Load::Done : Load::Failed;
  // An item read by Retry is what the page opened with: no change of the user's.
  const int part = entryOf(item);
  // Replaces the entry of this item alone, so edits made elsewhere in the meantime still count as
  // unsaved. The mark is cleared after a failure too; the next `retry` sets it again.
  if (std::exchange(m_retried[item], false) && ok && m_opened && part >= 0)
    (*m_opened)[std::size_t(part)] = entries()[std::size_t(part)];
  // The snapshot is taken when the first round of loads has ended, with the starting values of the
  // items that failed.
  if (!loadsRunning() && !m_opened) m_opened = entries();
  m_structure.bump();
  Q_EMIT loaded(item);
  // Comes last, because completing can let `readStored` go on, and it has to find the state and
  // the snapshot settled. The exchange makes sure that a completion is used once.
  if (!loadsRunning())
    if (auto reloaded = std::exchange(m_reloaded, {})) reloaded->complete(true);
}

// The values are copied, so a snapshot does not follow later edits of the shared maps. The order
// is relied on by `entryOf` and `keepEntries`.
bj::array ReportSettingsPage::entries() const { return {m_settings, m_tenants, *m_owner, *m_tariffs, *m_calendar}; }

// Compares contents, so an edit that the user takes back by hand is no change. Before the first
// snapshot nothing counts as unsaved.
bool ReportSettingsPage::hasUnsavedChanges() const { return m_opened && entries() != *m_opened; }

void ReportSettingsPage::monthChanged(const QString& month) {
  // Months count from 0, so "0" is January. Text that is no number gives 0 in `toInt` below and is
  // treated as January too.
  m_settings["start_month"] = json::fromQ(month);
  const QString day = rs::startDayFor(startDay.value(), month.toInt());
  // The day is moved when the rule for the new month gives another one; its listener then stores
  // it.
  if (day != startDay.value()) startDay.set(day);
  // Stored even when the day stayed the same, so that the settings hold a day as text after every
  // change of month.
  m_settings["start_day"] = json::fromQ(startDay.value());
}

// Makes `categories` an object first if it is missing or of another type, since `as_object` would
// throw on it.
void ReportSettingsPage::switchChanged(const char* key, bool on) {
  if (!m_settings.contains("categories") || !m_settings["categories"].is_object())
    m_settings["categories"] = bj::object{};
  m_settings["categories"].as_object()[key] = on;
}

// ---- layout ------------------------------------------------------------------------

QWidget* ReportSettingsPage::build() {
  ZelmoPage::build();
  QuickBuild(
      [this] {
        auto* saveAction = settings::textAction(QStringLiteral("save"), [this] { launch(save()); });
        appBar = createAppBar(titleLabel(), {.leading = leading, .actions = {saveAction}});
        // Nothing to save while the settings are not there, and nothing while a load
        // runs: what is still loading would be sent as nothing.
        bind(m_structure, saveAction, [this, saveAction](qint64) {
          saveAction->setVisible(m_load[Settings] == Load::Done);
          saveAction->setEnabled(!loadsRunning());
        });
        auto* content = region([this](KeyedRegion& r) {
          r.watch(m_structure);
          // The page waits for the settings alone. The other items show their own progress or
          // failure inside their sections.
          if (m_load[Settings] == Load::Running) {
            r.child(QStringLiteral("loading"), [] {
              auto* box = new QWidget;
              auto* col = new QVBoxLayout(box);
              col->addStretch(1);
              col->addWidget(new ProgressSpinner, 0, Qt::AlignCenter);
              col->addStretch(1);
              box->setMinimumHeight(300);
              return box;
            });
            return;
          }
          if (m_load[Settings] == Load::Failed) {
            r.child(QStringLiteral("failed"), [this, &r] {
              return ReadFailedScreen::placed(ReadFailedScreen::retryInto(&r, [this] { retry({Settings}); }), 120);
            });
            return;
          }
          // Each section is keyed by what it shows, so that a load that ends leaves the
          // other sections (their expanded tiles, their open sheets) alone.
          const auto state = [this](Item item) { return QString::number(int(m_load[item])); };
          // The report sections need all three features, while the QOR sections below depend on
          // `qor_billing` alone.
          const bool reports = offers("err_report") && offers("op_report") && offers("trend_graph");
          if (reports) {
            // The days on offer depend on the month. With the month in the key, a new month makes
            // a new section and so a day menu with the right choices.
            r.child(QStringLiteral("billing:") + r.watch(startMonth), [this] { return billingSection(); });
            r.child(QStringLiteral("categories"), [this] { return categorySection(); });
          }
          if (r.watch(showCategories)) r.child(QStringLiteral("water"), [this] { return waterSection(); });
          if (offers("qor_billing")) {
            // Every load state that `qorSection` reads has to be in this key. A state left out
            // would let the section stay as it was when that load ends.
            r.child(QStringLiteral("qor:") + state(Owner) + state(Tariffs) + state(Calendar),
                    [this] { return qorSection(); });
            r.child(QStringLiteral("tenants:") + state(Tenants) + state(QorPoints), [this] { return tenantSection(); });
          }
        });
        m_items = {content};
      },
      m_items);
  // Comes after the regions are made, so that a load which fails at once already finds them.
  // Building again does not load again.
  startLoads();
  return body;
}

bool ReportSettingsPage::focusNextPrevChild(bool next) {
  // Sections are made anew while the page is open, and Qt puts new widgets at the end of the focus
  // chain. Ordering right before the move keeps Tab in the order shown.
  orderTabs();
  return ZelmoPage::focusNextPrevChild(next);
}

void ReportSettingsPage::orderTabs() {
  if (body) tabInShownOrder({body});
}

QWidget* ReportSettingsPage::sectionHeading(const QString& key, QWidget* trailing) {
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(5, 15, 5, 5);
  line->addWidget(ZelmoStyle::text(rsys().getWord(key), ZelmoStyle::title), 1);
  if (trailing) line->addWidget(trailing);
  return row;
}

QWidget* ReportSettingsPage::billingSection() {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("billingSection"));
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->addWidget(sectionHeading(QStringLiteral("start_date_month")));
  auto* innerBox = new QWidget;
  auto* line = new QHBoxLayout(innerBox);
  // The day's word stands clear of the month menu in every script, whatever its glyphs' sides.
  line->setSpacing(ZelmoMetrics::sectionSpacing);
  // The keys run from "0" to "11" and the words from `month1` to `month12`: m = 0 gives the key
  // "0" with the label `month1`.
  bj::object months;
  for (int m = 0; m < 12; ++m)
    months[std::to_string(m)] = bj::object{{"label", json::fromQ(QStringLiteral("month%1").arg(m + 1))}};
  auto* month = new ZelmoPopupMenu(startMonth, startMonth.value(), ZelmoPopupMenu::entriesOf(months),
                                   {.isKeyword = true, .width = 150});
  month->setObjectName(QStringLiteral("startMonth"));
  auto* day = new ZelmoPopupMenu(startDay, startDay.value(),
                                 ZelmoPopupMenu::entriesOf(rs::dayChoices(startMonth.value().toInt())),
                                 {.isKeyword = false, .width = 150});
  day->setObjectName(QStringLiteral("startDay"));
  // The day menu shows the day the month's rule may have moved.
  bind(startDay, day, [day](const QString&) { day->update(); });
  line->addWidget(new LabeledWidget(QStringLiteral("month"), {.child = month}));
  line->addWidget(new LabeledWidget(QStringLiteral("date"), {.child = day}));
  line->addStretch(1);
  col->addWidget(new Frame({innerBox}, {.margin = {0, 2, 0, 8}}), 0, Qt::AlignHCenter);
  return box;
}

QWidget* ReportSettingsPage::categorySection() {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("categorySection"));
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->addWidget(sectionHeading(QStringLiteral("energy_meter_cat")));
  auto* innerBox = new QWidget;
  auto* inner = new QVBoxLayout(innerBox);
  // The list gets `m_structure`, which the generator region below watches for changes of the
  // categories.
  auto* list = new CreateEnergyCategoryList(rsys().currentShared(), m_settings, m_energyMeters, m_structure);
  auto* tile = new ExpandSwitchTile(QStringLiteral("show_cat"), list, showCategories);
  tile->setObjectName(QStringLiteral("showCatTile"));
  inner->addWidget(tile);
  // The generator list leaves out the categories' meters: it is made anew when they change.
  auto* generator = new KeyedRegion([this](KeyedRegion& r) {
    // This also runs for bumps that have nothing to do with the categories, such as a load that
    // ends. The key below decides whether the tile is really remade.
    r.watch(m_structure);
    if (!r.watch(showCategories)) return;
    const auto* cats = json::getObject(m_settings, "categories");
    const auto* energy = cats ? json::getObject(*cats, "energy") : nullptr;
    // Without categories, or without an energy group in them, nothing is taken and the generator
    // list offers all the energy meters.
    const QStringList taken = energy ? rs::categoryPoints(*energy) : QStringList();
    // The key lists the taken points, so {a, b} gives "generator", "a" and "b" on lines of their
    // own. The same points give the same key and the tile stays.
    r.child(QStringLiteral("generator\n") + taken.join(QLatin1Char('\n')), [this] {
      auto* gen = new CreateEnergyGeneratorList(rsys().currentShared(), m_settings, m_energyMeters);
      auto* genTile = new ExpandSwitchTile(QStringLiteral("energy_gen"), gen, energyGenerator);
      genTile->setObjectName(QStringLiteral("energyGenTile"));
      // The new tile stays open when the one it replaces was.
      if (m_generatorTile && !m_generatorTile->isHidden()) genTile->setExpanded(m_generatorTile->isExpanded());
      m_generatorTile = genTile;
      return genTile;
    });
  });
  inner->addWidget(generator);
  col->addWidget(new Frame({innerBox}, {.margin = {0, 2, 0, 8}}), 0, Qt::AlignHCenter);
  return box;
}

QWidget* ReportSettingsPage::waterSection() {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("waterSection"));
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->addWidget(sectionHeading(QStringLiteral("water_man")));
  auto* innerBox = new QWidget;
  auto* inner = new QVBoxLayout(innerBox);
  auto* consumption = new CreateWaterComsumptionList(rsys().currentShared(), m_settings, m_waterMeters);
  auto* recycle = new CreateWaterRecycleList(rsys().currentShared(), m_settings, m_waterMeters);
  // Both lists have to exist before they can be paired. They choose from the same water meters, so
  // each is told of the other.
  consumption->pairWith(recycle);
  recycle->pairWith(consumption);
  auto* t1 = new ExpandSwitchTile(QStringLiteral("water_consumption"), consumption, waterConsumption);
  t1->setObjectName(QStringLiteral("waterConsumptionTile"));
  auto* t2 = new ExpandSwitchTile(QStringLiteral("water_recycle"), recycle, recycledWater);
  t2->setObjectName(QStringLiteral("waterRecycleTile"));
  inner->addWidget(t1);
  inner->addWidget(t2);
  col->addWidget(new Frame({innerBox}, {.margin = {0, 2, 0, 8}}), 0, Qt::AlignHCenter);
  return box;
}

QWidget* ReportSettingsPage::qorSection() {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("qorSection"));
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->addWidget(sectionHeading(QStringLiteral("qor_setting")));
  auto* innerBox = new QWidget;
  auto* inner = new QVBoxLayout(innerBox);
  // One row per sheet: a message with Retry after a failure, otherwise a button that stays
  // disabled until the load is done.
  const auto entry = [&](const QString& key, Load state, QList<Item> items, std::function<void()> open) {
    if (state == Load::Failed) {
      inner->addWidget(new LabeledWidget(key, {.child = notLoaded(key + QStringLiteral("Failed"), key, items)}));
      return;
    }
    auto* b = new ZelmoTextButton(key, {.chevron = true, .onTap = std::move(open)});
    b->setObjectName(key);
    b->setEnabled(state == Load::Done);
    inner->addWidget(b);
  };
  entry(QStringLiteral("owner_settings"), m_load[Owner], {Owner}, [this] { launch(openOwnerSheet()); });
  // The tariff sheet edits both maps, so it needs both loads. A failure outweighs a load that
  // still runs: done with running gives running, and running with failed gives failed, which
  // offers Retry at once.
  const Load tariffs = m_load[Tariffs] == Load::Failed || m_load[Calendar] == Load::Failed ? Load::Failed
                       : m_load[Tariffs] == Load::Done && m_load[Calendar] == Load::Done   ? Load::Done
                                                                                           : Load::Running;
  entry(QStringLiteral("unit_price_settings"), tariffs, {Tariffs, Calendar}, [this] { launch(openTariffSheet()); });
  col->addWidget(new Frame({innerBox}, {.margin = {0, 2, 0, 8}}), 0, Qt::AlignHCenter);
  return box;
}

QWidget* ReportSettingsPage::tenantSection() {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("tenantSection"));
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  // Tenants are edited over the QOR point list: both must be there.
  const bool failed = m_load[Tenants] == Load::Failed || m_load[QorPoints] == Load::Failed;
  const bool ready = m_load[Tenants] == Load::Done && m_load[QorPoints] == Load::Done;
  // Stays null unless both loads are done, as a new tenant's points are picked from the QOR list;
  // the heading then has no button.
  QWidget* add = nullptr;
  if (ready) {
    add = new StdIconButton(
        QStringLiteral("assets/icons/add.svg"), [this] { launch(addTenant()); }, 24, ZelmoColors::active);
    add->setObjectName(QStringLiteral("addTenant"));
    add->setAccessibleName(rsys().getWord(QStringLiteral("add_tenant")));
  }
  col->addWidget(sectionHeading(QStringLiteral("tenant_settings"), add));
  auto* innerBox = new QWidget;
  auto* inner = new QVBoxLayout(innerBox);
  if (failed) {
    inner->addWidget(
        notLoaded(QStringLiteral("tenantsFailed"), QStringLiteral("tenant_settings"), {Tenants, QorPoints}));
  } else if (ready) {
    // A region of its own inside the section: adding, editing or deleting a tenant bumps
    // `m_tenantRows` and leaves the heading and the frame alone.
    inner->addWidget(new KeyedRegion([this](KeyedRegion& r) {
      r.watch(m_tenantRows);
      for (const auto& [name, points] : m_tenants) {
        const QString tenant = json::toQ(name);
        // The key holds the name and the points, so an edited tenant gets a new row while the rows
        // of the others stay.
        r.child(tenant + QLatin1Char('\n') + json::writeQ(points), [this, tenant] { return tenantRow(tenant); });
      }
    }));
  } else {
    inner->addWidget(new ProgressSpinner, 0, Qt::AlignCenter);
  }
  col->addWidget(new Frame({innerBox}, {.margin = {0, 2, 0, 8}}), 0, Qt::AlignHCenter);
  return box;
}

// ---- tenants --------------------------------------------------------------------------

QWidget* ReportSettingsPage::tenantRow(const QString& name) {
  auto* row = new TapRow([this, name] { launch(editTenant(name)); });
  // `shownTenantRow` finds the row by this object name, so the two have to match.
  row->setObjectName(QStringLiteral("tenant:") + name);
  row->pressableByKeys(name);  // Enter opens the tenant
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(10, 2, 5, 2);
  line->addWidget(new ListItem(name, {.isKeyword = false}), 1);
  auto* del = new StdIconButton(
      QStringLiteral("assets/icons/delete.svg"), [this, name] { launch(deleteTenant(name)); }, 30, ZelmoColors::alert);
  del->setObjectName(QStringLiteral("deleteTenant:") + name);
  // Named by its tenant: a list of "Delete" buttons tells a screen reader nothing apart.
  del->setAccessibleName(rsys().getWord(QStringLiteral("delete_item")).arg(name));
  line->addWidget(del);
  return new Frame({row}, {.margin = {0, 3, 0, 3}});
}

// Makes new rows on each call, apart from those in the tenant section, and leaves their ownership
// to the caller.
QList<QWidget*> ReportSettingsPage::createTenantList() {
  QList<QWidget*> rows;
  for (const auto& [k, v] : m_tenants) rows << tenantRow(json::toQ(k));
  return rows;
}

bj::object ReportSettingsPage::tenantChoices() const {
  QStringList known;
  // A QOR point without info gets no row in the list. Its tick in `tenantSelection` is not lost,
  // though: `chosenTenantPoints` goes through `m_qorPoints` and still returns it.
  for (const QString& id : m_qorPoints)
    if (!rs::pointInfo(rsys().current(), id).empty()) known << id;
  return rs::choiceRows(rsys().current(), known, tenantSelection.value());
}

QWidget* ReportSettingsPage::addEditTenantInfo(const QString& name, const QStringList& points) {
  // The holders belong to the page and are shared by adding and editing, so they are filled anew
  // for each sheet, before the widgets that show them are made.
  tenantName.set(name);
  SelectionMap sel;
  QStringList unbilled;
  if (points.isEmpty()) {
    for (const QString& id : m_qorPoints) sel.insert(id, false);
  } else {
    // With the QOR list {a, b} and the points {a, x}, a is ticked, x is entered unticked and also
    // listed as unbilled. b has no entry at all, which `chosenTenantPoints` reads as not ticked.
    for (const QString& id : points) {
      sel.insert(id, m_qorPoints.contains(id));
      if (!m_qorPoints.contains(id) && !unbilled.contains(id)) unbilled << id;
    }
  }
  tenantSelection.set(sel);
  tenantUnbilled.set(unbilled);
  auto* content = new QWidget;
  auto* col = new QVBoxLayout(content);
  auto* input = new ZelmoTextInput(name, &tenantName, {.hintText = QStringLiteral("name")});
  input->setObjectName(QStringLiteral("tenantName"));
  col->addWidget(new LabeledWidget(QStringLiteral("name"), {.child = input}));
  col->addWidget(ZelmoStyle::text(rsys().getWord(QStringLiteral("select_devices")), ZelmoStyle::tileTitle));
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  col->addWidget(line);
  auto* unbilledRows = new KeyedRegion([this](KeyedRegion& r) {
    for (const QString& id : r.watch(tenantUnbilled)) r.child(id, [this, id] { return unbilledRow(id); });
  });
  unbilledRows->setObjectName(QStringLiteral("tenantUnbilled"));
  col->addWidget(unbilledRows);
  auto* list = new MultiSelection(tenantSelection, tenantChoices());
  list->setObjectName(QStringLiteral("tenantPoints"));
  col->addWidget(list, 1);
  return content;
}

QWidget* ReportSettingsPage::unbilledRow(const QString& id) {
  const bj::object info = rs::pointInfo(rsys().current(), id);
  const QString name = json::stringOr(info, "name");
  // A point without a name is shown by its id, so that the row can still be told from the others.
  const QString label = name.isEmpty() ? id : name;
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("unbilled:") + id);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(10, 2, 5, 2);
  auto* text = new QWidget;
  auto* v = new QVBoxLayout(text);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  v->addWidget(ZelmoStyle::text(label, ZelmoStyle::std));
  auto* mark = ZelmoStyle::text(rsys().getWord(QStringLiteral("not_billed")), ZelmoStyle::std, ZelmoColors::fontGray);
  mark->setWordWrap(true);
  v->addWidget(mark);
  line->addWidget(text, 1);
  auto* del = new StdIconButton(
      QStringLiteral("assets/icons/delete.svg"),
      [this, id] {
        // Changes a copy and sets it, which is how the region that watches the holder learns of
        // it. The tenant itself is changed later, when the sheet is accepted.
        QStringList left = tenantUnbilled.value();
        left.removeAll(id);
        tenantUnbilled.set(left);
      },
      24, ZelmoColors::alert);
  del->setObjectName(QStringLiteral("removeUnbilled:") + id);
  del->setAccessibleName(rsys().getWord(QStringLiteral("delete")) + QStringLiteral(": ") + label);
  line->addWidget(del);
  return row;
}

QStringList ReportSettingsPage::chosenTenantPoints() const {
  // After a tap the list's order; untouched, the points in their loaded order.
  const SelectionMap& sel = tenantSelection.value();
  QStringList out;
  // The result follows the QOR list, not the order of the taps: with the list {a, b, c}, ticking c
  // and then a gives {a, c}. Ids outside the list are left out even if the selection names them.
  for (const QString& id : m_qorPoints)
    if (sel.value(id, false)) out << id;
  return out;
}

QCoro::Task<void> ReportSettingsPage::addTenant() {
  QWidget* content = addEditTenantInfo(QString(), {});
  auto* title = ZelmoStyle::text(rsys().getWord(QStringLiteral("add_tenant")), ZelmoStyle::title);
  // Added by "add" alone; a refused name keeps the sheet open with what was typed.
  const auto add = [self = QPointer<ReportSettingsPage>(this)]() -> QString {
    // An empty text accepts the entry and a word names the reason for a refusal. With the page
    // gone there is nothing left to change, so the sheet is let go.
    if (!self) return QString();
    switch (rs::addTenant(self->m_tenants, self->tenantName.value(), self->chosenTenantPoints())) {
      case rs::TenantChange::Duplicate:
        return QStringLiteral("same_name");
      case rs::TenantChange::Ignored:
        return QStringLiteral("no_name");
      case rs::TenantChange::Applied:
        self->m_tenantRows.bump();
        break;
    }
    return QString();
  };
  // What was typed or ticked is asked about before any other way out drops it.
  const QStringList none = chosenTenantPoints();
  // A typed name or a tick that differs from the state the sheet opened with counts as a change.
  const auto changed = [self = QPointer<ReportSettingsPage>(this), none] {
    return self && (!self->tenantName.value().isEmpty() || self->chosenTenantPoints() != none);
  };
  auto* sheet = new EntriesSheet({.content = content,
                                  .changed = changed,
                                  .take = add,
                                  .word = QStringLiteral("add"),
                                  .edited = [self = QPointer<ReportSettingsPage>(this)] {
                                    return self ? self->shownTenantRow(self->tenantName.value()) : nullptr;
                                  }});
  co_await alive(ZelmoBottomSheet::show(this, {.content = sheet, .leftTitle = title}));
}

QWidget* ReportSettingsPage::shownTenantRow(const QString& name) const {
  // A hidden match is passed over. Null means that no tenant of this name is on show.
  for (QWidget* w : findChildren<QWidget*>(QStringLiteral("tenant:") + name))
    if (w->isVisible()) return w;
  return nullptr;
}

// The name is taken by value: the coroutine runs on while the sheet is open, and the row that
// passed the name may be replaced meanwhile.
QCoro::Task<void> ReportSettingsPage::editTenant(QString name) {
  const bj::value* stored = m_tenants.if_contains(json::toStd(name));
  // The tenant may be gone from the map by the time this runs; then no sheet opens.
  if (!stored) co_return;
  const QStringList before = stored->is_array() ? json::toStringList(stored->get_array()) : QStringList();
  tenantSelection.set(SelectionMap{});
  QWidget* content = addEditTenantInfo(name, before);
  // Taken after the selection was filled, so that comparing with it later tells whether a tick was
  // changed.
  const SelectionMap initial = tenantSelection.value();
  auto* title = ZelmoStyle::text(rsys().getWord(QStringLiteral("edit_tenant")), ZelmoStyle::title);
  // Changed by "done" alone; a refused name keeps the sheet open with what was typed.
  const auto change = [self = QPointer<ReportSettingsPage>(this), name, before, initial]() -> QString {
    if (!self) return QString();
    // Points outside the QOR point list stay until removed: untouched in their loaded order,
    // after a tap behind the chosen ones.
    const QStringList unbilled = self->tenantUnbilled.value();
    QStringList points;
    // Example: stored {b, x, a}, QOR list {a, b, c}, x unbilled. Untouched, the points stay {b, x,
    // a}, and with x removed {b, a}. After ticking c they become {a, b, c, x}. Points that occur
    // twice are kept once.
    if (self->tenantSelection.value() == initial) {
      for (const QString& id : before)
        if ((self->m_qorPoints.contains(id) || unbilled.contains(id)) && !points.contains(id)) points << id;
    } else {
      points = self->chosenTenantPoints();
      for (const QString& id : unbilled)
        if (!points.contains(id)) points << id;
    }
    // A duplicate name alone keeps the sheet open; after any other result the rows are refreshed
    // and the sheet may close.
    if (rs::editTenant(self->m_tenants, name, self->tenantName.value(), points) == rs::TenantChange::Duplicate)
      return QStringLiteral("same_name");
    self->m_tenantRows.bump();
    return QString();
  };
  const QStringList unbilledBefore = tenantUnbilled.value();
  // Looks at the name, the ticks and the unbilled points, as removing an unbilled point changes
  // neither of the other two.
  const auto changed = [self = QPointer<ReportSettingsPage>(this), name, initial, unbilledBefore] {
    return self && (self->tenantName.value() != name || self->tenantSelection.value() != initial ||
                    self->tenantUnbilled.value() != unbilledBefore);
  };
  auto* sheet = new EntriesSheet(
      {.content = content, .changed = changed, .take = change, .edited = [self = QPointer<ReportSettingsPage>(this)] {
         return self ? self->shownTenantRow(self->tenantName.value()) : nullptr;
       }});
  co_await alive(
      ZelmoBottomSheet::show(this, {.content = sheet, .heightFactor = ZelmoMetrics::sheetFull, .middleTitle = title}));
}

QCoro::Task<void> ReportSettingsPage::deleteTenant(QString name) {
  const std::optional<bool> answered =
      co_await alive(ZelmoDialog::confirmDelete(this, QStringLiteral("conf_del_tenant"), name));
  // A dialog closed without an answer deletes nothing, just like a no.
  if (answered != true) co_return;
  // The others keep their order.
  m_tenants.stable_erase(json::toStd(name));
  m_tenantRows.bump();
}

// ---- sheets -----------------------------------------------------------------------------

QCoro::Task<void> ReportSettingsPage::openOwnerSheet() {
  // The sheet edits `m_owner` in place, and a load still running would overwrite those edits when
  // it ends. The edits count as unsaved at once, since `entries` reads the same object.
  if (m_load[Owner] != Load::Done) co_return;
  co_await alive(BillOwnerPage::open(this, m_owner));
}

QCoro::Task<void> ReportSettingsPage::openTariffSheet() {
  if (m_load[Tariffs] != Load::Done || m_load[Calendar] != Load::Done) co_return;
  // The drafts belong to this page and not to the sheet, so a price text that is no number
  // outlives the sheet and `pricesAsShown` can find it.
  co_await alive(QorUnitPriceSettingsPage::open(this, m_tariffs, m_calendar, m_priceDrafts));
}

// ---- saving -----------------------------------------------------------------------------

bool ReportSettingsPage::validateInput() {
  // The dialog below is launched and not awaited, so the result comes back at once and `save` has
  // ended by the time the user reads the message.
  if (!rs::hasEmptyTenantName(m_tenants)) return true;
  // Said by the field that is wrong: nothing was sent, so nothing could fail to be saved.
  launch([](QPointer<QWidget> context) -> QCoro::Task<void> {
    if (context) co_await ZelmoDialog::error(context, QStringLiteral("no_tenant_name"));
  }(this));
  return false;
}

bool ReportSettingsPage::pricesAsShown() {
  const auto at = m_priceDrafts->first();
  if (!at) return true;
  // The map still holds the last price that was a number, not what the field shows.
  const auto word = [](const QString& k) { return rsys().getWord(k); };
  // Names the first such price by its place in the tariff. If there are more, the next one is
  // named at the next save.
  const QString text = word(QStringLiteral("price_not_number")) + QStringLiteral(": ") +
                       qor::zonePlace(*m_tariffs, at->first, at->second, word);
  launch([](QPointer<QWidget> context, QString text) -> QCoro::Task<void> {
    if (context) co_await ZelmoDialog::error(context, text);
  }(this, text));
  return false;
}

QCoro::Task<void> ReportSettingsPage::save() {
  // Offered only once every load has ended: what is still loading would be sent as nothing.
  if (m_load[Settings] != Load::Done || loadsRunning()) co_return;
  // After a save without answer what the controller holds is read first (`readStored`).
  if (!(co_await alive(readyToSave()))) co_return;
  // Comes after `readyToSave`, which may have read the data again. The prices are checked first,
  // and a problem there skips the tenant check, so one dialog opens and not two.
  if (!pricesAsShown() || !validateInput()) co_return;
  // The parts of the save in the order they go out: those answered, and the one under way.
  auto sent = std::make_shared<QStringList>();
  // Both are shared by `send`, which fills them as the parts go out, and `wentOut`, which reads
  // them when an answer fails to come.
  auto sending = std::make_shared<QString>();
  QPointer<ReportSettingsPage> self = this;
  EditSteps steps;
  steps.send = [self, sent, sending]() -> QCoro::Task<Sent> {
    // Asked for when the sending starts, not when the save began, because the controller can go
    // away in between.
    std::shared_ptr<ZelmoController> c = rsys().currentShared();
    if (!self || !c) co_return Sent::notSent(QString::fromLatin1(not_sent::kOffline));
    co_return co_await self->sendParts(c, sent, sending);
  };
  // Nothing behind the page shows what it saved: made, it closes, and the keyboard goes on
  // to its entry in the report list.
  QPointer<QWidget> entry;
  // Looked up now, while the page still stands inside the report page; after closing it has no
  // such parents to search. The pointer turns null if the entry itself goes away.
  for (QWidget* w = parentWidget(); w && !entry; w = w->parentWidget())
    if (w->objectName() == QLatin1String("reportPage"))
      entry = w->findChild<QWidget*>(QStringLiteral("entry:report_settings"));
  steps.reread = [entry] { moveFocus(entry); };
  steps.after = [self](const Sent& outcome) {
    // After a failure the page stays open with its changes unsaved. After a success the snapshot
    // is renewed before the page leaves, so what was just saved no longer counts as a change.
    if (!self || !outcome) return;
    self->m_opened = self->entries();
    self->leaveUnasked();
  };
  // The parts that went out may all have been applied: named; the page reads everything
  // again once the link is back (`send` marked it unsure).
  steps.wentOut = [self, sent, sending] {
    *sent << *sending;
    // With the tenants answered and the owner under way, the list holds `tenant_settings` and
    // `owner_settings`, each given in the user's language.
    QStringList words;
    for (const QString& key : std::as_const(*sent)) words << rsys().getWord(key);
    return words;
  };
  co_await alive(editFlow(std::move(steps)));
}

QCoro::Task<Sent> ReportSettingsPage::sendParts(std::shared_ptr<ZelmoController> c, std::shared_ptr<QStringList> sent,
                                                std::shared_ptr<QString> sending) {
  // Starts as a success so that the first part passes its check. Each later part needs the one
  // before it to have succeeded; parts already sent are not taken back when a later one fails.
  Sent outcome = Sent::answered({});
  // Called right before a request goes out. A new step means that the last one was answered: after
  // `tenant_settings` and then `owner_settings`, the first is in `sent` and the second in
  // `sending`.
  const auto step = [&](const char* word) {
    if (!sending->isEmpty()) *sent << *sending;
    *sending = QString::fromLatin1(word);
  };
  // The page can be destroyed during any of the waits below. Each is followed by a check of this
  // pointer before a member is used again.
  QPointer<ReportSettingsPage> self = this;
  if (outcome && (offers("qor") || offers("qor_billing"))) {
    // Only what was read is sent back.
    if (m_load[Tenants] == Load::Done && m_load[QorPoints] == Load::Done) {
      // Goes out even with no tenants, unlike the owner and the tariffs with their check for empty
      // maps, so that removing the last tenant is saved too.
      step("tenant_settings");
      outcome = co_await c->billing().saveTenantInfo(m_tenants);
      if (!self) throw PageGone();
    }
    if (outcome && m_load[Owner] == Load::Done && !m_owner->empty()) {
      qor::OwnerInfo owner{json::stringOr(*m_owner, "name")};
      const std::pair<std::optional<QString>*, const char*> fields[] = {
          {&owner.addr1, "addr1"},     {&owner.addr2, "addr2"}, {&owner.postalcode, "postalcode"},
          {&owner.contact, "contact"}, {&owner.tel, "tel"},     {&owner.email, "email"}};
      // A key that the map lacks leaves its field unset, which is not the same as a field set to
      // an empty text. The name has no such difference and goes as empty text when missing.
      for (const auto& [field, key] : fields)
        if (m_owner->contains(key)) *field = json::stringOr(*m_owner, key);
      step("owner_settings");
      outcome = co_await c->billing().saveOwnerInfo(std::move(owner));
      if (!self) throw PageGone();
    }
    if (outcome && m_load[Calendar] == Load::Done) {
      rs::HolidayCalendarSave cal = rs::holidayCalendarForSave(*m_calendar);
      step("holiday");
      outcome = co_await c->billing().saveHolidayCalendar(std::move(cal.dow), std::move(cal.date), std::move(cal.week));
      if (!self) throw PageGone();
    }
    if (outcome && m_load[Tariffs] == Load::Done && !m_tariffs->empty()) {
      // A zone the map lacks goes as the default zone.
      const bj::object defaults = rs::defaultTariffMap();
      // For "holiday" and 3 this looks up `zone3` of the holiday set. If the set itself is
      // missing, all five of its zones come from the defaults, where `at` throws unless the zone
      // is there.
      const auto zone = [&](const char* kind, int n) {
        const std::string z = "zone" + std::to_string(n);
        const auto* set = json::getObject(*m_tariffs, kind);
        const auto* rec = set ? json::getObject(*set, z) : nullptr;
        return rec ? *rec : defaults.at(kind).as_object().at(z).as_object();
      };
      qor::Tariffs tariffs{json::stringOr(*m_tariffs, "currency"), {}, {}};
      // Zones are numbered from 1 and the arrays from 0, so `zone1` goes to index 0.
      for (int n = 1; n <= 5; ++n) {
        tariffs.weekday[n - 1] = zone("weekday", n);
        tariffs.holiday[n - 1] = zone("holiday", n);
      }
      step("unit_price_settings");
      outcome = co_await c->billing().savePriceInfo(std::move(tariffs));
      if (!self) throw PageGone();
    }
  }
  // Sent last, and also to a controller without QOR, which skips the whole block above. A failure
  // there holds the report settings back.
  if (outcome) {
    const bj::object& cats = m_settings["categories"].as_object();
    // A group that was never filled goes out as an empty object.
    const auto map = [&](const char* key) {
      const auto* m = json::getObject(cats, key);
      return m ? *m : bj::object{};
    };
    // The page keeps the month and the day as text, while the request takes numbers. Month "3"
    // goes out as 3, which is April as months count from 0; a missing month becomes 0 and a
    // missing day 1.
    qor::ReportSettings s{rs::toInt(m_settings.if_contains("start_month"), 0),
                          rs::toInt(m_settings.if_contains("start_day"), 1),
                          json::isTrue(cats, "is_show_energy_categories"),
                          json::isTrue(cats, "is_energy_generator_enabled"),
                          json::isTrue(cats, "is_water_consumption_enabled"),
                          json::isTrue(cats, "is_recycled_water_enabled"),
                          map("energy"),
                          map("energy_generator"),
                          map("water_consumption"),
                          map("recycled_water")};
    step("report_settings");
    outcome = co_await c->billing().saveReportSettings(std::move(s));
    if (!self) throw PageGone();
  }
  co_return outcome;
}

}  // namespace zelmo
