/*
 * Drawing helpers that paint straight onto a caller's painter in logical coordinates and keep no
 * state between calls apart from one cached shadow list. Those that change pen, brush, font or
 * clip restore the painter afterwards, so calls can follow in any order, later ones covering
 * earlier ones. The well ends by drawing its symbol through the icon helper.
 */
#include "ZelmoWidget/equipment/tile_paint.h"

#include <QFontMetricsF>
#include <QRadialGradient>

#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/shadow_cache.h"
#include "ZelmoWidget/kit/text_fit.h"
#include "ZelmoWidget/kit/zelmo_icons.h"

namespace zelmo::tilepaint {

void face(QPainter& p, const QRectF& r, bool pressed) {
  const QColor bg = ZelmoColors::background;
  static const std::vector<BoxShadow> raised = {{Frame::darkShadeOf(bg), {1, 1}, 3, 1},
                                                {Frame::lightShadeOf(bg), {-2, -2}, 1, 1}};
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // A pressed face loses its raised shades and turns slightly darker, which makes it look pushed
  // in.
  if (!pressed) ShadowCache::paint(p, r, 5, raised);
  p.setPen(Qt::NoPen);
  p.setBrush(pressed ? bg.darker(104) : bg);
  p.drawRoundedRect(r, 5, 5);
  p.restore();
}

void well(QPainter& p, QPointF c, double d, const QString& asset, int iconHeight, const QColor& color) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const double r = d / 2, shift = d * 0.05;
  const QRectF box(c - QPointF(r, r), QSizeF(d, d));
  // With d = 40 the radius is 20 and the shift 2. Centred down and to the right, the dark rim
  // shows at the upper left; the light gradient is shifted the other way and shows at the lower
  // right.
  QRadialGradient shade(c + QPointF(shift, shift), r);
  shade.setColorAt(0.85, QColor(0, 0, 0, 0));
  shade.setColorAt(1.0, QColor(0, 0, 0, 31));
  p.setBrush(shade);
  p.drawEllipse(box);
  QRadialGradient light(c - QPointF(shift, shift), r);
  light.setColorAt(0.0, QColor(255, 255, 255, 0));
  light.setColorAt(0.999, QColor(255, 255, 255, 0));
  light.setColorAt(1.0, QColor(255, 255, 255, 255));
  p.setBrush(light);
  p.drawEllipse(box);
  p.restore();
  icon(p, QRectF(c - QPointF(iconHeight / 2.0, iconHeight / 2.0), QSizeF(iconHeight, iconHeight)), asset, color);
}

void icon(QPainter& p, const QRectF& box, const QString& asset, const QColor& color) {
  QSize s = ZelmoIcons::iconSize(asset, -1, int(box.height()));
  if (!s.isValid() || s.width() <= 0) return;
  // Height is fitted first, then width if needed: a 2:1 icon in a 20 by 20 box goes from 40 by 20
  // to 20 by 10.
  if (s.width() > box.width()) s = ZelmoIcons::iconSize(asset, int(box.width()), -1);
  const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  const QPixmap pm = ZelmoIcons::pixmap(asset, s, color, dpr);
  if (pm.isNull()) return;
  p.drawPixmap(QRectF(box.center() - QPointF(s.width() / 2.0, s.height() / 2.0), QSizeF(s)), pm, pm.rect());
}

void text(QPainter& p, const QRectF& box, const QString& s, TextStyle style, const QColor& color, int lines,
          Qt::Alignment align) {
  p.save();
  const QFont f = style.font();
  p.setFont(f);
  p.setPen(color);
  drawLines(p, box, fitLines(s, f, int(box.width()), lines), align & Qt::AlignHorizontal_Mask);
  p.restore();
}

double chips(QPainter& p, QPointF at, double right, const std::vector<Chip>& list) {
  double x = at.x(), h = 0;
  p.save();
  p.setClipRect(QRectF(at.x(), at.y() - 2, right - at.x(), 40));
  for (const Chip& c : list) {
    // A chip that starts before the limit is drawn and cut by the clip; later ones are skipped and
    // do not count towards the height.
    if (x >= right) break;
    x += ChipPainter::paint(p, QPointF(x, at.y()), c);
    h = std::max(h, ChipPainter::size(c).height());
  }
  p.restore();
  return h;
}

}  // namespace zelmo::tilepaint
