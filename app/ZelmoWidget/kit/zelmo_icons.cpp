/*
 * Renders SVG resources to pixmaps, in their own or one given colour, and shows them centred in
 * fixed-size widgets. A paint looks in the shared pixmap cache first and on a miss draws from the
 * parsed SVG, which is kept apart, so an evicted pixmap costs a redraw but no new parse. The size
 * and existence lookups use the same parsed SVGs. That store is a static without a lock, so calls
 * belong on the GUI thread.
 */
#include "ZelmoWidget/kit/zelmo_icons.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <memory>

#include "ZelmoLib/logging.h"

namespace zelmo {

namespace {

// One parsed renderer per asset for the life of the process; a missing asset is
// remembered as null so it is reported once.
QSvgRenderer* renderer(const QString& asset) {
  static QHash<QString, std::shared_ptr<QSvgRenderer>> cache;
  auto it = cache.find(asset);
  if (it == cache.end()) {
    std::shared_ptr<QSvgRenderer> r;
    const QString path = QStringLiteral(":/") + asset;
    if (QFile::exists(path)) {
      r = std::make_shared<QSvgRenderer>(path);
      // A file that exists but does not parse is stored as null, just like a missing one.
      if (!r->isValid()) r.reset();
    }
    if (!r) qCWarning(lcUi) << "icon asset missing or unreadable:" << asset;
    it = cache.insert(asset, r);
  }
  return it->get();
}

}  // namespace

IconView::IconView(const QString& asset, QSize size, QColor color, QWidget* parent)
    : QWidget(parent), m_asset(asset), m_size(size), m_color(color) {
  setFixedSize(size);
  setAttribute(Qt::WA_TranslucentBackground);
}

void IconView::setAsset(const QString& asset) {
  if (asset == m_asset) return;
  m_asset = asset;
  update();
}

void IconView::setColor(const QColor& color) {
  if (color == m_color) return;
  m_color = color;
  update();
}

void IconView::paintEvent(QPaintEvent*) {
  const QPixmap pm = ZelmoIcons::pixmap(m_asset, m_size, m_color, devicePixelRatioF());
  if (pm.isNull()) return;
  QPainter p(this);
  const QSizeF logical = pm.deviceIndependentSize();
  p.drawPixmap(QPointF((width() - logical.width()) / 2.0, (height() - logical.height()) / 2.0), pm);
}

QSize ZelmoIcons::iconSize(const QString& asset, int width, int height) {
  if (width > 0 && height > 0) return {width, height};
  QSizeF own(24, 24);
  if (auto* r = renderer(asset)) {
    const QSizeF d = r->defaultSize();
    if (d.width() > 0 && d.height() > 0) own = d;
  }
  // A drawing of 48 by 24 asked for at width 20 comes out 10 high; the floor of 1 keeps a very
  // flat one from vanishing.
  if (width > 0) return {width, qMax(1, qRound(width * own.height() / own.width()))};
  if (height > 0) return {qMax(1, qRound(height * own.width() / own.height())), height};
  return own.toSize();
}

IconView* ZelmoIcons::icon(const QString& asset, const Options& options) {
  // No parent is set, so the caller owns the widget until it is given one.
  return new IconView(asset, iconSize(asset, options.width, options.height), options.color);
}

bool ZelmoIcons::exists(const QString& asset) { return renderer(asset) != nullptr; }

QPixmap ZelmoIcons::pixmap(const QString& asset, QSize size, const QColor& color, qreal dpr) {
  if (size.isEmpty()) return {};
  const QString key = QStringLiteral("zi|%1|%2x%3|%4|%5")
                          .arg(asset)
                          .arg(size.width())
                          .arg(size.height())
                          .arg(color.isValid() ? QString::number(color.rgba(), 16) : QStringLiteral("-"))
                          .arg(dpr);
  QPixmap pm;
  if (QPixmapCache::find(key, &pm)) return pm;
  QSvgRenderer* r = renderer(asset);
  if (!r) return {};
  // Fit the drawing into the box, keeping its aspect ratio.
  QSizeF own = r->defaultSize();
  if (own.isEmpty()) own = QSizeF(size);
  // A 48 by 24 drawing in a 24 by 24 box becomes 24 by 12, which is 48 by 24 device pixels at
  // ratio 2.
  const QSizeF target = own.scaled(QSizeF(size), Qt::KeepAspectRatio);
  QImage img((target * dpr).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  {
    // The inner block ends the painter before the image is moved from.
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    r->render(&p, QRectF(QPointF(0, 0), img.size()));
    if (color.isValid()) {
      // Keeps the drawing's alpha and replaces its colour, so smoothed edges survive.
      p.setCompositionMode(QPainter::CompositionMode_SourceIn);
      p.fillRect(img.rect(), color);
    }
  }
  pm = QPixmap::fromImage(std::move(img));
  // Set before caching, because paintEvent centres by the logical size, which depends on this
  // ratio.
  pm.setDevicePixelRatio(dpr);
  QPixmapCache::insert(key, pm);
  return pm;
}

}  // namespace zelmo
