/*
 * Shows live energy values as a bar chart by hour, a table of entries with totals and, when the
 * page is wide, three pies. `load` reads the values and the report settings and moves `m_stage`
 * along; the region made by `makeRegion` watches that stage and shows a spinner, a message or the
 * content. Status changes keep the newest map in `m_rt` and ask the throttle for `updateView`,
 * which sorts the map into a view, compares it with the one on show and passes differences to
 * `RtEnergyContent`. That widget is kept and changed in place.
 */
#include "ZelmoPage/charts/realtime_energy_viewer_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ZelmoLib/commands/billing_commands.h"
#include "ZelmoLib/commands/data_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoLib/status/rt_energy_status.h"
#include "ZelmoLib/words/screen_number.h"
#include "ZelmoPage/charts/chart_page_support.h"
#include "ZelmoWidget/charts/chart_bar.h"
#include "ZelmoWidget/charts/chart_state.h"
#include "ZelmoWidget/charts/pie_chart.h"
#include "ZelmoWidget/kit/app_bar.h"
#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/read_failed_screen.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace bj = boost::json;
using namespace chartpages;

namespace chartpages {

namespace {

constexpr TextStyle kSemiBold{14, 600};
// Index 0 is the dot's column and index i + 1 that of text i. The shares add up to 18, so 180
// pixels divide into 10, 50, 40, 40 and 40.
constexpr int kStretch[5] = {1, 5, 4, 4, 4};

// The filled circle of an entry's colour.
class ColourDot : public QWidget {
 public:
  ColourDot() { setFixedSize(18, 18); }
  void setColour(const QColor& c) {
    // Values arrive often while colours seldom differ, so an equal colour costs no repaint.
    if (c == m_colour) return;
    m_colour = c;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_colour);
    p.drawEllipse(QRectF(0, 0, 18, 18));
  }

 private:
  QColor m_colour;
};

// One row of the five table columns.
class TableRow : public QWidget {
 public:
  TableRow(QWidget* first, const QStringList& texts, const TextStyle& style) : m_first(first) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(ZelmoMetrics::gapSmall);
    // Made even without a first widget, so that the heading and total rows keep the dot's column
    // and line up with the entries.
    auto* cell = new QWidget;
    auto* cellBox = new QHBoxLayout(cell);
    cellBox->setContentsMargins(0, 0, 0, 0);
    if (first) cellBox->addWidget(first, 0, Qt::AlignCenter);
    // The width comes from the stretch and not from the content, since a dot would otherwise claim
    // more room than an empty cell.
    cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // 18 for a dot, which fixes its size in its own constructor and so has it by now; 0 for an
    // empty cell.
    cell->setMinimumWidth(first ? first->width() : 0);
    row->addWidget(cell, kStretch[0]);
    for (int i = 0; i < 4; ++i) {
      // `value` gives an empty text past the end of the list, which lets `EntryRow` start with no
      // texts at all.
      QLabel* l = cellLabel(texts.value(i), style, i == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
      l->setObjectName(QStringLiteral("cell%1").arg(i));
      // A heading or name wider than its column takes a second line rather than being cut.
      l->setWordWrap(true);
      m_cells[i] = l;
      row->addWidget(l, kStretch[i + 1]);
    }
  }
  void setTexts(const QStringList& texts) {
    // The figures in the screen's number form; the first cell names the row.
    for (int i = 0; i < 4; ++i) {
      const QString text = i > 0 ? screenNumber(texts.value(i)) : texts.value(i);
      // Compared in the converted form, as that is what the label holds. Equal texts are skipped,
      // so unchanged figures cause no new layout.
      if (m_cells[i]->text() != text) m_cells[i]->setText(text);
    }
  }
  QWidget* first() const { return m_first; }
  QStringList texts() const {
    QStringList out;
    for (QLabel* l : m_cells) out << l->text();
    return out;
  }

