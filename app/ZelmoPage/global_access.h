#pragma once
// The one application-wide object of the pages, reached as `rsys()`: preferences, the logout
// reason, the controller clock and the current connection. It keeps the display locale in step
// with the preferences, is the kit's session, and forwards to the page stack of the side-menu
// frames and the charts' shared state, which the kit holds. Nothing below the pages sees it.
#include <QString>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/words/date_time_info.h"
#include "ZelmoLib/settings/local_settings.h"
#include "ZelmoLib/observable.h"
#include "ZelmoWidget/kit/page_controller.h"
#include "ZelmoLib/words/display_locale.h"
#include "ZelmoWidget/kit/session.h"
#include "app_export.h"

namespace zelmo {

class ZelmoController;
class ChartState;

// The reason word of the last logout; "" after a logout by the user.
using LogoutReason = Observable<QString>;

class ZELMO_EXPORT GlobalAccess : public Session {
 public:
  static constexpr const char* kTempConversionPath = ":/assets/tempConversion.json";

  GlobalAccess();
  ~GlobalAccess() override;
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
  std::shared_ptr<ZelmoController> currentController() const override { return m_current; }
  // Marks the old connection as no longer current and the new one as current.
  void setCurrent(std::shared_ptr<ZelmoController> controller);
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

  // The side-menu page stack (`ZelmoPageWithSideMenu::pageStack`).
  void pushPage(PageHandle page) { pageController.pushPage(std::move(page)); }
  void popPage() { pageController.popPage(); }
  // Asked when a page on the stack holds changes; `then` once they went.
  void clearPages(std::function<void()> then = {}) { pageController.clearPages(std::move(then)); }
  Observable<PageHandle>& pageProvider() { return pageController.pageProvider(); }

  // Words, languages, dates and units: the display locale, which this object keeps in step with
  // the preferences.
  QString getWord(const QString& key) const { return displayLocale().getWord(key); }
  static const LanguageList& supportedLanguages() { return StringTable::languages(); }
  QCoro::Task<void> setLang(std::optional<QString> code);
  QString dateFormat() const { return displayLocale().dateFormat(); }
  QString tempUnit() const { return displayLocale().tempUnit(); }
  QCoro::Task<void> setTempUnit(QString unit);
  double tempConvert(double x) const { return displayLocale().tempConvert(x); }
  double tempRevConvert(double x) const { return displayLocale().tempRevConvert(x); }
  double tempDiffConvert(double x) const { return displayLocale().tempDiffConvert(x); }
  double tempDiffRevConvert(double x) const { return displayLocale().tempDiffRevConvert(x); }
  double spConvert(double x) const { return displayLocale().spConvert(x); }
  double spRevConvert(double x) const { return displayLocale().spRevConvert(x); }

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

  // The holders shared by every chart: highlight, cursor position, cursor chart (`chartState`).
  ChartState& chartState();

  LocalSettings localSettings;
  PageController& pageController;
  LogoutReason logoutReason;
  DateTimeInfo dateTimeInfo;

 private:
  std::shared_ptr<ZelmoController> m_current;
};

// The application-wide instance, created on first use.
ZELMO_EXPORT GlobalAccess& rsys();

}  // namespace zelmo
