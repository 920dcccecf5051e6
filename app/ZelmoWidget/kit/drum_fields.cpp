/*
 * Turning wheels in a modal bottom sheet let the user choose a text, which goes to an observable
 * holder and back to the awaiting caller. A static `open` builds the drum without a parent and
 * hands it to `openInSheet`, which shows it and turns the sheet's result into an optional text.
 * While a wheel turns, only the drum's own choice follows it; `confirm` then writes the holder and
 * pops the sheet with the same text. Drums keep the raw key or text apart from the translated word
 * on the wheel and match the two by row index. `InputSelector` is the field end of this path: it
 * shows the holder's word and opens a drum on a click.
 */
#include "ZelmoWidget/kit/drum_fields.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include "ZelmoLib/words/display_locale.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoWidget/kit/bind.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/control_paint.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace {

constexpr int kFieldHeight = 32;
constexpr int kDrumRadius = 5;

// The keys of `data` in order, and the word of each "label".
void readChoices(const ChoiceData& data, QStringList& keys, QStringList& rows) {
  // Both lists grow by one in each pass, so a wheel's row number is also the index of its key. An
  // entry that is no object, or has no "label", still gets a row for that reason.
  for (const auto& [key, entry] : data) {
    keys << json::toQ(key);
    const auto* inner = json::asObject(entry);
    rows << displayLocale().getWord(inner ? json::stringOr(*inner, "label") : QString());
  }
}

// The sheet's surface around a drum.
QWidget* sheetBody(QWidget* drum) {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("drumSheet"));
  // Named as the drum, else by what it asks for.
  box->setAccessibleName(!drum->accessibleName().isEmpty() ? drum->accessibleName()
                                                           : displayLocale().getWord(QStringLiteral("select")));
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(ZelmoMetrics::sideInset, 14, ZelmoMetrics::sideInset, 18);
  col->addWidget(drum);
  return box;
}

// Opens `drum` as the whole content of a safe modal bottom sheet; the drum closes the
// sheet with the text it wrote.
QCoro::Task<std::optional<QString>> openInSheet(QWidget* context, QWidget* drum) {
  // The sheet may take the drum down with it, so after the wait the drum is reached only through
  // this guarded pointer.
  QPointer<QWidget> owned(drum);
  SafeSheetOptions options{.context = context,
                           .builder = [drum](QWidget*) { return sheetBody(drum); },
                           .backgroundColor = ZelmoColors::background};
  // The coroutine rests here until the sheet has closed; `context` is not touched afterwards, as
  // it may be gone by then.
  const RouteResult result = co_await showSafeModalBottomSheet(std::move(options));
  // No sheet was opened: the drum was never handed over.
  if (owned && !Route::of(owned)) delete owned.data();
  // A drum that pops without a value, as `confirm` does once its holder is gone, ends here as no
  // choice, just like a dismissed sheet.
  if (!result || !result->canConvert<QString>()) co_return std::nullopt;
  co_return result->toString();
}

}  // namespace

// ---- PickerField -----------------------------------------------------------------------------