 private:
  // Null in the heading and total rows.
  QWidget* m_first;
  QLabel* m_cells[4] = {};
};

class EntryRow : public TableRow {
 public:
  // The base class is built before `m_dot`, so `first()` already returns the dot made in this same
  // line, and the cast is to its real type.
  EntryRow() : TableRow(new ColourDot, {}, ZelmoStyle::std), m_dot(static_cast<ColourDot*>(first())) {
    setObjectName(QStringLiteral("entryRow"));
  }
  void set(const rtenergy::Entry& e) {
    m_dot->setColour(e.color);
    setTexts({e.name, e.texts.hour, e.texts.day, e.texts.month});
    setAccessibleName(e.name);
  }

 private:
  ColourDot* m_dot;
};

QWidget* titled(QWidget* chart, const QString& word, bool titleAbove) {
  auto* w = new QWidget;
  auto* col = new QVBoxLayout(w);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(ZelmoMetrics::gapSmall);
  QLabel* title = ZelmoStyle::text(rsys().getWord(word), ZelmoStyle::title, ZelmoColors::fontBlack, Qt::AlignCenter);
  if (titleAbove) col->addWidget(title);
  col->addWidget(chart, 0, Qt::AlignHCenter);
  if (!titleAbove) col->addWidget(title);
  return w;
}

QScrollArea* verticalScroll(QWidget* inner) {
  auto* scroll = scrollArea();
  inner->setAutoFillBackground(false);
  scroll->setWidget(inner);
  return scroll;
}

}  // namespace

