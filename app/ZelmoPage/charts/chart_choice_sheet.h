#pragma once
// The choice sheet of the chart pages (series of the trend graph, meters of the energy
// page): a bottom sheet of half the window's height titled with a word, holding one
// tickable row per entry. Closing it, however, hands back every entry's tick.
#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app_export.h"

namespace zelmo::chartpages {

struct ChoiceEntry {
  QString id;
  QString label;
  // The point's "icon" value; the question-mark icon when the point icon map lacks it.
  QString pointIcon;
  bool selected = false;
};

using Ticks = std::vector<std::pair<QString, bool>>;

// Completes when the sheet closes, with the ticks in entry order. `maxTicks` (0: any number)
// stops the ticking at that many, and `limitWord` says the limit beside the list.
ZELMO_EXPORT QCoro::Task<Ticks> openChoiceSheet(QWidget* context, QString titleWord, std::vector<ChoiceEntry> entries,
                                                int maxTicks = 0, QString limitWord = {});

// The asset of a point's icon value ("assets/icons/question.svg" when it has none).
ZELMO_EXPORT QString pointIconAsset(const QString& iconValue);

}  // namespace zelmo::chartpages
