/*
 * Lays out chart texts by their measured size and gives widgets the chart role. Marking a widget
 * sets a property on it; an accessibility factory, installed once per process, looks for that
 * property when Qt asks for an interface.
 */
#include "ZelmoWidget/charts/chart_text.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo::charts {

namespace {

const char* const kChartProperty = "zelmoChart";

QAccessibleInterface* chartAccessible(const QString&, QObject* object) {
  if (object && object->isWidgetType() && object->property(kChartProperty).toBool())
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Chart);
  // Null lets Qt go on to its other factories, so unmarked widgets keep their usual role.
  return nullptr;
}

}  // namespace

QFont chartFont(int pixelSize) { return TextStyle{pixelSize, 400}.font(); }

void drawTextBox(QPainter& p, QPointF topLeft, double minWidth, const QString& text, const QFont& font,
                 const QColor& color, bool centred, bool oneLine) {
  const QString shown = oneLine ? text.section(QLatin1Char('\n'), 0, 0) : text;
  const QFontMetricsF fm(font);
  double width = 0;
  const QStringList lines = shown.split(QLatin1Char('\n'));
  for (const QString& line : lines) width = std::max(width, fm.horizontalAdvance(line));
  // The top-left corner stays fixed, so a line wider than minWidth widens the box to the right.
  const QRectF box(topLeft, QSizeF(std::max(minWidth, width), fm.lineSpacing() * lines.size() + 1));
  p.setFont(font);
  p.setPen(color);
  p.drawText(box, (centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop, shown);
}

void markAsChart(QWidget* w) {
  static const bool installed = [] {
    QAccessible::installFactory(chartAccessible);
    return true;
  }();
  Q_UNUSED(installed);
  w->setProperty(kChartProperty, true);
}

}  // namespace zelmo::charts