// The pies, chart, totals and entries of one layout; values change in place.
class RtEnergyContent : public QWidget {
 public:
  explicit RtEnergyContent(bool wide) : m_wide(wide) {
    setObjectName(wide ? QStringLiteral("rtEnergyWide") : QStringLiteral("rtEnergyNarrow"));
    // The size is provisional; `setPaneSize` replaces it once the pane is known.
    m_chart = new ChartBar({}, QStringLiteral("kWh"), QSize(300, 200));
    m_chart->setObjectName(QStringLiteral("past24Chart"));

    const QString kwh = QStringLiteral(" (kWh)");
    m_header = new TableRow(
        nullptr,
        {QString(), rsys().getWord(QStringLiteral("this_hour")) + kwh, rsys().getWord(QStringLiteral("today")) + kwh,
         rsys().getWord(QStringLiteral("this_month")) + kwh},
        kSemiBold);
    m_totalRow = new TableRow(nullptr, {rsys().getWord(QStringLiteral("rt_total_net")), "0", "0", "0"}, kSemiBold);
    m_totalRow->setObjectName(QStringLiteral("totalRow"));
    // Runs again on `rebuild` and reads `m_view`, so the view has to be stored first. Rows are
    // kept by the entry's key: an entry already on show has its row updated, a new one gets a new
    // row.
    m_rows = new KeyedRegion([this](KeyedRegion& r) {
      for (const rtenergy::Entry& e : m_view.entries) r.child(e.key, [] { return new EntryRow; })->set(e);
    });
    m_rows->setObjectName(QStringLiteral("entryList"));
    m_rows->setTrailingStretch(true);

    auto* panelColumn = new QWidget;
    auto* panelBox = new QVBoxLayout(panelColumn);
    panelBox->setContentsMargins(0, 0, 0, 0);
    panelBox->setSpacing(0);
    panelBox->addWidget(m_header);
    panelBox->addWidget(m_totalRow);
    // In the wide layout the entries scroll inside the panel, below a heading and total that stay
    // put. In the narrow one they are part of the column and scroll with the chart.
    if (wide) {
      m_listScroll = verticalScroll(m_rows);
      panelBox->addWidget(m_listScroll);
    } else {
      panelBox->addWidget(m_rows);
    }
    m_panel = new Frame({panelColumn}, {.margin = {8, 8, 8, 8}, .padding = {8, 8, 8, 8}, .width = 300});

    auto* chartColumn = new QWidget;
    auto* chartBox = new QVBoxLayout(chartColumn);
    chartBox->setContentsMargins(8, 0, 8, 8);
    chartBox->setSpacing(ZelmoMetrics::rowSpacing);
    chartBox->addWidget(titled(m_chart, QStringLiteral("past_24_hr"), true));
    chartBox->addWidget(m_panel, 0, Qt::AlignHCenter);
    chartBox->addStretch(1);
    m_chartScroll = verticalScroll(chartColumn);

    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 15, 0, 0);
    box->setSpacing(0);
    // The pies, the left column and the list's scroll area exist only in the wide layout and stay
    // null otherwise, so code that uses them asks for `m_wide` first.
    if (wide) {
      // The loop variable is a reference to the pointer, so the new pies are stored in the array.
      for (PieChart*& pie : m_pies) pie = new PieChart(QSize(100, 100));
      m_pies[0]->setObjectName(QStringLiteral("hourPie"));
      m_pies[1]->setObjectName(QStringLiteral("todayPie"));
      m_pies[2]->setObjectName(QStringLiteral("monthPie"));
      m_left = new QWidget;
      auto* left = new QVBoxLayout(m_left);
      left->setContentsMargins(0, 0, 0, 0);
      left->addWidget(titled(m_pies[0], QStringLiteral("this_hour"), true));
      auto* lower = new QHBoxLayout;
      lower->addWidget(titled(m_pies[1], QStringLiteral("today"), false));
      lower->addWidget(titled(m_pies[2], QStringLiteral("this_month"), false));
      left->addLayout(lower);
      left->addStretch(1);
      box->addWidget(m_left);
    }
    // Takes the width that the fixed left column leaves over.
    box->addWidget(m_chartScroll, 1);
  }

  bool wide() const { return m_wide; }
  ChartBar* chart() const { return m_chart; }
  std::vector<PieChart*> pies() const {
    // The array holds null pointers here, so the caller gets an empty list instead.
    if (!m_wide) return {};
    return {m_pies[0], m_pies[1], m_pies[2]};
  }

  // The sizes for a pane of `pane`.
  void setPaneSize(QSize pane) {
    // The lower bounds keep the differences below positive: at the least height of 300, h - 145 is
    // still 155.
    const int w = std::max(pane.width(), 200), h = std::max(pane.height(), 300);
    if (m_wide) {
      // A pane of 1000 by 745 gives a left column of 400, an upper pie of 300 by 250 and two lower
      // ones of 200 by 208.
      m_left->setFixedWidth(int(w * 0.4));
      m_pies[0]->setChartSize(QSize(int(w / 5.0 * 1.5), int((h - 120) / 2.5)));
      const QSize small(int(w / 5.0), int((h - 120) / 3.0));
      m_pies[1]->setChartSize(small);
      m_pies[2]->setChartSize(small);
      // In that same pane `right` is 576, so the chart is 560 by 360 and the list 120 high. The 16
      // taken off are the chart column's side margins of 8 each. At a height of 300 the list would
      // get 31 and is held at 60.
      const int right = w - int(w * 0.4) - 24;
      m_chart->setChartSize(QSize(right - 16, int((h - 145) * 0.6)));
      m_panel->setFixedWidth(right - 16);
      m_listScroll->setFixedHeight(std::max(int((h - 145) * 0.2), 60));
    } else {
      // A pane of 360 by 600 gives a chart of 320 by 300, and the rows take at least 30.
      m_chart->setChartSize(QSize(w - 40, int(h / 5.0 * 2.5)));
      m_panel->setFixedWidth(w - 40);
      m_rows->setMinimumHeight(int(h * 0.05));
    }
  }

  void setView(const rtenergy::View& view, int hour, bool chartChanged) {
    // Stored before anything else, because the rows' builder reads it during the `rebuild` at the
    // end.
    m_view = view;
    // The caller has compared the series already; the bars are left alone when these are equal,
    // even if totals or entries have changed.
    if (chartChanged) m_chart->setSeries(toChartSeries(rtenergy::hourSeries(view, hour)));
    if (m_wide) {
      const QString gen = rsys().getWord(QStringLiteral("energy_gen"));
      m_pies[0]->setSlices(rtenergy::pieSlices(view, rtenergy::Period::Hour, gen));
      m_pies[1]->setSlices(rtenergy::pieSlices(view, rtenergy::Period::Day, gen));
      m_pies[2]->setSlices(rtenergy::pieSlices(view, rtenergy::Period::Month, gen));
    }
    m_totalRow->setTexts(
        {rsys().getWord(QStringLiteral("rt_total_net")), view.total.hour, view.total.day, view.total.month});
    m_rows->rebuild();
  }

 private:
  bool m_wide;
  rtenergy::View m_view;
  ChartBar* m_chart;
  PieChart* m_pies[3] = {};
  QWidget* m_left = nullptr;
  TableRow* m_header;
  TableRow* m_totalRow;
  KeyedRegion* m_rows;
  QScrollArea* m_listScroll = nullptr;
  QScrollArea* m_chartScroll;
  Frame* m_panel;
};

}  // namespace chartpages

