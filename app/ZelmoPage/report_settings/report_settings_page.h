#pragma once
// The report settings: the billing start month and day, the energy categories and the
// meters of the energy and water charts, and for a controller with QOR billing the owner,
// the tariffs with their holiday calendar, and the tenants. Nothing is written until "save",
// which sends everything in one sequence.
//
// Every item is loaded with a checked load: an item that cannot be read says so, with a
// Retry that reads it again, and can be neither edited nor sent, so a save never writes over
// what the page could not read. Settings the controller refuses ("NG", as it answers when it
// holds none yet) are started anew when the user says so. "save" is offered once every load
// has ended.
#include <QList>
#include <QPointer>
#include <QStringList>
#include <boost/json.hpp>
#include <memory>

#include "ZelmoLib/observable.h"
#include "ZelmoLib/qor/qor_tariff.h"
#include "ZelmoLib/selection_map.h"
#include "ZelmoWidget/kit/editor_page.h"
#include "app_export.h"

namespace zelmo {

template <class T>
class Completion;

class ExpandSwitchTile;
class ZelmoController;

class ZELMO_EXPORT ReportSettingsPage : public UnnamedEditorPage {
  Q_OBJECT
 public:
  explicit ReportSettingsPage(QWidget* parent = nullptr);

  enum class Load { Running, Done, Failed };
  enum Item { Tenants, Owner, Tariffs, Calendar, Settings, QorPoints, ItemCount };
  Load loadState(Item item) const { return m_load[item]; }
  bool loadsRunning() const;

  Observable<QString> startMonth;
  Observable<QString> startDay;
  Observable<bool> showCategories;
  Observable<bool> energyGenerator;
  Observable<bool> waterConsumption;
  Observable<bool> recycledWater;
  // The tenant editor's name and chosen points.
  Observable<QString> tenantName;
  Observable<SelectionMap> tenantSelection;
  // The edited tenant's points that are not in the QOR point list: not billed, listed apart
  // and kept until the user removes them.
  Observable<QStringList> tenantUnbilled;

  const boost::json::object& settings() const { return m_settings; }
  const boost::json::object& tenants() const { return m_tenants; }
  std::shared_ptr<boost::json::object> owner() const { return m_owner; }
  std::shared_ptr<boost::json::object> tariffs() const { return m_tariffs; }
  std::shared_ptr<boost::json::object> holidayCalendar() const { return m_calendar; }
  // The price texts of the tariff sheet that the tariff map does not hold.
  std::shared_ptr<const qor::PriceDrafts> priceDrafts() const { return m_priceDrafts; }
  QStringList dayKeys() const;
  bool offers(const char* feature) const;

  QCoro::Task<void> save();
  bool hasUnsavedChanges() const override;
  // The user already chose to start new settings should the controller refuse them (a
  // report that needs them asked): the page's first read does not ask again.
  void startNewWhenRefused() { m_startNew = true; }
  bool validateInput();
  // False, with the zone named in an error, while a price field holds a text that is not
  // the price a save would send.
  bool pricesAsShown();
  // The tenant rows, in the tenant map's order.
  QList<QWidget*> createTenantList();
  QWidget* tenantRow(const QString& name);
  // The shown row of the tenant `name`, none when it is not shown.
  QWidget* shownTenantRow(const QString& name) const;
  QWidget* addEditTenantInfo(const QString& name, const QStringList& points);
  QCoro::Task<void> addTenant();
  QCoro::Task<void> editTenant(QString name);
  QCoro::Task<void> deleteTenant(QString name);
  QCoro::Task<void> openOwnerSheet();
  QCoro::Task<void> openTariffSheet();

 Q_SIGNALS:
  void loaded(Item item);

 protected:
  QWidget* build() override;
  // Everything read again, as when the page opened; the entries stay, and the parts the
  // controller holds changed meanwhile to other than entered are named. (Its categories'
  // names are checked by the category sheets as they are entered.)
  QCoro::Task<StoredRead> readStored() override;
  // Tab goes through the page as it shows, top to bottom: sections made as their loads end
  // are made after those below them.
  bool focusNextPrevChild(bool next) override;
  void orderTabs();

 private:
  void startLoads();
  void startLoad(Item item);
  // Reads the items of a section that failed again (Retry).
  void retry(QList<Item> items);
  QCoro::Task<void> loadSettings(std::shared_ptr<ZelmoController> c);
  // What a section shows in place of an item that could not be read, and its Retry, read
  // with the word of `what`.
  QWidget* notLoaded(const QString& objectName, const QString& what, QList<Item> items);
  void settingsArrived(const std::optional<boost::json::object>& loaded);
  // Shows `settings` (a normalized report settings document) in the page's fields.
  void showSettings(const boost::json::object& settings);
  // After a reread that followed an unanswered save: the entries are put back as the user
  // left them (`entered`, as `entries` gave them before the reread; `known`, what the page
  // knew the controller to hold); gives the parts the controller holds changed meanwhile.
  QList<HeldDifference> keepEntries(const boost::json::array& entered, const boost::json::array& known);
  void finish(Item item, bool ok);
  void monthChanged(const QString& month);
  void switchChanged(const char* key, bool on);
  QWidget* sectionHeading(const QString& key, QWidget* trailing = nullptr);
  QWidget* billingSection();
  QWidget* categorySection();
  QWidget* waterSection();
  QWidget* qorSection();
  QWidget* tenantSection();
  boost::json::object tenantChoices() const;
  QStringList chosenTenantPoints() const;
  QWidget* unbilledRow(const QString& id);
  // Everything a save sends, as the page holds it now.
  boost::json::array entries() const;

  Load m_load[ItemCount] = {Load::Running, Load::Running, Load::Running, Load::Running, Load::Running, Load::Running};
  // The items read again by Retry after the page had opened: what they bring is what the
  // page opened with.
  bool m_retried[ItemCount] = {};
  bool m_started = false;
  bool m_startNew = false;
  boost::json::object m_settings;
  // The parts of a save, one request after the other while each is taken, through `c`;
  // `sent` gathers those answered and `sending` names the one under way.
  QCoro::Task<Sent> sendParts(std::shared_ptr<ZelmoController> c, std::shared_ptr<QStringList> sent,
                              std::shared_ptr<QString> sending);
  boost::json::object m_tenants;
  std::shared_ptr<boost::json::object> m_owner = std::make_shared<boost::json::object>();
  std::shared_ptr<boost::json::object> m_tariffs = std::make_shared<boost::json::object>();
  std::shared_ptr<boost::json::object> m_calendar = std::make_shared<boost::json::object>();
  std::shared_ptr<qor::PriceDrafts> m_priceDrafts = std::make_shared<qor::PriceDrafts>();
  QStringList m_qorPoints;
  QStringList m_energyMeters;
  QStringList m_waterMeters;
  // Bumped when a load ends and after a category change; the sections whose content
  // changed with it are made anew.
  RefreshHolder m_structure;
  // Completed once every load of a read again after a save without answer has ended.
  std::shared_ptr<Completion<bool>> m_reloaded;
  QPointer<ExpandSwitchTile> m_generatorTile;
  RefreshHolder m_tenantRows;
  QList<QWidget*> m_items;
  // The entries once every load had ended, and after each save.
  std::optional<boost::json::array> m_opened;
};

}  // namespace zelmo
