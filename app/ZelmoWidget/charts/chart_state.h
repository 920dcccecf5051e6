#pragma once
// The holders every chart on screen shares, reached as `chartState()`, and the one series
// palette of the chart pages.
#include <QColor>
#include <QPointF>
#include <QString>
#include <array>
#include <optional>

#include "ZelmoLib/observable.h"
#include "app_export.h"

namespace zelmo {

using ChartOffset = std::optional<QPointF>;

// A cursor position of exactly (0, 0), or none, means no cursor.
inline bool isChartTap(const ChartOffset& p) { return p && !(p->x() == 0 && p->y() == 0); }

class ZELMO_KIT_EXPORT ChartState {
 public:
  // The highlighted series: its position in the series list, none for no highlight.
  Observable<std::optional<int>> timeChartLegendClickProvider{std::nullopt};
  // The line-chart cursor, in the tapped chart's own coordinates.
  Observable<ChartOffset> lineTimeChartoffsetProvider{QPointF(0, 0)};
  // The `chartId` of the line chart tapped last.
  Observable<QString> updateChartIdProvider{QString()};

  // A legend tap on series `position`: toggles the highlight and removes the cursor.
  void toggleHighlight(int position);
  // Clears the highlight, as the menus do before they open a chart page.
  void clearHighlight() { timeChartLegendClickProvider.set(std::nullopt); }
  // Puts the cursor back to none, as a page does when it builds its chart area afresh.
  void resetCursor() { lineTimeChartoffsetProvider.set(QPointF(0, 0)); }
};

// The one set of holders: there is one cursor and one highlight on screen at a time.
ZELMO_KIT_EXPORT ChartState& chartState();

// The series colours of the chart pages, in order; pages that colour by position take
// colour i modulo the count they use.
struct ZELMO_KIT_EXPORT ChartPalette {
  static constexpr std::array<QColor, 12> colors{
      QColor(0x17, 0x9B, 0xE0), QColor(0xFD, 0x4F, 0x4D), QColor(0x7A, 0xCD, 0x26), QColor(0x8A, 0xB3, 0xF0),
      QColor(0xFD, 0x95, 0x1C), QColor(0x00, 0xD4, 0xA0), QColor(0xE8, 0xC6, 0x18), QColor(0x74, 0x4C, 0xCB),
      QColor(0xAD, 0xB2, 0x68), QColor(0xF1, 0x44, 0x44), QColor(0x13, 0x13, 0x14), QColor(0xE8, 0x4B, 0x4B)};
  // The colour of the totals series of the energy charts.
  static constexpr QColor total{0xCC, 0x00, 0x00};
  // Colour `i` of the first `cycle` colours (all twelve by default), repeating.
  static QColor at(int i, int cycle = 12);
};

}  // namespace zelmo
