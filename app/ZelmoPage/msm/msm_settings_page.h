#pragma once
// The settings of a multi-site manager, from the system menu: the tab "sites" (add, edit and
// delete sites; the order of the sites outside regions) and the tab "regions" (add, edit,
// delete and order regions). Sites change by the manager's site commands; regions and the
// order live in the manager's two documents, which are written whole and changed here only
// once the manager has stored them.
#include <QPointer>
#include <functional>
#include <optional>
#include <QStringList>
#include <boost/json.hpp>

#include "ZelmoLib/msm/msm_model.h"
#include "ZelmoLib/observable.h"
#include "ZelmoWidget/kit/editor_page.h"
#include "ZelmoLib/latest_task.h"
#include "ZelmoWidget/settings/settings_parts.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_EXPORT MSMSettingsPage : public UnnamedEditorPage {
  Q_OBJECT
 public:
  explicit MSMSettingsPage(QWidget* parent = nullptr);

  Observable<int>& tabIndex() { return m_tab; }
  Observable<settings::LoadState>& loadState() { return m_load; }
  const boost::json::object& regions() const { return m_regions; }
  const QStringList& order() const { return m_order; }

  QCoro::Task<void> _add();
  // A site identifier on the sites tab, a region name on the regions tab.
  QCoro::Task<void> _edit(QString key);
  QCoro::Task<void> _deleteSite(QString siteId);
  QCoro::Task<void> deleteRegion(QString name);
  QCoro::Task<void> reorderSites(QStringList ids);
  QCoro::Task<void> reorderRegions(QStringList names);
  void resetRegionSiteList();
  // Every order and delete is sent at once: nothing waits here to be saved (the site and
  // region editors in their sheets say their own).
  bool hasUnsavedChanges() const override { return false; }

 protected:
  QWidget* build() override;
  // The documents read again after an order or delete without answer: the lists show what
  // the manager holds (the page holds no entries of its own beside them).
  QCoro::Task<StoredRead> readStored() override;

 private:
  QCoro::Task<void> readDocuments();
  // Stores `regions` as the region document; the page takes it once the manager has.
  EditSteps regionSteps(boost::json::object regions, QString done);
  void computeLists();
  // Takes a region map the manager has stored (or just gave).
  void adopt(boost::json::object regions);
  QWidget* sitesView();
  QWidget* regionsView();
  QWidget* siteRow(const QString& id, const boost::json::object& siteList);
  bool loggedIn() const;
  // Whether the account may add, change and delete sites.
  static bool mayChangeSites();
  int contentWidth();

  Observable<int> m_tab{0};
  Observable<settings::LoadState> m_load{settings::LoadState::Loading};
  bool m_reload = true;
  msm::Documents m_documents;
  boost::json::object m_regions;
  Observable<boost::json::object> m_regionHolder;
  QStringList m_order;
  int m_version = 0;  // a new list after a refused reorder
  LatestTask m_reads;
  // The user chose to start new documents where the manager would not give them.
  bool m_startNew = false;
};

}  // namespace zelmo
