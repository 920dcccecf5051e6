#pragma once
// The tenant bill table: what the controller's "get_bill_data" replies and the QOR tariff say
// about each tenant, laid out by zone. Every kWh value keeps its day kind and zone, so it
// lands in the column of its own zone row whatever the controller lists or leaves out. The
// table holds values as received and no sums; the CSV file and the PDF form the totals.
// It also keeps what the bill cannot account for: hours of the day in no enabled zone, enabled
// zones the controller gave no figures for, and points without readings (never taken as 0).
#include <QDate>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <algorithm>
#include <functional>
#include <optional>
#include <cstdint>
#include <vector>

#include "app_export.h"

namespace zelmo::billing {

// A number as the controller or the tariff gave it: an integer stays an integer.
class ZELMO_MODEL_EXPORT BillNumber {
 public:
  BillNumber() = default;
  static BillNumber integer(qint64 v);
  static BillNumber decimal(double v);
  // None for anything but a number.
  static std::optional<BillNumber> from(const boost::json::value& v);

  bool isInteger() const { return m_integer; }
  double value() const { return m_integer ? static_cast<double>(m_int) : m_double; }
  qint64 intValue() const { return m_integer ? m_int : 0; }
  // A decimal's digits and decimals as shortDecimalDigits finds them (86.69: 8669 and 2), found
  // once when the number is made; false for an integer and where there are none.
  bool shortDigits(qint64& digits, int& scale) const {
    if (m_integer || m_scale < 0) return false;
    digits = m_int;
    scale = m_scale;
    return true;
  }
  // Plain number form: "12" for an integer, the shortest round-trip text with at least one
  // decimal ("12.5", "3.0") for a decimal.
  QString text() const;
  // The decimals `text` shows: 0 for an integer, at least 1 for a decimal.
  int shownDecimals() const;
  bool operator==(const BillNumber&) const = default;

 private:
  bool m_integer = true;
  std::int8_t m_scale = -1;  // a decimal's short decimals, -1 for none
  qint64 m_int = 0;          // an integer, or a decimal's short digits
  double m_double = 0;
};

// A sum that stays an integer while every value added is one. Decimals add as decimals: each
// as the digits of its shortest text, scaled to the most decimals among the values, so 86.69 +
// 75.6 + 25.92 is 188.21 and not the double-precision 188.20999999999998. A sum beyond 18
// decimals or 64-bit digits is the double-precision sum in the order of adding.
class ZELMO_MODEL_EXPORT BillSum {
 public:
  void add(const BillNumber& n);
  BillNumber result() const;
  bool any() const { return m_any; }
  // The sum in the form of the values added: an integer while they all are, otherwise with as
  // many decimals as the value that shows the most ("1200.0" for values of one decimal).
  QString text() const;
  // The decimals `text` shows.
  int decimals() const { return m_integer ? 0 : std::max(m_decimals, 1); }

