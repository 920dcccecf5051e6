#pragma once
// The controller's event history of a day or a range of days: day steps, the first and the
// last day's fields, the order toggle, the filter sheet (type, action, target, operator), the
// records as a painted list and the CSV file of the records shown.
#include <QDate>
#include <QHash>
#include <QTimer>
#include <optional>
#include <QPointer>
#include <QStringList>
#include <boost/json.hpp>

#include "ZelmoLib/observable.h"
#include "ZelmoLib/reports/csv_file.h"
#include "ZelmoLib/selection_map.h"
#include "ZelmoWidget/history/history_filter.h"
#include "ZelmoWidget/history/history_record.h"
#include "ZelmoLib/latest_task.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "app_export.h"

namespace zelmo {

class HistoryListView;

class ZELMO_EXPORT HistoryPage : public ZelmoPage {
  Q_OBJECT
 public:
  enum class Load { Running, Failed, Done };

  explicit HistoryPage(QWidget* parent = nullptr);

  Observable<bool> reverseOrder{true};
  // The first day shown, and the last (the same day for one day). A new first day shows that
  // day alone where one day was shown; of a range of days it keeps the last day, which is
  // moved only where it would come before the first day or more than kMaxDays days after it.
  // The last day runs from the first up to today. While the days
  // reach today, the records of today are read again as the controller reports changes.
  Observable<QDate> dateProvider;
  Observable<QDate> lastDateProvider;
  static constexpr int kMaxDays = 31;
  QDate selectedDate;
  Observable<int> load{int(Load::Running)};
  // The chosen days' records as the controller sent them, day after day.
  boost::json::array historyData;
  HistoryFilters filters;

  // One group of the filter sheet: the holder its list writes, the last written selection,
  // the values offered by the day's records.
  struct Group {
    Observable<SelectionMap> provider;
    SelectionMap selection;
    boost::json::object options;
  };
  Group typeGroup, actionGroup, targetGroup, operatorGroup;

  void getFilterData(const boost::json::array& records);
  static QString checkPointName(const QString& id);
  ExpandFilterTile* _expandType();
  ExpandFilterTile* _expandAction();
  ExpandFilterTile* _expandTarget();
  ExpandFilterTile* _expandOperator();
  void onTypeSelection(const SelectionMap& selection);
  void onActionSelection(const SelectionMap& selection);
  void onTargetSelection(const SelectionMap& selection);
  void onOperatorSelection(const SelectionMap& selection);

  // The filter sheet; gives its content (for tests).
  QWidget* openFilterSheet();
  // Shows the records of `pointId` on `day` (the way from an alert to its point's history).
  void showTarget(const QString& pointId, const QDate& day);
  // Moves the days shown by `days` (the first and the last day alike), never past today.
  void stepDay(int days);
  // What the filters keep, in words ("" when they keep everything); and the way to
  // show every record again.
  QString filterSummary() const;
  void clearFilters();
  // The name of what a record is about: a point's, or a program's or scene's for the runs of
  // a function; the identifier where none is known.
  QString targetName(const boost::json::array& record) const;
  // Shows a day's records as if they had just arrived.
  void showDay(boost::json::array records);
  HistoryListView* listView() const { return m_list; }
  // The records shown (filters and order applied) as the rows of the CSV file: time, type,
  // event, detail, target, operator, under a heading row; and the file's name.
  CsvRows csvRows() const;
  QString csvFileName() const;
  // The CSV button: saves the records shown into the downloads folder and says where.
  QCoro::Task<void> exportCsv();

 protected:
  QWidget* build() override;

 private:
  QCoro::Task<void> loadDays(QDate first, QDate last);
  QCoro::Task<void> readToday();
  QCoro::Task<void> readProgramNames();
  void setDays(QDate first, QDate last);
  void reload();
  ExpandFilterTile* filterTile(const char* titleKey, Group& group, QStringList HistoryFilters::*filter);
  void listArea(KeyedRegion& r);

  Observable<int> m_filterVersion{0};
  QPointer<HistoryListView> m_list;
  LatestTask m_loads;
  // Set while both days change at once: one load for the two.
  bool m_settingDays = false;
  // Where today's records begin in historyData, when the days shown reach today.
  std::optional<std::size_t> m_todayFrom;
  QTimer* m_liveRead = nullptr;
  // Program names by "family|id" (interlock, em_stop, schedule), read for the first CSV file.
  QHash<QString, QString> m_programNames;
  bool m_namesRead = false;
};

}  // namespace zelmo
