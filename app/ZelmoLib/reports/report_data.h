#pragma once
// The operation-time and error reports as data: the rows made from a controller reply, the
// CSV rows and file names, and the period of a request. No widgets; the pages and the PDF
// builders share it.
#include <QDate>
#include <QString>
#include <boost/json.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "ZelmoLib/reports/csv_file.h"
#include "app_export.h"

namespace zelmo {
class ZelmoController;
}

namespace zelmo::reports {

// Period indexes of both reports.
enum Period : int { kDay = 0, kMonth = 1, kYear = 2, kLifetime = 3 };

// One row of the operation-time report.
struct OpRow {
  QString id;
  QString name;
  QString duration;  // "HH:MM"
  bool operator==(const OpRow&) const = default;
};
using OpReport = std::vector<OpRow>;

// One device of the error report with its codes in the order received.
struct ErrRow {
  QString id;
  QString name;
  // The code as shown (with its meaning where it has one, "E7 – outdoor unit fault") -> the
  // count in plain number form.
  std::vector<std::pair<QString, QString>> errors;
  bool operator==(const ErrRow&) const = default;
};
using ErrReport = std::vector<ErrRow>;

// The name of a point of the point list; none for a point the list lacks.
using PointName = std::function<std::optional<QString>(const QString& id)>;
// The names of the controller's point list (a point without a name shows its id); the
// controller is held weakly, as a new login replaces it.
ZELMO_MODEL_EXPORT PointName pointNamesOf(std::weak_ptr<ZelmoController> controller);

// Whether the point list holds a point, by its id as a reply spells it.
using PointKnown = std::function<bool(std::string_view id)>;
// The points of the controller's point list.
ZELMO_MODEL_EXPORT PointKnown pointsKnownOf(std::weak_ptr<ZelmoController> controller);
// Those of them that have an operation time (`hasOperationTime` of their type).
ZELMO_MODEL_EXPORT PointKnown operatedPointsOf(std::weak_ptr<ZelmoController> controller);

// Hours with at least two digits, ":", minutes in two: 5 -> "00:05", 6000 -> "100:00".
ZELMO_MODEL_EXPORT QString durationToString(qint64 minutes);

// The operating seconds of one reply entry for the period: the sum of a day's list, of a
// month's or year's map, or the lifetime number. What is not a number counts 0; the sum is
// made whole (and never below 0).
ZELMO_MODEL_EXPORT qint64 operatingSeconds(const boost::json::value& entry, int period);

// The rows of a reply's "data" in its order; points the point list lacks are left out.
ZELMO_MODEL_EXPORT OpReport opReportRows(const boost::json::object& data, int period, const PointName& names);

// The rows of an operation-time reply as a table shows them: which entries are rows is settled
// when the reply arrives, while each row (its name looked up, its time written) is made only
// when it is read, so a report of thousands of points costs little more to show than a short
// one. The same rows as `opReportRows`.
class ZELMO_MODEL_EXPORT OpReportRows {
 public:
  OpReportRows() = default;
  OpReportRows(std::shared_ptr<const boost::json::object> data, int period, const PointKnown& known, PointName names);

  std::size_t size() const { return m_rows.size(); }
  bool empty() const { return m_rows.empty(); }
  // Row `index` (< size()); a point the list no longer has shows its id.
  OpRow at(std::size_t index) const;
  // Every row, for the files.
  OpReport all() const;

 private:
  std::shared_ptr<const boost::json::object> m_data;
  std::vector<std::uint32_t> m_rows;  // places of the rows' entries in the reply
  int m_period = kDay;
  PointName m_names;
};

// A point's error code as the report shows it: with its meaning where it has one.
using ErrorCodeText = std::function<QString(const QString& id, const QString& code)>;
// The codes of the controller's points, read as their alerts read them (`flagText`).
ZELMO_MODEL_EXPORT ErrorCodeText errorCodeTextsOf(std::weak_ptr<ZelmoController> controller);

// The devices of a reply that the point list knows, with their codes in the reply's order,
// each as `codeText` gives it (as sent without one).
ZELMO_MODEL_EXPORT ErrReport errReportRows(const boost::json::object& data, const PointName& names,
                                           const ErrorCodeText& codeText = {});

// The period of a request: its first and last day, and what the request carries as "to".
struct RequestPeriod {
  QDate first;
  QDate last;
  QDate to;
};

// The CSV rows of the two reports in the words of their pages: the report's title, the period
// row (the word "period", then the day, or the first day, "-" and the last day, in the
// language's date form; for the lifetime its word), an empty row, the column headings (the
// operation time with its unit, "(HH:mm)"), then the rows.
using ReportWord = std::function<QString(const QString& key)>;
// `toDate`: the period has not ended; its row says so after the last day, as the screen does.
ZELMO_MODEL_EXPORT CsvRows opReportCsv(const OpReport& rows, const QDate& first, const QDate& last, int period,
                                       const std::optional<QString>& language, const ReportWord& word,
                                       bool toDate = false);
ZELMO_MODEL_EXPORT CsvRows errReportCsv(const ErrReport& rows, const QDate& first, const QDate& last, int period,
                                        const std::optional<QString>& language, const ReportWord& word,
                                        bool toDate = false);
// "op_report 01032026-31032026.csv", "op_report all.csv", "err_report 15032026.csv"; dates
// "yyyyMMdd" for the year-first languages, "ddMMyyyy" for the others.
ZELMO_MODEL_EXPORT QString reportFileName(const QString& prefix, const QDate& first, const QDate& last, int period,
                                          const std::optional<QString>& language);

}  // namespace zelmo::reports
