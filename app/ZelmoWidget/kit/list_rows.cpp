/*
 * Builds the rows of lists and settings pages: a label that takes the spare width, mostly with an
 * icon, value or control beside it. Long labels either scroll sideways under wheel or drag
 * (SideScrollLabel) or are cut with an ellipsis (ElidedLabel). SideScrollLabel handles only the
 * mouse events it needs and ignores the rest, so that a press or wheel turn reaches the row around
 * it, where TapRow turns a release into its callback. TapRow runs that same callback for keys and
 * for screen readers. Controls placed beside a label may also take their accessible name from it.
 */
#include "ZelmoWidget/kit/list_rows.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "ZelmoLib/words/display_locale.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/control_paint.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/plain_tool_tip.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"

namespace zelmo {

namespace {

constexpr int kFade = 16;

// The layout installs itself on `w`, which then owns it; a widget holds one layout, so call this
// once per widget.
QHBoxLayout* rowLayout(QWidget* w, QMargins padding, int spacing = 8) {
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(padding);
  l->setSpacing(spacing);
  return l;
}

// A label cut with an ellipsis when it does not fit.
class ElidedLabel : public QLabel {
 public:
  ElidedLabel(const QString& text, const TextStyle& style, QColor color) : m_full(text) {
    ZelmoStyle::apply(this, style, color);
    setAccessibleName(text);
    setPlainToolTip(this, text);
    // With Ignored the layout disregards the text's width. Otherwise each cut would change the
    // size hint and so the width the next cut is made for.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // An Ignored width has no lower bound of its own, so this keeps the label from being squeezed
    // to nothing.
    setMinimumWidth(20);
    QLabel::setText(text);
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    // Cuts from the full text each time, so that a label made wider gets its letters back.
    QLabel::setText(fontMetrics().elidedText(m_full, Qt::ElideRight, width()));
    QLabel::resizeEvent(e);
  }

