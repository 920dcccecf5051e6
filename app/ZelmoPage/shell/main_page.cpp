#include "ZelmoPage/shell/main_page.h"

#include <QMetaObject>
#include <algorithm>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/active_alerts.h"
#include "ZelmoPage/shell/home_page.h"
#include "ZelmoPage/shell/login_page.h"
#include "ZelmoPage/shell/shell_roles.h"
#include "ZelmoPage/shell/system_menu_page.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoWidget/kit/page_regions.h"

namespace zelmo {

namespace {

QString icon(const char* name) { return QStringLiteral("assets/icons/%1.svg").arg(QLatin1String(name)); }

MainPage::Tab tab(const char* key, const char* icons, const char* page) {
  const QString k = QString::fromLatin1(key);
  return {{k, rsys().getWord(k), icon((std::string("tab_") + icons + "_default").c_str()),
           icon((std::string("tab_") + icons + "_active").c_str()), false},
          QString::fromLatin1(page)};
}

}  // namespace

MainPage::MainPage(boost::json::object layouts, int pageNo, QWidget* parent)
    : ZelmoPage(parent),
      m_layouts(std::move(layouts)),
      m_tabIndex(pageNo < 0 ? 0 : pageNo),
      m_language(displayLocale().language.value_or(QStringLiteral("EN"))) {
  setObjectName(QStringLiteral("mainPage"));
  setTabOrderer(this, [this] { barLastInTabOrder(); });
  if (!m_layouts.empty()) m_selectedLayout.set(json::toQ(m_layouts.begin()->key()));
  if (shell::isMultiSiteManagerModel(shell::storedModel())) provs();
  // A child, so that full-screen pages pushed above find the count to show.
  m_alerts = std::make_unique<ActiveAlerts>(rsys().current(), this);
  ZelmoPage::setLogInRoute([](QWidget* context) { LoginPage::showInPlaceOf(context, false); });
  // A login the connection makes on its own (after a lost link) that the controller refuses
  // ends the session: the login page says why, and asks for the password again.
  if (ZelmoController* c = rsys().current())
    connect(
        c, &ZelmoController::loginRefused, this,
        [this] {
          const Route* route = Route::of(this);
          if (route && route->isOpen()) LoginPage::showInPlaceOf(this, true);
        },
        Qt::QueuedConnection);
}

MainPage::~MainPage() = default;

ErrorReportMsmPageProvs& MainPage::provs() {
  if (!m_provs) m_provs = std::make_unique<ErrorReportMsmPageProvs>();
  return *m_provs;
}

QList<MainPage::Tab> MainPage::tabs() {
  const bool loading = m_provs && m_provs->loading.value();
  const bool admin = shell::isAdmin();
  const bool storedMsm = shell::isMultiSiteManagerModel(shell::storedModel());
  const bool currentMsm = shell::isMultiSiteManagerModel(shell::currentModel());
  QList<Tab> out;
  out << tab("home", "homepage", "HomePage");
  if (!loading && shell::available(QStringLiteral("group"))) out << tab("group", "group", "GroupPage");
  if (!loading && shell::available(QStringLiteral("scene"))) out << tab("scene", "scene", "ScenePage");
  const bool fullReport =
      (shell::available(QStringLiteral("err_report")) && shell::available(QStringLiteral("op_report")) &&
       shell::available(QStringLiteral("trend_graph"))) ||
      shell::available(QStringLiteral("qor")) || shell::available(QStringLiteral("qor_billing"));
  if (!loading && admin && fullReport) {
    out << tab("report", "report", "ReportPage");
  } else if (loading || (storedMsm && currentMsm && shell::available(QStringLiteral("err_report")))) {
    // The multi-site report steps through the sites in site command mode, which would end
    // an entered site: it is the manager's own tab only.
    provs();
    out << tab("report", "report", "ErrorReportMsmPage");
  }
  out << tab("sys", "setting", "SystemPage");
  if (!loading && storedMsm && !currentMsm) {
    const ZelmoController* ctrl = rsys().current();
    // The site's name as it is, never looked up as a word.
    const QString name = ctrl ? json::stringOr(ctrl->controllerInfo(), "name") : QString();
    // Shown with the way back to the manager's overview.
    const QString back = QStringLiteral("assets/icons/arrow_left.svg");
    out << Tab{{QStringLiteral("site"), name, back, back, true}, {}};
  }
  return out;
}

QWidget* MainPage::build() {
  ZelmoPage::build();
  // Made on the page: a tab page is built as it is placed, and finds the navigator.
  auto* content = new KeyedRegion(
      [this](KeyedRegion& r) {
        r.watch(refreshProvider);
        const QString lang = r.watch(m_language);
        const int index = r.watch(m_tabIndex);
        const QList<Tab> list = tabs();
        const bool loading = m_provs && r.watch(m_provs->loading);
        QStringList keys;
        QStringList signature{lang};
        for (const Tab& t : list) {
          keys << t.item.key;
          signature << t.item.key + QLatin1Char('=') + t.item.label;
        }
        // The pages' tabs: the site item is never shown as a page.
        const int pages = int(list.size()) - (list.last().item.site ? 1 : 0);
        int shown = index;
        if (keys != m_lastKeys && !m_shownKey.isEmpty() && keys.contains(m_shownKey)) {
          // The tab list changed under the current tab: stay on it at its new place.
          shown = int(keys.indexOf(m_shownKey));
        } else if (shown < 0 || shown >= pages) {
          shown = 0;
        }
        m_lastKeys = keys;
        if (shown != index) {
          // The bar and every reader of the index follow on the next turn.
          QMetaObject::invokeMethod(
              this, [this, shown] { m_tabIndex.set(shown); }, Qt::QueuedConnection);
        }
        const Tab& current = list[shown];
        m_shownKey = current.item.key;
        const QString pageKey =
            QStringLiteral("page|%1|%2|%3").arg(current.item.key, lang, loading ? QStringLiteral("1") : QString());
        // The multi-site report is one page object for the main page's life (it asks for the
        // mailing settings once); it stays, hidden, while another tab is shown.
        const bool reportShown = current.page == QLatin1String("ErrorReportMsmPage");
        if (!reportShown) r.child(pageKey, [&] { return makeTabPage(current); });
        const auto report = std::find_if(list.begin(), list.end(),
                                         [](const Tab& t) { return t.page == QLatin1String("ErrorReportMsmPage"); });
        if (report != list.end())
          r.child(QStringLiteral("report|") + lang, [&] { return makeTabPage(*report); })->setVisible(reportShown);
        QList<NavItem> items;
        for (const Tab& t : list) items << t.item;
        r.child(QStringLiteral("bar|") + signature.join(QLatin1Char('|')), [&] {
          auto* bar = new ZelmoNavigationBar(rsys().currentShared(), m_tabIndex, items, m_homeView, m_provs.get());
          bar->showAlertCount(QStringLiteral("home"), m_alerts->count());
          // On the next turn: the bar that asks goes with this page.
          bar->setLeaveSite([this] {
            QMetaObject::invokeMethod(
                this, [this] { leaveSite(this); }, Qt::QueuedConnection);
          });
          return bar;
        });
        // A home page made from now on was asked for by a tap: it reads the favourites.
        m_tabsBuilt = true;
      },
      Qt::Vertical, this);
  m_content = content;
  body = content;
  return body;
}

QWidget* MainPage::makeTabPage(const Tab& tab) {
  QWidget* page = nullptr;
  const QString& name = tab.page;
  if (name == QLatin1String("HomePage")) {
    page = new HomePage({.tabIndex = &m_tabIndex,
                         .homeView = &m_homeView,
                         .layouts = &m_layouts,
                         .selectedLayout = &m_selectedLayout,
                         .editedSearchField = &m_editedSearchField,
                         .editedSearchText = &m_editedSearchText,
                         .appliedSearchField = &m_appliedSearchField,
                         .appliedSearchText = &m_appliedSearchText,
                         .alerts = m_alerts.get(),
                         .readFavourites = m_tabsBuilt});
  } else if (name == QLatin1String("SystemPage")) {
    page = new SystemPage(m_tabIndex, m_language);
  } else {
    PageArgs args{.tabIndex = &m_tabIndex,
                  .language = &m_language,
                  .errorReportProvs = m_provs.get(),
                  .titleKey = tab.item.key,
                  .embedded = true};
    if (name == QLatin1String("GroupPage")) {
      if (const ZelmoController* ctrl = rsys().current()) args.ids = ctrl->model().groupIdList();
    }
    page = PageTable::make(name, args);
  }
  page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  return page;
}

bool MainPage::focusNextPrevChild(bool next) {
  barLastInTabOrder();
  return ZelmoPage::focusNextPrevChild(next);
}

void MainPage::barLastInTabOrder() {
  if (ZelmoNavigationBar* bar = navigationBar(); bar && !bar->buttons().empty()) {
    // The last Tab stop of this page outside the bar, in the order of the chain now.
    QWidget* last = nullptr;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
      if (isAncestorOf(w) && !bar->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus)) last = w;
    if (last)
      for (NavItemButton* b : bar->buttons()) {
        QWidget::setTabOrder(last, b);
        last = b;
      }
  }
}

