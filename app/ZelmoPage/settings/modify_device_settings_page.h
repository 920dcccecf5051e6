#pragma once
// The settings of one point: name, icon, notification and the limits the controller keeps
// for it, sent together in one "op" request.
#include <QStringList>

#include "ZelmoWidget/kit/zelmo_page.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_EXPORT ModifyDeviceSettingsPage : public ZelmoPage {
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
  bool hasUnsavedChanges() const override;

 protected:
  QWidget* build() override;
  // After a save without answer, once the point list was read again at the login: when the
  // controller's settings of the point differ from those the editor opened with, a fresh
  // editor in this one's place shows them; otherwise the entries stay for another save.
  QCoro::Task<bool> rereadStored();

 private:
  QWidget* limitGroup(const char* validKey, Observable<bool>& valid, const char* upKey, Observable<QString>& up,
                      const char* lowKey, Observable<QString>& low, const QString& unitWord, const char* limitKey);
  // The entries as the fields hold them, a field of blanks or "null" as empty.
  QStringList entries() const;
  QPointer<RefreshHolder> m_listRefresh;
  // The entries when the editor opened or last saved.
  QStringList m_opened;
  // The point's settings as they stood when the last save was sent.
  boost::json::object m_heldAtSend;
  QList<QWidget*> m_items;
};

}  // namespace zelmo
