#include "ZelmoWidget/kit/panels.h"

#include <QLabel>
#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>

#include "ZelmoLib/global_access.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoWidget/kit/shadow_cache.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

// ---- WindowWidthShare --------------------------------------------------------------------

int WindowWidthShare::shareWidth() const {
  if (m_explicit) return *m_explicit;
  const Navigator* nav = Navigator::of(this);
  const int w = nav ? nav->windowSize().value().width() : window()->width();
  return qMax(0, int(w * m_share));
}

void WindowWidthShare::showEvent(QShowEvent*) {
  if (m_watching || m_explicit) return;
  if (Navigator* nav = Navigator::of(this)) {
    m_watching = true;
    connect(&nav->windowSize(), &ObservableBase::changed, this, [this] { updateGeometry(); });
  }
  updateGeometry();
}

// ---- Frame -------------------------------------------------------------------------------

QColor Frame::lightShadeOf(const QColor& c) {
  auto up = [](int v) { return qMin(255, int(v * 1.15)); };
  return QColor(up(c.red()), up(c.green()), up(c.blue()));
}

QColor Frame::darkShadeOf(const QColor& c) {
  auto down = [](int v) { return int(v / 1.35); };
  return QColor(down(c.red()), down(c.green()), down(c.blue()));
}

Frame::Frame(const QList<QWidget*>& children, FrameOptions options, QWidget* parent)
    : WindowWidthShare(0.9, parent),
      m_options(options),
      m_light(lightShadeOf(options.color)),
      m_dark(darkShadeOf(options.color)),
      m_column(new QVBoxLayout(this)) {
  setExplicitWidth(options.width);
  m_column->setContentsMargins(outerMargins() + options.padding);
  m_column->setSpacing(0);
  for (QWidget* c : children)
    if (c) m_column->addWidget(c);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QMargins Frame::outerMargins() const {
  const QMargins& m = m_options.margin;
  return {qMax(m.left(), kShadeRoom), qMax(m.top(), kShadeRoom), qMax(m.right(), kShadeRoom),
          qMax(m.bottom(), kShadeRoom)};
}

QRect Frame::faceRect() const { return rect().marginsRemoved(outerMargins()); }

QSize Frame::sizeHint() const {
  const QMargins m = outerMargins();
  const int w = shareWidth() + m.left() + m.right();
  const int h = m_column->hasHeightForWidth() ? m_column->heightForWidth(w) : QWidget::sizeHint().height();
  return {w, h};
}

QSize Frame::minimumSizeHint() const {
  const QSize base = QWidget::minimumSizeHint();
  return {qMin(base.width(), sizeHint().width()), base.height()};
}

void Frame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF face = faceRect();
  constexpr double radius = 5;
  if (!m_options.concave) {
    ShadowCache::paint(p, face, radius, {{m_dark, {1, 1}, 3, 1}, {m_light, {-2, -2}, 1, 1}});
    p.setPen(Qt::NoPen);
    p.setBrush(m_options.color);
  } else {
    ShadowCache::paint(p, face, radius, {{m_light, {2, 3}, 0.1, 0.25}, {m_dark, {-2, -2}, 0.1, 0.25}});
    QColor faceColor = m_options.color;
    faceColor.setAlphaF(faceColor.alphaF() * 0.8f);
    p.setPen(Qt::NoPen);
    p.setBrush(faceColor);
  }
  p.drawRoundedRect(face, radius, radius);
}

// ---- FrameCircle -------------------------------------------------------------------------

FrameCircle::FrameCircle(QWidget* child, QMargins margin, QColor color, QWidget* parent)
    : QWidget(parent), m_child(child), m_margin(margin), m_color(color) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  if (child) {
    child->setParent(this);
    child->show();
  }
}

QRect FrameCircle::faceRect() const {
  const int room = Frame::kShadeRoom;
  return QRect(qMax(m_margin.left(), room), qMax(m_margin.top(), room), kFace, kFace);
}

QSize FrameCircle::sizeHint() const {
  const int room = Frame::kShadeRoom;
  const QRect f = faceRect();
  return {f.right() + 1 + qMax(m_margin.right(), room), f.bottom() + 1 + qMax(m_margin.bottom(), room) + 8};
}

