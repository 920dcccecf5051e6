#pragma once
// Shared rig of the multi-site error report tests: the manager demo with error counts at its
// sites (and, when asked, a site that refuses and one that stays silent), the manager's main
// page and its report tab.
#include <QTest>

#include "ZelmoPage/msm_report/error_report_msm_page.h"
#include "ZelmoPage/shell/main_page.h"
#include "ZelmoWidget/shell/navigation_bar.h"
#include "sim/areas/msmreport.h"
#include "tst_msm_rig.h"

namespace zelmo::test {

struct ReportRig : MsmRig {
  explicit ReportRig(int net, bool troubled = false) : MsmRig(net) {
    sim::area_msmreport::addReportSites(model().site());
    if (troubled) sim::area_msmreport::addTroubledSites(model().site());
  }

  // Logs in and shows the manager's main page on its report tab.
  bool open(const QString& name, const QString& password, QSize size = {1280, 720}) {
    if (!start(name, password, size)) return false;
    auto& entry = rsys().localSettings.ctrl[json::toStd(conn->identity().macaddr)].as_object();
    entry["model"] = "cedar";
    main = new MainPage(boost::json::object{});
    root->setScreen(main);
    settle();
    tapTab(QStringLiteral("report"));
    // Generous bounds: a loaded machine may take seconds to get there.
    (void)QTest::qWaitFor([this] { return page() != nullptr; }, 20000);
    // The page takes the report day from the mailing settings it asks for once.
    (void)QTest::qWaitFor([this] { return json::getInt(manager(), "rep_asked").value_or(0) >= 1; }, 20000);
    QTest::qWait(100);
    settle();
    return page() != nullptr;
  }

  void tapTab(const QString& key) {
    ZelmoNavigationBar* bar = main->navigationBar();
    if (!bar) return;
    for (NavItemButton* b : bar->buttons())
      if (b->item().key == key) QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    settle();
  }

  ErrorReportMsmPage* page() const { return qobject_cast<ErrorReportMsmPage*>(main->tabPage()); }
  ErrorReportMsmPageProvs& provs() const { return *main->errorReportProvs(); }

  boost::json::object& manager() { return model().section("msm"); }
  boost::json::object& controller(const char* mac) { return manager()["controllers"].as_object()[mac].as_object(); }
  QString repSetting() { return json::writeQ(manager()["rep_setting"]); }

  // Presses "refresh" and waits until the load it started has ended. A load already running
  // (the one a period change queues) ends first and the button follows it a turn later, so the
  // press is not lost on a disabled button; the count of loads tells the pressed load from an
  // earlier one that ended.
  void refresh() {
    settle();
    auto* button = visibleChild<QAbstractButton>(page(), "msmReportRefresh");
    if (!button) return;
    waitUntil([&] { return !provs().loading.value() && button->isEnabled(); });
    const quint64 before = page()->loadTurns();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    waitUntil([&] { return page()->loadTurns() > before && provs().loaded && !provs().loading.value(); });
    settle();
  }

  MainPage* main = nullptr;
};

}  // namespace zelmo::test
