// Data queries: trends, QOR records, meter readings, operation times, errors and history.
#include "ZelmoLib/api/api_impl.h"
#include "ZelmoLib/words/calendar_date.h"
#include "ZelmoLib/api/data_grids.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/connection/zelmo_controller.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

// Messages and their arguments are built outside the coroutines: g++ 12 cannot keep a
// string literal of a braced list in a coroutine frame.
bj::object period(int fy, int fm, int fd, int ty, int tm, int td) {
  return bj::object{{"fy", fy}, {"fm", fm}, {"fd", fd}, {"ty", ty}, {"tm", tm}, {"td", td}};
}

bj::object oneDay(int year, int month, int day) { return bj::object{{"year", year}, {"month", month}, {"day", day}}; }

// The payload's "data" map; none when the payload has no such map, which counts as a
// failed reply.
const bj::object* dataOf(const bj::object& payload) { return json::getObject(payload, "data"); }

}  // namespace

QString ApiImpl::timeStamp(const QDateTime& t) { return grids::timeStamp(t); }

QCoro::Task<bj::object> ApiImpl::getTrendData(int fy, int fm, int fd, int fh, int fmin, int ty, int tm, int td,
                                              int th, int tmin, bj::array points) {
  if (!m_controller.isAvailable(QStringLiteral("trend_graph"))) co_return bj::object{};
  grids::TrendGrid grid =
      grids::makeTrendGrid(rolledDateTime(fy, fm, fd, fh, fmin), rolledDateTime(ty, tm, td, th, tmin), points);
  bj::object argument{{"fy", fy}, {"fm", fm}, {"fd", fd}, {"fh", fh},   {"fmin", fmin}, {"ty", ty},
                        {"tm", tm}, {"td", td}, {"th", th}, {"tmin", tmin}, {"points", std::move(points)}};
  const bj::object payload = co_await _requestFuncData(funcMessage("data", "get_trend", std::move(argument)));
  const auto* data = dataOf(payload);
  if (!data) co_return bj::object{};
  grids::fillTrendGrid(grid, *data);
  co_return std::move(grid.series);
}

QCoro::Task<bj::array> ApiImpl::getPointListTrend() {
  if (!m_controller.isAvailable(QStringLiteral("trend_graph"))) co_return bj::array{};
  co_return co_await _requestFuncDataList(funcMessage("data", "trend_point_list"));
}

QCoro::Task<bj::object> ApiImpl::getDailyEnergyData(int year, int month, int day, QStringList meters) {
  if (!m_controller.isAvailable(QStringLiteral("energy_graph"))) co_return bj::object{};
  bj::object grid = grids::hourlyMeterGrid(meters);
  bj::object argument = oneDay(year, month, day);
  argument["points"] = json::fromStringList(meters);
  const bj::object payload = co_await _requestFuncData(funcMessage("data", "hourly_meter", std::move(argument)));
  const auto* data = dataOf(payload);
  // Zeros for a failed read would chart as no consumption at all.
  if (!data) co_return bj::object{};
  grids::mergeHourlyMeters(grid, *data);
  co_return grid;
}

QCoro::Task<bj::object> ApiImpl::getMonthlyEnergyData(int fy, int fm, int fd, int ty, int tm, int td,
                                                      QStringList meters) {
  if (!m_controller.isAvailable(QStringLiteral("energy_graph"))) co_return bj::object{};
  bj::object grid = grids::dailyMeterGrid(rolledDate(fy, fm, fd), rolledDate(ty, tm, td), meters);
  bj::object argument = period(fy, fm, fd, ty, tm, td);
  argument["points"] = json::fromStringList(meters);
  const bj::object payload = co_await _requestFuncData(funcMessage("data", "daily_meter", std::move(argument)));
  const auto* data = dataOf(payload);
  if (!data) co_return bj::object{};
  grids::mergeMeterGrid(grid, *data);
  co_return grid;
}

QCoro::Task<bj::object> ApiImpl::getYearlyEnergyData(int fy, int fm, int fd, int ty, int tm, int td,
                                                     QStringList meters) {
  if (!m_controller.isAvailable(QStringLiteral("energy_graph"))) co_return bj::object{};
  bj::object grid = grids::monthlyMeterGrid(fy, fm, fd, ty, tm, meters);
  bj::object argument = period(fy, fm, fd, ty, tm, td);
  argument["points"] = json::fromStringList(meters);
  const bj::object payload = co_await _requestFuncData(funcMessage("data", "monthly_meter", std::move(argument)));
  const auto* data = dataOf(payload);
  if (!data) co_return bj::object{};
  grids::mergeMeterGrid(grid, *data);
  co_return grid;
}

namespace {

// The plain queries give the payload's "data" map as it came.
bj::object dataOrEmpty(const bj::object& payload) {
  const auto* data = dataOf(payload);
  return data ? *data : bj::object{};
}

}  // namespace

