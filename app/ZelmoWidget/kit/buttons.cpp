#include "ZelmoWidget/kit/buttons.h"

#include <QPainter>
#include <QPainterPath>

#include "ZelmoLib/global_access.h"
#include "ZelmoWidget/kit/shadow_cache.h"
#include "ZelmoWidget/kit/zelmo_icons.h"

namespace zelmo {

namespace {
const std::vector<BoxShadow>& buttonShadows() {
  static const std::vector<BoxShadow> s = {
      {QColor(0xA3, 0xB1, 0xC6, 150), {2, 2}, 4, 0},
      {QColor(255, 255, 255, 230), {-2, -2}, 4, 0},
  };
  return s;
}
}  // namespace

ZelmoButton::ZelmoButton(const QString& labelKey, Options options, QWidget* parent)
    : QAbstractButton(parent), m_key(labelKey), m_options(std::move(options)) {
  setText(rsys().getWord(labelKey));
  setFont(m_options.labelStyle ? m_options.labelStyle->font() : ZelmoStyle::std.font());
  setCursor(isInert() ? Qt::ArrowCursor : Qt::PointingHandCursor);
  setFocusPolicy(isInert() ? Qt::NoFocus : Qt::StrongFocus);
  if (m_options.callback) connect(this, &QAbstractButton::clicked, this, [this] { m_options.callback(); });
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ZelmoButton::sizeHint() const {
  const QFontMetrics fm(font());
  int w = m_options.width > 0 ? m_options.width
                              : fm.horizontalAdvance(text()) + m_options.padding.left() + m_options.padding.right();
  int h = m_options.height > 0 ? m_options.height : fm.height() + m_options.padding.top() + m_options.padding.bottom();
  return {w + m_options.margin.left() + m_options.margin.right(), h + m_options.margin.top() + m_options.margin.bottom()};
}

QRect ZelmoButton::faceRect() const { return rect().marginsRemoved(m_options.margin); }

bool ZelmoButton::hitButton(const QPoint& pos) const { return !isInert() && faceRect().contains(pos); }

void ZelmoButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF face = faceRect();
  const double radius = qMin(40.0, face.height() / 2);
  const QColor fill = isInert() ? ZelmoColors::inactive : m_options.color;
  if (!isDown()) ShadowCache::paint(p, face, radius, buttonShadows());
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(face, radius, radius);
  if (isDown()) {
    // Pressed: the face sinks, shown by a soft darker tint.
    p.setBrush(QColor(0, 0, 0, 18));
    p.drawRoundedRect(face, radius, radius);
  }
  if (hasFocus()) {
    p.setPen(QPen(ZelmoColors::active, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(face.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
  }
  QColor textColor = ZelmoColors::fontBlack;
  if (m_options.labelStyle && m_options.labelStyle->color.isValid()) textColor = m_options.labelStyle->color;
  if (isInert()) textColor = ZelmoColors::white;
  p.setPen(textColor);
  p.setFont(font());
  const QRectF label = face.marginsRemoved(QMarginsF(m_options.padding));
  p.drawText(label, Qt::AlignCenter, QFontMetrics(font()).elidedText(text(), Qt::ElideRight, int(label.width())));
}

StdIconButton::StdIconButton(const QString& asset, std::function<void()> onTap, Options options, QWidget* parent)
    : QAbstractButton(parent), m_asset(asset), m_options(options) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  if (onTap) connect(this, &QAbstractButton::clicked, this, [fn = std::move(onTap)] { fn(); });
}

StdIconButton::StdIconButton(const QString& asset, std::function<void()> onTap, int size, QColor color)
    : StdIconButton(asset, std::move(onTap), Options{.size = size, .color = color}) {}

QSize StdIconButton::sizeHint() const {
  const auto& o = m_options;
  return {o.size + o.padding.left() + o.padding.right() + o.margin.left() + o.margin.right(),
          o.size + o.padding.top() + o.padding.bottom() + o.margin.top() + o.margin.bottom()};
}

void StdIconButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF inner = QRectF(rect()).marginsRemoved(QMarginsF(m_options.margin));
  if (isDown() || underMouse() || hasFocus()) {
    const double d = qMin(inner.width(), inner.height());
    p.setPen(Qt::NoPen);
    p.setBrush(isDown() ? QColor(255, 255, 255, 200) : QColor(0, 0, 0, 12));
    p.drawEllipse(QRectF(inner.center() - QPointF(d / 2, d / 2), QSizeF(d, d)));
  }
  const QSize s(m_options.size, m_options.size);
  const QPixmap pm = ZelmoIcons::pixmap(m_asset, ZelmoIcons::iconSize(m_asset, s.width(), s.height()),
                                        m_options.color, devicePixelRatioF());
  if (pm.isNull()) return;
  const QSizeF ls = pm.deviceIndependentSize();
  p.drawPixmap(inner.center() - QPointF(ls.width() / 2, ls.height() / 2), pm);
}

}  // namespace zelmo
