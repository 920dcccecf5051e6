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
  // (the bits taken once: each scanLine() of an image asks whether to detach it)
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

void ShadowCache::paint(QPainter& painter, const QRectF& rect, double radius, const std::vector<BoxShadow>& shadows) {
  if (rect.isEmpty()) return;
  const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const double r = reach(shadows);
  for (const auto& s : shadows) {
    if (s.color.alpha() == 0) continue;
    const QString key = QStringLiteral("zs|%1x%2|%3|%4|%5,%6|%7|%8|%9|%10")
                            .arg(rect.width())
                            .arg(rect.height())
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
      pm = render(rect.size(), radius, s, dpr, r);
      QPixmapCache::insert(key, pm);
    }
    painter.drawPixmap(rect.topLeft() - QPointF(r, r), pm);
  }
}

}  // namespace zelmo