PickerField::PickerField(int width, QMargins margin, QWidget* parent)
    : QAbstractButton(parent), m_width(width), m_margin(margin) {
  setAccessibleRole(this, QAccessible::ComboBox);  // its text is the value chosen
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setFont(ZelmoStyle::std.font());
  // A positive width is kept as given; otherwise, as with the default -1, the field takes its
  // width from the text and the layout may stretch or shrink it.
  setSizePolicy(m_width > 0 ? QSizePolicy::Fixed : QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize PickerField::sizeHint() const {
  // Without a fixed width the box leaves 24 px around the text but is at least 72 px wide: a 30 px
  // text gives 54 and so 72, a 60 px text gives 84. The margins are added outside the box.
  const int textW = fontMetrics().horizontalAdvance(text()) + 24;
  const int w = m_width > 0 ? m_width : qMax(72, textW);
  return {w + m_margin.left() + m_margin.right(), kFieldHeight + m_margin.top() + m_margin.bottom()};
}

// The painted box without the margins. `hitButton` tests against it too, so a click on the margin
// opens nothing.
QRect PickerField::boxRect() const { return rect().marginsRemoved(m_margin); }

void PickerField::showText(const QString& t) {
  // An unchanged text costs neither a new layout nor a repaint.
  if (t == text()) return;
  setText(t);
  setAccessibleDescription(t);
  // The size hint may depend on the text, so the layout has to ask for it again.
  updateGeometry();
  update();
}

void PickerField::keyPressEvent(QKeyEvent* e) {
  // Enter clicks at once on the press, while other keys, Space among them, are left to the base
  // class. Accepting the event keeps Enter from travelling on to a parent that might act on it as
  // well.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    if (isEnabled()) click();
    e->accept();
    return;
  }
  QAbstractButton::keyPressEvent(e);
}

void PickerField::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Half a pixel inwards puts the 1 px outline on pixel centres, so its straight edges stay sharp
  // under antialiasing.
  const QRectF box = QRectF(boxRect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath path;
  path.addRoundedRect(box, kDrumRadius, kDrumRadius);
  const bool on = isEnabled();
  p.fillPath(path, on ? ZelmoColors::inputArea : ZelmoColors::disable);
  // The focus ring takes the place of the hover and press outline; a disabled field gets neither.
  if (on && hasFocus()) {
    ControlPaint::focusRing(p, QRectF(boxRect()), kDrumRadius);
  } else if (on && (underMouse() || isDown())) {
    p.setPen(QPen(ZelmoColors::active, 1.0));
    p.drawPath(path);
  }
  p.setPen(on ? ZelmoColors::fontBlack : ZelmoColors::inactive);
  p.setFont(font());
  // Only the painted text is shortened, to leave 4 px on either side; `text()` and the accessible
  // description keep it whole.
  const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, boxRect().width() - 8);
  p.drawText(boxRect(), Qt::AlignCenter, shown);
}

// ---- DrumSelector -----------------------------------------------------------------------------

DrumSelector::DrumSelector(const std::optional<QString>& initialKey, const ChoiceData& data,
                           Observable<QString>* holder, QWidget* parent)
    : QWidget(parent), m_holder(holder) {
  QStringList rows;
  readChoices(data, m_keys, rows);
  // An unknown key gives -1 from `indexOf`, which is raised to 0, the first row.
  if (initialKey) m_opening = qMax(0, int(m_keys.indexOf(*initialKey)));
  // `value` answers an empty text for an index outside the list, so a drum without keys starts
  // with an empty choice instead of failing.
  m_choice = m_keys.value(m_opening);
  m_wheel = new DrumPicker(rows, m_opening, {.rowHeight = 28, .looping = false, .squeeze = 1.15, .height = 250}, this);
  m_wheel->setAccessibleName(displayLocale().getWord(QStringLiteral("select")));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->addWidget(m_wheel);
  connect(m_wheel, &DrumPicker::rowChanged, this, [this](int row) { m_choice = m_keys.value(row); });
  connect(m_wheel, &DrumPicker::tapped, this, &DrumSelector::confirm);
}

void DrumSelector::confirm() {
  // The guarded pointer is null when no holder was given or when it was destroyed while the sheet
  // was open.
  if (!m_holder) {
    Navigator::pop(this);
    return;
  }
  // A drum without rows has nothing under its centre line: the holder keeps its value.
  if (m_keys.isEmpty()) m_choice = m_holder->value();
  // The holder is written before the pop, so the code awaiting `open` already finds the new value
  // in it.
  m_holder->set(m_choice);
  Navigator::pop(this, QVariant(m_choice));
}

QCoro::Task<std::optional<QString>> DrumSelector::open(QWidget* context, std::optional<QString> initialKey,
                                                       ChoiceData data, Observable<QString>* holder) {
  // This is no coroutine itself: the constructor copies the keys and words out of `data` before
  // the call returns, so the drum does not depend on the parameters afterwards.
  return openInSheet(context, new DrumSelector(initialKey, data, holder));
}

// ---- TwinDrumSelector -------------------------------------------------------------------------