RealtimeEnergyViewerPage::Source RealtimeEnergyViewerPage::Source::current() {
  Source s;
  ZelmoController* c = rsys().current();
  s.controller = c;
  // Guarded pointers in these functions turn null when the controller is deleted, so a later call
  // gives no holder or an offline result. The holder is asked for anew on each call, because it
  // can be replaced.
  s.status = [c = QPointer<ZelmoController>(c)]() -> std::shared_ptr<RtEnergyStatus> {
    return c ? c->model().getRtEnergyStatusProvider() : nullptr;
  };
  s.initRtData = [c = QPointer<ZelmoController>(c)]() -> QCoro::Task<Sent> {
    if (!c) co_return Sent::notSent(QString::fromLatin1(not_sent::kOffline));
    co_return co_await c->data().initRtData();
  };
  s.loadReportSettings = [c = QPointer<ZelmoController>(c)]() -> QCoro::Task<Outcome<bj::object>> {
    if (!c) co_return Outcome<bj::object>::notSent(not_sent::kOffline);
    co_return co_await c->billing().loadReportSettings();
  };
  // The hour comes from the controller's clock, which need not agree with the one of this machine.
  s.currentHour = [] { return rtenergy::controllerNow().time().hour(); };
  s.context = rtenergy::Context::current();
  return s;
}

RealtimeEnergyViewerPage::RealtimeEnergyViewerPage(QWidget* parent)
    : RealtimeEnergyViewerPage(Source::current(), parent) {
  // Opened from the home page: no legend highlight of another chart page carries over.
  rsys().chartState().clearHighlight();
}

RealtimeEnergyViewerPage::RealtimeEnergyViewerPage(Source source, QWidget* parent)
    : ZelmoPage(parent), m_source(std::move(source)) {
  setObjectName(QStringLiteral("realtimeEnergyViewerPage"));
  // A view of the home page, without a bar of its own: known by the view's word.
  title = QStringLiteral("real_time_energy_view");
  // Made in the constructor, since `statusChanged` uses it unchecked. As a child of the page it
  // goes away with it.
  m_throttle = new FrameThrottle([this] { updateView(); }, this);
}

RealtimeEnergyViewerPage::~RealtimeEnergyViewerPage() = default;

QWidget* RealtimeEnergyViewerPage::build() {
  // Set before the base class builds, so that the body is the region.
  bodyBuilder = [this] { body = m_region = makeRegion(); };
  ZelmoPage::build();
  // Followed before the load begins, so changes that arrive during the reads are already kept in
  // `m_rt`.
  followStatus();
  launch(load());
  return body;
}

