#pragma once
// Series builders, image helpers and table readers shared by the chart tests and the gallery.
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <cmath>
#include <functional>
#include <optional>

#include "ZelmoWidget/charts/chart_series.h"

namespace zelmo::test {

inline QString stamp(const QDateTime& t) { return t.toString(QStringLiteral("yyyyMMddHHmm")); }

// A time series of `count` points every `minutes` from `start`; `value(i)` none: absent.
inline ChartProperty timeSeries(const QDateTime& start, int count, int minutes,
                                const std::function<std::optional<double>(int)>& value, QColor color,
                                std::optional<QString> name = std::nullopt) {
  ChartProperty s;
  s.color = color;
  s.name = std::move(name);
  s.points.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) s.points.emplace_back(stamp(start.addSecs(qint64(i) * minutes * 60)), value(i));
  return s;
}

// A bar series over labels, NaN meaning absent.
inline ChartProperty barSeries(const QStringList& labels, const std::vector<double>& values, QColor color,
                               std::optional<QString> name = std::nullopt, bool right = false) {
  ChartProperty s;
  s.color = color;
  s.name = std::move(name);
  s.rightAxis = right;
  for (int i = 0; i < labels.size() && i < static_cast<int>(values.size()); ++i) {
    const double v = values[static_cast<std::size_t>(i)];
    s.points.emplace_back(labels[i], std::isnan(v) ? std::nullopt : std::optional<double>(v));
  }
  return s;
}

inline QImage whiteImage(QSize size) {
  QImage img(size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  return img;
}

template <class P>
QImage paintOn(P& painter, QSize size) {
  QImage img = whiteImage(size);
  QPainter p(&img);
  painter.paint(p, QSizeF(size));
  return img;
}

// The four cells of a row of the energy figures table, left to right.
inline QStringList rowTexts(QWidget* row) {
  QStringList out;
  for (int i = 0; i < 4; ++i) out << row->findChild<QLabel*>(QStringLiteral("cell%1").arg(i))->text();
  return out;
}

// Whether the pixel at (x, y) or one next to it is darker than `level` in every channel.
inline bool darkNear(const QImage& img, double x, double y, int level = 200) {
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy) {
      const QColor c = img.pixelColor(int(std::lround(x)) + dx, int(std::lround(y)) + dy);
      if (c.red() < level && c.green() < level && c.blue() < level) return true;
    }
  return false;
}

}  // namespace zelmo::test
