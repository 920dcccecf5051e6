/*
 * Asks the controller for recorded data and shapes the replies for the caller. Nearly all queries
 * build a small argument object and go through readData, which checks the feature word, sends a
 * "data" message and takes out the reply's "data" map. The trend and energy reads first lay out a
 * grid for the whole request and then fill it from that map, while the report reads hand the map
 * on untouched. The two list reads expect an array and so bypass readData. initRtData returns no
 * data of its own: it moves the reply into the shared model.
 */
#include "ZelmoLib/commands/data_commands.h"

#include <QPointer>

#include "ZelmoLib/api/account_info.h"
#include "ZelmoLib/api/data_model.h"
#include "ZelmoLib/api/requests.h"
#include "ZelmoLib/api/data_grids.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/words/calendar_date.h"

namespace zelmo {

namespace bj = boost::json;

// The library's files are compiled in batches: the helpers keep a namespace of their own.
namespace {
namespace data_query {

// The arguments of the queries: a period's first and last day.
bj::object period(QDate from, QDate to) {
  // From 2024-03-20 to 2024-06-10 gives fy 2024, fm 3, fd 20, ty 2024, tm 6, td 10. The trend
  // query uses the same keys and adds hours and minutes to them.
  return bj::object{{"fy", from.year()}, {"fm", from.month()}, {"fd", from.day()},
                    {"ty", to.year()},   {"tm", to.month()},   {"td", to.day()}};
}

// A single day travels under full key names, not under the short from/to keys of a period, so the
// two argument forms cannot be swapped between queries.
bj::object oneDay(QDate day) { return bj::object{{"year", day.year()}, {"month", day.month()}, {"day", day.day()}}; }

// Takes the argument by value and extends it, so it wraps oneDay, period or an empty object alike.
// The list goes under "points" even when it holds meter ids.
bj::object withPoints(bj::object argument, const QStringList& points) {
  argument["points"] = json::fromStringList(points);
  return argument;
}

Outcome<bj::object> noFeature() { return Outcome<bj::object>::notSent(QString::fromLatin1(not_sent::kNoFeature)); }

}  // namespace data_query
}  // namespace

using DataRead = Outcome<bj::object>;

QString DataCommands::timeStamp(const QDateTime& t) { return grids::timeStamp(t); }

// The feature word is checked before anything is sent. A failed request is passed on with its own
// outcome, so callers can tell it from a reply that came but held no "data" map, which becomes
// "bad_reply". An empty "data" map is a valid answer and means that there are no records.
QCoro::Task<DataRead> DataCommands::readData(const char* feature, std::string_view sub, bj::object argument) {
  if (!m_account.isAvailable(QString::fromLatin1(feature))) co_return data_query::noFeature();
  DataRead payload = co_await m_requests._requestFuncData(Requests::funcMessage("data", sub, std::move(argument)));
  if (!payload) co_return payload;
  const auto* data = json::getObject(*payload, "data");
  if (!data) co_return DataRead::refused(QStringLiteral("bad_reply"));
  co_return DataRead::answered(*data);
}

// The feature is checked here as well as in readData, so that no grid is laid out for a query that
// will not be sent.
QCoro::Task<DataRead> DataCommands::getTrendData(QDateTime from, QDateTime to, bj::array points) {
  if (!m_account.isAvailable(QStringLiteral("trend_graph"))) co_return data_query::noFeature();
  // The grid has to be made before the argument below, which moves points away and leaves nothing
  // to build from.
  grids::TrendGrid grid = grids::makeTrendGrid(from, to, points);
  const QDate fd = from.date(), td = to.date();
  const QTime ft = from.time(), tt = to.time();
  bj::object argument{{"fy", fd.year()},
                      {"fm", fd.month()},
                      {"fd", fd.day()},
                      {"fh", ft.hour()},
                      {"fmin", ft.minute()},
                      {"ty", td.year()},
                      {"tm", td.month()},
                      {"td", td.day()},
                      {"th", tt.hour()},
                      {"tmin", tt.minute()},
                      {"points", std::move(points)}};
  DataRead data = co_await readData("trend_graph", "get_trend", std::move(argument));
  if (!data) co_return data;
  // Only slots the reply covers get a value. For 10:00 to 10:15 the slots are 10:00, 10:05 and
  // 10:10; if just 10:05 is reported, the other two stay null.
  grids::fillTrendGrid(grid, *data);
  co_return DataRead::answered(std::move(grid.series));
}

QCoro::Task<Outcome<bj::array>> DataCommands::getPointListTrend() {
  if (!m_account.isAvailable(QStringLiteral("trend_graph")))
    co_return Outcome<bj::array>::notSent(QString::fromLatin1(not_sent::kNoFeature));
  // The payload is wanted as an array here, so the list form of the request is used and no "data"
  // map is looked for.
  co_return co_await m_requests._requestFuncDataList(Requests::funcMessage("data", "trend_point_list"));
}

// A failed meter read is never a grid of zeros, which would chart as no consumption at all.
QCoro::Task<DataRead> DataCommands::getDailyEnergyData(QDate day, QStringList meters) {
  // The grid is keyed by the meters asked for, not by those in the reply. It is returned only once
  // the read was answered.
  bj::object grid = grids::hourlyMeterGrid(meters);
  DataRead data =
      co_await readData("energy_graph", "hourly_meter", data_query::withPoints(data_query::oneDay(day), meters));
  if (!data) co_return data;
  grids::mergeHourlyMeters(grid, *data);
  co_return DataRead::answered(std::move(grid));
}

QCoro::Task<DataRead> DataCommands::getMonthlyEnergyData(QDate from, QDate to, QStringList meters) {
  bj::object grid = grids::dailyMeterGrid(from, to, meters);
  DataRead data =
      co_await readData("energy_graph", "daily_meter", data_query::withPoints(data_query::period(from, to), meters));
  if (!data) co_return data;
  grids::mergeMeterGrid(grid, *data);
  co_return DataRead::answered(std::move(grid));
}

QCoro::Task<DataRead> DataCommands::getYearlyEnergyData(QDate from, QDate to, QStringList meters) {
  // The start day is passed because it decides which month comes first, while the end day has no
  // say. From March 20 the grid starts at April, yet the request still carries fm 3 and fd 20.
  bj::object grid = grids::monthlyMeterGrid(from.year(), from.month(), from.day(), to.year(), to.month(), meters);
  DataRead data =
      co_await readData("energy_graph", "monthly_meter", data_query::withPoints(data_query::period(from, to), meters));
  if (!data) co_return data;
  grids::mergeMeterGrid(grid, *data);
  co_return DataRead::answered(std::move(grid));
}

QCoro::Task<DataRead> DataCommands::getDailyOpReportData(QDate day, QStringList points) {
  co_return co_await readData("op_report", "hourly_op_time", data_query::withPoints(data_query::oneDay(day), points));
}

QCoro::Task<DataRead> DataCommands::getMonthlyOpReportData(QDate from, QDate to, QStringList points) {
  co_return co_await readData("op_report", "daily_op_time",
                              data_query::withPoints(data_query::period(from, to), points));
}

QCoro::Task<DataRead> DataCommands::getYearlyOpReportData(QDate from, QDate to, QStringList points) {
  co_return co_await readData("op_report", "monthly_op_time",
                              data_query::withPoints(data_query::period(from, to), points));
}

QCoro::Task<DataRead> DataCommands::getTotalOpTime(QStringList points) {
  // There is no period to give, so the argument starts empty and holds just "points".
  co_return co_await readData("op_report", "total_op_time", data_query::withPoints(bj::object{}, points));
}

QCoro::Task<DataRead> DataCommands::getErrReportDailyData(QDate day) {
  co_return co_await readData("err_report", "daily_error_info", data_query::oneDay(day));
}

QCoro::Task<DataRead> DataCommands::getErrReportMonthlyData(QDate from, QDate to) {
  co_return co_await readData("err_report", "monthly_error_info", data_query::period(from, to));
}

QCoro::Task<Outcome<bj::array>> DataCommands::readHistory(QDate day) {
  if (!m_account.isAvailable(QStringLiteral("history")))
    co_return Outcome<bj::array>::notSent(QString::fromLatin1(not_sent::kNoFeature));
  co_return co_await m_requests._requestFuncDataList(
      Requests::funcMessage("data", "get_history", data_query::oneDay(day)));
}

QCoro::Task<Sent> DataCommands::initRtData() {
  // The model may be destroyed while the reply is awaited, and m_model would then dangle. After
  // the co_await only this guarded pointer may be used.
  QPointer<DataModel> model(&m_model);
  Outcome<bj::object> energy = co_await m_requests._requestFuncData(Requests::funcMessage("rt_en", "get_data"));
  if (!energy) co_return Sent(energy);
  // A reply without meters is not one the values can be read from: the values held stay.
  if (energy->empty()) co_return Sent::refused(QString::fromLatin1(kNoRtMeters));
  // Checked last, right before the model is used: a failed or empty read reports its own reason
  // even if the model is gone by then.
  if (!model) co_return Sent::unknown(QString::fromLatin1(unknown_why::kLinkLost));
  model->initRtEnergy(std::move(*energy));
  co_return Sent::answered({});
}

}  // namespace zelmo
