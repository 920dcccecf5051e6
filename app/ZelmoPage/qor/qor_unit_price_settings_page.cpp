/*
 * Builds the tariff sheet and keeps its input fields and `m_model` in step in both directions. An
 * edit reaches an observable holder, whose listener hands it to the model; when the model takes a
 * zone edit, `syncHolders` writes the working values back with `m_syncing` set, so that the
 * listeners ignore the echo. The switch and the time bounds also change the covered hours, so
 * their listeners redraw the bar through `reloadBar`. The constructor fills the holders and
 * `build` connects the listeners afterwards, an order the code relies on. The weekday and calendar
 * sheets work on state the page already holds and return nothing to it.
 */
#include "ZelmoPage/qor/qor_unit_price_settings_page.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/words/number_field.h"
#include "ZelmoLib/qor/qor_analysis.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoWidget/kit/focus_overlay.h"
#include "ZelmoWidget/kit/list_rows.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/tab_selection.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "ZelmoWidget/schedules/calendar.h"

namespace zelmo {

namespace bj = boost::json;
using qor::kTabCount;
using qor::kZoneCount;
using Bound = qor::TariffModel::Bound;

namespace {

// The label row of the weekday panel: the word and a chevron, tapped as one.
class LabelRow : public QAbstractButton {
 public:
  explicit LabelRow(const QString& key) {
    setCursor(Qt::PointingHandCursor);
    // The button itself has no text, since the word is a child label; a screen reader takes its
    // name from here.
    setAccessibleName(rsys().getWord(key));
    auto* row = new QHBoxLayout(this);
    // Room for the focus ring around the word, which starts where the summary under it does.
    row->setContentsMargins(5, 3, 5, 3);
    auto* label = ZelmoStyle::text(rsys().getWord(key), ZelmoStyle::std, ZelmoColors::fontBlack);
    auto* icon = ZelmoIcons::icon(QStringLiteral("assets/icons/chevron_down.svg"),
                                  {.color = ZelmoColors::fontBlack, .width = 20, .height = 20});
    for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(icon)}) {
      // Mouse events go past the word and the chevron to the row, which makes the two one button.
      w->setAttribute(Qt::WA_TransparentForMouseEvents);
      row->addWidget(w);
    }
    row->addStretch(1);
    // The word covers the row: the ring goes over it.
    focusRingOnTop(this, 5);
  }

 protected:
  void paintEvent(QPaintEvent*) override {}  // the word and the chevron are the row
};

// Keys the flags by day for the multi-selection list. `build` turns the map back with the same
// `kDayKeys` index, so position n must mean the same day both ways.
SelectionMap selectionOf(const std::array<bool, 7>& days) {
  SelectionMap map;
  for (int n = 0; n < 7; ++n) map.insert(QString::fromLatin1(qor::kDayKeys[n]), days[n]);
  return map;
}

QWidget* scrolled(QWidget* content) {
  auto* scroll = scrollArea({}, Qt::Vertical | Qt::Horizontal);
  scroll->setWidget(content);
  return scroll;
}

}  // namespace

QorUnitPriceSettingsPage::QorUnitPriceSettingsPage(std::shared_ptr<bj::object> priceInfo,
                                                   std::shared_ptr<bj::object> holidayCalendar,
                                                   std::shared_ptr<qor::PriceDrafts> drafts, QWidget* parent)
    : ZelmoPage(parent), m_model(std::move(priceInfo), std::move(holidayCalendar), std::move(drafts)) {
  setObjectName(QStringLiteral("qorUnitPriceSettingsPage"));
  // These values are set before `build` connects the listeners, so they do not go back into the
  // model as edits.
  currency.set(m_model.currency());
  weekdaySelection.set(selectionOf(m_model.weekdays()));
  weekdaySummary.set(m_model.weekdaySummary([](const QString& k) { return rsys().getWord(k); }));
  // The holders of both tabs exist from the start, not just those on show: `syncHolders` and
  // `zone` dereference them without a null check.
  for (int t = 0; t < kTabCount; ++t)
    for (int z = 0; z < kZoneCount; ++z) m_zones[t][z] = std::make_unique<QorZoneHolders>();
  syncHolders();
}

QorUnitPriceSettingsPage::~QorUnitPriceSettingsPage() = default;

