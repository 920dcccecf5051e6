/*
 * Turns the JSON of a controller's report reply into named rows, and those rows into CSV tables.
 * The lookups made first (names, error texts, known points) hold the controller weakly and are
 * passed to the row builders, which therefore need no controller themselves. Operating times come
 * either as a finished list or through OpReportRows, which picks its entries once and makes each
 * row when asked. The CSV functions take finished rows and put a title, a period row and column
 * heads above them.
 */
#include "ZelmoLib/reports/report_data.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/equipment/point_types.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/reports/billing_periods.h"
#include "ZelmoLib/reports/export_names.h"
#include "ZelmoLib/status/alert_codes.h"
#include "ZelmoLib/words/file_dates.h"
#include "ZelmoLib/words/number_text.h"

namespace zelmo::reports {

namespace bj = boost::json;

// The controller is locked for each call, so a lookup that outlives it does not keep it alive. A
// gone controller or a point without data gives nullopt, on which opReportRows and errReportRows
// skip the point; a point with data but no name goes by its id.
PointName pointNamesOf(std::weak_ptr<ZelmoController> controller) {
  return [controller = std::move(controller)](const QString& id) -> std::optional<QString> {
    const std::shared_ptr<ZelmoController> c = controller.lock();
    const auto info = c ? c->model().pointData(id) : nullptr;
    if (!info || info->empty()) return std::nullopt;
    const QString name = json::stringOr(*info, "name");
    return name.isEmpty() ? id : name;
  };
}

// Without a controller or point data, flagText still gets the code, with an empty object in place
// of the data.
ErrorCodeText errorCodeTextsOf(std::weak_ptr<ZelmoController> controller) {
  return [controller = std::move(controller)](const QString& id, const QString& code) {
    const std::shared_ptr<ZelmoController> c = controller.lock();
    const auto info = c ? c->model().pointData(id) : nullptr;
    static const bj::object none;
    return flagText(QStringLiteral("error"), code, info ? *info : none);
  };
}

// `place` lives in the returned callable and carries over from call to call, so the callable has
// state of its own.
PointKnown pointsKnownOf(std::weak_ptr<ZelmoController> controller) {
  // A reply lists the points in the order they were asked for, the point list's: each lookup
  // starts where the last one ended.
  return [controller = std::move(controller), place = std::size_t(0)](std::string_view id) mutable {
    const std::shared_ptr<ZelmoController> c = controller.lock();
    return c && c->model().hasPoint(id, place);
  };
}

PointKnown operatedPointsOf(std::weak_ptr<ZelmoController> controller) {
  return [controller, known = pointsKnownOf(controller)](std::string_view id) mutable {
    // The lookup by id comes first, so an unknown point costs neither a converted string nor a
    // read of its data.
    if (!known(id)) return false;
    const std::shared_ptr<ZelmoController> c = controller.lock();
    const auto info =
        c ? c->model().pointData(QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size()))) : nullptr;
    return info && equip::hasOperationTime(equip::typeOf(*info));
  };
}

// 125 minutes give 2 hours, so "0" and "2" are written, then 125 % 60 = 5 gives "0" and 125 % 10 =
// 5 the last digit: "02:05". The last step can skip the % 60 because 60 is a multiple of 10. Hours
// are not wrapped at 24.
QString durationToString(qint64 minutes) {
  if (minutes < 0) minutes = 0;
  // "HH:MM", the hours at least two digits: written directly, as a report of thousands of
  // points makes one per row.
  char text[32];
  const qint64 hours = minutes / 60;
  char* out = text;
  if (hours < 10) *out++ = '0';
  out = std::to_chars(out, text + 24, hours).ptr;
  *out++ = ':';
  *out++ = char('0' + (minutes % 60) / 10);
  *out++ = char('0' + minutes % 10);
  return QString::fromLatin1(text, out - text);
}

namespace {

// A finite number of seconds, or 0.
double secondsOf(const bj::value& v) {
  const auto n = json::asNumber(v);
  return n && std::isfinite(*n) ? *n : 0.0;
}

qint64 whole(double seconds) {
  // Written as a negated test so that not-a-number ends here too, along with zero and negative
  // sums.
  if (!(seconds > 0)) return 0;
  constexpr double kMax = 9.0e15;  // far beyond any operating time, still exact in a double
  // Capped before the cast, since casting a double beyond the integer's range is undefined; a sum
  // that overflowed to infinity ends at kMax.
  return static_cast<qint64>(std::floor(std::min(seconds, kMax)));
}

// Plain number form: integers bare, other numbers with at least one decimal; texts as they are.
std::optional<QString> countText(const bj::value& v) {
  if (v.is_int64() || v.is_uint64() || v.is_double()) {
    if (v.is_double() && !std::isfinite(v.get_double())) return std::nullopt;
    return json::writeQ(v);
  }
  if (const auto s = json::asString(v)) return *s;
  return std::nullopt;
}

}  // namespace

// The shape of an entry follows the period: a list for a day, an object for a month or year, a
// single number for the rest. Another shape counts as 0. Fractions are added up before the sum is
// cut to whole seconds: a day of [1800, 1845.5] gives 3645, which the callers divide by 60 and
// show as "01:00".
qint64 operatingSeconds(const bj::value& entry, int period) {
  double sum = 0;
  if (period == kDay) {
    if (const auto* list = entry.if_array())
      for (const auto& v : *list) sum += secondsOf(v);
  } else if (period == kMonth || period == kYear) {
    if (const auto* map = entry.if_object())
      for (const auto& [k, v] : *map) sum += secondsOf(v);
  } else {
    sum = secondsOf(entry);
  }
  return whole(sum);
}

