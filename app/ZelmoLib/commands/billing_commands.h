#pragma once
// QOR data and settings, tariffs, tenants, owner, report settings and bills.
//
// Each read gives the one outcome of its request; the QOR reads need the feature word "qor"
// or "qor_billing" and are otherwise not sent ("no_feature").
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/api/qor_forms.h"
#include "ZelmoLib/connection/outcome.h"
#include "app_export.h"

namespace zelmo {

class Requests;
class AccountInfo;

class ZELMO_MODEL_EXPORT BillingCommands {
 public:
  BillingCommands(Requests& requests, const AccountInfo& account) : m_requests(requests), m_account(account) {}
  BillingCommands(const BillingCommands&) = delete;
  BillingCommands& operator=(const BillingCommands&) = delete;

  // Point id -> records. Sent in batches of 64 points, one after the other; the first batch
  // that is not answered with a "data" map ends the call with its outcome, so that a result
  // missing some points never passes for complete. No points: answered {} without sending.
  QCoro::Task<Outcome<boost::json::object>> getQorData(QDate from, QDate to, QStringList points);
  // The QOR point ids; members that are not texts are left out.
  QCoro::Task<Outcome<QStringList>> getPointListQor();

  // Tariffs in memory form {"currency", "weekday", "holiday"}; an empty answer stays {}.
  QCoro::Task<Outcome<boost::json::object>> loadPriceInfo();
  QCoro::Task<Sent> savePriceInfo(qor::Tariffs tariffs);
  // Holiday calendar in memory form {"dow", "cdate", "cdow"}; an empty answer stays {}.
  QCoro::Task<Outcome<boost::json::object>> loadHolidayCalendar();
  QCoro::Task<Sent> saveHolidayCalendar(boost::json::array dow, boost::json::object date, boost::json::object week);
  // Tenant name -> point ids.
  QCoro::Task<Outcome<boost::json::object>> loadTenantInfo();
  QCoro::Task<Sent> saveTenantInfo(boost::json::object tenants);
  QCoro::Task<Outcome<boost::json::object>> loadOwnerInfo();
  // Named members: saveOwnerInfo({.name = ..., .tel = ...}); members left out travel as null.
  QCoro::Task<Sent> saveOwnerInfo(qor::OwnerInfo owner);

  // The report settings document (the reply's "data"); a reply without "result" "OK" and a
  // "data" map is refused as "bad_reply". Needs no feature word: every report reads it.
  QCoro::Task<Outcome<boost::json::object>> loadReportSettings();
  // Named members: saveReportSettings({.startMonth = ..., .startDay = ..., ...}).
  QCoro::Task<Sent> saveReportSettings(qor::ReportSettings settings);

  // The bill figures as the controller gives them; not sent ("invalid") unless both dates
  // are [year, month, day].
  QCoro::Task<Outcome<boost::json::object>> getBillData(QList<int> from, QList<int> to, QString tenant);

 private:
  bool offersQor() const;

  Requests& m_requests;
  const AccountInfo& m_account;
};

}  // namespace zelmo