TwinDrumSelector::TwinDrumSelector(const std::optional<QString>& initialText, const ChoiceData& left,
                                   const ChoiceData& right, Observable<QString>& holder, QWidget* parent)
    : QWidget(parent), m_holder(&holder) {
  // "07:30" splits into "07" and "30"; parts after a second colon are ignored. No initial text is
  // treated as an empty one.
  const QString text = initialText.value_or(QString());
  const QStringList parts = text.split(QLatin1Char(':'));
  // Without a colon the whole text is the left part and the right one is empty.
  m_leftChoice = parts.value(0);
  m_rightChoice = parts.value(1);

  QStringList leftKeys, leftRows, rightKeys, rightRows;
  readChoices(left, leftKeys, leftRows);
  readChoices(right, rightKeys, rightRows);
  const DrumPicker::Options o{.rowHeight = 28, .looping = true, .squeeze = 1.0, .height = 250};
  m_left = new DrumPicker(leftRows, qMax(0, int(leftKeys.indexOf(m_leftChoice))), o, this);
  m_right = new DrumPicker(rightRows, qMax(0, int(rightKeys.indexOf(m_rightChoice))), o, this);
  m_left->setAccessibleName(displayLocale().getWord(QStringLiteral("hour")));
  m_right->setAccessibleName(displayLocale().getWord(QStringLiteral("minute")));
  auto* colon = ZelmoStyle::text(QStringLiteral(":"), TextStyle{22, 500}, ZelmoColors::fontBlack, Qt::AlignCenter);
  colon->setFixedWidth(24);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(ZelmoMetrics::gapMedium);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(ZelmoMetrics::gapSmall);
  // Equal stretches at both ends keep the two wheels and the colon in the middle of the sheet.
  row->addStretch(1);
  row->addWidget(m_left, 2);
  row->addWidget(colon);
  row->addWidget(m_right, 2);
  row->addStretch(1);
  col->addLayout(row);
  // A button that says how the time is taken, for those who do not know a tap on a wheel does.
  auto* ok = new ZelmoButton(QStringLiteral("ok"), {.callback = [this] { confirm(); },
                                                    .color = ZelmoColors::active,
                                                    .width = 200,
                                                    .labelStyle = ZelmoStyle::buttonLabel});
  ok->setObjectName(QStringLiteral("drumOk"));
  col->addWidget(ok, 0, Qt::AlignHCenter);
  // The key lists are locals of this constructor, so each handler holds its own copy; a captured
  // reference would dangle at the first turn of a wheel.
  connect(m_left, &DrumPicker::rowChanged, this, [this, leftKeys](int r) { m_leftChoice = leftKeys.value(r); });
  connect(m_right, &DrumPicker::rowChanged, this, [this, rightKeys](int r) { m_rightChoice = rightKeys.value(r); });
  connect(m_left, &DrumPicker::tapped, this, &TwinDrumSelector::confirm);
  connect(m_right, &DrumPicker::tapped, this, &TwinDrumSelector::confirm);
}

void TwinDrumSelector::confirm() {
  if (!m_holder) {
    Navigator::pop(this);
    return;
  }
  // The keys are joined, not the words on the wheels: "07" and "30" give "07:30", the form the
  // constructor splits again.
  const QString value = m_leftChoice + QLatin1Char(':') + m_rightChoice;
  m_holder->set(value);
  Navigator::pop(this, QVariant(value));
}

// Left and Right move between the wheels.
void TwinDrumSelector::keyPressEvent(QKeyEvent* e) {
  // A key the focused wheel does not accept comes up to this parent widget, which is how the
  // arrows get here.
  if (e->key() == Qt::Key_Left) {
    m_left->setFocus(Qt::OtherFocusReason);
  } else if (e->key() == Qt::Key_Right) {
    m_right->setFocus(Qt::OtherFocusReason);
  } else {
    // The base class leaves the event ignored so that it can go on to the parents; returning here
    // keeps the `accept` below from stopping it.
    QWidget::keyPressEvent(e);
    return;
  }
  e->accept();
}

QCoro::Task<std::optional<QString>> TwinDrumSelector::open(QWidget* context, std::optional<QString> initialText,
                                                           ChoiceData left, ChoiceData right,
                                                           Observable<QString>& holder) {
  return openInSheet(context, new TwinDrumSelector(initialText, left, right, holder));
}

// ---- InputDrumSelector ------------------------------------------------------------------------

