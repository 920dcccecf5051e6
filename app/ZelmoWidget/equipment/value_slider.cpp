/*
 * Connects range-slider controls to observable values, converting between the stored unit and the
 * display locale's unit in both directions. Building a slider creates the control from converted
 * bounds, gives it callbacks that write converted-back values into the holders, and binds the
 * holders so that their changes move the thumbs. The single-value slider puts a position holder
 * between control and value, while the two-thumb one writes straight to its range. Bounds are
 * converted once, in the constructors, and the subtitles are formatted from the bound holders, not
 * from the thumbs.
 */
#include "ZelmoWidget/equipment/value_slider.h"

#include <QHBoxLayout>

#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/words/number_text.h"
#include "ZelmoLib/words/screen_number.h"
#include "ZelmoWidget/kit/switches.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

double SliderUnits::toShown(const QString& usage, double stored) {
  if (usage == QLatin1String("sp")) return displayLocale().spConvert(stored);
  if (usage == QLatin1String("temp")) return displayLocale().tempConvert(stored);
  return stored;
}

double SliderUnits::toStored(const QString& usage, double shown) {
  if (usage == QLatin1String("sp")) return displayLocale().spRevConvert(shown);
  if (usage == QLatin1String("temp")) return displayLocale().tempRevConvert(shown);
  return shown;
}

// The first matching test wins: 0.5 gives 1, 0.05 gives 2, and 0.005 matches none and falls back
// to 1.
int SliderUnits::decimalsOf(double step) {
  if (step >= 1) return 0;
  if (step >= 0.1) return 1;
  if (step >= 0.01) return 2;
  return 1;
}

QString SliderUnits::boundText(double shown, const QString& unitKey) {
  return withUnit(screenNumber(QString::fromStdString(doubleText(shown))), displayLocale().getWord(unitKey));
}

namespace {
SliderTheme sliderTheme() { return SliderTheme{}; }

// The layout makes both widgets children of the new row. The control takes all the stretch, so the
// lead keeps its own width.
QWidget* sliderRow(QWidget* lead, RangeSlider* control) {
  auto* row = new QWidget;
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(5, 0, 5, 0);
  h->setSpacing(ZelmoMetrics::gapSmall);
  if (lead) h->addWidget(lead, 0, Qt::AlignBottom);
  h->addWidget(control, 1);
  return row;
}
}  // namespace

ValueSlider::ValueSlider(Observable<double>& valueHolder, QString unitKey, double min, double max, Options options,
                         QWidget* parent)
    : ZelmoWidget(parent),
      m_value(valueHolder),
      m_unitKey(std::move(unitKey)),
      m_min(min),
      m_max(max),
      m_step(options.stepSize),
      m_usage(options.usage),
      m_setback(options.setback),
      m_position(valueHolder.value()) {
  // The bounds arrive in the stored unit and must match what the control shows. Set points in
  // Fahrenheit also move by whole degrees, whatever step the options asked for.
  if (m_usage == QLatin1String("sp")) {
    m_min = displayLocale().spConvert(min);
    m_max = displayLocale().spConvert(max);
    if (displayLocale().tempUnit() == QLatin1String("F")) m_step = 1;
  } else if (m_usage == QLatin1String("temp")) {
    m_min = displayLocale().tempConvert(min);
    m_max = displayLocale().tempConvert(max);
  }
  // Derived after the unit is settled, because the step may just have become 1, which means no
  // decimals.
  m_decimals = SliderUnits::decimalsOf(m_step);
}

// Rounds in the shown unit before converting, so that the stored value matches the number the user
// reads: with one decimal, 21.4999 is stored as 21.5.
double ValueSlider::storedOf(double shown) const { return SliderUnits::toStored(m_usage, roundTo(shown, m_decimals)); }

