#pragma once
// The QOR tariff and its holiday calendar as the tariff sheet edits them: the two maps of
// the report settings page (shared, changed in place), the sheet's working values as texts
// and flags, the text forms of times and prices, and the write-back of each edit.
//
//   priceInfo        {"currency", "weekday": {"zone1".."zone5": zone}, "holiday": {...}}
//   zone             {"name", "price": [unit price, ...], "enable", "period": [HHMM, HHMM]}
//   holidayCalendar  {"dow": [weekday numbers, 0 = Sunday], "cdate": {...}, "cdow": {...}}
//
// Reading never fails: a missing or mistyped member reads as the values of a fresh zone
// (empty name and price, off, 00:00 to 00:00). The first zone edit on a map that lacks a
// zone fills every missing zone with the default record (the report settings' default
// tariff); the working values of the zones so made follow them.
#include <QList>
#include <QString>
#include <array>
#include <boost/json.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app_export.h"

namespace zelmo::qor {

inline constexpr int kTabCount = 2;
inline constexpr int kZoneCount = 5;
inline constexpr std::array<const char*, kTabCount> kTabKeys{"weekday", "holiday"};
inline constexpr std::array<const char*, kZoneCount> kZoneKeys{"zone1", "zone2", "zone3", "zone4", "zone5"};
// Weekday keys in the order of their numbers (0 = Sunday), and their short words.
inline constexpr std::array<const char*, 7> kDayKeys{"sunday",   "monday", "tuesday", "wednesday",
                                                     "thursday", "friday", "saturday"};
inline constexpr std::array<const char*, 7> kDayShortWords{"s_sun", "s_mon", "s_tue", "s_wed",
                                                           "s_thu", "s_fri", "s_sat"};

// The decimal text of an HHMM value as "HH:MM", by its length: 1 digit "00:00", 2 digits
// "00:" and the digits, 3 digits "0H:MM", 4 or more the first four as "HH:MM".
ZELMO_MODEL_EXPORT QString convertPriceInfoToTime(const QString& text);
// "HH:MM" as HH x 100 + MM; 0 for a text of another form.
ZELMO_MODEL_EXPORT int convertTimeToPriceInfo(const QString& time);
// Minutes after midnight of an HHMM value (2400 gives 1440); none unless it is a time of
// day from 0 to 2400 with minutes below 60.
ZELMO_MODEL_EXPORT std::optional<int> hhmmMinutes(std::int64_t hhmm);
// The "HH:MM" text a stored period item reads as: whole numbers that are times of day by
// their text form, "00:00" for anything else.
ZELMO_MODEL_EXPORT QString periodItemText(const boost::json::value* item);

// A stored price as the input shows it: an integer as its digits, a real number as its
// shortest text with at least one decimal ("12.0", "12.5"); empty for anything else.
ZELMO_MODEL_EXPORT QString priceText(const boost::json::value* price);
// What a price field's held text (`heldNumberText`) writes: the integer 0 for an empty text;
// a number within `kPriceRange` as a real number, below 0 for a credit zone; none for any
// other text.
ZELMO_MODEL_EXPORT std::optional<boost::json::value> priceValue(const QString& text);
// Whether a held text that is no price yet is the start of one that waits quietly for its
// next digit: a sign or a decimal mark ("-", ".", "-.").
ZELMO_MODEL_EXPORT bool pricePending(const QString& text);

// A fresh record of the default tariff: {"name": "", "period": [0, 2400], "price": [0.0,
// 0.0], "enable": false}, each call a new one.
ZELMO_MODEL_EXPORT boost::json::object defaultZone();

// The working values of one zone, as its controls show them.
struct ZoneState {
  QString name;
  QString price;
  bool enabled = false;
  QString start = QStringLiteral("00:00");
  QString end = QStringLiteral("00:00");
  bool operator==(const ZoneState&) const = default;
};

// One coloured span of the time bar: the zone's key and its start and end as shares of
// the day (minutes / 1440).
struct BarSpan {
  QString zone;
  double start = 0;
  double end = 0;
  bool operator==(const BarSpan&) const = default;
};

// The spans of the enabled zones of set `tab` (0 weekday, other holiday), in the set's key
// order (the first drawn on top). A zone whose period is not two times of day, or whose end
// is not after its start, has no span.
ZELMO_MODEL_EXPORT std::vector<BarSpan> timeBarSpans(const boost::json::object& priceInfo, int tab);

// The parts of the day, as minutes [start, end) in order, that no enabled zone of set `tab`
// covers (the whole day when none is enabled): the hours a bill leaves out. None when an
// enabled zone's period cannot be read as two times of day, the first not after the second:
// what that zone covers is not known.
ZELMO_MODEL_EXPORT std::optional<std::vector<std::pair<int, int>>> uncoveredHours(const boost::json::object& priceInfo,
                                                                                  int tab);
// The minutes of a zone's stored period as [start, end); none unless both are times of day
// and the end is after the start.
ZELMO_MODEL_EXPORT std::optional<std::pair<int, int>> zoneMinutes(const boost::json::object& zone);
// Spans of minutes as "HH:MM–HH:MM" joined by ", " ("22:00–24:00").
ZELMO_MODEL_EXPORT QString hoursText(const std::vector<std::pair<int, int>>& spans);

// The price texts typed into the sheet that the map does not hold (a text that is no
// price, or not one yet), by tab and zone. They outlive the sheet: opened again it shows
// them, and the report settings refuse to save while one is left.
struct ZELMO_MODEL_EXPORT PriceDrafts {
  std::array<std::array<std::optional<QString>, kZoneCount>, kTabCount> text{};
  // The first zone holding one as {tab, zone}, the weekday tab and "zone1" first.
  std::optional<std::pair<int, int>> first() const;
};

// Where a price stands, for a message: the tab's word, then the zone's word with the zone's
// name in brackets when it has one ("Weekday, Zone 1 (Peak)").
ZELMO_MODEL_EXPORT QString zonePlace(const boost::json::object& priceInfo, int tab, int zone,
                                     const std::function<QString(const QString&)>& word);

class ZELMO_MODEL_EXPORT TariffModel {
 public:
  enum class Bound { Start, End };

