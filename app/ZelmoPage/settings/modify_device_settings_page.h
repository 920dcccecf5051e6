#pragma once
// The settings of one point: name, icon, notification and the limits the controller keeps
// for it, sent together in one "op" request.
#include <QStringList>

#include "ZelmoWidget/kit/zelmo_page.h"
#include "app_export.h"

namespace zelmo {

class ModifyDeviceSettingsPage : public ZelmoPage {
  Q_OBJECT
 public:
  ModifyDeviceSettingsPage(RefreshHolder& listRefresh, QString pointId, QWidget* parent = nullptr);

  static const QStringList& notificationTypes();

  const QString pointId;
  // The point information as it stood when the editor was opened.
  std::shared_ptr<const boost::json::object> info;

  Observable<QString> name;
  Observable<QString> icon;
  Observable<bool> notify{false};
  Observable<QString> unit;
  Observable<bool> limitValid{false};
  Observable<QString> upperLimit;
  Observable<QString> lowerLimit;
  Observable<bool> tempLimitValid{false};
  Observable<QString> tempUpper;
  Observable<QString> tempLower;
  Observable<bool> wtempLimitValid{false};
  Observable<QString> wtempUpper;
  Observable<QString> wtempLower;

  QCoro::Task<void> _save();
  void _editIcon();

 protected:
  QWidget* build() override;

 private:
  QWidget* limitGroup(const char* validKey, Observable<bool>& valid, const char* upKey, Observable<QString>& up,
                      const char* lowKey, Observable<QString>& low, const QString& unitWord, const char* limitKey);
  QPointer<RefreshHolder> m_listRefresh;
  QList<QWidget*> m_items;
};

}  // namespace zelmo
