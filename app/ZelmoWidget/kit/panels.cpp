/*
 * Draws the kit's panels: soft-shaded frames, round faces, sunken icon wells and the empty-screen
 * column. A frame paints its own face, but its shades reach past its bounds, so an ancestor paints
 * them. The frame registers with a `ShadeHost` on each ancestor up to a stopping point, and at
 * paint time the ancestor that `shadeHost` picks draws the shades after its own content and before
 * its children. Because the shades lie on another widget, a frame that moves, resizes, shows or
 * hides must ask that widget to repaint. `FrameCircle` instead keeps room inside itself and paints
 * its shades directly.
 */
#include "ZelmoWidget/kit/panels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <cmath>
#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>

#include "ZelmoLib/words/display_locale.h"
#include "ZelmoWidget/kit/navigator.h"
#include <QAbstractScrollArea>

#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoWidget/kit/shadow_cache.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

// ---- WindowWidthShare --------------------------------------------------------------------

int WindowWidthShare::shareWidth() const {
  // An explicit width wins over the share. Otherwise the share is cut to whole pixels: 0.9 of a
  // 411 wide window gives 369.
  if (m_explicit) return *m_explicit;
  const Navigator* nav = Navigator::of(this);
  const int w = nav ? nav->windowSize().value().width() : window()->width();
  return qMax(0, int(w * m_share));
}

void WindowWidthShare::showEvent(QShowEvent*) {
  // The navigator is looked up through the ancestors, so this waits until the widget shows.
  // `m_watching` keeps a later show from connecting twice; when no navigator was found it stays
  // false and the next show tries again.
  if (m_watching || m_explicit) return;
  if (Navigator* nav = Navigator::of(this)) {
    m_watching = true;
    connect(&nav->windowSize(), &ObservableBase::changed, this, [this] { updateGeometry(); });
  }
  updateGeometry();
}

// ---- Frame -------------------------------------------------------------------------------

QColor Frame::lightShadeOf(const QColor& c) {
  // Channels are capped at 255, which 240 would pass at about 276. The alpha of `c` is not carried
  // over, so the shade is opaque.
  auto up = [](int v) { return qMin(255, int(v * 1.15)); };
  return QColor(up(c.red()), up(c.green()), up(c.blue()));
}

QColor Frame::darkShadeOf(const QColor& c) {
  auto down = [](int v) { return int(v / 1.35); };
  return QColor(down(c.red()), down(c.green()), down(c.blue()));
}

