/*
 * Measures and paints small value chips, and builds the text block that describes a controller.
 * Measuring and painting share the same helpers for font, label and icon size, so a chip fills
 * exactly the box that was reserved for it. A chip with an icon and no value becomes a circle;
 * other chips become a rounded bar with icon and text. ValueIcon wraps one chip as a widget, while
 * other painters can call ChipPainter directly and advance by the width it returns.
 */
#include "ZelmoWidget/equipment/value_icon.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/link/zelmo_app_info.h"
#include "ZelmoLib/words/screen_number.h"
#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace {
constexpr double kIconGap = 2;
constexpr double kPadX = 4;
constexpr double kPadY = 1;
constexpr double kRadius = 8;
constexpr double kCircleEdge = 3;

QFont chipFont() { return ZelmoStyle::value.font(); }

// The name line of the controller card: as wide as its text, inside a strip that scrolls it
// sideways. Where the text runs on past the visible part it ends in "…" at the strip's edge.
class NameLine : public QLabel {
 public:
  explicit NameLine(const QString& text) : QLabel(text) {}

 protected:
  void paintEvent(QPaintEvent* e) override {
    const QWidget* strip = parentWidget();
    // The strip's visible area in the label's own coordinates. For a label 300 wide in a strip of
    // 200 scrolled by 50, it spans 50 to 249. Scrolled fully to the end, its right edge meets the
    // label's and the normal painting is used.
    const QRect shown = strip ? rect() & QRect(mapFrom(strip, QPoint(0, 0)), strip->size()) : rect();
    if (shown.right() >= rect().right()) {
      QLabel::paintEvent(e);
      return;
    }
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(foregroundRole()));
    const QString dots(QChar(0x2026));
    const int dotsWidth = fontMetrics().horizontalAdvance(dots);
    const QRect textRect = contentsRect();
    p.save();
    // The text stops where the dots begin. In that example, with dots 10 wide, the text is clipped
    // after 239 and the dots start at 249 + 1 - 10 = 240. The qMax covers a strip narrower than
    // the dots.
    p.setClipRect(QRect(shown.left(), 0, qMax(0, shown.width() - dotsWidth), height()));
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text());
    p.restore();
    p.drawText(QRect(shown.right() + 1 - dotsWidth, textRect.top(), dotsWidth, textRect.height()),
               Qt::AlignLeft | Qt::AlignVCenter, dots);
  }
};

// The value in the screen's number form with its unit word, as `withUnit` joins them.
QString label(const Chip& c) {
  return withUnit(screenNumber(c.value), c.unit.isEmpty() ? QString() : displayLocale().getWord(c.unit));
}

QSizeF iconBox(const Chip& c) {
  if (c.icon.isEmpty()) return {0, 0};
  const QSize s = ZelmoIcons::iconSize(c.icon, -1, int(std::lround(c.size)));
  // An icon whose size can't be found still takes a square of the wanted size, so the chip keeps
  // its place in the layout.
  return s.isValid() && s.width() > 0 ? QSizeF(s) : QSizeF(c.size, c.size);
}

// The chip without its margin.
QSizeF face(const Chip& c) {
  if (c.value.isEmpty() && !c.icon.isEmpty()) {
    const QSizeF ib = iconBox(c);
    // Dividing the diagonal by the square root of 2 gives back the side of a square icon, and the
    // edge is added on both sides: a 20 by 20 icon gets a circle of 20 + 6 = 26.
    const double d = std::hypot(ib.width(), ib.height()) / 1.4142 + 2 * kCircleEdge;
    return {d, d};
  }
  const QFontMetricsF fm(chipFont());
  const QSizeF ib = iconBox(c);
  const QString text = label(c);
  const double tw = text.isEmpty() ? 0 : fm.horizontalAdvance(text);
  // The gap counts only between an icon and a text. An icon 16 wide and a text 30 wide give 16 + 2
  // + 30 = 48, and 56 with the padding.
  const double w = ib.width() + (ib.width() > 0 && tw > 0 ? kIconGap : 0) + tw;
  const double h = std::max(ib.height(), fm.height());
  return {w + 2 * kPadX, h + 2 * kPadY};
}
}  // namespace

QSizeF ChipPainter::size(const Chip& c) {
  const QSizeF f = face(c);
  return {f.width() + c.margin.left() + c.margin.right(), f.height() + c.margin.top() + c.margin.bottom()};
}

QString ChipPainter::text(const Chip& c) { return label(c); }

QString ChipPainter::spoken(const Chip& c) { return c.spoken.isEmpty() ? label(c) : c.spoken; }

