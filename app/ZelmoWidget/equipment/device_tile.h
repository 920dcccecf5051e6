#pragma once
// The live tile of one point: its icon and name, a row of monitoring chips, and a row of
// error and alert chips. `DeviceTileLook` is what a tile shows for a point information and
// live status; `DeviceTilePainter` paints it, for the tile widget and for the painting
// delegate of the device list alike. A tile repaints itself when its own point's status
// holder changes, and follows the new holder after a reconnection.
#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <boost/json.hpp>
#include <memory>
#include <vector>

#include "ZelmoLib/observable.h"
#include "ZelmoWidget/equipment/value_icon.h"
#include "app_export.h"

namespace zelmo {

class ZelmoController;

struct DeviceTileLook {
  bool empty = true;  // no such point
  QString name;
  QString icon;
  QColor iconColor;
  QColor nameColor;
  // Whether the point is on (or a lock open), as the lit icon shows it; empty when the
  // point has no such state or does not communicate.
  QString state;
  std::vector<Chip> monitoring;
  std::vector<Chip> warnings;  // error chips, then alert chips
  bool tappable = false;
  // One line for screen readers: the name, the state and the chips' texts.
  QString accessibleText() const;
};

struct ZELMO_KIT_EXPORT DeviceTileLooks {
  // The look of a point from its information, its live status and the account.
  static DeviceTileLook of(const boost::json::object& info, const StateMap& status, bool admin);
  // The monitoring chips of a point, in their order; none unless the point communicates.
  static std::vector<Chip> getMonitoringItems(const boost::json::object& info, const boost::json::object& status);
  // Whether a status says the point communicates ("comm_stat" true by default).
  static bool communicates(const boost::json::object& status);
};

struct ZELMO_KIT_EXPORT DeviceTilePainter {
  static constexpr int kHeight = 90;
  static constexpr int kWideWidth = 235;
  // Paints the tile into `r` (its face), wide or narrow.
  static void paint(QPainter& p, const QRectF& r, const DeviceTileLook& look, bool wide, bool pressed = false);
};

// The tile of one point as a widget (favourites, group members, galleries).
class ZELMO_KIT_EXPORT DeviceTile : public QWidget {
  Q_OBJECT
 public:
  // `controller`: the connection whose point the tile shows and operates.
  DeviceTile(ZelmoController* controller, QString pointId, QWidget* parent = nullptr);

  const QString& pointId() const { return m_id; }
  const DeviceTileLook& look() const { return m_look; }
  // Repaints done since it was made (one per status change at most, per frame).
  int paintCount() const { return m_paints; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void apply(const StateMap& status);
  bool wide() const;

  QString m_id;
  std::shared_ptr<const boost::json::object> m_info;
  QPointer<ZelmoController> m_controller;
  bool m_admin = false;
  DeviceTileLook m_look;
  int m_paints = 0;
  bool m_pressed = false;
};

}  // namespace zelmo
