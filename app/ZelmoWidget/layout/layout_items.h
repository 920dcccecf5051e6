#pragma once
// The items of a layout screen: one element (the name, the icon or a live value of a point,
// group or scene, or a link to another screen) placed at its position times the zoom.
// `LayoutItemLook` is what an item shows for its element, target record and live status;
// `NewLayoutItems` is the widget that paints it. An item follows only its own target's
// status holder and repaints only when its look changed, so a push repaints just the items
// whose picture it changes.
#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <boost/json.hpp>
#include <vector>

#include "ZelmoLib/observable.h"
#include "ZelmoWidget/layout/layout_document.h"
#include "app_export.h"

namespace zelmo {

class ZelmoController;

namespace layout {

enum class Tap { None, PointSheet, GroupSheet, RunScene, SelectScreen };

struct Badge {
  QColor background;
  QColor foreground;
  bool operator==(const Badge&) const = default;
};

struct ItemChip {
  QString icon;  // empty: none
  QString text;  // value and unit
  QColor background;
  QColor foreground;
  QString spoken = QString();  // what a screen reader says: what the value is, and the value
  bool operator==(const ItemChip&) const = default;
};

struct LayoutItemLook {
  enum class Shape { Nothing, Label, IconBox, BareIcon, Chips };
  Shape shape = Shape::Nothing;
  // Label
  QString text;
  double textPx = 0;
  // Icon box and bare icon
  double box = 0;
  double radius = 0;
  QColor fill;
  QString icon;
  QColor iconColor;  // invalid: the asset's own colours
  std::vector<Badge> badges;
  double badgeSize = 0;
  bool chMaster = false;
  double chMasterSize = 0;
  bool defrost = false;
  double defrostSize = 0;
  // Chips, one under the other
  std::vector<ItemChip> chips;
  double chipIconPx = 0;
  Tap tap = Tap::None;
  QString spoken = QString();  // a bare icon's meaning and value, for screen readers
  QString state = QString();   // the point's state as a reader hears it beside its name ("On/Off: Off, Alert")
  bool operator==(const LayoutItemLook&) const = default;
  QSizeF sizeHint() const;
  QString accessibleText() const;
};

// What an item needs besides its element: the target record, the live status (none for
// scenes and screen links), and the connection for the member and target points of groups.
struct LookInput {
  const Element* element = nullptr;
  const boost::json::object* target = nullptr;
  const boost::json::object* status = nullptr;
  double zoom = 1;
  bool opensPointSheet = false;  // the point's type is one of the item's sheet types
  ZelmoController* controller = nullptr;
};

struct ZELMO_KIT_EXPORT LayoutItemLooks {
  static LayoutItemLook of(const LookInput& in);
  // The point types whose items open the point sheet; "Refrige" only with "op_cap" true for
  // an administrator.
  static QStringList sheetTypes(const QString& kind, const boost::json::object& pointInfo, bool admin);
  static void paint(QPainter& p, const LayoutItemLook& look);
};

}  // namespace layout

// One element of a layout screen as a widget, a child of the viewer's canvas.
class ZELMO_KIT_EXPORT NewLayoutItems : public QWidget {
  Q_OBJECT
 public:
  // `controller`: the connection the element reads its point from and sends to.
  NewLayoutItems(ZelmoController* controller, layout::Element element, Observable<QString>* screenHolder, double zoom,
                 QWidget* parent = nullptr);

  const layout::Element& element() const { return m_element; }
  const layout::LayoutItemLook& look() const { return m_look; }
  double zoom() const { return m_zoom; }
  // Places and sizes the item for a new zoom factor (the item stays the same widget).
  void setZoom(double zoom);
  bool hasBtmSheet(const QString& type) const { return m_sheetTypes.contains(type); }
  // Status changes seen and looks that changed (each changed look is one repaint).
  int statusChanges() const { return m_statusChanges; }
  int lookChanges() const { return m_lookChanges; }
  int paintCount() const { return m_paints; }

  // Whether the item is its target's stop of the Tab chain, a button for screen readers.
  // One item stands for a target (its icon); the others (label, chips) are read as text,
  // each by what it shows, and still answer a tap.
  void setKeyStop(bool stop);
  bool isKeyStop() const { return m_keyStop; }
  // The name of an item whose target has none in the controller (a link to another screen).
  void setTargetName(const QString& name);

  // The sheets of a point or group item.
  void pointsBtmSheet();
  void groupBtmSheet();

 public Q_SLOTS:
  // What a tap does; also Enter or Space on the focused item, and a screen reader's press.
  void accessiblePress();

 protected:
  void keyPressEvent(QKeyEvent*) override;
  void focusInEvent(QFocusEvent*) override { update(); }
  void focusOutEvent(QFocusEvent*) override { update(); }
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  void apply(const StateMap& status);
  void relook();
  void describe();
  void runScene();

  layout::Element m_element;
  QPointer<Observable<QString>> m_screenHolder;
  QPointer<ZelmoController> m_controller;
  double m_zoom;
  QStringList m_sheetTypes;
  StateMap m_status;
  layout::LayoutItemLook m_look;
  int m_statusChanges = 0;
  int m_lookChanges = 0;
  int m_paints = 0;
  bool m_pressed = false;
  bool m_keyStop = true;
  QString m_targetName;
  QString m_recordName;
};

}  // namespace zelmo