// `at` is the corner of the chip including its margin, and the returned width includes the margin
// too, so a caller can add it to x for the next chip.
double ChipPainter::paint(QPainter& p, QPointF at, const Chip& c) {
  const QSizeF f = face(c);
  const QRectF r(at + QPointF(c.margin.left(), c.margin.top()), f);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  // The same test as in face(): the two must change together, or the shape drawn would not match
  // the size measured.
  if (c.value.isEmpty() && !c.icon.isEmpty()) {
    if (c.background.isValid()) {
      p.setBrush(c.background);
      p.drawEllipse(r);
    }
    const QSizeF ib = iconBox(c);
    const QPixmap pm = ZelmoIcons::pixmap(c.icon, ib.toSize(), c.foreground, dpr);
    p.drawPixmap(QRectF(r.center() - QPointF(ib.width() / 2, ib.height() / 2), ib), pm, pm.rect());
  } else {
    if (c.background.isValid()) {
      p.setBrush(c.background);
      p.drawRoundedRect(r, kRadius, kRadius);
    }
    double x = r.left() + kPadX;
    const QSizeF ib = iconBox(c);
    if (ib.width() > 0) {
      const QPixmap pm = ZelmoIcons::pixmap(c.icon, ib.toSize(), c.foreground, dpr);
      p.drawPixmap(QRectF(QPointF(x, r.center().y() - ib.height() / 2), ib), pm, pm.rect());
      x += ib.width() + kIconGap;
    }
    const QString text = label(c);
    if (!text.isEmpty()) {
      p.setFont(chipFont());
      // Without a valid foreground the text falls back to black.
      p.setPen(c.foreground.isValid() ? c.foreground : ZelmoColors::fontBlack);
      p.drawText(QRectF(x, r.top(), r.right() - x, r.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
  }
  p.restore();
  return size(c).width();
}

ValueIcon::ValueIcon(Chip chip, QWidget* parent) : QWidget(parent), m_chip(std::move(chip)) {
  setAccessibleName(ChipPainter::spoken(m_chip));
  // An icon without words tells the mouse what it means too.
  if (ChipPainter::text(m_chip).isEmpty()) setToolTip(m_chip.spoken);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// toSize rounds to the nearest pixel, so 56.4 would become 56 and cut the chip; the extra pixel
// makes room for the lost fraction.
QSize ValueIcon::sizeHint() const { return ChipPainter::size(m_chip).toSize() + QSize(1, 1); }

void ValueIcon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  ChipPainter::paint(p, {0, 0}, m_chip);
}

ControllerInfo::ControllerInfo(Fields f, QMargins margin, QWidget* parent) : QWidget(parent) {
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(margin);
  col->setSpacing(ZelmoMetrics::gapHairline);
  auto* first = new QHBoxLayout;
  first->setSpacing(20);
  auto* name = new NameLine(f.name);
  // A name that holds markup characters is shown as typed instead of being read as rich text.
  name->setTextFormat(Qt::PlainText);
  ZelmoStyle::apply(name, ZelmoStyle::tileTitle, ZelmoColors::fontBlack);
  name->setObjectName(QStringLiteral("name"));
  // A long name scrolls within its line instead of pushing the model off the card.
  QScrollArea* nameScroll = sidewaysLine(name);
  nameScroll->setObjectName(QStringLiteral("nameScroll"));
  nameScroll->setStyleSheet(QStringLiteral("background: transparent"));
  // Where the text is cut and the dots stand depends on the scroll offset and range, so either
  // change repaints the whole line; otherwise dots drawn earlier could move along with the text.
  connect(nameScroll->horizontalScrollBar(), &QScrollBar::valueChanged, name, qOverload<>(&QWidget::update));
  connect(nameScroll->horizontalScrollBar(), &QScrollBar::rangeChanged, name, qOverload<>(&QWidget::update));
  // The stretch of 1 gives the name the spare width, while the model number keeps its own.
  first->addWidget(nameScroll, 1);
  auto* model = ZelmoStyle::text(ZelmoAppInfo::modelNumber(f.model), ZelmoStyle::message, ZelmoColors::fontGray);
  model->setObjectName(QStringLiteral("model"));
  first->addWidget(model, 0);
  col->addLayout(first);
  auto* version = ZelmoStyle::text(QStringLiteral("Ver.") + f.version, ZelmoStyle::message, ZelmoColors::fontGray);
  version->setObjectName(QStringLiteral("version"));
  col->addWidget(version);
  auto* third = new QHBoxLayout;
  third->setSpacing(25);
  auto* ip = ZelmoStyle::text(f.ipaddr, ZelmoStyle::message, ZelmoColors::fontGray);
  ip->setObjectName(QStringLiteral("ipaddr"));
  third->addWidget(ip);
  third->addWidget(ZelmoStyle::text(f.macaddr, ZelmoStyle::message, ZelmoColors::fontGray));
  third->addStretch(1);
  col->addLayout(third);
  if (!f.url.isEmpty()) {
    // Where the login would go through the cloud: shown before the controller is registered.
    auto* url = ZelmoStyle::text(f.url, ZelmoStyle::message, ZelmoColors::fontGray);
    url->setObjectName(QStringLiteral("url"));
    // Cut at the card's right edge rather than widening it; the host comes first.
    url->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    col->addWidget(url);
  }
  setAccessibleName(f.name);
}

}  // namespace zelmo
