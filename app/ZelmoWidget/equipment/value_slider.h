#pragma once
// The unit-aware sliders of the operation pages. `ValueSlider` edits one value held in its
// stored unit (degrees Celsius for set points and temperatures) and shows it in the display
// unit; while the thumb moves only its own position holder follows, and the bound holder is
// written once, when the drag or tap ends. The thumb follows the bound holder's changes. `RangeValueSlider` edits a
// pair of set-point limits with two thumbs and writes every change at once, never a pair with equal ends.
#include <QString>
#include <utility>

#include "ZelmoLib/observable.h"
#include "ZelmoWidget/kit/range_slider.h"
#include "ZelmoWidget/kit/zelmo_widget.h"
#include "app_export.h"

namespace zelmo {

// Stored <-> shown by usage: "sp" set points, "temp" temperatures, anything else unchanged.
struct ZELMO_KIT_EXPORT SliderUnits {
  static double toShown(const QString& usage, double stored);
  static double toStored(const QString& usage, double shown);
  // Decimals of a step: 0 from 1 up, 1 from 0.1, 2 from 0.01, else 1.
  static int decimalsOf(double step);
  // A bound text: the shortest decimal with a point (16.0, 59.9) and the unit's word.
  static QString boundText(double shown, const QString& unitKey);
};

struct ValueSliderOptions {
  Observable<bool>* setback = nullptr;
  double stepSize = 1;
  QString usage = QString();
};

class ZELMO_KIT_EXPORT ValueSlider : public ZelmoWidget {
  Q_OBJECT
 public:
  using Options = ValueSliderOptions;
  // `min` and `max` in the stored unit.
  ValueSlider(Observable<double>& valueHolder, QString unitKey, double min, double max, Options options = {},
              QWidget* parent = nullptr);

  QString getSubtitleOutput(StateRef& ref) override;

  double min() const { return m_min; }
  double max() const { return m_max; }
  double stepSize() const { return m_step; }
  int decimals() const { return m_decimals; }
  Observable<double>& positionHolder() { return m_position; }
  RangeSlider* control() const { return m_control; }

 protected:
  QWidget* build() override;

 private:
  double storedOf(double shown) const;

  Observable<double>& m_value;
  QString m_unitKey;
  double m_min;
  double m_max;
  double m_step;
  QString m_usage;
  int m_decimals = 1;
  Observable<bool>* m_setback;
  Observable<double> m_position;
  RangeSlider* m_control = nullptr;
};

class ZELMO_KIT_EXPORT RangeValueSlider : public ZelmoWidget {
  Q_OBJECT
 public:
  using Pair = std::pair<double, double>;
  // `min` and `max` in degrees Celsius.
  RangeValueSlider(Observable<Pair>& rangeHolder, double min, double max, QWidget* parent = nullptr);

  QString getSubtitleOutput(StateRef& ref) override;
  double min() const { return m_min; }
  double max() const { return m_max; }
  // The pair shown for the holder's pair: converted, then kept within the bounds.
  Pair shownPair(const Pair& stored) const;
  RangeSlider* control() const { return m_control; }

 protected:
  QWidget* build() override;

 private:
  Observable<Pair>& m_range;
  double m_min;
  double m_max;
  RangeSlider* m_control = nullptr;
};

}  // namespace zelmo
