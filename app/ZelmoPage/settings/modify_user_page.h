#pragma once
// The account editor: name, password, class, notification language and switches, mail
// addresses, and for a "User" account its operation limits and the points (or, on a
// multi-site manager, the sites) it may use. Passwords typed here go only to the
// controller; none is kept, logged or shown.
#include <QStringList>
#include <boost/json.hpp>
#include <memory>
#include <optional>
#include <vector>

#include "ZelmoLib/selection_map.h"
#include "ZelmoWidget/kit/editor_page.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_EXPORT ModifyUserPage : public EditorPage {
  Q_OBJECT
 public:
  ModifyUserPage(RefreshHolder& listRefresh, std::optional<boost::json::object> selectedUserInfo = std::nullopt,
                 QWidget* parent = nullptr);

  bool isEdit() const { return m_record.has_value(); }
  bool onMultiSiteManager() const { return m_msm; }
  bool offersDelete() const;

  Observable<QString> userName;
  Observable<QString> password;
  // A new account starts at the limited class: making an administrator is a choice.
  Observable<QString> accountClass{QStringLiteral("user")};
  Observable<QString> lang;
  Observable<bool> pushNotification{false};
  Observable<bool> mailAlert{false};
  Observable<bool> setpointLimit{false};
  Observable<bool> modeLimit{false};
  std::vector<std::unique_ptr<Observable<QString>>> mailAddresses;
  RefreshHolder mailRevision;
  Observable<SelectionMap> permitted;
  // The permitted points or sites as shown, in their order.
  Observable<boost::json::object> permittedShown;
  QString id;
  QStringList pointIds;

  void addMailAddress();
  void removeMailAddress(Observable<QString>* holder);
  QCoro::Task<void> _save();
  QCoro::Task<void> _delete();
  bool hasUnsavedChanges() const override;

 protected:
  QWidget* build() override;
  // The account as the controller holds it beside the entries, which stay; a new account the
  // save made is found by its name and edited from now on.
  QCoro::Task<StoredRead> readStored() override;
  // Account names differ by more than case, against the controller's whole list read just
  // before (hidden accounts count too): "admin" beside "Admin" is refused before sending.
  NameCheck names() const override;

 private:
  QWidget* _deletebutton();
  void openPermittedSheet();
  void permittedChanged(const SelectionMap& next);
  // Reads the names of the accounts the controller holds into `m_accountNames`: empty when
  // read, else the word of why not.
  QCoro::Task<QString> readAccountNames();
  // A save or delete through `editFlow`: made, the accounts are read once and the editor closes.
  EditSteps accountSteps(std::function<QCoro::Task<Sent>()> send, bool removes);
  // What the editor shows, to tell edits from what it opened with.
  boost::json::object entries() const;
  // The same of an account's record (no password: none is shown).
  boost::json::object entriesOf(const boost::json::object& record) const;

  QPointer<RefreshHolder> m_listRefresh;
  std::optional<boost::json::object> m_record;
  bool m_msm = false;
  QStringList m_listedIds;
  // Set while the sheet's holder is made to match what is shown, which it then does not change.
  bool m_syncingSheet = false;
  QList<QWidget*> m_items;
  boost::json::object m_opened;
  // The accounts' names (keys and records), as last read.
  QStringList m_accountNames;
};

}  // namespace zelmo