ZelmoNavigationBar* MainPage::navigationBar() const {
  if (!m_content) return nullptr;
  for (const QString& key : m_content->keys())
    if (key.startsWith(QLatin1String("bar|"))) return qobject_cast<ZelmoNavigationBar*>(m_content->childFor(key));
  return nullptr;
}

QWidget* MainPage::tabPage() const {
  if (!m_content) return nullptr;
  for (const QString& key : m_content->keys())
    if (key.startsWith(QLatin1String("page|")) ||
        (key.startsWith(QLatin1String("report|")) && !m_content->childFor(key)->isHidden()))
      return m_content->childFor(key);
  return nullptr;
}

void MainPage::openForSite(QWidget* context, boost::json::object layouts) {
  if (Navigator* nav = Navigator::of(context)) nav->pushRoute(new MainPage(std::move(layouts)));
}

void MainPage::leaveSite(QWidget* context) {
  Navigator* nav = Navigator::of(context);
  if (!nav) return;
  // Back to the multi-site manager: one main page for it, in place of every page open, once
  // the edits among them were let go.
  ZelmoPage::whenDiscarded(nav->host(), [context = QPointer<QWidget>(context)] {
    if (!context) return;
    rsys().clearPages();
    if (ZelmoController* ctrl = rsys().current()) ctrl->endSiteCommandMode();
    replaceAllWith(context, new MainPage(boost::json::object{}));
  });
}

void MainPage::replaceAllWith(QWidget* context, QWidget* page) {
  Navigator* nav = Navigator::of(context);
  if (!nav) {
    delete page;
    return;
  }
  nav->replaceAll(page);
}

}  // namespace zelmo
