#pragma once
// The controls of the air-quality overview: a room tile with one value cell per device,
// coloured by the worst level of its values, and the device entry of the room sheet with
// its expandable day chart. Each follows the status holders of its points: a push repaints
// the tile or entry of that point.
#include <QDateTime>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "ZelmoLib/iaq/iaq_device.h"
#include "ZelmoLib/observable.h"
#include "ZelmoWidget/charts/chart_line.h"
#include "ZelmoLib/latest_task.h"
#include "app_export.h"

namespace zelmo {

class PointStatus;
class ZelmoController;
}  // namespace zelmo
class QScrollArea;
namespace zelmo {

namespace iaq {
// The colour of a level (none: grey).
ZELMO_KIT_EXPORT QColor levelColor(std::optional<int> level);
}  // namespace iaq

// A value in the large value style followed on its baseline by its unit.
class ZELMO_KIT_EXPORT IaqValue : public QWidget {
  Q_OBJECT
 public:
  IaqValue(const QString& value, const QString& unit, QWidget* parent = nullptr);
  void set(const QString& value, const QString& unit);
  QString valueText() const;

 private:
  QLabel* m_value;
  QLabel* m_unit;
};

// One value cell of a tile: a colour bar, the quantity's word over the value and its unit.
class ZELMO_KIT_EXPORT IaqInfo : public QWidget {
  Q_OBJECT
 public:
  IaqInfo(QWidget* parent = nullptr);
  void set(const QColor& color, const QString& unitKey, const QString& labelKey, const QString& value);
  const QColor& color() const { return m_color; }
  QString valueText() const { return m_value->valueText(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor m_color;
  QLabel* m_label;
  IaqValue* m_value;
};

// The tile of one room (360 wide, 140 high or as high as its rows of cells need): its level's
// colour, the room name as the controller gives it, and a cell per device. A tap, Enter or Space opens the room sheet;
// the arrows move to the next tile. For screen readers it is an item of the list of rooms.
class ZELMO_KIT_EXPORT IaqTile : public QWidget {
  Q_OBJECT
 public:
  // The room of `controller`, read while it lives.
  IaqTile(std::weak_ptr<ZelmoController> controller, QString roomId, QWidget* parent = nullptr);
  const QString& roomId() const { return m_roomId; }
  int level() const { return m_level; }
  QList<IaqInfo*> cells() const { return m_cells; }
  // The height that shows every cell whole: 140, or more for more than one row of cells.
  int neededHeight() const;
  // Judges every device again (on any change of one of its points).
  void refresh();

 public Q_SLOTS:
  void accessiblePress() { Q_EMIT tapped(m_roomId); }

 Q_SIGNALS:
  void tapped(const QString& roomId);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void placeCells();
  QScrollArea* m_scroll;
  QWidget* m_cellBox;
  std::weak_ptr<ZelmoController> m_controller;
  QString m_roomId;
  QString m_name;
  int m_level = 0;
  QList<IaqInfo*> m_cells;
  std::vector<std::shared_ptr<PointStatus>> m_holders;
  bool m_pending = false;
};

// One device of the room sheet: its level, label, name and value; a tap (or Enter, Space)
// expands the day chart of the point (loaded again at every expansion; a reply to an older
// one is dropped).
class ZELMO_KIT_EXPORT IaqExpandInfo : public QWidget {
  Q_OBJECT
 public:
  // The trend graph's clock: the moment the day window is taken from.
  static std::function<QDateTime()>& clock();

  // The point of `controller`, read while it lives.
  IaqExpandInfo(std::weak_ptr<ZelmoController> controller, QString pointId, double first, double second,
                std::optional<double> caution = std::nullopt, std::optional<double> warning = std::nullopt,
                QWidget* parent = nullptr);
  const QString& pointId() const { return m_pointId; }
  const iaq::Device& device() const { return m_device; }
  bool expanded() const { return m_expanded; }
  bool loading() const { return m_loading; }
  QColor color() const { return m_color; }
  QString valueText() const;
  ChartLine* chart() const { return m_chart; }
  int loads() const { return m_loads; }
  void toggle();

 public Q_SLOTS:
  void accessiblePress() { toggle(); }

 protected:
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void refreshHeader();
  void load();
  std::weak_ptr<ZelmoController> m_controller;
  QString m_pointId;
  double m_first, m_second;
  std::optional<double> m_caution, m_warning;
  iaq::Device m_device;
  QString m_name;
  std::shared_ptr<PointStatus> m_holder;
  QColor m_color;
  QLabel* m_label;
  QLabel* m_nameLabel;
  IaqValue* m_value;
  QWidget* m_area;
  QWidget* m_spinner;
  QPointer<ChartLine> m_chart;
  // Shown in place of the chart when the day's values could not be read.
  QPointer<QLabel> m_readFailed;
  bool m_expanded = false;
  bool m_loading = false;
  int m_loads = 0;
  LatestTask m_latest;
};

// Tiles of a fixed width in centred rows that wrap with the width; each row as high as its
// highest tile needs, its tiles all of that height.
class ZELMO_KIT_EXPORT IaqTileFlow : public QWidget {
  Q_OBJECT
 public:
  explicit IaqTileFlow(QWidget* parent = nullptr);
  void setTiles(const QList<QWidget*>& tiles);
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void place();
  // The height of each row of tiles for `perRow` tiles a row.
  QList<int> rowHeights(int perRow) const;
  QList<QPointer<QWidget>> m_tiles;
};

}  // namespace zelmo
