#pragma once
// The first main tab: the account's favourite points, groups and scenes as live tiles, or
// one of the option views (air quality, floor plans, guest rooms, live energy) that the
// feature words and the account class allow; on the multi-site manager the site tiles with
// a search by name or location. The top bar names the view, marks a lost connection and
// holds the buttons of the other views, or the search.
#include <QList>
#include <QPointer>
#include <QStringList>
#include <boost/json.hpp>
#include <memory>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/observable.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "app_export.h"

class QGridLayout;
class QLabel;

namespace zelmo {

class ActiveAlerts;
class IconView;

class ZELMO_EXPORT HomePage : public ZelmoPage {
  Q_OBJECT
 public:
  // The main page's holders that the home page reads and writes.
  struct Args {
    Observable<int>* tabIndex = nullptr;
    Observable<QString>* homeView = nullptr;
    boost::json::object* layouts = nullptr;
    Observable<QString>* selectedLayout = nullptr;
    Observable<QString>* editedSearchField = nullptr;
    Observable<QString>* editedSearchText = nullptr;
    Observable<QString>* appliedSearchField = nullptr;
    Observable<QString>* appliedSearchText = nullptr;
    // The points and sites flagged now, shown above every view; none shows no strip.
    ActiveAlerts* alerts = nullptr;
    // The favourites view reads the account's favourites again (a tab tapped); it shows the
    // ones held meanwhile. Off when they were just read (the page of a log-in).
    bool readFavourites = false;
  };
  // Where the favourites view's read of the favourites is: none out (what is held shows),
  // out (what is held shows, under a spinner), failed (the read-failed screen and Retry).
  enum class FavouritesRead { Held, Reading, Failed };

  // One view: its key, the icon of its option button and title, and whether it is offered.
  struct View {
    QString key;
    QString icon;
  };

  explicit HomePage(Args args, QWidget* parent = nullptr);

  bool isMultiSiteManager() const { return m_msm; }
  // The views offered now, in option-button order.
  QList<View> offeredViews();
  // The sub-tabs of the favourites view.
  const QStringList& subTabs() const { return m_subTabs; }
  Observable<int>& subTabIndex() { return m_subTab; }
  // The view shown: the main page's home view, or "msm" on the multi-site manager.
  Observable<QString>& viewHolder() { return *m_view; }
  // Copies the edited search into the applied one.
  void search();
  FavouritesRead favouritesRead() const { return FavouritesRead(m_favouritesRead.value()); }
  // Reads the favourites again; the favourites view follows.
  void readFavourites();

 protected:
  QWidget* build() override;

 private:
  QWidget* TopMenu();
  QWidget* CreateOptionButtons();
  QWidget* GetScreen(const QString& subTab);
  bool holdsFavourites(const QString& subTab) const;
  QWidget* makeView(const QString& key);
  QWidget* favouritesView();
  QWidget* titleBox();
  QWidget* disconnectedMark();
  QWidget* searchControls();
  QWidget* alertsStrip();
  void arrangeTopBar(int width);
  void getOldFormatLayouts();

  Args m_args;
  bool m_msm = false;
  std::unique_ptr<Observable<QString>> m_ownView;
  Observable<QString>* m_view = nullptr;
  QStringList m_subTabs{QStringLiteral("dev"), QStringLiteral("group"), QStringLiteral("scene")};
  Observable<int> m_subTab{0};
  RefreshHolder m_refresh;
  QCoro::Task<void> readFavouritesNow();
  Observable<int> m_favouritesRead{int(FavouritesRead::Held)};
  // Counts the reads answered: the sub-tab's screen is made again with the favourites read.
  int m_favouritesReads = 0;
  QPointer<QWidget> m_topBar;
  QGridLayout* m_topGrid = nullptr;
  QPointer<QWidget> m_title;
  QPointer<QWidget> m_mark;
  QPointer<QWidget> m_options;
  QPointer<QWidget> m_search;
  QGridLayout* m_searchGrid = nullptr;
  QPointer<QWidget> m_searchChoice;
  QPointer<QWidget> m_searchInput;
  QPointer<QWidget> m_searchButton;
  int m_arrangedFor = -1;
};

}  // namespace zelmo
