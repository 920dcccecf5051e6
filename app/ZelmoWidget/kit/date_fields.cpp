/*
 * Ties the day, year and time fields, and the buttons that step a day, to the holders a page owns.
 * A click starts pick(), a coroutine that waits for the picker or drum; a confirmed value goes
 * into the holder, and a change of a day or time holder comes back through followChanges to the
 * text. The page may close while a picker is open, so the holders are kept as QPointers and each
 * pick() checks that its field still exists before touching a member.
 */
#include "ZelmoWidget/kit/date_fields.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPointer>
#include <algorithm>
#include <utility>

#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/words/file_dates.h"
#include "ZelmoWidget/kit/bind.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/date_pickers.h"

namespace zelmo {

namespace {

QString languageCode() { return displayLocale().language.value_or(QStringLiteral("EN")); }

QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

boost::json::object labelled(const QString& label) { return {{"label", json::fromQ(label)}}; }

// Follows a holder from its next change on: the value shown at first is the control's own.
template <class T, class F>
void followChanges(Observable<T>& holder, QObject* context, F apply) {
  // The first call from bind is dropped, the later ones reach apply. A DateSelector built with a
  // date other than the holder's thus keeps showing its own date until the holder changes.
  bind(holder, context, [apply = std::move(apply), first = true](const T& v) mutable {
    if (std::exchange(first, false)) return;
    apply(v);
  });
}

}  // namespace

void stepDaysUpToToday(Observable<QDate>& day, QAbstractButton* previous, QAbstractButton* next, DateSelector* field,
                       std::function<QDate()> today) {
  if (!today) today = [] { return QDate::currentDate(); };
  QPointer<Observable<QDate>> holder(&day);
  // The button is the context, so the connection ends with it; the QPointer covers the other case,
  // a holder that goes before the button.
  QObject::connect(previous, &QAbstractButton::clicked, previous, [holder] {
    if (holder) holder->set(holder->value().addDays(-1));
  });
  QObject::connect(next, &QAbstractButton::clicked, next, [holder, today] {
    // The date is checked again here because holder notices are coalesced: a second quick click
    // can come before the button is disabled. With today the 10th and the holder on the 9th, the
    // first click sets the 10th and the second does nothing.
    if (holder && holder->value() < today()) holder->set(holder->value().addDays(1));
  });
  bind(day, next, [next, today](const QDate& d) { next->setEnabled(d < today()); });
  if (field) {
    // The later of the two days is the limit, so a holder already ahead of today still lies within
    // the picker's range: today the 10th and the holder on the 12th give the 12th.
    field->setLastDate(std::max(today(), day.value()));
    // Open over midnight: tomorrow becomes a day to pick once it has begun.
    bind(day, field, [field, today](const QDate& d) { field->setLastDate(std::max(today(), d)); });
  }
}

// The three widgets get no parent here. row() takes in the two buttons, but the field only if the
// caller names it in `middle`; a widget placed in no layout stays the caller's to place or delete.
DayStepper makeDayStepper(Observable<QDate>& day, std::function<QDate()> today) {
  DayStepper s;
  s.previous = new StdIconButton(QStringLiteral("assets/icons/chevron_left.svg"), {}, 30);
  s.previous->setObjectName(QStringLiteral("previousDay"));
  s.previous->setAccessibleName(displayLocale().getWord(QStringLiteral("previous_day")));
  s.next = new StdIconButton(QStringLiteral("assets/icons/chevron_right.svg"), {}, 30);
  s.next->setObjectName(QStringLiteral("nextDay"));
  s.next->setAccessibleName(displayLocale().getWord(QStringLiteral("next_day")));
  s.field = new DateSelector(day, day.value());
  s.field->setObjectName(QStringLiteral("dayField"));
  stepDaysUpToToday(day, s.previous, s.next, s.field, std::move(today));
  return s;
}

// Adding a widget to the layout gives it the new row as its parent, so a second call would move
// the buttons out of the first row. The equal stretches on both sides share the spare width and
// keep `middle` between them.
QWidget* DayStepper::row(std::initializer_list<std::variant<QWidget*, int>> middle) const {
  auto* row = new QWidget;
  auto* box = new QHBoxLayout(row);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(previous);
  box->addStretch(1);
  for (const auto& item : middle) {
    if (const auto* gap = std::get_if<int>(&item))
      box->addSpacing(*gap);
    else
      box->addWidget(std::get<QWidget*>(item));
  }
  box->addStretch(1);
  box->addWidget(next);
  return row;
}

// ---- DateSelector -----------------------------------------------------------------------------

DateSelector::DateSelector(Observable<QDate>& holder, QDate date, std::optional<QDate> firstDate, QWidget* parent)
    : PickerField(-1, {}, parent), m_holder(&holder) {
  setDefaultLabel(this, displayLocale().getWord(QStringLiteral("date")));
  const QDate today = QDate::currentDate();
  m_first = firstDate.value_or(today.addDays(-730));
  // An invalid `date` sorts before every valid one, so the limit is then today; a date ahead of
  // today raises the limit to itself.
  m_last = std::max(today, date);
  setShown(date);
  followChanges(holder, this, [this](const QDate& d) { setShown(d); });
  connect(this, &QAbstractButton::clicked, this, [this] { pick(); });
}

// Changes only the field, not the holder. m_shown is also the day on which the next picker opens.
void DateSelector::setShown(QDate d) {
  m_shown = d;
  showText(dateText(d, languageCode()));
}

QString DateSelector::dateText(QDate d, const QString& code) {
  if (!d.isValid()) return QString();
  // The form of the saved documents, so that a field and the bill it makes read alike.
  return filedates::dateText(d, code);
}

// The codes are the program's own, not locale names that QLocale could parse, and are matched with
// their case; "EN" takes the last line. The locale sets the picker's language and the first day of
// its weeks.
QLocale DateSelector::selectLocale(const QString& code) {
  if (code == QLatin1String("JP")) return QLocale(QLocale::Japanese, QLocale::Japan);
  if (code == QLatin1String("CH")) return QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China);
  if (code == QLatin1String("TW")) return QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan);
  if (code == QLatin1String("HK")) return QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::HongKong);
  if (code == QLatin1String("BR")) return QLocale(QLocale::Portuguese, QLocale::Brazil);
  if (code == QLatin1String("ES")) return QLocale(QLocale::Spanish);
  if (code == QLatin1String("VN")) return QLocale(QLocale::Vietnamese);
  if (code == QLatin1String("THAI")) return QLocale(QLocale::Thai);
  if (code == QLatin1String("BAH")) return QLocale(QLocale::Malay);
  return QLocale(QLocale::English);
}

