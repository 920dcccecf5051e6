#pragma once
// The page a logged-in user works in: one of the main tabs (home, groups, scenes, reports,
// system menu) above the bottom navigation bar. Each tab is offered only when the
// controller's feature words and the account class allow it. The page keeps the holders
// that outlive its tab pages (current tab, language, home view, layout choice, multi-site
// search, the multi-site error report's holders); a tab page is made anew whenever the tab,
// the language or the error report's loading flag changes.
#include <QList>
#include <QStringList>
#include <boost/json.hpp>
#include <memory>

#include "ZelmoLib/observable.h"
#include "ZelmoPage/shell/page_table.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "ZelmoWidget/shell/navigation_bar.h"
#include "app_export.h"

namespace zelmo {

class ActiveAlerts;
class ZelmoNavigationBar;

class ZELMO_EXPORT MainPage : public ZelmoPage {
  Q_OBJECT
 public:
  // One main tab: its bar item and the name of its page in the page table.
  struct Tab {
    NavItem item;
    QString page;
  };

  // `layouts`: layout screen identifier -> layout document; `pageNo`: the tab shown first
  // (-1: the first tab).
  explicit MainPage(boost::json::object layouts, int pageNo = -1, QWidget* parent = nullptr);
  ~MainPage() override;

  // Opens a new main page for an entered site on top of the multi-site manager's own.
  static void openForSite(QWidget* context, boost::json::object layouts);
  // Shows `page` as the only route of the navigator that holds `context`: what was open,
  // this main page among it, goes.
  static void replaceAllWith(QWidget* context, QWidget* page);
  // Leaves the entered site for the multi-site manager's overview, in place of every page.
  static void leaveSite(QWidget* context);

  // The tabs as the controller and the account allow them now, in bar order.
  QList<Tab> tabs();

  const boost::json::object& layouts() const { return m_layouts; }
  Observable<int>& tabIndex() { return m_tabIndex; }
  Observable<QString>& language() { return m_language; }
  Observable<QString>& homeView() { return m_homeView; }
  Observable<QString>& selectedLayout() { return m_selectedLayout; }
  Observable<QString>& appliedSearchText() { return m_appliedSearchText; }
  ErrorReportMsmPageProvs* errorReportProvs() const { return m_provs.get(); }
  // The points and sites flagged now: the home page lists them, the bar counts them.
  ActiveAlerts& activeAlerts() { return *m_alerts; }
  // The bar and the tab page shown now.
  ZelmoNavigationBar* navigationBar() const;
  QWidget* tabPage() const;

 protected:
  QWidget* build() override;
  // Tab goes through the tab page, then the bar: what a page makes once it has read its
  // data (a manager's site cards) is made after the bar, but stands above it.
  bool focusNextPrevChild(bool next) override;

 private:
  void barLastInTabOrder();
  QWidget* makeTabPage(const Tab& tab);
  ErrorReportMsmPageProvs& provs();

  boost::json::object m_layouts;
  Observable<int> m_tabIndex;
  Observable<QString> m_language;
  Observable<QString> m_homeView{QStringLiteral("favorite")};
  Observable<QString> m_editedSearchField{QStringLiteral("name")};
  Observable<QString> m_editedSearchText;
  Observable<QString> m_appliedSearchField{QStringLiteral("name")};
  Observable<QString> m_appliedSearchText;
  Observable<QString> m_selectedLayout;
  std::unique_ptr<ErrorReportMsmPageProvs> m_provs;
  std::unique_ptr<ActiveAlerts> m_alerts;
  QPointer<KeyedRegion> m_content;
  QString m_shownKey;
  QStringList m_lastKeys;
  // The first tab page was made (with the favourites the log-in read).
  bool m_tabsBuilt = false;
};

}  // namespace zelmo