KeyedRegion* RealtimeEnergyViewerPage::makeRegion() {
  return region([this](KeyedRegion& r) {
    // Watching the stage runs this builder again whenever `load` moves on. Both loading stages use
    // the key "spinner", so the same spinner keeps turning from one read to the next.
    switch (Stage(r.watch(m_stage))) {
      case Stage::Loading:
      case Stage::SettingsLoading:
        r.child(QStringLiteral("spinner"), [] {
          auto* spinner = new ProgressSpinner;
          // Known as a read in progress: Retry hands the keyboard on once it has gone.
          spinner->setObjectName(QStringLiteral("loadSpinner"));
          return centred(spinner);
        });
        return;
      case Stage::NoData:
        r.child(QStringLiteral("empty"), [] {
          return centred(new EmptyScreen(QStringLiteral("assets/icons/no_data.svg"), QStringLiteral("no_data_found")));
        });
        return;
      case Stage::Timeout:
        r.child(QStringLiteral("timeout"), [] {
          return centred(ZelmoStyle::text(rsys().getWord(QStringLiteral("connection_timeout")), TextStyle{24, 400},
                                          ZelmoColors::fontBlack, Qt::AlignCenter));
        });
        return;
      case Stage::ReadFailed:
        // The values, or the settings without which the page cannot tell categories from
        // meters, could not be read: it says so, never that there is no data, and reads
        // again on Retry.
        r.child(QStringLiteral("readFailed"), [this, &r] {
          return ReadFailedScreen::placed(ReadFailedScreen::retryInto(&r, [this] { launch(load()); }), 120);
        });
        return;
      case Stage::Ready:
        break;
    }
    // Reached only in the ready stage. Values can come and go later without a new load, and this
    // switches between the content and the empty screen.
    if (!r.watch(m_hasEntries)) {
      r.child(QStringLiteral("empty"), [] {
        return centred(new EmptyScreen(QStringLiteral("assets/icons/no_data.svg"), QStringLiteral("no_data_found")));
      });
      return;
    }
    // The layout is part of the key, so crossing the width limit makes a new content widget, while
    // a run with the same layout returns the one in place.
    const bool wide = ZelmoMetrics::isWide(pageSize().width());
    bool made = false;
    auto* content = r.child(wide ? QStringLiteral("wide") : QStringLiteral("narrow"), [&] {
      made = true;
      return new RtEnergyContent(wide);
    });
    m_content = content;
    // A new widget is empty, and `updateView` returns early while the view is unchanged, so size
    // and values are handed over here. A kept widget has them already.
    if (made) {
      content->setPaneSize(size());
      content->setView(m_view, m_hour, true);
    }
  });
}

void RealtimeEnergyViewerPage::followStatus() {
  auto apply = [this](const StateMap& s) { statusChanged(s); };
  if (m_source.controller) {
    bindReloaded(m_source.controller.data(), &ZelmoController::listsReloaded, m_source.status, this, apply);
    // After a reconnection the new holder is empty until it is loaded again.
    connect(m_source.controller.data(), &ZelmoController::listsReloaded, this, [this] { launch(load()); });
  } else if (m_source.status && (m_fixedStatus = m_source.status())) {
    // The member assigned in the condition keeps the holder for as long as the page needs it and
    // lets `load` read it again. With neither controller nor holder there is nothing to follow.
    zelmo::bind(*m_fixedStatus, this, apply);
  }
}

void RealtimeEnergyViewerPage::statusChanged(const StateMap& state) {
  // Stored at once although the drawing waits. Of five changes within one frame after a pause, the
  // first is drawn immediately and the other four in a single later run, which uses the last map.
  m_rt = state;
  m_throttle->request();
}

