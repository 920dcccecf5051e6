#pragma once
// The site editor of a multi-site manager, shown in a bottom sheet of the settings page. In
// add mode the site controller is read from its information file (the QR scanner leaves the
// newest ".qrc" in the downloads folder); then the account the manager logs in with, the
// site's name, location and floor area. In edit mode also the tile's temperature and value
// target points. Saving sends "add_site" or "modify_site"; the sheet closes on success.
#include <QPointer>
#include <boost/json.hpp>

#include "ZelmoLib/observable.h"
#include "ZelmoWidget/kit/editor_page.h"
#include "app_export.h"

namespace zelmo {

class ZelmoTextInput;

struct ModifyMSMSiteSettingsArgs {
  QString id = {};                    // empty: add mode
  boost::json::object siteData = {};  // the "get_site" reply: {site id: record}
  boost::json::object tempList = {};  // point id -> name
  boost::json::object valList = {};
};

class ZELMO_EXPORT ModifyMSMSiteSettingsPage : public EditorPage {
  Q_OBJECT
 public:
  using Args = ModifyMSMSiteSettingsArgs;
  ModifyMSMSiteSettingsPage(RefreshHolder& callerRefresh, Args args = {}, QWidget* parent = nullptr);

  bool isEditMode() const { return !m_id.isEmpty(); }
  // The site record was read (edit mode) or a controller was scanned (add mode).
  bool hasController() const { return !macAddress.value().isEmpty(); }

  Observable<QString> macAddress;
  Observable<QString> siteName;
  Observable<QString> account;
  Observable<QString> password;
  Observable<QString> location;
  Observable<QString> floorArea;
  Observable<QString> tempTarget;
  Observable<QString> valueTarget;
  Observable<boost::json::object> scanResult;

  QCoro::Task<void> _save();
  bool hasUnsavedChanges() const override;

 protected:
  QWidget* build() override;
  // The site as the manager holds it beside the entries, which stay; a site the save added
  // is found by its controller and edited from now on.
  QCoro::Task<StoredRead> readStored() override;
  // Not the name of another of the manager's sites.
  NameCheck names() const override;

 private:
  QWidget* form();
  QWidget* formFooter();
  QWidget* scanRow();
  QWidget* input(const QString& key, Observable<QString>& holder, bool password = false);
  QWidget* targetRow(const QString& key, Observable<QString>& holder, const boost::json::object& list);
  void scanned(const boost::json::object& result);
  // What a save would send.
  QStringList entries() const;
  // The same of a site's record.
  static QStringList entriesOf(const boost::json::object& record);
  // Empty when the entries may be sent, else the word key of what is wrong.
  QString wrongEntry() const;
  // The names of the manager's other sites, which the site's name must not read as.
  QStringList otherSiteNames() const;

  RefreshHolder& m_callerRefresh;
  QString m_id;
  boost::json::object m_tempList;
  boost::json::object m_valList;
  bool m_storedPassword = false;
  QPointer<ZelmoTextInput> m_nameInput;
  QStringList m_opened;
};

}  // namespace zelmo
