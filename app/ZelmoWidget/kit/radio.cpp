/*
 * Lets the user pick one key out of several and stores it in an Observable<QString> shared with
 * the caller. A tap writes the widget's own key to the holder, and the look is then taken from the
 * holder's value, so widgets on the same holder agree without knowing each other. RadioTile wraps
 * an arbitrary control and RadioDotEntry draws a ring with a word; RadioButtons and RadioSelector
 * arrange them in a column and a row. The holder is kept by reference and has to outlive the
 * widgets.
 */
#include "ZelmoWidget/kit/radio.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "ZelmoLib/words/display_locale.h"
#include "ZelmoWidget/kit/bind.h"
#include "ZelmoWidget/kit/control_paint.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

// ---- RadioTile -----------------------------------------------------------------------------------

namespace {
constexpr int kTileRadius = 5;
constexpr int kTilePadding = 10;
}  // namespace

// The content becomes a child of the tile, so Qt deletes it together with the tile. It may be
// null; the size hints then count it as 0 x 0.
RadioTile::RadioTile(QWidget* content, const QString& key, bool active, Observable<QString>& holder, QWidget* parent)
    : QAbstractButton(parent), m_content(content), m_key(key), m_active(active), m_holder(holder) {
  setAccessibleRole(this, QAccessible::RadioButton);
  setCheckable(true);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setObjectName(key);
  if (m_content) {
    m_content->setParent(this);
    // setParent() hides a widget, so without this call the content would stay invisible inside the
    // tile.
    m_content->show();
    // Named by what its content shows.
    setAccessibleName(shownTitle(m_content));
  }
  setEnabled(active);
  // A checkable Qt button flips its checked state before clicked() is sent. follow() sets it back
  // to what the holder says: Space on the tile already chosen writes nothing and leaves it
  // checked.
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (m_active && !m_selected) m_holder.set(m_key);
    follow(m_holder.value());
  });
  bind(m_holder, this, [this](const QString& v) { follow(v); });
}

void RadioTile::follow(const QString& value) {
  m_selected = value == m_key;
  // setChecked() does not send clicked(), so following the holder cannot write to it again.
  QAbstractButton::setChecked(m_selected);
  const bool tappable = m_active && !m_selected;
  setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
  // The chosen tile stays a Tab stop: the keyboard comes back to the choice made.
  setFocusPolicy(m_active ? Qt::StrongFocus : Qt::NoFocus);
  update();
}

// Disabled wins over Selected: an inactive tile is drawn sunken even while the holder contains its
// key.
RadioTile::Look RadioTile::look() const {
  if (!m_active) return Look::Disabled;
  return m_selected ? Look::Selected : Look::Raised;
}

// Gates the mouse only. Keyboard clicks do not pass through here, which is why the click handler
// tests the same two flags again.
bool RadioTile::hitButton(const QPoint& pos) const { return m_active && !m_selected && faceRect().contains(pos); }

// The tile without the margin kept for its shade. Painting, hit testing and the content's geometry
// all start from it.
QRect RadioTile::faceRect() const {
  const int room = ControlPaint::kShadeRoom;
  return rect().adjusted(room, room, -room, -room);
}

QSize RadioTile::sizeHint() const {
  const QSize c = m_content ? m_content->sizeHint() : QSize(0, 0);
  const int extra = 2 * (kTilePadding + ControlPaint::kShadeRoom);
  return {c.width() + extra, c.height() + extra};
}

// The width may shrink to the content's minimum, but the height stays the preferred one, so the
// content is not squeezed vertically.
QSize RadioTile::minimumSizeHint() const {
  const QSize c = m_content ? m_content->minimumSizeHint() : QSize(0, 0);
  const int extra = 2 * (kTilePadding + ControlPaint::kShadeRoom);
  return {c.width() + extra, sizeHint().height()};
}

// No layout manages the content. These insets undo what sizeHint() adds: at its hinted size the
// tile gives the content exactly the content's own size hint.
void RadioTile::resizeEvent(QResizeEvent*) {
  if (m_content) m_content->setGeometry(faceRect().adjusted(kTilePadding, kTilePadding, -kTilePadding, -kTilePadding));
}

void RadioTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF face = faceRect();
  switch (look()) {
    case Look::Selected: {
      QColor fill = ZelmoColors::active;
      fill.setAlphaF(0.2f);
      p.setPen(Qt::NoPen);
      p.setBrush(fill);
      p.drawRoundedRect(face, kTileRadius, kTileRadius);
      // The control's own surface: `background` at 80 %.
      QColor surface = ZelmoColors::background;
      surface.setAlphaF(0.8f);
      p.setBrush(surface);
      // Inset by 5, half the padding, so a band of the plain tint stays visible around the
      // surface.
      p.drawRoundedRect(face.adjusted(kTilePadding / 2.0, kTilePadding / 2.0, -kTilePadding / 2.0, -kTilePadding / 2.0),
                        kTileRadius, kTileRadius);
      p.setPen(QPen(ZelmoColors::active, 2));
      p.setBrush(Qt::NoBrush);
      // The 2 pixel pen is centred on its path; moving the path in by 1 keeps the outline within
      // the face.
      p.drawRoundedRect(face.adjusted(1, 1, -1, -1), kTileRadius, kTileRadius);
      // The chosen tile is a Tab stop too: the ring shows the keyboard is on it.
      if (hasFocus()) ControlPaint::focusRing(p, face, kTileRadius);
      break;
    }
    case Look::Raised:
      ControlPaint::raisedFace(p, face, kTileRadius, ZelmoColors::background, isDown());
      if (underMouse() && !isDown()) ControlPaint::hoverTint(p, face, kTileRadius);
      if (hasFocus()) ControlPaint::focusRing(p, face, kTileRadius);
      break;
    case Look::Disabled:
      ControlPaint::sunkenFace(p, face, kTileRadius, ZelmoColors::disable);
      break;
  }
}

