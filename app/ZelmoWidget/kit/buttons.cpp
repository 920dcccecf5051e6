/*
 * Paints the kit's buttons over QAbstractButton and turns their clicks into callbacks or writes to
 * a holder. For buttons with a word, the size hint and the painting use the same text helpers,
 * margins and icon shares, so both must be changed together. The holder buttons work in a circle:
 * a tap writes the holder, and the binding brings the holder's value back as the checked state or
 * the shown key. A holder passed in is kept by pointer or reference, so it must live as long as
 * the button can be tapped.
 */
#include "ZelmoWidget/kit/buttons.h"

#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "ZelmoWidget/kit/bind.h"
#include "ZelmoLib/words/display_locale.h"
#include "ZelmoWidget/kit/control_paint.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/text_fit.h"
#include "ZelmoWidget/kit/zelmo_icons.h"

namespace zelmo {

namespace {
const QString kQuestion = QStringLiteral("assets/icons/question.svg");

// Centres by the size in logical pixels: a pixmap of 48 device pixels at ratio 2 counts as 24 and
// is shifted by 12. An asset that gives no pixmap draws nothing.
void drawIcon(QPainter& p, const QString& asset, const QPointF& center, int side, const QColor& color, qreal dpr) {
  const QPixmap pm = ZelmoIcons::pixmap(asset, ZelmoIcons::iconSize(asset, side, side), color, dpr);
  if (pm.isNull()) return;
  const QSizeF s = pm.deviceIndependentSize();
  p.drawPixmap(center - QPointF(s.width() / 2, s.height() / 2), pm);
}
// A square icon button with its word under the icon. The face is `side` square unless the
// word needs more: then it widens until the word fits on two lines broken at words, and
// grows taller when those lines and the icon need it.
constexpr int kFaceLabelLines = 2;
constexpr int kFaceLabelInset = 2;  // on either side of the word's lines

// One face for all the given words: the widest need sets the width, the tallest the height. A word
// that needs 44 pixels makes the face 48 wide, with 2 on either side.
QSize labelledFace(int side, int iconSide, const QFont& font, const QStringList& words) {
  int width = side;
  for (const QString& w : words)
    width = qMax(width, widthForLines(w, font, side - 2 * kFaceLabelInset, kFaceLabelLines) + 2 * kFaceLabelInset);
  // The lines are counted only after the first loop has settled the width, because a wider face
  // may break a word onto fewer lines.
  double text = 0;
  for (const QString& w : words)
    text = qMax(text,
                QFontMetricsF(font).height() * fitLines(w, font, width - 2 * kFaceLabelInset, kFaceLabelLines).size());
  // With side 40, an icon of 20 and two lines of 12 the sum is 20 + 24 + 6 = 50, so the face grows
  // to 50 tall. Rounding up keeps a fractional line height from being cut.
  return {width, qMax(side, int(std::ceil(iconSide + text + 6)))};
}

// Draws the icon and the word's lines, the two centred together in the face.
void paintLabelledFace(QPainter& p, const QRectF& face, const QString& asset, int iconSide, const QFont& font,
                       const QString& word, const QColor& ink, qreal dpr) {
  // The lines are fitted again to the face as it is now, since a layout may give the button
  // another width than its hint.
  const QStringList lines = fitLines(word, font, int(face.width()) - 2 * kFaceLabelInset, kFaceLabelLines);
  const double textH = QFontMetricsF(font).height() * lines.size();
  // Half of the height left over goes above the icon: a face of 50 with an icon of 20 and text of
  // 24 leaves 3 pixels above and 3 below.
  const double top = face.top() + (face.height() - iconSide - textH) / 2;
  drawIcon(p, asset, QPointF(face.center().x(), top + iconSide / 2.0), iconSide, ink, dpr);
  p.setFont(font);
  p.setPen(ink);
  drawLines(p, QRectF(face.left() + kFaceLabelInset, top + iconSide, face.width() - 2 * kFaceLabelInset, textH), lines,
            Qt::AlignHCenter);
}

// The word of a stock icon's action: an icon button is named by it until its maker names it.
QString stockWord(const QString& asset) {
  // Maps an icon's file name to a word key, not to the text itself. Two icons may share a key, as
  // `edit` and `edit_1` do.
  static const QHash<QString, QString> words = {
      {QStringLiteral("add"), QStringLiteral("add")},
      {QStringLiteral("delete"), QStringLiteral("delete")},
      {QStringLiteral("arrow_left"), QStringLiteral("back")},
      {QStringLiteral("chevron_left"), QStringLiteral("previous")},
      {QStringLiteral("chevron_right"), QStringLiteral("next")},
      {QStringLiteral("save_data"), QStringLiteral("save")},
      {QStringLiteral("edit"), QStringLiteral("edit")},
      {QStringLiteral("edit_1"), QStringLiteral("edit")},
      {QStringLiteral("print"), QStringLiteral("print")},
      {QStringLiteral("share"), QStringLiteral("share")},
      {QStringLiteral("cross"), QStringLiteral("close")},
      {QStringLiteral("close"), QStringLiteral("close")},
      {QStringLiteral("camera"), QStringLiteral("qr_fcamera")},
      {QStringLiteral("image"), QStringLiteral("qr_fgallery")},
  };
  // The folder and the last suffix are dropped, so "assets/icons/print.svg" is looked up as
  // "print". An icon outside the table gives an empty string, and the caller then has no name to
  // set.
  const QString key = words.value(QFileInfo(asset).completeBaseName());
  return key.isEmpty() ? QString() : displayLocale().getWord(key);
}

// The margins of a raised face: the given ones, but at least the room its shade takes.
QMargins shadeMargins(const QMargins& m) {
  // Size hints add these margins and the painting takes them off again. Using the raw margins in
  // one of the two places would shrink or stretch the face.
  const int r = ControlPaint::kShadeRoom;
  return {qMax(m.left(), r), qMax(m.top(), r), qMax(m.right(), r), qMax(m.bottom(), r)};
}
}  // namespace

ZelmoButton::ZelmoButton(const QString& labelKey, Options options, QWidget* parent)
    : QAbstractButton(parent), m_key(labelKey), m_options(std::move(options)) {
  // The word is fetched once, here; `m_key` keeps the key for `labelKey`.
  setText(displayLocale().getWord(labelKey));
  setFont(m_options.labelStyle ? m_options.labelStyle->font() : ZelmoStyle::std.font());
  setCursor(isInert() ? Qt::ArrowCursor : Qt::PointingHandCursor);
  // Without focus the keyboard cannot press an inert button, and `hitButton` turns the mouse away.
  setFocusPolicy(isInert() ? Qt::NoFocus : Qt::StrongFocus);
  // The callback stays in `m_options` instead of being moved into the connection, because
  // `isInert` tests it there.
  if (m_options.callback) connect(this, &QAbstractButton::clicked, this, [this] { m_options.callback(); });
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ZelmoButton::sizeHint() const {
  const QFontMetrics fm(font());
  // The label's own width rounded up: the whole-pixel advance may fall short of it and
  // cut the label with an ellipsis.
  // A given width is the least the button takes: a longer word widens it rather than
  // being cut.
  const int word = oneLineWidth(text(), font()) + m_options.padding.left() + m_options.padding.right();
  // With width 120 and padding 8 on both sides, a word of 90 needs 106 and the face stays 120; a
  // word of 130 widens it to 146. The margins come on top.
  int w = m_options.width > 0 ? qMax(m_options.width, word) : word;
  // Unlike the width, a given height is taken as it is, even when the font needs more.
  int h = m_options.height > 0 ? m_options.height : fm.height() + m_options.padding.top() + m_options.padding.bottom();
  return {w + m_options.margin.left() + m_options.margin.right(),
          h + m_options.margin.top() + m_options.margin.bottom()};
}

QRect ZelmoButton::faceRect() const { return rect().marginsRemoved(m_options.margin); }

// The margin belongs to the widget but not to the face, so a click there does not press the
// button.
bool ZelmoButton::hitButton(const QPoint& pos) const { return !isInert() && faceRect().contains(pos); }

void ZelmoButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF face = faceRect();
  // Half the height makes round ends, up to a limit of 40: a face 34 high gets 17, one 100 high
  // gets 40.
  const double radius = qMin(40.0, face.height() / 2);
  const QColor fill = isInert() ? ZelmoColors::inactive : m_options.color;
  ControlPaint::raisedFace(p, face, radius, fill, isDown());
  if (hasFocus()) ControlPaint::focusRing(p, face, radius);
  QColor textColor = ZelmoColors::fontBlack;
  if (m_options.labelStyle && m_options.labelStyle->color.isValid()) textColor = m_options.labelStyle->color;
  // Tested last, so that an inert button has white text even when its label style names a colour.
  if (isInert()) textColor = ZelmoColors::white;
  p.setPen(textColor);
  p.setFont(font());
  const QRectF label = face.marginsRemoved(QMarginsF(m_options.padding));
  // The size hint leaves room for the whole word; the ellipsis appears when a layout gives less
  // than that.
  p.drawText(label, Qt::AlignCenter, QFontMetrics(font()).elidedText(text(), Qt::ElideRight, int(label.width())));
}

StdIconButton::StdIconButton(const QString& asset, std::function<void()> onTap, Options options, QWidget* parent)
    : QAbstractButton(parent), m_asset(asset), m_options(options) {
  // A button, also when it is made checkable (a view switch, a chosen icon): a toggle
  // button that Enter presses, not the check box Qt would read it as.
  setAccessibleRole(this, QAccessible::Button);
  setAccessibleName(stockWord(asset));
  setCursor(Qt::PointingHandCursor);
  // Tab reaches the button but a click does not take the focus, so tapping an icon leaves a text
  // field's focus where it is.
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // The function moves into the connection, which ends with the button. With an empty one nothing
  // is connected, yet the button still reacts visibly to the mouse.
  if (onTap) connect(this, &QAbstractButton::clicked, this, [fn = std::move(onTap)] { fn(); });
}

// Takes no parent, so the caller or a layout has to give the button one. The default padding of 8
// applies: size 24 makes a button of 40.
StdIconButton::StdIconButton(const QString& asset, std::function<void()> onTap, int size, QColor color)
    : StdIconButton(asset, std::move(onTap), Options{.size = size, .color = color}) {}

void StdIconButton::setAsset(const QString& asset) {
  // The size hint comes from the options and not from the picture, so a repaint is enough. The
  // accessible name is left as it was.
  if (asset == m_asset) return;
  m_asset = asset;
  update();
}

void StdIconButton::setColor(const QColor& color) {
  if (color == m_options.color) return;
  m_options.color = color;
  update();
}

void StdIconButton::setIconBox(int size, int box) {
  // An odd remainder goes to the right and bottom: size 24 in box 41 leaves 17, split into 8 and
  // 9. A box smaller than the icon gives no padding, and the button is then as large as the icon.
  const int pad = qMax(0, box - size);
  m_options.size = size;
  m_options.margin = {};
  m_options.padding = QMargins(pad / 2, pad / 2, pad - pad / 2, pad - pad / 2);
  // The size hint has changed, so the layout must be told as well as the painting.
  updateGeometry();
  update();
}
QSize StdIconButton::sizeHint() const {
  const auto& o = m_options;
  return {o.size + o.padding.left() + o.padding.right() + o.margin.left() + o.margin.right(),
          o.size + o.padding.top() + o.padding.bottom() + o.margin.top() + o.margin.bottom()};
}

void StdIconButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF inner = QRectF(rect()).marginsRemoved(QMarginsF(m_options.margin));
  // The highlight takes the shorter side, so it stays a circle when a layout stretches the button.
  // The icon is centred in the same area; padding counts towards the size hint but does not shift
  // it.
  const double d = qMin(inner.width(), inner.height());
  const QRectF circle(inner.center() - QPointF(d / 2, d / 2), QSizeF(d, d));
  // The state under the mouse is read while painting, which is why the enter and leave handlers
  // ask for a repaint.
  if (isEnabled() && (isDown() || underMouse())) {
    p.setPen(Qt::NoPen);
    p.setBrush(isDown() ? QColor(255, 255, 255, 200) : QColor(0, 0, 0, 12));
    p.drawEllipse(circle);
  }
  if (hasFocus()) ControlPaint::focusRing(p, circle, d / 2);
  const QSize s(m_options.size, m_options.size);
  const QPixmap pm = ZelmoIcons::pixmap(m_asset, ZelmoIcons::iconSize(m_asset, s.width(), s.height()), m_options.color,
                                        devicePixelRatioF());
  if (pm.isNull()) return;
  const QSizeF ls = pm.deviceIndependentSize();
  // A button that does nothing now is drawn faint.
  if (!isEnabled()) p.setOpacity(0.25);
  p.drawPixmap(inner.center() - QPointF(ls.width() / 2, ls.height() / 2), pm);
}