// The click handler drops the returned task, but QCoro starts it at once and lets it run to its
// end. m_open turns away further clicks while a picker is up.
QCoro::Task<void> DateSelector::pick() {
  if (m_open) co_return;
  QPointer<DateSelector> self(this);
  m_open = true;
  const auto picked = co_await showDatePicker(
      this, {.initial = m_shown, .first = m_first, .last = m_last, .locale = selectLocale(languageCode())});
  if (!self) co_return;
  // Cleared before the result is looked at, or a cancelled picker would leave the field unable to
  // open again.
  m_open = false;
  if (!picked) co_return;
  setShown(*picked);
  if (m_holder) m_holder->set(*picked);
}

// ---- MonthYearSelector ------------------------------------------------------------------------

MonthYearSelector::MonthYearSelector(Observable<QDate>& holder, QDate date, QWidget* parent)
    : PickerField(-1, {}, parent),
      m_holder(&holder),
      m_data(createMonthYearData()),
      m_key(createKey(date.isValid() ? date.year() : QDate::currentDate().year(), 1)) {
  setDefaultLabel(this, displayLocale().getWord(QStringLiteral("year")));
  // The key carries the month in its last two digits, so "202601" / 100 gives 2026.
  bind(m_key, this, [this](const QString& key) { showText(QString::number(key.toLongLong() / 100)); });
  // Only a change of the chosen year writes the page's holder.
  connect(&m_key, &ObservableBase::changed, this, [this] {
    const int year = int(m_key.value().toLongLong() / 100);
    if (m_holder) m_holder->set(QDate(year, 1, 1));
  });
  connect(this, &QAbstractButton::clicked, this, [this] { pick(); });
}

QString MonthYearSelector::createKey(int year, int month) { return QString::number(year) + twoDigits(month); }

ChoiceData MonthYearSelector::createMonthYearData(int currentYear) {
  ChoiceData data;
  for (int y = currentYear - 2; y <= currentYear; ++y)
    data[json::toStd(createKey(y, 1))] = labelled(QStringLiteral("%1").arg(y, 4, 10, QLatin1Char('0')));
  return data;
}

QCoro::Task<void> MonthYearSelector::pick() {
  if (m_open) co_return;
  QPointer<MonthYearSelector> self(this);
  m_open = true;
  // The result is not needed here: the drum is given m_key to write to, and the change of m_key
  // carries the year on to the page's holder.
  co_await DrumSelector::open(this, m_key.value(), m_data, &m_key);
  if (self) m_open = false;
}

// ---- TimeSelector -----------------------------------------------------------------------------

TimeSelector::TimeSelector(Observable<QString>& holder, std::optional<QString> initial, int interval, QWidget* parent)
    : PickerField(-1, {}, parent),
      m_holder(&holder),
      m_shown(initial.value_or(QStringLiteral("00:00"))),
      m_hours(createHourData()),
      m_minutes(createMinuteData(interval)) {
  setDefaultLabel(this, displayLocale().getWord(QStringLiteral("time")));
  showText(m_shown);
  followChanges(holder, this, [this](const QString& t) {
    m_shown = t;
    showText(t);
  });
  connect(this, &QAbstractButton::clicked, this, [this] { pick(); });
}

ChoiceData TimeSelector::createHourData() {
  ChoiceData data;
  for (int h = 0; h < 24; ++h) data[json::toStd(twoDigits(h))] = labelled(twoDigits(h));
  return data;
}

ChoiceData TimeSelector::createMinuteData(int interval) {
  // A step below 1 would never reach 60: it counts as 1.
  const int step = qMax(1, interval);
  ChoiceData data;
  // A step that does not divide 60 ends early: 7 gives 00, 07 and so on up to 56. A step of 60 or
  // more leaves only 00.
  for (int m = 0; m < 60; m += step) data[json::toStd(twoDigits(m))] = labelled(twoDigits(m));
  return data;
}

QCoro::Task<void> TimeSelector::pick() {
  // Its holder has gone with its owner: the field, about to go too, opens nothing.
  if (m_open || !m_holder) co_return;
  QPointer<TimeSelector> self(this);
  m_open = true;
  // The drum gets the holder itself and writes the time there, so this method only updates the
  // field's own text.
  const auto written = co_await TwinDrumSelector::open(this, m_shown, m_hours, m_minutes, *m_holder);
  if (!self) co_return;
  m_open = false;
  // A confirmed time shows at once, not only after the holder's coalesced notice.
  if (written) {
    m_shown = *written;
    showText(m_shown);
  }
}

}  // namespace zelmo