// ---- RadioButtons -------------------------------------------------------------------------------

RadioButtons::RadioButtons(Observable<QString>& holder, const std::vector<RadioEntry>& entries, QWidget* parent)
    : QWidget(parent) {
  auto* col = new QVBoxLayout(this);
  // Each tile already keeps kShadeRoom free around its face, so that much is taken off here and
  // the faces land at textInset.
  col->setContentsMargins(ZelmoMetrics::textInset - ControlPaint::kShadeRoom, 0,
                          ZelmoMetrics::textInset - ControlPaint::kShadeRoom, 0);
  col->setSpacing(ZelmoMetrics::gapSmall);
  for (const RadioEntry& e : entries) {
    // Skipped entries get no tile, so an index into tiles() can differ from the index into
    // `entries`.
    if (!e.widget) continue;
    m_tiles.push_back(new RadioTile(e.widget, e.key, e.active, holder));
    col->addWidget(m_tiles.back());
  }
}

// ---- RadioSelector -------------------------------------------------------------------------------

namespace {

class RadioDotEntry : public QAbstractButton {
 public:
  RadioDotEntry(const QString& key, Observable<QString>& holder) : m_key(key), m_holder(holder) {
    setAccessibleRole(this, QAccessible::RadioButton);
    setCheckable(true);
    // The holder alone decides which entry is checked. Qt's auto-exclusive mode would refuse to
    // uncheck the last checked entry when the holder moves to a key outside the row.
    setAutoExclusive(false);
    setText(displayLocale().getWord(key));
    setObjectName(key);
    QFont f = ZelmoStyle::std.font();
    f.setPixelSize(16);
    setFont(f);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    bind(m_holder, this, [this](const QString& v) { setChecked(v == m_key); });
  }
  QSize sizeHint() const override {
    const QFontMetrics fm(font());
    // The text starts at 4 + 20 + 8 = 32, so a word 50 pixels wide gives a width of 86. The height
    // is at least 28.
    return {kInset + kRing + kGap + fm.horizontalAdvance(text()) + 4, qMax(kRing, fm.height()) + 8};
  }

 protected:
  static constexpr int kInset = 4;  // room for the focus edge before the dot
  static constexpr int kRing = 20;
  static constexpr int kGap = 8;
  // Qt calls this on a click in place of toggling, so tapping the checked entry leaves it checked.
  void nextCheckState() override {
    m_holder.set(m_key);
    setChecked(m_holder.value() == m_key);
  }
  void checkStateSet() override { update(); }
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by 1 on each side for the 2 pixel pen: the path is 18 across, the painted ring 20.
    const QRectF ring(kInset + 1, (height() - kRing) / 2.0 + 1, kRing - 2, kRing - 2);
    if (underMouse()) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0x26, 0xC4, 0xFF, 26));
      p.drawEllipse(ring.adjusted(-4, -4, 4, 4).intersected(QRectF(rect())));
    }
    if (hasFocus()) ControlPaint::focusEdge(p, QRectF(rect()), 6);
    p.setPen(QPen(ZelmoColors::active, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(ring);
    if (isChecked()) {
      p.setPen(Qt::NoPen);
      p.setBrush(ZelmoColors::active);
      p.drawEllipse(ring.center(), 5, 5);
    }
    p.setFont(font());
    p.setPen(ZelmoColors::fontBlack);
    p.drawText(QRectF(kInset + kRing + kGap, 0, width() - kInset - kRing - kGap, height()),
               Qt::AlignLeft | Qt::AlignVCenter, text());
  }

 private:
  QString m_key;
  Observable<QString>& m_holder;
};

}  // namespace

RadioSelector::RadioSelector(const QStringList& keys, Observable<QString>& holder, QWidget* parent)
    : ZelmoWidget(parent), m_holder(holder), m_body(new QWidget(this)) {
  auto* row = new QHBoxLayout(m_body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(20);
  for (const QString& key : keys) {
    // Created without a parent; adding it to the row makes it a child of m_body.
    m_entries.push_back(new RadioDotEntry(key, holder));
    row->addWidget(m_entries.back());
  }
  row->addStretch(1);
}

// The body is complete since construction and is merely handed out here, so entries() is filled
// before build() runs.
QWidget* RadioSelector::build() {
  ZelmoWidget::build();
  return m_body;
}

QString RadioSelector::getSubtitleOutput(StateRef& ref) { return displayLocale().getWord(ref.watch(m_holder)); }

}  // namespace zelmo