// ---- ZelmoTextButton -----------------------------------------------------------------------

namespace {
// Also kept between the label and the chevron.
constexpr int kLeadingGap = 5;
// Both the icon's side and the width `labelRect` reserves for it.
constexpr int kChevron = 20;
}  // namespace

ZelmoTextButton::ZelmoTextButton(const QString& labelKey, Options options, QWidget* parent)
    : QAbstractButton(parent), m_key(labelKey), m_options(std::move(options)) {
  setText(displayLocale().getWord(labelKey));
  setFont(m_options.labelStyle.font());
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  QSizePolicy sp(m_options.width > 0 ? QSizePolicy::Fixed : QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Layouts ask `heightForWidth` only of a widget whose policy says so; without this a label
  // broken onto more lines would not get its height.
  sp.setHeightForWidth(true);
  setSizePolicy(sp);
  if (m_options.width > 0) setFixedWidth(m_options.width);
  // The button becomes the owner of the leading control. Mouse events pass through it, so a tap on
  // it presses the row, and `show` is needed because `setParent` hides a widget.
  if (m_options.leading) {
    m_options.leading->setParent(this);
    m_options.leading->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_options.leading->show();
  }
  if (m_options.onTap) connect(this, &QAbstractButton::clicked, this, [this] { m_options.onTap(); });
}

// Gives the label's left edge and width for any row width, so that heights can be tried before the
// row has that width. At 200 with a chevron and the default padding, the left is 12, the right
// part 12 + 25 = 37, and 151 remain. The height of 1 is a filler that the callers do not use, and
// the width never falls below 1.
QRect ZelmoTextButton::labelRect(int width) const {
  const QMargins& pad = m_options.padding;
  int left = pad.left();
  if (m_options.leading) left += m_options.leading->sizeHint().width() + kLeadingGap;
  int right = pad.right() + (m_options.chevron ? kChevron + kLeadingGap : 0);
  return QRect(left, pad.top(), qMax(1, width - left - right), 1);
}

QStringList ZelmoTextButton::shownLines() const {
  return fitLines(text(), font(), labelRect(width()).width(), m_options.maxLines);
}

int ZelmoTextButton::heightForWidth(int w) const {
  const QStringList lines = fitLines(text(), font(), labelRect(w).width(), m_options.maxLines);
  // An empty label still counts as one line. The tallest part decides: two lines of 15 make 30,
  // more than the chevron's 20, and the padding of 10 above and below brings the row to 50.
  int content = QFontMetrics(font()).height() * int(qMax<qsizetype>(1, lines.size()));
  if (m_options.leading) content = qMax(content, m_options.leading->sizeHint().height());
  if (m_options.chevron) content = qMax(content, kChevron);
  return content + m_options.padding.top() + m_options.padding.bottom();
}

QSize ZelmoTextButton::sizeHint() const {
  int w = m_options.width;
  if (w <= 0) {
    // Only the left edge is used here; it already holds the padding and the leading control. The
    // sum undoes `labelRect` exactly: a label of 80 with a chevron gives 12 + 80 + 12 + 25 = 129,
    // and `labelRect(129)` is 80 wide again, so the hint shows the label on one line.
    const QRect r = labelRect(0);
    w = r.left() + oneLineWidth(text(), font()) + m_options.padding.right() +
        (m_options.chevron ? kChevron + kLeadingGap : 0);
  }
  return {w, heightForWidth(w)};
}

QSize ZelmoTextButton::minimumSizeHint() const {
  // The row may narrow to a short stub of its label; its height is that of the label on
  // one line, and a layout that narrows it asks `heightForWidth` for the lines it then takes.
  const int w = m_options.width > 0 ? m_options.width : labelRect(0).left() + 40;
  return {w, heightForWidth(sizeHint().width())};
}

void ZelmoTextButton::resizeEvent(QResizeEvent*) {
  // The leading control is in no layout, so it is placed by hand, centred in the height. Its width
  // is its size hint, the same that `labelRect` reserves.
  if (!m_options.leading) return;
  const QSize s = m_options.leading->sizeHint();
  m_options.leading->setGeometry(m_options.padding.left(), (height() - s.height()) / 2, s.width(), s.height());
}

void ZelmoTextButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF face = rect();
  ControlPaint::flatFace(p, face, 5, ZelmoColors::background);
  if (isDown()) {
    p.setBrush(QColor(0, 0, 0, 18));
    p.drawRoundedRect(face, 5, 5);
  } else if (underMouse()) {
    ControlPaint::hoverTint(p, face, 5);
  }
  if (hasFocus()) ControlPaint::focusRing(p, face, 5);
  const QRect label = labelRect(width());
  // Takes left and width from `labelRect`, but the real height between the paddings in place of
  // its filler.
  const QRectF box(label.left(), m_options.padding.top(), label.width(),
                   height() - m_options.padding.top() - m_options.padding.bottom());
  p.setFont(font());
  p.setPen(m_options.labelStyle.color.isValid() ? m_options.labelStyle.color : ZelmoColors::fontBlack);
  drawLines(p, box, shownLines(), Qt::AlignLeft);
  if (m_options.chevron)
    drawIcon(p, QStringLiteral("assets/icons/chevron_right.svg"),
             QPointF(width() - m_options.padding.right() - kChevron / 2.0, height() / 2.0), kChevron,
             ZelmoColors::fontGray, devicePixelRatioF());
}

