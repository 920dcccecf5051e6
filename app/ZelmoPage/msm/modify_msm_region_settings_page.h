#pragma once
// The region editor of a multi-site manager, shown in a bottom sheet of the settings page: the
// region's name and its sites in the user's order, chosen among the sites no other region
// holds. Saving writes the whole region document; the caller's map changes only once the
// manager has stored it (through the caller's region holder), and the sheet then closes.
#include <QStringList>
#include <boost/json.hpp>

#include "ZelmoLib/observable.h"
#include "ZelmoLib/selection_map.h"
#include "ZelmoWidget/kit/editor_page.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_EXPORT ModifyMSMRegionSettingsPage : public EditorPage {
  Q_OBJECT
 public:
  // `regions`: the caller's region map; `regionHolder` receives the saved map.
  ModifyMSMRegionSettingsPage(RefreshHolder& callerRefresh, boost::json::object regions,
                              Observable<boost::json::object>& regionHolder, QString regionName = {},
                              QWidget* parent = nullptr);

  bool isEditMode() const { return !m_regionName.isEmpty(); }
  const QStringList& members() const { return m_members; }
  const QStringList& candidates() const { return m_candidates; }
  // The sheet's choice: candidate in the site list -> {"label": name, "selected": flag}.
  boost::json::object options() const;
  // Opens the sheet of candidates.
  QCoro::Task<void> chooseSites();
  QCoro::Task<void> _save();
  bool hasUnsavedChanges() const override;

  Observable<QString> regionName;
  Observable<SelectionMap> selection;

 protected:
  QWidget* build() override;
  // The region as the manager holds it beside the entries, which stay; a region stored as
  // entered is the one the save made, edited from now on.
  QCoro::Task<StoredRead> readStored() override;
  // Not the name of another region; the region's stored name is its own.
  NameCheck names() const override;

 private:
  void followSelection(const SelectionMap& chosen);
  // The name and the sites in their order, as a save would store them.
  QStringList entries() const;
  // Empty when the entries may be sent, else the word key of what is wrong.
  QString wrongEntry() const;

  RefreshHolder& m_callerRefresh;
  boost::json::object m_regions;
  Observable<boost::json::object>& m_regionHolder;
  QString m_regionName;
  boost::json::object m_siteList;
  QStringList m_members;
  QStringList m_candidates;
  QStringList m_opened;
};

}  // namespace zelmo
