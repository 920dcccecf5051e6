#pragma once
// The settings of one point: name, icon, notification and the limits the controller keeps
// for it, sent together in one "op" request.
#include <QStringList>

#include "ZelmoWidget/kit/editor_page.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_EXPORT ModifyDeviceSettingsPage : public UnnamedEditorPage {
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
  // The point's name as the controller holds it.
  QString editedItem() const override;

 protected:
  QWidget* build() override;
  // After a save without answer, once the point list was read again at the login: the
  // point's settings as the controller holds them, field by field beside the entries, which
  // stay. (The point's name is checked by no one: points may share a name.)
  QCoro::Task<StoredRead> readStored() override;

 private:
  QWidget* limitGroup(const char* validKey, Observable<bool>& valid, const char* upKey, Observable<QString>& up,
                      const char* lowKey, Observable<QString>& low, const QString& unitWord, const char* limitKey);
  // The entries as the fields hold them, a field of blanks or "null" as empty.
  QStringList entries() const;
  // The same of a point's information as the controller holds it.
  static QStringList entriesOf(const boost::json::object& info);
  QPointer<RefreshHolder> m_listRefresh;
  // The entries when the editor opened or last saved.
  QStringList m_opened;
  QList<QWidget*> m_items;
};

}  // namespace zelmo