// ---- BoolHolderButton ------------------------------------------------------------------------

BoolHolderButton::BoolHolderButton(Observable<bool>* holder, bool init, QWidget* parent)
    : QAbstractButton(parent),
      m_own(holder ? nullptr : std::make_unique<Observable<bool>>(init)),
      m_holder(holder ? holder : m_own.get()) {
  setAccessibleRole(this, QAccessible::CheckBox);
  // Must come before the binding: `bind` calls `setChecked` at once, and that does nothing on a
  // button that is not checkable.
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Applies the holder's value now, so the first painting is right; later changes arrive in a
  // following event-loop turn. Without a given holder this is the button's own one.
  bind(*m_holder, this, [this](bool on) { setChecked(on); });
}

void BoolHolderButton::nextCheckState() {
  // What is shown now is what the tap negates; the holder's listeners may answer at once
  // (a selection row keeps its chosen button on), so the drawn state follows the holder.
  m_holder->set(!isChecked());
  // Read back here because the binding answers only in a later turn, after `clicked` has gone out.
  // When a listener turns a tapped-off button on again at once, the value is true and the button
  // stays checked.
  setChecked(m_holder->value());
}

// ---- IconStateButton --------------------------------------------------------------------------

IconStateButton::IconStateButton(Observable<bool>& holder, const QString& asset, int side, Options options,
                                 QWidget* parent)
    : BoolHolderButton(&holder, false, parent), m_asset(asset), m_side(side), m_options(std::move(options)) {
  // The name is the label shown now ("Off" while off), so that what is heard is what is seen.
  const auto showLabel = [this] {
    const QString key = shownLabelKey();
    // Without a label the maker names it (a stock icon is named by its action).
    if (key.isEmpty()) {
      // This runs at each toggle, so a name the maker has given since must not be overwritten.
      if (accessibleName().isEmpty()) setAccessibleName(stockWord(m_asset));
    } else {
      setText(displayLocale().getWord(key));
      setAccessibleName(text());
    }
    update();
  };
  // The base constructor has already applied the holder's value, before `toggled` was connected
  // here, so the first label is set by hand.
  showLabel();
  connect(this, &QAbstractButton::toggled, this, showLabel);
}