 private:
  QString m_full;
};

}  // namespace

// ---- SideScrollLabel ------------------------------------------------------------------------

SideScrollLabel::SideScrollLabel(const QString& text, const TextStyle& style, QColor color, QWidget* parent)
    : QWidget(parent), m_text(text), m_color(color.isValid() ? color : style.color) {
  setFont(style.font());
  setAccessibleName(text);
  setPlainToolTip(this, text);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// The 2 extra pixels here, in overflow() and in the painted rectangle must stay equal: a text 100
// wide asks for 102, and at width 102 nothing overflows.
QSize SideScrollLabel::sizeHint() const {
  const QFontMetrics fm = fontMetrics();
  return {fm.horizontalAdvance(m_text) + 2, fm.height() + 2};
}

// Lets a layout make the label far narrower than its text; scrolling reaches the remainder.
QSize SideScrollLabel::minimumSizeHint() const { return {24, fontMetrics().height() + 2}; }

// How many pixels of text lie outside the label, which is also the largest offset: a text 198 wide
// in a label of 120 gives 198 + 2 - 120 = 80.
int SideScrollLabel::overflow() const { return qMax(0, fontMetrics().horizontalAdvance(m_text) + 2 - width()); }

// Wheel, drag and resize change the offset through here, which keeps it between 0 and overflow().
void SideScrollLabel::scrollTo(int offset) {
  const int next = qBound(0, offset, overflow());
  if (next == m_offset) return;
  m_offset = next;
  update();
}

// A wider label overflows less, so the old offset may be too large: 80 becomes 50 when the
// overflow drops to 50.
void SideScrollLabel::resizeEvent(QResizeEvent*) { scrollTo(m_offset); }

void SideScrollLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(font());
  p.setPen(m_color.isValid() ? m_color : palette().color(QPalette::WindowText));
  p.drawText(QRect(-m_offset, 0, fontMetrics().horizontalAdvance(m_text) + 2, height()),
             Qt::AlignLeft | Qt::AlignVCenter, m_text);
  // Fades over the cut edges show that there is more to the side.
  if (overflow() == 0) return;
  p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
  // Opacity of the fade grows from `x0` to `x1`, so `x1` is the outer edge; the left fade
  // therefore passes its ends in reverse.
  auto fade = [&](int x0, int x1) {
    QLinearGradient g(x0, 0, x1, 0);
    g.setColorAt(0, QColor(0, 0, 0, 0));
    g.setColorAt(1, QColor(0, 0, 0, 255));
    p.fillRect(QRect(qMin(x0, x1), 0, kFade, height()), g);
  };
  if (m_offset < overflow()) fade(width() - kFade, width());
  if (m_offset > 0) fade(kFade, 0);
}

// One usual wheel notch (120) moves the text 30 pixels. When the text fits, the event is ignored,
// so that a list around the label can scroll instead.
void SideScrollLabel::wheelEvent(QWheelEvent* e) {
  const QPoint d = e->angleDelta();
  const int delta = d.x() != 0 ? d.x() : d.y();
  if (overflow() == 0 || delta == 0) return e->ignore();
  scrollTo(m_offset - delta / 4);
  e->accept();
}

void SideScrollLabel::mousePressEvent(QMouseEvent* e) {
  m_pressX = int(e->position().x());
  m_pressOffset = m_offset;
  e->ignore();  // a press still reaches the row (a tap on the row)
}

void SideScrollLabel::mouseMoveEvent(QMouseEvent* e) {
  if (m_pressX < 0 || !(e->buttons() & Qt::LeftButton) || overflow() == 0) return e->ignore();
  // Measured from the press, not from the last move, so the text stays under the pointer: pressed
  // at x 100 with offset 10, a pointer at 70 gives 40.
  scrollTo(m_pressOffset - (int(e->position().x()) - m_pressX));
  e->accept();
}

// ---- ListItem ---------------------------------------------------------------------------------

ListItem::ListItem(const QString& label, Options o, QWidget* parent) : QWidget(parent) {
  auto* row = rowLayout(this, o.padding);
  if (o.icon) row->addWidget(o.icon, 0, Qt::AlignVCenter);
  auto* text = new SideScrollLabel(o.isKeyword ? displayLocale().getWord(label) : label, ZelmoStyle::std, o.textColor);
  text->setObjectName(QStringLiteral("listItemLabel"));
  // Only the label stretches, which pushes the icon and value that follow to the right end.
  row->addWidget(text, 1);
  if (!o.iconValue.isEmpty())
    row->addWidget(ZelmoIcons::icon(o.iconValue, {.color = ZelmoColors::fontBlack, .height = ZelmoMetrics::iconSmall}),
                   0, Qt::AlignVCenter);
  if (o.value) {
    auto* value = ZelmoStyle::text(displayLocale().getWord(*o.value), ZelmoStyle::std, o.valueColor,
                                   Qt::AlignRight | Qt::AlignVCenter);
    value->setObjectName(QStringLiteral("listItemValue"));
    row->addWidget(value);
  }
}

// ---- LabeledWidget ----------------------------------------------------------------------------

LabeledWidget::LabeledWidget(const QString& labelKey, Options o, QWidget* parent) : QWidget(parent) {
  auto* row = rowLayout(this, o.padding);
  // `textColor` counts only when no style is given; a given style brings its own colour.
  TextStyle style = o.style.value_or(ZelmoStyle::std.withColor(o.textColor));
  // Rounds to the nearest whole size and never below 1: 15 at scale 0.5 is 7.5 and becomes 8.
  style.size = qMax(1, int(std::lround(style.size * o.textScale)));
  // Icon and label share an inner widget, so they keep their own gap of 6 and are centred as one
  // area apart from the child.
  auto* block = new QWidget;
  auto* blockRow = rowLayout(block, {}, 6);
  if (o.icon) blockRow->addWidget(o.icon, 0, Qt::AlignVCenter);
  auto* text = new SideScrollLabel(displayLocale().getWord(labelKey), style, style.color);
  text->setObjectName(QStringLiteral("labeledWidgetLabel"));
  if (o.centred) {
    // Replaces the label's Expanding policy, so that it keeps to its text width between two equal
    // stretches.
    text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    blockRow->addStretch(1);
    blockRow->addWidget(text);
    blockRow->addStretch(1);
  } else {
    blockRow->addWidget(text, 1);
  }
  row->addWidget(block, 1);
  if (o.child) {
    row->addWidget(o.child, 0, Qt::AlignVCenter);
    // A control without a word of its own is known by its label.
    nameByLabel(o.child, displayLocale().getWord(labelKey));
  }
}

// ---- ListButton -------------------------------------------------------------------------------

ListButton::ListButton(const QString& labelKey, std::function<void()> onPress, QColor textColor, QWidget* parent)
    : QAbstractButton(parent), m_color(textColor) {
  setText(displayLocale().getWord(labelKey));
  setFont(ZelmoStyle::std.font());
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // An empty std::function throws when called, so it is not connected.
  if (onPress) connect(this, &QAbstractButton::clicked, this, [onPress] { onPress(); });
}

// The 10 pixels are the 5 on either side that paintEvent leaves free of text.
QSize ListButton::sizeHint() const { return {fontMetrics().horizontalAdvance(text()) + 10, 40}; }

void ListButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor face = ZelmoColors::background;
  // The pressed face comes first, since a pressed button is usually hovered or focused too.
  if (isDown())
    face = ZelmoColors::inputArea;
  else if (underMouse() || hasFocus())
    face = ZelmoColors::active.lighter(190);
  p.setPen(Qt::NoPen);
  p.setBrush(face);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
  if (hasFocus()) ControlPaint::focusEdge(p, QRectF(rect()), 5);
  p.setPen(isEnabled() ? m_color : ZelmoColors::inactive);
  const QRect textRect = rect().adjusted(5, 0, -5, 0);  // aligned with the labels of the other rows
  p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
             fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
}