QCoro::Task<void> QorUnitPriceSettingsPage::open(QWidget* context, std::shared_ptr<bj::object> priceInfo,
                                                 std::shared_ptr<bj::object> holidayCalendar,
                                                 std::shared_ptr<qor::PriceDrafts> drafts) {
  auto* title = ZelmoStyle::text(rsys().getWord(QStringLiteral("unit_price_settings")), ZelmoStyle::title);
  co_await ZelmoBottomSheet::show(context, {.content = new QorUnitPriceSettingsPage(
                                                std::move(priceInfo), std::move(holidayCalendar), std::move(drafts)),
                                            .heightFactor = ZelmoMetrics::sheetTaller,
                                            .leftTitle = title});
}

void QorUnitPriceSettingsPage::syncHolders() {
  // Each `set` below may call a zone listener. The flag makes those return at once; without it
  // they would write the values back and end up in this method again.
  m_syncing = true;
  for (int t = 0; t < kTabCount; ++t)
    for (int z = 0; z < kZoneCount; ++z) {
      const qor::ZoneState& s = m_model.zone(t, z);
      QorZoneHolders& h = *m_zones[t][z];
      h.name.set(s.name);
      h.price.set(s.price);
      h.enabled.set(s.enabled);
      h.start.set(s.start);
      h.end.set(s.end);
      // A price that is just begun clears the message; other text gets whatever message the range
      // check gives.
      h.priceProblem.set(qor::pricePending(s.price) ? QString() : readFieldNumber(s.price, kPriceRange).message);
    }
  m_syncing = false;
}

void QorUnitPriceSettingsPage::listenZone(int t, int z) {
  QorZoneHolders& h = *m_zones[t][z];
  h.name.listen(this, [this, t, z](const QString&, const QString& text) {
    if (m_syncing) return;
    m_model.setName(t, z, text);
    syncHolders();
  });
  h.price.listen(this, [this, t, z](const QString&, const QString& text) {
    if (m_syncing) return;
    const auto edit = m_model.setPrice(t, z, text);
    // The start of a price ("-", ".") waits for the rest of it; a text that can never be one
    // is said under the field, and the keyboard stays there.
    if (edit != qor::TariffModel::PriceEdit::Written) {
      // The message is set directly because the return below skips `syncHolders`, which refreshes
      // it after an accepted price.
      m_zones[t][z]->priceProblem.set(
          edit == qor::TariffModel::PriceEdit::Invalid ? readFieldNumber(text, kPriceRange).message : QString());
      return;
    }
    syncHolders();
  });
  h.enabled.listen(this, [this, t, z](const bool&, const bool& on) {
    if (m_syncing) return;
    m_model.setEnabled(t, z, on);
    syncHolders();
    reloadBar();
  });
  for (Bound bound : {Bound::Start, Bound::End}) {
    // The inner lambdas capture the zone's own holder through this reference, not the loop's
    // variable. It stays valid while the page lives, as the holders sit behind the pointers in
    // `m_zones`.
    Observable<QString>& holder = bound == Bound::Start ? h.start : h.end;
    holder.listen(this, [this, t, z, bound, &holder](const QString&, const QString& time) {
      if (m_syncing) return;
      if (m_model.setTime(t, z, bound, time)) {
        syncHolders();
        reloadBar();
        return;
      }
      // Refused: the field goes back to the time in force, which the dialog names.
      const qor::ZoneState& s = m_model.zone(t, z);
      const QString old = bound == Bound::Start ? s.start : s.end;
      // Put off to the next turn of the event loop: the holder is still reporting the refused
      // time, and setting it here would nest one change inside another. With `this` as context the
      // call is dropped if the page is destroyed first.
      QTimer::singleShot(0, this, [this, &holder, old] {
        // Putting the old time back is no edit, so the listener must not offer it to the model.
        m_syncing = true;
        holder.set(old);
        m_syncing = false;
        // The page and the text are parameters, not captures: a coroutine copies its parameters
        // into its frame, while captures would be gone with the temporary lambda at the first
        // suspension.
        launch([](QPointer<QWidget> page, QString key) -> QCoro::Task<void> { co_await ZelmoDialog::error(page, key); }(
                                                           this, old));
      });
    });
  }
}