QString IconStateButton::shownLabelKey() const {
  if (!isChecked() && !m_options.inactiveLabel.isEmpty()) return m_options.inactiveLabel;
  return m_options.activeLabel;
}

QFont IconStateButton::labelFont() const {
  QFont f = ZelmoStyle::iconLabel.font();
  // The text is 15 per cent of the side but not under 6, before the script's own adjustment: side
  // 70 gives 10, side 30 would give 4 and takes 6.
  f.setPixelSize(ZelmoStyle::scriptSize(qMax(6, int(m_side * 0.15))));
  return f;
}

QSize IconStateButton::sizeHint() const {
  const QMargins m = shadeMargins(m_options.margin);
  // Both words are measured, so that the button keeps its size when it is switched.
  QStringList words;
  for (const QString& key : {m_options.activeLabel, m_options.inactiveLabel})
    if (!key.isEmpty()) words << displayLocale().getWord(key);
  // With a word the icon takes half the side, as in `paintEvent`; another share or font there
  // would no longer fit the face measured here.
  const QSize face =
      words.isEmpty() ? QSize(m_side, m_side) : labelledFace(m_side, int(m_side * 0.5), labelFont(), words);
  return {face.width() + m.left() + m.right(), face.height() + m.top() + m.bottom()};
}

void IconStateButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A layout that keeps to the size hint gets exactly the face that was measured.
  const QRectF face = QRectF(rect()).marginsRemoved(QMarginsF(shadeMargins(m_options.margin)));
  const bool on = isChecked();
  ControlPaint::raisedFace(p, face, 5, on ? ZelmoColors::active : ZelmoColors::background, isDown(), true);
  if (underMouse() && !isDown()) ControlPaint::hoverTint(p, face, 5);
  if (hasFocus()) ControlPaint::focusRing(p, face, 5);
  const QColor ink = on ? ZelmoColors::white : ZelmoColors::fontBlack;
  const QString label = shownLabelKey();
  if (label.isEmpty()) {
    // With no word below it the icon may be larger: 28 pixels for a side of 40, against 20 with a
    // word.
    drawIcon(p, m_asset, face.center(), int(m_side * 0.7), ink, devicePixelRatioF());
    return;
  }
  paintLabelledFace(p, face, m_asset, int(m_side * 0.5), labelFont(), displayLocale().getWord(label), ink,
                    devicePixelRatioF());
}

