#pragma once
// The advanced settings of one point: the off-timer duration, the cooling and heating
// set-point limits, the setback set points and the prohibitions of the unit's remote
// controller. A body without app bar that the point operation sheet shows beside, or as a
// tab next to, the operation page of administrators.
//
// Each change goes to the controller at once as one "op" request with one key (the limit
// ranges 500 ms after their last change, through the connection's debounce, so that
// closing the sheet still sends them). A change the controller refuses, or that was not
// sent, puts its control and the point information back to the last value the controller
// took and says why in the words of `outcomeWordKey` ("set_fail" for a refusal); one left
// without answer may have been taken: it stays, said as "save_unknown".
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <functional>
#include <memory>

#include "ZelmoWidget/kit/zelmo_page.h"
#include "app_export.h"

namespace zelmo {

class ZelmoController;

class ZELMO_EXPORT DeviceAdvancedSettingsPage : public ZelmoPage {
  Q_OBJECT
 public:
  explicit DeviceAdvancedSettingsPage(QString pointId, QWidget* parent = nullptr);

  // The rows of a point, from the top, by the key each sends ("off_duration", "csp_limit",
  // "hsp_limit", "sb_csp", "sb_hsp", "rop_proh", "rsp_proh", "rmode_proh", "rfan_proh").
  static QStringList assembleLayout(const boost::json::object& info, bool setback, bool rcProh);
  // "HH:MM" of a duration in minutes, the hours not wrapped at 24.
  static QString durationText(std::int64_t minutes);

  const QString pointId;
  // The point information as it stood when the page was made.
  std::shared_ptr<const boost::json::object> info;
  const QStringList& rows() const { return m_rows; }

  // Sends {key: value} 500 ms after the last call for `key`.
  void delaySend(const QString& key, boost::json::value value);
  // Sends {key: value} now.
  void send(const QString& key, boost::json::value value);

 protected:
  QWidget* build() override;

 private:
  QWidget* timePickerOperation();
  QWidget* expandSwitchRangeSliderOperation(const QString& key);
  QWidget* expandSwitchValueSlider(const QString& key, double lowest, double highest, double fallback);
  QWidget* switchOperation(const QString& key);

  // The value the controller last took for `key` (from the point information at first).
  boost::json::value confirmed(const QString& key) const;
  static QCoro::Task<void> run(QPointer<DeviceAdvancedSettingsPage> page, QPointer<ZelmoController> c, QString pointId,
                               QString key, boost::json::value value, boost::json::value before);
  // A send that was refused or never went out: the control goes back to `before`, and why
  // is said in the words of `outcomeWordKey` (`why`).
  void notTaken(const QString& key, const boost::json::value& before, const QString& why);
  // A send whose unit does not show it and whose answer is missing: the control shows `held`,
  // what the unit reports, and the page says that the value may yet be taken ("save_unknown").
  void unanswered(const QString& key, const boost::json::value& held);

  QStringList m_rows;
  boost::json::object m_confirmed;
  // Per key: the number of the last send, and how its control goes back to a value.
  QHash<QString, int> m_sends;
  QHash<QString, std::function<void(const boost::json::value&)>> m_revert;
  bool m_reverting = false;
  bool m_failShown = false;
};

}  // namespace zelmo