namespace {

// Paints the shades of the frames in a widget after the widget's own drawing.
// Where `area` is painted, a face casts the shade that its part reaching past the area by
// twice the shade's reach and its corner casts: only that part's shade is worked out, not
// the shade of a face of hundreds of thousands of pixels (a panel holding a list of every
// point of a site).
QRectF shadedPart(const QRectF& face, const QRect& area, double reach) {
  // With a reach of 5 the margin is 18, so for an area 40 high a very tall face is cut to at most
  // 76. The cut edges lie too far outside the area for their shade to show in it.
  const double past = 2 * reach + 8;
  return face.intersected(QRectF(area).adjusted(-past, -past, past, past));
}

// One per widget, owned by it, filtering its paint events. Frames are held by `QPointer`, so a
// deleted frame turns null here instead of dangling.
class ShadeHost : public QObject {
 public:
  static ShadeHost* of(QWidget* parent) {
    // The class has no meta-object of its own, so the type alone would match other child objects;
    // the name picks out the host.
    auto* host = parent->findChild<ShadeHost*>(QStringLiteral("zelmoShadeHost"), Qt::FindDirectChildrenOnly);
    return host ? host : new ShadeHost(parent);
  }
  void add(Frame* f) {
    if (!m_frames.contains(f)) m_frames << f;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // `m_painting` lets through the event that is sent again below; without it the filter would
    // call itself without end.
    if (event->type() != QEvent::Paint || m_painting || watched != parent()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    const QRect area = static_cast<QPaintEvent*>(event)->rect();
    std::vector<std::pair<Frame*, QRectF>> faces;
    // Deleted frames go first, as the loop uses each pointer unchecked.
    m_frames.removeAll(nullptr);
    for (const auto& f : m_frames) {
      // A frame is registered with several ancestors, and possibly with former ones; this check
      // leaves its shades to a single widget, so they are not painted twice.
      if (!f->isVisible() || f->shadeHost() != widget) continue;
      const QPoint at = f->mapTo(widget, QPoint(0, 0));
      // `shadeRect` is in the coordinates of the frame's parent. For a frame at (10, 10) in a
      // parent at (0, 50) of this widget, `at` is (10, 60) and the shift is (0, 50).
      if (f->shadeRect().translated(at - f->pos()).intersects(area))
        faces.emplace_back(f.data(), QRectF(f->faceRect()).translated(at));
    }
    if (faces.empty()) return false;
    // The widget draws itself first; the shades go on top of that, under the frames.
    m_painting = true;
    QCoreApplication::sendEvent(widget, event);
    m_painting = false;
    QPainter p(widget);
    p.setRenderHint(QPainter::Antialiasing);
    for (const auto& [f, face] : faces) f->paintShades(p, shadedPart(face, area, ShadowCache::reach(f->shades())));
    // The widget has already drawn itself through the event sent above, so the original must not
    // reach it too.
    return true;
  }

 private:
  explicit ShadeHost(QWidget* parent) : QObject(parent) {
    setObjectName(QStringLiteral("zelmoShadeHost"));
    parent->installEventFilter(this);
  }
  QList<QPointer<Frame>> m_frames;
  bool m_painting = false;
};

}  // namespace

Frame::Frame(const QList<QWidget*>& children, FrameOptions options, QWidget* parent)
    : WindowWidthShare(0.9, parent),
      m_options(options),
      m_light(lightShadeOf(options.color)),
      m_dark(darkShadeOf(options.color)),
      m_column(new QVBoxLayout(this)) {
  setExplicitWidth(options.width);
  // The margin lies outside the painted face, the padding between the face and the children; the
  // column has to keep clear of both.
  m_column->setContentsMargins(options.margin + options.padding);
  m_column->setSpacing(0);
  for (QWidget* c : children)
    if (c) m_column->addWidget(c);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  attachToParent();
}

QRect Frame::faceRect() const { return rect().marginsRemoved(m_options.margin); }

void Frame::setWidth(std::optional<int> width) {
  if (m_options.width == width) return;
  m_options.width = width;
  setExplicitWidth(width);
  updateGeometry();
}

QSize Frame::sizeHint() const {
  const QMargins& m = m_options.margin;
  const int w = shareWidth() + m.left() + m.right();
  // The height is asked for the width with margins, because the column's own contents margins take
  // them off again: a share of 300 with 10 on either side asks for 320.
  const int h = m_column->hasHeightForWidth() ? m_column->heightForWidth(w) : QWidget::sizeHint().height();
  return {w, h};
}

QSize Frame::minimumSizeHint() const {
  const QSize base = QWidget::minimumSizeHint();
  // Wide content must not push the minimum width above the width the frame asks for.
  return {qMin(base.width(), sizeHint().width()), base.height()};
}

std::vector<BoxShadow> Frame::shades() const {
  // A raised frame is dark to the lower right and light to the upper left; a concave one swaps the
  // two sides, which makes it look sunk.
  if (!m_options.concave) return {{m_dark, {1, 1}, 3, 1}, {m_light, {-2, -2}, 1, 1}};
  return {{m_light, {2, 3}, 0.1, 0.25}, {m_dark, {-2, -2}, 0.1, 0.25}};
}

void Frame::paintShades(QPainter& p, const QRectF& face) const { ShadowCache::paint(p, face, 5, shades()); }

QRect Frame::shadeRect() const {
  // Rounded up, so that a reach of 4.2 keeps 5 pixels and the outermost shade is not left out of a
  // repaint.
  const int reach = int(std::ceil(ShadowCache::reach(shades())));
  return faceRect().translated(pos()).adjusted(-reach, -reach, reach, reach);
}

namespace {
// The shades stop at a window, a navigator entry and the content of a scroll view.
bool stopsShades(const QWidget* w) {
  if (w->isWindow() || qobject_cast<const Route*>(w)) return true;
  const QWidget* p = w->parentWidget();
  auto* area = p ? qobject_cast<const QAbstractScrollArea*>(p->parentWidget()) : nullptr;
  // A scroll view's content is the child of its viewport; comparing with `viewport()` leaves out
  // widgets that sit elsewhere in the scroll area.
  return area && area->viewport() == p;
}
}  // namespace

QWidget* Frame::shadeHost() const {
  // Climbs to the nearest ancestor that holds the whole shade, moving `r` into each next parent's
  // coordinates. A frame at (0, 0) with a reach of 5 starts at -5 and does not fit its parent; if
  // that parent sits at (20, 20), the shade starts at 15 in the grandparent. A stopping widget is
  // taken even when the shade does not fit. None without a parent.
  QWidget* w = parentWidget();
  QRect r = shadeRect();
  while (w) {
    if (w->rect().contains(r) || stopsShades(w) || !w->parentWidget()) return w;
    r.translate(w->pos());
    w = w->parentWidget();
  }
  return nullptr;
}

void Frame::attachToParent() {
  // Which ancestor paints depends on the geometry at paint time, so all candidates are told.
  // Calling this again is harmless, as `add` ignores a frame it has.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    ShadeHost::of(w)->add(this);
    if (stopsShades(w)) break;
  }
}

