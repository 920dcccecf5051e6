#pragma once
// The guest-room tiles of the overview: one list view over a model of headings, tiles and
// dividers, painted by a delegate. A tile follows its unit's status holder: a push repaints
// that tile alone. A tap on a tile's round button asks for a check-in or check-out.
//
// A tile (85 pixels high; 250 wide in a wide window, else the view's
// width): the room badge (icon on a white disc, glowing while the room is occupied), the
// unit identifier, and the rent button (lock in `active` when rented, `inactive`
// otherwise; `alert` with the no-connection icon while the unit is not connected; absent
// when the unit does not allow check-in and check-out from here or reports no rent state).
//
// For screen readers the view is a list: headings and dividers are items of their kind, a
// tile is an item named by its unit and state whose child is its rent button. Keys: the
// arrows move between tiles (headings and dividers are passed over), Ctrl with Enter or
// Space presses the current tile's rent button.
#include <QAbstractListModel>
#include <QListView>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <memory>
#include <optional>
#include <vector>

#include "ZelmoLib/observable.h"
#include "app_export.h"

namespace zelmo {

class UnitStatus;
class ZelmoController;

namespace guest {

// What a tile shows, from the unit's current status.
struct TileState {
  bool connected = false;
  bool rented = false;
  bool occupied = false;
  bool button = false;  // the check-in/check-out button is offered
};
ZELMO_KIT_EXPORT TileState tileStateOf(const boost::json::object& status);

// The icon asset of a stored guest-room icon name; the question mark for a name the table lacks.
ZELMO_KIT_EXPORT QString roomIconAsset(const QString& storedName);

struct TileSection {
  std::optional<QString> heading;
  std::vector<std::pair<QString, QString>> rooms;  // unit id, icon asset
};

class ZELMO_KIT_EXPORT GuestRoomTileModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum class Kind { Heading, Tile, Divider };
  enum Role { KindRole = Qt::UserRole + 1, UnitRole, IconRole, StateRole };

  explicit GuestRoomTileModel(QObject* parent = nullptr);
  // The tiles of the sections; each follows its unit's status as `controller` gives it (none:
  // no status).
  void setSections(ZelmoController* controller, const std::vector<TileSection>& sections);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  int rowOf(const QString& unit) const;
  TileState stateAt(int row) const;

 Q_SIGNALS:
  // A unit's status changed: its tile shows it at the next paint.
  void tileChanged(int row);

 private:
  struct Item {
    Kind kind;
    QString text;
    QString icon;
    std::shared_ptr<UnitStatus> status;
  };
  std::vector<Item> m_items;
};

class ZELMO_KIT_EXPORT GuestRoomTileView : public QListView {
  Q_OBJECT
 public:
  static constexpr int kTileHeight = 85;
  static constexpr int kTileWidth = 250;

  explicit GuestRoomTileView(QWidget* parent = nullptr);
  GuestRoomTileModel* tileModel() const { return m_model; }
  void setSections(ZelmoController* controller, const std::vector<TileSection>& sections);
  // In viewport coordinates; empty for a unit without a tile.
  QRect tileRect(const QString& unit) const;
  QRect buttonRect(const QString& unit) const;
  // The rent button of the tile of `row` in viewport coordinates; empty when it has none.
  QRect buttonRectAt(int row) const;
  // Asks for the check-in or check-out of the tile of `row`, as a tap on its button does.
  void pressButton(int row);
  // Painted frames so far (a push repaints one tile, not the view).
  int paintedTiles() const { return m_painted; }
  void countPainted() { ++m_painted; }
  bool wide() const;

 Q_SIGNALS:
  void rentTapped(const QString& unit);

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  GuestRoomTileModel* m_model;
  int m_painted = 0;
};

}  // namespace guest
}  // namespace zelmo
