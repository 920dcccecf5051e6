#pragma once
// The controller's user accounts: a side-menu list of the "Admin" and "User" accounts that
// opens the account editor for one of them or for a new account.
#include <boost/json.hpp>

#include "ZelmoLib/latest_task.h"
#include "ZelmoWidget/kit/zelmo_page_with_side_menu.h"
#include "ZelmoWidget/settings/settings_parts.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_EXPORT UserAdminPage : public ZelmoPageWithSideMenu {
  Q_OBJECT
 public:
  explicit UserAdminPage(QWidget* parent = nullptr);

  RefreshHolder listRefresh;
  Observable<settings::LoadState> accountLoad{settings::LoadState::Loading};
  boost::json::object accounts;

  // Opens the editor of an account record, or of a new account with none.
  void openEditor(const boost::json::object* record);

 protected:
  QWidget* build() override;
  QList<QWidget*> contentPages() override;
  void _createAccountList(KeyedRegion& r);

 private:
  QCoro::Task<void> loadAccounts();
  LatestTask m_loads;
  // Set when an editor changed the accounts: the next read moves the keyboard to the list
  // (the first account row).
  bool m_focusAfterRead = false;
};

}  // namespace zelmo
