#pragma once
// The scenes: a list of scene tiles (all scenes, or the account's favourites) whose execute
// button runs the scene on the controller, and the action row that shows what a scene does
// to one point.
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <boost/json.hpp>
#include <functional>
#include <memory>

#include "ZelmoLib/observable.h"
#include "ZelmoWidget/equipment/tile_list.h"
#include "app_export.h"

namespace zelmo {

class ZelmoController;

struct ZELMO_KIT_EXPORT SceneTilePainter {
  static constexpr int kHeight = 100;
  static constexpr int kWideWidth = 250;
  static void paint(QPainter& p, const QRectF& face, const QString& name, const QString& icon, bool pressed);
  // The execute button, relative to the face.
  static QRectF executeRect(const QRectF& face);
};

class ZELMO_KIT_EXPORT SceneTileSource : public TileSource {
  Q_OBJECT
 public:
  // The scenes of `controller`, which runs them while it lives.
  SceneTileSource(std::weak_ptr<ZelmoController> controller, QStringList ids, RefreshHolder& refresh,
                  QObject* parent = nullptr);
  int count() const override { return int(m_ids.size()); }
  QSize wideTileSize() const override { return {SceneTilePainter::kWideWidth, SceneTilePainter::kHeight}; }
  void paint(QPainter& p, const QRectF& face, int row, bool wide, bool pressed) override;
  bool tappable(int) override { return true; }
  // Only the execute button reacts: the tile itself opens nothing.
  bool opens(int) override { return false; }
  void tap(int row, QPointF pos, QWidget* view) override;
  QString accessibleText(int row) override { return m_names.value(row); }
  QList<TileButton> buttons(int row, QSizeF face) override;
  // Runs the scene on `c` (none: nothing) and tells the outcome; then the list is built again.
  static void execute(std::shared_ptr<ZelmoController> c, const QString& sceneId, QWidget* context,
                      RefreshHolder* refresh);

 private:
  std::weak_ptr<ZelmoController> m_controller;
  QStringList m_ids;
  QStringList m_names;
  QStringList m_icons;
  RefreshHolder& m_refresh;
  int m_width = SceneTilePainter::kWideWidth;
};

class ZELMO_KIT_EXPORT SceneScreen : public QWidget {
  Q_OBJECT
 public:
  // The scenes of `controller` while it lives (gone: none).
  SceneScreen(std::weak_ptr<ZelmoController> controller, RefreshHolder& refresh, bool favorite = false,
              QWidget* parent = nullptr);
  const QStringList& tileIds() const { return m_ids; }
  TileListView* list() const { return m_list; }
  static QStringList tilesFor(ZelmoController* c, bool favorite);
  // Reads the scenes again after a failed read (the read-failed screen's button).
  void retry();

 private:
  void rebuild();

  std::weak_ptr<ZelmoController> m_controller;
  RefreshHolder& m_refresh;
  bool m_favorite;
  QStringList m_ids;
  QPointer<QWidget> m_content;
  QPointer<TileListView> m_list;
  bool m_retrying = false;
};

// One point of a scene's action list: its name, a delete button, and one line per entry key.
// Removes from the caller's entry the prohibitions a point with the single remote-controller
// prohibition does not have.
class ZELMO_KIT_EXPORT SceneAction : public QWidget {
  Q_OBJECT
 public:
  // The point's name and data are read from `controller` (none: an empty row).
  SceneAction(const ZelmoController* controller, QString pointId, boost::json::object& entry,
              std::function<void()> onDelete, std::function<void()> onEdit, QWidget* parent = nullptr);
  // The line of one key: label text, value text (empty when an icon is shown), icon, colour.
  struct Line {
    QString label;
    QString value;
    QString icon;
    QColor color;
  };
  static Line lineOf(const QString& key, const boost::json::value& value, const boost::json::object& info);
  const QList<Line>& lines() const { return m_lines; }

 protected:
  void mouseReleaseEvent(QMouseEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  std::function<void()> m_onEdit;
  QList<Line> m_lines;
};

}  // namespace zelmo
