#pragma once
// The live energy view of the home page: per energy category or meter the energy of this
// hour, today and this month as three pies (in a wide window), the past
// 24 hours as stacked bars, the totals and the list of entries. It loads the real-time
// data and the report settings once per showing, and again after a reconnection; pushes
// then change the values in place, at most once per frame.
#include <QPointer>
#include <boost/json.hpp>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/connection/outcome.h"
#include "ZelmoPage/charts/rt_energy_view.h"
#include "ZelmoLib/latest_task.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "app_export.h"

namespace zelmo {

class ZelmoController;
class RtEnergyStatus;
class ChartBar;
class PieChart;
namespace chartpages {
class FrameThrottle;
class RtEnergyContent;
}  // namespace chartpages

class ZELMO_EXPORT RealtimeEnergyViewerPage : public ZelmoPage {
  Q_OBJECT
 public:
  // Where the page takes its data; `current()` is the current controller.
  struct Source {
    // Follows its reconnections (none: `status` is asked once).
    QPointer<ZelmoController> controller;
    std::function<std::shared_ptr<RtEnergyStatus>()> status;
    std::function<QCoro::Task<Sent>()> initRtData;
    std::function<QCoro::Task<Outcome<boost::json::object>>()> loadReportSettings;
    // The hour of the controller clock now.
    std::function<int()> currentHour;
    rtenergy::Context context;
    static Source current();
  };

  enum class Stage { Loading, NoData, SettingsLoading, Timeout, ReadFailed, Ready };

  explicit RealtimeEnergyViewerPage(QWidget* parent = nullptr);
  explicit RealtimeEnergyViewerPage(Source source, QWidget* parent = nullptr);
  ~RealtimeEnergyViewerPage() override;

  Stage stage() const { return Stage(m_stage.value()); }
  const rtenergy::View& view() const { return m_view; }
  // How often the shown values were replaced.
  int viewUpdates() const { return m_viewUpdates; }
  // The parts on show (none while they are not).
  ChartBar* hourChart() const;
  std::vector<PieChart*> pies() const;
  QWidget* entryList() const;
  bool isWideLayout() const;

 protected:
  QWidget* build() override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  KeyedRegion* makeRegion();
  QCoro::Task<void> load();
  void followStatus();
  void statusChanged(const StateMap& state);
  void updateView();

  Source m_source;
  Observable<int> m_stage{int(Stage::Loading)};
  Observable<bool> m_hasEntries{false};
  StateMap m_rt;
  boost::json::object m_reportSettings;
  rtenergy::View m_view;
  int m_hour = -1;
  int m_viewUpdates = 0;
  LatestTask m_loads;
  std::shared_ptr<RtEnergyStatus> m_fixedStatus;
  chartpages::FrameThrottle* m_throttle = nullptr;
  QPointer<KeyedRegion> m_region;
  QPointer<chartpages::RtEnergyContent> m_content;
};

}  // namespace zelmo
