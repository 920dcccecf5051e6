// QOR settings (tariffs, holiday calendar, tenants, owner), report settings and bill figures.
#include "ZelmoLib/api/api_impl.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/api/qor_forms.h"
#include "ZelmoLib/connection/zelmo_controller.h"

namespace zelmo {

namespace bj = boost::json;

// An empty payload goes back as an empty object without passing through priceInfoFromWire, so the
// caller sees "nothing there" rather than a converted form of nothing. The holiday calendar is
// read the same way; tenants and owner hand even an empty payload to their converters.
QCoro::Task<bj::object> ApiImpl::loadPriceInfo() {
  const bj::object payload = co_await _requestFuncData(funcMessage("bill", "load_price_info"));
  if (payload.empty()) co_return bj::object{};
  co_return qor::priceInfoFromWire(payload);
}

// The ten zones have one type and are told apart by position alone: 1 to 5 for weekdays, then 1 to
// 5 for holidays. Two swapped arguments would still compile and store the tariffs under the wrong
// zones.
QCoro::Task<bool> ApiImpl::savePriceInfo(QString currency, bj::object weekday1, bj::object weekday2,
                                         bj::object weekday3, bj::object weekday4, bj::object weekday5,
                                         bj::object holiday1, bj::object holiday2, bj::object holiday3,
                                         bj::object holiday4, bj::object holiday5) {
  // The objects are taken by value and moved on, so a parameter must not be read again after its
  // set is built.
  const qor::ZoneSet weekday{std::move(weekday1), std::move(weekday2), std::move(weekday3), std::move(weekday4),
                             std::move(weekday5)};
  const qor::ZoneSet holiday{std::move(holiday1), std::move(holiday2), std::move(holiday3), std::move(holiday4),
                             std::move(holiday5)};
  co_return co_await _sendFuncCommand(funcMessage("bill", "save_price_info", qor::priceInfoToWire(currency, weekday, holiday)));
}

QCoro::Task<bj::object> ApiImpl::loadHolidayCalendar() {
  const bj::object payload = co_await _requestFuncData(funcMessage("bill", "load_holiday_calendar"));
  if (payload.empty()) co_return bj::object{};
  co_return qor::holidayCalendarFromWire(payload);
}

QCoro::Task<bool> ApiImpl::saveHolidayCalendar(bj::array dow, bj::object date, bj::object week) {
  co_return co_await _sendFuncCommand(
      funcMessage("bill", "save_holiday_calendar", qor::holidayCalendarToWire(dow, date, week)));
}

QCoro::Task<bj::object> ApiImpl::loadTenantInfo() {
  const bj::object payload = co_await _requestFuncData(funcMessage("bill", "load_tenant"));
  // No test for an empty payload here: tenantsFromWire decides what an empty answer looks like to
  // the caller.
  co_return qor::tenantsFromWire(payload);
}

QCoro::Task<bool> ApiImpl::saveTenantInfo(bj::object tenants) {
  co_return co_await _sendFuncCommand(funcMessage("bill", "save_tenant", qor::tenantsToWire(tenants)));
}

QCoro::Task<bj::object> ApiImpl::loadOwnerInfo() {
  const bj::object payload = co_await _requestFuncData(funcMessage("bill", "load_owner_info"));
  co_return qor::ownerFromWire(payload);
}

QCoro::Task<bool> ApiImpl::saveOwnerInfo(qor::OwnerInfo owner) {
  co_return co_await _sendFuncCommand(funcMessage("bill", "save_owner_info", qor::ownerToWire(owner)));
}

// This reply wraps its content once more, as {"result": "OK", "data": {...}}, so the settings have
// to be taken out of "data" instead of being returned as received.
QCoro::Task<bj::object> ApiImpl::loadReportSettings() {
  const bj::object payload = co_await _requestFuncData(funcMessage("data", "load_report_setting"));
  const auto result = json::getString(payload, "result");
  const auto* data = json::getObject(payload, "data");
  // A missing "result", another word than "OK" and a missing "data" object all end as an empty
  // object. A caller that must tell this from stored but empty settings needs
  // loadReportSettingsChecked.
  if (!result || *result != QLatin1String("OK") || !data) co_return bj::object{};
  // data points into the local payload, so the object is copied out before the payload goes away.
  co_return *data;
}

QCoro::Task<bool> ApiImpl::saveReportSettings(int startMonth, int startDay, bool isShowEnergyCategories,
                                              bool isEnergyGeneratorEnabled, bool isWaterConsumptionEnabled,
                                              bool isRecycledWaterEnabled, bj::object energy,
                                              bj::object energyGenerator, bj::object waterConsumption,
                                              bj::object recycledWater) {
  // Filled by position: the two integers and the four flags stand side by side, so the order here
  // must follow the members of qor::ReportSettings. The compiler would not notice a swap within
  // either group.
  const qor::ReportSettings settings{startMonth,
                                     startDay,
                                     isShowEnergyCategories,
                                     isEnergyGeneratorEnabled,
                                     isWaterConsumptionEnabled,
                                     isRecycledWaterEnabled,
                                     std::move(energy),
                                     std::move(energyGenerator),
                                     std::move(waterConsumption),
                                     std::move(recycledWater)};
  co_return co_await _sendFuncCommand(
      funcMessage("data", "save_report_setting", qor::reportSettingsToWire(settings)));
}

namespace {

// One of the two features is enough. The checked loaders that ask this answer with an empty value
// when neither is there, because having nothing to read is not a failed read.
bool offersQor(ZelmoController& c) {
  return c.isAvailable(QStringLiteral("qor")) || c.isAvailable(QStringLiteral("qor_billing"));
}

}  // namespace

// A read that does not come in time is a failed read here, like a refused one.
QCoro::Task<std::optional<bj::object>> ApiImpl::readFuncDataChecked(bj::array message) {
  try {
    // The co_await has to stay inside the try block, since the exception surfaces where the task
    // is awaited. Returning the task's result from outside would let it reach the caller.
    co_return co_await readFuncData(std::move(message));
  } catch (const RequestUnanswered&) {
    // Only RequestUnanswered becomes nullopt; other exceptions pass on to whoever awaits this
    // task.
    co_return std::nullopt;
  }
}

// The caller gets three distinct results: nullopt when the read failed, an empty object when the
// feature is not offered or the payload is empty, and otherwise the converted tariffs.
QCoro::Task<std::optional<bj::object>> ApiImpl::loadPriceInfoChecked() {
  if (!offersQor(m_controller)) co_return bj::object{};
  const auto payload = co_await readFuncDataChecked(funcMessage("bill", "load_price_info"));
  if (!payload) co_return std::nullopt;
  if (payload->empty()) co_return bj::object{};
  co_return qor::priceInfoFromWire(*payload);
}

QCoro::Task<std::optional<bj::object>> ApiImpl::loadHolidayCalendarChecked() {
  if (!offersQor(m_controller)) co_return bj::object{};
  const auto payload = co_await readFuncDataChecked(funcMessage("bill", "load_holiday_calendar"));
  if (!payload) co_return std::nullopt;
  if (payload->empty()) co_return bj::object{};
  co_return qor::holidayCalendarFromWire(*payload);
}

QCoro::Task<std::optional<bj::object>> ApiImpl::loadTenantInfoChecked() {
  // Asked before sending, so a controller without the feature gets no request and the caller gets
  // an empty object rather than a failure.
  if (!offersQor(m_controller)) co_return bj::object{};
  const auto payload = co_await readFuncDataChecked(funcMessage("bill", "load_tenant"));
  if (!payload) co_return std::nullopt;
  co_return qor::tenantsFromWire(*payload);
}

QCoro::Task<std::optional<bj::object>> ApiImpl::loadOwnerInfoChecked() {
  if (!offersQor(m_controller)) co_return bj::object{};
  const auto payload = co_await readFuncDataChecked(funcMessage("bill", "load_owner_info"));
  if (!payload) co_return std::nullopt;
  co_return qor::ownerFromWire(*payload);
}

// Unlike the other checked loaders, this one sends without asking offersQor first.
QCoro::Task<std::optional<bj::object>> ApiImpl::loadReportSettingsChecked() {
  const auto payload = co_await readFuncDataChecked(funcMessage("data", "load_report_setting"));
  if (!payload) co_return std::nullopt;
  const auto result = json::getString(*payload, "result");
  const auto* data = json::getObject(*payload, "data");
  // The same test as in loadReportSettings, but here it ends in nullopt, so an empty object from
  // this method means that the controller sent an empty "data".
  if (!result || *result != QLatin1String("OK") || !data) co_return std::nullopt;
  co_return *data;
}

QCoro::Task<std::optional<QStringList>> ApiImpl::getPointListQorChecked() {
  if (!offersQor(m_controller)) co_return QStringList{};
  // Declared outside the try block because body and data below point into it and are read after
  // the block ends.
  bj::array reply;
  try {
    reply = replyOrFail(co_await m_controller.sendSync(funcMessage("data", "qor_point_list")));
  } catch (const RequestUnanswered&) {
    co_return std::nullopt;
  }
  const auto* body = bodyOf(reply);
  // The expected reply is ["data", ["qor_point_list", [ids]]]. The inner word is checked before
  // element 1 is taken, so an answer to another sub-command counts as a failed read and not as a
  // list.
  const auto* data = body && wordOf(*body) == "qor_point_list" ? json::at(*body, 1) : nullptr;
  if (!data || !data->is_array()) co_return std::nullopt;
  // An empty list in the reply stays an empty list, the same value as for a controller without the
  // feature; failure is told by nullopt alone.
  co_return json::toStringList(data->get_array());
}

QCoro::Task<bj::object> ApiImpl::getBillData(QList<int> from, QList<int> to, QString tenant) {
  auto argument = qor::billDataArgument(from, to, tenant);
  // When no argument can be made from the two dates and the tenant, nothing is sent and the result
  // is an empty object.
  if (!argument) co_return bj::object{};
  co_return co_await _requestFuncData(funcMessage("bill", "get_bill_data", std::move(*argument)));
}

}  // namespace zelmo