// `names` is called unchecked and must be set, unlike in OpReportRows::at.
OpReport opReportRows(const bj::object& data, int period, const PointName& names) {
  OpReport out;
  out.reserve(data.size());
  for (const auto& [key, value] : data) {
    const QString id = json::toQ(key);
    const auto name = names(id);
    if (!name) continue;
    out.push_back({id, *name, durationToString(operatingSeconds(value, period) / 60)});
  }
  return out;
}

// Keeps only the positions of known points; `known` is not needed after this. Shared ownership of
// the constant data keeps those positions valid. Null data gives no rows.
OpReportRows::OpReportRows(std::shared_ptr<const bj::object> data, int period, const PointKnown& known, PointName names)
    : m_data(std::move(data)), m_period(period), m_names(std::move(names)) {
  if (!m_data) return;
  m_rows.reserve(m_data->size());
  std::uint32_t place = 0;
  for (const auto& entry : *m_data) {
    const bj::string_view key = entry.key();
    if (known(std::string_view(key.data(), key.size()))) m_rows.push_back(place);
    // Counts skipped entries too: of three entries with the second unknown, m_rows holds 0 and 2,
    // and at(1) reads the third.
    ++place;
  }
}

OpRow OpReportRows::at(std::size_t index) const {
  const bj::key_value_pair& entry = m_data->begin()[m_rows.at(index)];
  QString id = json::toQ(entry.key());
  std::optional<QString> name = m_names ? m_names(id) : std::nullopt;
  // A point without a name shows its id instead of being left out, as the row is already counted.
  // `shown` is made before `id` is moved into the row.
  QString shown = name ? std::move(*name) : id;
  return {std::move(id), std::move(shown), durationToString(operatingSeconds(entry.value(), m_period) / 60)};
}

OpReport OpReportRows::all() const {
  OpReport out;
  out.reserve(m_rows.size());
  for (std::size_t i = 0; i < m_rows.size(); ++i) out.push_back(at(i));
  return out;
}

// A count that is neither a finite number nor a text drops its code alone. A point left with no
// codes still gets a row here, though errReportCsv writes no line for it.
ErrReport errReportRows(const bj::object& data, const PointName& names, const ErrorCodeText& codeText) {
  ErrReport out;
  for (const auto& [key, value] : data) {
    const QString id = json::toQ(key);
    const auto name = names(id);
    if (!name) continue;
    ErrRow row{id, *name, {}};
    if (const auto* codes = value.if_object())
      for (const auto& [code, count] : *codes)
        if (auto text = countText(count))
          row.errors.emplace_back(codeText ? codeText(id, json::toQ(code)) : json::toQ(code), *text);
    out.push_back(std::move(row));
  }
  return out;
}

namespace {

// A lifetime or a day takes two cells, other periods four: label, first date, "-", last date.
// `toDate` shows only in the four-cell form; csvField leaves the lone "-" without an apostrophe.
CsvRow periodRow(const QDate& first, const QDate& last, int period, const std::optional<QString>& language,
                 const ReportWord& word, bool toDate) {
  const CsvCell label = CsvCell::text(word(QStringLiteral("period")));
  if (period == kLifetime) return {label, CsvCell::text(word(QStringLiteral("lifetime")))};
  if (period == kDay) return {label, CsvCell::text(filedates::dateText(first, language))};
  return {label, CsvCell::text(filedates::dateText(first, language)), CsvCell::text(QStringLiteral("-")),
          CsvCell::text(filedates::dateText(last, language) +
                        toDateSuffix(toDate ? word(QStringLiteral("to_date")) : QString()))};
}

}  // namespace

CsvRows opReportCsv(const OpReport& rows, const QDate& first, const QDate& last, int period,
                    const std::optional<QString>& language, const ReportWord& word, bool toDate) {
  CsvRows out{{CsvCell::text(word(QStringLiteral("op_report")))},
              periodRow(first, last, period, language, word, toDate),
              {},
              {CsvCell::text(word(QStringLiteral("dev_name"))),
               CsvCell::text(word(QStringLiteral("op_info")) + QStringLiteral(" (HH:mm)"))}};
  // The empty row above the column heads comes out as a blank line in the file.
  for (const OpRow& r : rows) out.push_back({CsvCell::text(r.name), CsvCell::text(r.duration)});
  return out;
}

// Periods other than a day are handed to periodRow as a month, so the row shows both dates even
// for a lifetime. Each code gets a line of its own, with the point's name repeated.
CsvRows errReportCsv(const ErrReport& rows, const QDate& first, const QDate& last, int period,
                     const std::optional<QString>& language, const ReportWord& word, bool toDate) {
  CsvRows out{{CsvCell::text(word(QStringLiteral("err_report")))},
              periodRow(first, last, period == kDay ? kDay : kMonth, language, word, toDate),
              {},
              {CsvCell::text(word(QStringLiteral("dev_name"))), CsvCell::text(word(QStringLiteral("err_code"))),
               CsvCell::text(word(QStringLiteral("err_code_freq")))}};
  for (const ErrRow& r : rows)
    for (const auto& [code, count] : r.errors)
      out.push_back({CsvCell::text(r.name), CsvCell::text(code), CsvCell::text(count)});
  return out;
}

// The prefix goes in as it stands, and writeNewFile refuses a name with a slash or backslash. A
// lifetime ignores both dates, a day uses only `first`.
QString reportFileName(const QString& prefix, const QDate& first, const QDate& last, int period,
                       const std::optional<QString>& language) {
  if (period == kLifetime) return prefix + QStringLiteral(" all.csv");
  const QString pattern = filedates::fileNamePattern(language);
  QString name = prefix + u' ' + first.toString(pattern);
  if (period != kDay) name += u'-' + last.toString(pattern);
  return name + QStringLiteral(".csv");
}

}  // namespace zelmo::reports
