#pragma once
// The sheets that the items of a layout screen open. A point item opens the point
// operation sheet of the device tiles (the same sheet, with its advanced-settings half for
// administrators). A group item opens the group sheet: the member tiles in a half-height
// sheet whose header carries `LayoutGrpOperationButton`, which opens the group operation
// sheet of the group tiles.
#include <QString>
#include <QWidget>
#include <boost/json.hpp>

#include "app_export.h"

namespace zelmo {

class Route;
class ZelmoController;

// The "op" pill: shown only when a capability section of the group offers something and a
// member point communicates; a tap opens the group operation sheet.
class ZELMO_EXPORT LayoutGrpOperationButton : public QWidget {
  Q_OBJECT
 public:
  LayoutGrpOperationButton(QString groupId, boost::json::object groupRecord, QWidget* parent = nullptr);
  // Whether the button shows for this record, members judged by their live status.
  static bool shown(ZelmoController* c, const boost::json::object& groupRecord);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  QString m_id;
  boost::json::object m_record;
};

// Opens the group sheet of `groupId` over the window of `context`; none when the
// controller holds no such group.
ZELMO_EXPORT Route* openLayoutGroupSheet(QWidget* context, const QString& groupId);

}  // namespace zelmo
