#pragma once
// A horizontal slider with one or two thumbs: bounds, a step, value tooltips that stay
// visible above the thumbs (drawn by an exchangeable shape), optional bound texts at its
// ends, and a theme. It reports every new value while a thumb is dragged and, at the end
// of a drag or tap, the final values. Two thumbs are dragged each by itself and never pass
// each other.
#include <QColor>
#include <QPainterPath>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "ZelmoWidget/kit/zelmo_colors.h"
#include "app_export.h"

namespace zelmo {

struct SliderTheme {
  int trackHeight = 3;
  int thumbRadius = 10;
  QColor thumb = ZelmoColors::white;
  QColor activeTrack = ZelmoColors::active;
  QColor inactiveTrack = ZelmoColors::inactive;
  QColor tooltip = ZelmoColors::active;
  int tooltipTextSize = 13;
};

// The rounded value box with a pointer drawn above a thumb. Coordinates have their origin
// at the thumb centre, y growing downwards; `left` and `right` are the bounds the box must
// stay inside, relative to the thumb.
struct ZELMO_KIT_EXPORT SliderTooltipShape {
  struct Box {
    QPainterPath outline;
    QRectF box;  // the rectangle part
    QPointF textTopLeft;
  };
  // `tipDistance`: how far above the thumb centre the pointer's tip lies.
  static Box layout(QSizeF textSize, double tipDistance, double left, double right);
};

class ZELMO_KIT_EXPORT RangeSlider : public QWidget {
  Q_OBJECT
 public:
  // The room above the track that the tooltips take.
  static constexpr int kTooltipRoom = 45;

  RangeSlider(double min, double max, double step, std::vector<double> values, SliderTheme theme = {},
              QWidget* parent = nullptr);

  // While a thumb moves: every new set of values.
  std::function<void(const std::vector<double>&)> onChanged;
  // When a drag or tap ends: the final values.
  std::function<void(const std::vector<double>&)> onChangeEnd;
  // Tooltip text of a value (default: at most two decimals, no trailing zeros).
  std::function<QString(double)> tooltipText;

  void setValues(std::vector<double> values);
  const std::vector<double>& values() const { return m_values; }
  double min() const { return m_min; }
  double max() const { return m_max; }
  double step() const { return m_step; }
  // Texts drawn at the track's ends (the bounds with their unit).
  void setEndTexts(const QString& lower, const QString& upper, QColor color, int size);
  // The thumb centre of value index `i`, in widget coordinates.
  QPointF thumbCenter(size_t i) const;
  // The x position of a value on the track.
  double xOf(double v) const;
  // The value a track position stands for, snapped to the step.
  double valueAt(double x) const;
  // The value written with at most two decimals and no trailing zeros.
  static QString defaultTooltipText(double v);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 public Q_SLOTS:
  // A screen reader sets the value of a one-thumb slider (the last thumb of a range).
  void accessibleSetValue(double value);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  QRectF trackRect() const;
  double snap(double v) const;
  void moveThumb(size_t i, double v);
  void updateAccessible();

  double m_min;
  double m_max;
  double m_step;
  std::vector<double> m_values;
  SliderTheme m_theme;
  QString m_lowerText;
  QString m_upperText;
  QColor m_endColor;
  int m_endSize = 12;
  int m_dragging = -1;
};

}  // namespace zelmo
