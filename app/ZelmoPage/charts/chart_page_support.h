#pragma once
// Small pieces shared by the chart pages: series of the data side handed to the chart
// controls, a frame-rate throttle for live updates, and the plain controls the pages use
// (one place per kind).
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/observable.h"
#include "ZelmoLib/reports/csv_file.h"
#include "ZelmoLib/reports/series_data.h"
#include "ZelmoWidget/charts/chart_series.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "app_export.h"

class QTableWidget;

namespace zelmo {
class ChartLegendList;
class DateSelector;
class StdIconButton;
}  // namespace zelmo

namespace zelmo::chartpages {

// The data side's series, member for member.
ZELMO_EXPORT ChartSeries toChartSeries(const SeriesList& list);

// Runs its action at most once per frame: at once when the last run is a frame ago, else
// once when the frame is over, however many requests came meanwhile.
class ZELMO_EXPORT FrameThrottle : public QObject {
  Q_OBJECT
 public:
  static constexpr int kFrameMs = 16;
  FrameThrottle(std::function<void()> action, QObject* parent);
  void request();
  int runs() const { return m_runs; }

 private:
  void run();
  std::function<void()> m_action;
  QTimer m_timer;
  bool m_pending = false;
  int m_runs = 0;
};

// A widget that centres `child` in whatever room it is given.
ZELMO_EXPORT QWidget* centred(QWidget* child, int topMargin = 0);

// A label of a word in a text style, its width given by the layout (it never widens it).
ZELMO_EXPORT QLabel* cellLabel(const QString& text, const TextStyle& style, Qt::Alignment align = Qt::AlignCenter);

// The CSV action of a chart page's app bar.
ZELMO_EXPORT StdIconButton* csvAction(std::function<void()> onTap);

// Writes the rows into the downloads folder under `fileName` and tells the outcome in a
// dialog on `page`: the file and its folder, or "failed"; "nodata" without rows.
struct CsvFile {
  CsvRows rows;
  QString fileName;
};
ZELMO_EXPORT QCoro::Task<void> exportCsvFile(QWidget* page, std::optional<CsvFile> csv);

// The figures of a chart as a table under it, named `accessibleName`: a reader that cannot
// see the bars reads the same numbers cell by cell. Read only; one stop of the Tab chain whose
// arrows move from cell to cell, the current cell ringed and kept in sight of the page's
// column, which scrolls it up and down; dragged to scroll sideways.
ZELMO_EXPORT QTableWidget* figuresTable(const QString& objectName, const QString& accessibleName);
// Fills the table: `headers` over the columns, each row's first cell its name and the rest
// its figures (written with a point, shown in the screen's number form, right-aligned); the
// name heads its row for screen readers too. The table grows to show every row.
ZELMO_EXPORT void fillFigures(QTableWidget* table, const QStringList& headers, const QList<QStringList>& rows);

// Now as the chart pages count their days (the clock their day fields open on).
ZELMO_EXPORT QDateTime chartNow();

// The data area of a chart page: a spinner while loading, the empty screen on a failure
// (centred) or an empty reply (100 pixels lower), else the legend above the chart.
class ZELMO_EXPORT ChartDataArea : public QWidget {
 public:
  // `NoValues`: the period was read, and its series hold no value ("no_data_period").
  enum class State { Loading, Failed, Empty, NoValues, Data };
  explicit ChartDataArea(QWidget* chart, QWidget* parent = nullptr);
  void setState(State state);
  ChartLegendList* legend() const { return m_legend; }

 private:
  QWidget* m_spinner;
  QWidget* m_empty;
  QWidget* m_noValues;
  QWidget* m_data;
  ChartLegendList* m_legend;
};

}  // namespace zelmo::chartpages
