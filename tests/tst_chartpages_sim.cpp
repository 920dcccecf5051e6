// The live energy view end to end against the simulated site: the demo site's meters
// (marked as energy meters) shown after the two loads, and the simulator's "rt_en" pushes
// changing the values in place as the site's clock runs on, also a fast run of them (addresses 127.B.15.80 to 89).
#include "support/test_main.h"
#include <QLabel>
#include <QTest>

#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/words/number_text.h"
#include "ZelmoPage/charts/realtime_energy_viewer_page.h"
#include "ZelmoWidget/charts/chart_bar.h"
#include "fixtures/clocked_site.h"
#include "fixtures/simulated_session.h"
#include "chart_support.h"
#include "frame_support.h"
#include "sim/energy.h"
#include "support/loopback.h"
#include "support/test_support.h"

namespace tst_chartpages_sim {

using namespace zelmo;
namespace bj = boost::json;
using test::rowTexts;
using test::settle;

namespace {

QHostAddress address(int n) { return zelmo::test::loopbackAddress(15, n); }

}  // namespace

class TstChartPagesSim : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void cleanupTestCase();
  void pushesOfTheSimulatedSite();

 private:
  void setClock(const QDateTime& t) { fixtures::ClockedSite::setClock(m_session->model().site(), t); }
  // The row of a real-time record as the site's meters have it now.
  QStringList expected(const char* key) {
    const auto& model = m_session->model();
    const bj::object rt = sim::energy::Energy(model).realTime();
    const bj::object& r = rt.at(key).as_object();
    // The table writes every figure with two decimals.
    const auto two = [&r](const char* k) {
      return QString::fromStdString(fixedText(json::asNumber(r.at(k)).value_or(0), 2));
    };
    return {"Lighting and power", two("hour"), two("day"), two("month")};
  }

  std::unique_ptr<QTemporaryDir> m_env;
  std::unique_ptr<fixtures::SimulatedSession> m_session;
};

void TstChartPagesSim::initTestCase() {
  m_env = fixtures::SimulatedSite::prepareProcess("chartpages-sim", address(80));
  QVERIFY(test::await(displayLocale().stringTable.loadStringTable()));
  // The demo site at a set time, moved on by the test.
  auto content = sim::Simulator::demoSite();
  QVERIFY(content);
  m_session = std::make_unique<fixtures::SimulatedSession>(address(81), std::move(content));
  setClock(QDateTime(QDate(2026, 3, 2), QTime(10, 30)));
  QVERIFY(m_session->logIn());
}

void TstChartPagesSim::cleanupTestCase() { m_session.reset(); }

void TstChartPagesSim::pushesOfTheSimulatedSite() {
  auto root = test::shownRoot({1280, 720});
  auto* page = new RealtimeEnergyViewerPage;
  root->setScreen(page);
  QTRY_COMPARE(page->stage(), RealtimeEnergyViewerPage::Stage::Ready);
  QTRY_VERIFY(page->entryList());
  auto* list = qobject_cast<KeyedRegion*>(page->entryList());
  // The demo's energy categories and its generator, in place of single meters.
  QTRY_COMPARE(list->keys(), QStringList({"100", "101", "energy_generator"}));
  const QPointer<QWidget> row = list->childFor("101");
  const QPointer<ChartBar> chart = page->hourChart();
  QCOMPARE(rowTexts(row), expected("101"));

  // Ten minutes on, one step of the simulation: the meters have counted on.
  const QStringList before = rowTexts(row);
  setClock(m_session->model().now().addSecs(600));
  m_session->site.sim().tick();
  QTRY_COMPARE(rowTexts(row), expected("101"));
  QVERIFY(rowTexts(row) != before);
  QCOMPARE(list->childFor("101"), row.data());
  QCOMPARE(page->hourChart(), chart.data());

  // A fast run of pushes: the page ends on the last values, without making anything anew.
  for (int i = 0; i < 50; ++i) {
    setClock(m_session->model().now().addSecs(60));
    m_session->site.sim().tick();
  }
  QTRY_COMPARE(rowTexts(row), expected("101"));
  QCOMPARE(list->childFor("101"), row.data());
  QCOMPARE(page->hourChart(), chart.data());
  QVERIFY(page->viewUpdates() <= 52);
}

ZELMO_TEST_MAIN(TstChartPagesSim)

}  // namespace tst_chartpages_sim

#include "tst_chartpages_sim.moc"
