/*
 * Provides two editing fields that draw their own face around a frameless QLineEdit and write its
 * text to a holder. In ZelmoTextInput, textChanged leads to edited, which writes the holder and
 * treats a stored password as something to be replaced whole. ValueInput writes numbers in their
 * held form and also shows values written to its holder from elsewhere. Both set m_putting while
 * they put text in themselves, so that this does not count as typing, and both filter the editor's
 * focus events to repaint the edge.
 */
#include "ZelmoWidget/kit/text_input.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/words/screen_number.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/control_paint.h"
#include "ZelmoWidget/kit/typing_limit.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace {

constexpr int kFieldHeight = 40;
constexpr int kRadius = 5;
constexpr int kEye = 20;
const QString kEyeHidden = QStringLiteral("assets/icons/eyes_hidden.svg");
const QString kEyeVisible = QStringLiteral("assets/icons/eyes_visible.svg");

// A frameless line editor drawn on its parent's face, with the kit's font and colours,
// and "•" for each hidden character.
QLineEdit* makeEditor(QWidget* parent, const TextStyle& style) {
  auto* edit = new QLineEdit(parent);
  edit->setFrame(false);
  edit->setStyleSheet(
      QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0px;"
                     " lineedit-password-character: 8226; }"));
  edit->setFont(style.font());
  QPalette pal = edit->palette();
  pal.setColor(QPalette::Text, ZelmoColors::fontBlack);
  pal.setColor(QPalette::PlaceholderText, ZelmoColors::fontGray);
  pal.setColor(QPalette::Highlight, ZelmoColors::active);
  edit->setPalette(pal);
  edit->setInputMethodHints(Qt::ImhNone);
  return edit;
}

// The part of `next` that an edit of `before` put in: `next` without the longest common
// start and end it shares with `before`.
QString insertedPart(const QString& before, const QString& next) {
  qsizetype head = 0;
  while (head < before.size() && head < next.size() && before.at(head) == next.at(head)) ++head;
  // The tail may not run into the head, so a repeated letter is not counted twice: "aa" becoming
  // "aaa" gives a head of 2, a tail of 0 and the result "a". For "abc" becoming "abXc" they are 2
  // and 1, and the result is "X". A plain deletion gives an empty string.
  qsizetype tail = 0;
  while (tail < before.size() - head && tail < next.size() - head &&
         before.at(before.size() - 1 - tail) == next.at(next.size() - 1 - tail))
    ++tail;
  return next.mid(head, next.size() - head - tail);
}

}  // namespace

// ---- ZelmoTextInput ------------------------------------------------------------------------------

ZelmoTextInput::ZelmoTextInput(std::optional<QString> start, Observable<QString>* holder, Options options,
                               QWidget* parent)
    : QWidget(parent),
      m_options(std::move(options)),
      m_own(holder ? nullptr : std::make_unique<Observable<QString>>(start.value_or(QString()))),
      m_holder(holder ? holder : m_own.get()),
      m_edit(makeEditor(this, ZelmoStyle::std)) {
  setSizePolicy(m_options.width > 0 ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFocusProxy(m_edit);
  m_edit->setObjectName(QStringLiteral("textInputEditor"));
  m_edit->setAlignment(m_options.textAlign | Qt::AlignVCenter);
  m_edit->setReadOnly(m_options.readOnly);
  m_edit->setPlaceholderText(displayLocale().getWord(m_options.hintText));
  m_edit->setAccessibleName(displayLocale().getWord(m_options.hintText));
  // Put in before textChanged is connected, so the start is shown without being written to a given
  // holder.
  if (start)
    m_edit->setText(m_options.number ? shownNumberText(*start) : *start);  // the caret after its last character
  if (m_options.password) {
    // Settled before applyShown and the typing limit below, which both depend on it. An empty
    // start counts as no stored password.
    m_stored = m_options.storedPassword && !m_edit->text().isEmpty();
    m_storedText = m_stored ? m_edit->text() : QString();
    m_eye = new StdIconButton(
        kEyeHidden, [this] { m_shown.set(!m_shown.value()); },
        {.size = kEye, .color = ZelmoColors::active, .padding = ZelmoMetrics::panePadding}, this);
    m_eye->setObjectName(QStringLiteral("passwordEye"));
    m_eye->setVisible(!m_stored);
    connect(&m_shown, &ObservableBase::changed, this, [this] { applyShown(m_shown.value()); });
    applyShown(false);
  }
  // A stored password is replaced as a whole, so its length does not limit the first edit.
  if (!m_stored) TypingLimit::install(m_edit, m_options.length);
  // setText inside edited sends textChanged again at once; m_putting stops that inner signal from
  // entering edited a second time.
  connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!m_putting) edited(text);
    update();  // the counter
  });
  if (m_options.onSubmitted)
    connect(m_edit, &QLineEdit::returnPressed, this,
            [this] { m_options.onSubmitted(m_options.number ? heldNumberText(m_edit->text()) : m_edit->text()); });
  m_edit->installEventFilter(this);
  // The margins come on top of `width`: 200 with 10 on each side fixes the widget at 220.
  if (m_options.width > 0) setFixedWidth(m_options.width + m_options.margin.left() + m_options.margin.right());
}