// `geometry` is in the parent's coordinates and may be a former place of the frame, so that the
// shade left behind is wiped.
void Frame::updateShade(const QRect& geometry) {
  QWidget* host = shadeHost();
  if (!host) return;
  const int reach = int(std::ceil(ShadowCache::reach(shades())));
  const QPoint at = parentWidget()->mapTo(host, QPoint(0, 0));
  host->update(geometry.marginsRemoved(m_options.margin).adjusted(-reach, -reach, reach, reach).translated(at));
}

bool Frame::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::ParentAboutToChange:
      // Done while the old parent is still set, as afterwards its host could no longer be found
      // from here.
      if (parentWidget()) updateShade(geometry());
      break;
    case QEvent::ParentChange:
      attachToParent();
      break;
    case QEvent::Move:
      // Both the old and the new place need a repaint.
      updateShade(QRect(static_cast<QMoveEvent*>(e)->oldPos(), size()));
      updateShade(geometry());
      break;
    case QEvent::Resize:
      updateShade(QRect(pos(), static_cast<QResizeEvent*>(e)->oldSize()));
      updateShade(geometry());
      break;
    case QEvent::Show:
      // The ancestors are all there by the time the frame shows.
      attachToParent();
      updateShade(geometry());
      break;
    case QEvent::Hide:
      updateShade(geometry());
      break;
    default:
      break;
  }
  return WindowWidthShare::event(e);
}

void Frame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF face = faceRect();
  // Must match the corner radius `paintShades` passes, or the shades would not follow the face's
  // corners.
  constexpr double radius = 5;
  QColor faceColor = m_options.color;
  if (m_options.concave) faceColor.setAlphaF(faceColor.alphaF() * 0.8f);
  p.setPen(Qt::NoPen);
  p.setBrush(faceColor);
  p.drawRoundedRect(face, radius, radius);
}

// ---- FrameCircle -------------------------------------------------------------------------

FrameCircle::FrameCircle(QWidget* child, QMargins margin, QColor color, QWidget* parent)
    : QWidget(parent), m_child(child), m_margin(margin), m_color(color) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  if (child) {
    child->setParent(this);
    // `setParent` hides a widget, so it has to be shown again.
    child->show();
  }
}

QRect FrameCircle::faceRect() const {
  // A margin smaller than `kShadeRoom` gives way to it, since this widget paints its shades within
  // its own bounds.
  const int room = kShadeRoom;
  return QRect(qMax(m_margin.left(), room), qMax(m_margin.top(), room), kFace, kFace);
}

QSize FrameCircle::sizeHint() const {
  const int room = kShadeRoom;
  const QRect f = faceRect();
  // `right()` and `bottom()` name the last pixel inside: a face 40 wide from 10 has `right()` 49,
  // hence the 1 added.
  return {f.right() + 1 + qMax(m_margin.right(), room), f.bottom() + 1 + qMax(m_margin.bottom(), room) + 8};
}

