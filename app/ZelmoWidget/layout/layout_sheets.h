#pragma once
// The header control of the group sheet that the group items of a layout screen open: the
// member tiles in a half-height sheet whose header carries `LayoutGrpOperationButton`, which
// opens the group operation sheet of the group tiles.
#include <QString>
#include <QWidget>
#include <boost/json.hpp>

#include "app_export.h"

namespace zelmo {

class ZelmoController;

// The "op" pill: shown only when a capability section of the group offers something and a
// member point communicates; a tap opens the group operation sheet.
class ZELMO_KIT_EXPORT LayoutGrpOperationButton : public QWidget {
  Q_OBJECT
 public:
  // `controller`: the connection whose live status `shown` judges the members by.
  LayoutGrpOperationButton(ZelmoController* controller, QString groupId, boost::json::object groupRecord,
                           QWidget* parent = nullptr);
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

}  // namespace zelmo