ZelmoTextInput::~ZelmoTextInput() {
  if (m_watchingClicks) qApp->removeEventFilter(this);
}

// edited writes through here and not to m_holder directly, so a holder that has gone is replaced
// before the write.
Observable<QString>& ZelmoTextInput::holder() {
  // The given holder has gone with its owner: the field goes on with one of its own.
  if (!m_holder) {
    if (!m_own) m_own = std::make_unique<Observable<QString>>(m_edit->text());
    m_holder = m_own.get();
  }
  return *m_holder;
}

void ZelmoTextInput::edited(const QString& text) {
  // With "abcd" stored and the caret at its end, typing x makes the text "abcdx", and the password
  // becomes "x". Backspace makes it "abc": nothing was put in, so the password becomes empty.
  if (m_stored) {
    // The stored password is never shown or extended: the first edit replaces it by what
    // the edit put in, and the undo history (which holds it) goes with it.
    const QString typed = insertedPart(m_storedText, text);
    m_putting = true;
    if (TypingLimit::characterCount(typed) > m_options.length) {
      // More than typing may reach: refused, the stored password stays.
      m_edit->setText(m_storedText);
      m_putting = false;
      return;
    }
    m_stored = false;
    m_storedText.clear();
    m_edit->setText(typed);
    m_putting = false;
    // The limit that the constructor left out goes on now, when the text is already within it.
    TypingLimit::install(m_edit, m_options.length);
    if (m_eye) m_eye->setVisible(true);
    updateGeometry();
    // The eye has just appeared, so the editor must make room for it. resizeEvent does not use its
    // argument, which is why null will do.
    resizeEvent(nullptr);
    holder().set(typed);
    return;
  }
  holder().set(m_options.number ? heldNumberText(text) : text);
}

void ZelmoTextInput::applyShown(bool shown) {
  // A stored password stays hidden whatever `shown` says.
  m_edit->setEchoMode(shown && !m_stored ? QLineEdit::Normal : QLineEdit::Password);
  if (m_eye) {
    m_eye->setAsset(shown ? kEyeVisible : kEyeHidden);
    m_eye->setAccessibleName(
        displayLocale().getWord(shown ? QStringLiteral("hide_password") : QStringLiteral("show_password")));
  }
}

bool ZelmoTextInput::eyeOffered() const { return m_eye && !m_stored; }

QString ZelmoTextInput::counterText() const {
  if (!m_options.counter) return {};
  return QStringLiteral("%1/%2").arg(TypingLimit::characterCount(m_edit->text())).arg(m_options.length);
}

QRect ZelmoTextInput::faceRect() const {
  const int room = m_options.hasElevation ? ControlPaint::kShadeRoom : 0;
  const QMargins& m = m_options.margin;
  // The margin also serves as room for the shade, so the larger of the two counts and not their
  // sum: a margin of 10 with a room of 6 gives 10.
  return rect().adjusted(qMax(m.left(), room), qMax(m.top(), room), -qMax(m.right(), room), -qMax(m.bottom(), room));
}

QSize ZelmoTextInput::sizeHint() const {
  const int room = m_options.hasElevation ? ControlPaint::kShadeRoom : 0;
  const QMargins& m = m_options.margin;
  const int w = m_options.width > 0 ? m_options.width : 240;
  // The height adds the same amounts that faceRect takes off, so the face comes out kFieldHeight
  // high.
  return {w + m.left() + m.right(), kFieldHeight + qMax(m.top(), room) + qMax(m.bottom(), room)};
}

QSize ZelmoTextInput::minimumSizeHint() const {
  return m_options.width > 0 ? sizeHint() : QSize(80, sizeHint().height());
}

void ZelmoTextInput::resizeEvent(QResizeEvent*) {
  const QRect face = faceRect();
  int right = m_options.counter ? 35 : 5;
  // isHidden is asked and not isVisible, because a child of a window not yet shown is not visible,
  // although it needs its place already.
  if (m_eye && !m_eye->isHidden()) {
    const QSize s = m_eye->sizeHint();
    // QRect::right() is the last pixel inside, hence the + 1. With a face from 0 to 239, no
    // counter and an eye 40 wide, the eye covers 195 to 234 and the editor 12 to 194.
    m_eye->setGeometry(face.right() - right - s.width() + 1, face.center().y() - s.height() / 2 + 1, s.width(),
                       s.height());
    right += s.width();
  }
  m_edit->setGeometry(face.adjusted(12, 0, -right, 0));
}

