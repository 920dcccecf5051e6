/*
 * Sends the billing and report requests to the controller and turns the replies into outcomes the
 * callers can use. A method builds a function message, awaits it through `m_requests`, and passes
 * the payload through a `qor` converter where the wire form differs from the form kept in memory.
 * The loads of Qor data, prices, holidays, tenants and owner first ask `offersQor` and end as not
 * sent, with no traffic, when the account has neither feature. Nothing is cached here, so each
 * call asks again.
 */
#include "ZelmoLib/commands/billing_commands.h"

#include "ZelmoLib/api/account_info.h"
#include "ZelmoLib/api/requests.h"
#include "ZelmoLib/api/data_grids.h"
#include "ZelmoLib/json_util.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

using ObjectOutcome = Outcome<bj::object>;

// Built outside the coroutines: a braced list of string literals does not belong in a
// coroutine frame.
bj::object qorArgument(QDate from, QDate to, const QStringList& batch) {
  // Dates travel as separate numbers: 5 March 2026 as `from` gives fy 2026, fm 3, fd 5. A null or
  // invalid QDate would give zeros, since nothing here checks it.
  return bj::object{{"fy", from.year()},
                    {"fm", from.month()},
                    {"fd", from.day()},
                    {"ty", to.year()},
                    {"tm", to.month()},
                    {"td", to.day()},
                    {"points", json::fromStringList(batch)}};
}

// A load whose empty answer is kept as {} rather than turned into an empty memory form.
ObjectOutcome readNonEmpty(ObjectOutcome read, bj::object (*fromWire)(const bj::object&)) {
  if (!read) return read;
  // Must come before the conversion: it lets a caller tell "nothing stored yet" from a stored form
  // by testing for an empty object.
  if (read->empty()) return ObjectOutcome::answered(bj::object{});
  return ObjectOutcome::answered(fromWire(*read));
}

}  // namespace

// Either feature is enough on its own.
bool BillingCommands::offersQor() const {
  return m_account.isAvailable(QStringLiteral("qor")) || m_account.isAvailable(QStringLiteral("qor_billing"));
}

// Batches are requested one after another, and `m_requests` is used again after every wait, so
// this object must outlive the whole task and not just the first request.
QCoro::Task<ObjectOutcome> BillingCommands::getQorData(QDate from, QDate to, QStringList points) {
  if (!offersQor()) co_return ObjectOutcome::notSent(not_sent::kNoFeature);
  bj::object merged;
  for (const QStringList& batch : grids::qorBatches(points)) {
    auto read =
        co_await m_requests._requestFuncData(Requests::funcMessage("data", "get_qor", qorArgument(from, to, batch)));
    // One failed batch ends the call with its outcome and drops what was merged so far, so a
    // caller never takes a partial result for a complete one.
    if (!read) co_return read;
    const auto* data = json::getObject(*read, "data");
    if (!data) co_return ObjectOutcome::refused(QString::fromLatin1(refused_why::kBadReply));
    // Keyed by point id: if a later batch names the same point again, its records replace the
    // earlier ones and are not appended.
    for (const auto& [pointId, records] : *data) merged[pointId] = records;
  }
  co_return ObjectOutcome::answered(std::move(merged));
}

QCoro::Task<Outcome<QStringList>> BillingCommands::getPointListQor() {
  if (!offersQor()) co_return Outcome<QStringList>::notSent(not_sent::kNoFeature);
  auto read = co_await m_requests._requestFuncDataList(Requests::funcMessage("data", "qor_point_list"));
  co_return std::move(read).then([](bj::array list) { return json::toStringList(list); });
}

QCoro::Task<ObjectOutcome> BillingCommands::loadPriceInfo() {
  if (!offersQor()) co_return ObjectOutcome::notSent(not_sent::kNoFeature);
  co_return readNonEmpty(co_await m_requests._requestFuncData(Requests::funcMessage("bill", "load_price_info")),
                         &qor::priceInfoFromWire);
}

