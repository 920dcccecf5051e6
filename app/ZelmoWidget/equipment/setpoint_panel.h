#pragma once
// The round set-point gauge of the operation page: the set point the unit shows (that of its
// mode, `equip::setpointKey`), inside an arc over the allowed range in the colour of the mode
// it runs in, the room (or water)
// temperature and the bounds, and minus and plus buttons that step the set point and
// repeat every 64 ms while held. It sends nothing: it writes the new set point, in °C, into
// the page's holder, whose owner sends it after the debounce.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

#include "ZelmoLib/equipment/point_types.h"
#include "ZelmoLib/observable.h"
#include "app_export.h"

class QAbstractButton;
class QLabel;

namespace zelmo {

class ZelmoController;

class ZELMO_KIT_EXPORT SetpointPanel : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kRepeatMs = 64;

  // The point's data is read from `controller` (none: an empty point).
  SetpointPanel(ZelmoController* controller, Observable<double>& holder, QString pointId, QWidget* parent = nullptr);

  // One step up or down; the result is written into the holder.
  void tapPlus();
  void tapMinus();
  // Reads the point again and repaints (the live mode or limits changed).
  void refresh();
  // Whether the page has a set point to send: without one "+" and "-" are not offered.
  void setEditable(bool editable);
  bool isEditable() const { return m_editable; }
  // What the gauge shows now (display unit).
  double shownSetpoint() const;
  const equip::Gauge& gauge() const { return m_gauge; }
  QAbstractButton* plusButton() const { return m_plus; }
  QAbstractButton* minusButton() const { return m_minus; }
  QSize sizeHint() const override { return {230, 270}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  // Reads the point again: bounds, colour, step, room temperature.
  void readPoint();
  void write(double shown);

  QPointer<ZelmoController> m_controller;
  Observable<double>& m_holder;
  QString m_id;
  QString m_type;
  equip::Gauge m_gauge;
  bool m_editable = true;
  QAbstractButton* m_minus;
  QAbstractButton* m_plus;
};

// The head of the operation page of a point with a set point: the gauge while the live
// status offers one (and the account may change set points), else the point icon.
class ZELMO_KIT_EXPORT SetpointHead : public QWidget {
  Q_OBJECT
 public:
  SetpointHead(ZelmoController* controller, Observable<double>& holder, QString pointId, bool allowSpOp,
               QWidget* parent = nullptr);
  SetpointPanel* panel() const { return m_panel; }
  QWidget* icon() const { return m_icon; }
  // Passed on to the gauge, the one shown now and one made later.
  void setEditable(bool editable);

 private:
  void apply(const StateMap& live);

  QPointer<ZelmoController> m_controller;
  Observable<double>& m_holder;
  QString m_id;
  bool m_allowSpOp;
  bool m_editable = true;
  QPointer<SetpointPanel> m_panel;
  QPointer<QWidget> m_icon;
  // Why the gauge has no buttons, for an account that may not change set points.
  QPointer<QLabel> m_noRight;
  // The room temperature under the icon, while no gauge shows it (a unit in fan mode).
  QPointer<QLabel> m_room;
};

// The point icon of the operation page, lit while the point is on (a level above 0).
class ZELMO_KIT_EXPORT PointIconView : public QWidget {
  Q_OBJECT
 public:
  PointIconView(ZelmoController* controller, QString pointId, int height = 230, QWidget* parent = nullptr);
  const QColor& color() const { return m_color; }
  QSize sizeHint() const override { return {230, m_height}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QPointer<ZelmoController> m_controller;
  QString m_id;
  QString m_asset;
  QColor m_color;
  int m_height;
};

}  // namespace zelmo
