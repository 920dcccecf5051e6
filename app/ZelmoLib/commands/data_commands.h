#pragma once
// Data queries: trends, energy, operation times, error reports and the event history, and the
// real-time energy values of the data model.
//
// Each query needs its feature word; without it nothing is sent and the outcome is "not
// sent" ("no_feature"). A reply without its "data" map is refused as "bad_reply", so a read
// that failed is never taken for a period without records.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/connection/outcome.h"
#include "app_export.h"

namespace zelmo {

class Requests;
class AccountInfo;
class DataModel;

class ZELMO_MODEL_EXPORT DataCommands {
 public:
  DataCommands(Requests& requests, const AccountInfo& account, DataModel& model)
      : m_requests(requests), m_account(account), m_model(model) {}
  DataCommands(const DataCommands&) = delete;
  DataCommands& operator=(const DataCommands&) = delete;

  // Point id -> attribute -> one slot [stamp, value] per 5 minutes from the start up to
  // excluding the end; a slot the controller did not report stays [stamp, null].
  QCoro::Task<Outcome<boost::json::object>> getTrendData(QDateTime from, QDateTime to, boost::json::array points);
  // [point id, attribute] pairs that keep a trend.
  QCoro::Task<Outcome<boost::json::array>> getPointListTrend();
  // Meter id -> 24 hourly readings.
  QCoro::Task<Outcome<boost::json::object>> getDailyEnergyData(QDate day, QStringList meters);
  // Meter id -> day key -> reading, every day of the period present.
  QCoro::Task<Outcome<boost::json::object>> getMonthlyEnergyData(QDate from, QDate to, QStringList meters);
  // Meter id -> month key -> reading; the first month is the one after the start month
  // when the period starts on day 16 or later.
  QCoro::Task<Outcome<boost::json::object>> getYearlyEnergyData(QDate from, QDate to, QStringList meters);
  // Operation times: the payload's "data" map as it came.
  QCoro::Task<Outcome<boost::json::object>> getDailyOpReportData(QDate day, QStringList points);
  QCoro::Task<Outcome<boost::json::object>> getMonthlyOpReportData(QDate from, QDate to, QStringList points);
  QCoro::Task<Outcome<boost::json::object>> getYearlyOpReportData(QDate from, QDate to, QStringList points);
  QCoro::Task<Outcome<boost::json::object>> getTotalOpTime(QStringList points);
  // Error counts: point id -> error code -> count.
  QCoro::Task<Outcome<boost::json::object>> getErrReportDailyData(QDate day);
  QCoro::Task<Outcome<boost::json::object>> getErrReportMonthlyData(QDate from, QDate to);
  // The event records of one day.
  QCoro::Task<Outcome<boost::json::array>> readHistory(QDate day);
  // Reads the real-time energy values into the model; refused `kNoRtMeters` when the reply
  // is an empty map (the controller has no values to give), "bad_reply" when it is no map,
  // and the values held are kept unless the read is answered.
  static constexpr const char* kNoRtMeters = "no_meters";
  QCoro::Task<Sent> initRtData();
  // "yyyyMMddHHmm" of a local date and time.
  static QString timeStamp(const QDateTime& t);

 private:
  // The "data" map of a data query that needs `feature`.
  QCoro::Task<Outcome<boost::json::object>> readData(const char* feature, std::string_view sub,
                                                     boost::json::object argument);

  Requests& m_requests;
  const AccountInfo& m_account;
  DataModel& m_model;
};

}  // namespace zelmo
