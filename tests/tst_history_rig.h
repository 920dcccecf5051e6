#pragma once
// The rig of the event history tests: the simulated site on the test's own address
// 127.0.27.N, an administrator logged in and made current, and a shown root view.
#include <QTest>

#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoPage/history/history_page.h"
#include "ZelmoWidget/history/history_record.h"
#include "fixtures/simulated_site.h"
#include "frame_support.h"
#include "support/test_support.h"

namespace zelmo::test {

inline QHostAddress historyAddress(int n) { return QHostAddress(QStringLiteral("127.0.27.%1").arg(n)); }

struct HistoryRig {
  static inline int next = 2;
  fixtures::SimulatedSite site{historyAddress(next++)};
  std::shared_ptr<ZelmoController> conn;
  std::unique_ptr<RootView> root;

  ~HistoryRig() {
    rsys().clearPages();
    root.reset();
    settle();
    rsys().setCurrent(nullptr);
  }

  boost::json::object& model() { return site.sim().model().site(); }

  // `prepare` may change the site before the login (names of points, records of days).
  bool start(QSize size = {1280, 720}) {
    if (!site.start()) return false;
    conn = std::shared_ptr<ZelmoController>(site.connection().release());
    if (!test::await(conn->login(fixtures::SimulatedSite::kAdmin, fixtures::SimulatedSite::kAdminPassword)))
      return false;
    rsys().setCurrent(conn);
    root = shownRoot(size);
    return true;
  }

  // Opens the history page as the system menu does, and waits for its first day.
  HistoryPage* open() {
    auto* page = new HistoryPage;
    root->navigator()->pushRoute(page);
    settle();
    for (int i = 0; i < 500 && page->load.value() == int(HistoryPage::Load::Running); ++i) QTest::qWait(10);
    settle();
    return page;
  }
};

// The rows the list shows now: "HH:mm title", in list order.
inline QStringList shownRows(HistoryPage* page) {
  QStringList rows;
  HistoryListView* list = page->listView();
  if (!list || !list->isVisible()) return rows;
  for (int i = 0; i < list->historyModel()->rowCount(); ++i) {
    const HistoryRowText& t = list->historyModel()->rowText(i);
    rows << t.time + QLatin1Char(' ') + t.title;
  }
  return rows;
}

}  // namespace zelmo::test
