#pragma once
// Long lists of live tiles as model/view: the view creates no widget per tile; a painting
// delegate draws each visible tile from its source, and a change of one tile's holder
// repaints that tile alone, at most once per frame however many pushes arrive meanwhile.
// In wide windows (`ZelmoMetrics::isWide`) the tiles flow in wrapping rows, centred; in narrower
// windows they stand one under the other across the full width.
//
// The tiles are one accessible list: each tile is an item named by its source, and the
// buttons drawn inside it are the item's children, each with a press action. Keys: the
// arrows move between tiles, Enter or Space opens the current tile as a tap beside its
// buttons does (on a tile that opens), and Ctrl with Enter or Space presses the tile's
// first inner button (runs a scene, opens a group's operation sheet). A tile tells a screen
// reader only the keys it takes. A held arrow or page key is taken as fast as the list paints,
// its repeats never queued.
#include <QAbstractListModel>
#include <QListView>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <functional>

#include "ZelmoWidget/kit/held_key_gate.h"
#include "app_export.h"

namespace zelmo {

// A button drawn inside a tile: the word a screen reader reads, and where it is on the face.
struct TileButton {
  QString name;
  QRectF rect;
};

// What a list of tiles shows: one row per tile.
class ZELMO_KIT_EXPORT TileSource : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual int count() const = 0;
  // The tile's size in wide windows (its face; the view adds 5 pixels around).
  virtual QSize wideTileSize() const = 0;
  virtual void paint(QPainter& p, const QRectF& face, int row, bool wide, bool pressed) = 0;
  virtual bool tappable(int row) = 0;
  // Whether a tap on the tile beside its buttons (and Enter) does something: opens a sheet.
  virtual bool opens(int row) { return tappable(row); }
  // A tap at `pos` (relative to the face) on a tappable tile.
  virtual void tap(int row, QPointF pos, QWidget* view) = 0;
  virtual QString accessibleText(int row) = 0;
  // The buttons drawn inside the tile of `row` on a face of `face` size, first the one
  // Ctrl+Enter presses; a tap inside one of them does what the button says.
  virtual QList<TileButton> buttons(int row, QSizeF face) {
    Q_UNUSED(row);
    Q_UNUSED(face);
    return {};
  }
  // The view has scrolled: a source that follows what its tiles show stops following the rows
  // for which `inSight(row)` is false (far from the screen).
  virtual void keepInSight(const std::function<bool(int)>& inSight) { Q_UNUSED(inSight); }

 Q_SIGNALS:
  // The tile of `row` shows something new.
  void rowChanged(int row);
  // Rows came or went.
  void reset();
};

class ZELMO_KIT_EXPORT TileListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  explicit TileListModel(TileSource* source, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  TileSource* source() const { return m_source; }
  // Row repaints asked for since the model was made (after coalescing).
  int repaintsSignalled() const { return m_signalled; }

 private:
  void flush();

  TileSource* m_source;
  QSet<int> m_dirty;
  QTimer m_frame;
  int m_signalled = 0;
};

class ZELMO_KIT_EXPORT TileListView : public QListView {
  Q_OBJECT
 public:
  static constexpr int kGap = 5;

  // Takes ownership of `source`.
  explicit TileListView(TileSource* source, QWidget* parent = nullptr);
  TileSource* source() const { return m_source; }
  TileListModel* tileModel() const { return m_model; }
  bool isWide() const { return m_wide; }
  int pressedRow() const { return m_pressed.isValid() ? m_pressed.row() : -1; }
  // The face of a row's tile in viewport coordinates.
  QRect faceRect(int row) const;
  // Taps the tile of `row` at `pos` relative to its face, as a click does.
  void tapRow(int row, QPointF pos);
  // Opens the tile of `row`: a tap on its face beside its buttons.
  void openRow(int row);
  // Presses inner button `index` of the tile of `row`.
  void pressButton(int row, int index);
  QList<TileButton> buttons(int row) const;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  bool viewportEvent(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void relayout();

  TileSource* m_source;
  TileListModel* m_model;
  bool m_wide = false;
  QPersistentModelIndex m_pressed;
  // Where the rows in sight were last told to the source.
  QPoint m_toldAt{-1, -1};
  HeldKeyGate m_heldKey;
};

}  // namespace zelmo