InputDrumSelector::InputDrumSelector(Observable<QString>* holder, QStringList texts, Options options, QWidget* parent)
    : QWidget(parent), m_texts(std::move(texts)), m_holder(holder) {
  QStringList rows;
  // Only the rows are translated. `m_texts` keeps the raw texts in the same order, and those are
  // what is compared with the holder and written to it.
  for (const QString& t : m_texts) rows << displayLocale().getWord(t);
  // A value the wheel does not hold opens it at its first row, looping or not; the row
  // shown is the choice, so a tap writes what the wheel shows.
  m_opening = m_holder ? qMax(0, int(m_texts.indexOf(m_holder->value()))) : 0;
  // Without rows the choice is the holder's own value, so that confirming an empty wheel does not
  // blank it.
  m_choice = m_texts.isEmpty() && m_holder ? m_holder->value() : m_texts.value(m_opening);
  m_wheel = new DrumPicker(
      rows, m_opening, {.rowHeight = 28, .looping = options.looping, .squeeze = 1.15, .height = options.height}, this);
  m_wheel->setAccessibleName(displayLocale().getWord(QStringLiteral("select")));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->addWidget(m_wheel);
  connect(m_wheel, &DrumPicker::rowChanged, this, [this](int row) { m_choice = m_texts.value(row); });
  connect(m_wheel, &DrumPicker::tapped, this, &InputDrumSelector::confirm);
}

void InputDrumSelector::confirm() {
  if (!m_holder) {
    Navigator::pop(this);
    return;
  }
  // For a holder with "b" and a wheel turned from "b" to "c", this is the first moment the holder
  // sees "c".
  m_holder->set(m_choice);
  Navigator::pop(this, QVariant(m_choice));
}

QCoro::Task<std::optional<QString>> InputDrumSelector::open(QWidget* context, Observable<QString>* holder,
                                                            QStringList texts, Options options) {
  return openInSheet(context, new InputDrumSelector(holder, std::move(texts), options));
}

// ---- InputSelector ----------------------------------------------------------------------------

InputSelector::InputSelector(Observable<QString>* holder, QStringList texts, int width, Options options,
                             QWidget* parent)
    : PickerField(width, options.margin, parent), m_holder(holder), m_texts(std::move(texts)), m_options(options) {
  // The field shows the translated word while the holder keeps the raw text. Without a holder
  // nothing is bound and the field stays without text.
  if (m_holder) bind(*m_holder, this, [this](const QString& v) { showText(displayLocale().getWord(v)); });
  // The returned task is dropped here; a QCoro task starts at once and runs on to its end without
  // it.
  connect(this, &QAbstractButton::clicked, this, [this] { pick(); });
}

QCoro::Task<void> InputSelector::pick() {
  // A second click, or a repeating Enter key, must not put another sheet over the first.
  if (m_open) co_return;
  // The field can be destroyed while its sheet is open. After the wait, members may be reached
  // only through `self`.
  QPointer<InputSelector> self(this);
  m_open = true;
  co_await InputDrumSelector::open(this, m_holder.data(), m_texts,
                                   {.height = m_options.selectorHeight, .looping = m_options.looping});
  if (self) self->m_open = false;
}

QStringList InputSelector::createDataFromNumber(int lower, int upper) {
  QStringList rows;
  // The counter is wider than `int`, so with `upper` at the largest `int` it can still pass the
  // bound and end the loop. 3 and 5 give "3", "4", "5"; equal bounds give one row.
  for (qint64 i = lower; i <= upper; ++i) rows << QString::number(i);
  return rows;
}

QStringList InputSelector::createHourlyData() {
  QStringList rows;
  // The hour is padded to two digits, so 7 becomes "07:00". A holder value must have the same form
  // to be found on the wheel: "7:00" would open it at the first row.
  for (int h = 0; h < 24; ++h) rows << QStringLiteral("%1:00").arg(h, 2, 10, QLatin1Char('0'));
  return rows;
}

QStringList InputSelector::createQuaterlyHourData() {
  QStringList rows;
  for (int h = 0; h < 24; ++h)
    for (int m = 0; m < 60; m += 15)
      rows << QStringLiteral("%1:%2").arg(h, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0'));
  // The loops give 24 times 4, so 96 rows, ending at "23:45". This 97th row lets a span end at the
  // close of the day, which "00:00" could not tell from its start.
  rows << QStringLiteral("24:00");
  return rows;
}

}  // namespace zelmo
