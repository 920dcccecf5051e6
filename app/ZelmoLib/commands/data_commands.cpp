#include "ZelmoLib/commands/data_commands.h"

#include "ZelmoLib/api/api_impl.h"
#include "ZelmoLib/api/data_grids.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/words/calendar_date.h"

namespace zelmo {

namespace bj = boost::json;

// The library's files are compiled in batches: the helpers keep a namespace of their own.
namespace {
namespace data_query {

// The arguments of the queries.
bj::object period(int fy, int fm, int fd, int ty, int tm, int td) {
  return bj::object{{"fy", fy}, {"fm", fm}, {"fd", fd}, {"ty", ty}, {"tm", tm}, {"td", td}};
}

bj::object oneDay(int year, int month, int day) { return bj::object{{"year", year}, {"month", month}, {"day", day}}; }

bj::object withPoints(bj::object argument, const QStringList& points) {
  argument["points"] = json::fromStringList(points);
  return argument;
}

Outcome<bj::object> noFeature() { return Outcome<bj::object>::notSent(QString::fromLatin1(not_sent::kNoFeature)); }

}  // namespace data_query
}  // namespace

using DataRead = Outcome<bj::object>;

QString DataCommands::timeStamp(const QDateTime& t) { return grids::timeStamp(t); }

QCoro::Task<DataRead> DataCommands::readData(const char* feature, std::string_view sub, bj::object argument) {
  if (!m_api.isAvailable(QString::fromLatin1(feature))) co_return data_query::noFeature();
  DataRead payload = co_await m_api._requestFuncData(ApiImpl::funcMessage("data", sub, std::move(argument)));
  if (!payload) co_return payload;
  const auto* data = json::getObject(*payload, "data");
  if (!data) co_return DataRead::refused(QStringLiteral("bad_reply"));
  co_return DataRead::answered(*data);
}

QCoro::Task<DataRead> DataCommands::getTrendData(int fy, int fm, int fd, int fh, int fmin, int ty, int tm, int td,
                                                 int th, int tmin, bj::array points) {
  if (!m_api.isAvailable(QStringLiteral("trend_graph"))) co_return data_query::noFeature();
  grids::TrendGrid grid =
      grids::makeTrendGrid(rolledDateTime(fy, fm, fd, fh, fmin), rolledDateTime(ty, tm, td, th, tmin), points);
  bj::object argument{{"fy", fy}, {"fm", fm}, {"fd", fd}, {"fh", fh},   {"fmin", fmin}, {"ty", ty},
                      {"tm", tm}, {"td", td}, {"th", th}, {"tmin", tmin}, {"points", std::move(points)}};
  DataRead data = co_await readData("trend_graph", "get_trend", std::move(argument));
  if (!data) co_return data;
  grids::fillTrendGrid(grid, *data);
  co_return DataRead::answered(std::move(grid.series));
}

QCoro::Task<Outcome<bj::array>> DataCommands::getPointListTrend() {
  if (!m_api.isAvailable(QStringLiteral("trend_graph")))
    co_return Outcome<bj::array>::notSent(QString::fromLatin1(not_sent::kNoFeature));
  co_return co_await m_api._requestFuncDataList(ApiImpl::funcMessage("data", "trend_point_list"));
}

// A failed meter read is never a grid of zeros, which would chart as no consumption at all.
QCoro::Task<DataRead> DataCommands::getDailyEnergyData(int year, int month, int day, QStringList meters) {
  bj::object grid = grids::hourlyMeterGrid(meters);
  DataRead data = co_await readData("energy_graph", "hourly_meter",
      data_query::withPoints(data_query::oneDay(year, month, day), meters));
  if (!data) co_return data;
  grids::mergeHourlyMeters(grid, *data);
  co_return DataRead::answered(std::move(grid));
}

QCoro::Task<DataRead> DataCommands::getMonthlyEnergyData(int fy, int fm, int fd, int ty, int tm, int td,
                                                         QStringList meters) {
  bj::object grid = grids::dailyMeterGrid(rolledDate(fy, fm, fd), rolledDate(ty, tm, td), meters);
  DataRead data = co_await readData("energy_graph", "daily_meter",
      data_query::withPoints(data_query::period(fy, fm, fd, ty, tm, td), meters));
  if (!data) co_return data;
  grids::mergeMeterGrid(grid, *data);
  co_return DataRead::answered(std::move(grid));
}

QCoro::Task<DataRead> DataCommands::getYearlyEnergyData(int fy, int fm, int fd, int ty, int tm, int td,
                                                        QStringList meters) {
  bj::object grid = grids::monthlyMeterGrid(fy, fm, fd, ty, tm, meters);
  DataRead data = co_await readData("energy_graph", "monthly_meter",
      data_query::withPoints(data_query::period(fy, fm, fd, ty, tm, td), meters));
  if (!data) co_return data;
  grids::mergeMeterGrid(grid, *data);
  co_return DataRead::answered(std::move(grid));
}

QCoro::Task<DataRead> DataCommands::getDailyOpReportData(int year, int month, int day, QStringList points) {
  co_return co_await readData("op_report", "hourly_op_time",
      data_query::withPoints(data_query::oneDay(year, month, day), points));
}

QCoro::Task<DataRead> DataCommands::getMonthlyOpReportData(int fy, int fm, int fd, int ty, int tm, int td,
                                                           QStringList points) {
  co_return co_await readData("op_report", "daily_op_time",
      data_query::withPoints(data_query::period(fy, fm, fd, ty, tm, td), points));
}

QCoro::Task<DataRead> DataCommands::getYearlyOpReportData(int fy, int fm, int fd, int ty, int tm, int td,
                                                          QStringList points) {
  co_return co_await readData("op_report", "monthly_op_time",
      data_query::withPoints(data_query::period(fy, fm, fd, ty, tm, td), points));
}

QCoro::Task<DataRead> DataCommands::getTotalOpTime(QStringList points) {
  co_return co_await readData("op_report", "total_op_time", data_query::withPoints(bj::object{}, points));
}

QCoro::Task<DataRead> DataCommands::getErrReportDailyData(int year, int month, int day) {
  co_return co_await readData("err_report", "daily_error_info", data_query::oneDay(year, month, day));
}

QCoro::Task<DataRead> DataCommands::getErrReportMonthlyData(int fy, int fm, int fd, int ty, int tm, int td) {
  co_return co_await readData("err_report", "monthly_error_info", data_query::period(fy, fm, fd, ty, tm, td));
}

QCoro::Task<Outcome<bj::array>> DataCommands::readHistory(int year, int month, int day) {
  if (!m_api.isAvailable(QStringLiteral("history")))
    co_return Outcome<bj::array>::notSent(QString::fromLatin1(not_sent::kNoFeature));
  co_return co_await m_api._requestFuncDataList(
      ApiImpl::funcMessage("data", "get_history", data_query::oneDay(year, month, day)));
}

}  // namespace zelmo
