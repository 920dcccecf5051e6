#pragma once
// The one application-wide object, reached as `rsys()`: preferences, words and units, the
// side-menu page stack, the logout reason, the controller clock and the current connection.
#include <QHash>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/words/date_time_info.h"
#include "ZelmoLib/settings/local_settings.h"
#include "ZelmoLib/observable.h"
#include "ZelmoLib/page_controller.h"
#include "ZelmoLib/words/string_table.h"
#include "ZelmoLib/words/temp_conversion.h"
#include "app_export.h"

namespace zelmo {

class ZelmoController;
class ChartState;

// The reason word of the last logout; "" after a logout by the user.
using LogoutReason = Observable<QString>;

class ZELMO_MODEL_EXPORT GlobalAccess {
 public:
  static constexpr const char* kTempConversionPath = ":/assets/tempConversion.json";

  GlobalAccess();
  ~GlobalAccess();
  GlobalAccess(const GlobalAccess&) = delete;
  GlobalAccess& operator=(const GlobalAccess&) = delete;

  // Start-up: word table, preferences (key pair on the first start), setpoint tables.
  // False only when the preference store cannot be opened.
  QCoro::Task<bool> load();

  // Controllers.
  // Makes the connection object of the selected controller and keeps it as the current
  // one; false (nothing changed) when no controller with an entry is selected.
  bool createController();
  ZelmoController* current() const { return m_current.get(); }
  std::shared_ptr<ZelmoController> currentShared() const { return m_current; }
  void setCurrent(std::shared_ptr<ZelmoController> controller) { m_current = std::move(controller); }
  // Whether the selection changed; none when it could not be stored.
  QCoro::Task<std::optional<bool>> selectController(QString mac) {
    return localSettings.setCurrentController(std::move(mac));
  }
  std::optional<QString> selectedController() const { return localSettings.selectedController; }
  ControllerList controllerList() const { return localSettings.controllerList(); }
  QCoro::Task<bool> updateControllerInfo(boost::json::object entry) {
    return localSettings.updateControllerInfo(std::move(entry));
  }
  QCoro::Task<bool> deleteController(QString mac) { return localSettings.deleteController(std::move(mac)); }
  QCoro::Task<bool> updateLoginInfo(QString user, QString passwd, std::optional<bool> remember = std::nullopt) {
    return localSettings.updateLoginInfo(std::move(user), std::move(passwd), remember);
  }
  std::optional<QString> uuid() const { return localSettings.uuid; }

  // Side-menu page stack.
  void pushPage(PageHandle page) { pageController.pushPage(std::move(page)); }
  void popPage() { pageController.popPage(); }
  void clearPages() { pageController.clearPages(); }
  Observable<PageHandle>& pageProvider() { return pageController.pageProvider(); }

  // Words, languages, dates and units.
  QString getWord(const QString& key) const { return stringTable.get(key); }
  static const LanguageList& supportedLanguages() { return StringTable::languages(); }
  QCoro::Task<void> setLang(std::optional<QString> code);
  QString dateFormat() const { return StringTable::datePattern(localSettings.language); }
  QString tempUnit() const { return localSettings.tempUnit(); }
  QCoro::Task<void> setTempUnit(QString unit);
  double tempConvert(double x) const { return TempConversion::tempConvert(x, fahrenheit()); }
  double tempRevConvert(double x) const { return TempConversion::tempRevConvert(x, fahrenheit()); }
  double tempDiffConvert(double x) const { return TempConversion::tempDiffConvert(x, fahrenheit()); }
  double tempDiffRevConvert(double x) const { return TempConversion::tempDiffRevConvert(x, fahrenheit()); }
  double spConvert(double x) const { return conversion.spConvert(x, fahrenheit()); }
  double spRevConvert(double x) const { return conversion.spRevConvert(x, fahrenheit()); }

  // Per-controller settings.
  QCoro::Task<bool> loadControllerSettings() { return localSettings.loadControllerSettings(); }
  boost::json::object favoriteList() { return localSettings.favoriteList(); }
  QCoro::Task<bool> setFavoriteList(boost::json::object favorite) {
    return localSettings.setFavoriteList(std::move(favorite));
  }
  bool isFavoriteDevice(const QString& id) { return localSettings.isFavorite(id, QStringLiteral("device")); }
  bool isFavoriteGroup(const QString& id) { return localSettings.isFavorite(id, QStringLiteral("group")); }
  bool isFavoriteScene(const QString& id) { return localSettings.isFavorite(id, QStringLiteral("scene")); }
  QCoro::Task<bool> setFavoriteGroup(QString id) { return localSettings.setFavorite(std::move(id)); }
  QStringList energyChartSettings(const QString& kind) { return localSettings.energyChartSettings(kind); }
  QCoro::Task<bool> setEnergyChartSettings(QString kind, QStringList ids) {
    return localSettings.setEnergyChartSettings(std::move(kind), std::move(ids));
  }
  boost::json::object trendChartSettings() { return localSettings.trendChartSettings(); }
  QCoro::Task<bool> setTrendChartSettings(QString kind, QStringList ids) {
    return localSettings.setTrendChartSettings(std::move(kind), std::move(ids));
  }

  // Terms of use.
  bool getTermsAndConditions() const { return localSettings.termsAndConditions; }
  void setTermsAndConditions(bool accepted) { localSettings.setTermsAndConditions(accepted); }

  // The holders shared by every chart: highlight, cursor position, cursor chart.
  ChartState& chartState();

  // Named holders registered by pages ("lang").
  void setProvider(ObservableBase* holder) { providers.insert(QStringLiteral("lang"), holder); }

  LocalSettings localSettings;
  StringTable stringTable;
  TempConversion conversion;
  PageController pageController;
  LogoutReason logoutReason;
  DateTimeInfo dateTimeInfo;
  QHash<QString, QPointer<ObservableBase>> providers;

 private:
  bool fahrenheit() const { return tempUnit() == QLatin1String("F"); }

  std::shared_ptr<ZelmoController> m_current;
};

// The application-wide instance, created on first use.
ZELMO_MODEL_EXPORT GlobalAccess& rsys();

}  // namespace zelmo