void FrameCircle::resizeEvent(QResizeEvent*) {
  if (!m_child) return;
  const QSize s = m_child->sizeHint().boundedTo(QSize(kFace, kFace)).expandedTo(QSize(1, 1));
  const QRect f = faceRect();
  // `center()` rounds down for an even size: a face 40 wide from 10 gives 29, not 30. With the 1
  // added, a child 20 wide starts at 20 and has 10 on either side.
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
  // For a size of 40 the centre moves by 2 each way, so the upper left rim lies about 22.8 from
  // it, past the radius of 20, and gets the full shade, while the lower right rim at about 17.2
  // barely gets any.
  shade.setColorAt(0.85, QColor(0, 0, 0, 0));
  shade.setColorAt(1.0, QColor(0, 0, 0, 31));
  p.setBrush(shade);
  p.drawEllipse(well);
  // The light crescent: white from exactly the radius of a centre a little left and up.
  QRadialGradient light(c - QPointF(shift, shift), r);
  light.setColorAt(0.0, QColor(255, 255, 255, 0));
  // Two stops this close make a hard edge, and past the radius the gradient goes on in its last
  // colour. The lower right rim, farther than the radius from this centre, thus turns white and
  // the rest stays clear.
  light.setColorAt(0.999, QColor(255, 255, 255, 0));
  light.setColorAt(1.0, QColor(255, 255, 255, 255));
  p.setBrush(light);
  p.drawEllipse(well);
  const QSize s = ZelmoIcons::iconSize(m_asset, -1, m_iconHeight);
  const QPixmap pm = ZelmoIcons::pixmap(m_asset, s, m_iconColor, devicePixelRatioF());
  if (!pm.isNull()) {
    // The pixmap is made for the screen's pixel ratio, so its size in logical pixels is what
    // centres it.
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
  col->setSpacing(ZelmoMetrics::gapMedium);
  auto* icon = ZelmoIcons::icon(asset, {.color = ZelmoColors::active, .width = 80});
  icon->setObjectName(QStringLiteral("emptyIcon"));
  col->addWidget(icon, 0, Qt::AlignHCenter);
  auto* title =
      ZelmoStyle::text(displayLocale().getWord(titleKey), ZelmoStyle::title, ZelmoColors::fontBlack, Qt::AlignCenter);
  title->setObjectName(QStringLiteral("emptyTitle"));
  title->setWordWrap(true);
  col->addWidget(title);
  // With no message key the label is still made, only empty, so it can be found by its name either
  // way.
  auto* message = ZelmoStyle::text(messageKey.isEmpty() ? QString() : displayLocale().getWord(messageKey),
                                   ZelmoStyle::std, ZelmoColors::fontGray, Qt::AlignCenter);
  message->setObjectName(QStringLiteral("emptyMessage"));
  message->setWordWrap(true);
  col->addWidget(message);
}

QSize EmptyScreen::sizeHint() const {
  const int w = shareWidth();
  // The labels wrap, so the height follows from the width.
  const int h = layout()->hasHeightForWidth() ? layout()->heightForWidth(w) : QWidget::sizeHint().height();
  return {w, h};
}

QLabel* reReadFailedNotice() {
  auto* l = ZelmoStyle::text(displayLocale().getWord(QStringLiteral("reread_failed")), ZelmoStyle::std,
                             ZelmoColors::alert, Qt::AlignCenter);
  // The label has no parent yet; whoever calls this places it and so takes ownership.
  l->setObjectName(QStringLiteral("reReadFailed"));
  l->setWordWrap(true);
  l->setContentsMargins(ZelmoMetrics::textInset, ZelmoMetrics::rowSpacing, ZelmoMetrics::textInset,
                        ZelmoMetrics::rowSpacing);
  return l;
}

QWidget* centredRow(QWidget* w) {
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  // The alignment keeps `w` at its own preferred width instead of stretching it over the row. The
  // layout makes `w` a child of the row, which then deletes it.
  line->addWidget(w, 0, Qt::AlignHCenter);
  return row;
}

QScrollArea* verticalScrollArea(const QString& objectName) { return scrollArea(objectName, Qt::Vertical); }

}  // namespace zelmo
