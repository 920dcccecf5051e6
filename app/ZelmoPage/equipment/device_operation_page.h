#pragma once
// The operation page of one point and the point operation sheet that holds it. The page
// lays out the controls of the point's type; each control holds the user's own value. A
// state button, switch or button sends at once; an option button, a slider and the set
// point send their last value 500 ms after their last change, through the connection's
// debounce, so that closing the sheet meanwhile still sends it. Every send's result is
// read: one that fails says how (`outcomeWordKey`: not sent, refused "set_fail", no answer)
// once, and a refused or unsent one puts its control back to what the controller reported; after a reconnection every
// control shows the controller's values again. A value pushed while the page is open shows on its control at once,
// unless a send of that attribute waits (its timer runs, or its answer has not come): until then the user's own choice
// stands.
#include <QHash>
#include <QPointer>
#include <functional>
#include <vector>
#include <QString>
#include <boost/json.hpp>
#include <memory>
#include <optional>

#include "ZelmoLib/equipment/point_types.h"
#include "ZelmoLib/observable.h"
#include "ZelmoLib/page_task.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "app_export.h"

namespace zelmo {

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
  void showEvent(QShowEvent* e) override;

 private:
  void buildControls(KeyedRegion& r);
  // What decides the controls: the point's information, the state it reports over it, and the
  // air-cleaner mode chosen here.
  boost::json::object facts() const;
  QWidget* makeControl(const equip::ControlSpec& control);
  // The value the controller reported for `attr`: the live status, else the information.
  boost::json::value reported(const QString& attr) const;
  // Puts the control of `attr` back to `value` without sending.
  void revert(const QString& attr, const boost::json::value& value);
  // Registers how the control `owner` of `attr` shows a value the controller reported.
  void onRevert(const QString& attr, QObject* owner, std::function<void(const boost::json::value&)> show);
  // Every control shows what the controller reported (after a reconnection).
  void showReported();
  // The controls of the attributes a push changed show the pushed values.
  void showPushed(const StateMap& state);
  // Whether a send of `attr` waits for its timer or for its answer.
  bool sendWaits(const QString& attr) const;
  // Not taken (`sent` refused or not sent): the control goes back and the outcome is said.
  void refused(const QString& attr, const Sent& sent);
  // The unit does not show it and its answer is missing: the controller may yet carry it out.
  // The control shows what the unit reports, and the outcome is said.
  void unanswered(const QString& attr);
  // Tells `word` unless a failure is already being told.
  void tellFailure(const QString& word, bool error);
  static QCoro::Task<void> run(QPointer<DeviceOperationPage> page, QPointer<ZelmoController> c, QString id,
                               QString attr, boost::json::value value);

  QString m_id;
  QPointer<ZelmoController> m_controller;
  equip::Account m_account;
  // The air-cleaner mode chosen on this page; the fan-step button follows it at once.
  std::optional<QString> m_chosenApuMode;
  // The controls of the last build.
  std::vector<equip::ControlSpec> m_builtControls;
  // The controls of each row of buttons, by row key.
  QHash<QString, std::vector<equip::ControlSpec>> m_rows;
  struct Revert {
    QPointer<QObject> owner;
    std::function<void(const boost::json::value&)> show;
  };
  QHash<QString, Revert> m_revert;
  // Sends started per attribute: a failure is shown on the control only for the latest.
  QHash<QString, int> m_sends;
  // Sends per attribute whose answer has not come yet.
  QHash<QString, int> m_unanswered;
  // The live status last seen.
  StateMap m_seen;
  bool m_reverting = false;
  // The controls and the window width they were laid out for.
  QPointer<KeyedRegion> m_controls;
  int m_builtWidth = -1;
  bool m_failShown = false;
};

}  // namespace zelmo
