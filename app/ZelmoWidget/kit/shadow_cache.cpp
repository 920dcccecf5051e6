#include "ZelmoWidget/kit/shadow_cache.h"

#include <QImage>
#include <QPainterPath>
#include <QPixmapCache>
#include <QtMath>
#include <cmath>

namespace zelmo {

namespace {

// The blur radius of a shadow as a Gaussian sigma (the conversion the UI toolkits use).
double sigmaOf(double blur) { return blur > 0 ? blur * 0.57735 + 0.5 : 0; }

// Three box blurs approximate a Gaussian; applied to one alpha channel in place.
void blurAlpha(QImage& img, double sigma) {
  if (sigma <= 0.0) return;
  const int r = qMax(1, int(std::floor((std::sqrt(4.0 * sigma * sigma + 1.0) - 1.0) / 2.0 + 0.5)));
  const int w = img.width(), h = img.height();
  // The pixels through one pointer: a menu's shade is a window tall, and asking the image for
  // a line at every pixel costs more than the blur.
  uchar* const bits = img.bits();
  const qsizetype stride = img.bytesPerLine();
  std::vector<int> line(static_cast<size_t>(qMax(w, h)));
  auto pass = [&](bool horizontal) {
    const int n = horizontal ? w : h, m = horizontal ? h : w;
    for (int j = 0; j < m; ++j) {
      auto at = [&](int i) -> uchar& { return horizontal ? bits[j * stride + i] : bits[i * stride + j]; };
      for (int i = 0; i < n; ++i) line[static_cast<size_t>(i)] = at(i);
      int sum = 0;
      for (int i = -r; i <= r; ++i) sum += (i >= 0 && i < n) ? line[static_cast<size_t>(i)] : 0;
      for (int i = 0; i < n; ++i) {
        at(i) = uchar(sum / (2 * r + 1));
        const int out = i - r, in = i + r + 1;
        if (out >= 0) sum -= line[static_cast<size_t>(out)];
        if (in < n) sum += line[static_cast<size_t>(in)];
      }
    }
  };
  for (int k = 0; k < 3; ++k) {
    pass(true);
    pass(false);
  }
}

QPixmap render(QSizeF size, double radius, const BoxShadow& s, qreal dpr, double reach) {
  const QSizeF total = size + QSizeF(2 * reach, 2 * reach);
  QImage alpha((total * dpr).toSize(), QImage::Format_Alpha8);
  alpha.fill(0);
  {
    QPainter p(&alpha);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(dpr, dpr);
    QRectF box(QPointF(reach, reach), size);
    box = box.adjusted(-s.spread, -s.spread, s.spread, s.spread).translated(s.offset);
    const double r = qMax(0.0, radius + s.spread);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(box, qMin(r, box.height() / 2), qMin(r, box.height() / 2));
  }
  blurAlpha(alpha, sigmaOf(s.blur) * dpr);
  QImage out(alpha.size(), QImage::Format_ARGB32_Premultiplied);
  out.fill(s.color);
  {
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, alpha);
  }
  QPixmap pm = QPixmap::fromImage(std::move(out));
  pm.setDevicePixelRatio(dpr);
  return pm;
}

}  // namespace

double ShadowCache::reach(const std::vector<BoxShadow>& shadows) {
  double r = 0;
  for (const auto& s : shadows)
    r = qMax(r, std::ceil(3 * sigmaOf(s.blur) + qMax(std::abs(s.offset.x()), std::abs(s.offset.y())) + s.spread + 1));
  return r;
}

namespace {

// Draws the shade of a long box from the shade of a short one: its corners as they are, the
// middle line stretched along each edge (far from the corners the shade across an edge is the
// same all along it), so that a window-tall menu costs the blur of a small box.
void paintStretched(QPainter& painter, const QPixmap& pm, const QRectF& rect, const QSizeF& small, double r) {
  const qreal dpr = pm.devicePixelRatio();
  const QRectF out = rect.adjusted(-r, -r, r, r);
  // Per axis: the first half of the short shade, its middle line (one device pixel) and the
  // rest; the middle line takes what the long box has beyond the short one.
  const auto splits = [dpr](double from, double length, double shortLength, double(&target)[4], double(&source)[4]) {
    const double first = std::floor(shortLength / 2), middle = 1 / dpr, last = shortLength - first - middle;
    source[0] = 0;
    source[1] = first;
    source[2] = first + middle;
    source[3] = shortLength;
    target[0] = from;
    target[1] = from + first;
    target[2] = from + length - last;
    target[3] = from + length;
  };
  double xs[4], sx[4], ys[4], sy[4];
  splits(out.left(), out.width(), small.width() + 2 * r, xs, sx);
  splits(out.top(), out.height(), small.height() + 2 * r, ys, sy);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const QRectF target(QPointF(xs[i], ys[j]), QPointF(xs[i + 1], ys[j + 1]));
      const QRectF source(QPointF(sx[i] * dpr, sy[j] * dpr), QPointF(sx[i + 1] * dpr, sy[j + 1] * dpr));
      if (!target.isEmpty() && !source.isEmpty()) painter.drawPixmap(target, pm, source);
    }
}

}  // namespace

void ShadowCache::paint(QPainter& painter, const QRectF& rect, double radius, const std::vector<BoxShadow>& shadows) {
  if (rect.isEmpty()) return;
  const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const double r = reach(shadows);
  // A box longer than its corners and their shade is drawn from a short one.
  const double core = 2 * std::ceil(r + radius) + 2;
  const bool stretch = rect.width() > core + 2 || rect.height() > core + 2;
  const QSizeF small(stretch ? qMin(rect.width(), core) : rect.width(),
                     stretch ? qMin(rect.height(), core) : rect.height());
  for (const auto& s : shadows) {
    if (s.color.alpha() == 0) continue;
    const QString key = QStringLiteral("zs|%1x%2|%3|%4|%5,%6|%7|%8|%9|%10")
                            .arg(small.width())
                            .arg(small.height())
                            .arg(radius)
                            .arg(s.color.rgba(), 0, 16)
                            .arg(s.offset.x())
                            .arg(s.offset.y())
                            .arg(s.blur)
                            .arg(s.spread)
                            .arg(dpr)
                            .arg(r);
    QPixmap pm;
    if (!QPixmapCache::find(key, &pm)) {
      pm = render(small, radius, s, dpr, r);
      QPixmapCache::insert(key, pm);
    }
    if (stretch)
      paintStretched(painter, pm, rect, small, r);
    else
      painter.drawPixmap(rect.topLeft() - QPointF(r, r), pm);
  }
}

}  // namespace zelmo