// The tariffs are taken by value, so they live in the coroutine's own frame and do not depend on
// the caller's copy.
QCoro::Task<Sent> BillingCommands::savePriceInfo(qor::Tariffs tariffs) {
  co_return co_await m_requests._sendFuncCommand(Requests::funcMessage(
      "bill", "save_price_info", qor::priceInfoToWire(tariffs.currency, tariffs.weekday, tariffs.holiday)));
}

QCoro::Task<ObjectOutcome> BillingCommands::loadHolidayCalendar() {
  if (!offersQor()) co_return ObjectOutcome::notSent(not_sent::kNoFeature);
  co_return readNonEmpty(co_await m_requests._requestFuncData(Requests::funcMessage("bill", "load_holiday_calendar")),
                         &qor::holidayCalendarFromWire);
}

QCoro::Task<Sent> BillingCommands::saveHolidayCalendar(bj::array dow, bj::object date, bj::object week) {
  co_return co_await m_requests._sendFuncCommand(
      Requests::funcMessage("bill", "save_holiday_calendar", qor::holidayCalendarToWire(dow, date, week)));
}

QCoro::Task<ObjectOutcome> BillingCommands::loadTenantInfo() {
  if (!offersQor()) co_return ObjectOutcome::notSent(not_sent::kNoFeature);
  auto read = co_await m_requests._requestFuncData(Requests::funcMessage("bill", "load_tenant"));
  // Unlike the price and holiday loads, an empty payload is not singled out here.
  co_return std::move(read).then([](bj::object payload) { return qor::tenantsFromWire(payload); });
}

QCoro::Task<Sent> BillingCommands::saveTenantInfo(bj::object tenants) {
  co_return co_await m_requests._sendFuncCommand(
      Requests::funcMessage("bill", "save_tenant", qor::tenantsToWire(tenants)));
}

QCoro::Task<ObjectOutcome> BillingCommands::loadOwnerInfo() {
  if (!offersQor()) co_return ObjectOutcome::notSent(not_sent::kNoFeature);
  auto read = co_await m_requests._requestFuncData(Requests::funcMessage("bill", "load_owner_info"));
  co_return std::move(read).then([](bj::object payload) { return qor::ownerFromWire(payload); });
}

QCoro::Task<Sent> BillingCommands::saveOwnerInfo(qor::OwnerInfo owner) {
  co_return co_await m_requests._sendFuncCommand(
      Requests::funcMessage("bill", "save_owner_info", qor::ownerToWire(owner)));
}

QCoro::Task<ObjectOutcome> BillingCommands::loadReportSettings() {
  auto read = co_await m_requests._requestFuncData(Requests::funcMessage("data", "load_report_setting"));
  if (!read) co_return read;
  const auto result = json::getString(*read, "result");
  const auto* data = json::getObject(*read, "data");
  // The reply carries its own verdict, so an answered request still counts as refused unless
  // "result" is exactly "OK" and "data" is an object.
  if (!result || *result != QLatin1String("OK") || !data)
    co_return ObjectOutcome::refused(QString::fromLatin1(refused_why::kBadReply));
  // Only the inner object is returned; `data` points into `read`, which ends with this coroutine,
  // hence the copy.
  co_return ObjectOutcome::answered(*data);
}

QCoro::Task<Sent> BillingCommands::saveReportSettings(qor::ReportSettings settings) {
  co_return co_await m_requests._sendFuncCommand(
      Requests::funcMessage("data", "save_report_setting", qor::reportSettingsToWire(settings)));
}

QCoro::Task<ObjectOutcome> BillingCommands::getBillData(QList<int> from, QList<int> to, QString tenant) {
  auto argument = qor::billDataArgument(from, to, tenant);
  // The argument is checked before anything is sent: a period or tenant that gives none ends as
  // invalid.
  if (!argument) co_return ObjectOutcome::notSent(not_sent::kInvalid);
  co_return co_await m_requests._requestFuncData(Requests::funcMessage("bill", "get_bill_data", std::move(*argument)));
}

}  // namespace zelmo
