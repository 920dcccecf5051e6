#pragma once
// The QOR tariff sheet: the currency, the weekdays that are always holidays, the holiday
// calendar, and five price zones for weekdays and five for holidays, each with a name, a
// unit price, a switch and a period of the day, over a 24-hour bar of the enabled zones.
// Every accepted edit goes at once into the report settings page's two maps, which that
// page saves; the sheet itself sends nothing. The data side is `qor::TariffModel`.
#include <QPointer>
#include <array>
#include <boost/json.hpp>
#include <memory>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/observable.h"
#include "ZelmoLib/qor/qor_tariff.h"
#include "ZelmoLib/selection_map.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "ZelmoWidget/qor/qor_tariff_widgets.h"
#include "app_export.h"

class QLabel;

namespace zelmo {

class QorZoneBlock;
class QorTimeBar;

class ZELMO_EXPORT QorUnitPriceSettingsPage : public ZelmoPage {
  Q_OBJECT
 public:
  // The report settings page's maps, edited in place for as long as the page lives, and its
  // price texts that the map does not hold (null: the page's own).
  QorUnitPriceSettingsPage(std::shared_ptr<boost::json::object> priceInfo,
                           std::shared_ptr<boost::json::object> holidayCalendar,
                           std::shared_ptr<qor::PriceDrafts> drafts = nullptr, QWidget* parent = nullptr);
  ~QorUnitPriceSettingsPage() override;

  // Opens the page in a bottom sheet of 0.8 of the window height titled "unit_price_settings";
  // completes when the sheet closes.
  static QCoro::Task<void> open(QWidget* context, std::shared_ptr<boost::json::object> priceInfo,
                                std::shared_ptr<boost::json::object> holidayCalendar,
                                std::shared_ptr<qor::PriceDrafts> drafts = nullptr);

  static QString convertPriceInfoToTime(const QString& text) { return qor::convertPriceInfoToTime(text); }
  static int convertTimeToPriceInfo(const QString& time) { return qor::convertTimeToPriceInfo(time); }

  const qor::TariffModel& model() const { return m_model; }

  Observable<int> tabIndex{0};
  Observable<SelectionMap> weekdaySelection;
  Observable<QString> currency;
  Observable<QString> weekdaySummary;
  QorZoneHolders& zone(int tab, int zone) { return *m_zones.at(tab).at(zone); }

  // The weekday sheet (height 0.5) and the holiday calendar sheet (height 0.65).
  QCoro::Task<void> openWeekdaySheet();
  QCoro::Task<void> openCalendarSheet();

  QorTimeBar* timeBar() const { return m_bar; }
  // The zone blocks on show, "zone1" first.
  QList<QorZoneBlock*> zoneBlocks() const;

 protected:
  QWidget* build() override;

 private:
  void listenZone(int tab, int zone);
  // Puts the model's working values into the holders (after a record was made).
  void syncHolders();
  void reloadBar();
  void applyWidth(int width);

  qor::TariffModel m_model;
  std::array<std::array<std::unique_ptr<QorZoneHolders>, qor::kZoneCount>, qor::kTabCount> m_zones;
  bool m_syncing = false;
  QPointer<QorTimeBar> m_bar;
  QPointer<QLabel> m_uncovered;
  QPointer<KeyedRegion> m_blocks;
  int m_width = -1;
};

}  // namespace zelmo
