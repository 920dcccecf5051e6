#pragma once
// One timed entry of a day pattern: its time, a delete button, a row of icons and value
// chips and a column of text lines, one item per key of the entry in the entry's order.
// A tap on the panel, or Enter or Space on it, opens the entry in the timed editor.
#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <boost/json.hpp>
#include <functional>

#include "app_export.h"

namespace zelmo {

class ZELMO_KIT_EXPORT ScheduleActionTile : public QWidget {
  Q_OBJECT
 public:
  // An icon, or a value chip when `value` is set.
  struct Icon {
    QString asset;
    QColor color;  // invalid: the icon's own colours
    int height = 20;
    QString value = {};   // a chip's value text
    QString unit = {};    // a chip's unit word key
    QString spoken = {};  // what an icon without a value tells, read out ("Mode: Cool")
  };
  struct Items {
    QList<Icon> icons;
    QStringList texts;
    QStringList spoken;  // the texts as read out, one for each
  };
  // The items of an entry, in its key order; keys without an item add nothing.
  static Items itemsOf(const boost::json::object& entry);
  // What the items say, one a line as a screen reader reads the tile: each icon's words,
  // each chip's value with its unit, then the texts.
  static QStringList spokenOf(const Items& items);

  ScheduleActionTile(const boost::json::object& entry, std::function<void()> onDelete, std::function<void()> onEdit,
                     QString time, QWidget* parent = nullptr);
  const QString& time() const { return m_time; }
  const Items& items() const { return m_items; }

 public Q_SLOTS:
  void accessiblePress();

 protected:
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  std::function<void()> m_onEdit;
  QString m_time;
  Items m_items;
};

}  // namespace zelmo