// ---- IconSelectButton --------------------------------------------------------------------------

IconSelectButton::IconSelectButton(Observable<QString>& holder, std::function<void(const QString&)> onTap,
                                   IconMap states, Options options, QWidget* parent)
    : QAbstractButton(parent),
      m_holder(holder),
      m_onTap(std::move(onTap)),
      m_states(std::move(states)),
      m_keys(m_states.keys()),
      m_options(std::move(options)) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleRole(this, QAccessible::PushButton);
  if (!m_options.label.isEmpty()) setAccessibleName(displayLocale().getWord(m_options.label));
  connect(this, &QAbstractButton::clicked, this, [this] { step(); });
  // Calls `showKey` at once, so the current key and the accessible value are set before the first
  // painting.
  bind(m_holder, this, [this](const QString& key) { showKey(key); });
}

// Called by the binding and directly by `step`. It changes what is shown and read out, and does
// not write the holder.
void IconSelectButton::showKey(const QString& key) {
  m_current = key;
  // Read out as the button's value, and in its name ("Mode: Cooling"): the Linux bridge
  // passes a value text on to no screen reader.
  const QString value = m_options.valueText ? m_options.valueText(key) : key;
  setProperty(kAccessibleValueProperty, value);
  // A button without a label keeps the name its maker gave it. An empty value leaves the label
  // alone, without the colon.
  if (!m_options.label.isEmpty())
    setAccessibleName(displayLocale().getWord(m_options.label) +
                      (value.isEmpty() ? QString() : QStringLiteral(": ") + value));
  update();
}