void ZelmoTextInput::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Only the first show may take the focus; hiding the field and showing it again leaves the focus
  // alone.
  if (std::exchange(m_shownOnce, true)) return;
  if (m_options.autoFocus) m_edit->setFocus(Qt::OtherFocusReason);
}

bool ZelmoTextInput::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    // While the field has the focus, a press anywhere outside it ends the editing.
    const bool in = event->type() == QEvent::FocusIn;
    // While the application-wide filter is on, one focus event of the editor can arrive twice,
    // once through each filter. The comparison keeps installing and removing in pairs.
    if (in != m_watchingClicks) {
      m_watchingClicks = in;
      if (in)
        qApp->installEventFilter(this);
      else
        qApp->removeEventFilter(this);
    }
    update();
  } else if (m_watchingClicks && event->type() == QEvent::MouseButtonPress) {
    // A press is also delivered to the QWindow behind the widgets; it is no QWidget, so the cast
    // gives null and that delivery is passed over.
    auto* target = qobject_cast<QWidget*>(watched);
    // Presses in a popup of the field (its context menu) are not outside it.
    if (target && target != this && !isAncestorOf(target) && target->window()->windowType() != Qt::Popup &&
        m_edit->hasFocus())
      m_edit->clearFocus();
  }
  // The press is passed on, so the control pressed outside the field still gets it.
  return QWidget::eventFilter(watched, event);
}

void ZelmoTextInput::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF face = faceRect();
  if (!m_options.hasElevation) {
    ControlPaint::flatFace(p, face, kRadius, ZelmoColors::inputArea);
  } else if (m_options.readOnly) {
    ControlPaint::sunkenFace(p, face, kRadius, ZelmoColors::background);
  } else {
    ControlPaint::raisedFace(p, face, kRadius, ZelmoColors::background, false);
  }
  if (m_edit->hasFocus() && !m_options.readOnly) ControlPaint::focusEdge(p, face, kRadius);
  if (!m_options.counter) return;
  // The count in `active`, then "/length" in `fontGray`, at the right end.
  const QFont f = ZelmoStyle::value.font();
  const QFontMetrics fm(f);
  const QString count = QString::number(TypingLimit::characterCount(m_edit->text()));
  const QString rest = QStringLiteral("/%1").arg(m_options.length);
  // Both parts are measured as one text, so that together they end 4 pixels before the face's
  // right edge however many digits the count has.
  const int total = fm.horizontalAdvance(count + rest);
  const double x = face.right() - 4 - total;
  const double baseline = face.bottom() - 5 - fm.descent();
  p.setFont(f);
  p.setPen(ZelmoColors::active);
  p.drawText(QPointF(x, baseline), count);
  p.setPen(ZelmoColors::fontGray);
  p.drawText(QPointF(x + fm.horizontalAdvance(count), baseline), rest);
}

// ---- ValueInput ---------------------------------------------------------------------------------

ValueInput::ValueInput(Observable<QString>& holder, const QString& start, int maxCharacters, QWidget* parent)
    : QWidget(parent), m_holder(holder), m_edit(makeEditor(this, ZelmoStyle::std)) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setFocusProxy(m_edit);
  m_edit->setObjectName(QStringLiteral("valueInputEditor"));
  m_edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Shown before textChanged is connected, so `start` does not reach the holder.
  m_edit->setText(shownNumberText(start));
  m_edit->setGeometry(QRect(0, 0, 100, 25).adjusted(6, 0, -6, 0));
  m_edit->installEventFilter(this);
  TypingLimit::install(m_edit, maxCharacters);
  connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!m_putting) m_holder.set(heldNumberText(text));
  });
  // A value written from elsewhere is shown; the field's own writes match its text already.
  connect(&m_holder, &ObservableBase::changed, this, [this] {
    // setText would move the caret to the end, so a text that already stands for the value is not
    // put in again while the user types.
    if (m_holder.value() == heldNumberText(m_edit->text())) return;
    m_putting = true;
    m_edit->setText(shownNumberText(m_holder.value()));
    m_putting = false;
  });
}

bool ValueInput::eventFilter(QObject* watched, QEvent* event) {
  // The focus edge is drawn by this widget and not by the editor, so a repaint of the editor would
  // not be enough.
  if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) update();
  return QWidget::eventFilter(watched, event);
}

void ValueInput::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(ZelmoColors::inputArea, 1));
  p.setBrush(ZelmoColors::inputArea);
  p.drawRoundedRect(box, 3, 3);
  if (m_edit->hasFocus()) ControlPaint::focusEdge(p, QRectF(rect()), 3);
}

}  // namespace zelmo