QWidget* ValueSlider::build() {
  ZelmoWidget::build();
  m_position.set(m_value.value());  // the thumb starts at the bound value of the first build
  CheckBox* box = nullptr;
  if (m_setback) {
    box = new CheckBox(m_setback);
    box->setAccessibleName(displayLocale().getWord(QStringLiteral("setback")));
  }
  m_control = new RangeSlider(m_min, m_max, m_step, {SliderUnits::toShown(m_usage, m_position.value())}, sliderTheme());
  m_control->setEndTexts(SliderUnits::boundText(m_min, m_unitKey), SliderUnits::boundText(m_max, m_unitKey),
                         ZelmoColors::fontGray, ZelmoStyle::message.size);
  m_control->onChanged = [this](const std::vector<double>& v) { m_position.set(storedOf(v.front())); };
  m_control->onChangeEnd = [this](const std::vector<double>& v) {
    const double stored = storedOf(v.front());
    // The position is set first, so the binding on the value below finds it already in place.
    m_position.set(stored);
    m_value.set(stored);
  };
  // The position is kept in the stored unit and has to be converted again for the control.
  bind(m_position, [this](const double& stored) { m_control->setValues({SliderUnits::toShown(m_usage, stored)}); });
  // A value written from elsewhere (a page putting a refused value back) moves the thumb.
  bind(m_value, [this](const double& stored) { m_position.set(stored); });
  return sliderRow(box ? static_cast<QWidget*>(box) : new QWidget, m_control);
}

// The value is watched before the setback is tested, so the text depends on both holders even
// while it reads "--".
QString ValueSlider::getSubtitleOutput(StateRef& ref) {
  const double stored = ref.watch(m_value);
  if (m_setback && !ref.watch(*m_setback)) return QStringLiteral("--");
  return withUnit(screenFixed(SliderUnits::toShown(m_usage, stored), m_decimals), displayLocale().getWord(m_unitKey));
}

RangeValueSlider::RangeValueSlider(Observable<Pair>& rangeHolder, double min, double max, QWidget* parent)
    : ZelmoWidget(parent),
      m_range(rangeHolder),
      m_min(displayLocale().spConvert(min)),
      m_max(displayLocale().spConvert(max)) {}

// With a Celsius display and bounds of 16 and 30, a stored 14 to 32 is returned as 16 to 30; the
// holder itself is not touched.
RangeValueSlider::Pair RangeValueSlider::shownPair(const Pair& stored) const {
  double a = displayLocale().spConvert(stored.first);
  double b = displayLocale().spConvert(stored.second);
  if (a < m_min) a = m_min;
  if (b > m_max) b = m_max;
  return {a, b};
}

QWidget* RangeValueSlider::build() {
  ZelmoWidget::build();
  const Pair shown = shownPair(m_range.value());
  m_control = new RangeSlider(m_min, m_max, 1, {shown.first, shown.second}, sliderTheme());
  m_control->setEndTexts(SliderUnits::boundText(m_min, "DEG"), SliderUnits::boundText(m_max, "DEG"),
                         ZelmoColors::fontGray, ZelmoStyle::message.size);
  m_control->onChanged = [this](const std::vector<double>& v) {
    // The size is tested first because both elements are read next. Returning here leaves the last
    // unequal pair in the holder.
    if (v.size() < 2 || v[0] == v[1]) return;  // the thumbs cannot meet
    m_range.set({displayLocale().spRevConvert(v[0]), displayLocale().spRevConvert(v[1])});
  };
  bind(m_range, [this](const Pair& p) {
    const Pair s = shownPair(p);
    m_control->setValues({s.first, s.second});
  });
  return sliderRow(nullptr, m_control);
}

QString RangeValueSlider::getSubtitleOutput(StateRef& ref) {
  const Pair p = ref.watch(m_range);
  const QString deg = displayLocale().getWord("DEG");
  return withUnit(screenFixed(displayLocale().spConvert(p.first), 0), deg) + QStringLiteral(" - ") +
         withUnit(screenFixed(displayLocale().spConvert(p.second), 0), deg);
}

}  // namespace zelmo