 private:
  int m_decimals = 0;  // the most decimals a value added shows
  bool m_integer = true;
  bool m_any = false;
  bool m_exact = true;
  qint64 m_int = 0;  // integer sum, or the decimal sum's digits
  int m_scale = 0;   // decimals of the decimal sum
  double m_double = 0;
};

// A figure in the decimals of its column, so that a column and its total read alike ("8.00"
// above "7.88" and "15.88"); a column of integers (0 decimals) writes its integers plain.
ZELMO_MODEL_EXPORT QString columnText(const BillNumber& n, int decimals);
ZELMO_MODEL_EXPORT QString columnText(const BillSum& sum, int decimals);

// One billed zone of a tenant.
struct ZoneRow {
  QString dayKind;   // "weekday" or "holiday"
  QString zoneKey;   // "zone1" ... "zone5"
  QString zoneName;  // the tariff's name of the zone
  std::optional<BillNumber> unitPrice;
  std::optional<BillNumber> powerConsumption;
  std::optional<BillNumber> totalPrice;
  bool operator==(const ZoneRow&) const = default;
};

// One point of a tenant: its kWh per zone row of the tenant (same order); none where the
// controller sent no reading for that zone. `noReadings`: the controller holds nothing at all
// for the point.
struct PointRow {
  QString id;
  std::vector<std::optional<BillNumber>> kwh;
  bool noReadings = false;
  bool operator==(const PointRow&) const = default;
};

// An enabled zone of the tariff that a tenant's bill has no figures for: the controller left
// it out, or gave no consumption or amount for it.
struct MissingZone {
  QString dayKind;
  QString zoneKey;
  QString zoneName;
  QString hours;  // the zone's period as "HH:MM–HH:MM"; "" when it has none
  bool operator==(const MissingZone&) const = default;
};

struct ZELMO_MODEL_EXPORT TenantBill {
  QString tenant;
  QString currency;
  std::vector<ZoneRow> zones;
  std::vector<PointRow> points;
  std::vector<MissingZone> missingZones = {};
  // Whether a zone has no figures or a point lacks a reading.
  bool incomplete() const;
  bool operator==(const TenantBill&) const = default;
};

// The hours of a day kind that no enabled zone of the tariff covers, as minutes [start, end).
struct UncoveredHours {
  QString dayKind;
  std::vector<std::pair<int, int>> spans;
  bool operator==(const UncoveredHours&) const = default;
};

// The bills of one "show": the tenants in billing order, the period they were asked for,
// the tenants whose request the controller did not answer with a bill, and the hours of
// each day kind that the tariff bills in no zone.
struct ZELMO_MODEL_EXPORT BillTable {
  QDate first;
  QDate last;
  std::vector<TenantBill> tenants;
  QStringList failed;
  std::vector<UncoveredHours> uncovered = {};
  // The period runs up to today: its last day had not ended when the bill was asked for, so
  // the bill holds the figures so far.
  bool toDate = false;
  bool empty() const { return tenants.empty(); }
  // Whether the bills leave anything out: a failed tenant, uncovered hours, or a tenant's
  // bill that is incomplete.
  bool incomplete() const;
  bool operator==(const BillTable&) const = default;
};

// A "get_bill_data" reply of one requested tenant; an empty object when the request failed.
struct BillReply {
  QString tenant;
  boost::json::object payload;
};

// Builds the table from the replies in tenant order. `tenantMap`: tenant -> [point ids];
// `tariff`: {"currency", "weekday": {zone key: zone}, "holiday": {...}}, empty when it did not
// load (no zone is then billed).
ZELMO_MODEL_EXPORT BillTable buildBillTable(const std::vector<BillReply>& replies, const boost::json::object& tenantMap,
                                            const boost::json::object& tariff, QDate first, QDate last);

// The last day of the period as written in a bill: the date in `datePattern`, followed by
// " (to date)" in the reader's words while the period has not ended.
ZELMO_MODEL_EXPORT QString periodEndText(const BillTable& table, const QString& datePattern,
                                         const std::function<QString(const QString&)>& word);
ZELMO_MODEL_EXPORT QString periodEndText(QDate last, bool toDate, const QString& datePattern,
                                         const std::function<QString(const QString&)>& word);

// The label of a zone row: the word of its day kind, a blank, the zone's name.
ZELMO_MODEL_EXPORT QString zoneLabel(const ZoneRow& row, const std::function<QString(const QString&)>& word);

// Totals of a tenant: decimal sums (as `BillSum`) of the zone rows, as doubles.
ZELMO_MODEL_EXPORT double totalKwh(const TenantBill& bill);
ZELMO_MODEL_EXPORT double totalAmount(const TenantBill& bill);
// The same sums, to be written in the form of their rows.
ZELMO_MODEL_EXPORT BillSum kwhSum(const TenantBill& bill);
ZELMO_MODEL_EXPORT BillSum amountSum(const TenantBill& bill);
// The decimals of the unit-price column of the bill's zones.
ZELMO_MODEL_EXPORT int unitPriceDecimals(const TenantBill& bill);
// An amount with its currency: a currency sign stands before the number ("€349.97"), a
// currency code or word apart from it ("EUR 349.97"); the number alone without a currency.
ZELMO_MODEL_EXPORT QString amountText(const QString& currency, const QString& number);

// The word keys of the notes of an incomplete bill and of its cells without readings.
ZELMO_MODEL_EXPORT QStringList billNoteWordKeys();
// What a tenant's bill cannot account for, one sentence each: the hours in no zone, the
// zones without figures, the points without readings (by `pointName`, given the point's
// index in `bill.points`). Empty for a complete bill.
ZELMO_MODEL_EXPORT QStringList billNotes(const std::vector<UncoveredHours>& uncovered, const TenantBill& bill,
                                         const std::function<QString(const QString&)>& word,
                                         const std::function<QString(std::size_t)>& pointName);
// The per-zone column sums over the points (integer while every value is).
ZELMO_MODEL_EXPORT std::vector<BillSum> zoneColumnSums(const TenantBill& bill);

}  // namespace zelmo::billing