QWidget* QorUnitPriceSettingsPage::build() {
  ZelmoPage::build();
  currency.listen(this, [this](const QString&, const QString& text) { m_model.setCurrency(text); });
  weekdaySelection.listen(this, [this](const SelectionMap&, const SelectionMap& map) {
    // A day the map does not name counts as not chosen.
    std::array<bool, 7> days{};
    for (int n = 0; n < 7; ++n) days[n] = map.value(QString::fromLatin1(qor::kDayKeys[n]), false);
    m_model.setWeekdays(days);
    weekdaySummary.set(m_model.weekdaySummary([](const QString& k) { return rsys().getWord(k); }));
  });
  for (int t = 0; t < kTabCount; ++t)
    for (int z = 0; z < kZoneCount; ++z) listenZone(t, z);

  auto* content = new QWidget;
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(10, 5, 10, 5);
  col->setSpacing(0);

  auto* currencyInput = new ZelmoTextInput(currency.value(), &currency,
                                           {.hintText = QStringLiteral("currency"), .length = 50, .width = 160});
  currencyInput->setObjectName(QStringLiteral("currencyInput"));
  col->addSpacing(8);
  col->addWidget(
      new Frame({new LabeledWidget(QStringLiteral("currency"), {.child = currencyInput})}, {.padding = {5, 5, 5, 5}}),
      0, Qt::AlignHCenter);

  auto* weekdayRow = new LabelRow(QStringLiteral("day_of_the_week"));
  weekdayRow->setObjectName(QStringLiteral("weekdayRow"));
  connect(weekdayRow, &QAbstractButton::clicked, this, [this] { launch(openWeekdaySheet()); });
  auto* summary = ZelmoStyle::text(QString(), ZelmoStyle::std, ZelmoColors::fontGray);
  summary->setObjectName(QStringLiteral("weekdaySummary"));
  summary->setContentsMargins(5, 0, 0, 0);
  bind(weekdaySummary, summary, [summary](const QString& text) { summary->setText(text); });
  col->addWidget(new Frame({weekdayRow, summary}, {.margin = {0, 5, 0, 5}, .padding = {5, 5, 5, 5}}), 0,
                 Qt::AlignHCenter);

  auto* holiday = new ZelmoTextButton(QStringLiteral("holiday"),
                                      {.padding = {5, 5, 5, 5}, .onTap = [this] { launch(openCalendarSheet()); }});
  holiday->setObjectName(QStringLiteral("holidayCalendarButton"));
  col->addWidget(new Frame({holiday}), 0, Qt::AlignHCenter);

  m_bar = new QorTimeBar;
  col->addWidget(m_bar, 0, Qt::AlignHCenter);
  // The hours of the tab's day that no enabled zone covers, which a bill leaves out.
  m_uncovered = ZelmoStyle::text(QString(), ZelmoStyle::std, ZelmoColors::alert);
  m_uncovered->setObjectName(QStringLiteral("uncoveredHours"));
  m_uncovered->setWordWrap(true);
  m_uncovered->setContentsMargins(0, 0, 0, 5);
  col->addWidget(m_uncovered, 0, Qt::AlignHCenter);
  auto* tabs = new TabSelection({QStringLiteral("weekday"), QStringLiteral("holiday")}, tabIndex);
  tabs->setObjectName(QStringLiteral("tariffTabs"));
  col->addWidget(tabs);
  col->addSpacing(5);
  // The tab swaps the five zone blocks; the holders keep every edit of both tabs.
  m_blocks = region([this](KeyedRegion& r) {
    // Index 0 is the weekday tab and any other value the holiday tab, here as in `reloadBar`.
    const int tab = r.watch(tabIndex) == 0 ? 0 : 1;
    for (int z = 0; z < kZoneCount; ++z) {
      // The key names the tab as well as the zone. With the zone alone, a change of tab would keep
      // the other tab's blocks, which are tied to that tab's holders.
      const QString key = QString::fromLatin1(qor::kTabKeys[tab]) + u':' + QString::fromLatin1(qor::kZoneKeys[z]);
      auto* block = r.child(key, [&] { return new QorZoneBlock(tab, z, zone(tab, z), currency); });
      // `applyWidth` reaches the blocks that exist when it runs; one made later, by a change of
      // tab, gets the width here. `m_width` is -1 until a width is known.
      if (m_width > 0) block->setWindowWidth(m_width);
    }
  });
  m_blocks->setItemAlignment(Qt::AlignHCenter);
  col->addWidget(m_blocks);
  col->addStretch(1);
  // The bar and its note lie outside the region above, so they need their own listener for the
  // tab.
  connect(&tabIndex, &ObservableBase::changed, this, [this] { reloadBar(); });
  reloadBar();

  // Without a navigator the width is taken once, here, and a later resize is not followed.
  if (Navigator* nav = Navigator::of(this))
    zelmo::bind(nav->windowSize(), this, [this](const QSize& s) { applyWidth(s.width()); });
  else
    applyWidth(window()->width());

  body = scrolled(content);
  body->setObjectName(QStringLiteral("tariffScroll"));
  return body;
}

