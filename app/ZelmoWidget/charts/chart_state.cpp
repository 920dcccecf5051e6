/*
 * Changes the shared highlight and cursor, and picks palette colours by a position that wraps
 * round.
 */
#include "ZelmoWidget/charts/chart_state.h"

#include <algorithm>

namespace zelmo {

void ChartState::toggleHighlight(int position) {
  if (timeChartLegendClickProvider.value() == position)
    timeChartLegendClickProvider.set(std::nullopt);
  else
    timeChartLegendClickProvider.set(position);
  lineTimeChartoffsetProvider.set(std::nullopt);
}

QColor ChartPalette::at(int i, int cycle) {
  const int n = std::clamp(cycle, 1, static_cast<int>(colors.size()));
  // The second modulo brings negative positions back into range: i = -1 with n = 12 gives 11.
  return colors[static_cast<std::size_t>(((i % n) + n) % n)];
}

// The holders live as long as the process.
ChartState& chartState() {
  static ChartState state;
  return state;
}

}  // namespace zelmo