  // Keeps both maps (null stands for an empty map of the model's own) and reads them, with
  // the price texts of `drafts` over the stored prices (null: drafts of the model's own).
  TariffModel(std::shared_ptr<boost::json::object> priceInfo, std::shared_ptr<boost::json::object> holidayCalendar,
              std::shared_ptr<PriceDrafts> drafts = nullptr);

  const boost::json::object& priceInfo() const { return *m_priceInfo; }
  const boost::json::object& holidayCalendar() const { return *m_holidayCalendar; }
  boost::json::object& holidayCalendarMap() { return *m_holidayCalendar; }

  const QString& currency() const { return m_currency; }
  const ZoneState& zone(int tab, int zone) const;
  // Whether weekday n (0 = Sunday) is a holiday every week.
  const std::array<bool, 7>& weekdays() const { return m_weekdays; }
  // The holiday weekdays as the summary lists them: stored order until the first change,
  // then ascending.
  const QList<int>& selectedWeekdays() const { return m_selectedWeekdays; }
  // The short words of the selected weekdays joined by ",".
  QString weekdaySummary(const std::function<QString(const QString&)>& word) const;

  // ---- write-back: each changes the working value and the maps ----
  void setCurrency(const QString& text);
  void setName(int tab, int zone, const QString& text);
  // What a typed price did. The text is always kept; the map takes only a whole price, and
  // a text it does not take stays a draft until a price replaces it.
  enum class PriceEdit {
    Written,  // a price: the map holds it
    Pending,  // the start of a price: nothing written, nothing to tell
    Invalid,  // never a price (shows "invalid_input"): the map keeps its last price
  };
  PriceEdit setPrice(int tab, int zone, const QString& text);
  void setEnabled(int tab, int zone, bool on);
  // A start after the zone's end or an end before its start is refused (false): nothing
  // changes. The other bound is the one the zone's control shows.
  bool setTime(int tab, int zone, Bound bound, const QString& time);
  // The weekday sheet's choice; "dow" becomes a new ascending list.
  void setWeekdays(const std::array<bool, 7>& days);

 private:
  void read();
  // The zone record to write into; first fills every missing zone with the default record.
  boost::json::object& zoneRecord(int tab, int zone);
  void readZone(int tab, int zone, const boost::json::object* record);

  std::shared_ptr<boost::json::object> m_priceInfo;
  std::shared_ptr<boost::json::object> m_holidayCalendar;
  std::shared_ptr<PriceDrafts> m_drafts;
  QString m_currency;
  std::array<std::array<ZoneState, kZoneCount>, kTabCount> m_zones{};
  std::array<bool, 7> m_weekdays{};
  QList<int> m_selectedWeekdays;
};

}  // namespace zelmo::qor