void FrameCircle::resizeEvent(QResizeEvent*) {
  if (!m_child) return;
  const QSize s = m_child->sizeHint().boundedTo(QSize(kFace, kFace)).expandedTo(QSize(1, 1));
  const QRect f = faceRect();
  m_child->setGeometry(QRect(f.center().x() - s.width() / 2 + (kFace % 2 == 0 ? 1 : 0),
                             f.center().y() - s.height() / 2 + (kFace % 2 == 0 ? 1 : 0), s.width(), s.height()));
}

void FrameCircle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF face = faceRect();
  ShadowCache::paint(p, face, kFace / 2.0,
                     {{QColor(0, 0, 0, 61), {2, 2}, 3, 1}, {QColor(255, 255, 255), {-2, -2}, 0.5, 1}});
  p.setPen(Qt::NoPen);
  p.setBrush(m_color);
  p.drawEllipse(face);
}

// ---- IndentCircle ------------------------------------------------------------------------

IndentCircle::IndentCircle(const QString& asset, int iconHeight, QColor iconColor, int size, QWidget* parent)
    : QWidget(parent), m_asset(asset), m_iconHeight(iconHeight), m_iconColor(iconColor), m_size(size) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void IndentCircle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF well(8, (height() - m_size) / 2.0, m_size, m_size);
  const QPointF c = well.center();
  const double r = m_size / 2.0;
  const double shift = m_size * 0.05;
  p.setPen(Qt::NoPen);
  // The rim's shade: transparent to 12 % black over the outer 15 % of the radius, centred
  // a little right of and below the middle.
  QRadialGradient shade(c + QPointF(shift, shift), r);
  shade.setColorAt(0.85, QColor(0, 0, 0, 0));
  shade.setColorAt(1.0, QColor(0, 0, 0, 31));
  p.setBrush(shade);
  p.drawEllipse(well);
  // The light crescent: white from exactly the radius of a centre a little left and up.
  QRadialGradient light(c - QPointF(shift, shift), r);
  light.setColorAt(0.0, QColor(255, 255, 255, 0));
  light.setColorAt(0.999, QColor(255, 255, 255, 0));
  light.setColorAt(1.0, QColor(255, 255, 255, 255));
  p.setBrush(light);
  p.drawEllipse(well);
  const QSize s = ZelmoIcons::iconSize(m_asset, -1, m_iconHeight);
  const QPixmap pm = ZelmoIcons::pixmap(m_asset, s, m_iconColor, devicePixelRatioF());
  if (!pm.isNull()) {
    const QSizeF ls = pm.deviceIndependentSize();
    p.drawPixmap(c - QPointF(ls.width() / 2, ls.height() / 2), pm);
  }
}

// ---- EmptyScreen -------------------------------------------------------------------------

EmptyScreen::EmptyScreen(const QString& asset, const QString& titleKey, const QString& messageKey,
                         std::optional<int> width, QWidget* parent)
    : WindowWidthShare(0.8, parent) {
  setExplicitWidth(width);
  // A column as short as its content, wherever it is placed.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(6);
  auto* icon = ZelmoIcons::icon(asset, {.color = ZelmoColors::active, .width = 80});
  icon->setObjectName(QStringLiteral("emptyIcon"));
  col->addWidget(icon, 0, Qt::AlignHCenter);
  auto* title = ZelmoStyle::text(rsys().getWord(titleKey), ZelmoStyle::title, ZelmoColors::fontBlack, Qt::AlignCenter);
  title->setObjectName(QStringLiteral("emptyTitle"));
  title->setWordWrap(true);
  col->addWidget(title);
  auto* message = ZelmoStyle::text(messageKey.isEmpty() ? QString() : rsys().getWord(messageKey), ZelmoStyle::std,
                                   ZelmoColors::fontGray, Qt::AlignCenter);
  message->setObjectName(QStringLiteral("emptyMessage"));
  message->setWordWrap(true);
  col->addWidget(message);
}

QSize EmptyScreen::sizeHint() const {
  const int w = shareWidth();
  const int h = layout()->hasHeightForWidth() ? layout()->heightForWidth(w) : QWidget::sizeHint().height();
  return {w, h};
}

}  // namespace zelmo
