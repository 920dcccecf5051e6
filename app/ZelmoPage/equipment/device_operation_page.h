#pragma once
// The operation page of one point and the point operation sheet that holds it. The page
// lays out the controls of the point's type; each control holds the user's own value. A
// state button, switch or button sends at once; an option button, a slider and the set
// point send their last value 500 ms after their last change, through the connection's
// debounce, so that closing the sheet meanwhile still sends it.
#include <QHash>
#include <QPointer>
#include <vector>
#include <QString>
#include <boost/json.hpp>
#include <memory>
#include <optional>

#include "ZelmoLib/equipment/point_types.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "app_export.h"

namespace zelmo {

class Route;
class ZelmoController;

class ZELMO_EXPORT DeviceOperationPage : public ZelmoPage {
  Q_OBJECT
 public:
  explicit DeviceOperationPage(QString pointId, QWidget* parent = nullptr);

  const QString& pointId() const { return m_id; }
  // Sends {attr: value} once 500 ms have passed without another change of `attr`.
  void delaySend(const QString& attr, boost::json::value value);
  // Sends {attr: value} now.
  void sendNow(const QString& attr, boost::json::value value);

 protected:
  QWidget* build() override;

 private:
  void buildControls(KeyedRegion& r);
  QWidget* makeControl(const equip::ControlSpec& control);

  QString m_id;
  QPointer<ZelmoController> m_controller;
  equip::Account m_account;
  // The air-cleaner mode chosen on this page; the fan-step button follows it at once.
  std::optional<QString> m_chosenApuMode;
  // The controls of each row of buttons, by row key.
  QHash<QString, std::vector<equip::ControlSpec>> m_rows;
};

// Opens the point operation sheet of `pointId` over the window of `context`.
ZELMO_EXPORT Route* openPointSheet(QWidget* context, const QString& pointId);

}  // namespace zelmo