void QorUnitPriceSettingsPage::reloadBar() {
  if (!m_bar) return;
  const int tab = tabIndex.value() == 0 ? 0 : 1;
  m_bar->setSpans(qor::timeBarSpans(m_model.priceInfo(), tab), !m_model.priceInfo().empty());
  if (!m_uncovered) return;
  // Said only of a tariff there is: without one the bar is empty too.
  const auto spans = m_model.priceInfo().empty()
                         ? std::vector<std::pair<int, int>>{}
                         : qor::uncoveredHours(m_model.priceInfo(), tab).value_or(std::vector<std::pair<int, int>>{});
  // The list is empty when no hour is uncovered, when there is no tariff and when `uncoveredHours`
  // gives no result; in all three cases the note is hidden.
  m_uncovered->setText(
      spans.empty() ? QString() : rsys().getWord(QStringLiteral("tariff_hours_uncovered")).arg(qor::hoursText(spans)));
  m_uncovered->setVisible(!spans.empty());
}

void QorUnitPriceSettingsPage::applyWidth(int width) {
  m_width = width;
  // The cast drops the fraction: a window 375 wide gives 337.5 and so a bar of 337.
  if (m_bar) m_bar->setBarWidth(int(width * 0.9));
  // The note on the hours in no zone stands under the bar, as wide as it.
  if (m_uncovered) m_uncovered->setFixedWidth(int(width * 0.9));
  for (QorZoneBlock* b : zoneBlocks()) b->setWindowWidth(width);
}

// Follows the order of the region's keys, which `build` adds by ascending zone. Empty until
// `build` has made the region.
QList<QorZoneBlock*> QorUnitPriceSettingsPage::zoneBlocks() const {
  QList<QorZoneBlock*> blocks;
  if (!m_blocks) return blocks;
  for (const QString& key : m_blocks->keys())
    if (auto* b = qobject_cast<QorZoneBlock*>(m_blocks->childFor(key))) blocks << b;
  return blocks;
}

QCoro::Task<void> QorUnitPriceSettingsPage::openWeekdaySheet() {
  ChoiceData entries;
  const SelectionMap& now = weekdaySelection.value();
  for (const char* day : qor::kDayKeys)
    entries[day] = bj::object{{"label", day}, {"selected", now.value(QString::fromLatin1(day), false)}};
  // The list edits `weekdaySelection` itself, and the listener from `build` passes each change to
  // the model, so there is no result to collect when the sheet closes. `entries` holds the ticks
  // as they stand now.
  auto* list = new MultiSelection(weekdaySelection, entries);
  list->setObjectName(QStringLiteral("weekdayList"));
  auto* title = ZelmoStyle::text(rsys().getWord(QStringLiteral("day_of_the_week")), ZelmoStyle::title);
  co_await alive(ZelmoBottomSheet::show(
      this, {.content = scrolled(list), .heightFactor = ZelmoMetrics::sheetHalf, .middleTitle = title}));
}

QCoro::Task<void> QorUnitPriceSettingsPage::openCalendarSheet() {
  auto* calendar = new Calendar(m_model.holidayCalendarMap(), nullptr, qor::now().date());
  calendar->setObjectName(QStringLiteral("holidayCalendar"));
  co_await alive(ZelmoBottomSheet::show(this, {.content = calendar, .heightFactor = ZelmoMetrics::sheetMedium}));
}

}  // namespace zelmo