QCoro::Task<bj::object> ApiImpl::getDailyOpReportData(int year, int month, int day, QStringList points) {
  if (!m_controller.isAvailable(QStringLiteral("op_report"))) co_return bj::object{};
  bj::object argument = oneDay(year, month, day);
  argument["points"] = json::fromStringList(points);
  co_return dataOrEmpty(co_await _requestFuncData(funcMessage("data", "hourly_op_time", std::move(argument))));
}

QCoro::Task<bj::object> ApiImpl::getMonthlyOpReportData(int fy, int fm, int fd, int ty, int tm, int td,
                                                        QStringList points) {
  if (!m_controller.isAvailable(QStringLiteral("op_report"))) co_return bj::object{};
  bj::object argument = period(fy, fm, fd, ty, tm, td);
  argument["points"] = json::fromStringList(points);
  co_return dataOrEmpty(co_await _requestFuncData(funcMessage("data", "daily_op_time", std::move(argument))));
}

QCoro::Task<bj::object> ApiImpl::getYearlyOpReportData(int fy, int fm, int fd, int ty, int tm, int td,
                                                       QStringList points) {
  if (!m_controller.isAvailable(QStringLiteral("op_report"))) co_return bj::object{};
  bj::object argument = period(fy, fm, fd, ty, tm, td);
  argument["points"] = json::fromStringList(points);
  co_return dataOrEmpty(co_await _requestFuncData(funcMessage("data", "monthly_op_time", std::move(argument))));
}

QCoro::Task<bj::object> ApiImpl::getTotalOpTime(QStringList points) {
  if (!m_controller.isAvailable(QStringLiteral("op_report"))) co_return bj::object{};
  bj::object argument{{"points", json::fromStringList(points)}};
  co_return dataOrEmpty(co_await _requestFuncData(funcMessage("data", "total_op_time", std::move(argument))));
}

QCoro::Task<bj::object> ApiImpl::getErrReportDailyData(int year, int month, int day) {
  if (!m_controller.isAvailable(QStringLiteral("err_report"))) co_return bj::object{};
  co_return dataOrEmpty(co_await _requestFuncData(funcMessage("data", "daily_error_info", oneDay(year, month, day))));
}

QCoro::Task<bj::object> ApiImpl::getErrReportMonthlyData(int fy, int fm, int fd, int ty, int tm, int td) {
  if (!m_controller.isAvailable(QStringLiteral("err_report"))) co_return bj::object{};
  co_return dataOrEmpty(
      co_await _requestFuncData(funcMessage("data", "monthly_error_info", period(fy, fm, fd, ty, tm, td))));
}

namespace {

std::optional<bj::object> checkedData(const std::optional<bj::object>& payload) {
  const auto* data = payload ? json::getObject(*payload, "data") : nullptr;
  if (!data) return std::nullopt;
  return *data;
}

}  // namespace

QCoro::Task<std::optional<bj::object>> ApiImpl::readOpReportData(OpTimeSpan span, int fy, int fm, int fd, int ty,
                                                                 int tm, int td, QStringList points) {
  if (!m_controller.isAvailable(QStringLiteral("op_report"))) co_return bj::object{};
  bj::object argument = span == OpTimeSpan::Day ? oneDay(fy, fm, fd) : period(fy, fm, fd, ty, tm, td);
  if (span == OpTimeSpan::Lifetime) argument = bj::object{};
  argument["points"] = json::fromStringList(points);
  const char* sub = span == OpTimeSpan::Day     ? "hourly_op_time"
                    : span == OpTimeSpan::Month ? "daily_op_time"
                    : span == OpTimeSpan::Year  ? "monthly_op_time"
                                                : "total_op_time";
  co_return checkedData(co_await readFuncData(funcMessage("data", sub, std::move(argument))));
}

QCoro::Task<std::optional<bj::object>> ApiImpl::readErrReportDailyData(int year, int month, int day) {
  co_return checkedData(co_await readFuncData(funcMessage("data", "daily_error_info", oneDay(year, month, day))));
}

QCoro::Task<std::optional<bj::object>> ApiImpl::readErrReportMonthlyData(int fy, int fm, int fd, int ty, int tm,
                                                                         int td) {
  co_return checkedData(
      co_await readFuncData(funcMessage("data", "monthly_error_info", period(fy, fm, fd, ty, tm, td))));
}

QCoro::Task<bj::array> ApiImpl::readHistory(int year, int month, int day) {
  if (!m_controller.isAvailable(QStringLiteral("history"))) co_return bj::array{};
  co_return co_await _requestFuncDataList(funcMessage("data", "get_history", oneDay(year, month, day)));
}

QCoro::Task<std::optional<bj::array>> ApiImpl::readHistoryChecked(int year, int month, int day) {
  if (!m_controller.isAvailable(QStringLiteral("history"))) co_return bj::array{};
  co_return co_await readFuncDataList(funcMessage("data", "get_history", oneDay(year, month, day)));
}

}  // namespace zelmo
