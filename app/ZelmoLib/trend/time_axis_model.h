#pragma once
// The trend graph page's data side: the controller's trend points sorted into tabs, each
// tab's candidates and selection (stored per controller), the period and span holders, the
// trend data load that follows them (only the newest load is shown), the series of the
// shown data and its CSV export.
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/observable.h"
#include "ZelmoLib/selection_map.h"
#include "ZelmoLib/reports/csv_file.h"
#include "ZelmoLib/reports/newest_load.h"
#include "ZelmoLib/reports/series_data.h"
#include "ZelmoLib/trend/trend_series.h"
#include "app_export.h"

namespace zelmo {

class LocalSettings;

// The state of the newest trend data load.
struct TrendLoad {
  enum class State { NotLoaded, Loading, Done, Failed };
  State state = State::NotLoaded;
  // Done: the trend data map (empty when the controller gave nothing).
  std::shared_ptr<const boost::json::object> data;
  quint64 generation = 0;
  bool operator==(const TrendLoad& o) const { return state == o.state && generation == o.generation; }
};

class ZELMO_MODEL_EXPORT TimeAxisModel : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMaxSeriesChoice = 4;

  // `controller`: the connection the chart reads from, held weakly since a new login replaces
  // it; `preferences`: where the chosen series are kept. `trendPointList`: [point id,
  // attribute] pairs as `getPointListTrend` gives them; `now` the moment of construction (the
  // period starts on the day before, at 00:00).
  TimeAxisModel(std::weak_ptr<ZelmoController> controller, LocalSettings& preferences,
                const boost::json::array& trendPointList, const QDateTime& now = QDateTime::currentDateTime(),
                QObject* parent = nullptr);
  ~TimeAxisModel() override;

  QStringList trendPointIds;
  // Tabs with at least one candidate, in tab order; fixed for the model's life.
  QStringList tabKeys;

  Observable<QStringList>& candidates(const QString& tab);
  Observable<QStringList>& selection(const QString& tab);

  Observable<int> tabIndexProvider{0};
  Observable<QString> rangeKeyProvider{QStringLiteral("48")};
  Observable<QDate> startDateProvider;
  Observable<QString> startHourProvider{QStringLiteral("00:00")};
  Observable<SelectionMap> selectionMapProvider;
  Observable<TrendLoad> trendDataProvider;

  int rangeHours = 48;
  QString currentTab;
  QDateTime startTime;
  QDateTime endTime;
  // The series of the shown data; emptied when an empty result is shown.
  SeriesList series;
  // The last non-empty trend data map and the first day of its period.
  boost::json::object lastTrendData;
  QDate lastTrendDay;

  // The first load; afterwards every change of a watched holder loads again (once per
  // event-loop turn). Nothing is requested before.
  void start();

  // Range key -> label, in menu order.
  static std::vector<std::pair<QString, QString>> rangeOptions();

  // The series choice of one tab: fills `selectionMapProvider` with the candidates and their
  // ticks. `commitChoice` then applies the ticks: more than four are refused (false, nothing
  // stored); otherwise the list is stored for the tab and becomes its selection, which loads
  // again, also when nothing changed.
  struct ChoiceItem {
    QString id;
    QString label;  // the point's name, or its id when it has none
    QString icon;   // the point's "icon" value
    bool selected = false;
  };
  std::vector<ChoiceItem> openChoice(const QString& tab);
  QCoro::Task<bool> commitChoice(QString tab);

  // The CSV of `lastTrendData` up to `now`: none ("nodata") when no series is shown or
  // the period lies wholly after `now`.
  struct CsvExport {
    CsvRows rows;
    QString fileName;
  };
  std::optional<CsvExport> csvExport(const QDateTime& now = QDateTime::currentDateTime()) const;

  // Context of names, words and conversions; tests replace it.
  trend::TrendContext context;

 private:
  std::weak_ptr<ZelmoController> m_controller;
  LocalSettings& m_preferences;
  struct TabLists {
    Observable<QStringList> candidates;
    Observable<QStringList> selection;
  };
  QCoro::Task<void> load(LatestTask::Turn turn);
  // Shows the result of the latest load, `number`.
  void finish(quint64 number, std::optional<boost::json::object> data);

  std::map<QString, std::unique_ptr<TabLists>> m_tabs;
  NewestLoad m_loads;
};

}  // namespace zelmo
