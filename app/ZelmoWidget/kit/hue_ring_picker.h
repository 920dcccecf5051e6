#pragma once
// A hue-ring colour picker: the hue on a ring, saturation and brightness on the square
// inside it. It has no opacity control; every change the user makes is reported at once.
// Mouse: press or drag on the ring or in the square. Keyboard: Left/Right turn the hue,
// Up/Down change the brightness, Page Up/Page Down the saturation (Shift: larger steps).
#include <QColor>
#include <QWidget>

#include "app_export.h"

namespace zelmo {

class ZELMO_KIT_EXPORT HueRingPicker : public QWidget {
  Q_OBJECT
 public:
  explicit HueRingPicker(const QColor& start, QWidget* parent = nullptr);

  // Always fully opaque.
  QColor color() const;
  void setColor(const QColor& color);
  // Where the ring and the square lie, for drawing and for tests.
  QPointF ringPoint(double hue) const;
  QPointF squarePoint(double saturation, double value) const;

  QSize sizeHint() const override { return {240, 240}; }
  QSize minimumSizeHint() const override { return {180, 180}; }

 Q_SIGNALS:
  void colorChanged(const QColor& color);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  enum class Drag { None, Ring, Square };
  double outerRadius() const;
  double ringWidth() const { return 22; }
  QRectF square() const;
  void dragTo(const QPointF& pos);
  void change(double hue, double saturation, double value);

  double m_hue = 0;         // 0 to 360
  double m_saturation = 0;  // 0 to 1
  double m_value = 1;       // 0 to 1
  Drag m_drag = Drag::None;
};

}  // namespace zelmo
