/*
 * Provides the widgets and helpers that the shell pages are assembled from: backdrop, logo, icon
 * button, page frame and page replacement. The widgets paint themselves. The logo takes both its
 * layout size and its painted size from sizeHint(), which uses a fixed width or a share of the
 * window width.
 */
#include "ZelmoPage/shell/shell_controls.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include "ZelmoPage/global_access.h"
#include "ZelmoWidget/kit/control_paint.h"
#include "ZelmoWidget/kit/bind.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo::shell {

boost::json::object choiceData(const Choices& choices) {
  boost::json::object data;
  // A pair ("EN", "English") becomes {"EN": {"label": "English"}}. The object keeps insertion
  // order, so the choices stay in their given order; a repeated key keeps its first place and
  // takes the last label.
  for (const auto& [key, label] : choices)
    data[key.toStdString()] = boost::json::object{{"label", label.toStdString()}};
  return data;
}

namespace {

QSvgRenderer& logoRenderer() {
  // Loaded on first use and then shared by all logos, so the asset is parsed once.
  static QSvgRenderer renderer{QString::fromLatin1(Logo::kAsset)};
  return renderer;
}

}  // namespace

// ---- GradientBackdrop ------------------------------------------------------------------

GradientBackdrop::GradientBackdrop(QList<QColor> stops, QWidget* parent) : QWidget(parent), m_stops(std::move(stops)) {}

void GradientBackdrop::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QLinearGradient g(0, 0, 0, height());
  const int n = int(m_stops.size());
  // Spreads the colours evenly from top to bottom: three stops land at 0, 0.5 and 1. A single
  // colour is put at 0, which avoids dividing by zero.
  for (int i = 0; i < n; ++i) g.setColorAt(n == 1 ? 0.0 : double(i) / (n - 1), m_stops[i]);
  p.fillRect(rect(), g);
}

// ---- Logo --------------------------------------------------------------------------------

Logo::Logo(int width, double share, QWidget* parent) : QWidget(parent), m_width(width), m_share(share) {
  setObjectName(QStringLiteral("logo"));
  setAccessibleName(rsys().getWord(QStringLiteral("app_logo")));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

int Logo::currentWidth() const {
  // A positive width is fixed; zero or less selects the share. A window 800 wide with a share of
  // 0.25 gives 200. The lower limit of 1 keeps the size from becoming empty.
  if (m_width > 0) return m_width;
  const QWidget* w = window();
  if (Navigator* nav = Navigator::of(this)) return std::max(1, int(nav->windowSize().value().width() * m_share));
  return std::max(1, int(w->width() * m_share));
}

QSize Logo::sizeHint() const {
  const QSizeF def = logoRenderer().defaultSize();
  const int w = currentWidth();
  // Keeps the proportions of the asset: at width 140, a 400 by 100 drawing becomes 35 high.
  // Without a usable default size the height is a third of the width, here 46.
  const int h = def.width() > 0 ? int(w * def.height() / def.width()) : w / 3;
  return {w, h};
}

bool Logo::event(QEvent* e) {
  // The binding waits for the Show event because the logo may not be under a Navigator yet when it
  // is constructed. A fixed-width logo needs none.
  if (e->type() == QEvent::Show && m_width <= 0) {
    if (Navigator* nav = Navigator::of(this))
      bind(nav->windowSize(), this, [this](const QSize&) {
        setFixedSize(sizeHint());
        updateGeometry();
      });
  }
  return QWidget::event(e);
}

void Logo::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QSize s = sizeHint();
  // Centred at the computed size, so a larger widget does not stretch the logo.
  const QRectF target((width() - s.width()) / 2.0, (height() - s.height()) / 2.0, s.width(), s.height());
  logoRenderer().render(&p, target);
}

// ---- IconTextButton --------------------------------------------------------------------------

IconTextButton::IconTextButton(const QString& asset, const QString& wordKey, int iconWidth, int height, QWidget* parent)
    : QAbstractButton(parent), m_asset(asset), m_iconWidth(iconWidth), m_height(height) {
  setText(rsys().getWord(wordKey));
  setAccessibleName(text());
  // The key, unlike the translated text, is the same in every language.
  setObjectName(wordKey);
  setCursor(Qt::PointingHandCursor);
  setMinimumHeight(height);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize IconTextButton::sizeHint() const {
  const QFontMetrics fm(ZelmoStyle::tileTitle.font());
  // Painting uses 16 before the icon, 12 between icon and text and 8 at the right, 36 in all; 48
  // leaves 12 to spare. An icon of 20 and a text of 100 give 168.
  return {m_iconWidth + fm.horizontalAdvance(text()) + 48, m_height};
}

void IconTextButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (isDown() || underMouse()) {
    p.setPen(Qt::NoPen);
    p.setBrush(isDown() ? ZelmoColors::inputArea : QColor(0, 0, 0, 10));
    p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 8, 8);
  }
  // The keyboard focus shows as the kit's ring.
  if (hasFocus()) ControlPaint::focusRing(p, QRectF(rect()).adjusted(2, 2, -2, -2), 8);
  const QSize is = ZelmoIcons::iconSize(m_asset, m_iconWidth, -1);
  p.drawPixmap(QPointF(16, (height() - is.height()) / 2.0),
               ZelmoIcons::pixmap(m_asset, is, ZelmoColors::active, devicePixelRatioF()));
  p.setFont(ZelmoStyle::tileTitle.font());
  p.setPen(ZelmoColors::fontBlack);
  // The text starts from the nominal icon width, so it lines up in buttons whose icons differ in
  // shape.
  p.drawText(rect().adjusted(16 + m_iconWidth + 12, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// ---- Scaffold ----------------------------------------------------------------------------

QWidget* scaffold(QWidget* appBar, QWidget* content) {
  auto* w = new QWidget;
  auto* col = new QVBoxLayout(w);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  // The app bar may be null, and the content then starts at the top; the content itself is
  // required.
  if (appBar) col->addWidget(appBar);
  col->addWidget(content, 1);
  w->setAutoFillBackground(true);
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, ZelmoColors::background);
  w->setPalette(pal);
  return w;
}

// ---- Navigation ---------------------------------------------------------------------------

void replacePage(QWidget* from, QWidget* page) {
  if (Navigator* nav = Navigator::of(from)) {
    nav->replaceAll(page);
    return;
  }
  // The function takes over `page` either way: without a Navigator nothing else would own it, so
  // it is deleted. Callers must not use the pointer afterwards.
  delete page;
}

}  // namespace zelmo::shell
