#pragma once
// Accounts, the own password and the favourites of the logged-in account.
//
// Account changes are answered when the controller's result word is "OK" and refused with
// that word otherwise; a request the account may not make (class not "Admin", the right
// "user_reg" false, another account's password or favourites) or a name the controller
// would refuse is not sent.
#include <boost/json.hpp>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/api/command_args.h"
#include "ZelmoLib/connection/outcome.h"
#include "app_export.h"

namespace zelmo {

class Requests;
class AccountInfo;
class ZelmoController;

class ZELMO_MODEL_EXPORT AccountCommands {
 public:
  AccountCommands(Requests& requests, AccountInfo& account, ZelmoController& controller)
      : m_requests(requests), m_account(account), m_controller(controller) {}
  AccountCommands(const AccountCommands&) = delete;
  AccountCommands& operator=(const AccountCommands&) = delete;

  // Account id -> account; "Admin" only.
  QCoro::Task<Outcome<boost::json::object>> getAccountList();
  // "user_reg" is always granted to a new account, whatever its class: account commands
  // are refused to a "User" by its class, and the right is never sent again on modify.
  QCoro::Task<Sent> addAccount(AccountFields account);
  // Without `account.passwd` the account keeps its password.
  QCoro::Task<Sent> modifyAccount(QString accountId, AccountFields account);
  QCoro::Task<Sent> deleteAccount(QString name);
  // Only the account of the current login may change its own password.
  QCoro::Task<Sent> changePassword(PasswordChange change);

  // Reads the favourites (of the entered site's account in site mode). A read that is not
  // answered keeps the favourites held and marks them unread.
  QCoro::Task<Sent> updateFavorite();
  // Only lists the controller took become the held favourites.
  QCoro::Task<Sent> setFavorite(QString name, FavoriteLists lists);
  // Sends, without waiting, the favourites the favourite-group rule left to save, if any.
  void saveRuleFavorites();

 private:
  Requests& m_requests;
  AccountInfo& m_account;
  ZelmoController& m_controller;
};

}  // namespace zelmo
