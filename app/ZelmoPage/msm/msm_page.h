#pragma once
// The multi-site overview: the home page's view "msm" on a multi-site manager. The sites
// stand as tiles in sections, one per region of the region document (in its order) and a
// last one, "sites", for the sites outside regions (in the order of the site-order
// document); the home page's search hides tiles by name or location. A tap on a connected
// site enters it: site mode, the site's preferences, rooms, favourites and floor plans with
// their backgrounds, then a main page of the site over the manager's.
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <boost/json.hpp>
#include <memory>

#include "ZelmoLib/msm/msm_model.h"
#include "ZelmoLib/observable.h"
#include "ZelmoLib/latest_task.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "ZelmoWidget/msm/msm_tile.h"
#include "ZelmoWidget/settings/settings_parts.h"
#include "app_export.h"

class QLabel;

namespace zelmo {

class FlowBox;

// One section of the overview: a title, a sunken panel of tiles in wrapping rows, and a
// divider. Its tiles are kept: a site the search hides is hidden in place.
class ZELMO_EXPORT MSMSection : public QWidget {
  Q_OBJECT
 public:
  MSMSection(const QString& title, bool divider, std::function<void(const QString&)> enter, QWidget* parent = nullptr);
  // Shows the tiles of `ids` in that order and hides the others; a site no longer in the
  // site list loses its tile.
  void show(const QStringList& ids, const boost::json::object& siteList);
  MSMTile* tile(const QString& id) const { return m_tiles.value(id); }
  QStringList shownIds() const;

 private:
  std::function<void(const QString&)> m_enter;
  FlowBox* m_flow;
  QHash<QString, QPointer<MSMTile>> m_tiles;
  QStringList m_order;
};

class ZELMO_EXPORT MSMScreen : public ZelmoPage {
  Q_OBJECT
 public:
  MSMScreen(Observable<QString>* searchField, Observable<QString>* searchText, QWidget* parent = nullptr);

  // Whether the applied search hides the site.
  bool isSearchedMsm(const QString& siteId) const;
  Observable<settings::LoadState>& loadState() { return m_load; }
  const msm::Documents& documents() const { return m_documents; }
  // The section of a region ("" for the "sites" section); none when it is not shown.
  MSMSection* section(const QString& region) const;
  // The sections shown, in order: region names, "" for "sites".
  QStringList sectionOrder() const;
  // Enters the site (the tile's action).
  QCoro::Task<void> enterSite(QString siteId);
  // Enters the site from `from`, a page of the manager's (an alert row's action): site
  // mode, then a main page of the site over `from`; says "connection_timeout" when it
  // cannot. False when it did not enter.
  static QCoro::Task<bool> enterSiteFrom(ZelmoPage* from, QString siteId);

 protected:
  QWidget* build() override;
  bool event(QEvent* e) override;

 private:
  QCoro::Task<void> readDocuments();

  std::unique_ptr<Observable<QString>> m_ownField;
  std::unique_ptr<Observable<QString>> m_ownText;
  Observable<QString>* m_field;
  Observable<QString>* m_text;
  QStringList m_siteIds;
  msm::Documents m_documents;
  Observable<settings::LoadState> m_load{settings::LoadState::Loading};
  QPointer<KeyedRegion> m_sections;
  LatestTask m_reads;
  bool m_covered = false;
};

// The home page's view "msm": the overview under a divider, with the disconnected mark.
class ZELMO_EXPORT MSMPage : public ZelmoPage {
  Q_OBJECT
 public:
  MSMPage(Observable<QString>* searchField, Observable<QString>* searchText, QWidget* parent = nullptr);
  MSMScreen* screen() const { return m_screen; }

 protected:
  QWidget* build() override;

 private:
  Observable<QString>* m_field;
  Observable<QString>* m_text;
  QPointer<MSMScreen> m_screen;
};

}  // namespace zelmo
