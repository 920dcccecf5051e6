#pragma once
// A scroll-wheel picker: a painted column of text rows on a drum, the row in the centre
// being the current one. The wheel turns by dragging, the mouse wheel and the keyboard
// (Up/Down, Page Up/Down, Home/End; Up counts up, to the next row, as on a spin button) and
// always comes to rest on a row. A press and release without dragging, or Enter/Space, is a
// tap: the owner confirms the centre row on it.
#include <QStringList>
#include <QWidget>

#include "app_export.h"

class QVariantAnimation;

namespace zelmo {

struct DrumPickerOptions {
  int rowHeight = 28;
  bool looping = false;  // after the last row comes the first again
  double squeeze = 1.0;  // > 1 shows more rows than a flat list of the same height
  int height = 250;
};

class ZELMO_KIT_EXPORT DrumPicker : public QWidget {
  Q_OBJECT
 public:
  using Options = DrumPickerOptions;

  // `initialIndex` may lie outside the rows (-1: "no row of its own"): a looping wheel shows
  // the row it wraps to, a non-looping one its nearest end; either way no row is current
  // until the wheel is turned.
  DrumPicker(QStringList rows, int initialIndex, Options options = {}, QWidget* parent = nullptr);

  const QStringList& rows() const { return m_rows; }
  int rowCount() const { return int(m_rows.size()); }
  const Options& options() const { return m_options; }
  // The row in the centre (once the wheel is at rest), wrapped into the rows.
  int centreRow() const;
  // Turns the wheel so that `row` (any whole number; wrapped when looping, clamped
  // otherwise) comes to the centre, animated or at once.
  void turnTo(int row, bool animated = true);
  // Turns by whole rows from where the wheel is heading.
  void turnBy(int rows, bool animated = true);
  // Whether the wheel is moving (dragged or settling).
  bool isMoving() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 Q_SIGNALS:
  // Another row came to the centre (also while the wheel turns past it).
  void rowChanged(int row);
  // The wheel came to rest on another row than the last one screen readers were told of,
  // and they are told of it now: the rows it passed while turning are not said.
  void announced(int row);
  // Press and release without dragging, Enter or Space.
  void tapped();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void focusInEvent(QFocusEvent*) override;
  void focusOutEvent(QFocusEvent*) override;

 private:
  double pitch() const;  // vertical distance between row centres on a flat list
  double clampOffset(double offset) const;
  int wrap(int row) const;
  void setOffset(double offset);  // moves the wheel; tells when the centre row changes
  void settle();                  // animates to the nearest row
  void announce();                // tells screen readers the row the wheel rests on, once

  QStringList m_rows;
  Options m_options;
  double m_offset;  // rows from the first row to the centre; fractional while moving
  double m_target;  // where an animation or the next step heads
  int m_lastCentre;
  int m_announced;  // the row screen readers were last told of
  QVariantAnimation* m_anim;
  bool m_pressed = false;
  bool m_dragging = false;
  double m_pressY = 0;
  double m_pressOffset = 0;
  double m_wheelRest = 0;  // fraction of a wheel notch not yet turned
};

}  // namespace zelmo