QString IconSelectButton::shownAsset() const { return m_states.value(m_current).value_or(kQuestion); }

void IconSelectButton::step() {
  // An empty map makes the tap do nothing; `onTap` is not called either, and the remainder below
  // would divide by zero.
  if (m_keys.isEmpty()) return;
  // A key outside the map counts as the first one. With keys a, b, c a tap on c gives (2 + 1) % 3
  // = 0, so a follows; from an unknown key the tap leads to b. A map of one key writes that key
  // again and still calls `onTap`.
  const int at = qMax(0, int(m_keys.indexOf(m_current)));
  const QString next = m_keys.at((at + 1) % m_keys.size());
  m_holder.set(next);
  // Shown without waiting for the binding's later turn, so a quick second tap steps on from the
  // new key. `onTap` comes last and finds both the holder and the button changed.
  showKey(next);
  if (m_onTap) m_onTap(next);
}

QSize IconSelectButton::sizeHint() const {
  const QMargins m = shadeMargins(m_options.margin);
  const int w = m_options.width;
  // Without a label the face is `width` square. With one it is measured for an icon of half the
  // width and the same label font that `paintEvent` uses.
  const QSize face = m_options.label.isEmpty() ? QSize(w, w)
                                               : labelledFace(w, int(w * 0.5), ZelmoStyle::iconLabel.font(),
                                                              {displayLocale().getWord(m_options.label)});
  return {face.width() + m.left() + m.right(), face.height() + m.top() + m.bottom()};
}

void IconSelectButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF face = QRectF(rect()).marginsRemoved(QMarginsF(shadeMargins(m_options.margin)));
  // The face looks the same for every key; the icon alone tells which one is current.
  ControlPaint::raisedFace(p, face, 5, ZelmoColors::background, isDown(), true);
  if (underMouse() && !isDown()) ControlPaint::hoverTint(p, face, 5);
  if (hasFocus()) ControlPaint::focusRing(p, face, 5);
  const int w = m_options.width;
  if (m_options.label.isEmpty()) {
    drawIcon(p, shownAsset(), face.center(), int(w * 0.7), ZelmoColors::fontBlack, devicePixelRatioF());
    return;
  }
  paintLabelledFace(p, face, shownAsset(), int(w * 0.5), ZelmoStyle::iconLabel.font(),
                    displayLocale().getWord(m_options.label), ZelmoColors::fontBlack, devicePixelRatioF());
}

}  // namespace zelmo