QCoro::Task<void> RealtimeEnergyViewerPage::load() {
  // Retry or a reload of the lists can start another load while this one is waiting, so both reads
  // are awaited through the turn taken here.
  const LatestTask::Turn turn = m_loads.next();
  m_stage.set(int(Stage::Loading));
  // Stands as the result when the source has no read function, so the page does not go on as if
  // values had been read.
  Sent read = Sent::notSent(QString::fromLatin1(not_sent::kOffline));
  if (m_source.initRtData) read = co_await turn(m_source.initRtData());
  if (!read) {
    qCWarning(lcUi) << "real-time energy load failed:" << read.word();
    // Only a reply without meters says that there is nothing to show; unanswered, refused or
    // not sent is no controller without values.
    const bool none = read.isRefused() && read.word() == QLatin1String(DataCommands::kNoRtMeters);
    // The order decides: an unknown outcome is a time-out, a refusal for want of meters means no
    // data, and what is left is a failed read.
    m_stage.set(int(read.isUnknown() ? Stage::Timeout : none ? Stage::NoData : Stage::ReadFailed));
    co_return;
  }
  // From this stage on `updateView` does its work, so changes that come during the settings read
  // already go into the view.
  m_stage.set(int(Stage::SettingsLoading));
  if (m_source.loadReportSettings) {
    auto settings = co_await turn(m_source.loadReportSettings());
    // Settings whose answer never came stop the page at the time-out view; refused ones at
    // the read-failed view: charted without them, categories would show as meters.
    if (!settings) {
      qCWarning(lcUi) << "report settings load failed:" << settings.word();
      m_stage.set(int(settings.isUnknown() ? Stage::Timeout : Stage::ReadFailed));
      co_return;
    }
    m_reportSettings = std::move(settings).value();
  } else {
    // Replaced by an empty object, so that settings of an earlier load are not carried over.
    m_reportSettings = bj::object{};
  }
  // The holder may have been replaced while loading: take its current map.
  if (m_fixedStatus)
    m_rt = m_fixedStatus->state();
  else if (m_source.status)
    if (auto s = m_source.status()) m_rt = s->state();
  // Runs before the stage is set to ready: the view and `m_hasEntries` are then in place when the
  // region builds the content, and the empty screen does not flash up first.
  updateView();
  m_stage.set(int(Stage::Ready));
}

void RealtimeEnergyViewerPage::updateView() {
  // In the other stages the values are not loaded or the page shows a message. The map stays in
  // `m_rt`, and `load` calls this again later.
  if (stage() != Stage::Ready && stage() != Stage::SettingsLoading) return;
  // Stands for a map that has not arrived yet, so sorting works on an empty object.
  static const bj::object none;
  rtenergy::View view = rtenergy::sortRealtime(m_rt ? *m_rt : none, m_reportSettings, m_source.context);
  const int hour = m_source.currentHour ? m_source.currentHour() : QTime::currentTime().hour();
  // If this makes the region build the content at once, that content starts from the old `m_view`,
  // and the `setView` below brings it up to date.
  m_hasEntries.set(!view.empty());
  // The hour is compared too: equal values at 10 and at 11 o'clock still need a chart that ends at
  // another hour.
  if (view == m_view && hour == m_hour) return;
  // Worked out before the members are overwritten, since it compares the new series with those of
  // the view on show.
  const bool chartChanged = hour != m_hour || rtenergy::hourSeries(view, hour) != rtenergy::hourSeries(m_view, m_hour);
  m_view = std::move(view);
  m_hour = hour;
  ++m_viewUpdates;
  // Without content the view is only stored; the region hands it over when it makes the widget.
  if (m_content) m_content->setView(m_view, m_hour, chartChanged);
}

void RealtimeEnergyViewerPage::resizeEvent(QResizeEvent* e) {
  ZelmoPage::resizeEvent(e);
  // Adjusts the sizes within the present layout; the choice between wide and narrow is made in the
  // region's builder.
  if (m_content) m_content->setPaneSize(size());
}

// Null until content has been made, as are the entry list and, as an empty list, the pies.
ChartBar* RealtimeEnergyViewerPage::hourChart() const { return m_content ? m_content->chart() : nullptr; }

std::vector<PieChart*> RealtimeEnergyViewerPage::pies() const {
  return m_content ? m_content->pies() : std::vector<PieChart*>{};
}

QWidget* RealtimeEnergyViewerPage::entryList() const {
  // Found by the object name given in the constructor of `RtEnergyContent`, so the two names must
  // stay the same.
  return m_content ? m_content->findChild<KeyedRegion*>(QStringLiteral("entryList")) : nullptr;
}

bool RealtimeEnergyViewerPage::isWideLayout() const { return m_content && m_content->wide(); }

}  // namespace zelmo