// ---- ListItemButton, OperatableListItem ------------------------------------------------------

ListItemButton::ListItemButton(const QString& name, StdIconButton* button, QWidget* parent) : QWidget(parent) {
  auto* row = rowLayout(this, QMargins(5, 2, 0, 2));
  auto* text = new SideScrollLabel(displayLocale().getWord(name), ZelmoStyle::title, ZelmoColors::fontBlack);
  text->setObjectName(QStringLiteral("listItemButtonName"));
  row->addWidget(text, 1);
  if (button) row->addWidget(button, 0, Qt::AlignVCenter);
}

OperatableListItem::OperatableListItem(const QString& labelKey, QColor textColor, QWidget* control, QWidget* parent)
    : QWidget(parent) {
  auto* row = rowLayout(this, QMargins(5, 2, 5, 2));
  auto* text = new ElidedLabel(displayLocale().getWord(labelKey), ZelmoStyle::std, textColor);
  text->setObjectName(QStringLiteral("operatableLabel"));
  row->addWidget(text, 1);
  if (control) {
    row->addWidget(control, 0, Qt::AlignVCenter);
    // Uses the accessible name because it holds the full text, while the label's shown text may be
    // cut. A name the control already has is kept.
    nameByLabel(control, text->accessibleName());
  }
}

TapRow::TapRow(std::function<void()> onTap, const QString& objectName, QWidget* parent)
    : QWidget(parent), m_onTap(std::move(onTap)) {
  if (!objectName.isEmpty()) setObjectName(objectName);
  setCursor(Qt::PointingHandCursor);
}

// Without this call the row answers the mouse alone. The push-button role is also what makes the
// accessibility interface offer accessiblePress(). `end` is the control before which the focus
// ring stops, and may be null.
void TapRow::pressableByKeys(const QString& name, QWidget* end) {
  setAccessibleRole(this, QAccessible::PushButton);
  setAccessibleName(name);
  setFocusPolicy(Qt::StrongFocus);
  m_end = end;
}

// Looked up by name through the meta-object in KitAccessible, so renaming it silently removes the
// press action.
void TapRow::accessiblePress() {
  if (m_onTap) m_onTap();
}

// QWidget's own handler would ignore the press and let it travel on to the widgets around the row.
void TapRow::mousePressEvent(QMouseEvent* e) { e->accept(); }

void TapRow::mouseReleaseEvent(QMouseEvent* e) {
  // A release outside the row does nothing, so a press can be cancelled by dragging away.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onTap) m_onTap();
}

void TapRow::keyPressEvent(QKeyEvent* e) {
  // Enter on the number pad carries KeypadModifier, which the test below leaves out; other
  // modifiers leave the key to the default handler.
  const bool press = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space;
  // Only the row's own keys: those its controls pass on are theirs (Enter on its delete
  // button presses that button, Enter on its switch does nothing).
  if (press && hasFocus() && (e->modifiers() & ~Qt::KeypadModifier) == 0) {
    // Holding the key down runs the callback once; the repeats are still consumed, so they don't
    // reach the parent.
    if (!e->isAutoRepeat() && m_onTap) m_onTap();
    return;
  }
  QWidget::keyPressEvent(e);
}

void TapRow::paintEvent(QPaintEvent* e) {
  QWidget::paintEvent(e);
  if (!hasFocus()) return;
  QPainter p(this);
  QRectF ring(rect());
  // mapTo needs an ancestor, hence the isAncestorOf test. An end control at x 200 makes the ring
  // stop at 198; a hidden one leaves it at full width.
  if (m_end && m_end->isVisible() && isAncestorOf(m_end)) ring.setRight(m_end->mapTo(this, QPoint()).x() - 2);
  ControlPaint::focusRing(p, ring, 5);
}

}  // namespace zelmo
