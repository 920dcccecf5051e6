#pragma once
// The pie of the live energy view, on QtCharts: a full disc without legend whose slices
// above 0 carry their share in percent, one decimal, in bold black 12-pixel text. A pie
// whose values are all 0 (or that has none) shows a plain grey disc. New values change the
// slices in place.
#include <QColor>
#include <QString>
#include <QWidget>
#include <vector>

#include "app_export.h"

class QChartView;
class QPieSeries;

namespace zelmo {

struct PieSlice {
  QString name;
  double value = 0;
  QColor color;
  bool operator==(const PieSlice&) const = default;
};

class ZELMO_KIT_EXPORT PieChart : public QWidget {
  Q_OBJECT
 public:
  static constexpr QColor kEmptyColor{0xD4, 0xD8, 0xE0};

  explicit PieChart(QSize size, QWidget* parent = nullptr);

  void setSlices(std::vector<PieSlice> slices);
  void setChartSize(QSize size);
  const std::vector<PieSlice>& slices() const { return m_slices; }

  // What each drawn slice shows: its label ("" when none) and colour, in order; the grey
  // disc is one unlabelled slice.
  struct Drawn {
    QString label;
    QColor color;
    bool labelVisible = false;
  };
  std::vector<Drawn> drawn() const;
  bool showsEmptyDisc() const { return m_empty; }

  // "12.5%": the share of `value` in `sum`, one decimal.
  static QString shareText(double value, double sum);

  QSize sizeHint() const override { return m_size; }

 private:
  void apply();

  QSize m_size;
  QChartView* m_view;
  QPieSeries* m_series;
  std::vector<PieSlice> m_slices;
  bool m_empty = true;
};

}  // namespace zelmo
