/*
 * Turns the quarter-hour kWh rows of a controller into per-point totals, chart series and CSV
 * rows. The model's load fetches the point list, then the records of the picked period, sums them
 * with pointTotals, shapes them with analysisSeries and keeps the raw result with its period, from
 * which csvExport later builds the file. Totals and CSV share fileValue and the three-decimal
 * rounding, so they agree. Detail buckets are summed separately by detailSeries. Results are
 * published through resultProvider only after the data they announce is in place; the clock and
 * the saved chart offset are shared by the whole process.
 */
#include "ZelmoLib/qor/qor_analysis.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <array>
#include <cmath>

#include "ZelmoLib/commands/billing_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoLib/reports/export_names.h"
#include "ZelmoLib/words/file_dates.h"
#include "ZelmoLib/words/number_text.h"
#include "ZelmoLib/words/string_table.h"

namespace zelmo::qor {

namespace bj = boost::json;

namespace {

// Function-local static, so the clock exists from its first use, whatever the order in which other
// statics are set up.
std::function<QDateTime()>& clockFn() {
  static std::function<QDateTime()> fn;
  return fn;
}

const QString kStampPattern = QStringLiteral("yyyyMMddHHmm");

// The text form of a value as the file writes it: an integer as its digits, a real number
// as its shortest text (".0" on a whole one); an empty field for anything else.
// Every value column holds kWh: three decimals (watt-hours) in every row, as the analysis
// table shows them, whatever form the controller sent.
constexpr int kEnergyDecimals = 3;

// A value the file writes: a number; none for anything else (an empty field).
std::optional<double> fileValue(const bj::value* v) {
  // A bool is turned away before the conversion, so true or false can never show up as an energy
  // figure.
  const auto n = v && !v->is_bool() ? json::asNumber(*v) : std::nullopt;
  if (!n || !std::isfinite(*n)) return std::nullopt;
  return n;
}

CsvCell valueCell(const bj::value* v) {
  const auto n = fileValue(v);
  // A missing value gives an empty cell, not "0.000", so a gap in the records stays distinct from
  // a measured zero.
  return n ? CsvCell::fixed(*n, kEnergyDecimals) : CsvCell::text(QString());
}

// Whether a row's stamp is one of the file's quarter hours ("yyyyMMddHHmm", minutes 00, 15,
// 30 or 45).
bool onQuarterHour(const QString& stamp) {
  // The fixed length of twelve digits also lets pointTotals compare stamps as plain text.
  if (stamp.size() != 12) return false;
  for (const QChar c : stamp)
    if (!c.isDigit()) return false;
  return QStringView(stamp).right(2).toInt() % 15 == 0;
}

}  // namespace

QDateTime now() {
  const auto& fn = clockFn();
  return fn ? fn() : QDateTime::currentDateTime();
}

void setClock(std::function<QDateTime()> clock) { clockFn() = std::move(clock); }

std::optional<QPointF>& savedChartOffset() {
  static std::optional<QPointF> offset;
  return offset;
}

const std::vector<QColor>& colorsList() { return seriesPalette(); }

// A numeric stamp such as 202611010015 becomes the same twelve digits as its text form, so both
// forms meet under one key. The length and the digits are not checked here; callers filter.
std::optional<QString> rowStamp(const bj::value& row) {
  const bj::array* r = row.if_array();
  const bj::value* first = r ? json::at(*r, 0) : nullptr;
  if (!first) return std::nullopt;
  if (auto s = json::asString(*first)) return s;
  if (auto i = json::asInt(*first)) return QString::number(*i);
  return std::nullopt;
}

std::optional<StateValues> rowValues(const bj::value& row) {
  const bj::array* r = row.if_array();
  if (!r) return std::nullopt;
  StateValues values{};
  for (int s = 0; s < kStateCount; ++s) {
    // Item 0 of a row is the stamp, so state s sits at s + 1. A short row leaves its remaining
    // states at 0.
    const bj::value* v = json::at(*r, static_cast<std::size_t>(s) + 1);
    const auto n = v ? json::asNumber(*v) : std::nullopt;
    // One NaN or infinity would spoil every sum it is added to, so it counts as 0 like a missing
    // value.
    values[s] = n && std::isfinite(*n) ? *n : 0.0;
  }
  return values;
}

// Works in three steps per point: drop rows that are off the quarter hour, repeated or outside the
// period, add the rest as integers, then divide back to kWh. A point whose rows are no list still
// gets a total of zeros, so each point of the result has an entry.
std::vector<PointTotal> pointTotals(const bj::object& result, const AnalysisPeriod* period) {
  // The sums of the figures the file writes, as it writes them: the first row of each
  // quarter hour of the period, each value rounded to watt-hours, added in whole watt-hours,
  // so that a column of the file adds up to its total to the last digit.
  const QString from = period ? period->first.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("0000") : QString();
  // The end is exclusive: for 1 November 2026 the bounds are "202611010000" and "202611020000", so
  // the row of the next midnight is left out.
  const QString to = period ? period->to.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("0000") : QString();
  std::vector<PointTotal> totals;
  totals.reserve(result.size());
  for (const auto& [id, rows] : result) {
    PointTotal t{json::toQ(id), {}};
    std::array<long long, kStateCount> wattHours{};
    QSet<QString> seen;
    if (const bj::array* list = rows.if_array())
      for (const bj::value& row : *list) {
        const auto stamp = rowStamp(row);
        if (!stamp || !onQuarterHour(*stamp) || seen.contains(*stamp)) continue;
        // Comparing text gives the order in time because both sides are twelve digits, from the
        // largest unit to the smallest.
        if (period && (*stamp < from || *stamp >= to)) continue;
        seen.insert(*stamp);
        // 1.2345 kWh is rounded to three decimals first and then added as a whole number of
        // watt-hours; llround removes the small binary error that the multiplication by 1000 can
        // leave. as_array() holds here because a row with a stamp is a list.
        for (std::size_t s = 0; s < kStateCount; ++s)
          if (const auto n = fileValue(json::at(row.as_array(), s + 1)))
            wattHours[s] += std::llround(roundTo(*n, kEnergyDecimals) * 1000);
      }
    for (std::size_t s = 0; s < kStateCount; ++s) t.values[s] = double(wattHours[s]) / 1000;
    totals.push_back(std::move(t));
  }
  return totals;
}

// Turns the totals round: from one entry per point with five values to one series per state with a
// value for each point. The points keep the order of the totals in every series.
SeriesList analysisSeries(const std::vector<PointTotal>& totals, const QStringList& stateNames) {
  SeriesList list;
  for (int s = 0; s < kStateCount; ++s) {
    SeriesData d;
    d.color = colorsList()[s];
    // value() gives an empty name when the list is too short, while the colour is indexed directly
    // and needs at least five palette entries.
    d.name = stateNames.value(s);
    for (const PointTotal& t : totals) d.points.push_back({t.id, t.values[s]});
    list.push_back(std::move(d));
  }
  return list;
}

// first and last are the same day, and `to` is the day after, so code that reads the range needs
// no special case for a single day.
AnalysisPeriod dayPeriod(const QDate& day) {
  AnalysisPeriod p;
  p.kind = 0;
  p.day = day;
  p.first = day;
  p.last = day;
  p.to = day.addDays(1);
  return p;
}

AnalysisPeriod monthPeriod(const BillingPeriods& periods, int billingYear, const QString& key) {
  const PeriodRange r = periods.monthRange(key, billingYear);
  AnalysisPeriod p;
  p.kind = 1;
  p.billingYear = billingYear;
  bool ok = false;
  const int k = key.toInt(&ok);
  // The stored key is held to "0" .. "11" because the CSV file name adds 1 to it; a key outside
  // that range, or one that is no number, is stored as "0".
  p.billingMonth = ok && k >= 0 && k <= 11 ? key : QStringLiteral("0");
  p.first = r.first;
  p.last = r.last;
  p.to = r.dayAfter;
  return p;
}

// `today` matters only for a month: heldPeriod decides whether the range is cut at today, and the
// word is appended only then.
QString periodText(const AnalysisPeriod& p, const QString& pattern, const QDate& today, const QString& toDateWord) {
  if (p.kind == 0) return p.day.toString(pattern);
  const HeldPeriod held = heldPeriod(p.first, p.last, today);
  return held.first.toString(pattern) + QStringLiteral(" - ") + held.last.toString(pattern) +
         toDateSuffix(held.toDate ? toDateWord : QString());
}

CsvExport analysisCsv(const CsvInput& in) {
  // Stands in for null data, and is static because `data` is a reference that must stay valid
  // through the whole function.
  static const bj::object empty;
  const bj::object& data = in.data ? *in.data : empty;
  const AnalysisPeriod& p = in.period;
  const QString pattern = StringTable::datePattern(in.language);
  const bool yearFirst = isYearFirstLanguage(in.language);
  // Without a word function the key itself is written, so the headings are never blank for lack of
  // one.
  auto word = [&](const char* key) { return in.word ? in.word(QString::fromLatin1(key)) : QString::fromLatin1(key); };

  CsvExport out;
  CsvRows& rows = out.rows;
  rows.push_back({CsvCell::text(QStringLiteral("Period"))});
  if (p.kind == 0) {
    rows.push_back({CsvCell::text(p.day.toString(pattern))});
  } else {
    // A month that holds today ends at today, and says so.
    const HeldPeriod held = heldPeriod(p.first, p.last, in.now.date());
    rows.push_back({CsvCell::text(QStringLiteral("From")), CsvCell::text(held.first.toString(pattern))});
    rows.push_back(
        {CsvCell::text(QStringLiteral("To")),
         CsvCell::text(held.last.toString(pattern) + toDateSuffix(held.toDate ? word("to_date") : QString()))});
  }
  rows.push_back({CsvCell::text(QString())});
  rows.push_back({CsvCell::text(QString()), CsvCell::text(QStringLiteral("kWh"))});

  CsvRow names{CsvCell::text(QString())};
  CsvRow states{CsvCell::text(QStringLiteral("Date& Time"))};
  // Per point, its rows by stamp (the first row of a stamp counts).
  std::vector<QHash<QString, const bj::array*>> byStamp;
  // One index per point, in the order of the result; the name row, the state row and the value
  // rows all follow this order, which keeps the columns aligned.
  byStamp.reserve(data.size());
  for (const auto& [key, rowsOfPoint] : data) {
    const QString id = json::toQ(key);
    const auto name = in.pointName ? in.pointName(id) : std::nullopt;
    names.push_back(CsvCell::text(name ? *name : id));
    // A point spans five columns, one per state: its name fills the first, and four blank cells
    // pad the rest so that the next name starts above its own "cool" column.
    for (int i = 0; i < 4; ++i) names.push_back(CsvCell::text(QString()));
    for (const char* s : kStateWords) states.push_back(CsvCell::text(word(s)));
    // The index holds pointers into the result rather than copies, so the input must stay alive
    // and unchanged until the value rows are built.
    QHash<QString, const bj::array*> index;
    if (const bj::array* list = rowsOfPoint.if_array())
      for (const bj::value& row : *list)
        if (const auto stamp = rowStamp(row); stamp && !index.contains(*stamp)) index.insert(*stamp, &row.as_array());
    byStamp.push_back(std::move(index));
  }
  rows.push_back(std::move(names));
  rows.push_back(std::move(states));

  // The quarter hours from the first moment to the period's end, none after now.
  const QDateTime first(p.first, QTime(0, 0));
  QDateTime gridEnd(p.kind == 0 ? p.to : p.last.addDays(1), QTime(0, 0));
  if (gridEnd > in.now) gridEnd = in.now;
  // Division by whole quarters leaves out the one still running: at 10:40 on the exported day, 640
  // minutes give 42 rows, the last one for 10:15. A period that starts after now would give a
  // negative count, which becomes 0.
  const qint64 quarters = std::max<qint64>(0, first.secsTo(gridEnd) / 60 / 15);
  for (qint64 i = 0; i < quarters; ++i) {
    const QDateTime moment = first.addSecs(i * 900);
    const QString stamp = moment.toString(kStampPattern);
    CsvRow row{CsvCell::text(filedates::dateTimeText(moment, in.language))};
    for (const auto& index : byStamp) {
      // A quarter hour without a record still gets its row, with five empty cells for that point,
      // so the time column has no holes.
      const bj::array* found = index.value(stamp, nullptr);
      for (std::size_t s = 1; s <= kStateCount; ++s) row.push_back(valueCell(found ? json::at(*found, s) : nullptr));
    }
    rows.push_back(std::move(row));
  }

  // Month keys count from 0, hence the + 1: billing year 2026 with key "10" gives "202611", and
  // key "0" gives "20261".
  const QString period = p.kind == 0
                             ? p.day.toString(yearFirst ? QStringLiteral("yyyyMMdd") : QStringLiteral("ddMMyyyy"))
                             : QString::number(p.billingYear) + QString::number(p.billingMonth.toInt() + 1);
  out.fileName = QStringLiteral("qor_data_analysis ") + period + QStringLiteral(".csv");
  return out;
}

// Lays out every bucket of the period first and then adds the rows to them, so hours or days
// without data show as 0 and the labels never depend on what arrived. The rows of all points in
// the data are added together.
SeriesList detailSeries(const DetailInput& in) {
  // Bucket keys are whole dates ("yyyyMMdd") plus the hour for a day.
  QStringList labels;
  QHash<QString, int> bucketOf;
  if (in.kind == 0) {
    const QString day = in.day.toString(QStringLiteral("yyyyMMdd"));
    for (int h = 0; h < 24; ++h) {
      const QString hour = QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0'));
      bucketOf.insert(day + hour, h);
      labels << hour;
    }
  } else {
    const QString pattern = isYearFirstLanguage(in.language) ? QStringLiteral("MM/dd") : QStringLiteral("dd/MM");
    for (QDate d = in.first; d.isValid() && d < in.to; d = d.addDays(1)) {
      // The size before the label is appended is its index, so the bucket number and the label
      // position stay equal.
      bucketOf.insert(d.toString(QStringLiteral("yyyyMMdd")), static_cast<int>(labels.size()));
      labels << d.toString(pattern);
    }
  }
  std::vector<StateValues> sums(static_cast<std::size_t>(labels.size()), StateValues{});
  if (in.data) {
    for (const auto& [id, rows] : *in.data) {
      const bj::array* list = rows.if_array();
      if (!list) continue;
      for (const bj::value& row : *list) {
        const auto stamp = rowStamp(row);
        const auto values = rowValues(row);
        if (!stamp || !values || stamp->size() < 10) continue;
        // The stamp is cut to the length of the bucket keys: "202611011345" becomes "2026110113"
        // for hour 13 of a day, or "20261101" for a day of a month. A stamp outside the period
        // finds no key and is skipped.
        const int b = bucketOf.value(in.kind == 0 ? stamp->left(10) : stamp->left(8), -1);
        if (b < 0) continue;
        for (int s = 0; s < kStateCount; ++s) sums[b][s] += (*values)[s];
      }
    }
  }
  SeriesList list;
  for (int s = 0; s < kStateCount; ++s) {
    SeriesData d;
    d.color = colorsList()[s];
    d.name = in.stateNames.value(s);
    // Rounded once, after the adding, so that rounding errors of single rows do not pile up.
    for (qsizetype b = 0; b < labels.size(); ++b) d.points.push_back({labels[b], roundTo(sums[b][s], 3)});
    list.push_back(std::move(d));
  }
  return list;
}

// `periods` is declared first in the class and is therefore built first; the year, month and month
// list holders take their starting values from it.
QorAnalysisModel::QorAnalysisModel(std::weak_ptr<ZelmoController> controller, bj::object reportSettings,
                                   const QDateTime& openedAt, QObject* parent)
    : QObject(parent),
      periods(reportSettings, openedAt, displayLocale().language),
      dayProvider(openedAt.date()),
      yearProvider(periods.preselectedBillingYear()),
      billingMonthProvider(periods.preselectedMonth()),
      monthListProvider(periods.monthList()),
      monthStart(openedAt),
      monthEnd(openedAt),
      m_controller(std::move(controller)),
      m_loads(this, [this](LatestTask::Turn turn) { return load(std::move(turn)); }) {
  pointName = [this](const QString& id) -> std::optional<QString> {
    // The connection is looked up at each call instead of being kept, so this function does not
    // hold the controller alive; once it is gone, points have no name.
    const std::shared_ptr<ZelmoController> c = m_controller.lock();
    const auto info = c ? c->model().pointData(id) : nullptr;
    return info ? json::getString(*info, "name") : std::nullopt;
  };
  word = [](const QString& key) { return displayLocale().getWord(key); };
  language = displayLocale().language;
  // Needs `word`, so it must come after that assignment. The names are read once here, and
  // replacing `word` later does not change them.
  for (const char* s : kStateWords) stateNames << word(QString::fromLatin1(s));
  periods.keepMonthOffered(this, yearProvider, billingMonthProvider);
  m_loads.watch(&loadProvider);
}

void QorAnalysisModel::start() { m_loads.start(); }

AnalysisPeriod QorAnalysisModel::pickedPeriod() const {
  return periodProvider.value() == 1 ? monthPeriod(periods, yearProvider.value().year(), billingMonthProvider.value())
                                     : dayPeriod(dayProvider.value());
}

// Runs in two awaited steps, the point list and then the records, and marks every state it
// publishes with its turn number. Every path that is not superseded ends in Failed or Done, so the
// page does not stay on Loading.
QCoro::Task<void> QorAnalysisModel::load(LatestTask::Turn turn) {
  const quint64 number = turn.number();
  savedChartOffset().reset();
  resultProvider.set(AnalysisLoad{AnalysisLoad::State::Loading, number});
  // The strong pointer lives in the coroutine, so the controller stays alive across both awaits
  // even if its owner lets go of it.
  const std::shared_ptr<ZelmoController> controller = m_controller.lock();
  auto fail = [&] { resultProvider.set(AnalysisLoad{AnalysisLoad::State::Failed, number}); };
  if (!controller) {
    fail();
    co_return;
  }
  // Each await goes through the turn: a load that a later one superseded stops there.
  auto ids = co_await turn(controller->billing().getPointListQor());
  // A controller without QOR has nothing to analyse; any other unread list is a failed load.
  const bool noQor = ids.isNotSent() && ids.word() == QLatin1String(not_sent::kNoFeature);
  if (!ids && !noQor) {
    qCWarning(lcUi) << "QOR point list not read:" << ids.word();
    fail();
    co_return;
  }
  pointIds = noQor ? QStringList{} : std::move(ids).value();
  monthListProvider.set(periods.monthList(yearProvider.value().year(), billingMonthProvider.value()));
  series.clear();
  // Taken after the first await, so it is the choice shown at that moment. The copy is then used
  // for the request, the totals and the export, which keeps them on one period even if a selector
  // moves during the second await.
  const AnalysisPeriod p = pickedPeriod();
  if (p.kind == 1) {
    monthStart = QDateTime(p.first, QTime(0, 0));
    monthEnd = QDateTime(p.to, QTime(0, 0));
  }
  // Starts as an empty answer, so a controller without points skips the request and still ends as
  // Done with nothing to show.
  Outcome<bj::object> data = Outcome<bj::object>::answered(bj::object{});
  if (!pointIds.isEmpty()) data = co_await turn(controller->billing().getQorData(p.first, p.to, pointIds));
  if (!data) {
    qCWarning(lcUi) << "QOR records not read:" << data.word();
    fail();
    co_return;
  }
  // The totals must be computed before the next line moves the result into exportData.
  series = data->empty() ? SeriesList{} : analysisSeries(pointTotals(*data, &p), stateNames);
  exportData = std::move(data).value();
  exportPeriod = p;
  // Set last, since whoever reacts to Done reads the series, the export data and the period at
  // once.
  resultProvider.set(AnalysisLoad{AnalysisLoad::State::Done, number});
}

// Takes the names, words and language as they are at the time of the export, so a test's
// replacements apply. `at` decides where the rows of an unfinished period stop.
std::optional<CsvExport> QorAnalysisModel::csvExport(const QDateTime& at) const {
  // The rows export the period they were loaded for, whatever the selectors show now.
  if (exportData.empty() || !exportPeriod) return std::nullopt;
  CsvInput in;
  in.data = &exportData;
  in.period = *exportPeriod;
  in.now = at;
  in.language = language;
  in.word = word;
  in.pointName = pointName;
  return analysisCsv(in);
}

}  // namespace zelmo::qor
